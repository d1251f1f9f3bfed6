#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "SpawnedProcess.h"
#include "StandaloneTestSupport.h"

#include <vector>

namespace zotune::test
{
    /** Plays mouse gestures on a component without a window, the way the framework would
        deliver them: each event goes to the deepest visible child under the pointer at the
        press (and stays with it until the release, as a real drag does), with positions
        in that child's own coordinates. Positions given to the calls are in the
        coordinates of the component the gesture was made for.

        Mouse listeners that a component registered on another are not called: the
        framework calls them from its own dispatch, which needs a window. Listeners that
        a component registered on the desktop (global mouse listeners) can be named with
        alsoDeliverTo: they then receive every press, drag and release after the
        receiver, with the receiver as the event's component, as the framework does. */
    class MouseGesture
    {
    public:
        explicit MouseGesture (juce::Component& target) : root (target) {}

        /** Also delivers every event to l, as the desktop delivers to its global mouse
            listeners. */
        MouseGesture& alsoDeliverTo (juce::MouseListener& l)
        {
            globalListeners.push_back (&l);
            return *this;
        }

        /** Presses at p; clicks counts the press in a double-click (2) or more. */
        void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
        {
            receiver = deepestAt (p);
            downPosition = p;
            downTime = juce::Time::getCurrentTime();
            numClicks = clicks;
            dragged = false;
            modifiers = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
            receiver->mouseDown (eventAt (p));
            toGlobalListeners (p, &juce::MouseListener::mouseDown);
        }

        void drag (juce::Point<float> p)
        {
            if (receiver == nullptr)
                return;

            dragged = dragged || p.getDistanceFrom (downPosition) > 2.0f;
            receiver->mouseDrag (eventAt (p));
            toGlobalListeners (p, &juce::MouseListener::mouseDrag);
        }

        void release (juce::Point<float> p)
        {
            if (receiver == nullptr)
                return;

            modifiers = modifiers.withoutMouseButtons();
            receiver->mouseUp (eventAt (p));
            toGlobalListeners (p, &juce::MouseListener::mouseUp);

            if (numClicks == 2 && ! dragged && receiver != nullptr)
                receiver->mouseDoubleClick (eventAt (p));

            receiver = nullptr;
        }

        void click (juce::Point<float> p, juce::ModifierKeys mods = {})
        {
            press (p, mods);
            release (p);
        }

        /** A click, then the second click of a double-click, as the framework sends them. */
        void doubleClick (juce::Point<float> p, juce::ModifierKeys mods = {})
        {
            click (p, mods);
            press (p, mods, 2);
            release (p);
        }

        /** Press at from, drag in steps to to, release there. */
        void dragFromTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 8)
        {
            press (from, mods);
            for (int i = 1; i <= steps; ++i)
                drag (from + (to - from) * ((float) i / (float) steps));
            release (to);
        }

        void wheel (juce::Point<float> p, float deltaY, float deltaX = 0.0f)
        {
            juce::MouseWheelDetails details {};
            details.deltaX = deltaX;
            details.deltaY = deltaY;
            details.isReversed = false;
            details.isSmooth = false;
            details.isInertial = false;

            auto* target = deepestAt (p);
            receiver = target;
            downPosition = p;
            numClicks = 0;
            modifiers = {};
            target->mouseWheelMove (eventAt (p), details);
            receiver = nullptr;
        }

        /** The component that receives the current gesture (null between gestures). */
        juce::Component* currentReceiver() const    { return receiver.getComponent(); }

    private:
        void toGlobalListeners (juce::Point<float> p, void (juce::MouseListener::*handler) (const juce::MouseEvent&))
        {
            for (auto* l : globalListeners)
                if (receiver != nullptr)
                    (l->*handler) (eventAt (p));
        }

        juce::Component* deepestAt (juce::Point<float> p)
        {
            auto* hit = root.getComponentAt (p.roundToInt());
            return hit != nullptr ? hit : &root;
        }

        juce::MouseEvent eventAt (juce::Point<float> p) const
        {
            auto* target = receiver.getComponent();
            jassert (target != nullptr);
            const auto local = target->getLocalPoint (&root, p);
            const auto localDown = target->getLocalPoint (&root, downPosition);

            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, modifiers,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     target, target, juce::Time::getCurrentTime(), localDown, downTime,
                                     numClicks, dragged);
        }

        juce::Component& root;
        juce::Component::SafePointer<juce::Component> receiver;
        juce::Point<float> downPosition;
        juce::Time downTime;
        juce::ModifierKeys modifiers;
        int numClicks = 1;
        bool dragged = false;
        std::vector<juce::MouseListener*> globalListeners;
    };

    /** Records which parts of a component are marked for repainting (by itself or by
        its children) while it lives, without a window: the framework reports every
        repaint that reaches a component to its cached image, which this stands in for.
        Painting the component while one is attached paints nothing, so paint after it
        is gone. The component must be visible. */
    class RepaintRecorder
    {
    public:
        explicit RepaintRecorder (juce::Component& c) : component (c)
        {
            component.setCachedComponentImage (image = new Image());
            clear();    // installing it marks the whole component
        }

        ~RepaintRecorder()      { component.setCachedComponentImage (nullptr); }

        const juce::RectangleList<int>& areas() const noexcept    { return image->areas; }
        bool wholeComponent() const noexcept                      { return image->all; }
        void clear()                                              { image->areas.clear(); image->all = false; }

    private:
        struct Image : public juce::CachedComponentImage
        {
            void paint (juce::Graphics&) override {}
            bool invalidateAll() override                         { all = true; return false; }
            bool invalidate (const juce::Rectangle<int>& a) override   { areas.add (a); return false; }
            void releaseResources() override {}

            juce::RectangleList<int> areas;
            bool all = false;
        };

        juce::Component& component;
        Image* image = nullptr;    // owned by the component
    };

    /** Sends a key press to a component as the framework would to the focused one. */
    inline bool pressKey (juce::Component& c, const juce::KeyPress& key)
    {
        return c.keyPressed (key);
    }

    /** Counts the clicks of a button, as a panel or the editor listening to it would. */
    struct ClickCounter : public juce::Button::Listener
    {
        explicit ClickCounter (juce::Button& b) : button (b)   { button.addListener (this); }
        ~ClickCounter() override                                 { button.removeListener (this); }
        void buttonClicked (juce::Button*) override              { ++clicks; }

        juce::Button& button;
        int clicks = 0;

        JUCE_DECLARE_NON_COPYABLE (ClickCounter)
    };

    /** The first component of this type in c or below it, or nullptr. */
    template <typename ComponentType>
    ComponentType* findInside (juce::Component& c)
    {
        if (auto* found = dynamic_cast<ComponentType*> (&c))
            return found;

        for (auto* child : c.getChildren())
            if (auto* found = findInside<ComponentType> (*child))
                return found;

        return nullptr;
    }

    /** The first component of this type in a window of the program that shows (such as
        a menu's window), or nullptr. */
    template <typename ComponentType>
    ComponentType* findInShownWindows()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
                if (auto* found = findInside<ComponentType> (*window))
                    return found;

        return nullptr;
    }

    /** A window can go on screen: there is a display, and it has the atoms a window
        manager makes (setup.sh creates them on the test display). Without them the first
        window would end the whole test process. */
    inline bool windowSystemReady()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return false;

        for (auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        {
            SpawnedProcess lookup ({ "xlsatoms", "-name", atom }, SpawnedProcess::Output::captured);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

            if (! lookup.started() || ! lookup.readOutputUntil (deadline) || lookup.getOutput().find (atom) == std::string::npos)
                return false;
        }

        return true;
    }
}
