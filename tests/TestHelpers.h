#pragma once

#include "KTNoticeQueue.h"

#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include "KTGlobal.h"
#include "KTRealtimeScheduling.h"
#include "KTScale.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace zotune::test
{
    /** A step that holds a note at pitch, muted unless active, other values default. */
    inline KTStep note (int pitch, bool active = true)
    {
        KTStep s;
        s.initialized = true;
        s.active = active;
        s.pitch = pitch;
        return s;
    }

    /** A whole number from the environment (a test's size or seed), or fallback when
        the variable is not set. */
    inline int envValue (const char* name, int fallback)
    {
        const auto* text = std::getenv (name);
        return text != nullptr && *text != 0 ? juce::String (text).getIntValue() : fallback;
    }

    /** Pumps the message loop until condition() holds or the timeout passes.
        Returns the final value of condition(). */
    inline bool pumpUntil (std::function<bool()> condition, int timeoutMs = 2000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return condition();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    /** Waits, without pumping the message loop, until condition() holds or a time far
        beyond any a test needs has passed (a hang, not a slow machine). Returns the
        final value of condition(). */
    inline bool waitFor (std::function<bool()> condition, int timeoutMs = 60'000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return condition();

            juce::Thread::sleep (1);
        }

        return true;
    }

    /** Whether this machine grants a new thread of this process real-time scheduling,
        as the threads that ask for it get it or not. */
    inline bool systemGrantsRealtimeScheduling()
    {
        bool granted = false;
        std::thread probe ([&] { granted = KTRealtimeScheduling::requestForCurrentThread (KTRealtimeScheduling::timeCriticalPriority); });
        probe.join();
        return granted;
    }

    /** Delivers every notification that is already raised, and every message already
        posted: posts a marker behind them and pumps until the marker has run. */
    inline void drainMessages (int timeoutMs = 2000)
    {
        KTNoticeQueue::deliverPending();

        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        pumpUntil ([done] { return *done; }, timeoutMs);
    }

    /** The program's storage folder inside the configuration folder the test main sets.
        Taken from the environment itself (the framework's user application data folder
        ignores XDG_CONFIG_HOME there). */
    inline juce::File storageFolder()
    {
        const auto* configHome = std::getenv ("XDG_CONFIG_HOME");
        jassert (configHome != nullptr);
        return juce::File (juce::String::fromUTF8 (configHome != nullptr ? configHome : "/nonexistent"))
                   .getChildFile ("Kobaltone").getChildFile ("Zotune");
    }

    /** The text of a "scales.xml" that holds a scale under each id from first to last,
        and has held no higher id: as many scales as a user or a tool may have saved. */
    inline juce::String scalesFileWithIds (int first, int last)
    {
        juce::MemoryOutputStream text;
        text << "<KobaltoneZotune_Scales highest-id=\"" << last << "\">";

        for (int id = first; id <= last; ++id)
            text << "<Scale id=\"" << id << "\" name=\"s" << id << "\"><I>0</I><I>" << (id % 12) << "</I></Scale>";

        text << "</KobaltoneZotune_Scales>";
        return text.toString();
    }

    /** Keeps the process-wide user-scales list for one scope: what a test saves, removes
        or reads from a scales file stays in the list, shared by every manager of the
        process, and would reach every later test. */
    class ScopedUserScales
    {
    public:
        ScopedUserScales() : saved (KTUserScales::getInstance().getScales()) {}
        ~ScopedUserScales()     { putBack (saved); }

        /** Makes the list hold exactly these scales, with their ids. */
        static void putBack (const std::vector<KTScaleType>& scales)
        {
            KTUserScales::getInstance().clear();

            for (const auto& scale : scales)
                KTUserScales::addUserScale (scale.name, scale.notes, scale.id);
        }

    private:
        const std::vector<KTScaleType> saved;

        JUCE_DECLARE_NON_COPYABLE (ScopedUserScales)
    };

    /** Sets an environment variable for one scope and then puts back its value, or its
        absence. */
    class ScopedEnvironmentVariable
    {
    public:
        using Value = std::optional<juce::String>;     // none: unset

        ScopedEnvironmentVariable (const char* nameToSet, const Value& value)
            : name (nameToSet), previous (get (nameToSet))
        {
            set (name, value);
        }

        ~ScopedEnvironmentVariable()    { set (name, previous); }

        static Value get (const char* name)
        {
            const auto* text = std::getenv (name);
            return text != nullptr ? Value (juce::String::fromUTF8 (text)) : std::nullopt;
        }

        static void set (const char* name, const Value& value)
        {
            if (value.has_value())
                ::setenv (name, value->toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* const name;
        const Value previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
    };
}
