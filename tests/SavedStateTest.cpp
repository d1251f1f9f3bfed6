/*
 * Checks that a manager's state survives being saved to XML and loaded again, and how the loading
 * code treats missing, odd or out-of-range input. Helpers build a riff or state with known values,
 * turn it into text and hand the text back to a riff or a manager, whose getters are then compared
 * with the expected numbers. Two fixtures carry this: one loads a single riff element, the other a
 * whole state or a preset. Both start from values that differ from the loading defaults, so a test
 * can tell a value left alone from one reset. Notices to listeners are queued, so tests drain the
 * message queue before reading a listener's record and before a manager goes away. The last test
 * feeds random states through the same path and checks invariants instead of exact values.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    //==============================================================================
    // Building riffs and states.

    void expectSameRiff (const KTSequencer& a, const KTSequencer& b, int k)
    {
        // Puts the riff number into each failure below, since the same checks run for several
        // riffs. They are EXPECT checks, so one run reports every field that differs instead of
        // stopping at the first.
        SCOPED_TRACE ("riff " + std::to_string (k));
        EXPECT_EQ (a.getMode(), b.getMode());
        EXPECT_EQ (a.getStepsCount(), b.getStepsCount());
        EXPECT_EQ (a.getRange(), b.getRange());
        EXPECT_EQ (a.getQuantization(), b.getQuantization());
        EXPECT_DOUBLE_EQ (a.getShuffle(), b.getShuffle());
        EXPECT_EQ (a.getMotion(), b.getMotion());
        EXPECT_EQ (a.getTie(), b.getTie());
        EXPECT_EQ (a.getSustain(), b.getSustain());
        EXPECT_EQ (a.getInfinity(), b.getInfinity());
        EXPECT_EQ (a.getInfinityTimes(), b.getInfinityTimes());
        EXPECT_EQ (a.getOctaveState(), b.getOctaveState());
        EXPECT_EQ (a.isActive(), b.isActive());
        EXPECT_EQ (a.getPitchForAll(), b.getPitchForAll());
        EXPECT_EQ (a.getDurationForAll(), b.getDurationForAll());
        EXPECT_EQ (a.getVolumeForAll(), b.getVolumeForAll());
        EXPECT_EQ (a.getScale().getKey(), b.getScale().getKey());
        EXPECT_EQ (a.getScale().getType(), b.getScale().getType());

        // Runs to maxSteps, not to the riff's steps count: steps beyond the count are stored too
        // and must come back, because raising the count later makes them play again.
        for (int i = 0; i < KTGlobal::maxSteps; ++i)
            EXPECT_EQ (a.getStep (i), b.getStep (i)) << "step " << i;

        const auto& da = a.getDice();
        const auto& db = b.getDice();
        EXPECT_EQ (da.getLockPitch(), db.getLockPitch());
        EXPECT_EQ (da.getLockDuration(), db.getLockDuration());
        EXPECT_EQ (da.getLockVolume(), db.getLockVolume());
        EXPECT_EQ (da.getLockDensity(), db.getLockDensity());
        EXPECT_EQ (da.getPitch(), db.getPitch());
        EXPECT_EQ (da.getDuration(), db.getDuration());
        EXPECT_EQ (da.getVolume(), db.getVolume());
        EXPECT_EQ (da.getDensity(), db.getDensity());
        EXPECT_EQ (da.getActiveNotes(), db.getActiveNotes());
        EXPECT_EQ (da.getRootNotes(), db.getRootNotes());
        EXPECT_EQ (da.getRootNotesOn(), db.getRootNotesOn());
        EXPECT_EQ (da.getDensitySteps(), db.getDensitySteps());
    }

    // Builds a "Steps" element whose children share one attribute text. With no attributes given,
    // the children are empty and a load falls back to the step defaults. A load takes the element
    // when it has exactly 64 children; the cases with 63 and 65 rely on that to see it skipped.
    juce::String stepsXml (int count, const juce::String& stepAttributes = {})
    {
        juce::String s = "<Steps>";

        for (int i = 0; i < count; ++i)
            s << "<S " << stepAttributes << "/>";

        return s + "</Steps>";
    }

    // Saves the full form, which the false selects: editor size, lock mode, loaded preset and MIDI
    // settings are included, unlike in a preset. The save fills an element it is given, so the
    // root with the state's tag name has to be made here. The caller owns the result.
    std::unique_ptr<juce::XmlElement> fullState (KTManager& m)
    {
        auto state = std::make_unique<juce::XmlElement> (KTGlobal::stateTagName);
        m.saveStateToXml (state.get(), false);
        return state;
    }

    // Keeps the order in which the attributes were written, which is what the form test compares,
    // so the names must not be sorted here.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;

        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));

        return names;
    }

    // Lists direct children in document order and does not descend, so the 64 step elements don't
    // show up in a riff's list.
    juce::StringArray childTags (const juce::XmlElement& e)
    {
        juce::StringArray tags;

        for (auto* c : e.getChildIterator())
            tags.add (c->getTagName());

        return tags;
    }

    /** Riff 0 of a manager set to values that no default matches. */
    struct RiffFixture : public ::testing::Test
    {
        // Preset files go first, as a manager built afterwards reads the presets file. The riff is
        // then switched off, so that a load without "sequencer-Active" can be seen to keep the
        // flag. Calling this again replaces the harness: the new one is built before the old one
        // is destroyed.
        void SetUp() override
        {
            removePresetFiles();
            h = std::make_unique<Harness>();
            fillRiff (riff(), 0, 12);
            riff().setActive (false);
        }

        // Notices still queued are delivered while the manager exists; only then is the harness
        // destroyed.
        void TearDown() override   { drainMessages(); h.reset(); }

        // Looks the riff up afresh on each call. A reference kept across another SetUp would point
        // into a destroyed harness.
        KTSequencer& riff()        { return h->manager.getRiff (0); }

        // Loads into the riff directly, not through the manager, and leaves the resulting notices
        // queued. If the text doesn't parse, the ASSERT leaves just this method: the caller goes
        // on with the riff unchanged.
        void load (const juce::String& text)
        {
            auto xml = parse (text);
            ASSERT_NE (xml, nullptr) << text;
            riff().loadFromXml (xml.get());
        }

        std::unique_ptr<Harness> h;
    };
}

