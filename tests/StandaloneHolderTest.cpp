#if ZOTUNE_HAS_UI

#include "StandaloneHolderFixture.h"
#include "OtherCopy.h"
#include "KTXml.h"
#include "SpecialFiles.h"
#include "UiTestHelpers.h"

using zotune::test::drainMessages;

using zotune::test::StandaloneHolderTest;

//==============================================================================
TEST_F (StandaloneHolderTest, RunsTheStandaloneProcessorOnTheDefaultOutputWithItsOwnTransport)
{
    start();

    auto& processor = holder->getProcessor();
    EXPECT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (processor.getPlayHead(), &transport());
    EXPECT_EQ (processor.getSampleRate(), sampleRate);          // prepared by the device
    EXPECT_EQ (processor.getBlockSize(), blockSize);
    EXPECT_NE (holder->getEditor(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), holder->getEditor());

    auto& d = device();
    EXPECT_TRUE (d.isPlaying());
    EXPECT_EQ (d.getActiveInputChannels().countNumberOfSetBits(), 0);   // no inputs asked for
    EXPECT_EQ (d.getActiveOutputChannels().countNumberOfSetBits(), 2);

    EXPECT_EQ (transport().getBPM(), 120.0);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_EQ (transport().getTimeInSamples(), 0);
}

TEST_F (StandaloneHolderTest, PositionAdvancesEveryCallbackAndPlayRestartsTheFirstStepAtItsFirstSample)
{
    start();
    auto record = riffZeroIntoSynthA();

    // Stopped: the position still counts, nothing plays.
    ASSERT_TRUE (device().runBlocks (3));
    EXPECT_EQ (transport().getTimeInSamples(), 3 * blockSize);
    EXPECT_TRUE (noteOns (*record).empty());

    play (true);
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (noteOns (*record), (std::vector<std::string> { "0:60" }));
    EXPECT_EQ (transport().getTimeInSamples(), blockSize);
    EXPECT_EQ (holder->getProcessor().getPlayheadData().position.load(), 0);   // what the block read

    // A 1/16 step at 120 BPM is 6000 samples at 48 kHz: the second one starts in the
    // block from 5888 to 6144.
    ASSERT_TRUE (device().runBlocks (22));
    EXPECT_EQ (noteOns (*record).size(), 1u);
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (noteOns (*record).size(), 2u);

    // Stopping also goes back to 0; the position keeps counting from there.
    play (false);
    ASSERT_TRUE (device().runBlocks (2));
    EXPECT_EQ (transport().getTimeInSamples(), 2 * blockSize);
    EXPECT_EQ (noteOns (*record).size(), 2u);
}

TEST_F (StandaloneHolderTest, KeysFromAMidiInputStartAndStopTheTransportWithExactFirstNotes)
{
    start();
    auto record = riffZeroIntoSynthA();
    manager().setAllMode (true);
    midiManager().setMidiKeyboardMode (true);

    ASSERT_TRUE (device().runBlocks (2));
    EXPECT_FALSE (transport().isPlaying());

    // The key sounds the first step, transposed by it, at the first sample of the very
    // callback that delivers it.
    keyFromInputDevice (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100));
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_TRUE (transport().isPlaying());
    EXPECT_EQ (noteOns (*record), (std::vector<std::string> { "0:63" }));
    EXPECT_EQ (transport().getTimeInSamples(), blockSize);

    ASSERT_TRUE (device().runBlocks (4));
    keyFromInputDevice (juce::MidiMessage::noteOff (1, 63));
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_EQ (transport().getTimeInSamples(), blockSize);        // back to 0, then this block

    ASSERT_TRUE (device().runBlocks (30));
    EXPECT_EQ (noteOns (*record).size(), 1u);
}

TEST_F (StandaloneHolderTest, PreviewSynthSoundsFromTheNextCallbackAndFallsSilentWhenSwitchedOff)
{
    start();
    riffZeroIntoSynthA();
    play (true);

    ASSERT_TRUE (device().runBlocks (2));
    EXPECT_EQ (loudness (device().lastOutput[0]), 0.0f);

    holder->getProcessor().setSynthOn (true);
    ASSERT_TRUE (device().runBlocks (24));      // into the second step, whose note now sounds
    EXPECT_GT (loudness (device().lastOutput[0]), 0.05f);
    EXPECT_EQ (device().lastOutput[0], device().lastOutput[1]);

    holder->getProcessor().setSynthOn (false);
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (loudness (device().lastOutput[0]), 0.0f);
    EXPECT_EQ (loudness (device().lastOutput[1]), 0.0f);
}

