/*
 * Checks the table of MIDI commands, then the rules of the map between controllers and commands: a
 * controller runs one command at most, and a command has one controller at most. Assignments come
 * in either directly or as controller messages handed to the MIDI manager while a learn target is
 * set. The map posts its changes, so the recorder sees them only once the message queue is
 * drained. In these checks 255 is the answer for "nothing assigned" and "no learn target".
 */
#include "KTGlobal.h"
#include "KTManager.h"
#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <set>

using zotune::test::drainMessages;

namespace
{
    // Keeps updates in order of arrival, repeats included, because the tests check which command
    // is announced first and how often.
    struct MappingRecorder : KTMidiMapping::Listener
    {
        std::vector<int> updated;
        // Counted apart from the updates of single commands; clear() is checked through this one.
        int mapUpdates = 0;

        void midiMappingUpdated (uint8_t commandId) override   { updated.push_back (commandId); }
        void midiMapUpdated() override                         { ++mapUpdates; }
    };

    juce::MidiBuffer controller (int number, int value, int channel = 1)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 0);
        return buffer;
    }

    class MidiMappingTest : public ::testing::Test
    {
    protected:
        MidiMappingTest()
        {
            // Delivers whatever was posted while the harness was built, before the recorder
            // listens, so that every test starts with an empty record.
            drainMessages();
            mapping.addListener (&recorder);
        }

        // The recorder is the last member and so the first destroyed, while the mapping lives on
        // in the harness; it has to be unregistered before that.
        ~MidiMappingTest() override   { mapping.removeListener (&recorder); }

        /** Delivers what is posted and hands back what the listener saw since last time. */
        std::vector<int> takeUpdates()
        {
            drainMessages();
            // Hands over the list and leaves an empty one, so each call reports only what came
            // since the previous call.
            return std::exchange (recorder.updated, {});
        }

        zotune::test::FakeMidiDevices devices;
        // Built after the devices it points to; the two references below lead into this harness
        // and are valid only as long as it is.
        zotune::test::ManagerHarness harness { &devices };
        KTMidiManager& midi = harness.manager.getMidiManager();
        KTMidiMapping& mapping = midi.getMapping();
        MappingRecorder recorder;
    };
}

//==============================================================================
TEST (MidiCommandTable, HoldsTheSeventySixCommandsInListOrder)
{
    const auto& commands = KTGlobal::midiCommands;
    ASSERT_EQ (commands.size(), 76u);

    std::vector<int> expectedIds;
    // Both ends are included: 10 + 37 + 13 + 16 = 76 commands, with gaps in the ids between the
    // ranges.
    for (auto [first, last] : { std::pair { 0, 9 }, { 20, 56 }, { 70, 82 }, { 100, 115 } })
        for (int id = first; id <= last; ++id)
            expectedIds.push_back (id);

    std::vector<int> ids;
    std::set<juce::String> names;

    for (auto& command : commands)
    {
        ids.push_back (command.id);
        names.insert (command.name);
    }

    // Compares position by position, so a command moved within the table fails even though its id
    // is still there.
    EXPECT_EQ (ids, expectedIds);
    EXPECT_EQ (names.size(), 76u) << "every name is distinct";
}

