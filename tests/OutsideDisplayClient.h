#pragma once

namespace zotune::test
{
    /** What a title bar's close button makes the window manager send to a window
        (WM_DELETE_WINDOW), from the Xlib display connection given; returns once the
        server has passed it on. */
    void sendCloseRequest (void* xDisplay, unsigned long window);

    /** Another client of the test display, as a window manager is: what it sends reaches
        the program only through the display server. */
    class OutsideDisplayClient
    {
    public:
        OutsideDisplayClient();
        ~OutsideDisplayClient();

        bool isConnected() const noexcept                   { return display != nullptr; }

        void requestClose (void* nativeWindowHandle) const;

    private:
        void* display = nullptr;

        OutsideDisplayClient (const OutsideDisplayClient&) = delete;
        OutsideDisplayClient& operator= (const OutsideDisplayClient&) = delete;
    };
}
