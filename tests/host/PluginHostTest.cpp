#include "DescribedEvents.h"
#include "FakePlayHead.h"
#include "HeardNotes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The plug-in as a host sees it: the VST3 bundle that the build made, loaded through
// JUCE's VST3 hosting, driven with a play head and MIDI, its state set and read as
// a host project does. Nothing of the engine is linked here.

using zotune::test::describe;

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr juce::uint32 chunkMagic = 0x21324356;     // "VC2!"

    juce::File bundle()     { return juce::File (ZOTUNE_VST3_BUNDLE); }

    //==============================================================================
    // The plug-in's own chunk, and the host's wrapping of it.

    /** A state element in the plug-in's XML form: riff k gets the given steps (pitch,
        duration, velocity) and the attributes the caller sets. */
    struct StateBuilder
    {
        juce::XmlElement root { "KobaltoneZotune_State" };

        StateBuilder()
        {
            for (int k = 0; k < 4; ++k)
            {
                auto* riff = root.createNewChildElement ("Sequencer" + juce::String (k));
                auto* steps = riff->createNewChildElement ("Steps");

                for (int i = 0; i < 64; ++i)
                {
                    auto* s = steps->createNewChildElement ("S");
                    s->setAttribute ("initialized", 0);
                    s->setAttribute ("active", 1);
                    s->setAttribute ("pitch", 60);
                    s->setAttribute ("duration", 100);
                    s->setAttribute ("volume", 80);
                    s->setAttribute ("density", 1);
                }
            }
        }

        juce::XmlElement& riff (int k)      { return *root.getChildByName ("Sequencer" + juce::String (k)); }

        StateBuilder& note (int k, int step, int pitch, int duration = 100, int volume = 80)
        {
            auto* s = riff (k).getChildByName ("Steps")->getChildElement (step);
            s->setAttribute ("initialized", 1);
            s->setAttribute ("pitch", pitch);
            s->setAttribute ("duration", duration);
            s->setAttribute ("volume", volume);
            return *this;
        }

        /** Riff k: 64 steps at "1/64", every step a note of this density, each step
            another pitch. */
        StateBuilder& busy (int k, int density)
        {
            riff (k).setAttribute ("steps-count", 64);
            riff (k).setAttribute ("quantization", 11);

            auto* range = riff (k).createNewChildElement ("Range");
            range->setAttribute ("start", 0);
            range->setAttribute ("end", 63);

            for (int step = 0; step < 64; ++step)
            {
                note (k, step, 48 + (step * 7 + k * 5) % 36);
                riff (k).getChildByName ("Steps")->getChildElement (step)->setAttribute ("density", density);
            }

            return *this;
        }

        juce::XmlElement& midi (const char* child)
        {
            auto* m = root.getChildByName ("Midi");

            if (m == nullptr)
                m = root.createNewChildElement ("Midi");

            auto* c = m->getChildByName (child);
            return c != nullptr ? *c : *m->createNewChildElement (child);
        }

        StateBuilder& mapping (int controller, int commandId)
        {
            midi ("Mapping").createNewChildElement ("CC" + juce::String (controller))->setAttribute ("cId", commandId);
            return *this;
        }

        /** The riff that feeds the host, 4 for all. */
        StateBuilder& outputRiff (int riff)
        {
            midi ("Outputs").setAttribute ("output-riff", riff);
            return *this;
        }

        juce::MemoryBlock chunk() const
        {
            const auto text = root.toString (juce::XmlElement::TextFormat());
            juce::MemoryBlock c;
            juce::MemoryOutputStream out (c, false);
            out.writeInt ((int) chunkMagic);
            out.writeInt ((int) text.getNumBytesAsUTF8());
            out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
            out.writeByte (0);
            return c;
        }
    };

    /** The host's project data holding a plug-in chunk as the VST3 component's state. */
    juce::MemoryBlock hostStateAround (const juce::MemoryBlock& componentState)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (state, data);
        return data;
    }

    /** The plug-in's own chunk inside the host's project data (the framework appends
        its private data after it). */
    juce::MemoryBlock pluginChunkIn (const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());

        if (component.getSize() < 9)
            return {};

        const auto length = juce::ByteOrder::littleEndianInt (component.getData()) == chunkMagic
                              ? juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4)
                              : 0u;

        if (length == 0 || length + 9 > component.getSize())
            return {};

        return juce::MemoryBlock (component.getData(), length + 9);
    }

    //==============================================================================
    class PluginHostTest : public ::testing::Test
    {
    public:
        juce::AudioPluginFormatManager formats;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        zotune::test::FakePlayHead head;
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;

        void SetUp() override
        {
            ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
            formats.addFormat (new juce::VST3PluginFormat());

            juce::OwnedArray<juce::PluginDescription> found;
            juce::VST3PluginFormat().findAllTypesForFile (found, bundle().getFullPathName());
            ASSERT_EQ (found.size(), 1);
            description = *found[0];

            juce::String error;
            plugin = formats.createPluginInstance (description, sampleRate, blockSize, error);
            ASSERT_NE (plugin, nullptr) << error;

            // A host installs its play head before the first prepareToPlay.
            plugin->setPlayHead (&head);
            plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();

            plugin.reset();
        }

        void setPluginState (const StateBuilder& state)
        {
            const auto data = hostStateAround (state.chunk());
            plugin->setStateInformation (data.getData(), (int) data.getSize());
        }

        std::unique_ptr<juce::XmlElement> readPluginState()
        {
            juce::MemoryBlock hostState;
            plugin->getStateInformation (hostState);
            const auto chunk = pluginChunkIn (hostState);

            if (chunk.isEmpty())
                return {};

            return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9));
        }

        const juce::MidiBuffer& block (juce::int64 position, std::function<void (juce::MidiBuffer&)> input = {})
        {
            head.set (position, 120.0, true);
            midi.clear();

            if (input)
                input (midi);

            plugin->processBlock (audio, midi);
            return midi;
        }

        //==============================================================================
        // Blocks far larger than a VST3 host takes: four riffs of 64 steps at "1/64"
        // with density 8 at 999 BPM make about 25,000 events in one block of 65,536
        // samples, and the host takes at most 2,048.

        static constexpr int hugeBlockSize = 65536;
        juce::AudioBuffer<float> hugeAudio { 2, hugeBlockSize };
        juce::int64 hugePosition = 0;

        /** Sets the four busy riffs and prepares the plug-in for huge blocks. */
        StateBuilder prepareBusyRiffsForHugeBlocks()
        {
            StateBuilder state;

            for (int k = 0; k < 4; ++k)
                state.busy (k, 8);

            setPluginState (state);
            plugin->releaseResources();
            plugin->setRateAndBufferSizeDetails (sampleRate, hugeBlockSize);
            plugin->prepareToPlay (sampleRate, hugeBlockSize);
            return state;
        }

        /** The next huge block, which host hears; its events. */
        std::vector<std::string> playHugeBlock (zotune::test::HeardNotes& host, bool playing = true)
        {
            head.set (hugePosition, 999.0, playing);
            midi.clear();
            plugin->processBlock (hugeAudio, midi);
            host.hear (midi);
            hugePosition += hugeBlockSize;
            return describe (midi);
        }
    };
}

