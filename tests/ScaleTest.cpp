/*
 * Checks the scale model on its own: the pitch class set, the factory table, the shared list of
 * user scales, and the scale object that picks from them. A type id given to setType is looked up
 * among the factory scales or the user list, and the chosen notes are then counted from the key by
 * contains, isRoot and nearestPitch. The user list is one instance for the whole process, so tests
 * that change it hold a ScopedUserScales and clear the list first. Change notifications reach a
 * listener only once messages are drained, so the listener tests drain before they look at what
 * was recorded.
 */
#include "KTScale.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps notifications in the order they arrive, so a test can check how many came as well as
    // their values. The values are widened from uint8_t to int to compare with plain int vectors.
    struct ScaleKeyRecorder : KTScale::Listener
    {
        std::vector<int> keys, types;
        void scaleKeyChanged (uint8_t k) override    { keys.push_back (k); }
        void scaleTypeChanged (uint8_t t) override   { types.push_back (t); }
    };

    /** Each test starts from an empty user-scale list; the list is put back afterwards. */
    class UserScalesTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { KTUserScales::getInstance().clear(); }

        // Built with the fixture, before SetUp clears the list, so it sees the list as it was
        // before the test.
        const zotune::test::ScopedUserScales keptUserScales;
    };

    // The order of the list is kept, not sorted, so a comparison also checks that new scales go to
    // the end.
    std::vector<int> idsOf (const std::vector<KTScaleType>& scales)
    {
        std::vector<int> ids;
        for (auto& s : scales)
            ids.push_back (s.id);
        return ids;
    }
}

//==============================================================================
TEST (PitchClassSet, DropsClassesOutsideTheOctave)
{
    // Classes outside 0 to 11 are dropped, not wrapped: 14 does not become 2, and 12 does not
    // become a second 0.
    KTPitchClassSet set { 0, 14, -1, 12, 11 };
    EXPECT_EQ (set.toVector(), (std::vector<int> { 0, 11 }));
    EXPECT_FALSE (set.contains (14));
    EXPECT_TRUE (KTPitchClassSet {}.isEmpty());
}

TEST (FactoryScales, KeepTheShippedTable)
{
    const auto& scales = KTGlobal::factoryScales();

    // Ids are positions plus one, so scales[49] below is the scale that setType (50) chooses.
    for (size_t i = 0; i < scales.size(); ++i)
        EXPECT_EQ (scales[i].id, i + 1);

    EXPECT_EQ (scales[3].name, "Minor");
    EXPECT_EQ (scales[49].notes.toVector(), (std::vector<int> { 0, 4, 7, 8 }));
    EXPECT_EQ (scales[38].name, "Six-Tone Symetrical");
    // Two factory scales may share their notes, so notes alone do not identify a scale.
    EXPECT_EQ (scales[11].notes, scales[29].notes);   // "Pentatonic Neutral" and "Egyptian"
}

//==============================================================================
TEST_F (UserScalesTest, IdsAreGivenAndMendedSoEveryScaleStaysReachable)
{
    struct Case { const char* what; std::vector<int> requested; std::vector<int> expected; };

    // An id of 0 asks for the one after the last scale in the list, while a factory or taken id
    // gets one above the highest. With 90 and 60 in the list, 0 therefore gives 61 but 3 gives 91.
    const Case cases[] = {
        { "first automatic id",              { 0 },             { 58 } },
        { "automatic id follows the last",   { 58, 60, 0 },     { 58, 60, 61 } },
        { "explicit id kept",                { 70 },            { 70 } },
        { "duplicate id gets a fresh one",   { 70, 70 },        { 70, 71 } },
        { "factory id gets a fresh one",     { 4 },             { 58 } },
        { "fresh id above the highest",      { 90, 60, 3 },     { 90, 60, 91 } },
        { "automatic after a lower last",    { 90, 60, 0, 0 },  { 90, 60, 61, 62 } },
    };

    for (auto& c : cases)
    {
        KTUserScales::getInstance().clear();
        std::vector<int> returned;

        for (auto id : c.requested)
            returned.push_back (KTUserScales::addUserScale ("s", { 0, 7 }, (uint16_t) id));

        // The returned id must match the stored one, as callers learn from it which id was really
        // given.
        EXPECT_EQ (returned, c.expected) << c.what;
        EXPECT_EQ (idsOf (KTUserScales::getInstance().getScales()), c.expected) << c.what;
    }
}

