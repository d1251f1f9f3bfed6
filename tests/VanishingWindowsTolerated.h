#pragma once

namespace zotune::test
{
    /** While it lives, an X error about a window that no longer exists does not end the
        test process; any other X error still does.

        The test display is shared by tests running side by side, which make and destroy
        windows at any moment. The framework asks the display about the window that has
        the focus (on a click, or to keep a menu open), and that window, another
        process's, may be gone by its next request. A program's own error handler (a
        host's, or the one the framework installs in its standalone shell) passes over
        that; a test process has Xlib's default one, which ends the process. */
    class VanishingWindowsTolerated
    {
    public:
        VanishingWindowsTolerated();
        ~VanishingWindowsTolerated();

    private:
        VanishingWindowsTolerated (const VanishingWindowsTolerated&) = delete;
        VanishingWindowsTolerated& operator= (const VanishingWindowsTolerated&) = delete;
    };
}