//==============================================================================
TEST_F (PluginHostTest, DescribesItselfAsAnInstrumentWithMidiInAndOut)
{
    EXPECT_EQ (description.name, "Zotune");
    EXPECT_EQ (description.manufacturerName, "Kobaltone");
    EXPECT_EQ (description.version, "3.1.1");
    EXPECT_EQ (description.category, "Instrument|Generator");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_EQ (plugin->getName(), "Zotune");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

TEST_F (PluginHostTest, PlaysTheTransportWithExactNotePositions)
{
    setPluginState (StateBuilder().note (0, 0, 60).note (0, 2, 62, 50, 100).note (1, 4, 64));

    std::vector<std::string> played;

    for (juce::int64 position = 0; position < 94000; position += blockSize)
    {
        const auto events = describe (block (position), position);
        played.insert (played.end(), events.begin(), events.end());
    }

    const std::vector<std::string> expected {
        "0: 903c66", "5512: 803c00", "11025: 903e7f", "13781: 803e00",
        "22050: 914066", "27562: 814000", "88200: 903c66", "93712: 803c00",
    };

    EXPECT_EQ (played, expected);
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (PluginHostTest, HugeBlocksLeaveNoNoteSoundingAtTheHost)
{
    // Whatever the host gets of huge blocks, after the stop every note-on it got has had
    // its note-off, and no note-off came for a note it never got.
    prepareBusyRiffsForHugeBlocks();
    zotune::test::HeardNotes host;

    for (const bool playing : { true, true, false })
        playHugeBlock (host, playing);

    EXPECT_GT (host.noteOns, 1500);     // the host still hears about as much as it takes
    EXPECT_EQ (host.strayNoteOffs, 0);
    EXPECT_EQ (host.stillSounding(), 0);
}

TEST_F (PluginHostTest, ARoutingChangeEndsAtTheHostOnlyTheNotesItHeard)
{
    // The first huge block fills the host, and each riff ends it sounding a note that
    // the host never heard. The project then routes riff 0 alone to the host, and later
    // all four again, each while riffs sound notes that the host never heard: the host
    // gets no note-off for any of those.
    auto state = prepareBusyRiffsForHugeBlocks();
    zotune::test::HeardNotes host;

    EXPECT_EQ (playHugeBlock (host).size(), 2040u);
    EXPECT_EQ (host.stillSounding(), 0);

    setPluginState (state.outputRiff (0));
    const auto afterRouting = playHugeBlock (host);
    ASSERT_FALSE (afterRouting.empty());
    EXPECT_EQ (host.strayNoteOffs, 0) << "the block began with " << afterRouting[0];

    setPluginState (state.outputRiff (4));
    playHugeBlock (host);
    playHugeBlock (host, false);

    EXPECT_EQ (host.strayNoteOffs, 0);
    EXPECT_EQ (host.stillSounding(), 0);
    EXPECT_GT (host.noteOns, 3000);
}

TEST_F (PluginHostTest, StateChunkSetIsReadBack)
{
    StateBuilder state;
    state.note (2, 7, 73, 30, 55);
    state.riff (2).setAttribute ("steps-count", 24);
    setPluginState (state);

    const auto xml = readPluginState();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KobaltoneZotune_State");
    EXPECT_EQ (xml->getStringAttribute ("v"), "3.1.1");

    auto* riff = xml->getChildByName ("Sequencer2");
    ASSERT_NE (riff, nullptr);
    EXPECT_EQ (riff->getIntAttribute ("steps-count"), 24);

    auto* step = riff->getChildByName ("Steps")->getChildElement (7);
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (step->getIntAttribute ("initialized"), 1);
    EXPECT_EQ (step->getIntAttribute ("pitch"), 73);
    EXPECT_EQ (step->getIntAttribute ("duration"), 30);
    EXPECT_EQ (step->getIntAttribute ("volume"), 55);
}

TEST_F (PluginHostTest, LearnedControllerFromTheHostChangesTheState)
{
    setPluginState (StateBuilder().mapping (20, 41));      // controller 20 -> "Steps"

    const auto stepsOfRiff0 = [this]
    {
        const auto xml = readPluginState();
        return xml != nullptr && xml->getChildByName ("Sequencer0") != nullptr
                 ? xml->getChildByName ("Sequencer0")->getIntAttribute ("steps-count", -1) : -1;
    };

    ASSERT_EQ (stepsOfRiff0(), 16);

    const auto& out = block (0, [] (juce::MidiBuffer& in)
    {
        in.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 10);
        in.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 20);
    });

    EXPECT_TRUE (out.isEmpty());        // the host's input never comes back out
    EXPECT_EQ (stepsOfRiff0(), 64);

    block (blockSize, [] (juce::MidiBuffer& in) { in.addEvent (juce::MidiMessage::controllerEvent (1, 20, 0), 0); });
    EXPECT_EQ (stepsOfRiff0(), 1);
}

