/*
 * Asks a window to close through an Xlib client message, sent over the caller's connection or over
 * one the class opens and closes itself.
 */
#include "OutsideDisplayClient.h"

// Xlib's macros (None, Bool, Status...) must not meet the framework's headers: this file
// includes nothing else.
#include <X11/Xlib.h>

#include <cstdint>

namespace zotune::test
{
    void sendCloseRequest (void* xDisplay, unsigned long window)
    {
        auto* d = static_cast<Display*> (xDisplay);

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", True);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", True);
        event.xclient.data.l[1] = CurrentTime;
        // With no event mask, the server delivers to the client that created the window, whatever
        // events it selected.
        XSendEvent (d, window, False, NoEventMask, &event);
        XSync (d, False);
    }

    // A null name means the display in DISPLAY; a failed open leaves the pointer null.
    OutsideDisplayClient::OutsideDisplayClient() : display (XOpenDisplay (nullptr)) {}

    OutsideDisplayClient::~OutsideDisplayClient()
    {
        if (display != nullptr)
            XCloseDisplay (static_cast<Display*> (display));
    }

    // Needs isConnected(), as the display is passed on unchecked; the handle carries an X window
    // id, not an address.
    void OutsideDisplayClient::requestClose (void* nativeWindowHandle) const
    {
        sendCloseRequest (display, (unsigned long) reinterpret_cast<std::uintptr_t> (nativeWindowHandle));
    }
}