//==============================================================================
TEST (SavedStateRoundTrip, EveryFieldOfTheWholeStateSurvivesTheTextForm)
{
    // Declared first and so destroyed last, after both managers below, one of whose riffs uses a
    // user scale.
    const ScopedUserScales keptUserScales;
    removePresetFiles();
    // User scales are kept per process, not per manager, so the second manager can resolve this id
    // although it never added the scale itself.
    const auto userScaleId = KTUserScales::addUserScale ("Round trip", { 0, 3, 7 }, 0);
    juce::String text;

    {
        Harness a;
        auto& m = a.manager;

        // Riffs 0 to 2 get the scale ids 10 to 12 and riff 3 the user scale. Filling by index
        // makes the riffs differ, so a load that mixed them up would fail the comparison.
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            fillRiff (m.getRiff (k), k, k == 3 ? userScaleId : (uint16_t) (10 + k));

        auto& midi = m.getMidiManager();
        // The device calls below take positions in the device lists, so the lists have to be
        // filled first. Riff 0 gets no device, which is why an empty name is expected for it after
        // the load.
        midi.refreshDeviceLists();
        midi.setMidiInputChannel (5);
        midi.setPluginMidiOutputRiff (2);
        midi.setOutputConnectionDevice (1, 2);      // "Synth B"
        midi.setOutputConnectionDevice (3, 1);      // "Synth A"

        // Gives channels 16, 15, 14 and 13 to riffs 0 to 3: all different, so a swapped pair
        // shows.
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            midi.setOutputConnectionChannel ((uint8_t) k, (uint8_t) (16 - k));

        midi.setMidiKeyboardMode (true);
        {
            // The mapping is changed under the callback lock. The braces end the lock before the
            // preset is saved and the other settings are made.
            const juce::ScopedLock sl (m.getCallbackLock());
            midi.getMapping().setCCForCommandId (9, 74);
            // Command id 0 is a real command and must not be confused with "no command", which the
            // unmapped controller 8 has to give after the load.
            midi.getMapping().setCCForCommandId (0, 7);
        }

        // Saving also makes "Song" the loaded preset. It is the sole preset, so it has index 0 in
        // the next call, which puts it in fast slot 3.
        m.savePreset ("Song");
        m.setAssignedFastPresetForPreset (0, 3);
        // 960 by 720 already has the editor's 4:3 shape, so it comes back unchanged; another shape
        // would be adjusted and the check below would need other numbers.
        m.setEditorSize (960, 720, false);
        m.setLockMode (lockModeSteps);
        m.setSelectedRiff (2);
        m.setAllMode (true);

        text = KTXml::toText (*fullState (m));
        drainMessages();

        // The second manager reads the same presets file, so "Song" is known there.
        Harness b;
        auto xml = parse (text);
        ASSERT_NE (xml, nullptr);
        b.manager.loadStateFromXml (xml.get(), false);
        drainMessages();

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            expectSameRiff (m.getRiff (k), b.manager.getRiff (k), k);

        auto& midi2 = b.manager.getMidiManager();
        EXPECT_EQ (midi2.getMidiInputChannel(), 5);
        EXPECT_EQ (midi2.getPluginOutputRiff(), 2);
        EXPECT_EQ (midi2.getOutputDeviceName (0), juce::String());
        EXPECT_EQ (midi2.getOutputDeviceName (1), "Synth B");
        EXPECT_EQ (midi2.getOutputDeviceName (3), "Synth A");

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            EXPECT_EQ (midi2.getOutputChannel (k), 16 - k);

        EXPECT_TRUE (midi2.getMidiKeyboardMode());
        EXPECT_EQ (midi2.getMapping().getCommandIdForCC (74), 9);
        EXPECT_EQ (midi2.getMapping().getCommandIdForCC (7), 0);
        EXPECT_EQ (midi2.getMapping().getCommandIdForCC (8), KTGlobal::noCommand);

        EXPECT_EQ (b.manager.getEditorWidth(), 960);
        EXPECT_EQ (b.manager.getEditorHeight(), 720);
        EXPECT_EQ (b.manager.getLockMode(), lockModeSteps);
        EXPECT_EQ (b.manager.getSelectedRiff(), 2);
        EXPECT_TRUE (b.manager.getAllMode());
        EXPECT_EQ (b.manager.getLoadedPreset(), "Song");
        EXPECT_EQ (b.manager.getLoadedFastPreset(), 3);

        // Saved again, the state is the same text.
        EXPECT_EQ (KTXml::toText (*fullState (b.manager)), text);
        drainMessages();
    }
}

