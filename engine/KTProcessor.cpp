#include "KTProcessor.h"
#include "KTXml.h"

namespace
{
    // A chunk is 8 header bytes, the text, and one closing zero byte.
    constexpr int chunkHeaderSize = 8;

    // The riffs' buffers hold the events of at least this many samples, however short
    // the block prepared for.
    constexpr int leastRiffSpan = 512;
}

//==============================================================================
KTProcessor::KTProcessor (EditorFactory factory, KTMidiDeviceSource* devices)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      manager (*this, playhead, devices),
      midiManager (&manager.getMidiManager()),
      editorFactory (std::move (factory))
{
    hostOutput.setEventLimit (KTHostMidiOutput::eventLimitFor (wrapperType));
}

KTProcessor::~KTProcessor() = default;

const juce::String KTProcessor::getName() const
{
    return KTGlobal::productName;
}

//==============================================================================
void KTProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto blockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);
    preparedBlockSize = blockSize;
    riffSpan = blockSize > 0 ? blockSize : leastRiffSpan;

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        manager.getRiff (k).setBlockSize (blockSize);

    midiManager->setSampleRate (sampleRate);

    // Room for a note-on and a note-off at every sample of the longest block, so that
    // ordinary playback never grows the riffs' buffers on the audio thread.
    const auto eventsPerRiff = juce::jmax (leastRiffSpan, blockSize) * KTRiffClock::maxEventsPerSample;

    for (auto& b : riffBuffers)
        b.ensureSize ((size_t) eventsPerRiff * KTMidiAppender::bytesPerNoteEvent);

    hostOutput.prepare (eventsPerRiff);

    // Only the standalone program renders the synthesiser, but setting its rate
    // everywhere keeps it ready and costs nothing.
    synth.setCurrentPlaybackSampleRate (sampleRate);
}

void KTProcessor::releaseResources()
{
    for (auto& b : riffBuffers)
        b.clear();
}

void KTProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto writable = getWritableSamples (buffer);
    clearAudio (buffer, writable);

    // The input first: in the standalone program a key may start the transport, and the
    // step it starts must sound in this block, so the transport is read after it.
    midiManager->handleMidiInput (midi);
    startHostOutput (midi);

    // Without a play head (a host that sets none) or without a usable position or tempo,
    // the transport counts as stopped and keeps its last good tempo.
    const auto n = buffer.getNumSamples();
    const auto start = juce::jlimit (0, n, playhead.fillFromHost (getPlayHead(), n, getSampleRate()));
    const auto standalone = KTGlobal::runsAsStandaloneProgram();

    playRiffs (buffer, midi, start, standalone);

    if (midiManager->takeAllNotesOffRequest())
        sendAllNotesOff (midi, n, standalone);

    if (standalone && synthOn.load())
        renderPreview (buffer, midi, writable);
}

void KTProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The framework's own bypass clears the whole block, also past the channels its VST3
    // wrapper hands over for a block longer than prepared.
    clearAudio (buffer, getWritableSamples (buffer));
}

int KTProcessor::getWritableSamples (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // The framework's VST3 wrapper hands over output channels from a buffer of its own,
    // as long as the block size it was last set up for (getBlockSize), however long the
    // host's block: a host that sends more than it prepared for, or that sets the wrapper
    // up for a shorter block without preparing again, gets nothing written past the
    // shorter of the two. A processor told neither (never prepared, as some tests drive
    // it) has nothing to go by but the buffer.
    auto writable = buffer.getNumSamples();

    if (preparedBlockSize != notPrepared)
        writable = juce::jmin (writable, preparedBlockSize);

    if (getBlockSize() > 0)
        writable = juce::jmin (writable, getBlockSize());

    return juce::jmax (0, writable);
}

void KTProcessor::clearAudio (juce::AudioBuffer<float>& buffer, int writableSamples)
{
    if (buffer.hasBeenCleared())
        return;

    if (writableSamples >= buffer.getNumSamples())
    {
        buffer.clear();
        return;
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, writableSamples);
}

void KTProcessor::startHostOutput (juce::MidiBuffer& midi)
{
    // The host's input never goes back out. What does starts with the note-offs that
    // routing changes left, each only for a note the host heard.
    hostOutput.startBlock (midi);
    juce::MidiMessage noteOff;

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        if (midiManager->takePendingNoteOff (k, noteOff))
            hostOutput.addNoteOffAheadOfRiff (midi, k, noteOff, 0);
}

