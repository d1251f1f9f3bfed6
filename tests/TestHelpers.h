#pragma once

#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace zotune::test
{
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

    /** Delivers every notification that is already posted: posts a marker behind them
        and pumps until the marker has run. */
    inline void drainMessages (int timeoutMs = 2000)
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        pumpUntil ([done] { return *done; }, timeoutMs);
    }

    /** The folder the tests use for the user's application data (set by the test main). */
    inline juce::File storageFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Kobaltone").getChildFile ("Zotune");
    }
}
