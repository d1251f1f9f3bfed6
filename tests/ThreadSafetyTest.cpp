// Two sides that the program runs on different threads, run here on two threads at once
// for a while. Each test checks what one side must always see; a ThreadSanitizer build
// of the suite also reports any unguarded access between them.

#include "FakePlayHead.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    /** Runs `other` on a second thread until `mainSide` has run `rounds` times. */
    template <typename MainSide, typename OtherSide>
    void runTogether (int rounds, MainSide&& mainSide, OtherSide&& other)
    {
        std::atomic<bool> stop { false };
        std::thread thread ([&]
        {
            for (int i = 0; ! stop.load(); ++i)
                other (i);
        });

        for (int i = 0; i < rounds; ++i)
            mainSide (i);

        stop = true;
        thread.join();
    }
}

TEST (ThreadSafety, SavedStateHoldsWholeDiceRangesWhileMidiCommandsChangeThem)
{
    removePresetFiles();
    Harness h;
    auto& riff = h.manager.getRiff (0);
    auto& dice = riff.getDice();

    // Two settings of every range; a saved state must hold one or the other, whole.
    const juce::Range<int> pitch[]    { { 0, 10 }, { 100, 127 } };
    const juce::Range<int> duration[] { { 1, 20 }, { 80, 100 } };
    const juce::Range<int> density[]  { { 1, 2 },  { 7, 8 } };

    dice.setPitch (pitch[0]);
    dice.setDuration (duration[0]);
    dice.setDensity (density[0]);

    runTogether (500,
        [&] (int)
        {
            juce::XmlElement saved ("Sequencer0");
            riff.saveToXml (&saved);
            const auto* d = saved.getChildByName ("Dice");
            ASSERT_NE (d, nullptr);

            const auto check = [d] (const char* name, const juce::Range<int> (&options)[2])
            {
                const juce::Range<int> read (d->getIntAttribute (juce::String (name) + "-start"),
                                             d->getIntAttribute (juce::String (name) + "-end"));
                EXPECT_TRUE (read == options[0] || read == options[1])
                    << name << " " << read.getStart() << ".." << read.getEnd();
            };

            check ("pitch", pitch);
            check ("duration", duration);
            check ("density", density);
        },
        [&] (int i)
        {
            // As MIDI commands 81 and 82 set them on the audio thread: the dice lock only.
            dice.setPitch (pitch[i % 2]);
            dice.setDuration (duration[i % 2]);
            dice.setDensity (density[i % 2]);
        });

    drainMessages (10000);
}

TEST (ThreadSafety, AStateLoadEmptiesTheUndoStoreWhileTheEditorOpensAndClosesSteps)
{
    removePresetFiles();
    Harness h;
    auto& manager = h.manager;
    auto& undo = manager.getUndoManager();
    const auto state = parse ("<KobaltoneZotune_State selectedRiff=\"0\"/>");

    // Each batch ends with a load after both sides stopped: nothing from before it may
    // be left to undo, whatever the two threads did meanwhile.
    for (int batch = 0; batch < 20; ++batch)
    {
        runTogether (200,
            [&] (int i)
            {
                undo.startUndoableAction();
                manager.getRiff (0).setStepsCount ((uint8_t) (1 + i % 64));
                undo.endUndoableAction();

                EXPECT_GE (undo.getIndex(), 0);
                EXPECT_LT (undo.getIndex(), KTUndoManager::numSlots);

                if (i % 7 == 0)
                    undo.undo();
            },
            [&] (int)
            {
                // A host restoring its project on a thread of its own.
                manager.loadStateFromXml (state.get(), false);
            });

        manager.loadStateFromXml (state.get(), false);
        EXPECT_FALSE (undo.canUndo()) << batch;
        EXPECT_FALSE (undo.isActionOpen()) << batch;
        EXPECT_EQ (undo.getIndex(), 0) << batch;
        drainMessages (10000);
    }
}

