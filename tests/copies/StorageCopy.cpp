// Another copy of Zotune, for the tests of the files every copy shares.
//
//   zotune_storage_copy <config folder> [<lock answers>] <command> [arguments] [<command> ...]
//
// Runs the commands of StorageCommands.h on plug-in instances of its own. Exits 1 when a
// save reports a failure (printed on stderr), 2 on a bad command line. Given lock answers
// (FakeLockSystem::optionForACopy), its locks are taken on a file system that answers
// them so.

#include "FakeLockSystem.h"
#include "StorageCommands.h"
#include "TestProcessor.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace
{
    /** One plug-in instance: a manager with its processor, and no MIDI devices. */
    using Instance = zotune::test::ManagerHarness;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: zotune_storage_copy <config folder> <command> ..." << std::endl;
        return 2;
    }

    ::setenv ("XDG_CONFIG_HOME", argv[1], 1);

    juce::StringArray args;

    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    std::optional<zotune::test::FakeLockSystem> lockSystem;

    if (const auto answers = zotune::test::FakeLockSystem::takeOption (args))
    {
        lockSystem.emplace (*answers);
        KTFileLock::useSystem (&*lockSystem);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    std::map<juce::String, std::unique_ptr<Instance>> instances;
    juce::String output, errors;

    const auto known = zotune::test::runStorageCommands (args, [&instances] (const juce::String& name) -> KTManager&
    {
        auto& instance = instances[name];

        if (instance == nullptr)
            instance = std::make_unique<Instance>();

        return instance->manager;
    }, output, errors);

    std::cout << output << std::flush;
    std::cerr << errors << std::flush;
    return ! known ? 2 : (errors.isEmpty() ? 0 : 1);
}
