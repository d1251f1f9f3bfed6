#pragma once

#include "TestProcessor.h"

#include <cstdlib>

namespace zotune::test
{
    /** Sends the files of every manager the sheet makes to a throw-away folder, never
        the user's own. */
    inline void useThrowAwayConfigFolder()
    {
        static const juce::TemporaryFile folder;
        static const bool configured = [&]
        {
            folder.getFile().createDirectory();
            ::setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
            return true;
        }();
        juce::ignoreUnused (configured);
    }

    /** The contact sheet's one manager. */
    inline ManagerHarness& sheetManager()
    {
        useThrowAwayConfigFolder();
        static ManagerHarness instance;
        return instance;
    }
}