TEST (ThreadSafety, LearningAndThePanelsNeverLeaveACommandOnTwoControllers)
{
    removePresetFiles();
    Harness h;
    auto& mapping = h.manager.getMidiManager().getMapping();
    constexpr uint8_t command = 41;     // "Steps": harmless when it runs

    const auto controllersOf = [&mapping] (uint8_t commandId)
    {
        int n = 0;

        for (int cc = 0; cc < KTMidiMapping::numControllers; ++cc)
            n += mapping.getCommandIdForCC ((uint8_t) cc) == commandId ? 1 : 0;

        return n;
    };

    for (int batch = 0; batch < 60; ++batch)
    {
        mapping.setLearnCommandId (command);

        runTogether (300,
            [&] (int i)
            {
                // The settings panel and the learn overlay, on the message thread.
                switch (i % 4)
                {
                    case 0:  mapping.setCCForCommandId (command, (uint8_t) (i % 8)); break;
                    case 1:  mapping.setCCForCommandId (9, (uint8_t) ((i / 4) % 8)); break;
                    case 2:  mapping.removeMappingForCC ((uint8_t) ((i / 4) % 8)); break;
                    default: mapping.setCCForCommandId (command, (uint8_t) (8 + i % 8)); break;
                }
            },
            [&] (int i)
            {
                // Learning on the audio thread, as block processing runs it.
                const juce::ScopedLock sl (h.manager.getCallbackLock());
                mapping.handleControlMessage (juce::MidiMessage::controllerEvent (1, (i * 5) % 16, 64));
            });

        EXPECT_LE (controllersOf (command), 1) << batch;
        EXPECT_LE (controllersOf (9), 1) << batch;
        drainMessages (10000);
    }

    mapping.setLearnCommandId (KTGlobal::noCommand);
}

TEST (ThreadSafety, EveryMidiCommandOnTheAudioThreadRunsBesideTheEditorAndTheHost)
{
    // A controller storm over all 76 commands in block processing, while the message
    // thread delivers the notices they raise (each reads the model at delivery), edits
    // with undo steps, and a host saves and restores the project.
    removePresetFiles();
    TwoOutputs devices;
    KTProcessor processor (KTProcessor::EditorFactory(), &devices);
    auto& manager = processor.getManager();
    constexpr int blockSize = 256;
    processor.setRateAndBufferSizeDetails (44100.0, blockSize);
    processor.prepareToPlay (44100.0, blockSize);

    for (uint8_t slot = 0; slot < 4; ++slot)
    {
        manager.getRiff (slot).randomizeAll();
        manager.saveFastPreset (slot);
    }

    auto& mapping = processor.getMidiManager().getMapping();

    for (size_t c = 0; c < KTGlobal::midiCommands.size(); ++c)
        mapping.setCCForCommandId (KTGlobal::midiCommands[c].id, (uint8_t) c);

    const auto chunk = chunkOf (processor);
    FakePlayHead head;
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (76);
    juce::int64 position = 0;

    runTogether (300,
        [&] (int i)
        {
            drainMessages (50);

            auto& undo = manager.getUndoManager();
            undo.startUndoableAction();
            manager.getRiff (i % 4).setStep ((uint8_t) (i % 16), note (40 + i % 40));
            undo.endUndoableAction();

            if (i % 5 == 0)
                undo.undo();

            if (i % 10 == 0)
                setChunk (processor, chunk);
            else
                juce::ignoreUnused (chunkOf (processor));
        },
        [&] (int)
        {
            midi.clear();

            for (int e = 0; e < 4; ++e)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, random.nextInt ((int) KTGlobal::midiCommands.size()),
                                                                   random.nextInt (128)), e);

            head.set (position, 128.0, true);
            position += blockSize;

            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.setPlayHead (&head);
            processor.processBlock (audio, midi);
        });

    drainMessages();
    expectManagerInvariants (manager, false);
}