TEST_F (UserScalesTest, FreshIdsFillTheGapsOnceTheTopIdIsTaken)
{
    // A step of 0 or more adds a scale asking for that id; a negative step removes -step.
    struct Case { const char* what; std::vector<int> steps; std::vector<int> expected; };

    // With 65535 taken nothing is left above the highest id, so the search restarts at 58 and
    // takes the lowest free id. In the third case 58 and 60 are in use, so the two requests for 3
    // get 59 and then 61. Once 65535 is removed, the highest id counts again: after 58 and 59
    // comes 60.
    const Case cases[] = {
        { "lowest gaps after the top",              { 65535, 1, 1 },                  { 65535, 58, 59 } },
        { "automatic id past the top",              { 65535, 0, 0 },                  { 65535, 58, 59 } },
        { "gaps between explicit ids",              { 65535, 58, 60, 3, 3 },          { 65535, 58, 60, 59, 61 } },
        { "a removed id is the next gap",           { 65535, 1, 1, 1, -59, 1 },       { 65535, 58, 60, 59 } },
        { "removing the top frees the ids above",   { 65535, 1, 1, -65535, 1 },       { 58, 59, 60 } },
        { "a cleared list starts at 58",            { 65535, 1, -58, -65535, 0 },     { 58 } },
    };

    auto& list = KTUserScales::getInstance();

    for (auto& c : cases)
    {
        list.clear();

        for (auto step : c.steps)
        {
            if (step < 0)
                EXPECT_TRUE (list.removeUserScale ((uint16_t) -step)) << c.what;
            else
                KTUserScales::addUserScale ("s", { 0 }, (uint16_t) step);
        }

        EXPECT_EQ (idsOf (list.getScales()), c.expected) << c.what;
    }
}

TEST_F (UserScalesTest, AFullListRefusesAnotherScale)
{
    // User ids run from 58 to 65535, which makes 65536 - 58 = 65478 of them.
    const auto userIds = 65536 - KTGlobal::firstUserScaleId;

    // Taking the top id first sends every later request through the gap search. The loop starts at
    // 1 because this scale already uses one of the ids.
    KTUserScales::addUserScale ("top", { 0 }, 65535);

    for (int i = 1; i < userIds; ++i)
        ASSERT_NE (KTUserScales::addUserScale ("s", { 0 }, 1), 0) << i;

    // 0 is never a scale's id, so it can report a refusal; the list keeps its size.
    EXPECT_EQ (KTUserScales::addUserScale ("one too many", { 0 }, 0), 0);
    EXPECT_EQ (KTUserScales::getInstance().size(), userIds);

    // With 65535 still taken, the one freed id is the only one that can be given.
    EXPECT_TRUE (KTUserScales::getInstance().removeUserScale (1000));
    EXPECT_EQ (KTUserScales::addUserScale ("in the gap", { 0 }, 0), 1000);
}

TEST_F (UserScalesTest, RemoveErasesOnlyTheNamedScale)
{
    auto& list = KTUserScales::getInstance();
    KTUserScales::addUserScale ("a", { 0 }, 0);
    KTUserScales::addUserScale ("b", { 0, 1 }, 0);
    KTUserScales::addUserScale ("c", { 0, 2 }, 0);

    EXPECT_TRUE (list.removeUserScale (59));
    EXPECT_FALSE (list.removeUserScale (59));
    EXPECT_EQ (idsOf (list.getScales()), (std::vector<int> { 58, 60 }));
    EXPECT_EQ (list.getIdAt (1), 60);
    // A position outside the list gives 0 on either side, not a read out of bounds.
    EXPECT_EQ (list.getIdAt (2), 0);
    EXPECT_EQ (list.getIdAt (-1), 0);

    KTPitchClassSet notes;
    EXPECT_TRUE (list.getNotesForId (60, notes));
    EXPECT_EQ (notes.toVector(), (std::vector<int> { 0, 2 }));
    EXPECT_FALSE (list.getNotesForId (59, notes));
}

/** A removal names the scale the user saw: it takes the scale under that id only while it
    is still that scale. */
