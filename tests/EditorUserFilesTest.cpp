#if ZOTUNE_HAS_UI

#include "KTEditor.h"
#include "KTProcessor.h"
#include "KTScalePopupItem.h"

#include "FakeMidiDevices.h"
#include "OtherCopy.h"
#include "ScopedFileModesHonoured.h"
#include "ScopedFileSizeLimit.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "VanishingWindowsTolerated.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

using zotune::test::MouseGesture;
using zotune::test::drainMessages;
using zotune::test::pumpUntil;

// What the user sees of the files every copy shares: a save that failed is told where
// they acted and where it can be read, for as long as it takes to read it; an unreadable
// file is told once where presets or user scales are chosen; what other copies saved
// shows when the user comes back to the editor, and a press acts on what it showed.

namespace
{
    juce::File storageFile (const char* name)   { return zotune::test::storageFolder().getChildFile (name); }

    class EditorUserFiles : public ::testing::Test
    {
    public:
        const zotune::test::ScopedUserScales keptUserScales;
        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<KTProcessor> processor;
        std::unique_ptr<KTEditor> editor;

        /** The clock notices are read on. It stands still unless a test moves it, so a
            notice that a test looks at right after the action cannot have run out on a
            slow machine. */
        std::shared_ptr<double> noticeClock = std::make_shared<double> (0.0);

        /** Made with the editor's window (showInWindow). */
        std::unique_ptr<zotune::test::VanishingWindowsTolerated> vanishingWindowsTolerated;

        void SetUp() override
        {
            KTUserScales::getInstance().clear();
        }

        void open()
        {
            processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
            editor = std::make_unique<KTEditor> (*processor);
            editor->getNoticeTip().clock = [clock = noticeClock] { return *clock; };
            editor->setVisible (true);
            drainMessages();
        }

        void TearDown() override
        {
            if (editor != nullptr)
                editor->removeFromDesktop();

            editor.reset();
            drainMessages();
            processor.reset();
            vanishingWindowsTolerated.reset();
        }

        KTManager& manager()    { return processor->getManager(); }

        juce::Point<float> centreOf (juce::Component& c) const
        {
            return editor->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat();
        }

        void click (juce::Component& c)
        {
            MouseGesture (*editor).click (centreOf (c));
        }

        void settle()
        {
            EXPECT_TRUE (pumpUntil ([this] { return ! editor->isSliding(); }, 5000));
            drainMessages();
        }

        void openPresetsPanel()
        {
            click (*editor->getHeader().presetsButton);
            settle();
        }

        /** Puts the editor in a window of its own, as the host or the program does. */
        void showInWindow()
        {
            if (vanishingWindowsTolerated == nullptr)
                vanishingWindowsTolerated = std::make_unique<zotune::test::VanishingWindowsTolerated>();

            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            drainMessages();
        }

        /** Puts the editor in a window of its own that opens out of reach of the display's
            own pointer: the test's pointer is to be the only one. Other tests share the
            display, and their windows appearing and going under that pointer would move it
            in and out of this window; a window that opened under it would hear it come in
            (late, on a loaded machine) in the middle of the test's own press, with no
            button down: the press would end there. */
        void showInWindowOutOfThePointersReach()
        {
            editor->setTopLeftPosition (-4000, -4000);
            showInWindow();
        }

        juce::Point<float> screenCentreOf (juce::Component& c) const
        {
            return c.getScreenBounds().getCentre().toFloat();
        }

        /** The pointer at a point of the screen, with these buttons down, as the window
            system tells the editor's window. */
        void pointerAt (juce::Point<float> screen, juce::ModifierKeys buttons = {})
        {
            auto* peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen), buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        void pointerClickAt (juce::Point<float> screen)
        {
            pointerAt (screen, juce::ModifierKeys::leftButtonModifier);
            pointerAt (screen);
        }

        juce::Point<float> outsideTheWindow() const
        {
            return editor->getScreenBounds().getBottomRight().toFloat() + juce::Point<float> (40.0f, 40.0f);
        }

        /** The riffs, and what goes with them into a preset. */
        juce::String riffsState()
        {
            juce::XmlElement state ("STATE");
            manager().saveStateToXml (&state, true);
            return state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }

        void showFastPresets()
        {
            click (editor->getPresetsToggle());
            settle();
        }

        /** A click on a fast-preset slot: the strip hears its buttons' presses as their
            mouse listener, and the notice tip every press, as the desktop's. */
        void clickSlot (int slot)
        {
            auto& strip = editor->getFastPresetsPanel();
            MouseGesture (*editor).alsoDeliverTo (editor->getNoticeTip()).alsoDeliverTo (strip)
                                  .click (centreOf (*strip.slotButtons[(size_t) slot]));
        }

