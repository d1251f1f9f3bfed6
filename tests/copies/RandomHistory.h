#pragma once

#include "KTManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace zotune::test
{
    /** The log of a random history: one line per event, its fields apart by tabs.

          begin   <op> <kind> <argument> <argument>     before an operation
          end     <op> ok|fail <what it gave>           after it, with what it returned
          final   presets|slots|scales <list>           the copy's lists at its end

        <op> is "<copy>.<instance>.<n>". Kinds and their arguments: save <name>,
        remove <name>, fast-save <slot> <name shown>, assign <name> <slot>,
        add-scale <name>, remove-scale <id> <name>, refresh. What an operation gave: the
        saved preset's name for fast-save, the new id for add-scale, else the failure. */
    namespace historyLog
    {
        inline const juce::String separator = "\t";
        inline const juce::String listSeparator = "|";

        inline juce::String line (const juce::StringArray& fields)
        {
            return fields.joinIntoString (separator);
        }

        inline juce::StringArray fieldsOf (const juce::String& logLine)
        {
            return juce::StringArray::fromTokens (logLine, separator, {});
        }
    }

    /** What the users of one copy of the program do to the shared files, at random from a
        seed: save, remove and assign presets, save fast presets, add and remove user
        scales, take in what others saved. Every operation and what it returned goes to the
        log at once, so a copy killed in the middle leaves a log of all it finished. */
    class RandomHistory
    {
    public:
        RandomHistory (const juce::File& logFile, const juce::String& copyName)
            : copy (copyName)
        {
            fd = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }

        ~RandomHistory()
        {
            if (fd >= 0)
                ::close (fd);
        }

        /** count operations, each on one of the first instances ("A", "B", ...). */
        void run (int seed, int count, int instances, const std::function<KTManager& (const juce::String&)>& instanceNamed)
        {
            juce::Random random (seed);

            for (int n = 0; n < count; ++n)
            {
                const auto instance = juce::String::charToString ((juce::juce_wchar) ('A' + random.nextInt (juce::jmax (1, instances))));
                runOne (instanceNamed (instance), copy + "." + instance + "." + juce::String (n), random);
            }
        }

        /** The lists this copy shows, as the last lines of its log. */
        void logLists (const KTManager& manager)
        {
            juce::StringArray presets, slots, scales;

            for (int i = 0; i < manager.getNumPresets(); ++i)
                presets.add (manager.getPresetName (i));

            for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
                slots.add (manager.getFastPresetName (slot));

            for (const auto& scale : KTUserScales::getInstance().getScales())
                scales.add (juce::String ((int) scale.id) + " " + scale.name);

            write ({ "final", "presets", presets.joinIntoString (historyLog::listSeparator) });
            write ({ "final", "slots", slots.joinIntoString (historyLog::listSeparator) });
            write ({ "final", "scales", scales.joinIntoString (historyLog::listSeparator) });
        }

    private:
        juce::String copy;
        int fd = -1;

        void write (const juce::StringArray& fields)
        {
            const auto text = historyLog::line (fields) + "\n";

            if (fd >= 0)
                ::write (fd, text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        void logEnd (const juce::String& op, const juce::Result& result, const juce::String& gave = {})
        {
            write ({ "end", op, result.wasOk() ? "ok" : "fail", result.wasOk() ? gave : result.getErrorMessage() });
        }

        static juce::String anyPreset (const KTManager& manager, juce::Random& random)
        {
            const auto count = manager.getNumPresets();
            return count > 0 ? manager.getPresetName (random.nextInt (count)) : juce::String();
        }

        void runOne (KTManager& manager, const juce::String& op, juce::Random& random)
        {
            const auto roll = random.nextInt (100);
            const auto fresh = op.replaceCharacter ('.', '-');

            if (roll < 25)
            {
                write ({ "begin", op, "save", fresh });
                logEnd (op, manager.savePreset (fresh));
            }
            else if (roll < 35)
            {
                const auto name = anyPreset (manager, random);

                if (name.isEmpty())
                    return;

                write ({ "begin", op, "remove", name });
                logEnd (op, manager.removePreset (name));
            }
            else if (roll < 50)
            {
                const auto slot = random.nextInt (KTGlobal::numFastPresets);
                const auto shown = manager.getFastPresetName (slot);
                write ({ "begin", op, "fast-save", juce::String (slot), shown });
                const auto result = manager.saveFastPreset ((uint8_t) slot, shown);
                logEnd (op, result, manager.getFastPresetName (slot));
            }
            else if (roll < 60)
            {
                const auto name = anyPreset (manager, random);
                const auto slot = random.nextInt (KTGlobal::numFastPresets + 1) - 1;

                if (name.isEmpty())
                    return;

                write ({ "begin", op, "assign", name, juce::String (slot) });
                logEnd (op, manager.setAssignedFastPresetForPreset (manager.findPresetIndex (name), slot));
            }
            else if (roll < 75)
            {
                write ({ "begin", op, "add-scale", fresh });
                const auto result = manager.saveUserScale (fresh);
                logEnd (op, result, juce::String ((int) manager.getSelectedSequencer().getScale().getType()));
            }
            else if (roll < 85)
            {
                const auto scales = KTUserScales::getInstance().getScales();

                if (scales.empty())
                    return;

                // The scale this copy's menu shows.
                const auto& seen = scales[(size_t) random.nextInt ((int) scales.size())];
                write ({ "begin", op, "remove-scale", juce::String ((int) seen.id), seen.name });
                logEnd (op, manager.removeUserScale (seen));
            }
            else
            {
                write ({ "begin", op, "refresh" });
                manager.refreshFromStorage();
                logEnd (op, juce::Result::ok());
            }
        }

        JUCE_DECLARE_NON_COPYABLE (RandomHistory)
    };
}
