#include "SpawnedProcess.h"
#include "StateTestSupport.h"
#include "copies/RandomHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

using namespace zotune::test;
using namespace zotune::test::state;

// Several copies of the program (processes, and instances within a process) do random
// work on one folder at once: saves, deletes, fast slots, user scales. Some are frozen
// past the time a lock is waited for, some killed in the middle. Afterwards the files are
// checked against what every operation returned.

namespace
{
    /** How long the copies here wait for a lock: a frozen copy is waited for this long. */
    constexpr int lockWaitMs = 300;

    /** One copy of the program, in a process of its own, that this test can freeze and
        kill. */
    class Copy
    {
    public:
        Copy (const juce::StringArray& commands)
            : process (argumentsFor (commands), SpawnedProcess::Output::ignored)
        {
        }

        void freezeFor (int ms)
        {
            process.signal (SIGSTOP);
            juce::Thread::sleep (ms);
            process.signal (SIGCONT);
        }

        void kill()
        {
            process.signal (SIGKILL);
            killed = true;
        }

        /** Waits for it to end: its exit status, or -1 when it was killed. */
        int wait()
        {
            const auto status = process.waitForEnd();
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        bool wasKilled() const noexcept     { return killed; }

        bool hasEnded()                     { return ! process.started() || process.waitUntil (std::chrono::steady_clock::now()).has_value(); }

        /** What kept it from starting, if anything did. */
        juce::String getStartError() const  { return process.getStartError(); }

        /** How it ended, for a copy that ended before its time. */
        juce::String howItEnded()
        {
            const auto status = process.waitUntil (std::chrono::steady_clock::now());

            if (! status.has_value())
                return "still runs";

            if (WIFSIGNALED (*status))
                return "ended by signal " + juce::String (WTERMSIG (*status)) + " (" + juce::String (::strsignal (WTERMSIG (*status))) + ")";

            return "exited with status " + juce::String (WEXITSTATUS (*status));
        }

    private:
        SpawnedProcess process;
        bool killed = false;

        static std::vector<std::string> argumentsFor (const juce::StringArray& commands)
        {
            std::vector<std::string> args { ZOTUNE_STORAGE_COPY, std::getenv ("XDG_CONFIG_HOME") };

            for (const auto& c : commands)
                args.push_back (c.toStdString());

            return args;
        }
    };

    juce::String lastLinesOf (const juce::File& log)
    {
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeRange (0, lines.size() - 5);
        return lines.joinIntoString ("\n");
    }

