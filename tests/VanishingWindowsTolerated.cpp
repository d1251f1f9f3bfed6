#include "VanishingWindowsTolerated.h"

// Xlib's macros (None, Bool, Status...) must not meet the framework's headers: this file
// includes nothing else.
#include <X11/Xlib.h>

namespace zotune::test
{
    namespace
    {
        XErrorHandler previousHandler = nullptr;

        int passOverVanishedWindows (Display* display, XErrorEvent* error)
        {
            if (error->error_code == BadWindow)
                return 0;

            return previousHandler != nullptr ? previousHandler (display, error) : 0;
        }
    }

    VanishingWindowsTolerated::VanishingWindowsTolerated()
    {
        previousHandler = XSetErrorHandler (passOverVanishedWindows);
    }

    VanishingWindowsTolerated::~VanishingWindowsTolerated()
    {
        XSetErrorHandler (previousHandler);
        previousHandler = nullptr;
    }
}