TEST_F (StandaloneHolderTest, ADeviceWithAlwaysActiveInputsGetsMutedInputOfItsOwnSize)
{
    activeDeviceInputs = 2;
    start();
    ASSERT_EQ (device().getActiveInputChannels().countNumberOfSetBits(), 2);

    riffZeroIntoSynthA();
    holder->getProcessor().setSynthOn (true);
    play (true);
    ASSERT_TRUE (device().runBlocks (24));
    EXPECT_GT (loudness (device().lastOutput[0]), 0.05f);

    // Restarting the device keeps the muted input sized for its first callbacks.
    holder->getDeviceManager().closeAudioDevice();
    holder->getDeviceManager().restartLastAudioDevice();
    takeOverFromTheSilentClock();
    ASSERT_TRUE (device().runBlocks (4));
    EXPECT_EQ (transport().getTimeInSamples(), 4 * blockSize);
    EXPECT_GT (loudness (device().lastOutput[0]), 0.05f);
}

TEST_F (StandaloneHolderTest, TheSoundCardsThreadRunsUnderRealtimeSchedulingWhereTheSystemGrantsIt)
{
    // The framework's ALSA device runs its thread under ordinary scheduling, where a
    // busy machine keeps it waiting long enough to be heard. Every start has a thread
    // of its own, raised at its first block.
    start();
    std::atomic<int> realtime { -1 };
    device().afterBatch = [&] { realtime.store (KTRealtimeScheduling::isCurrentThreadRealtime() ? 1 : 0); };
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (realtime.load() == 1, zotune::test::systemGrantsRealtimeScheduling());

    holder->getDeviceManager().closeAudioDevice();
    holder->getDeviceManager().restartLastAudioDevice();
    realtime.store (-1);
    device().afterBatch = [&] { realtime.store (KTRealtimeScheduling::isCurrentThreadRealtime() ? 1 : 0); };
    ASSERT_TRUE (device().runBlocks (1));
    EXPECT_EQ (realtime.load() == 1, zotune::test::systemGrantsRealtimeScheduling());
}

//==============================================================================
// Without a usable sound card the holder's silent clock drives everything a sound card
// would, in real time: 44,100 Hz in blocks of 512 samples.

TEST_F (StandaloneHolderTest, WithoutAUsableSoundCardTheRiffsPlayIntoTheMidiOutputsAndKeysStartThem)
{
    using Machine = zotune::test::FakeAudioDeviceType::Machine;

    for (const auto m : { Machine::withoutSoundCard, Machine::withBusySoundCard })
    {
        SCOPED_TRACE (m == Machine::withoutSoundCard ? "no sound card" : "a sound card that will not open");
        machine = m;
        start();
        EXPECT_EQ (holder->getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (holder->getProcessor().getSampleRate(), 44100.0);
        EXPECT_EQ (holder->getProcessor().getBlockSize(), 512);

        auto record = riffZeroIntoSynthA();
        record->queued.clear();

        // Stopped, the position counts by itself in whole blocks.
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= 4 * 512; }));
        EXPECT_EQ (transport().getTimeInSamples() % 512, 0);

        // Play: three steps of 1/16 at 120 BPM are 16,538 samples.
        play (true);
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= 17000; }));

        // A key from a MIDI input stops and starts the transport in keyboard mode.
        manager().setAllMode (true);
        midiManager().setMidiKeyboardMode (true);
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return ! transport().isPlaying(); }));
        keyFromInputDevice (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100));
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().isPlaying(); }));
        const auto keyed = transport().getTimeInSamples();
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= keyed + 1024; }));

        // Once the clock has stopped (with the holder), what the output received is read.
        holder.reset();

        std::vector<int> notes;

        for (const auto& message : record->queued)
            if (message.isNoteOn())
                notes.push_back (message.getNoteNumber());

        // Riff 0's steps as they are, then, from the key on, transposed by it.
        const auto firstKeyed = std::find (notes.begin(), notes.end(), 63);
        EXPECT_GE (std::distance (notes.begin(), firstKeyed), 4);
        EXPECT_NE (firstKeyed, notes.end());
        EXPECT_TRUE (std::all_of (notes.begin(), firstKeyed, [] (int n) { return n == 60; }));
        EXPECT_TRUE (std::all_of (firstKeyed, notes.end(), [] (int n) { return n == 63; }));
    }
}

