#pragma once

#include "KTDefaultLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A claim on the editor's default look, which is the process-wide default
    look-and-feel while any editor lives.

    The default look-and-feel belongs to the whole process, while a host may open
    editors of several plug-in instances at once and close them in any order. So the
    look is one counted instance: the first claim makes it and installs it as the
    default, the last release puts back the default that was there before (if it still
    exists) and deletes it. No editor, and no dialog opened later, is left drawing with
    a deleted look.

    Message thread only. */
class KTSharedDefaultLook
{
public:
    KTSharedDefaultLook();
    ~KTSharedDefaultLook();

    KTDefaultLAF& get() const noexcept;

    /** How many claims exist (for tests). */
    static int getNumClaims() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (KTSharedDefaultLook)
};
