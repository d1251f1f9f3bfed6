#pragma once

namespace zotune::test
{
    /** Another client of the test display, as a window manager is: what it sends reaches
        the program only through the display server. */
    class OutsideDisplayClient
    {
    public:
        OutsideDisplayClient();
        ~OutsideDisplayClient();

        bool isConnected() const noexcept      { return display != nullptr; }

        /** What a title bar's close button sends to a window (WM_DELETE_WINDOW); returns
            once the server has passed it on. */
        void requestClose (void* nativeWindowHandle);

    private:
        void* display = nullptr;

        OutsideDisplayClient (const OutsideDisplayClient&) = delete;
        OutsideDisplayClient& operator= (const OutsideDisplayClient&) = delete;
    };
}
