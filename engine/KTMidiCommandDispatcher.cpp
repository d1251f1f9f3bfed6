#include "KTMidiCommandDispatcher.h"
#include "KTManager.h"

#include <cmath>

namespace
{
    constexpr uint8_t pressed = 127;   // momentary commands act only on a full press

    bool isOn (uint8_t value) noexcept   { return value > 63; }

    // floor truncating toward zero, in single precision unless noted
    int floorOf (float x) noexcept       { return (int) x; }
    int floorOf (double x) noexcept      { return (int) x; }
    int nearest (float x) noexcept       { return juce::roundToInt (x); }
    int nearest (double x) noexcept      { return juce::roundToInt (x); }

    /** Runs fn on each selected riff under that riff's lock, so that what a command
        reads of the riff (its steps count, its range, its mode) and what it writes form
        one step against a state load or an edit on another thread. fn touches no other
        riff: no two riffs' locks are ever held at once. */
    template <typename Fn>
    void forSelectedRiffs (KTManager& manager, Fn&& fn)
    {
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            auto& riff = manager.getRiff (k);

            if (riff.isSelected())
            {
                const juce::ScopedLock sl (riff.getLock());
                fn (riff);
            }
        }
    }

    uint8_t toByte (int value) noexcept  { return (uint8_t) juce::jlimit (0, 255, value); }

    //==============================================================================
    /** "Scale Type": the controller's range is spread evenly over the factory scales
        followed by the user scales, so every scale of the menu is reachable and a
        sweep walks through the menu in its order. */
    uint16_t scaleIdForValue (uint8_t value)
    {
        auto& userScales = KTUserScales::getInstance();
        const auto numUser = userScales.size();
        const auto total = KTGlobal::numFactoryScales + numUser;
        const auto index = juce::jlimit (0, total - 1, floorOf ((float) value / 128.0f * (float) total));

        if (index < KTGlobal::numFactoryScales)
            return (uint16_t) (index + 1);

        // The list may have changed since it was counted; setType falls back to a
        // factory scale for an id that names nothing.
        return userScales.getIdAt (index - KTGlobal::numFactoryScales);
    }

    void setScaleType (KTSequencer& riff, uint16_t id)
    {
        {
            const juce::ScopedLock sl (riff.getLock());
            riff.getScale().setType (id, true);
        }

        riff.fitToScale();
    }

    /** "Loop": the range end follows the controller over the span from the range start
        to the last step. The end never passes the riff's own last step; in all-riffs
        mode the span of the selected riff may be longer than another riff's, and such
        a riff's end is then clamped to its last step rather than skipped, so all riffs
        keep following the controller. */
    void setLoopEnd (KTSequencer& riff, int selectedRiffStart, uint8_t value)
    {
        const auto range = riff.getRange();
        const auto lastStep = (int) riff.getStepsCount() - 1;
        const auto span = lastStep - selectedRiffStart;

        auto end = (int) range.start;

        if (span > 0)
            end += floorOf ((float) value / 127.0f * (float) span);

        riff.setRangeEnd (toByte (juce::jlimit ((int) range.start, juce::jmax ((int) range.start, lastStep), end)));
    }

    void setDiceLock (KTSequencer& riff, bool on)
    {
        auto& dice = riff.getDice();

        switch (riff.getMode())
        {
            case modePitch:     dice.setLockPitch (on);    break;
            case modeDuration:  dice.setLockDuration (on); break;
            case modeVelocity:  dice.setLockVolume (on);   break;
            case modeDensity:   dice.setLockDensity (on);  break;
            default:            break;
        }
    }

    /** The value a dice-range command gives the range of the riff's current mode. */
    int diceRangeValue (KTMode mode, uint8_t value)
    {
        switch (mode)
        {
            case modePitch:     return value;
            case modeDuration:
            case modeVelocity:  return nearest ((float) value / 127.0f * 100.0f);
            case modeDensity:   return nearest ((float) value / 127.0f * 7.0f) + 1;
            default:            return value;
        }
    }

    void setDiceRange (KTSequencer& riff, uint8_t value, bool setStart)
    {
        auto& dice = riff.getDice();
        const auto mode = riff.getMode();
        const auto v = diceRangeValue (mode, value);

        // The range is read and written in one step: the panel may change it meanwhile.
        const juce::ScopedLock diceLock (dice.getLock());

        auto apply = [&] (juce::Range<int> current, auto setter)
        {
            const auto start = setStart ? juce::jmin (v, current.getEnd()) : current.getStart();
            const auto end   = setStart ? current.getEnd() : juce::jmax (v, current.getStart());
            (dice.*setter) (juce::Range<int> (start, end));
        };

        switch (mode)
        {
            case modePitch:     apply (dice.getPitch(),    &KTDice::setPitch);    break;
            case modeDuration:  apply (dice.getDuration(), &KTDice::setDuration); break;
            case modeVelocity:  apply (dice.getVolume(),   &KTDice::setVolume);   break;
            case modeDensity:   apply (dice.getDensity(),  &KTDice::setDensity);  break;
            default:            break;
        }
    }

    /** "Lock Notes" and "Lock Steps" toggle like the control panel's two toggles: a
        press switches that lock on (replacing the other one), a press while it is on
        switches it off. */
    void toggleLockMode (KTManager& manager, KTLockMode mode)
    {
        manager.setLockMode (manager.getLockMode() == mode ? lockModeNone : mode);
    }

    //==============================================================================
    /** Commands that act on every controller value. Returns false for ids that are not
        among them. */
    bool runContinuousCommand (KTManager& manager, uint8_t id, uint8_t v)
    {
        const auto fv = (float) v;
        const auto dv = (double) v;

        switch (id)
        {
            case 5: case 6: case 7: case 8:
                manager.getRiff (id - 5).setActive (isOn (v));
                return true;

            case 9:
                manager.setAllMode (isOn (v));
                return true;

            case 20:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setMotion ((KTMotion) floorOf (fv / 128.0f * 3.0f)); });
                return true;

            case 24:
            {
                const auto scaleId = scaleIdForValue (v);
                forSelectedRiffs (manager, [&] (KTSequencer& r) { setScaleType (r, scaleId); });
                return true;
            }

            case 37:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setRangeStart (toByte (floorOf ((float) r.getStepsCount() * fv / 128.0f))); });
                return true;

            case 38:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setRangeEnd (toByte (floorOf ((float) r.getStepsCount() * fv / 128.0f))); });
                return true;

            case 39:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setQuantization ((KTNoteLength) floorOf (fv / 128.0f * 12.0f), true); });
                return true;

            case 40:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setShuffle (dv / 127.0 * 100.0, true); });
                return true;

            case 41:
                // floor (value / 127 * 63) + 1 maps 0 to 1 step and 127 to 64. Value 90
                // gives 45 steps (44.64 rounded down, plus one), not 46: the formula
                // holds over any single example worked out by hand.
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setStepsCount (toByte (floorOf (fv / 127.0f * 63.0f) + 1)); });
                return true;

            case 42:
            {
                // Read under the selected riff's own lock, before any other riff's is taken.
                const auto selectedStart = [&manager]
                {
                    auto& selected = manager.getSelectedSequencer();
                    const juce::ScopedLock sl (selected.getLock());
                    return (int) selected.getRange().start;
                }();

                forSelectedRiffs (manager, [&] (KTSequencer& r) { setLoopEnd (r, selectedStart, v); });
                return true;
            }

            case 43:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setTie (isOn (v)); });
                return true;

            case 44:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setSustain (isOn (v)); });
                return true;

            case 49:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setPitchForAllSteps (v, true); });
                return true;

            case 50:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setDurationForAllSteps (toByte (floorOf (dv / 128.0 * 100.0)), true); });
                return true;

            case 51:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setVolumeForAllSteps (toByte (floorOf (dv / 128.0 * 100.0)), true); });
                return true;

            case 56:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setOctaveState (toByte (floorOf (dv / 128.0 * 5.0)), true); });
                return true;

            case 72:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { setDiceLock (r, isOn (v)); });
                return true;

            case 74:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.getDice().setActiveNotes (toByte (nearest ((float) r.getStepsCount() * fv / 127.0f))); });
                return true;

            case 75:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setInfinity (isOn (v), true); });
                return true;

            case 76:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.setInfinityTimes (toByte (nearest (dv / 127.0 * 32.0))); });
                return true;

            case 77:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.getDice().setDensitySteps (toByte (floorOf ((float) r.getStepsCount() * fv / 128.0f))); });
                return true;

            case 79:
                // The root-notes switch is a toggle like the others: on above 63.
                forSelectedRiffs (manager, [&] (KTSequencer& r) { r.getDice().setRootNotesOn (isOn (v)); });
                return true;

            case 80:
                // The count spans 0 .. the dice's active notes, the range the panel's
                // root-notes stepper offers.
                forSelectedRiffs (manager, [&] (KTSequencer& r)
                {
                    auto& dice = r.getDice();
                    const juce::ScopedLock diceLock (dice.getLock());
                    dice.setRootNotes (toByte (nearest ((float) dice.getActiveNotes() * fv / 127.0f)));
                });
                return true;

            case 81:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { setDiceRange (r, v, true); });
                return true;

            case 82:
                forSelectedRiffs (manager, [&] (KTSequencer& r) { setDiceRange (r, v, false); });
                return true;

            default:
                return false;
        }
    }

    /** Commands that act only on a full press (value 127). */
    void runPressCommand (KTManager& manager, uint8_t id)
    {
        switch (id)
        {
            case 0:
                forSelectedRiffs (manager, [] (KTSequencer& r) { r.randomizeAll(); });
                break;

            case 1: case 2: case 3: case 4:
                manager.setSelectedRiff ((uint8_t) (id - 1));
                break;

            case 21: forSelectedRiffs (manager, [] (KTSequencer& r) { r.reverse(); });    break;
            case 22: forSelectedRiffs (manager, [] (KTSequencer& r) { r.erase(); });      break;
            case 23: forSelectedRiffs (manager, [] (KTSequencer& r) { r.fitToScale(); }); break;

            case 25: case 26: case 27: case 28: case 29: case 30:
            case 31: case 32: case 33: case 34: case 35: case 36:
                forSelectedRiffs (manager, [id] (KTSequencer& r) { r.setKey ((uint8_t) (id - 25)); });
                break;

            case 45: case 46: case 47: case 48:
                forSelectedRiffs (manager, [id] (KTSequencer& r) { r.setMode ((KTMode) (id - 45)); });
                break;

            case 52: forSelectedRiffs (manager, [] (KTSequencer& r) { r.shift (-1); });     break;
            case 53: forSelectedRiffs (manager, [] (KTSequencer& r) { r.shift (1); });      break;
            case 54: forSelectedRiffs (manager, [] (KTSequencer& r) { r.transpose (-1); }); break;
            case 55: forSelectedRiffs (manager, [] (KTSequencer& r) { r.transpose (1); });  break;

            case 70: toggleLockMode (manager, lockModeNotes); break;
            case 71: toggleLockMode (manager, lockModeSteps); break;

            case 73: forSelectedRiffs (manager, [] (KTSequencer& r) { r.resetLocks(); });           break;
            case 78: forSelectedRiffs (manager, [] (KTSequencer& r) { r.resetAllDensitySteps(); }); break;

            default:
                if (id >= 100 && id < 100 + KTGlobal::numFastPresets)
                    manager.loadFastPreset (id - 100);   // a free slot loads nothing
                break;
        }
    }
}

void KTMidiCommandDispatcher::run (KTManager& manager, uint8_t commandId, uint8_t value)
{
    value = (uint8_t) juce::jmin ((int) value, 127);

    if (runContinuousCommand (manager, commandId, value))
        return;

    if (value == pressed)
        runPressCommand (manager, commandId);
}
