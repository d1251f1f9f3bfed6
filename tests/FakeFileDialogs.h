#pragma once

#include "KTFileDialogs.h"

#include <memory>
#include <vector>

namespace zotune::test
{
    /** File dialogs that the test answers: each launch is recorded, and the test closes
        the latest dialog with the files a user would have chosen, or cancels it. A
        dialog its owner has deleted is abandoned: answering it calls nobody. */
    class FakeFileDialogs : public KTFileDialogs
    {
    public:
        struct Launched
        {
            Request request;
            Callback callback;
            bool abandoned = false;
            bool answered = false;
        };

        std::unique_ptr<Dialog> launch (const Request& request, Callback onClosed) override
        {
            auto record = std::make_shared<Launched>();
            record->request = request;
            record->callback = std::move (onClosed);
            launched.push_back (record);
            return std::make_unique<FakeDialog> (record);
        }

        /** The latest dialog launched (null when none was). */
        Launched* latest() const        { return launched.empty() ? nullptr : launched.back().get(); }
        int numLaunched() const         { return (int) launched.size(); }

        /** Closes the latest dialog with these files chosen; false when nobody was called. */
        bool choose (const juce::Array<juce::File>& files)
        {
            juce::Array<juce::URL> urls;

            for (const auto& f : files)
                urls.add (juce::URL (f));

            return answer (urls);
        }

        bool choose (const juce::File& file)    { return choose (juce::Array<juce::File> { file }); }
        bool cancel()                           { return answer ({}); }

    private:
        class FakeDialog : public Dialog
        {
        public:
            explicit FakeDialog (std::shared_ptr<Launched> r) : record (std::move (r)) {}
            ~FakeDialog() override      { record->abandoned = true; }

        private:
            std::shared_ptr<Launched> record;
        };

        bool answer (const juce::Array<juce::URL>& urls)
        {
            auto* l = latest();

            if (l == nullptr || l->abandoned || l->answered || ! l->callback)
                return false;

            l->answered = true;
            l->callback (urls);
            return true;
        }

        std::vector<std::shared_ptr<Launched>> launched;
    };
}