        /** The same on a full disk (here a file-size limit). */
        void clickSlotOnAFullDisk (int slot)
        {
            const zotune::test::ScopedFileSizeLimit limit (0);
            clickSlot (slot);
        }

        /** The editor resized as a host or the window's corner does. */
        void resizeEditor (int width, int height)
        {
            editor->setSize (width, height);
            drainMessages();
        }
    };

    /** The notice shown lies under no other window of the program: a menu is a window of
        its own, above the editor's, and would hide a tip inside the editor. */
    ::testing::AssertionResult noticeCanBeRead (KTEditor& editor)
    {
        if (editor.getShownNotice().isEmpty())
            return ::testing::AssertionFailure() << "no notice is shown";

        const auto tip = editor.getNoticeTip().getScreenBounds();
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);

            if (window != nullptr && window != &editor && window->isVisible() && window->getScreenBounds().intersects (tip))
                return ::testing::AssertionFailure() << "the window \"" << window->getName() << "\" at "
                                                     << window->getScreenBounds().toString()
                                                     << " lies over the notice at " << tip.toString();
        }

        return ::testing::AssertionSuccess();
    }

    /** A menu's window shows. */
    bool aMenuShows()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible() && window->getName() == "menu")
                return true;

        return false;
    }

    /** The notice shows its whole text inside the editor: every character of it, in
        order, drawn inside the tip's frame, which lies inside the editor. */
    ::testing::AssertionResult wholeNoticeInside (KTEditor& editor)
    {
        auto& tip = editor.getNoticeTip();
        const auto text = editor.getShownNotice();

        if (text.isEmpty())
            return ::testing::AssertionFailure() << "no notice is shown";

        if (! editor.getLocalBounds().contains (tip.getBounds()))
            return ::testing::AssertionFailure() << "the tip at " << tip.getBounds().toString()
                                                 << " reaches out of the editor of " << editor.getLocalBounds().toString();

        const auto& glyphs = tip.getLaidOutText();
        const auto inside = tip.getLocalBounds().reduced (1).toFloat();     // within the frame
        juce::String drawn;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.begin()[i];
            drawn << juce::String::charToString (glyph.getCharacter());

            if (! glyph.isWhitespace() && ! inside.contains (glyph.getBounds()))
                return ::testing::AssertionFailure() << "\"" << juce::String::charToString (glyph.getCharacter())
                                                     << "\" (character " << i << ") is drawn at " << glyph.getBounds().toString()
                                                     << ", outside the tip's " << inside.toString() << " in a tip of "
                                                     << tip.getBounds().toString() << " in an editor of "
                                                     << editor.getLocalBounds().toString();
        }

        if (drawn != text)
            return ::testing::AssertionFailure() << "the tip draws \"" << drawn << "\" for \"" << text << "\"";

        return ::testing::AssertionSuccess();
    }

    /** The height of the notice's letters, in pixels. */
    float noticeTextHeight (KTEditor& editor)
    {
        const auto& glyphs = editor.getNoticeTip().getLaidOutText();
        return glyphs.getNumGlyphs() > 0 ? glyphs.begin()->getBounds().getHeight() : 0.0f;
    }

    /** The notice lies beside its control, level with it and close to it, and covers it
        not. */
    ::testing::AssertionResult noticeBesideItsControl (KTEditor& editor)
    {
        auto* control = editor.getShownNoticeControl();

        if (control == nullptr)
            return ::testing::AssertionFailure() << "no notice is shown";

        const auto tip = editor.getNoticeTip().getBounds();
        const auto at = editor.getLocalArea (control, control->getLocalBounds());
        const auto near = juce::roundToInt (2.0f * noticeTextHeight (editor));

        if (tip.intersects (at) || ! tip.expanded (near, 0).intersects (at) || std::abs (tip.getCentreY() - at.getCentreY()) > 1)
            return ::testing::AssertionFailure() << "the tip at " << tip.toString() << " is not beside its control at "
                                                 << at.toString() << " in an editor of " << editor.getLocalBounds().toString();

        return ::testing::AssertionSuccess();
    }
}

//==============================================================================
/** A save that cannot be completed (here a file-size limit, as a nearly full disk) is
    told at the control the user used, with the file and the reason; nothing is listed
    as saved. */