TEST_F (StandaloneHolderTest, ASoundCardTakesOverFromTheSilentClockOnceItDeliversAndHandsBackWhenItStops)
{
    start();
    EXPECT_FALSE (holder->isOnSilentClock());
    auto& devices = holder->getDeviceManager();

    for (int round = 0; round < 2; ++round)
    {
        // The sound card stops: the clock carries on at once, at the card's rate, so the
        // transport keeps its pace in samples.
        devices.closeAudioDevice();
        EXPECT_TRUE (holder->isOnSilentClock());
        EXPECT_EQ (holder->getProcessor().getSampleRate(), sampleRate);
        EXPECT_EQ (holder->getProcessor().getBlockSize(), blockSize);
        const auto stoppedAt = transport().getTimeInSamples();
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= stoppedAt + 3 * blockSize; }));

        // Opened again, the card has delivered nothing yet: the clock plays on, also
        // past the card's first callback, which comes before anything reached it.
        devices.restartLastAudioDevice();
        EXPECT_TRUE (holder->isOnSilentClock());
        const auto openedAt = transport().getTimeInSamples();
        ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= openedAt + 3 * blockSize; }));
        ASSERT_TRUE (device().runBlocks (1));
        EXPECT_TRUE (holder->isOnSilentClock());

        // Its second callback takes over; from then on only the card drives.
        ASSERT_TRUE (device().runBlocks (1));
        EXPECT_FALSE (holder->isOnSilentClock());

        const auto handedOverAt = transport().getTimeInSamples();
        juce::Thread::sleep (100);
        zotune::test::drainMessages();
        EXPECT_EQ (transport().getTimeInSamples(), handedOverAt);

        ASSERT_TRUE (device().runBlocks (3));
        EXPECT_EQ (transport().getTimeInSamples(), handedOverAt + 3 * blockSize);
    }
}

TEST_F (StandaloneHolderTest, ASoundCardThatStopsWithoutAWordEndsItsNotesAndTheSilentClockPlaysOnUntilItComesBack)
{
    // Riff 0 plays whole notes at 20 BPM (12 s each) into "Synth A" through a sender,
    // as the system's outputs are opened.
    soundCardStallLimitMs = 200;
    midiDevices.throughSenders = true;
    start();
    riffZeroIntoSynthA();
    manager().getRiff (0).setQuantization (noteLength1_1, false);
    const auto synth = midiDevices.sinkFor ("out-a");

    const auto count = [&] (std::function<bool (const juce::MidiMessage&)> matches)
    {
        const auto sent = synth->getSent();
        return std::count_if (sent.begin(), sent.end(), [&] (const auto& s) { return matches (s.message); });
    };

    const auto noteOns = [&] { return count ([] (const juce::MidiMessage& m) { return m.isNoteOn(); }); };
    const auto noteOffs = [&] { return count ([] (const juce::MidiMessage& m) { return m.isNoteOff(); }); };

    {
        const juce::ScopedLock sl (holder->getProcessor().getCallbackLock());
        transport().setBPM (20.0, false);
    }

    play (true);
    ASSERT_TRUE (device().runBlocks (4));
    ASSERT_TRUE (zotune::test::waitFor ([&] { return noteOns() == 1; }));

    // The interface is pulled out while its note sounds: its driver's thread ends, and
    // nobody is told.
    soundCardUnplugged->store (true);
    device().dieWithoutAWord();

    // The note ends at the synth long before the riff would end it, and the silent
    // clock plays on from where the sound card stopped; the message thread then closes
    // the card.
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return holder->isOnSilentClock(); }, 10'000));
    ASSERT_TRUE (zotune::test::waitFor ([&] { return noteOffs() == 1; }));
    EXPECT_LT (transport().getTimeInSamples(), 12 * sampleRate);
    EXPECT_TRUE (zotune::test::pumpUntil ([&] { return holder->getDeviceManager().getCurrentAudioDevice() == nullptr; }, 10'000));

    const auto takenOverAt = transport().getTimeInSamples();
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= takenOverAt + 4 * 512; }));

    // Stop, then Play starts a note again; Stop ends it; the panic reaches the synth.
    play (false);
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return transport().getTimeInSamples() >= 512; }));
    play (true);
    ASSERT_TRUE (zotune::test::waitFor ([&] { return noteOns() == 2; }));
    play (false);
    ASSERT_TRUE (zotune::test::waitFor ([&] { return noteOffs() == 2; }));
    midiManager().requestAllNotesOff();
    ASSERT_TRUE (synth->waitUntilSent ([] (const juce::MidiMessage& m) { return m.isAllNotesOff(); }));

    // Plugged in again, the sound card is found and, once it delivers, takes over; only
    // it drives then.
    soundCardUnplugged->store (false);
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return holder->getDeviceManager().getCurrentAudioDevice() != nullptr; }, 10'000));
    takeOverFromTheSilentClock();
    const auto handedBackAt = transport().getTimeInSamples();
    ASSERT_TRUE (device().runBlocks (3));
    EXPECT_EQ (transport().getTimeInSamples(), handedBackAt + 3 * blockSize);

    holder.reset();
    EXPECT_EQ (noteOns(), noteOffs());
}