//==============================================================================
// A host that sends a block longer than it prepared the plug-in for breaks the VST3
// rules, but must not take the session down: the framework's wrapper hands the plug-in
// output channels from a buffer of the prepared length, and the plug-in writes nothing
// past it, while the whole block's MIDI still reaches the host.

namespace
{
    /** The plug-in as a host that prepares it for one block size and then sends other
        ones, with its main output switched on or off. */
    struct PreparedPlugin
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        zotune::test::FakePlayHead head;
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        PreparedPlugin (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                        int preparedSize, bool mainOutputOn = true)
        {
            juce::String error;
            plugin = formats.createPluginInstance (description, sampleRate, preparedSize, error);

            if (plugin == nullptr)
            {
                ADD_FAILURE() << error;
                return;
            }

            plugin->setPlayHead (&head);

            if (! mainOutputOn)
            {
                EXPECT_TRUE (plugin->getBus (false, 0)->enable (false));
            }

            plugin->setRateAndBufferSizeDetails (sampleRate, preparedSize);
            plugin->prepareToPlay (sampleRate, preparedSize);
        }

        ~PreparedPlugin()
        {
            if (plugin == nullptr)
                return;

            // Freeing and remaking the wrapper's buffers is where a heap that an
            // overlong write spoilt is found out.
            plugin->releaseResources();
            plugin->setRateAndBufferSizeDetails (sampleRate, 32);
            plugin->prepareToPlay (sampleRate, 32);
            plugin->releaseResources();
            plugin.reset();
        }

        void setState (const juce::MemoryBlock& hostState)
        {
            plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        }