TEST_F (EditorUserFiles, AFailedSaveIsToldWhereTheUserActed)
{
    open();

    struct Case
    {
        const char* what;
        const char* file;
        std::function<void (EditorUserFiles&)> prepare;
        std::function<juce::Component& (KTEditor&)> control;
        std::function<void (EditorUserFiles&)> act;
        std::function<void (EditorUserFiles&)> expectNothingSaved;
    };

    const Case cases[] = {
        { "Save in the presets panel", "presets.xml",
          [] (EditorUserFiles& t)
          {
              t.openPresetsPanel();
              t.editor->getPresetsPanel().nameField.setText ("Mine", false);
          },
          [] (KTEditor& e) -> juce::Component& { return e.getPresetsPanel().saveButton; },
          [] (EditorUserFiles& t) { t.click (t.editor->getPresetsPanel().saveButton); },
          [] (EditorUserFiles& t)
          {
              EXPECT_EQ (t.manager().getNumPresets(), 0);
              EXPECT_EQ (t.editor->getExtraPanelState(), KTEditor::presetsOpen);   // still open on what failed
          } },
        { "a free fast-preset slot", "presets.xml",
          [] (EditorUserFiles& t) { t.click (t.editor->getPresetsToggle()); t.settle(); },
          [] (KTEditor& e) -> juce::Component& { return *e.getFastPresetsPanel().slotButtons[2]; },
          [] (EditorUserFiles& t)
          {
              // The strip hears its buttons' presses as their mouse listener.
              auto& strip = t.editor->getFastPresetsPanel();
              MouseGesture (*t.editor).alsoDeliverTo (strip).click (t.centreOf (*strip.slotButtons[2]));
          },
          [] (EditorUserFiles& t)
          {
              EXPECT_EQ (t.manager().getNumPresets(), 0);
              EXPECT_EQ (t.editor->getFastPresetsPanel().slotButtons[2]->getButtonText(), KTPresetButton::freeSlotText);
          } },
        { "Save in the user-scale popup", "scales.xml",
          [] (EditorUserFiles& t)
          {
              t.editor->getControlPanel().scaleCombo->setSelectedId (KTControlPanel::saveNewScaleId, juce::sendNotificationSync);
              t.settle();
              t.editor->getUserScalePanel().textField.setText ("Mine", true);
          },
          [] (KTEditor& e) -> juce::Component& { return *e.getControlPanel().scaleCombo; },
          [] (EditorUserFiles& t) { t.click (t.editor->getUserScalePanel().confirmButton); },
          [] (EditorUserFiles& t)
          {
              EXPECT_EQ (KTUserScales::getInstance().size(), 0);
              EXPECT_EQ (t.manager().getSelectedSequencer().getScale().getType(), KTGlobal::defaultScaleId);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare (*this);

        {
            const zotune::test::ScopedFileSizeLimit limit (0);
            c.act (*this);
        }

        EXPECT_EQ (editor->getShownNotice(),
                   "Could not save " + juce::String (c.file) + ": the file is larger than the system allows");
        EXPECT_EQ (editor->getShownNoticeControl(), &c.control (*editor));
        c.expectNothingSaved (*this);

        if (editor->getExtraPanelState() != KTEditor::noExtraPanel)
            click (editor->getMask());

        settle();
    }
}

/** A scales.xml that has given every scale id (here one that says so of itself, as a
    hand edit may): "Save" in the user-scale popup adds nothing and says why at the scale
    menu, where the scale would have been chosen. */
TEST_F (EditorUserFiles, AScaleThatFindsNoIdLeftIsToldAtTheScaleMenu)
{
    ASSERT_TRUE (storageFile ("scales.xml").getParentDirectory().createDirectory());
    ASSERT_TRUE (storageFile ("scales.xml").replaceWithText (
        "<KobaltoneZotune_Scales highest-id=\"65535\"><Scale id=\"58\" name=\"Mine\"><I>0</I></Scale></KobaltoneZotune_Scales>"));
    open();

    editor->getControlPanel().scaleCombo->setSelectedId (KTControlPanel::saveNewScaleId, juce::sendNotificationSync);
    settle();
    editor->getUserScalePanel().textField.setText ("More", true);
    click (editor->getUserScalePanel().confirmButton);

    EXPECT_EQ (editor->getShownNotice(), "Could not add the scale More: every scale id from 58 to 65535 has been given, "
                                         "and none is given twice, so that presets and projects keep their own scales");
    EXPECT_EQ (editor->getShownNoticeControl(), editor->getControlPanel().scaleCombo.get());
    EXPECT_EQ (KTUserScales::getInstance().size(), 1);
    EXPECT_EQ (manager().getSelectedSequencer().getScale().getType(), KTGlobal::defaultScaleId);
}

/** The drag of the bottom panel's export button hands over nothing when its file cannot
    be written, and says why at the button. */
TEST_F (EditorUserFiles, AMidiFileThatCannotBeWrittenForADragIsToldAtTheButton)
{
    open();
    auto* button = editor->getBottomPanel().midiExportButton.get();
    ASSERT_NE (button, nullptr);

    manager().getRiff (0).setStep (0, KTStep { true, true, 63, 100, 80, 1 });
    std::vector<juce::File> dragged;
    button->exportFolder = zotune::test::storageFolder().getSiblingFile ("exports");
    button->startExternalDrag = [&] (const juce::File& f) { dragged.push_back (f); return true; };

    {
        const zotune::test::ScopedFileSizeLimit limit (0);
        MouseGesture (*editor).dragFromTo (centreOf (*button), centreOf (*button).translated (0.0f, -60.0f));
    }

    EXPECT_TRUE (dragged.empty());
    EXPECT_TRUE (editor->getShownNotice().startsWith ("Could not save Zotune Riff 1")) << editor->getShownNotice();
    EXPECT_EQ (editor->getShownNoticeControl(), button);
    button->exportFolder.deleteRecursively();
}

//==============================================================================
/** A notice shows all it says at every size of the editor, in its proportions: in lines
    within the editor (a path, one long word, broken between letters), never cut short
    and never past the editor's edges, beside the control it is about where there is
    room. */
TEST_F (EditorUserFiles, ANoticeShowsItsWholeTextAtEverySizeOfTheEditor)
{
    open();
    showFastPresets();

    const juce::String changed ("Fast preset 2 was just changed by another copy of Zotune: nothing was loaded");
    const auto keptAs = "Could not read scales.xml: it is kept as "
                      + storageFile ("scales.xml.bak").getFullPathName().replace (" ", "_") + "_and_a_little_more";

    struct Case
    {
        const char* what;
        std::function<juce::Component& (KTEditor&)> control;
        juce::String text;
    };

    const Case cases[] = {
        { "a fast slot on the left", [] (KTEditor& e) -> juce::Component& { return *e.getFastPresetsPanel().slotButtons[1]; }, changed },
        { "a fast slot on the right", [] (KTEditor& e) -> juce::Component& { return *e.getFastPresetsPanel().slotButtons[14]; }, changed },
        { "the scale menu, a long path", [] (KTEditor& e) -> juce::Component& { return *e.getControlPanel().scaleCombo; }, keptAs },
        { "the export button", [] (KTEditor& e) -> juce::Component& { return *e.getBottomPanel().midiExportButton; },
          "Could not save Zotune Riff 1.mid: the file is larger than the system allows" },
    };

    struct Size { int width, height; bool roomBeside; };
    const Size sizes[] = { { 256, 192, false }, { 512, 384, true }, { 1024, 768, true }, { 2048, 1536, true },
                           { 3072, 2304, true } };   // the largest the editor is made

    for (const auto& c : cases)
    {
        float previousHeight = 0.0f;
        int previousWidth = 0;

        for (const auto size : sizes)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (size.width) + " x " + juce::String (size.height));
            resizeEditor (size.width, size.height);
            editor->showNotice (c.control (*editor), c.text);

            EXPECT_TRUE (wholeNoticeInside (*editor));

            if (size.roomBeside)
            {
                EXPECT_TRUE (noticeBesideItsControl (*editor));
            }

            // The letters grow with the editor, as all its text does.
            const auto height = noticeTextHeight (*editor);

            if (previousHeight > 0.0f)
            {
                EXPECT_NEAR (height / previousHeight, (float) size.width / (float) previousWidth, 0.2f);
            }

            previousHeight = height;
            previousWidth = size.width;
            editor->getNoticeTip().hide();
        }
    }

    // What a user sees after a "+" on a full disk, at the smallest size a host opens.
    resizeEditor (512, 384);
    clickSlotOnAFullDisk (1);
    EXPECT_EQ (editor->getShownNotice(), "Could not save presets.xml: the file is larger than the system allows");
    EXPECT_TRUE (wholeNoticeInside (*editor));
    EXPECT_TRUE (noticeBesideItsControl (*editor));
}

