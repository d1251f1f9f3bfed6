#pragma once

#include "StandaloneTestSupport.h"
#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zotune::test
{
    /** Gives every test a configuration folder of its own inside the test process's, as
        a test that CTest runs in a process of its own has. A manager reads presets.xml
        and scales.xml when it is made, and writes them: in a folder the tests shared,
        one test's presets and scales would reach the next. */
    class ConfigFolderPerTest : public ::testing::EmptyTestEventListener
    {
    public:
        explicit ConfigFolderPerTest (juce::File processFolder)
            : parent (std::move (processFolder)) {}

        void OnTestStart (const ::testing::TestInfo&) override
        {
            testFolder = parent.getNonexistentChildFile ("test", {}, false);
            testFolder.createDirectory();
            ScopedEnvironmentVariable::set ("XDG_CONFIG_HOME", testFolder.getFullPathName());
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            testFolder.deleteRecursively();
            ScopedEnvironmentVariable::set ("XDG_CONFIG_HOME", parent.getFullPathName());
        }

    private:
        const juce::File parent;
        juce::File testFolder;
    };

    /** What one test can leave behind for the tests after it in the same process: the
        user-scales list, the wrapper type the code asks for (standalone program or
        plug-in), the type the next processor is made as, the environment, the working
        directory, the default look and open windows. */
    struct ProcessWideState
    {
        std::vector<KTScaleType> userScales;
        juce::AudioProcessor::WrapperType wrapperType = juce::AudioProcessor::wrapperType_Undefined;
        juce::AudioProcessor::WrapperType nextProcessorType = juce::AudioProcessor::wrapperType_Undefined;
        std::map<juce::String, ScopedEnvironmentVariable::Value> environment;
        juce::File workingDirectory;
        const juce::LookAndFeel* defaultLook = nullptr;
        int desktopComponents = 0;
        int modalComponents = 0;

        /** The variables that decide where the program and its dialogs find files. */
        static constexpr const char* watchedVariables[] = { "XDG_CONFIG_HOME", "HOME" };

        static ProcessWideState capture()
        {
            ProcessWideState s;
            s.userScales = KTUserScales::getInstance().getScales();
            s.wrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
            s.nextProcessorType = ScopedNextProcessorType::get();

            for (const auto* name : watchedVariables)
                s.environment[name] = ScopedEnvironmentVariable::get (name);

            s.workingDirectory = juce::File::getCurrentWorkingDirectory();
            s.defaultLook = &juce::LookAndFeel::getDefaultLookAndFeel();
            s.desktopComponents = juce::Desktop::getInstance().getNumComponents();
            s.modalComponents = juce::ModalComponentManager::getInstance()->getNumModalComponents();
            return s;
        }

        /** One line for each thing that differs from before; none when nothing does. */
        juce::StringArray differencesFrom (const ProcessWideState& before) const
        {
            juce::StringArray lines;

            if (! sameScales (userScales, before.userScales))
                lines.add ("the user-scales list holds " + describe (userScales) + ", it held " + describe (before.userScales));

            if (wrapperType != before.wrapperType)
                lines.add ("the plug-in wrapper type is " + juce::String ((int) wrapperType)
                           + ", it was " + juce::String ((int) before.wrapperType));

            if (nextProcessorType != before.nextProcessorType)
                lines.add ("the next processor is made as wrapper type " + juce::String ((int) nextProcessorType)
                           + ", it was " + juce::String ((int) before.nextProcessorType));

            for (const auto& [name, value] : environment)
                if (value != before.environment.at (name))
                    lines.add ("the environment variable " + name + " is " + value.value_or ("unset").quoted()
                               + ", it was " + before.environment.at (name).value_or ("unset").quoted());

            if (workingDirectory != before.workingDirectory)
                lines.add ("the working directory is " + workingDirectory.getFullPathName().quoted()
                           + ", it was " + before.workingDirectory.getFullPathName().quoted());

            if (defaultLook != before.defaultLook)
                lines.add ("the default look and feel is another object");

            if (desktopComponents != before.desktopComponents)
                lines.add (juce::String (desktopComponents) + " window(s) on the desktop, there were "
                           + juce::String (before.desktopComponents));

            if (modalComponents != before.modalComponents)
                lines.add (juce::String (modalComponents) + " modal component(s), there were "
                           + juce::String (before.modalComponents));

            return lines;
        }

        /** Puts back what can be put back from outside. A look or a window that someone
            else owns is only reported. */
        void restore() const
        {
            ScopedUserScales::putBack (userScales);
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapperType;
            juce::AudioProcessor::setTypeOfNextNewPlugin (nextProcessorType);

            for (const auto& [name, value] : environment)
                ScopedEnvironmentVariable::set (name.toRawUTF8(), value);

            workingDirectory.setAsCurrentWorkingDirectory();
        }

    private:
        static bool sameScales (const std::vector<KTScaleType>& a, const std::vector<KTScaleType>& b)
        {
            return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const KTScaleType& x, const KTScaleType& y)
            {
                return x.id == y.id && x.name == y.name && x.notes == y.notes;
            });
        }

        static juce::String describe (const std::vector<KTScaleType>& scales)
        {
            juce::StringArray parts;

            for (const auto& s : scales)
                parts.add (juce::String (s.id) + " " + s.name.quoted());

            return juce::String ((int) scales.size()) + " scale(s) (" + parts.joinIntoString (", ") + ")";
        }
    };

    /** Checks after every test that it left the process as it found it, so that a test
        that leaks fails under its own name, not some later test that trips over what it
        left. What can be put back is then put back, so that the leak goes no further. */
    class ProcessWideStateCheck : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestStart (const ::testing::TestInfo&) override
        {
            before = ProcessWideState::capture();
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            const auto differences = ProcessWideState::capture().differencesFrom (before);

            if (differences.isEmpty())
                return;

            ADD_FAILURE() << "The test left process-wide state behind for the tests after it:\n  "
                          << differences.joinIntoString ("\n  ");
            before.restore();
        }

    private:
        ProcessWideState before;
    };
}
