#pragma once

/** Keeps the library that holds the program's code loaded until the process ends.

    An external output's sending thread held in a device that hangs is left to end on its
    own (killing it inside a driver would take the process with it), and until the device
    lets go it is inside code of this library. A host that removes the plug-in unloads the
    library (dlclose after ModuleExit): the thread would then return into unmapped code
    and take the host down, with the user's unsaved work. So the moment a thread is left
    behind, the library is marked never to be unloaded; it costs the host the memory of
    one library until it ends.

    The thread can't instead hold a reference to the library and give it back as its last
    act: that last dlclose would unmap the very code it returns into. In the standalone
    program the code is the program itself, which stays loaded anyway. */
struct KTLibraryPin
{
    /** Marks the library never to be unloaded. From any thread, any number of times;
        allocates nothing after the first call. */
    static void keepLoadedUntilExit() noexcept;
};
