#if ZOTUNE_HAS_UI

#include "KTScaleComboLAF.h"
#include "KTScalePopupItem.h"
#include "OtherCopy.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using zotune::test::MouseGesture;

namespace
{
    /** The scale combo's menu with a factory scale and a user scale, shown inside a
        parent component (no window needed), as the control panel builds it. */
    class ScalePopupItemTest : public ::testing::Test
    {
    public:
        const zotune::test::ScopedUserScales keptUserScales;
        zotune::test::ManagerHarness harness;
        KTScaleComboLAF laf;
        std::unique_ptr<juce::Component> parent = std::make_unique<juce::Component>();
        std::unique_ptr<juce::ComboBox> combo = std::make_unique<juce::ComboBox>();
        std::optional<int> chosen;
        uint16_t userScaleId = 0;

        void SetUp() override
        {
            // A menu places itself on a display, even inside a parent component.
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                GTEST_SKIP() << "needs a display (run under xvfb-run, as setup.sh does)";

            KTUserScales::getInstance().clear();
            harness.manager.saveUserScale ("Mine");
            ASSERT_EQ (KTUserScales::getInstance().size(), 1);
            userScaleId = KTUserScales::getInstance().getIdAt (0);
            harness.manager.getRiff (2).getScale().setType (userScaleId, true);

            parent->setBounds (0, 0, 600, 500);
            parent->setVisible (true);
            combo->setLookAndFeel (&laf);
            combo->setBounds (20, 20, 200, 30);
            parent->addAndMakeVisible (*combo);

            juce::PopupMenu menu;
            menu.setLookAndFeel (&laf);
            menu.addItem (4, "Minor");
            const auto shown = KTUserScales::getInstance().findScale (userScaleId);
            ASSERT_TRUE (shown.has_value());
            menu.addCustomItem (userScaleId, std::make_unique<KTScalePopupItem> (harness.manager, *shown, combo.get(), &laf),
                                nullptr, "Mine");
            menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (parent.get())
                                                          .withTargetComponent (combo.get())
                                                          .withStandardItemHeight (combo->getHeight()),
                                [this] (int result) { chosen = result; });

            // No message is pumped before the test acts: a menu closes itself at its first
            // timer tick when no window of the process has focus, which is always so here.
        }

        /** True when the platform closed the menu (no focused window) before the posted
            call could run; the test then cannot tell anything and is skipped. */
        bool menuClosedByThePlatform() const    { return chosen.has_value() && *chosen == 0; }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            zotune::test::drainMessages();

            if (combo != nullptr)
                combo->setLookAndFeel (nullptr);

            combo.reset();
            parent.reset();
            zotune::test::drainMessages();
        }

        KTScalePopupItem* findItem (juce::Component& c) const
        {
            if (auto* item = dynamic_cast<KTScalePopupItem*> (&c))
                return item;

            for (auto* child : c.getChildren())
                if (auto* item = findItem (*child))
                    return item;

            return nullptr;
        }

        KTScalePopupItem* item() const      { return parent != nullptr ? findItem (*parent) : nullptr; }

        /** A click at a point of the item, given in the item's coordinates. */
        void clickItemAt (juce::Point<int> p)
        {
            auto* i = item();
            ASSERT_NE (i, nullptr);
            MouseGesture (*parent).click (parent->getLocalPoint (i, p).toFloat());
        }

        void clickRemoveButton()
        {
            auto* i = item();
            ASSERT_NE (i, nullptr);
            clickItemAt (i->getRemoveButton().getBounds().getCentre());
        }

        bool scaleExists() const
        {
            KTPitchClassSet notes {};
            return KTUserScales::getInstance().getNotesForId (userScaleId, notes);
        }
    };
}

TEST_F (ScalePopupItemTest, APressOnTheEntryChoosesTheScale)
{
    auto* i = item();
    ASSERT_NE (i, nullptr);
    EXPECT_GT (i->getWidth(), i->getHeight());
    EXPECT_GT (i->getRemoveButton().getWidth(), 0);
    EXPECT_LE (i->getRemoveButton().getRight(), i->getWidth());

    clickItemAt ({ 10, i->getHeight() / 2 });
    zotune::test::pumpUntil ([this] { return chosen.has_value(); });
    EXPECT_EQ (chosen, std::optional<int> (userScaleId));
    EXPECT_TRUE (scaleExists());
}

