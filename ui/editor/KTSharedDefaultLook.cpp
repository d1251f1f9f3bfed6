/*
 * Keeps one look in a function-local static that all claims share. The constructor that finds the
 * count at 0 installs it, and the destructor that brings the count back to 0 uninstalls it. Claims
 * in between only change the count.
 */
#include "KTSharedDefaultLook.h"

#include "KTColours.h"

#include <memory>

namespace
{
    struct SharedLook
    {
        std::unique_ptr<KTDefaultLAF> look;
        // Weak, so a default deleted in the meantime reads as null instead of dangling.
        juce::WeakReference<juce::LookAndFeel> previousDefault;
        int claims = 0;
    };

    SharedLook& shared()
    {
        static SharedLook s;
        return s;
    }

    void install (SharedLook& s)
    {
        s.look = std::make_unique<KTDefaultLAF>();
        // A copy, so the new background takes effect only through setColourScheme.
        auto scheme = s.look->getCurrentColourScheme();
        scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground, KTColours::editorBackground);
        s.look->setColourScheme (scheme);

        // Put back on release; if it is gone by then, null gives the framework's own.
        auto& current = juce::LookAndFeel::getDefaultLookAndFeel();
        s.previousDefault = &current;

        juce::LookAndFeel::setDefaultLookAndFeel (s.look.get());
    }

    void uninstall (SharedLook& s)
    {
        // A default that other code has set since install stays in place.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == s.look.get())
            juce::LookAndFeel::setDefaultLookAndFeel (s.previousDefault.get());

        s.previousDefault = nullptr;
        s.look.reset();
    }
}

KTSharedDefaultLook::KTSharedDefaultLook()
{
    auto& s = shared();

    if (s.claims++ == 0)
        install (s);
}

KTSharedDefaultLook::~KTSharedDefaultLook()
{
    auto& s = shared();

    if (--s.claims == 0)
        uninstall (s);
}

KTDefaultLAF& KTSharedDefaultLook::get() const noexcept
{
    return *shared().look;
}

int KTSharedDefaultLook::getNumClaims() noexcept
{
    return shared().claims;
}