        /** The next block of numSamples; its events at transport positions. */
        std::vector<std::string> play (int numSamples, bool playing = true, bool bypassed = false)
        {
            juce::AudioBuffer<float> audio (2, numSamples);
            head.set (position, 120.0, playing);
            midi.clear();

            if (bypassed)
                plugin->processBlockBypassed (audio, midi);
            else
                plugin->processBlock (audio, midi);

            const auto events = describe (midi, position);

            if (playing)
                position += numSamples;

            return events;
        }
    };

    /** Four riffs at "1/64" with density 8: about 190 events in 4,096 samples at 120 BPM,
        far below what a VST3 host takes in one block. */
    juce::MemoryBlock busyHostState()
    {
        StateBuilder state;

        for (int k = 0; k < 4; ++k)
            state.busy (k, 8);

        return hostStateAround (state.chunk());
    }
}

TEST_F (PluginHostTest, BlocksLongerThanPreparedPlayTheMidiOfPreparedSizeBlocks)
{
    // Prepared for 64 samples, the host sends blocks of 4,096; prepared for 512 with the
    // main output switched off (the wrapper hands the plug-in its own buffer of 512
    // samples all the same), blocks of 4,096 too. The host gets, to the sample, what a
    // plug-in prepared alike gets from the same transport in blocks of the prepared size,
    // the stop's note-offs included.
    struct Case { const char* name; int preparedSize; bool mainOutputOn; };

    for (const auto& c : { Case { "prepared for 64", 64, true }, Case { "main output off", 512, false } })
    {
        SCOPED_TRACE (c.name);
        constexpr int longBlock = 4096;
        const auto state = busyHostState();

        std::vector<std::string> heard, expected;
        {
            PreparedPlugin reference (formats, description, c.preparedSize, c.mainOutputOn);
            ASSERT_NE (reference.plugin, nullptr);
            reference.setState (state);

            for (int i = 0; i < 8 * longBlock / c.preparedSize; ++i)
                for (const auto& e : reference.play (c.preparedSize))
                    expected.push_back (e);

            for (const auto& e : reference.play (c.preparedSize, false))
                expected.push_back (e);
        }
        {
            PreparedPlugin host (formats, description, c.preparedSize, c.mainOutputOn);
            ASSERT_NE (host.plugin, nullptr);
            EXPECT_EQ (host.plugin->getBus (false, 0)->isEnabled(), c.mainOutputOn);
            host.setState (state);

            for (int i = 0; i < 8; ++i)
                for (const auto& e : host.play (longBlock))
                    heard.push_back (e);

            for (const auto& e : host.play (longBlock, false))
                heard.push_back (e);

            // Bypassed, the plug-in's buffer is cleared as far as it reaches.
            host.play (longBlock, true, true);
        }

        EXPECT_GT (expected.size(), 1000u);
        EXPECT_EQ (heard, expected);
    }
}

//==============================================================================
// A host opens and closes the editor whenever the user asks, while the audio thread
// keeps playing.

namespace
{
    bool hasDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    bool pumpUntil (std::function<bool()> condition, int timeoutMs = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return condition();
    }

    /** Plays blocks on a thread of its own until stopped. */
    struct AudioThread
    {
        /** The thread alone writes the play head the plug-in reads. */
        AudioThread (juce::AudioPluginInstance& p, zotune::test::FakePlayHead& h) : plugin (p), head (h)
        {
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> audio (2, blockSize);
                juce::MidiBuffer midi;
                juce::int64 position = 0;

                while (! stop.load())
                {
                    head.set (position, 120.0, true);
                    midi.clear();
                    plugin.processBlock (audio, midi);
                    position += blockSize;
                    blocks.fetch_add (1);
                    std::this_thread::yield();
                }
            });
        }

        ~AudioThread()
        {
            stop.store (true);
            thread.join();
        }

        bool playsOn (int moreBlocks)
        {
            const auto target = blocks.load() + moreBlocks;
            return pumpUntil ([&] { return blocks.load() >= target; });
        }

        juce::AudioPluginInstance& plugin;
        zotune::test::FakePlayHead& head;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}

TEST_F (PluginHostTest, EditorOpensResizesAndClosesWhileBlocksPlay)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    AudioThread audioThread (*plugin, head);
    ASSERT_TRUE (audioThread.playsOn (4));

    // Each opening shows the size the last one was left at.
    const juce::Rectangle<int> sizes[] { { 1024, 768 }, { 800, 600 }, { 640, 480 } };

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getLocalBounds(), sizes[round]);

        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));
        ASSERT_TRUE (audioThread.playsOn (4));

        editor->setSize (sizes[round + 1].getWidth(), sizes[round + 1].getHeight());
        pumpUntil ([] { return false; }, 100);
        EXPECT_EQ (editor->getLocalBounds(), sizes[round + 1]);
        EXPECT_TRUE (audioThread.playsOn (4));

        editor.reset();
        EXPECT_TRUE (audioThread.playsOn (4));
    }

    const auto state = readPluginState();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("editor-width"), 640);
    EXPECT_EQ (state->getIntAttribute ("editor-height"), 480);
}