TEST_F (UserScalesTest, RemovingTheScaleSeenTakesItOnlyWhileItIsThatScale)
{
    struct Case { const char* what; KTScaleType seen; bool removed; std::vector<int> left; };

    // Name, notes and id must all match. Each failing case differs from the stored scale "b" in
    // just one of them, and the list must then keep all three scales.
    const Case cases[] = {
        { "the scale as seen",          { "b", { 0, 1 }, 59 }, true,  { 58, 60 } },
        { "another name under its id",  { "x", { 0, 1 }, 59 }, false, { 58, 59, 60 } },
        { "other classes under its id", { "b", { 0, 2 }, 59 }, false, { 58, 59, 60 } },
        { "no scale under its id",      { "b", { 0, 1 }, 61 }, false, { 58, 59, 60 } },
    };

    auto& list = KTUserScales::getInstance();

    for (const auto& c : cases)
    {
        list.clear();
        KTUserScales::addUserScale ("a", { 0 }, 0);
        KTUserScales::addUserScale ("b", { 0, 1 }, 0);
        KTUserScales::addUserScale ("c", { 0, 2 }, 0);

        EXPECT_EQ (list.removeUserScale (c.seen), c.removed) << c.what;
        EXPECT_EQ (idsOf (list.getScales()), c.left) << c.what;
    }

    const auto found = list.findScale (60);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->name, "c");
    EXPECT_EQ (found->notes, (KTPitchClassSet { 0, 2 }));
    EXPECT_FALSE (list.findScale (61).has_value());
    EXPECT_EQ (list.getHighestId(), 60);

    list.clear();
    // An empty list has no highest id and answers 0.
    EXPECT_EQ (list.getHighestId(), 0);
}