TEST_F (StandaloneHolderTest, QuittingWithThreeHungSynthsWaitsOnceForAllOfThem)
{
    // Riffs 0, 1 and 2 play into three synths, each of which hangs in its riff's first
    // note. Quitting waits for the three together, once, and then ends the program; a
    // synth that lets go later still hears its note end.
    constexpr int hungSynthWaitMs = 3000;
    midiDevices.throughSenders = true;
    midiDevices.senderStopTimeoutMs = hungSynthWaitMs;
    midiDevices.addOutput ("Synth B", "out-b");
    midiDevices.addOutput ("Synth C", "out-c");
    start();

    struct HeldSynths
    {
        ~HeldSynths()   { release(); }
        void release()  { for (auto& s : synths) s->hold (false); }

        std::vector<std::shared_ptr<zotune::test::SinkRecord>> synths;
    } held;

    for (int k = 0; k < 3; ++k)
    {
        for (uint8_t s = 0; s < 16; ++s)
            manager().getRiff (k).setStep (s, zotune::test::note (60 + k));

        held.synths.push_back (midiDevices.sinkFor (midiDevices.outputs[k].identifier));
        held.synths.back()->hold (true);
        midiManager().setOutputConnectionDevice ((uint8_t) k, (uint8_t) (k + 1));
    }

    play (true);
    ASSERT_TRUE (device().runBlocks (4));

    for (auto& synth : held.synths)
        ASSERT_TRUE (synth->waitUntilEntered (1));

    const auto quitStart = juce::Time::getMillisecondCounterHiRes();
    holder.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - quitStart;

    EXPECT_LT (took, 2.0 * hungSynthWaitMs) << "one wait for the three synths, not one each";

    held.release();

    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        const auto& synth = held.synths[(size_t) k];
        ASSERT_TRUE (synth->waitUntilClosed());
        const auto sent = synth->getSent();
        ASSERT_EQ (sent.size(), 2u);
        EXPECT_TRUE (sent[0].message.isNoteOn() && sent[0].message.getNoteNumber() == 60 + k);
        EXPECT_TRUE (sent[1].message.isNoteOff() && sent[1].message.getNoteNumber() == 60 + k);
    }
}

TEST_F (StandaloneHolderTest, TheEditorsSettingsPanelSwitchesTheProgramsMidiInputs)
{
    midiDevices.addInput ("Keys", "in-keys");
    midiDevices.addInput ("Pads", "in-pads");
    start();

    auto* editor = dynamic_cast<KTEditor*> (holder->getEditor());
    ASSERT_NE (editor, nullptr);
    auto& settings = editor->getSettingsPanel();
    settings.setBounds (0, 0, 402, 685);
    ASSERT_NE (settings.tabs, nullptr);
    settings.tabs->setCurrentTabIndex (0);

    auto& list = *settings.inputsList;
    ASSERT_EQ (list.getModel()->getNumRows(), 2);

    // A click on a row switches that device in the holder, as the user sees it listed.
    const auto row = [&] (int r) { return settings.getLocalArea (&list, list.getRowPosition (r, true)).getCentre().toFloat(); };
    zotune::test::MouseGesture (settings).click (row (1));
    EXPECT_TRUE (holder->isMidiInputEnabled ("in-pads"));
    EXPECT_FALSE (holder->isMidiInputEnabled ("in-keys"));

    zotune::test::MouseGesture (settings).click (row (0));
    zotune::test::MouseGesture (settings).click (row (1));
    EXPECT_EQ (midiInputs.enabled, std::set<juce::String> ({ "in-keys" }));
}

/** Any editor of the program that takes part is handed the switches once the device
    is open and the processor prepared. */