TEST_F (ScalePopupItemTest, TheRemoveButtonRemovesTheScaleWhileTheMenuStaysOpen)
{
    int removed = 0;
    ASSERT_NE (item(), nullptr);
    item()->onRemoved = [&removed] { ++removed; };

    clickRemoveButton();
    EXPECT_NE (item(), nullptr);            // the press chose nothing: the menu is open
    zotune::test::drainMessages();

    if (menuClosedByThePlatform())
        GTEST_SKIP() << "the menu closed for want of a focused window before the removal ran";

    EXPECT_FALSE (scaleExists());
    EXPECT_EQ (removed, 1);
    EXPECT_FALSE (chosen.has_value());

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        EXPECT_EQ (harness.manager.getRiff (r).getScale().getType(), KTGlobal::defaultScaleId) << r;
}

/** A removal that cannot be saved (here a file-size limit, as a full disk) keeps the
    scale, leaves every riff's scale as it was, and says why. */
TEST_F (ScalePopupItemTest, ARemovalThatCannotBeSavedKeepsTheScaleAndSaysWhy)
{
    juce::StringArray told;
    ASSERT_NE (item(), nullptr);
    item()->onRemovalFailed = [&told] (const juce::String& text) { told.add (text); };
    item()->onRemoved = [&told] { told.add ("removed"); };

    {
        const zotune::test::ScopedFileSizeLimit limit (0);
        clickRemoveButton();
        zotune::test::drainMessages();
    }

    if (menuClosedByThePlatform())
        GTEST_SKIP() << "the menu closed for want of a focused window before the removal ran";

    EXPECT_TRUE (scaleExists());
    EXPECT_EQ (harness.manager.getRiff (2).getScale().getType(), userScaleId);
    EXPECT_EQ (told, juce::StringArray ({ "Could not save scales.xml: the file is larger than the system allows" }));
}

/** Another copy of the program removed the scale the entry shows and added one of its own
    (under an id an earlier version would have given again): the remove button removes
    nothing, leaves every riff's scale as it was, and says why. */
TEST_F (ScalePopupItemTest, TheRemoveButtonOfAScaleAnotherCopyRemovedLeavesTheFileAndSaysWhy)
{
    juce::StringArray told;
    ASSERT_NE (item(), nullptr);
    item()->onRemovalFailed = [&told] (const juce::String& text) { told.add (text); };
    item()->onRemoved = [&told] { told.add ("removed"); };

    zotune::test::OtherCopy::run ({ "remove-scale", juce::String (userScaleId), "add-scale", "Theirs" });
    const auto scalesFile = harness.manager.getScalesFile();
    const auto theirs = scalesFile.loadFileAsString();
    ASSERT_TRUE (theirs.contains ("Theirs"));

    clickRemoveButton();
    zotune::test::drainMessages();

    if (menuClosedByThePlatform())
        GTEST_SKIP() << "the menu closed for want of a focused window before the removal ran";

    EXPECT_EQ (scalesFile.loadFileAsString(), theirs);
    EXPECT_EQ (told, juce::StringArray ({ "The scale Mine was just changed by another copy of Zotune: nothing was removed" }));
    EXPECT_EQ (harness.manager.getRiff (2).getScale().getType(), userScaleId);
}

TEST_F (ScalePopupItemTest, ARemovalPostedBeforeTheMenuClosesDoesNothing)
{
    clickRemoveButton();
    juce::PopupMenu::dismissAllActiveMenus();
    zotune::test::drainMessages();

    EXPECT_TRUE (scaleExists());
    EXPECT_EQ (harness.manager.getRiff (2).getScale().getType(), userScaleId);
}

TEST_F (ScalePopupItemTest, ARemovalPostedBeforeThePanelGoesDoesNothing)
{
    clickRemoveButton();
    combo->setLookAndFeel (nullptr);
    combo.reset();
    zotune::test::drainMessages();

    EXPECT_TRUE (scaleExists());
}

#endif