    /** How many seeds, or operations a copy, a run takes: the environment's, or the
        fallback. */
    int historySetting (const char* name, int fallback)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {}).getIntValue();
        return value > 0 ? value : fallback;
    }

    /** One operation of a history as its log tells it. */
    struct Operation
    {
        juce::String kind;
        juce::StringArray arguments;
        enum class Outcome { unknown, ok, failed } outcome = Outcome::unknown;
        juce::String gave;
    };

    /** Everything the copies logged. */
    struct Histories
    {
        std::map<juce::String, Operation> operations;
        std::map<juce::String, std::map<juce::String, juce::String>> finalLists;   // copy -> list kind -> list

        void read (const juce::File& log, const juce::String& copy)
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());

            for (const auto& line : lines)
            {
                const auto fields = historyLog::fieldsOf (line);

                if (fields[0] == "begin")
                {
                    auto& op = operations[fields[1]];
                    op.kind = fields[2];
                    op.arguments = juce::StringArray (fields.begin() + 3, fields.size() - 3);
                }
                else if (fields[0] == "end")
                {
                    auto& op = operations[fields[1]];
                    op.outcome = fields[2] == "ok" ? Operation::Outcome::ok : Operation::Outcome::failed;
                    op.gave = fields[3];
                }
                else if (fields[0] == "final")
                {
                    finalLists[copy][fields[1]] = fields[2];
                }
            }
        }

        template <typename Fn>
        void forEach (const juce::String& kind, Fn&& fn) const
        {
            for (const auto& [name, op] : operations)
                if (op.kind == kind)
                    fn (name, op);
        }

        /** True when some removal of this preset may have happened (reported done, or cut
            short by a kill). */
        bool mayHaveRemovedPreset (const juce::String& preset) const
        {
            for (const auto& [name, op] : operations)
                if (op.kind == "remove" && op.arguments[0] == preset && op.outcome != Operation::Outcome::failed)
                    return true;

            return false;
        }

        bool mayHaveRemovedScale (const juce::String& id, const juce::String& scaleName) const
        {
            for (const auto& [name, op] : operations)
                if (op.kind == "remove-scale" && op.arguments[0] == id && op.arguments[1] == scaleName
                     && op.outcome != Operation::Outcome::failed)
                    return true;

            return false;
        }

        int count (Operation::Outcome outcome) const
        {
            auto n = 0;

            for (const auto& [name, op] : operations)
                n += op.outcome == outcome ? 1 : 0;

            return n;
        }
    };

    /** The shared files as they ended. */
    struct Files
    {
        juce::StringArray presets, slots, scales;

        Files()
        {
            if (auto file = juce::parseXML (storageFolder().getChildFile ("presets.xml")))
            {
                for (auto* preset : file->getChildIterator())
                    presets.add (preset->getStringAttribute ("name"));

                for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
                    slots.add (file->getStringAttribute ("f-" + juce::String (slot)));
            }

            if (auto file = juce::parseXML (storageFolder().getChildFile ("scales.xml")))
                for (auto* scale : file->getChildIterator())
                    scales.add (scale->getStringAttribute ("id") + " " + scale->getStringAttribute ("name"));
        }

        bool hasScale (const juce::String& id, const juce::String& name) const
        {
            return scales.contains (id + " " + name);
        }
    };

    struct CopyPlan
    {
        juce::String name;
        int instances;
        enum class Fate { runs, frozen, killed } fate;
    };

    /** Two processes of one instance and two of two; one frozen past the time a lock is
        waited for, one killed in the middle (in the order their fates come: the kill
        early). */
    std::vector<CopyPlan> everyFate()
    {
        return { { "p1", 1, CopyPlan::Fate::killed },
                 { "p2", 2, CopyPlan::Fate::frozen },
                 { "p3", 2, CopyPlan::Fate::runs },
                 { "p4", 1, CopyPlan::Fate::runs } };
    }

    class RandomHistories : public ::testing::Test
    {
    protected:
        const ScopedUserScales keptUserScales;

        void SetUp() override
        {
            clearFolder();
        }

        void TearDown() override
        {
            clearFolder();
        }

        static void clearFolder()
        {
            removePresetFiles();

            for (const auto& f : storageFolder().findChildFiles (juce::File::findFiles, false, "scales.xml*"))
                f.deleteFile();

            work().deleteRecursively();
        }

        static juce::File work()    { return storageFolder().getSiblingFile ("histories"); }

        /** Runs the copies' histories at once, freezing and killing as planned, and reads
            back what they logged. */
        static Histories run (const std::vector<CopyPlan>& plans, int seed, int operationsEach)
        {
            work().createDirectory();
            const auto go = work().getChildFile ("go"), allDone = work().getChildFile ("all-done");
            std::vector<std::unique_ptr<Copy>> copies;

            for (size_t i = 0; i < plans.size(); ++i)
            {
                const auto& plan = plans[i];
                const auto log = work().getChildFile (plan.name + ".log").getFullPathName();
                copies.push_back (std::make_unique<Copy> (juce::StringArray {
                    "lock-wait", juce::String (lockWaitMs),
                    "wait-for", go.getFullPathName(),
                    "history", log, plan.name, juce::String (seed * 100 + (int) i), juce::String (operationsEach), juce::String (plan.instances),
                    "touch", work().getChildFile (plan.name + ".finished").getFullPathName(),
                    "wait-for", allDone.getFullPathName(),
                    "refresh",
                    "history-lists", log, plan.name }));
            }

            go.create();
            juce::Random random (seed);

            for (size_t i = 0; i < plans.size(); ++i)
            {
                juce::Thread::sleep (100 + random.nextInt (400));

                if (plans[i].fate == CopyPlan::Fate::frozen)
                    copies[i]->freezeFor (2 * lockWaitMs + random.nextInt (lockWaitMs));
                else if (plans[i].fate == CopyPlan::Fate::killed)
                    copies[i]->kill();
            }

            // A copy is given a second an operation, several times what one takes on a
            // loaded machine. One that ends or hangs before it finished is told with the
            // last lines it logged, and killed so that the test ends.
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * operationsEach;

            for (size_t i = 0; i < plans.size(); ++i)
            {
                if (copies[i]->wasKilled())
                    continue;

                const auto finished = work().getChildFile (plans[i].name + ".finished");
                waitFor ([&] { return finished.exists() || copies[i]->hasEnded(); },
                         juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes())));

                if (! finished.exists())
                {
                    const auto startError = copies[i]->getStartError();

                    if (startError.isNotEmpty())
                        ADD_FAILURE() << plans[i].name << " could not be started: " << startError;
                    else
                        ADD_FAILURE() << plans[i].name << " " << copies[i]->howItEnded() << " before it finished its history; it logged last:\n"
                                      << lastLinesOf (work().getChildFile (plans[i].name + ".log"));
                    copies[i]->kill();
                }
            }

            allDone.create();

            for (size_t i = 0; i < plans.size(); ++i)
            {
                const auto status = copies[i]->wait();

                if (! copies[i]->wasKilled())
                {
                    EXPECT_EQ (status, 0) << plans[i].name;
                }
            }

            Histories histories;

            for (const auto& plan : plans)
                histories.read (work().getChildFile (plan.name + ".log"), plan.name);

            return histories;
        }

        /** Every check of a history against the files it left. */
        static void check (const Histories& histories, const std::vector<CopyPlan>& plans)
        {
            const Files files;
            using Outcome = Operation::Outcome;

            // Every save reported done is there, unless a removal of it may have happened;
            // nothing reported failed is there.
            histories.forEach ("save", [&] (const juce::String& op, const Operation& save)
            {
                const auto& name = save.arguments[0];

                if (save.outcome == Outcome::ok && ! histories.mayHaveRemovedPreset (name))
                {
                    EXPECT_TRUE (files.presets.contains (name)) << op << " saved " << name << ", which is gone";
                }

                if (save.outcome == Outcome::failed)
                {
                    EXPECT_FALSE (files.presets.contains (name)) << op << " failed to save " << name << ", which is there";
                }
            });

            histories.forEach ("fast-save", [&] (const juce::String& op, const Operation& save)
            {
                if (save.outcome == Outcome::ok && ! histories.mayHaveRemovedPreset (save.gave))
                {
                    EXPECT_TRUE (files.presets.contains (save.gave)) << op << " saved " << save.gave << ", which is gone";
                }
            });

            // A scale added and reported done is there unless the scale its remover saw was
            // it; one reported failed is not; no id was given twice.
            std::map<juce::String, juce::String> idsGiven;

            histories.forEach ("add-scale", [&] (const juce::String& op, const Operation& add)
            {
                const auto& name = add.arguments[0];

                if (add.outcome == Outcome::ok)
                {
                    EXPECT_TRUE (idsGiven.emplace (add.gave, op).second)
                        << op << " was given id " << add.gave << ", as " << idsGiven[add.gave] << " was";

                    if (! histories.mayHaveRemovedScale (add.gave, name))
                    {
                        EXPECT_TRUE (files.hasScale (add.gave, name)) << op << " added " << add.gave << " " << name << ", which is gone";
                    }
                }

                if (add.outcome == Outcome::failed)
                {
                    for (const auto& scale : files.scales)
                    {
                        EXPECT_FALSE (scale.endsWith (" " + name)) << op << " failed to add " << name << ", which is there";
                    }
                }
            });

            histories.forEach ("remove-scale", [&] (const juce::String& op, const Operation& remove)
            {
                if (remove.outcome == Outcome::ok)
                {
                    EXPECT_FALSE (files.hasScale (remove.arguments[0], remove.arguments[1])) << op;
                }
            });

            // The files hold together: every slot names a preset, no preset sits in two
            // slots, no id is used twice.
            std::set<juce::String> slotted;

            for (const auto& slotName : files.slots)
            {
                if (slotName.isEmpty())
                    continue;

                EXPECT_TRUE (files.presets.contains (slotName)) << "a slot names " << slotName << ", which is no preset";
                EXPECT_TRUE (slotted.insert (slotName).second) << slotName << " sits in two slots";
            }

            std::set<juce::String> ids;

            for (const auto& scale : files.scales)
                EXPECT_TRUE (ids.insert (scale.upToFirstOccurrenceOf (" ", false, false)).second) << scale;

            // Every copy that lived to the end lists what the files hold.
            for (const auto& plan : plans)
            {
                if (plan.fate == CopyPlan::Fate::killed)
                    continue;

                const auto lists = histories.finalLists.find (plan.name);
                ASSERT_NE (lists, histories.finalLists.end()) << plan.name;
                EXPECT_EQ (lists->second.at ("presets"), files.presets.joinIntoString (historyLog::listSeparator)) << plan.name;
                EXPECT_EQ (lists->second.at ("slots"), files.slots.joinIntoString (historyLog::listSeparator)) << plan.name;
                EXPECT_EQ (lists->second.at ("scales"), files.scales.joinIntoString (historyLog::listSeparator)) << plan.name;
            }
        }
    };
}

