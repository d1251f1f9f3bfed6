#pragma once

#include "KTFileLock.h"
#include "KTFileWriter.h"
#include "KTManager.h"
#include "KTMidiFileExporter.h"
#include "RandomHistory.h"

#include <functional>

namespace zotune::test
{
    /** What a user of one copy of the program does to the files every copy shares, as
        commands, so that a test can have it done by another instance in its own process
        or by a copy in another process (tests/copies) alike:

          save-preset <name>            save-presets <prefix> <count>
          remove-preset <name>          assign <preset name> <slot 0..15, -1 for none>
          fast-save <slot>              add-scale <name>
          add-scales <prefix> <count>   export-preset <name> <file>
          save-midi <file>
          import <count> <file>...      imports the exported preset files, as one choice
          print-notices                 what this copy tells of presets.xml and scales.xml
                                        ("presets: <notice>", "scales: <notice>")
          failures-to-output            a failure of a later command is printed as
                                        "failed: <message>" and ends nothing
          remove-scale <id>             removes the scale this copy lists under that id
                                        (what its menu shows), as a press on its entry's
                                        remove button does
          wait-for <file>               waits until the file exists (to start copies together)
          touch <file>                  makes the file (to say this copy is ready)
          print-presets                 one name per line
          print-scales                  "<id> <name>" per line
          refresh                       takes in what other copies saved
          lock-wait <ms>                how long every lock of this copy waits for another
          history <log> <copy> <seed> <count> <instances>
                                        a random history of count operations on the first
                                        instances, logged to the file (RandomHistory)
          history-lists <log> <copy>    this instance's lists, to the end of that log
          as <name>                     the commands after it go to another instance
                                        (made when first named; the first is "A")

        Returns false on a command it does not know; a save that reports a failure adds
        its message to errors. */
    inline bool runStorageCommands (const juce::StringArray& args,
                                    const std::function<KTManager& (const juce::String& name)>& instanceNamed,
                                    juce::String& output, juce::String& errors)
    {
        auto* manager = &instanceNamed ("A");
        auto failuresToOutput = false;

        const auto report = [&] (const juce::Result& result)
        {
            if (result.failed() && failuresToOutput)
                output << "failed: " << result.getErrorMessage() << "\n";
            else if (result.failed())
                errors << result.getErrorMessage() << "\n";
        };

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& command = args[i];
            const auto argument = [&] (int n) { return args[i + n]; };
            auto& m = *manager;

            if (command == "as")
                manager = &instanceNamed (argument (1));
            else if (command == "save-preset")
                report (m.savePreset (argument (1)));
            else if (command == "remove-preset")
                report (m.removePreset (argument (1)));
            else if (command == "assign")
                report (m.setAssignedFastPresetForPreset (m.findPresetIndex (argument (1)), argument (2).getIntValue()));
            else if (command == "fast-save")
                report (m.saveFastPreset ((uint8_t) argument (1).getIntValue()));
            else if (command == "add-scale")
                report (m.saveUserScale (argument (1)));
            else if (command == "remove-scale")
            {
                // The scale this copy lists under that id, as its menu shows it.
                const auto id = (uint16_t) argument (1).getIntValue();

                if (const auto seen = KTUserScales::getInstance().findScale (id))
                    report (m.removeUserScale (*seen));
                else
                    errors << "no scale " << (int) id << " in this copy's list\n";
            }
            else if (command == "export-preset")
            {
                if (auto exported = m.createExportedPreset (argument (1)))
                    report (KTFileWriter::writeXml (*exported, juce::File (argument (2))));
                else
                    errors << "no preset " << argument (1) << "\n";

                ++i;
            }
            else if (command == "import")
            {
                const auto count = argument (1).getIntValue();
                juce::Array<juce::URL> files;

                for (int n = 1; n <= count; ++n)
                    files.add (juce::URL (juce::File (argument (1 + n))));

                report (m.importPreset (files));
                i += count;
            }
            else if (command == "print-notices")
            {
                for (const auto& [file, notice] : { std::pair<const char*, juce::String> { "presets", m.takePresetsFileNotice() },
                                                    { "scales", m.takeScalesFileNotice() } })
                    if (notice.isNotEmpty())
                        output << file << ": " << notice << "\n";

                continue;
            }
            else if (command == "failures-to-output")
            {
                failuresToOutput = true;
                continue;
            }
            else if (command == "save-midi")
                report (KTMidiFileExporter (m).writeTo (juce::File (argument (1))));
            else if (command == "lock-wait")
                KTFileLock::setProcessTimeout (argument (1).getIntValue());
            else if (command == "history")
            {
                RandomHistory (juce::File (argument (1)), argument (2))
                    .run (argument (3).getIntValue(), argument (4).getIntValue(), argument (5).getIntValue(), instanceNamed);
                i += 4;
            }
            else if (command == "history-lists")
            {
                RandomHistory (juce::File (argument (1)), argument (2)).logLists (m);
                ++i;
            }
            else if (command == "touch")
                juce::File (argument (1)).create();
            else if (command == "save-presets" || command == "add-scales")
            {
                for (int n = 1; n <= argument (2).getIntValue(); ++n)
                    report (command == "save-presets" ? m.savePreset (argument (1) + juce::String (n))
                                                      : m.saveUserScale (argument (1) + juce::String (n)));

                ++i;
            }
            else if (command == "wait-for")
            {
                while (! juce::File (argument (1)).exists())
                    juce::Thread::sleep (1);
            }
            else if (command == "refresh")
            {
                m.refreshFromStorage();
                continue;
            }
            else if (command == "print-presets")
            {
                for (int p = 0; p < m.getNumPresets(); ++p)
                    output << m.getPresetName (p) << "\n";

                continue;
            }
            else if (command == "print-scales")
            {
                for (const auto& scale : KTUserScales::getInstance().getScales())
                    output << (int) scale.id << " " << scale.name << "\n";

                continue;
            }
            else
            {
                errors << "unknown command: " << command << "\n";
                return false;
            }

            // Every other command takes one argument at least; assign takes two.
            i += command == "assign" ? 2 : 1;
        }

        return true;
    }
}
