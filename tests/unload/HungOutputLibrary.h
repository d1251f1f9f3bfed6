#pragma once

/** The plain C face of a small library built from the engine's external output, which
    the unload test loads and unloads as a host loads and unloads the plug-in. The
    device the output writes to is the test executable's own code, so that letting the
    device go never runs code of the library. */
extern "C"
{
    struct ZotuneTestDevice
    {
        void* context;

        /** Takes one message; may hang for as long as the test likes. */
        void (*send) (void* context, const unsigned char* bytes, int numBytes);
    };

    /** Opens an output writing to the device and starts its sending thread; closing it
        gives up waiting for a thread held in the device after stopTimeoutMs. */
    using ZotuneTestOpenOutput = void* (*) (ZotuneTestDevice device, int stopTimeoutMs);

    /** Hands the output a note-on on channel 1, due at once. */
    using ZotuneTestSendNote = void (*) (void* output, int note);

    /** Closes and frees the output; 1 when its sending thread was left behind in the
        device, 0 when it ended. */
    using ZotuneTestCloseOutput = int (*) (void* output);
}