// Pins the exact names and their order, not just their presence. A renamed, added or moved
// attribute fails here even when saving and loading still agree with each other, which the round
// trip alone would not notice.
TEST (SavedStateForm, ElementsAndAttributesAreWrittenInTheirOrder)
{
    removePresetFiles();
    Harness h;
    // Gives the riff a known scale id: 12 must appear in the text as 11, because the stored type
    // is one lower than the id. Loading adds the one back.
    h.manager.getRiff (1).getScale().setType (12, false);
    auto state = fullState (h.manager);

    EXPECT_EQ (attributeNames (*state).joinIntoString (" "),
               "allMode midiInMode selectedRiff editor-width editor-height lock-mode loaded-preset");
    EXPECT_EQ (childTags (*state).joinIntoString (" "), "Sequencer0 Sequencer1 Sequencer2 Sequencer3 Midi");

    auto* riff = state->getChildByName ("Sequencer1");
    ASSERT_NE (riff, nullptr);
    EXPECT_EQ (attributeNames (*riff).joinIntoString (" "),
               "mode steps-count quantization shuffle infinity infinity-times motion pitch duration volume "
               "tie sustain octave-state sequencer-Active");
    EXPECT_EQ (childTags (*riff).joinIntoString (" "), "Range Steps Dice Scale");
    // All 64 steps are written whatever the steps count is, which is also the number a load
    // insists on.
    EXPECT_EQ (riff->getChildByName ("Steps")->getNumChildElements(), 64);
    EXPECT_EQ (attributeNames (*riff->getChildByName ("Steps")->getFirstChildElement()).joinIntoString (" "),
               "initialized active pitch duration volume density lock-pitch lock-duration lock-volume lock-density");
    EXPECT_EQ (attributeNames (*riff->getChildByName ("Dice")).joinIntoString (" "),
               "lock-pitch lock-duration lock-volume lock-density pitch-start pitch-end duration-start duration-end "
               "volume-start volume-end density-start density-end active-notes root-notes root-notes-on density-steps");
    EXPECT_EQ (riff->getChildByName ("Scale")->getStringAttribute ("type"), "11");   // the id minus 1
    // The shuffle is a floating-point value, so zero is written with its decimal place and not as
    // a plain "0".
    EXPECT_EQ (riff->getStringAttribute ("shuffle"), "0.0");

    // The same call with true writes the preset form: three manager attributes and the four riffs,
    // without editor size, lock mode, loaded preset or the "Midi" child.
    auto preset = std::make_unique<juce::XmlElement> ("Preset");
    h.manager.saveStateToXml (preset.get(), true);
    EXPECT_EQ (attributeNames (*preset).joinIntoString (" "), "allMode midiInMode selectedRiff");
    EXPECT_EQ (childTags (*preset).joinIntoString (" "), "Sequencer0 Sequencer1 Sequencer2 Sequencer3");
    drainMessages();
}

//==============================================================================
// Reading rules of one riff element.

struct RiffReadCase
{
    // Shown with every failure of the case, so it should say which rule is being tried.
    const char* what;
    // One whole riff element as text. Whatever it leaves out shows either a default or the
    // fixture's own value, depending on the rule.
    juce::String xml;
    // Runs after the load on a const riff, so it can inspect but not change it.
    std::function<void (const KTSequencer&)> check;
};

// Runs tables of cases in which the input text and its expected result stand side by side. A new
// reading rule needs just a new row.
class SavedStateRiffReading : public RiffFixture
{
protected:
    /** Loads each case into a fresh riff and checks it. */
    template <size_t N>
    void readEach (const RiffReadCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // The framework has already run SetUp once for the test; running it again per case
            // wipes what the previous case loaded. Without it, the rows that expect untouched
            // parts, such as step 7 of the pattern, would see leftovers. riff() must therefore be
            // called after this line.
            SetUp();
            load (c.xml);
            c.check (riff());
        }
    }
};