TEST (MidiCommandTable, NamesMatchTheirIdsCharacterForCharacter)
{
    const std::pair<int, const char*> spotChecks[] = {
        { 0, "Global Dice" },        { 5, "Riff 1 Active" },      { 8, "Riff 4 Active" },
        { 9, "All Mode" },           { 20, "Motion Direction" },  { 21, "Reverse Riff" },
        { 22, "Erase Riff" },        { 23, "Fit To Scale" },      { 24, "Scale Type" },
        { 26, "Key C#" },            { 35, "Key A#" },            { 36, "Key B" },
        { 37, "Range Start" },       { 38, "Range End" },         { 39, "Quantization" },
        { 42, "Loop" },              { 43, "Tie Notes" },         { 44, "Sustain Notes" },
        { 45, "Mode: Pitch" },       { 48, "Mode: Density" },     { 51, "Velocity" },
        { 54, "Transpose Down" },    { 56, "Octave Transpose" },  { 70, "Lock Notes" },
        { 72, "Lock Dice" },         { 74, "Dice Active Notes" }, { 75, "Infinity On/Off" },
        { 76, "Infinity Factor" },   { 78, "Density Reset" },     { 79, "Root Notes Active" },
        { 80, "Root Notes Count" },  { 82, "Dice Range End" },    { 115, "Fast Preset 16" },
    };

    for (auto [id, name] : spotChecks)
    {
        // Looked up by id and not by position, since the gaps make the two differ: id 20 is the
        // eleventh entry.
        const auto* command = KTGlobal::findMidiCommand (id);
        ASSERT_NE (command, nullptr) << id;
        EXPECT_STREQ (command->name, name) << id;
    }

    const char* keys[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (juce::String (KTGlobal::findMidiCommand (25 + i)->name), juce::String ("Key ") + keys[i]);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (juce::String (KTGlobal::findMidiCommand (1 + i)->name), "Select Riff " + juce::String (i + 1));

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (juce::String (KTGlobal::findMidiCommand (100 + i)->name), "Fast Preset " + juce::String (i + 1));

    // The ids on both sides of each gap, the first one after the table, and 255.
    for (int id : { 10, 19, 57, 69, 83, 99, 116, 255 })
        EXPECT_EQ (KTGlobal::findMidiCommand (id), nullptr) << id;
}

//==============================================================================
TEST_F (MidiMappingTest, ControllerTakenFromAnotherCommandPostsThatCommandFirst)
{
    ASSERT_TRUE (mapping.setCCForCommandId (9, 20));
    EXPECT_EQ (takeUpdates(), std::vector<int> { 9 });

    // Controller 20 passes from command 9 to command 5, so two commands change; the one that loses
    // it is announced first.
    EXPECT_TRUE (mapping.setCCForCommandId (5, 20));
    EXPECT_EQ (takeUpdates(), (std::vector<int> { 9, 5 }));
    EXPECT_EQ (mapping.getCommandIdForCC (20), 5);
    EXPECT_EQ (mapping.getCCForCommandId (9), 255);

    EXPECT_FALSE (mapping.setCCForCommandId (5, 20)) << "the same assignment again changes nothing";
    EXPECT_TRUE (takeUpdates().empty());
}

TEST_F (MidiMappingTest, CommandLearnedAgainMovesToTheNewController)
{
    mapping.setCCForCommandId (5, 30);
    takeUpdates();

    // Moving a command counts as two changes to it, so the same id is posted twice.
    EXPECT_TRUE (mapping.setCCForCommandId (5, 31));
    EXPECT_EQ (takeUpdates(), (std::vector<int> { 5, 5 })) << "removed from 30, then stored on 31";
    EXPECT_EQ (mapping.getCommandIdForCC (30), 255);
    EXPECT_EQ (mapping.getCCForCommandId (5), 31);
}

TEST_F (MidiMappingTest, RemovalsPostOnlyWhenSomethingWasMapped)
{
    mapping.setCCForCommandId (41, 74);
    takeUpdates();

    // Neighbours of the one assignment, controller 74 to command 41, so a removal that hit the
    // wrong entry would show up as an update.
    mapping.removeMappingForCC (73);
    mapping.removeMappingForCommandId (40);
    EXPECT_TRUE (takeUpdates().empty());

    mapping.removeMappingForCC (74);
    EXPECT_EQ (takeUpdates(), std::vector<int> { 41 });
    EXPECT_EQ (mapping.getCCForCommandId (41), 255);

    mapping.setCCForCommandId (41, 74);
    takeUpdates();
    // The same assignment removed from the command's side; the lookup by controller has to be
    // empty afterwards as well.
    mapping.removeMappingForCommandId (41);
    EXPECT_EQ (takeUpdates(), std::vector<int> { 41 });
    EXPECT_EQ (mapping.getCommandIdForCC (74), 255);
}

TEST_F (MidiMappingTest, OutOfRangeControllersAndUnknownCommandsAreRefused)
{
    // Controller numbers run from 0 to 127, so 128 is the first one refused.
    EXPECT_FALSE (mapping.setCCForCommandId (5, 128));
    EXPECT_FALSE (mapping.setCCForCommandId (5, 255));
    EXPECT_FALSE (mapping.setCCForCommandId (KTGlobal::noCommand, 7));
    EXPECT_FALSE (mapping.setCCForCommandId (10, 7)) << "10 names no command";

    // Setting a target that names no command is possible, but the controller message that follows
    // must not store it.
    mapping.setLearnCommandId (200);
    midi.handleMidiInput (controller (7, 127));
    EXPECT_EQ (mapping.getCommandIdForCC (7), 255);
    EXPECT_EQ (mapping.getCommandIdForCC (200), 255);
    EXPECT_EQ (mapping.getCCForCommandId (5), 255);
    EXPECT_TRUE (takeUpdates().empty());
}

TEST_F (MidiMappingTest, LearningAssignsWithoutRunningThenRunsAndMovesOnAnotherController)
{
    auto& riff = harness.manager.getRiff (0);
    // The riff has to be on at the start, or the value 0 sent below could not show whether the
    // command ran.
    ASSERT_TRUE (riff.isActive());

    mapping.setLearnCommandId (5);   // "Riff 1 Active"
    midi.handleMidiInput (controller (20, 0));

    EXPECT_EQ (mapping.getCommandIdForCC (20), 5);
    EXPECT_TRUE (riff.isActive()) << "the learning message runs nothing";
    EXPECT_EQ (mapping.getLearnCommandId(), 5) << "the learn target stays";
    EXPECT_EQ (takeUpdates(), std::vector<int> { 5 });

    // The same message a second time: controller 20 is now assigned to the target, so the command
    // runs and 0 switches the riff off.
    midi.handleMidiInput (controller (20, 0));
    EXPECT_FALSE (riff.isActive()) << "the learned controller runs the command";
    EXPECT_TRUE (takeUpdates().empty()) << "an existing assignment is not learned again";

    // With command 5 still the target, an unassigned controller takes it over. Its value of 127
    // would switch the riff on if the learning message also ran the command.
    midi.handleMidiInput (controller (21, 127));
    EXPECT_EQ (mapping.getCCForCommandId (5), 21);
    EXPECT_EQ (mapping.getCommandIdForCC (20), 255);
    EXPECT_FALSE (riff.isActive());

    // Learning has to be off here; otherwise the next message would assign command 5 to controller
    // 20 again.
    mapping.setLearnCommandId (KTGlobal::noCommand);
    midi.handleMidiInput (controller (20, 127));
    EXPECT_FALSE (riff.isActive()) << "a freed controller does nothing";
    midi.handleMidiInput (controller (21, 127));
    EXPECT_TRUE (riff.isActive());
}

TEST_F (MidiMappingTest, ClearEndsLearningAndEmptiesTheMap)
{
    mapping.setCCForCommandId (9, 20);
    mapping.setCCForCommandId (41, 74);
    mapping.setLearnCommandId (23);
    // Delivers the updates of the setup first, so that the count reset below covers clear() alone.
    drainMessages();
    recorder.mapUpdates = 0;

    mapping.clear();
    drainMessages();

    EXPECT_EQ (mapping.getLearnCommandId(), 255);
    EXPECT_EQ (mapping.getCommandIdForCC (20), 255);
    EXPECT_EQ (mapping.getCommandIdForCC (74), 255);
    // One update for the whole map, although two assignments were removed.
    EXPECT_EQ (recorder.mapUpdates, 1);

    // Controller 30 was never assigned, so it would be learned for command 23 if the target had
    // survived.
    midi.handleMidiInput (controller (30, 127));
    EXPECT_EQ (mapping.getCCForCommandId (23), 255) << "nothing is learned after clear";
}