/** A notice stays beside its control while the editor is resized or laid out again:
    the control moves with the layout, and the notice with it. */
TEST_F (EditorUserFiles, ANoticeFollowsItsControlWhenTheEditorIsResized)
{
    open();
    showFastPresets();
    auto& slot = *editor->getFastPresetsPanel().slotButtons[2];
    clickSlotOnAFullDisk (2);
    ASSERT_EQ (editor->getShownNoticeControl(), &slot);
    ASSERT_TRUE (noticeBesideItsControl (*editor));

    struct Size { int width, height; };

    for (const auto size : { Size { 512, 384 }, Size { 2048, 1536 }, Size { 800, 600 }, Size { 1024, 768 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        resizeEditor (size.width, size.height);

        EXPECT_EQ (editor->getShownNoticeControl(), &slot);
        EXPECT_TRUE (noticeBesideItsControl (*editor));
        EXPECT_TRUE (wholeNoticeInside (*editor));
    }

    // Laid out again at the same size (a host that sets the size it has).
    const auto before = editor->getNoticeTip().getBounds();
    editor->resized();
    EXPECT_EQ (editor->getNoticeTip().getBounds(), before);
}

/** A notice that a later action of the user made past goes at once, read or not: a save,
    load or choice that went through. An action that says nothing about the files leaves
    it its reading time. */
TEST_F (EditorUserFiles, ANoticeGivesWayWhenALaterActionOfTheUserSucceeds)
{
    const juce::String diskFull ("Could not save presets.xml: the file is larger than the system allows");

    struct Case
    {
        const char* what;
        std::function<void (EditorUserFiles&)> fail;
        std::function<void (EditorUserFiles&)> then;
        bool gone;
    };

    const Case cases[] = {
        { "\"+\" on slot 2 failed, then \"+\" on slot 6 saved",
          [] (EditorUserFiles& t) { t.clickSlotOnAFullDisk (1); },
          [] (EditorUserFiles& t)
          {
              t.clickSlot (5);
              EXPECT_EQ (t.editor->getFastPresetsPanel().slotButtons[5]->getButtonText(), "6");
          },
          true },
        { "\"+\" on slot 2 failed, then a used slot loaded",
          [] (EditorUserFiles& t)
          {
              ASSERT_TRUE (t.manager().savePreset ("Mine").wasOk());
              ASSERT_TRUE (t.manager().setAssignedFastPresetForPreset (t.manager().findPresetIndex ("Mine"), 9).wasOk());
              drainMessages();
              t.clickSlotOnAFullDisk (1);
          },
          [] (EditorUserFiles& t)
          {
              t.clickSlot (9);
              EXPECT_EQ (t.manager().getLoadedFastPreset(), 9);
          },
          true },
        { "Save in the presets panel failed, then saved",
          [] (EditorUserFiles& t)
          {
              t.openPresetsPanel();
              t.editor->getPresetsPanel().nameField.setText ("Mine", false);
              const zotune::test::ScopedFileSizeLimit limit (0);
              t.click (t.editor->getPresetsPanel().saveButton);
          },
          [] (EditorUserFiles& t)
          {
              t.click (t.editor->getPresetsPanel().saveButton);
              EXPECT_EQ (t.manager().getNumPresets(), 1);
          },
          true },
        { "\"+\" on slot 2 failed, then a scale chosen in the menu",
          [] (EditorUserFiles& t) { t.clickSlotOnAFullDisk (1); },
          [] (EditorUserFiles& t)
          {
              // What the combo does with the item its menu returns.
              t.editor->getControlPanel().scaleCombo->setSelectedId (7, juce::sendNotificationSync);
              EXPECT_EQ (t.manager().getSelectedSequencer().getScale().getType(), 7);
          },
          true },
        { "\"+\" on slot 2 failed, then the dice",
          [] (EditorUserFiles& t) { t.clickSlotOnAFullDisk (1); },
          [] (EditorUserFiles& t) { t.click (*t.editor->getControlPanel().diceButton); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();

        for (const auto& f : zotune::test::storageFolder().findChildFiles (juce::File::findFiles, false, "presets.xml*"))
            f.deleteFile();

        open();
        showFastPresets();

        // The clock stands still: the notice is being read throughout.
        *noticeClock = 0.0;
        c.fail (*this);
        ASSERT_EQ (editor->getShownNotice(), diskFull);

        c.then (*this);
        drainMessages();

        EXPECT_EQ (editor->getShownNotice(), c.gone ? juce::String() : diskFull);
    }
}

/** An unreadable scales.xml is told by the press on the scale menu that would have opened
    it, and that whole press (held a moment, as a user's is, then released) opens no menu
    over what it told; the next press opens it. */
TEST_F (EditorUserFiles, APressOnTheScaleMenuThatTellsOpensNoMenu)
{
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    ASSERT_TRUE (zotune::test::storageFolder().createDirectory());
    ASSERT_TRUE (storageFile ("scales.xml").replaceWithText ("<KobaltoneZotune_Scales/>"));
    ASSERT_EQ (::chmod (storageFile ("scales.xml").getFullPathName().toRawUTF8(), 0), 0);

    {
        // Root reads a file of mode 000: this thread, where the manager reads, may not.
        const zotune::test::ScopedFileModesHonoured asAnyUser;
        ASSERT_TRUE (asAnyUser.isInForce());

        open();
        showInWindowOutOfThePointersReach();
        editor->toFront (true);
        drainMessages();

        auto& scaleMenu = *editor->getControlPanel().scaleCombo;
        const auto at = screenCentreOf (scaleMenu);
        const auto aMoment = [] { pumpUntil ([] { return false; }, 250); };

        pointerAt (at);
        pointerAt (at, juce::ModifierKeys::leftButtonModifier);
        aMoment();
        pointerAt (at);
        aMoment();

        const auto told = editor->getShownNotice();
        EXPECT_EQ (told, "Could not read scales.xml: permission denied");
        EXPECT_EQ (editor->getShownNoticeControl(), &scaleMenu);
        EXPECT_FALSE (scaleMenu.isPopupActive());
        EXPECT_FALSE (aMenuShows());
        EXPECT_TRUE (noticeCanBeRead (*editor));

        // The press that told is no click after it: with nothing else done, the notice
        // stays past its reading time.
        *noticeClock = KTNoticeTip::readingTimeMs (told) + 1.0;
        aMoment();
        EXPECT_EQ (editor->getShownNotice(), told);

        // The next press asks for the menu, as a press on a combo does, and the menu opens
        // once the press has gone through. (The platform closes a menu at once while
        // another program's window has the focus, which other tests on a shared display
        // may take.)
        pointerAt (at, juce::ModifierKeys::leftButtonModifier);
        EXPECT_TRUE (scaleMenu.isPopupActive());
        EXPECT_TRUE (pumpUntil ([&] { return aMenuShows() || ! scaleMenu.isPopupActive(); }));
        pointerAt (at);
        scaleMenu.hidePopup();
        drainMessages();
    }

    ::chmod (storageFile ("scales.xml").getFullPathName().toRawUTF8(), 0644);
}

//==============================================================================
/** presets.xml and scales.xml that could not be read at start are told once: in the
    presets panel as it opens, and at the scale menu as the user opens it to choose a
    scale, with where each unreadable file is kept. */
TEST_F (EditorUserFiles, AnUnreadableFileIsToldOnceWhereItsContentIsChosen)
{
    // The scale menu is a window of its own, placed on a display.
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    ASSERT_TRUE (zotune::test::storageFolder().createDirectory());
    ASSERT_TRUE (storageFile ("presets.xml").replaceWithText ("<KobaltoneZotune_Presets><Preset"));
    ASSERT_TRUE (storageFile ("scales.xml").replaceWithText ("<KobaltoneZotune_Scales><Scale id="));
    open();

    auto& panel = editor->getPresetsPanel();
    EXPECT_FALSE (panel.fileNotice.isVisible());

    openPresetsPanel();
    EXPECT_TRUE (panel.fileNotice.isVisible());
    EXPECT_EQ (panel.fileNotice.getText(),
               "Could not read presets.xml: it is kept as " + storageFile ("presets.xml.bak").getFullPathName());
    EXPECT_TRUE (panel.getLocalBounds().contains (panel.fileNotice.getBounds()));

    // Told once: the next opening shows the list alone.
    click (editor->getMask());
    settle();
    ASSERT_EQ (editor->getExtraPanelState(), KTEditor::noExtraPanel);
    openPresetsPanel();
    EXPECT_FALSE (panel.fileNotice.isVisible());
    click (editor->getMask());
    settle();

    // The menu opens (a press on the combo opens it once the press has gone through):
    // the notice is told at the combo, with no menu over it.
    auto& scaleMenu = *editor->getControlPanel().scaleCombo;
    scaleMenu.showPopup();
    EXPECT_EQ (editor->getShownNotice(),
               "Could not read scales.xml: it is kept as " + storageFile ("scales.xml.bak").getFullPathName());
    EXPECT_EQ (editor->getShownNoticeControl(), &scaleMenu);
    EXPECT_TRUE (noticeCanBeRead (*editor));
    scaleMenu.hidePopup();
    editor->getNoticeTip().hide();
    drainMessages();

    scaleMenu.showPopup();
    EXPECT_TRUE (editor->getShownNotice().isEmpty());
    EXPECT_TRUE (scaleMenu.isPopupActive());
    scaleMenu.hidePopup();
    drainMessages();
}

/** A user scale whose removal cannot be saved (here a file-size limit, as a full disk)
    stays listed, and the failure is told at the scale menu where it can be read: no
    menu opens again over it. */
TEST_F (EditorUserFiles, AFailedRemovalInTheScaleMenuIsToldWhereItCanBeRead)
{
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    open();
    showInWindow();
    ASSERT_TRUE (manager().saveUserScale ("SA").wasOk());
    drainMessages();

    // The user works in this window: it has the focus, which keeps a menu of it open.
    editor->toFront (true);
    drainMessages();

    auto& scaleMenu = *editor->getControlPanel().scaleCombo;
    scaleMenu.showPopup();
    auto* entry = zotune::test::findInShownWindows<KTScalePopupItem>();
    ASSERT_NE (entry, nullptr);
    auto& menuWindow = *entry->getTopLevelComponent();
    auto& removeButton = entry->getRemoveButton();

    auto removalWasTried = false;

    {
        const zotune::test::ScopedFileSizeLimit limit (0);
        MouseGesture (menuWindow).click (menuWindow.getLocalArea (&removeButton, removeButton.getLocalBounds())
                                                   .getCentre().toFloat());
        drainMessages();
        removalWasTried = limit.getWritesPastTheLimit() > 0;
    }

    // What follows the failure (the list's clients hear of it) has run too.
    drainMessages();

    // The platform closes a menu when no window of the program has the focus, which the
    // windows of other programs on a shared display can take at any moment; the posted
    // removal then finds its menu gone and does nothing.
    if (! removalWasTried && ! scaleMenu.isPopupActive())
        GTEST_SKIP() << "the menu closed for want of a focused window before the removal ran";

    ASSERT_EQ (KTUserScales::getInstance().size(), 1);
    EXPECT_EQ (KTUserScales::getInstance().getScales().front().name, "SA");
    EXPECT_EQ (editor->getShownNotice(), "Could not save scales.xml: the file is larger than the system allows");
    EXPECT_EQ (editor->getShownNoticeControl(), &scaleMenu);
    EXPECT_TRUE (noticeCanBeRead (*editor));

    // The list shows the scale when the menu opens again.
    scaleMenu.showPopup();
    EXPECT_NE (zotune::test::findInShownWindows<KTScalePopupItem>(), nullptr);
    scaleMenu.hidePopup();
    drainMessages();
}

/** A failure told stays until the user has had time to read it: a click, or the pointer
    leaving the window, meanwhile takes it away only when that time is up. After it, the
    next click or the pointer leaving takes it away at once, and nothing else does. */
TEST_F (EditorUserFiles, AFailureStaysToldUntilTheUserHadTimeToReadIt)
{
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    open();
    showInWindowOutOfThePointersReach();
    showFastPresets();

    enum Move { nothing, clickBeside, pointerLeaves };

    struct Case
    {
        const char* what;
        Move move;
        bool whileReading;
    };

    const Case cases[] = {
        { "a click while it is read",         clickBeside,   true },
        { "the pointer leaving while it is read", pointerLeaves, true },
        { "a click after it was read",        clickBeside,   false },
        { "the pointer leaving after it was read", pointerLeaves, false },
        { "nothing",                          nothing,       false },
    };

    auto& strip = editor->getFastPresetsPanel();
    auto& slot = *strip.slotButtons[3];
    const auto besideTheSlots = strip.getScreenBounds().toFloat().getTopLeft() + juce::Point<float> (4.0f, 4.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        *noticeClock = 0.0;
        pointerAt (screenCentreOf (slot));

        {
            // "+" saves into the slot at once; the file is full.
            const zotune::test::ScopedFileSizeLimit limit (0);
            pointerClickAt (screenCentreOf (slot));
        }

        const auto told = editor->getShownNotice();
        ASSERT_EQ (told, "Could not save presets.xml: the file is larger than the system allows");
        const auto readingTime = KTNoticeTip::readingTimeMs (told);
        EXPECT_GE (readingTime, 2000.0);

        if (! c.whileReading)
            *noticeClock = readingTime + 1.0;

        if (c.move == clickBeside)
            pointerClickAt (besideTheSlots);
        else if (c.move == pointerLeaves)
            pointerAt (outsideTheWindow());

        // The tip looks at the pointer and the clock several times.
        pumpUntil ([] { return false; }, 400);

        if (c.move == nothing)
        {
            EXPECT_EQ (editor->getShownNotice(), told);
            editor->getNoticeTip().hide();
            continue;
        }

        if (c.whileReading)
        {
            EXPECT_EQ (editor->getShownNotice(), told) << "taken away before it could be read";
            *noticeClock = readingTime + 1.0;
        }

        EXPECT_TRUE (pumpUntil ([this] { return editor->getShownNotice().isEmpty(); }, 5000));
    }
}

/** A press on a fast-preset slot acts on what the slot showed when the user pressed it.
    Another copy of the program changed the slot meanwhile, and the editor takes that in
    as the user comes back to it, with the very press (the file is read in the background
    and taken in before the release): nothing is loaded over the user's riffs (a preset
    load makes no undo step) and nothing is saved, the slot shows what it holds now, and
    the user is told at the slot. */
TEST_F (EditorUserFiles, APressOnAFastSlotActsOnWhatItShowedWhenAnotherCopyChangedIt)
{
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    struct Case
    {
        const char* what;
        bool slotUsedHere;                   // "Mine" is in slot 1 (the button "2")
        juce::StringArray otherCopy;
        juce::String slotTextAfter;
        juce::String told;
    };

    const juce::String changed = "Fast preset 2 was just changed by another copy of Zotune: ";

    const Case cases[] = {
        { "a free slot that another copy filled", false,
          { "save-preset", "Theirs", "assign", "Theirs", "1" }, "2", changed + "nothing was saved" },
        { "a used slot that another copy gave another preset", true,
          { "save-preset", "Theirs", "assign", "Theirs", "1" }, "2", changed + "nothing was loaded" },
        { "a used slot whose preset another copy moved", true,
          { "assign", "Mine", "4" }, KTPresetButton::freeSlotText, changed + "nothing was loaded" },
    };

    enum Return { windowToFront, pointerEntersWithThePress };

    for (const auto way : { windowToFront, pointerEntersWithThePress })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (way == windowToFront ? ", the window comes to the front"
                                                                       : ", the pointer comes in with the press"));
            TearDown();

            for (const auto& f : zotune::test::storageFolder().findChildFiles (juce::File::findFiles, false, "presets.xml*"))
                f.deleteFile();

            open();
            showInWindowOutOfThePointersReach();
            showFastPresets();
            auto& slot = *editor->getFastPresetsPanel().slotButtons[1];

            if (c.slotUsedHere)
            {
                ASSERT_TRUE (manager().savePreset ("Mine").wasOk());
                ASSERT_TRUE (manager().setAssignedFastPresetForPreset (manager().findPresetIndex ("Mine"), 1).wasOk());
            }

            // The user rolls the dice (their riffs saved nowhere) and rests the pointer on
            // the slot, or leaves the window.
            click (*editor->getControlPanel().diceButton);
            drainMessages();
            pointerAt (way == windowToFront ? screenCentreOf (slot) : outsideTheWindow());
            drainMessages();
            const auto shownText = slot.getButtonText();
            const auto riffsBefore = riffsState();

            // No message is pumped between the other copy's save and the press.
            zotune::test::OtherCopy::run (c.otherCopy);
            const auto fileBefore = manager().getPresetsFile().loadFileAsString();
            ASSERT_EQ (slot.getButtonText(), shownText);

            if (way == windowToFront)
                editor->getPeer()->handleBroughtToFront();

            const auto slotBeforeTheTakeIn = manager().getFastPresetName (1);
            const auto pressedAt = juce::Time::getMillisecondCounterHiRes();
            pointerAt (screenCentreOf (slot), juce::ModifierKeys::leftButtonModifier);
            EXPECT_TRUE (pumpUntil ([&] { return manager().getFastPresetName (1) != slotBeforeTheTakeIn; }));
            const auto heldMs = juce::Time::getMillisecondCounterHiRes() - pressedAt;
            pointerAt (screenCentreOf (slot));
            drainMessages();

            EXPECT_EQ (riffsState(), riffsBefore);
            EXPECT_EQ (manager().getPresetsFile().loadFileAsString(), fileBefore);
            EXPECT_EQ (slot.getButtonText(), c.slotTextAfter);

            // A loaded machine can take the read in only after the press was held long
            // enough to save over the slot: that save is refused in the same way.
            if (heldMs < KTFastPresetsPanel::longPressMs)
                EXPECT_EQ (editor->getShownNotice(), c.told);
            else
                EXPECT_TRUE (editor->getShownNotice() == c.told || editor->getShownNotice() == changed + "nothing was saved")
                    << editor->getShownNotice();

            EXPECT_EQ (editor->getShownNoticeControl(), &slot);
        }
    }
}

//==============================================================================
/** What another copy of the program saved meanwhile shows when the user comes back to
    an open editor: its window brought to the front, or the pointer entering it. */
TEST_F (EditorUserFiles, WhatAnotherCopySavedShowsWhenTheUserComesBackToTheEditor)
{
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    open();
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto slotText = [this] (int slot) { return editor->getFastPresetsPanel().slotButtons[(size_t) slot]->getButtonText(); };

    // No message is pumped between the other copy's save and the user's return: the
    // window's own events (its mapping is a bring-to-front too) wait until then.
    zotune::test::OtherCopy::run ({ "save-preset", "From the host", "assign", "From the host", "4" });
    ASSERT_EQ (manager().getNumPresets(), 0);
    ASSERT_EQ (slotText (4), KTPresetButton::freeSlotText);

    // The presets file is read off the message thread, and taken in by a later message.
    peer->handleBroughtToFront();
    EXPECT_TRUE (pumpUntil ([this] { return manager().getNumPresets() == 1; }));
    drainMessages();
    EXPECT_EQ (slotText (4), "5");

    zotune::test::OtherCopy::run ({ "save-preset", "Later", "add-scale", "Their scale" });
    ASSERT_EQ (manager().getNumPresets(), 1);

    pointerAt (editor->getScreenBounds().getCentre().toFloat());
    EXPECT_EQ (KTUserScales::getInstance().size(), 1);
    EXPECT_TRUE (pumpUntil ([this] { return manager().getNumPresets() == 2; }));
    drainMessages();

    // The presets panel lists them as it opens.
    openPresetsPanel();
    EXPECT_EQ (editor->getPresetsPanel().getNumRows(), 2);
}

#endif