/** Four processes, two of them with two instances; one is frozen past the time a lock
    is waited for, one killed in the middle. Run from a few seeds (ZOTUNE_HISTORY_SEEDS,
    3 by default), each copy doing ZOTUNE_HISTORY_OPERATIONS operations (60). */
TEST_F (RandomHistories, EveryChangeReportedDoneIsKeptAndNothingElse)
{
    const auto seeds = historySetting ("ZOTUNE_HISTORY_SEEDS", 3);
    const auto operationsEach = historySetting ("ZOTUNE_HISTORY_OPERATIONS", 60);

    const auto plans = everyFate();

    for (int seed = 1; seed <= seeds; ++seed)
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        clearFolder();

        const auto histories = run (plans, seed, operationsEach);
        check (histories, plans);

        // Not a history of failures alone.
        EXPECT_GT (histories.count (Operation::Outcome::ok), (int) histories.operations.size() / 2);
        RecordProperty ("seed" + std::to_string (seed),
                        (juce::String (histories.operations.size()) + " operations, "
                         + juce::String (histories.count (Operation::Outcome::failed)) + " failed, "
                         + juce::String (histories.count (Operation::Outcome::unknown)) + " cut short").toStdString());
    }
}

/** The same copies on a scales.xml that has held every id but the last ten: the ids run
    out in the middle of the histories. No id is given twice, none that the file had held
    before, and once none is left every add fails and says why. One seed unless
    ZOTUNE_HISTORY_SEEDS says otherwise. */
