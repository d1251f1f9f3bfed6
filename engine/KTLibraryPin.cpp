#include "KTLibraryPin.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
    /** Something of this library to find it by. */
    const char libraryMarker = 0;

    bool markLibraryNeverToUnload()
    {
       #if JUCE_WINDOWS
        HMODULE module = nullptr;
        return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                   reinterpret_cast<LPCWSTR> (&libraryMarker), &module) != 0;
       #else
        Dl_info info {};

        if (dladdr (&libraryMarker, &info) == 0 || info.dli_fname == nullptr)
            return false;

        // Only a library that is loaded already is found (never loaded a second time), and
        // its handle is kept on purpose: closing it would give back the reference taken.
        return dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
       #endif
    }
}

void KTLibraryPin::keepLoadedUntilExit() noexcept
{
    // Once is enough: the mark lasts as long as the process.
    [[maybe_unused]] static const bool marked = markLibraryNeverToUnload();
}
