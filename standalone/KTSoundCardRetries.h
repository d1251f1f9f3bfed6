#pragma once

/** When a sound card that went (stopped delivering, never started, or failed to open,
    also the first time, at the program's start) is opened again.

    Opening a sound card runs on the message thread and can take a while to fail (a
    device that is gone), and a card that dies again soon after each opening takes the
    transport away for a moment each time. So a card that ran steadily before it went
    is opened again at once, as it most likely only hiccupped; one that went soon after
    its opening, or failed to open, waits before the next try, twice as long each time,
    from firstDelayMs up to longestDelayMs. Meanwhile the silent clock plays.

    Message thread only. Times are milliseconds on one steady clock. */
class KTSoundCardRetries
{
public:
    static constexpr double firstDelayMs = 2000.0;

    /** The longest wait between two tries: a card plugged back in is in use again
        within half a minute, and a card that is gone for good costs one opening a
        half minute at most. */
    static constexpr double longestDelayMs = 32000.0;

    /** A card that delivered blocks this long before it went counts as one that ran
        steadily: it is tried again at once, and the waits start afresh. */
    static constexpr double steadyRunMs = 10000.0;

    /** The card went after delivering blocks for ranForMs (0 when it never did). */
    void cardWent (double nowMs, double ranForMs) noexcept;

    /** A try to open it again failed: the next waits longer. */
    void openFailed (double nowMs) noexcept;

    /** It opened again: nothing is due until it goes once more. */
    void opened() noexcept                          { pending = false; }

    bool isDue (double nowMs) const noexcept        { return pending && nowMs >= dueMs; }
    bool isPending() const noexcept                 { return pending; }
    double getDelayMs() const noexcept              { return delayMs; }

private:
    bool pending = false;
    double dueMs = 0.0;
    double delayMs = 0.0;

    void waitLonger (double nowMs) noexcept;
};
