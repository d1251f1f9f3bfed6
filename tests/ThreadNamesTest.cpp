#include "KTThreadNames.h"
#include "KTMidiOutputSender.h"
#include "KTPresetsStore.h"
#include "TestHelpers.h"

#if ZOTUNE_HAS_UI
 #include "KTSilentClock.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

// Every thread the program starts goes by its own name where the system shows threads
// (ps, top, perf, debuggers): the name the system kept, read back from /proc.

namespace
{
    /** This process's threads, by id, with the names the system keeps for them. */
    std::map<std::string, std::string> threadNames()
    {
        std::map<std::string, std::string> names;
        std::error_code error;

        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
        {
            std::ifstream comm (task.path() / "comm");
            std::string name;

            if (std::getline (comm, name))
                names[task.path().filename().string()] = name;
        }

        return names;
    }

    /** The names of the threads that run now and did not run before. */
    std::vector<std::string> namesOfThreadsStartedSince (const std::map<std::string, std::string>& before)
    {
        std::vector<std::string> started;

        for (const auto& [id, name] : threadNames())
            if (before.count (id) == 0)
                started.push_back (name);

        return started;
    }

    struct NothingHeard : KTMidiOutputQueue::Sink
    {
        void sendMessageNow (const juce::MidiMessage&) override {}
    };

    struct Case
    {
        const char* what;
        const char* name;

        /** Starts the thread; it runs as long as what it returns is kept. */
        std::function<std::shared_ptr<void>()> start;
    };

    std::shared_ptr<void> startMidiOutput()
    {
        auto sender = std::make_shared<KTMidiOutputSender> (std::make_unique<NothingHeard>());
        sender->startBackgroundThread();
        return sender;
    }

    std::shared_ptr<void> startPresetsReader()
    {
        // The reader starts for a file another copy changed since it was read.
        const auto file = zotune::test::storageFolder().getChildFile ("presets.xml");
        auto store = KTPresetsStore::forFile (file);
        const auto written = file.loadFileAsString();
        EXPECT_TRUE (written.isNotEmpty());
        EXPECT_TRUE (file.replaceWithText (written + "\n<!-- saved by another copy -->\n"));
        store->refreshInBackground();
        return store;
    }

   #if ZOTUNE_HAS_UI
    std::shared_ptr<void> startSilentClock()
    {
        struct Ticks : juce::AudioIODeviceCallback
        {
            void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
            void audioDeviceStopped() override {}
            void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                                   const juce::AudioIODeviceCallbackContext&) override {}
        };

        struct Running
        {
            Ticks ticks;
            KTSilentClock clock;
            Running()   { clock.start (&ticks); }
            ~Running()  { clock.stop(); }
        };

        return std::make_shared<Running>();
    }
   #endif
}

TEST (ThreadNames, EveryThreadTheProgramStartsCarriesItsNameWhereTheSystemShowsIt)
{
    const Case cases[] =
    {
        { "an external MIDI output's sender", KTThreadNames::midiOutput, startMidiOutput },
        { "the presets reader", KTThreadNames::presetsReader, startPresetsReader },
       #if ZOTUNE_HAS_UI
        { "the standalone program's silent clock", KTThreadNames::silentClock, startSilentClock },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = threadNames();
        const auto running = c.start();

        // Each names itself as it starts. A name the system refused leaves it with the
        // name of the thread that started it (a sanitizer's runtime may start a thread of
        // its own meanwhile, so the others are not looked at).
        const auto named = zotune::test::waitFor ([&]
        {
            const auto started = namesOfThreadsStartedSince (before);
            return std::find (started.begin(), started.end(), c.name) != started.end();
        }, 5000);

        EXPECT_TRUE (named) << "none of the threads started is called \"" << c.name << "\"";
    }
}