//==============================================================================
TEST_F (UserScalesTest, SetTypeChoosesFactoryOrUserScaleAndFallsBackToMinor)
{
    KTUserScales::addUserScale ("mine", { 0, 1, 2 }, 0);   // 58

    struct Case { int id; int expectedType; std::vector<int> expectedNotes; };

    // The last three ids belong to no scale, and each falls back to 4, Minor.
    const Case cases[] = {
        { 50, 50, { 0, 4, 7, 8 } },
        { 1,  1,  { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 57, 57, { 0, 3, 8, 10 } },
        { 58, 58, { 0, 1, 2 } },
        { 0,  4,  { 0, 2, 3, 5, 7, 8, 10 } },
        { 59, 4,  { 0, 2, 3, 5, 7, 8, 10 } },
        { 65535, 4, { 0, 2, 3, 5, 7, 8, 10 } },
    };

    for (auto& c : cases)
    {
        KTScale scale;
        // Starts from Major because a new scale is already Minor; otherwise a fallback to 4 would
        // look the same as a call that changed nothing.
        scale.setType (3, false);
        scale.setType ((uint16_t) c.id, true);
        EXPECT_EQ (scale.getType(), c.expectedType) << c.id;
        EXPECT_EQ (scale.getNotes().toVector(), c.expectedNotes) << c.id;
    }
}

TEST_F (UserScalesTest, ChosenUserScaleIsACopy)
{
    KTUserScales::addUserScale ("mine", { 0, 5 }, 0);
    KTScale scale;
    scale.setType (58, false);
    // The scale keeps its notes and its id after the list entry is gone, so removing an entry does
    // not by itself change scales that use it.
    KTUserScales::getInstance().removeUserScale (58);
    EXPECT_EQ (scale.getNotes().toVector(), (std::vector<int> { 0, 5 }));
    EXPECT_EQ (scale.getType(), 58);
}

//==============================================================================
TEST (Scale, NewScaleIsCMinor)
{
    KTScale scale;
    EXPECT_EQ (scale.getKey(), 0);
    EXPECT_EQ (scale.getType(), 4);
    EXPECT_EQ (scale.getNotes().toVector(), (std::vector<int> { 0, 2, 3, 5, 7, 8, 10 }));
}

TEST (Scale, ContainsCountsFromTheKey)
{
    KTScale scale;
    scale.setType (3, false);   // Major
    scale.setKey (2);           // D

    // Relative to D, 61 is (61 - 2) % 12 = 11, the major seventh, while 60 gives 10, which Major
    // lacks. 74 gives 0, the root.
    EXPECT_TRUE (scale.contains (61));
    EXPECT_FALSE (scale.contains (60));
    EXPECT_TRUE (scale.contains (62));
    EXPECT_TRUE (scale.isRoot (74));
    EXPECT_FALSE (scale.isRoot (60));
}

TEST (Scale, KeyChangesNotifyOnlyWhenTheKeyChanges)
{
    KTScale scale;
    ScaleKeyRecorder recorder;
    scale.addListener (&recorder);

    scale.setKey (3);
    // Delivers the first change on its own, so that a notification wrongly sent by the repeated
    // calls below would show as a second entry.
    zotune::test::drainMessages();
    scale.setKey (3);
    scale.setKey (15);   // taken as 3 again
    zotune::test::drainMessages();
    EXPECT_EQ (recorder.keys, (std::vector<int> { 3 }));

    scale.setKey (4);
    scale.setType (50, true);
    zotune::test::drainMessages();
    EXPECT_EQ (recorder.keys, (std::vector<int> { 3, 4 }));
    EXPECT_EQ (recorder.types, (std::vector<int> { 50 }));

    // The recorder is destroyed before the scale, being declared after it, so it must be taken off
    // the listeners first.
    scale.removeListener (&recorder);
}

TEST (Scale, TypeNotificationCarriesTheLowByteOfTheId)
{
    const zotune::test::ScopedUserScales keptUserScales;
    KTUserScales::getInstance().clear();
    KTUserScales::addUserScale ("high", { 0, 3 }, 300);

    KTScale scale;
    ScaleKeyRecorder recorder;
    scale.addListener (&recorder);
    // The second argument decides whether listeners are told: this call posts a notification, the
    // next one does not.
    scale.setType (300, true);
    scale.setType (5, false);
    zotune::test::drainMessages();

    // Read at delivery: the later, silent change is what the listener sees.
    EXPECT_EQ (recorder.types, (std::vector<int> { 5 }));
    scale.removeListener (&recorder);
}

//==============================================================================
TEST (NearestPitch, UpwardFirstAndBounded)
{
    struct Case { int type; int key; int p; int dir; int lo; int hi; int expected; const char* what; };

    // The search tries the preferred direction first but stays within lo to hi. In F# Major 127 is
    // not in the scale and nothing higher is allowed, so the answer is 126, the F# below. If the
    // range holds no scale note, as in 61..61, the start comes back clamped to the range even
    // though it is outside the scale.
    const Case cases[] = {
        { 3, 0, 61,  1, 0, 127, 62,  "C Major: 61 goes up" },
        { 3, 0, 63,  1, 0, 127, 64,  "C Major: 63 goes up" },
        { 3, 0, 61, -1, 0, 127, 60,  "downward first" },
        { 3, 0, 127, 1, 0, 127, 127, "127 is G" },
        { 3, 6, 127, 1, 0, 127, 126, "F# Major at the top searches downward" },
        { 3, 6, 0,   -1, 0, 127, 1,  "F# Major at the bottom searches upward" },
        { 3, 0, 61,  1, 61, 61, 61,  "range 61..61 holds nothing: the clamped draw" },
        { 3, 0, 61,  1, 60, 61, 60,  "range 60..61" },
        { 3, 0, 200, 1, 0, 127, 127, "start above the range" },
        { 3, 0, -50, 1, 0, 127, 0,   "start below the range" },
        { 42, 0, 66, 1, 60, 72, 67,  "triad" },
    };

    for (auto& c : cases)
    {
        KTScale scale;
        scale.setType ((uint16_t) c.type, false);
        scale.setKey ((uint8_t) c.key);
        EXPECT_EQ (scale.nearestPitch (c.p, c.dir, c.lo, c.hi), c.expected) << c.what;
    }
}

TEST (NearestPitch, DegenerateSetsEnd)
{
    const zotune::test::ScopedUserScales keptUserScales;
    KTUserScales::getInstance().clear();
    const auto emptyId = KTUserScales::addUserScale ("empty", {}, 0);
    const auto oneId = KTUserScales::addUserScale ("one", { 0, 14 }, 0);

    KTScale scale;
    scale.setType (emptyId, false);

    // With no notes to find, the search must still end and return the start clamped to 0..127: -5
    // gives 0 and 134 gives 127.
    for (int p = -5; p < 135; ++p)
        EXPECT_EQ (scale.nearestPitch (p), juce::jlimit (0, 127, p));

    scale.setType (oneId, false);
    scale.setKey (5);

    for (int p = 0; p < 128; ++p)
    {
        const int q = scale.nearestPitch (p);
        EXPECT_EQ (q % 12, 5);
        // The 14 was dropped, so only 5, 17, 29 and so on up to 125 remain. They lie 12 apart, so
        // the nearest is at most 6 away, which is within this bound.
        EXPECT_LE (std::abs (q - p), 7);
    }
}
