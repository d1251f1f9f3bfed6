#pragma once

#include <juce_core/juce_core.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zotune::test
{
    /** For its lifetime, the calling thread is held to the modes of files and folders as
        an ordinary user is, even in a process that runs as root (as CI does): a file of
        mode 000 cannot be read, nor a folder of mode 0555 written.

        Root passes those checks through two capabilities, CAP_DAC_OVERRIDE and
        CAP_DAC_READ_SEARCH. They belong to a thread, not to the process, and the raw
        system call changes only the calling thread's: they are dropped from its effective
        set (kept permitted) and put back at the end. Other threads keep theirs, so the
        code under test must do its file work on this thread. A process that is not root
        has nothing to drop. */
    class ScopedFileModesHonoured
    {
    public:
        ScopedFileModesHonoured()
        {
            if (::syscall (SYS_capget, &header, saved) != 0)
            {
                known = false;
                return;
            }

            __user_cap_data_struct lowered[2] = { saved[0], saved[1] };
            lowered[CAP_TO_INDEX (CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK (CAP_DAC_OVERRIDE);
            lowered[CAP_TO_INDEX (CAP_DAC_READ_SEARCH)].effective &= ~CAP_TO_MASK (CAP_DAC_READ_SEARCH);
            changed = ::syscall (SYS_capset, &header, lowered) == 0;
        }

        ~ScopedFileModesHonoured()
        {
            if (changed)
                ::syscall (SYS_capset, &header, saved);
        }

        /** False when the capabilities were there and could not be dropped: then root
            still reads and writes everything, and a test of modes proves nothing. */
        bool isInForce() const noexcept
        {
            return changed || (known ? ! holdsOverride (saved[0]) : ::geteuid() != 0);
        }

    private:
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct saved[2] {};
        bool known = true, changed = false;

        static bool holdsOverride (const __user_cap_data_struct& data)
        {
            return (data.effective & (CAP_TO_MASK (CAP_DAC_OVERRIDE) | CAP_TO_MASK (CAP_DAC_READ_SEARCH))) != 0;
        }

        JUCE_DECLARE_NON_COPYABLE (ScopedFileModesHonoured)
    };
}