void KTProcessor::playRiffs (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                             int start, bool toAllRiffs)
{
    // A block longer than prepared is played as the blocks of the prepared length it
    // would have been cut into, one after the other from the riffs' start: the riffs'
    // buffers were made for one of those, so they never grow here, and the host gets
    // what it would have had from the shorter blocks (the transport is read once for
    // the whole block; every event lands at its own sample of it). An empty span still
    // plays once: it ends the notes of a transport that stopped.
    const auto n = buffer.getNumSamples();
    const auto span = riffSpan > 0 ? riffSpan : juce::jmax (1, n);
    auto first = start;

    do
    {
        const auto count = juce::jmin (span, n - first);
        playRiffSpan (buffer, midi, first, count, toAllRiffs);
        first += count;
    }
    while (first < n);
}

void KTProcessor::playRiffSpan (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                int start, int numSamples, bool toAllRiffs)
{
    const juce::AudioSourceChannelInfo span (&buffer, start, numSamples);
    const auto transportPlays = playhead.playing.load();
    KTHostMidiOutput::RiffEvents toHost {};

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
    {
        auto& events = riffBuffers[(size_t) k];
        events.clear();
        manager.getRiff (k).getNextAudioBlock (span, events);

        if (events.isEmpty())
            continue;

        midiManager->sendOutputBuffer ((uint8_t) k, events, transportPlays);

        if (toAllRiffs || midiManager->isRiffRoutedToPlugin (k))
            toHost[(size_t) k] = &events;
    }

    hostOutput.addRiffEvents (midi, toHost);
}

void KTProcessor::sendAllNotesOff (juce::MidiBuffer& midi, int numSamples, bool toAllRiffs)
{
    const auto last = juce::jmax (0, numSamples - 1);

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
    {
        const auto routed = toAllRiffs || midiManager->isRiffRoutedToPlugin (k);

        juce::MidiMessage noteOff;
        bool sounding = false;

        {
            auto& riff = manager.getRiff (k);
            const juce::ScopedLock riffLock (riff.getLock());
            sounding = riff.isNoteSounding();

            if (sounding)
                noteOff = riff.getNoteOffForSoundingNote();
        }

        const auto allNotesOff = juce::MidiMessage::allNotesOff (midiManager->getOutputMidiChannel (k));

        const juce::ScopedLock midiLock (midiManager->getLock());
        const auto toDevice = midiManager->hasOpenOutput ((uint8_t) k);

        // The host hears the end of a note only if it heard the note.
        if (sounding)
        {
            if (routed)
                hostOutput.addNoteOffAheadOfRiff (midi, k, noteOff, last);

            if (toDevice)
                midiManager->sendNowToOutput ((uint8_t) k, noteOff);
        }

        if (routed)
            midi.addEvent (allNotesOff, last);

        if (toDevice)
            midiManager->sendNowToOutput ((uint8_t) k, allNotesOff);
    }
}

void KTProcessor::renderPreview (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int writableSamples)
{
    // The voices sound only as far as the channels may be written. The synthesiser still
    // takes the events past that (after what it renders), so none of its notes is left
    // sounding for want of its note-off.
    synth.renderNextBlock (buffer, midi, 0, writableSamples);

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, writableSamples);
}

void KTProcessor::setSynthOn (bool on)
{
    // Every channel, not only the first: the riffs play on channels 1..4, and a voice
    // left sounding while the switch is off never hears its note-off and would come
    // back stuck when the switch goes on again.
    synth.allNotesOff (0, true);
    synthOn.store (on);
}

//==============================================================================
bool KTProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    for (int i = 0; i < layouts.outputBuses.size(); ++i)
    {
        const auto& set = layouts.outputBuses.getReference (i);

        if (set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo())
            continue;

        if (i > 0 && set.isDisabled())
            continue;

        return false;
    }

    return true;
}

juce::AudioProcessorEditor* KTProcessor::createEditor()
{
    if (editorFactory != nullptr)
        if (auto* editor = editorFactory (*this))
            return editor;

    // Whoever made this processor gave it no editor of its own (tests, tools): the
    // framework's generic one keeps hasEditor() truthful.
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
void KTProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (KTGlobal::stateTagName);
    manager.saveStateToXml (&state, false);
    state.setAttribute ("v", KTGlobal::versionString);

    const auto text = KTXml::toText (state);
    const auto* utf8 = text.toRawUTF8();
    const auto textBytes = text.getNumBytesAsUTF8();

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) chunkMagic);
    out.writeInt ((int) textBytes);
    out.write (utf8, textBytes);
    out.writeByte (0);
}

void KTProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= chunkHeaderSize)
        return;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return;

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return;

    const auto textBytes = (size_t) juce::jmin (sizeInBytes - chunkHeaderSize, (int) length);

    const auto state = KTXml::parseOutsideText (bytes + chunkHeaderSize, textBytes);

    if (state == nullptr || ! state->getTagName().equalsIgnoreCase (KTGlobal::stateTagName))
        return;

    manager.loadStateFromXml (state.get(), false);
}