// Covers well-formed but incomplete or loosely written input. The rule behind many rows: a child
// element that is absent leaves its part of the riff alone, while one that is present but lacks
// attributes sets those to their defaults.
TEST_F (SavedStateRiffReading, FollowsTheReadingRules)
{
    const RiffReadCase cases[] = {
        { "lower-case child tags are found",
          "<Sequencer0 steps-count=\"8\"><range start=\"1\" end=\"3\"/><scale key=\"2\" type=\"0\"/>"
          "<dice pitch-start=\"10\" pitch-end=\"20\"/>" + stepsXml (64, "initialized=\"1\" active=\"1\" pitch=\"70\"").replace ("Steps", "steps") + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              EXPECT_EQ (r.getStepsCount(), 8);
              EXPECT_EQ (r.getRange(), (KTSequencerRange { 1, 3 }));
              EXPECT_EQ (r.getScale().getKey(), 2);
              // The stored type 0 stands for scale id 1, the reverse of the minus one applied when
              // saving.
              EXPECT_EQ (r.getScale().getType(), 1);
              EXPECT_EQ (r.getDice().getPitch(), juce::Range<int> (10, 20));
              EXPECT_EQ (r.getStep (5).pitch, 70);
              EXPECT_TRUE (r.getStep (5).sounds());
          } },

        { "booleans read true from 1, t, T, y, Y",
          "<Sequencer0 tie=\"true\" sustain=\"yes\" infinity=\" Y\" sequencer-Active=\"t\">"
          + stepsXml (64, "lock-pitch=\"true\" lock-volume=\"yes\" lock-duration=\"no\" lock-density=\"0\"") + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              // For these flags the first character after leading spaces decides, so "yes" and "
              // Y" count as true while "no" and "0" count as false.
              EXPECT_TRUE (r.getTie());
              EXPECT_TRUE (r.getSustain());
              EXPECT_TRUE (r.getInfinity());
              EXPECT_TRUE (r.isActive());
              EXPECT_TRUE (r.getStep (0).lockPitch);
              EXPECT_TRUE (r.getStep (0).lockVolume);
              EXPECT_FALSE (r.getStep (0).lockDuration);
              EXPECT_FALSE (r.getStep (0).lockDensity);
          } },

        { "initialized and active count only when exactly 1",
          "<Sequencer0>" + stepsXml (64, "initialized=\"true\" active=\"2\"") + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              // These two flags follow a stricter rule than the locks and switches above: "true"
              // and "2" both read as false here.
              EXPECT_FALSE (r.getStep (0).initialized);
              EXPECT_FALSE (r.getStep (63).active);
          } },

        { "missing riff attributes take their defaults; missing children leave their part",
          "<Sequencer0/>",
          [] (const KTSequencer& r)
          {
              EXPECT_EQ (r.getMode(), modePitch);
              EXPECT_EQ (r.getPitchForAll(), 60);
              EXPECT_EQ (r.getDurationForAll(), 100);
              EXPECT_EQ (r.getVolumeForAll(), 80);
              EXPECT_EQ (r.getStepsCount(), 16);
              EXPECT_EQ (r.getQuantization(), noteLength1_16);
              EXPECT_DOUBLE_EQ (r.getShuffle(), 0.0);
              EXPECT_EQ (r.getMotion(), motionForward);
              EXPECT_FALSE (r.getTie());
              EXPECT_FALSE (r.getSustain());
              EXPECT_FALSE (r.getInfinity());
              EXPECT_EQ (r.getInfinityTimes(), 1);
              EXPECT_EQ (r.getOctaveState(), 2);
              EXPECT_FALSE (r.isActive());                       // keeps its own flag
              EXPECT_EQ (r.getStep (7), patternFor (0)[7]);      // no "Steps": unchanged
              EXPECT_EQ (r.getScale().getType(), 12);            // no "Scale": unchanged
              // No "Dice" either: the fixture's 40 to 80 stays. Had the defaults been applied,
              // this would be 60 to 72, as in the row with an empty "Dice" element.
              EXPECT_EQ (r.getDice().getPitch(), juce::Range<int> (40, 80));
          } },

        { "missing step attributes take their defaults",
          "<Sequencer0>" + stepsXml (64) + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              const auto& s = r.getStep (9);
              EXPECT_FALSE (s.initialized);
              EXPECT_FALSE (s.active);
              EXPECT_EQ (s.pitch, 60);
              EXPECT_EQ (s.duration, 100);
              // The default volume of a step is 100, while the riff's volume for all steps
              // defaults to 80. The two defaults are separate.
              EXPECT_EQ (s.volume, 100);
              EXPECT_EQ (s.density, 1);
              EXPECT_FALSE (s.lockPitch || s.lockDuration || s.lockVolume || s.lockDensity);
          } },

        { "missing dice attributes take their defaults",
          "<Sequencer0><Dice/></Sequencer0>",
          [] (const KTSequencer& r)
          {
              const auto& d = r.getDice();
              EXPECT_FALSE (d.getLockPitch() || d.getLockDuration() || d.getLockVolume() || d.getLockDensity());
              EXPECT_EQ (d.getPitch(), juce::Range<int> (60, 72));
              EXPECT_EQ (d.getDuration(), juce::Range<int> (50, 100));
              EXPECT_EQ (d.getVolume(), juce::Range<int> (60, 100));
              EXPECT_EQ (d.getDensity(), juce::Range<int> (1, 8));
              EXPECT_EQ (d.getActiveNotes(), 16);
              EXPECT_EQ (d.getRootNotes(), 4);
              EXPECT_TRUE (d.getRootNotesOn());
              EXPECT_EQ (d.getDensitySteps(), 2);
          } },

        { "a Steps element with 63 children is skipped, the rest loads",
          "<Sequencer0 steps-count=\"12\">" + stepsXml (63, "initialized=\"1\" pitch=\"1\"") + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              // The new count shows that a rejected "Steps" element doesn't stop the load. Step 3
              // keeps the fixture's pattern instead of taking pitch 1 from the text.
              EXPECT_EQ (r.getStepsCount(), 12);
              EXPECT_EQ (r.getStep (3), patternFor (0)[3]);
          } },

        { "a Steps element with 65 children is skipped",
          "<Sequencer0>" + stepsXml (65, "initialized=\"1\" pitch=\"1\"") + "</Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getStep (0), patternFor (0)[0]); } },

        { "a range without an end reaches the last step",
          "<Sequencer0 steps-count=\"24\"><Range start=\"3\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getRange(), (KTSequencerRange { 3, 23 })); } },

        { "a scale without a type takes Minor",
          "<Sequencer0><Scale key=\"5\"/></Sequencer0>",
          [] (const KTSequencer& r)
          {
              EXPECT_EQ (r.getScale().getKey(), 5);
              EXPECT_EQ (r.getScale().getType(), KTGlobal::defaultScaleId);
          } },

        { "a dice range whose end is below its start is one value wide",
          "<Sequencer0><Dice pitch-start=\"70\" pitch-end=\"50\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getDice().getPitch(), juce::Range<int> (70, 70)); } },
    };

    readEach (cases);
}

// Values are limited to their range before they are narrowed to a byte. A steps count of 256 has
// to give 64; narrowed first it would become 0 and end up as 1. Text that is no number reads as 0,
// so "many" gives 1, the lowest count. Where the parsed number isn't pinned down, as for "nan" or
// more than 64 bits, the row asks just for a result within range.
TEST_F (SavedStateRiffReading, HostileValuesAreForcedIntoRange)
{
    const RiffReadCase cases[] = {
        { "steps count 0", "<Sequencer0 steps-count=\"0\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getStepsCount(), 1); } },
        { "steps count 999", "<Sequencer0 steps-count=\"999\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getStepsCount(), 64); } },
        { "steps count 256 (wraps as a byte)", "<Sequencer0 steps-count=\"256\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getStepsCount(), 64); } },
        { "steps count beyond 64 bits", "<Sequencer0 steps-count=\"99999999999999999999999\"/>",
          [] (const KTSequencer& r) { EXPECT_GE (r.getStepsCount(), 1); EXPECT_LE (r.getStepsCount(), 64); } },
        { "steps count text", "<Sequencer0 steps-count=\"many\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getStepsCount(), 1); } },
        { "range beyond the steps count", "<Sequencer0 steps-count=\"16\"><Range start=\"70\" end=\"80\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getRange(), (KTSequencerRange { 15, 15 })); } },
        { "range reversed", "<Sequencer0 steps-count=\"16\"><Range start=\"9\" end=\"4\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_LE (r.getRange().start, r.getRange().end); EXPECT_LT (r.getRange().end, 16); } },
        { "range negative", "<Sequencer0 steps-count=\"16\"><Range start=\"-4\" end=\"-1\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getRange(), (KTSequencerRange { 0, 0 })); } },
        { "quantization 12", "<Sequencer0 quantization=\"12\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getQuantization(), noteLength1_64); } },
        { "quantization -1", "<Sequencer0 quantization=\"-1\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getQuantization(), noteLength1_1); } },
        { "shuffle 1e308", "<Sequencer0 shuffle=\"1e308\"/>", [] (const KTSequencer& r) { EXPECT_DOUBLE_EQ (r.getShuffle(), 100.0); } },
        { "shuffle -3", "<Sequencer0 shuffle=\"-3\"/>", [] (const KTSequencer& r) { EXPECT_DOUBLE_EQ (r.getShuffle(), 0.0); } },
        { "shuffle nan", "<Sequencer0 shuffle=\"nan\"/>",
          [] (const KTSequencer& r) { EXPECT_GE (r.getShuffle(), 0.0); EXPECT_LE (r.getShuffle(), 100.0); } },
        { "mode 7", "<Sequencer0 mode=\"7\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getMode(), modeDensity); } },
        { "motion 9", "<Sequencer0 motion=\"9\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getMotion(), motionPingPong); } },
        { "motion -2", "<Sequencer0 motion=\"-2\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getMotion(), motionForward); } },
        { "octave state 12", "<Sequencer0 octave-state=\"12\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getOctaveState(), 4); } },
        { "infinity times 1000", "<Sequencer0 infinity-times=\"1000\"/>", [] (const KTSequencer& r) { EXPECT_EQ (r.getInfinityTimes(), 32); } },
        { "for-all values", "<Sequencer0 pitch=\"300\" duration=\"-9\" volume=\"101\"/>",
          [] (const KTSequencer& r)
          {
              EXPECT_EQ (r.getPitchForAll(), 127);
              EXPECT_EQ (r.getDurationForAll(), 1);
              EXPECT_EQ (r.getVolumeForAll(), 100);
          } },
        { "key 13", "<Sequencer0><Scale key=\"13\"/></Sequencer0>", [] (const KTSequencer& r) { EXPECT_EQ (r.getScale().getKey(), 11); } },
        { "key -1", "<Sequencer0><Scale key=\"-1\"/></Sequencer0>", [] (const KTSequencer& r) { EXPECT_EQ (r.getScale().getKey(), 0); } },
        { "scale type of no scale", "<Sequencer0><Scale type=\"40000\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getScale().getType(), KTGlobal::defaultScaleId); } },
        { "scale type -7", "<Sequencer0><Scale type=\"-7\"/></Sequencer0>",
          [] (const KTSequencer& r) { EXPECT_EQ (r.getScale().getType(), KTGlobal::defaultScaleId); } },
        { "step values", "<Sequencer0>" + stepsXml (64, "pitch=\"300\" duration=\"255\" volume=\"101\" density=\"0\"") + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              // Each field has limits of its own: pitch goes up to 127, duration and volume up to
              // 100, and density starts at 1, so its 0 is raised.
              EXPECT_EQ (r.getStep (0).pitch, 127);
              EXPECT_EQ (r.getStep (0).duration, 100);
              EXPECT_EQ (r.getStep (0).volume, 100);
              EXPECT_EQ (r.getStep (0).density, 1);
          } },
        { "negative step values", "<Sequencer0>" + stepsXml (64, "pitch=\"-1\" duration=\"-1\" volume=\"-5\" density=\"9\"") + "</Sequencer0>",
          [] (const KTSequencer& r)
          {
              // The lower ends differ as well: pitch and volume may be 0, but a duration is at
              // least 1.
              EXPECT_EQ (r.getStep (1).pitch, 0);
              EXPECT_EQ (r.getStep (1).duration, 1);
              EXPECT_EQ (r.getStep (1).volume, 0);
              EXPECT_EQ (r.getStep (1).density, 8);
          } },
        { "dice ranges beyond their limits",
          "<Sequencer0><Dice pitch-start=\"-10\" pitch-end=\"500\" duration-start=\"0\" duration-end=\"300\" "
          "volume-start=\"-1\" volume-end=\"101\" density-start=\"0\" density-end=\"99\"/></Sequencer0>",
          [] (const KTSequencer& r)
          {
              const auto& d = r.getDice();
              EXPECT_EQ (d.getPitch(), juce::Range<int> (0, 127));
              EXPECT_EQ (d.getDuration(), juce::Range<int> (1, 100));
              EXPECT_EQ (d.getVolume(), juce::Range<int> (0, 100));
              EXPECT_EQ (d.getDensity(), juce::Range<int> (1, 8));
          } },
        { "dice counts above the steps count",
          "<Sequencer0 steps-count=\"8\"><Dice active-notes=\"200\" root-notes=\"300\" density-steps=\"-4\"/></Sequencer0>",
          [] (const KTSequencer& r)
          {
              // Just the active notes are limited by the steps count, here 8. Root notes stop at
              // 64 whatever the count is; 300 cut down to a byte would have given 44.
              EXPECT_EQ (r.getDice().getActiveNotes(), 8);
              EXPECT_EQ (r.getDice().getRootNotes(), 64);
              EXPECT_EQ (r.getDice().getDensitySteps(), 0);
          } },
    };

    readEach (cases);
}

// The load must notify listeners as well as set the values; otherwise controls showing them would
// keep the old numbers.
TEST_F (SavedStateRiffReading, LoadTellsTheForAllBoxesTheLoadedValues)
{
    struct Recorder : public KTSequencer::Listener
    {
        void pitchChanged (uint8_t v) override      { pitch = v; }
        void durationChanged (uint8_t v) override   { duration = v; }
        void volumeChanged (uint8_t v) override     { volume = v; }
        // Starts at -1, which no uint8_t can deliver, so a notice that doesn't arrive can't pass
        // as a correct value.
        int pitch = -1, duration = -1, volume = -1;
    } recorder;

    // Clears the notices left from filling the riff, before the recorder is attached, so that what
    // it records comes from the load.
    drainMessages();
    riff().addListener (&recorder);
    load ("<Sequencer0 pitch=\"33\" duration=\"44\" volume=\"55\"/>");
    drainMessages();
    // The recorder lives on this test's stack and must be detached before it goes out of scope.
    riff().removeListener (&recorder);

    EXPECT_EQ (recorder.pitch, 33);
    EXPECT_EQ (recorder.duration, 44);
    EXPECT_EQ (recorder.volume, 55);
}

// A null element is accepted by load and save, for the riff and for the manager: each call must
// return without touching anything. The step is compared with the pattern the fixture wrote.
TEST_F (SavedStateRiffReading, NullElementsChangeNothing)
{
    const auto before = patternFor (0);
    riff().loadFromXml (nullptr);
    riff().saveToXml (nullptr);
    h->manager.loadStateFromXml (nullptr, false);
    h->manager.saveStateToXml (nullptr, false);
    EXPECT_EQ (riff().getStep (10), before[10]);
}

//==============================================================================
// Reading rules of the whole state.

class SavedStateManagerReading : public ::testing::Test
{
protected:
    // Fills each riff with the pattern for its own index, so a test can tell both whether a riff
    // was left alone and whether it holds another riff's notes.
    void SetUp() override
    {
        removePresetFiles();
        h = std::make_unique<Harness>();

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            fillRiff (h->manager.getRiff (k), k, 10);
    }

    void TearDown() override   { drainMessages(); h.reset(); }

    KTManager& manager()       { return h->manager; }

    // Loads through the manager, in the full form unless isPreset is set, and then delivers the
    // queued notices. Tests can therefore read getters and recorded events straight after the
    // call.
    void load (const juce::String& text, bool isPreset = false)
    {
        auto xml = parse (text);
        ASSERT_NE (xml, nullptr) << text;
        manager().loadStateFromXml (xml.get(), isPreset);
        drainMessages();
    }

    // Looks at the initialized flag alone; the pitch or the active flag of an empty step doesn't
    // matter.
    static bool holdsNoNote (const KTSequencer& r)
    {
        for (const auto& s : r.getSteps())
            if (s.initialized)
                return false;

        return true;
    }

    std::unique_ptr<Harness> h;
};

// A child named "Sequencer" without a number marks the one-riff form. It goes to riff 0, the
// others lose their notes, and numbered children beside it are ignored, while the manager
// attributes still apply.
TEST_F (SavedStateManagerReading, TheOneRiffFormLoadsRiffZeroAndClearsTheOthers)
{
    load ("<KobaltoneZotune_State selectedRiff=\"2\"><Sequencer steps-count=\"5\"/>"
          "<Sequencer1 steps-count=\"7\"/></KobaltoneZotune_State>");

    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 5);

    for (int k = 1; k < KTGlobal::numRiffs; ++k)
        EXPECT_TRUE (holdsNoNote (manager().getRiff (k))) << "riff " << k;

    EXPECT_NE (manager().getRiff (1).getStepsCount(), 7);    // the indexed children are not read
    EXPECT_EQ (manager().getSelectedRiff(), 2);
}

// Without riff children nothing is cleared, in contrast to the one-riff form: each riff keeps its
// pattern while the attributes take effect.
TEST_F (SavedStateManagerReading, MissingRiffChildrenLeaveTheRiffsButApplyTheAttributes)
{
    load ("<KobaltoneZotune_State allMode=\"1\" selectedRiff=\"3\" lock-mode=\"1\"/>");

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        EXPECT_EQ (manager().getRiff (k).getStep (4), patternFor (k)[4]) << "riff " << k;

    EXPECT_TRUE (manager().getAllMode());
    EXPECT_EQ (manager().getSelectedRiff(), 3);
    EXPECT_EQ (manager().getLockMode(), lockModeNotes);
}

TEST_F (SavedStateManagerReading, ChildTagsAreFoundIgnoringCase)
{
    load ("<KobaltoneZotune_State><sequencer2 steps-count=\"9\"/><SEQUENCER3 steps-count=\"11\"/>"
          "<midi><inputs channel=\"7\"/></midi></KobaltoneZotune_State>");

    EXPECT_EQ (manager().getRiff (2).getStepsCount(), 9);
    EXPECT_EQ (manager().getRiff (3).getStepsCount(), 11);
    EXPECT_EQ (manager().getMidiManager().getMidiInputChannel(), 7);
}

// Every setting is first moved away from its default, or the checks after the load would pass even
// if the load did nothing.
TEST_F (SavedStateManagerReading, MissingManagerAttributesTakeTheirDefaults)
{
    manager().setSelectedRiff (2);
    manager().setAllMode (true);
    manager().setLockMode (lockModeSteps);
    manager().setEditorSize (500, 400, false);

    load ("<KobaltoneZotune_State/>");

    EXPECT_EQ (manager().getSelectedRiff(), 0);
    EXPECT_FALSE (manager().getAllMode());
    EXPECT_EQ (manager().getLockMode(), lockModeNone);
    EXPECT_EQ (manager().getEditorWidth(), KTGlobal::editorDefaultWidth);
    EXPECT_EQ (manager().getEditorHeight(), KTGlobal::editorDefaultHeight);
    EXPECT_EQ (manager().getLoadedPreset(), juce::String());
    EXPECT_EQ (manager().getLoadedFastPreset(), -1);
}

TEST_F (SavedStateManagerReading, HostileManagerValuesAreForcedIntoRange)
{
    struct Case { const char* attributes; int selected, lockMode, width, height; };

    // The sizes follow from projecting width and height onto the 4:3 shape. For 1000 by 500: (4 *
    // 1000 + 3 * 500) / 5 = 1100, times 4/5 and 3/5 gives 880 by 660. 200 by 100 would give 176 by
    // 132 and is raised to 256 by 192; the upper limit is 3072 by 2304. A missing height counts as
    // 768, so 2048 alone gives 1679 by 1259, rounded down. A size with anything but a number in
    // it, even spaces, takes its default.
    const Case cases[] = {
        { "selectedRiff=\"9\" lock-mode=\"5\" editor-width=\"100000\" editor-height=\"1\"", 3, 2, 3072, 2304 },
        { "selectedRiff=\"-1\" lock-mode=\"-3\" editor-width=\"-5\" editor-height=\"99999999999\"", 0, 0, 3072, 2304 },
        { "selectedRiff=\"x\" lock-mode=\"two\" editor-width=\"wide\" editor-height=\"\"", 0, 0, 1024, 768 },
        { "editor-width=\"1000\" editor-height=\"500\"", 0, 0, 880, 660 },
        { "editor-width=\"200\" editor-height=\"100\"", 0, 0, 256, 192 },
        { "editor-width=\" 800 \" editor-height=\"600px\"", 0, 0, 1024, 768 },
        { "editor-width=\"2048\"", 0, 0, 1679, 1259 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        load (juce::String ("<KobaltoneZotune_State ") + c.attributes + "/>");
        EXPECT_EQ (manager().getSelectedRiff(), c.selected);
        EXPECT_EQ ((int) manager().getLockMode(), c.lockMode);
        EXPECT_EQ (manager().getEditorWidth(), c.width);
        EXPECT_EQ (manager().getEditorHeight(), c.height);
    }
}

TEST_F (SavedStateManagerReading, DiceCountsAboveTheStepsCountSurviveStateAndPreset)
{
    // Fewer steps clip only the active notes: the root-notes count and the density steps
    // stay, and a reload must give them back as they were.
    struct Case { int stepsCount, rootNotes, densitySteps; };
    // In each row the two counts are above the steps count, from far above to just one above (64
    // against 63), so a load that clipped them to the steps would fail.
    const Case cases[] = { { 8, 12, 12 }, { 1, 4, 2 }, { 63, 64, 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stepsCount);
        auto& riff = manager().getRiff (1);
        riff.getDice().setRootNotes ((uint8_t) c.rootNotes);
        riff.getDice().setDensitySteps ((uint8_t) c.densitySteps);
        riff.setStepsCount ((uint8_t) c.stepsCount);
        // Makes sure the count is still above the steps before anything is saved. If the riff
        // itself had clipped it, the comparisons below would prove nothing about saving.
        ASSERT_EQ (riff.getDice().getRootNotes(), c.rootNotes);

        const auto expectCounts = [&c] (const KTSequencer& r, const char* path)
        {
            EXPECT_EQ (r.getStepsCount(), c.stepsCount) << path;
            EXPECT_EQ (r.getDice().getRootNotes(), c.rootNotes) << path;
            EXPECT_EQ (r.getDice().getDensitySteps(), c.densitySteps) << path;
        };

        // The full state, as text, into another manager.
        const auto text = KTXml::toText (*fullState (manager()));
        Harness other;
        const auto xml = parse (text);
        ASSERT_NE (xml, nullptr);
        other.manager.loadStateFromXml (xml.get(), false);
        expectCounts (other.manager.getRiff (1), "state");

        // A preset saved, the riff changed, the preset loaded.
        manager().savePreset ("Counts");
        // Zeroes both counts so that the preset load has something to restore; left as they were,
        // the check would pass without it.
        riff.getDice().setRootNotes (0);
        riff.getDice().setDensitySteps (0);
        manager().loadPreset ("Counts");
        expectCounts (riff, "preset");
        // The next row saves under the same name on the same manager, so the preset is removed to
        // let it start without one.
        manager().removePreset ("Counts");
        drainMessages();
    }
}

TEST_F (SavedStateManagerReading, ThePresetFormLeavesMidiEditorAndUndoAlone)
{
    // Records one undoable change, so there is something in the undo store for a load to keep or
    // to empty.
    auto& undo = manager().getUndoManager();
    undo.startUndoableAction();
    manager().getRiff (0).setStepsCount (3);
    undo.endUndoableAction();
    ASSERT_TRUE (undo.canUndo());

    manager().setEditorSize (600, 450, false);
    manager().getMidiManager().setMidiInputChannel (4);

    // Mixes what a preset may set (all mode, keyboard mode, selected riff, riffs) with what it
    // must ignore (editor width, lock mode, MIDI channel). The ignored values differ from the
    // current ones, so applying them would show.
    load ("<Preset allMode=\"1\" midiInMode=\"1\" selectedRiff=\"1\" editor-width=\"2000\" lock-mode=\"2\">"
          "<Sequencer0 steps-count=\"6\"/><Midi><Inputs channel=\"9\"/></Midi></Preset>", true);

    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 6);
    EXPECT_TRUE (manager().getAllMode());
    EXPECT_TRUE (manager().getMidiManager().getMidiKeyboardMode());
    EXPECT_EQ (manager().getSelectedRiff(), 1);
    EXPECT_EQ (manager().getEditorWidth(), 600);
    EXPECT_EQ (manager().getLockMode(), lockModeNone);
    EXPECT_EQ (manager().getMidiManager().getMidiInputChannel(), 4);
    EXPECT_TRUE (undo.canUndo());

    load ("<KobaltoneZotune_State/>");
    EXPECT_FALSE (undo.canUndo());    // a full load empties the undo store
}

// The state stores just the preset's name. The fast slot is looked up from the assignments of the
// presets that exist, so a name that is no longer known gives an empty name and slot -1.
TEST_F (SavedStateManagerReading, TheLoadedPresetCountsOnlyWhenItExists)
{
    manager().savePreset ("Known");
    manager().setAssignedFastPresetForPreset (0, 6);

    load ("<KobaltoneZotune_State loaded-preset=\"Known\"/>");
    EXPECT_EQ (manager().getLoadedPreset(), "Known");
    EXPECT_EQ (manager().getLoadedFastPreset(), 6);

    load ("<KobaltoneZotune_State loaded-preset=\"Gone\"/>");
    EXPECT_EQ (manager().getLoadedPreset(), juce::String());
    EXPECT_EQ (manager().getLoadedFastPreset(), -1);
}

// Joins the events into one text, so the check covers their order, their number and their values:
// an extra, missing or repeated notice fails it too.
TEST_F (SavedStateManagerReading, AFullLoadTellsTheEditorItsSizeAndThePresetsPanelItsPreset)
{
    struct Recorder : public KTManager::Listener
    {
        void editorSizeChanged (int w, int h) override        { events.add ("size " + juce::String (w) + "x" + juce::String (h)); }
        void lockModeChanged (KTLockMode m) override           { events.add ("lock " + juce::String ((int) m)); }
        void loadedPresetChanged (juce::String name) override  { events.add ("loaded '" + name + "'"); }
        void loadedFastPresetChanged (int slot) override       { events.add ("fast " + juce::String (slot)); }
        juce::StringArray events;
    } recorder;

    manager().savePreset ("Known");
    manager().setAssignedFastPresetForPreset (0, 6);
    // Saving and assigning the preset queue notices of their own; they are delivered before the
    // recorder is attached so that they don't end up in its list.
    drainMessages();
    manager().addListener (&recorder);

    load ("<KobaltoneZotune_State editor-width=\"960\" editor-height=\"720\" lock-mode=\"2\" loaded-preset=\"Known\"/>");
    EXPECT_EQ (recorder.events.joinIntoString ("|"), "size 960x720|lock 2|loaded 'Known'|fast 6");

    // The preset form leaves the editor size, the lock mode and the loaded preset alone.
    recorder.events.clear();
    load ("<Preset editor-width=\"500\" loaded-preset=\"\"/>", true);
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString ("|");

    manager().removeListener (&recorder);
}

//==============================================================================
// Random states built from the real vocabulary and hostile values: nothing may crash,
// and every riff keeps the model's invariants.

namespace
{
    // Leaves out about one attribute in four, so missing values mix with odd ones within the same
    // element.
    void addRandomAttributes (juce::XmlElement& e, juce::Random& r, std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (r.nextInt (4) != 0)
                e.setAttribute (name, pickValue (r));
    }

    // Takes all its choices from the generator passed in, so the same seed gives the same series
    // of states. Tags and attribute names are the real ones, so that the values get past the
    // lookup and reach the reading code.
    std::unique_ptr<juce::XmlElement> randomState (juce::Random& r)
    {
        auto state = std::make_unique<juce::XmlElement> (KTGlobal::stateTagName);
        addRandomAttributes (*state, r, { "allMode", "midiInMode", "selectedRiff", "editor-width", "editor-height",
                                          "lock-mode", "loaded-preset" });

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            // About one riff child in eight gets the tag without a number, which turns the state
            // into the one-riff form while numbered children may still stand beside it.
            auto* riff = state->createNewChildElement (r.nextInt (8) == 0 ? "Sequencer" : "Sequencer" + juce::String (k));
            addRandomAttributes (*riff, r, { "mode", "steps-count", "quantization", "shuffle", "infinity", "infinity-times",
                                             "motion", "pitch", "duration", "volume", "tie", "sustain", "octave-state",
                                             "sequencer-Active" });
            addRandomAttributes (*riff->createNewChildElement ("Range"), r, { "start", "end" });
            addRandomAttributes (*riff->createNewChildElement ("Scale"), r, { "key", "type" });
            addRandomAttributes (*riff->createNewChildElement ("Dice"), r,
                                 { "lock-pitch", "lock-duration", "lock-volume", "lock-density", "pitch-start", "pitch-end",
                                   "duration-start", "duration-end", "volume-start", "volume-end", "density-start",
                                   "density-end", "active-notes", "root-notes", "root-notes-on", "density-steps" });

            auto* steps = riff->createNewChildElement ("Steps");
            // Three times in four there are 64 steps, the number a load accepts; otherwise 0 to
            // 69, which nearly always makes it skip the element. Without the 64 the step values
            // would hardly ever be read.
            const auto count = r.nextInt (4) == 0 ? r.nextInt (70) : 64;

            for (int i = 0; i < count; ++i)
                addRandomAttributes (*steps->createNewChildElement (r.nextBool() ? "S" : "x"), r,
                                     { "initialized", "active", "pitch", "duration", "volume", "density",
                                       "lock-pitch", "lock-duration", "lock-volume", "lock-density" });
        }

        auto* midi = state->createNewChildElement ("Midi");
        addRandomAttributes (*midi->createNewChildElement ("Inputs"), r, { "channel" });
        addRandomAttributes (*midi->createNewChildElement ("Outputs"), r,
                             { "output-riff", "output-device0", "output-channel0", "output-device1", "output-channel1",
                               "output-device2", "output-channel2", "output-device3", "output-channel3" });
        auto* mapping = midi->createNewChildElement ("Mapping");

        // Besides the regular form there are tags with lower case, no number, a negative one, 128
        // (one above the highest controller), one too big for an int, letters and hexadecimal
        // digits.
        const char* const mappingTags[] = { "CC", "CC7", "cc7", "CC-1", "CC128", "CC99999999999", "CCabc", "CC0x10", "Other" };

        // Adds 0 to 5 entries. Tags are drawn independently, so the same controller can occur
        // twice with different commands.
        for (int i = r.nextInt (6); --i >= 0;)
            addRandomAttributes (*mapping->createNewChildElement (mappingTags[r.nextInt ((int) std::size (mappingTags))]), r, { "cId" });

        return state;
    }
}

// All rounds run on one manager without a reset, so each state is loaded over what the previous
// ones left. A failure may depend on the earlier rounds and can't be reproduced from its own state
// alone.
TEST_F (SavedStateManagerReading, RandomHostileStatesKeepEveryInvariant)
{
    // A fixed seed makes each run go through the same states. Adding or removing a draw in the
    // helpers changes every state that follows.
    juce::Random random (20261216);

    for (int round = 0; round < 150; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto state = randomState (random);

        // Through text and back, as a host would hand it over.
        auto reparsed = parse (KTXml::toText (*state));
        ASSERT_NE (reparsed, nullptr);
        // Every fifth round, starting with round 0, loads in the preset form: 30 of the 150.
        manager().loadStateFromXml (reparsed.get(), round % 5 == 0);

        expectManagerInvariants (manager());

        // Draining every tenth round lets the notices of several loads pile up, so the invariants
        // are also checked while earlier notices are still waiting. TearDown delivers the rest.
        if (round % 10 == 0)
            drainMessages();
    }
}