TEST_F (StandaloneHolderTest, AnEditorThatTakesPartGetsTheSwitchesOnceTheDeviceIsOpen)
{
    struct ClientEditor : juce::AudioProcessorEditor, KTStandaloneClient
    {
        explicit ClientEditor (KTProcessor& p) : juce::AudioProcessorEditor (p)   { setSize (400, 300); }

        void setStandaloneHolder (KTMidiInputSwitches& inputs) override
        {
            handed = &inputs;
            preparedWhenHanded = processor.getSampleRate() > 0.0;
        }

        KTMidiInputSwitches* handed = nullptr;
        bool preparedWhenHanded = false;
    };

    editorFactory = [] (KTProcessor& p) { return new ClientEditor (p); };
    start();

    auto* editor = dynamic_cast<ClientEditor*> (holder->getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->handed, &holder->getMidiInputSwitches());
    EXPECT_TRUE (editor->preparedWhenHanded);
}

//==============================================================================
// "state.xml"

TEST_F (StandaloneHolderTest, FirstRunHasTheDefaultsAndWritesThemOnSave)
{
    midiDevices.addInput ("Keys", "in-keys");
    start();

    EXPECT_EQ (manager().getEditorWidth(), 1024);
    EXPECT_EQ (manager().getEditorHeight(), 768);
    EXPECT_TRUE (midiInputs.enabled.empty());
    EXPECT_EQ (midiManager().getMidiInputChannel(), 0);
    EXPECT_EQ (midiManager().getPluginOutputRiff(), KTMidiManager::allRiffs);
    EXPECT_FALSE (stateFile().exists());

    holder->saveState();
    EXPECT_TRUE (stateFile().existsAsFile());
}