TEST_F (RandomHistories, ScaleIdsRunningOutAreNeverGivenTwice)
{
    constexpr int idsLeft = 10;
    constexpr int highestHeld = KTGlobal::lastScaleId - idsLeft;

    const auto seeds = historySetting ("ZOTUNE_HISTORY_SEEDS", 1);
    const auto operationsEach = historySetting ("ZOTUNE_HISTORY_OPERATIONS", 60);

    const auto plans = everyFate();

    for (int seed = 1; seed <= seeds; ++seed)
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        clearFolder();
        ASSERT_TRUE (storageFolder().createDirectory());
        ASSERT_TRUE (storageFolder().getChildFile ("scales.xml").replaceWithText (
            "<KobaltoneZotune_Scales highest-id=\"" + juce::String (highestHeld) + "\">"
            "<Scale id=\"58\" name=\"old-1\"><I>0</I></Scale><Scale id=\"59\" name=\"old-2\"><I>0</I></Scale>"
            "</KobaltoneZotune_Scales>"));

        const auto histories = run (plans, seed, operationsEach);
        check (histories, plans);

        auto given = 0, toldNoIdLeft = 0;

        histories.forEach ("add-scale", [&] (const juce::String& op, const Operation& add)
        {
            if (add.outcome == Operation::Outcome::ok)
            {
                ++given;
                EXPECT_GT (add.gave.getIntValue(), highestHeld) << op << " was given an id the file had held";
            }

            if (add.outcome == Operation::Outcome::failed && add.gave.contains ("every scale id from 58 to 65535 has been given"))
                ++toldNoIdLeft;
        });

        EXPECT_LE (given, idsLeft);
        EXPECT_GT (toldNoIdLeft, 0);
        RecordProperty ("seed" + std::to_string (seed),
                        (juce::String (given) + " ids given, " + juce::String (toldNoIdLeft) + " adds told no id is left").toStdString());
    }
}
