#pragma once

#include "TestProcessor.h"

#include <cstdlib>

namespace zotune::test
{
    /** The contact sheet's one manager, whose files go to a throw-away folder, never the
        user's own. */
    inline ManagerHarness& sheetManager()
    {
        static const juce::TemporaryFile folder;
        static const bool configured = [&]
        {
            folder.getFile().createDirectory();
            ::setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
            return true;
        }();
        juce::ignoreUnused (configured);

        static ManagerHarness instance;
        return instance;
    }
}