TEST_F (StandaloneHolderTest, WrittenFormIsExact)
{
    midiDevices.addInput ("Keys A", "in-a");
    midiDevices.addInput ("Keys B", "in-b");
    midiDevices.addInput ("Pads", "in-c");
    start();

    manager().setEditorSize (1100, 825, false);
    midiManager().setMidiInputChannel (5);
    midiManager().setOutputConnectionChannel (1, 9);
    holder->setMidiInputEnabled ("in-c", true);
    holder->setMidiInputEnabled ("in-a", true);
    holder->saveState();

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<KobaltoneZotune_StandaloneState editor-width=\"1100\" editor-height=\"825\">\r\n"
        "  <Midi>\r\n"
        "    <Inputs channel=\"5\">\r\n"
        "      <I>Keys A</I>\r\n"
        "      <I>Pads</I>\r\n"
        "    </Inputs>\r\n"
        "    <Outputs output-riff=\"4\" output-device0=\"\" output-channel0=\"1\" output-device1=\"\"\r\n"
        "             output-channel1=\"9\" output-device2=\"\" output-channel2=\"3\" output-device3=\"\"\r\n"
        "             output-channel3=\"4\"/>\r\n"
        "    <Mapping/>\r\n"
        "  </Midi>\r\n"
        "</KobaltoneZotune_StandaloneState>\r\n";

    EXPECT_EQ (stateFile().loadFileAsString(), expected);

    // Written through a temporary file beside it, which does not stay behind.
    EXPECT_EQ (stateFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*state*").size(), 1);
}

TEST_F (StandaloneHolderTest, StoredInputsAreEnabledByNameFirstDeviceOfANameOnly)
{
    midiDevices.addInput ("Twin", "in-twin-1");
    midiDevices.addInput ("Keys", "in-keys");
    midiDevices.addInput ("Twin", "in-twin-2");
    midiDevices.addInput ("Pads", "in-pads");

    stateFile().getParentDirectory().createDirectory();
    stateFile().replaceWithText (
        "<AnyRoot editor-width=\"800\" editor-height=\"600\">"
        "  <midi>"
        "    <Inputs channel=\"3\">"
        "      <I>Gone Away</I>"
        "      <I>Twin</I>"
        "      <Other>Ke<b>ys</b></Other>"
        "      <I> Pads</I>"
        "    </Inputs>"
        "    <Inputs><I>Pads</I></Inputs>"
        "  </midi>"
        "</AnyRoot>");

    start();

    EXPECT_EQ (midiInputs.enabled, (std::set<juce::String> { "in-twin-1", "in-keys" }));
    EXPECT_EQ (manager().getEditorWidth(), 800);
    EXPECT_EQ (manager().getEditorHeight(), 600);
    EXPECT_EQ (midiManager().getMidiInputChannel(), 3);

    // Saved back in the system's order, one entry per enabled device.
    holder->saveState();
    const auto saved = KTXml::parseOutsideFile (stateFile());
    ASSERT_NE (saved, nullptr);
    const auto* inputs = KTXml::findChild (KTXml::findChild (saved.get(), "Midi"), "Inputs");
    ASSERT_NE (inputs, nullptr);
    ASSERT_EQ (inputs->getNumChildElements(), 2);
    EXPECT_EQ (inputs->getChildElement (0)->getAllSubText(), "Twin");
    EXPECT_EQ (inputs->getChildElement (1)->getAllSubText(), "Keys");
}

TEST_F (StandaloneHolderTest, SavedSettingsComeBackAtTheNextStart)
{
    midiDevices.addInput ("Keys", "in-keys");
    start();
    manager().setEditorSize (1280, 960, false);
    midiManager().setOutputConnectionChannel (3, 16);
    midiManager().setOutputConnectionDevice (2, 1);
    midiManager().getMapping().setCCForCommandId (7, 21);
    holder->setMidiInputEnabled ("in-keys", true);
    holder->saveState();
    holder.reset();
    midiInputs.enabled.clear();

    start();
    EXPECT_EQ (manager().getEditorWidth(), 1280);
    EXPECT_EQ (manager().getEditorHeight(), 960);
    EXPECT_EQ (midiManager().getOutputChannel (3), 16);
    EXPECT_EQ (midiManager().getOutputDeviceName (2), "Synth A");
    EXPECT_EQ (midiManager().getMapping().getCommandIdForCC (21), 7);
    EXPECT_EQ (midiInputs.enabled, (std::set<juce::String> { "in-keys" }));

    // The riffs are not part of the file: they start fresh.
    EXPECT_FALSE (manager().getRiff (0).getStep (0).initialized);
}

/** A window resized from outside (no window manager, or one that ignores the editor's
    size hints) gives the editor its shape; "state.xml" keeps the nearest 4:3 size, and
    the next start opens the editor at that size. */
TEST_F (StandaloneHolderTest, AWindowResizedFromOutsideKeepsTheNearestFourToThreeSizeForTheNextStart)
{
    struct Case { int width, height, keptWidth, keptHeight; };

    for (const auto& c : { Case { 200, 100, 256, 192 }, Case { 1000, 500, 880, 660 }, Case { 1200, 900, 1200, 900 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        start();
        holder->getEditor()->setSize (c.width, c.height);
        holder->saveState();
        holder.reset();
        drainMessages();

        const auto saved = KTXml::parseOutsideFile (stateFile());
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getIntAttribute ("editor-width"), c.keptWidth);
        EXPECT_EQ (saved->getIntAttribute ("editor-height"), c.keptHeight);

        start();
        drainMessages();
        EXPECT_EQ (holder->getEditor()->getWidth(), c.keptWidth);
        EXPECT_EQ (holder->getEditor()->getHeight(), c.keptHeight);
        holder.reset();
        drainMessages();
    }
}

TEST_F (StandaloneHolderTest, HostileStateFilesLeaveDefaultsOrValuesInRange)
{
    struct Case { const char* name; std::string content; int width, height, channel; };

    const std::string deep = [] { std::string s; for (int i = 0; i < 5000; ++i) s += "<a>"; return s; }();

    const Case cases[] =
    {
        { "empty", "", 1024, 768, 0 },
        { "not xml", "\x01\x02\xff\xfe garbage", 1024, 768, 0 },
        { "truncated", "<S editor-width=\"900\" editor-height=\"700\"><Midi><Inputs channel=\"2\"", 1024, 768, 0 },
        { "bad utf-8", "<S editor-width=\"900\">\xc0\xaf</S>", 1024, 768, 0 },
        { "entity expansion", "<!DOCTYPE S [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><S editor-width=\"&b;\"/>", 1024, 768, 0 },
        { "deep nesting", deep, 1024, 768, 0 },
        { "sizes out of range", "<S editor-width=\"99999999999\" editor-height=\"-5\"><Midi><Inputs channel=\"200\"/></Midi></S>",
          3072, KTGlobal::editorMaxHeight, 16 },
        { "not numbers", "<S editor-width=\"wide\" editor-height=\"\"><Midi><Inputs channel=\"x\"/><Outputs output-channel0=\"-1\"/></Midi></S>",
          KTGlobal::editorDefaultWidth, KTGlobal::editorDefaultHeight, 0 },
        { "a height that is not a number", "<S editor-width=\"800\" editor-height=\"tall\"/>", 1024, 768, 0 },
        { "squashed", "<S editor-width=\"1000\" editor-height=\"500\"/>", 880, 660, 0 },
        { "squashed below the limits", "<S editor-width=\"200\" editor-height=\"100\"/>", 256, 192, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stateFile().getParentDirectory().createDirectory();
        stateFile().replaceWithData (c.content.data(), c.content.size());

        start();
        EXPECT_EQ (manager().getEditorWidth(), c.width);
        EXPECT_EQ (manager().getEditorHeight(), c.height);
        EXPECT_EQ (midiManager().getMidiInputChannel(), c.channel);

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            EXPECT_TRUE (midiManager().getOutputMidiChannel (k) >= 1 && midiManager().getOutputMidiChannel (k) <= 16);

        holder.reset();
        drainMessages();
    }
}

TEST_F (StandaloneHolderTest, FailedWriteIsIgnoredAndLeavesWhatWasThere)
{
    start();

    // Something that is not a file stands where "state.xml" goes.
    stateFile().deleteFile();
    ASSERT_TRUE (stateFile().createDirectory());
    stateFile().getChildFile ("keep").replaceWithText ("x");

    holder->saveState();
    EXPECT_TRUE (stateFile().isDirectory());
    EXPECT_EQ (stateFile().getChildFile ("keep").loadFileAsString(), "x");
    EXPECT_EQ (stateFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*state*").size(), 0);
}

/** A state.xml that is a named pipe, or leads to one or to a device, is refused at once
    at the start (a pipe's open would wait for a writer before the window opens, and
    /dev/zero would be read until memory runs out) and told at the settings button, whose
    settings it holds; at quit it is left as it is. */
TEST_F (StandaloneHolderTest, AStateFileThatIsNoRegularFileIsRefusedAtOnceToldAndKept)
{
    using namespace zotune::test;
    const auto elsewhere = storageFolder().getParentDirectory().getSiblingFile ("devices");

    for (const auto& special : specialFiles())
    {
        SCOPED_TRACE (special.what);

        if (const auto failure = placeSpecialFile (special, stateFile(), elsewhere); ! failure.empty())
        {
            std::cout << "[  SKIPPED ] state.xml as " << special.what << ": " << failure << std::endl;
            continue;
        }

        const auto standing = describeWhatStandsAt (stateFile());

        {
            // Past its deadline the start is let go of the pipe it waits on.
            SpecialFileReadWatch watch (namedPipeAt (stateFile()), std::chrono::seconds (20));
            start();
            watch.operationReturned();
            EXPECT_FALSE (watch.hung()) << "the start waited on state.xml";
        }

        auto* editor = dynamic_cast<KTEditor*> (holder->getEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getShownNotice(), "Could not read state.xml: " + juce::String (special.reason));
        EXPECT_EQ (editor->getShownNoticeControl(), editor->getHeader().settingsButton.get());
        EXPECT_EQ (manager().getEditorWidth(), KTGlobal::editorDefaultWidth);

        holder->saveState();
        holder.reset();
        drainMessages();

        EXPECT_EQ (describeWhatStandsAt (stateFile()), standing);
        EXPECT_EQ (stateFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "state*").size(), 1);
        stateFile().deleteFile();
    }
}

//==============================================================================
TEST_F (StandaloneHolderTest, ReloadReadsPresetsAndScalesAnotherInstanceWroteAndRefreshesTheFastSlots)
{
    const zotune::test::ScopedUserScales keptUserScales;
    start();
    ASSERT_EQ (manager().getNumPresets(), 0);

    struct SlotListener : KTManager::Listener
    {
        void assignedFastPresetChanged (int preset, int slot) override    { calls.push_back ({ preset, slot }); }
        std::vector<std::pair<int, int>> calls;
    } listener;

    manager().addListener (&listener);

    // A plug-in instance of the same user, in a host, saves a preset into slot 3 and a
    // user scale.
    zotune::test::OtherCopy::run ({ "save-preset", "From the host", "assign", "From the host", "3",
                                    "add-scale", "Host scale" });

    drainMessages();
    listener.calls.clear();
    ASSERT_EQ (manager().getNumPresets(), 0);
    ASSERT_EQ (KTUserScales::getInstance().getScales().size(), 0u);

    // The presets file is read off the message thread, and taken in by a later message.
    holder->reloadStorage();
    EXPECT_TRUE (zotune::test::pumpUntil ([this] { return manager().getNumPresets() == 1; }));
    drainMessages();

    EXPECT_EQ (manager().getPresetName (0), "From the host");
    EXPECT_EQ (manager().getFastPresetName (3), "From the host");
    EXPECT_EQ (KTUserScales::getInstance().getScales().size(), 1u);

    // The slots show the file's names; no assignment notice goes round, as the presets
    // panel would read one as a change of its row's slot.
    auto& editor = dynamic_cast<KTEditor&> (*holder->getEditor());
    EXPECT_EQ (editor.getFastPresetsPanel().slotButtons[3]->getButtonText(), "4");
    EXPECT_EQ (editor.getFastPresetsPanel().slotButtons[0]->getButtonText(), "+");
    EXPECT_TRUE (listener.calls.empty());

    manager().removeListener (&listener);
    zotune::test::storageFolder().getChildFile ("scales.xml").deleteFile();
}

/** Another copy of the program moves the loaded preset to another slot, or frees its
    slot: after the re-read the slot that holds the loaded preset is the lit one, or
    none is. */
TEST_F (StandaloneHolderTest, AReloadLightsTheSlotThatNowHoldsTheLoadedPreset)
{
    start();
    manager().savePreset ("Groove");
    manager().setAssignedFastPresetForPreset (manager().findPresetIndex ("Groove"), 0);
    manager().loadPreset ("Groove");
    drainMessages();

    auto& slots = dynamic_cast<KTEditor&> (*holder->getEditor()).getFastPresetsPanel().slotButtons;
    const auto litSlots = [&slots]
    {
        juce::StringArray lit;

        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i]->getToggleState())
                lit.add (juce::String ((int) i));

        return lit.joinIntoString (" ");
    };

    ASSERT_EQ (manager().getLoadedFastPreset(), 0);
    ASSERT_EQ (litSlots(), "0");

    for (const auto& [movedTo, lit] : { std::pair { 5, "5" }, { -1, "" } })
    {
        SCOPED_TRACE (movedTo);

        {
            zotune::test::FakeMidiDevices otherDevices;
            KTProcessor other (KTProcessor::EditorFactory(), &otherDevices);
            auto& otherManager = other.getManager();
            otherManager.setAssignedFastPresetForPreset (otherManager.findPresetIndex ("Groove"), movedTo);
        }

        drainMessages();
        holder->reloadStorage();
        drainMessages();

        EXPECT_EQ (manager().getFastPresetName (5), movedTo == 5 ? "Groove" : "");
        EXPECT_EQ (manager().getLoadedFastPreset(), movedTo);
        EXPECT_EQ (litSlots(), lit);
    }
}

TEST_F (StandaloneHolderTest, AReloadShowsTheFilesPresetsInTheOpenPresetsPanelAndRowsRemoveWhatTheyShow)
{
    start();
    manager().savePreset ("Alpha");
    manager().savePreset ("Beta");
    drainMessages();

    auto& editor = dynamic_cast<KTEditor&> (*holder->getEditor());
    editor.setVisible (true);    // as the program's window shows it
    auto& panel = editor.getPresetsPanel();
    auto& presetsButton = *editor.getHeader().presetsButton;
    zotune::test::MouseGesture (editor).click (editor.getLocalArea (&presetsButton, presetsButton.getLocalBounds()).getCentre().toFloat());
    ASSERT_EQ (editor.getExtraPanelState(), KTEditor::presetsOpen);
    ASSERT_TRUE (zotune::test::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 5000));

    const auto rowItem = [&panel] (int r) { return dynamic_cast<KTPresetsPanel::PresetsListItem*> (panel.list.getComponentForRowNumber (r)); };
    const auto shownRows = [&]
    {
        juce::StringArray names;

        for (int r = 0; auto* item = rowItem (r); ++r)
            names.add (item->nameLabel.getText() + " " + item->fastSlotBox.getText());

        return names.joinIntoString (", ");
    };

    ASSERT_EQ (shownRows(), "Alpha -, Beta -");

    // Another instance adds a preset that sorts first; the user comes back to the program.
    {
        zotune::test::FakeMidiDevices otherDevices;
        KTProcessor other (KTProcessor::EditorFactory(), &otherDevices);
        other.getManager().savePreset ("Aardvark");
    }

    holder->reloadStorage();
    drainMessages();
    EXPECT_EQ (shownRows(), "Aardvark -, Alpha -, Beta -");

    auto* beta = rowItem (2);
    ASSERT_NE (beta, nullptr);
    zotune::test::MouseGesture (panel).click (panel.getLocalArea (beta, beta->removeButton.getBounds()).getCentre().toFloat());
    ASSERT_TRUE (zotune::test::pumpUntil ([this] { return manager().getNumPresets() == 2; }));
    drainMessages();

    EXPECT_EQ (manager().getPresetName (0), "Aardvark");
    EXPECT_EQ (manager().getPresetName (1), "Alpha");
    EXPECT_EQ (shownRows(), "Aardvark -, Alpha -");
}

#endif
