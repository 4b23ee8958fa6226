/*
 * Drives the popup controller through its buttons, keys, clicks on the dimmed area and direct
 * calls, and checks the number each popup reports, which popups stay open and where they are laid
 * out. The fixture opens popups with a callback that appends to a shared results vector, and the
 * tests read it through copies made on the message thread. Button clicks and calls from worker
 * threads take effect later, so such tests wait for the result and then drain the message queue
 * before they check that nothing more arrived.
 */
#include "OVPopupController.h"

#include "support/ComponentImage.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Popup = OVPopupController::Popup;

/** A 1000 x 750 editor stand-in with the controller covering it, as the editor lays it out. */
struct Host
{
    // The editor gets its size first, because the controller copies its bounds. The controller is
    // added hidden and has to show itself when a popup opens.
    Host()
    {
        editor.setSize (1000, 750);
        editor.addChildComponent (controller);
        controller.setBounds (editor.getLocalBounds());
    }

    // Declared before the controller, so the controller is destroyed first and leaves a parent
    // that still exists.
    juce::Component editor;
    OVPopupController controller;
};

class PopupControllerTest : public testing::Test
{
protected:
    /** Opens a popup on the message thread; its result is appended to results. */
    void open (OVPopupType type, const juce::String& text = {}, OVPopupController::Progress progress = {})
    {
        test::runOnMessageThread ([&]
                                  { host->controller.addPopupMessage (type, text, recorder(), progress); });
    }

    // The callback holds a pointer to the fixture. As results is destroyed before host, this
    // relies on the controller not calling back for popups that are still open when it is
    // destroyed.
    std::function<void (int)> recorder()
    {
        return [this] (int result)
        { results.push_back (result); };
    }

    // Popups are kept oldest first, so the last is the newest. Call it on the message thread and
    // only while a popup is open; the reference is good until that popup closes.
    Popup& newest() const { return *host->controller.getPopups().back(); }

    size_t numPopups() const
    {
        // The lambda writes to a local by reference, which works because runOnMessageThread
        // returns only after it has run.
        size_t n = 0;
        test::runOnMessageThread ([&]
                                  { n = host->controller.getPopups().size(); });
        return n;
    }

    std::vector<int> getResults() const
    {
        std::vector<int> copy;
        test::runOnMessageThread ([&]
                                  { copy = results; });
        return copy;
    }

    // Looks at direct children only and needs the exact caption. It returns null when none
    // matches, and the tests use the result without checking, so a changed caption must be changed
    // in the tests too.
    static OVTextButton* findButton (Popup& popup, const juce::String& caption)
    {
        for (auto* child : popup.getChildren())
            if (auto* button = dynamic_cast<OVTextButton*> (child); button != nullptr && button->getButtonText() == caption)
                return button;

        return nullptr;
    }

    // Captions come in child order, not in order of position on screen. The library transfer popup
    // gives CANCEL, YES, NO although CANCEL is laid out at the right.
    static juce::StringArray captions (Popup& popup)
    {
        juce::StringArray result;

        for (auto* child : popup.getChildren())
            if (auto* button = dynamic_cast<OVTextButton*> (child))
                result.add (button->getButtonText());

        return result;
    }

    /** Runs action on the message thread, then waits until a result arrives and all is settled. */
    std::vector<int> resultOf (const std::function<void()>& action)
    {
        // The count is taken before the action, so results left by earlier popups cannot end the
        // wait.
        const auto before = getResults().size();
        test::runOnMessageThread (action);
        EXPECT_TRUE (test::waitUntil ([&]
                                      { return results.size() > before; }));
        // Lets a late second callback arrive before the results are copied, so that a popup
        // reporting twice would be seen.
        test::drainMessageQueue();
        return getResults();
    }

    void clickDimmedArea()
    {
        // Calls the handler directly with a hand-made event, so no window or real mouse is needed.
        // The point (10, 10) is outside the popups, which are centred and start at x = 250 in the
        // 1000 px wide editor.
        auto& c = host->controller;
        const juce::Point<float> where (10.0f, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        c.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, where, now, 1, false));
    }

    test::MessageThreadOwned<Host> host;
    std::vector<int> results; // message thread only
};
} // namespace

// Presses a button of one popup kind after another. YES reports 1, NO and OK report 0 and CANCEL
// reports -1, but the pack removal popup numbers its choices differently: deleting the samples and
// presets too is 0, and removing only the pack is 1.
TEST_F (PopupControllerTest, ButtonsOfEveryKindReportTheirResults)
{
    struct Case
    {
        OVPopupType type;
        juce::StringArray buttons;
        const char* pressed;
        int result;
    };

    // Button lists are in child order, as captions() returns them. The last entry casts a bare
    // number to the type and expects the single OK button.
    const Case cases[] = {
        { OVPopupType::presetLoadError, { "OK" }, "OK", 0 },
        { OVPopupType::confirmPresetDelete, { "YES", "NO" }, "YES", 1 },
        { OVPopupType::confirmPresetDelete, { "YES", "NO" }, "NO", 0 },
        { OVPopupType::confirmLibraryTransfer, { "CANCEL", "YES", "NO" }, "CANCEL", -1 },
        { OVPopupType::confirmLibraryTransfer, { "CANCEL", "YES", "NO" }, "NO", 0 },
        { OVPopupType::confirmPackRemove, { "DELETE IMPORTED SAMPLES + USER PRESETS", "REMOVE ONLY PACK", "CANCEL" }, "DELETE IMPORTED SAMPLES + USER PRESETS", 0 },
        { OVPopupType::confirmPackRemove, { "DELETE IMPORTED SAMPLES + USER PRESETS", "REMOVE ONLY PACK", "CANCEL" }, "REMOVE ONLY PACK", 1 },
        { OVPopupType::confirmPackRemove, { "DELETE IMPORTED SAMPLES + USER PRESETS", "REMOVE ONLY PACK", "CANCEL" }, "CANCEL", -1 },
        { OVPopupType::libraryTransferProgress, { "CANCEL" }, "CANCEL", -1 },
        { (OVPopupType) 24, { "OK" }, "OK", 0 },
    };

    for (const auto& c : cases)
    {
        open (c.type, "x");
        test::runOnMessageThread ([&]
                                  { EXPECT_EQ (captions (newest()), c.buttons) << (int) c.type; });

        // triggerClick only posts the click, so the result is not there yet when the lambda
        // returns; resultOf waits for it.
        const auto got = resultOf ([&]
                                   { findButton (newest(), c.pressed)->triggerClick(); });
        // Results pile up over the whole loop, so only the last one belongs to this case.
        EXPECT_EQ (got.back(), c.result) << (int) c.type << " " << c.pressed;
        EXPECT_EQ (numPopups(), 0u);
    }

    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (host->controller.isVisible()); });
}

TEST_F (PopupControllerTest, ReturnAndEscapeReachTheirButtons)
{
    struct Case
    {
        OVPopupType type;
        int key;
        int result; // 99: the key does nothing
    };

    // Return confirms with 1. Escape picks the mildest answer the popup offers: -1 where there is
    // a CANCEL, otherwise 0 for NO or OK. A popup with only an OK button reacts to Escape but not
    // to Return.
    const Case cases[] = {
        { OVPopupType::confirmPresetOverwrite, juce::KeyPress::returnKey, 1 },
        { OVPopupType::confirmPresetOverwrite, juce::KeyPress::escapeKey, 0 },
        { OVPopupType::confirmLibraryTransfer, juce::KeyPress::escapeKey, -1 },
        { OVPopupType::confirmLibraryTransfer, juce::KeyPress::returnKey, 1 },
        { OVPopupType::packExportError, juce::KeyPress::escapeKey, 0 },
        { OVPopupType::confirmPackRemove, juce::KeyPress::escapeKey, -1 },
        { OVPopupType::libraryTransferProgress, juce::KeyPress::escapeKey, -1 },
        { OVPopupType::packExportError, juce::KeyPress::returnKey, 99 },
    };

    for (const auto& c : cases)
    {
        open (c.type);

        if (c.result == 99)
        {
            // Returning false tells JUCE that the key was not used, so it can be offered to other
            // components.
            test::runOnMessageThread ([&]
                                      { EXPECT_FALSE (newest().keyPressed (juce::KeyPress (c.key))); });
            test::drainMessageQueue();
            EXPECT_EQ (numPopups(), 1u);
            // The ignored key left the popup open, so it is closed directly; otherwise the next
            // case would open on top of it.
            test::runOnMessageThread ([&]
                                      { host->controller.closePopupMessage (c.type, 0); });
            continue;
        }

        const auto got = resultOf ([&]
                                   { EXPECT_TRUE (newest().keyPressed (juce::KeyPress (c.key))); });
        EXPECT_EQ (got.back(), c.result) << (int) c.type;
        EXPECT_EQ (numPopups(), 0u);
    }
}

// A click beside the popup gives the same result as Escape for the first three kinds. The progress
// popup differs: Escape cancels it with -1, but a stray click must not stop a running transfer.
TEST_F (PopupControllerTest, ClickOnTheDimmedAreaDismissesTheNewestPopup)
{
    open (OVPopupType::confirmPackRemove, "Pack");
    EXPECT_EQ (resultOf ([&]
                         { clickDimmedArea(); })
                   .back(),
               -1);

    open (OVPopupType::confirmPresetDelete, "Lead");
    EXPECT_EQ (resultOf ([&]
                         { clickDimmedArea(); })
                   .back(),
               0);

    open (OVPopupType::imageLoadError);
    EXPECT_EQ (resultOf ([&]
                         { clickDimmedArea(); })
                   .back(),
               0);

    open (OVPopupType::libraryTransferProgress);
    test::runOnMessageThread ([&]
                              { clickDimmedArea(); });
    // Nothing can be waited for when nothing should happen, so the queue is drained to give a
    // wrongly posted close the chance to show up.
    test::drainMessageQueue();
    EXPECT_EQ (numPopups(), 1u);
    // Three results come from the three popups dismissed above; the progress popup must not add a
    // fourth.
    EXPECT_EQ (getResults().size(), 3u);
}

TEST_F (PopupControllerTest, PopupsStackAndTheOlderOneStaysAfterTheNewerCloses)
{
    open (OVPopupType::presetSaveError, "A");
    open (OVPopupType::confirmPresetDelete, "B");

    test::runOnMessageThread ([&]
                              {
        auto& c = host->controller;
        // An ASSERT inside a lambda leaves only the lambda. It protects the indexing below, while
        // the test itself goes on after this call.
        ASSERT_EQ (c.getPopups().size(), 2u);
        EXPECT_TRUE (c.isVisible());
        EXPECT_EQ (c.getPopups()[0]->getBounds().getCentre(), c.getPopups()[1]->getBounds().getCentre());
        // JUCE paints children with a higher index later, so the newer popup lies in front. With
        // equal centres it would otherwise be hidden behind the older one.
        EXPECT_GT (c.getIndexOfChildComponent (c.getPopups()[1].get()), c.getIndexOfChildComponent (c.getPopups()[0].get())); });

    EXPECT_EQ (resultOf ([&]
                         { findButton (newest(), "YES")->triggerClick(); })
                   .back(),
               1);

    test::runOnMessageThread ([&]
                              {
        auto& c = host->controller;
        ASSERT_EQ (c.getPopups().size(), 1u);
        EXPECT_EQ (c.getPopups()[0]->getType(), OVPopupType::presetSaveError);
        EXPECT_TRUE (c.isVisible()); });
}

TEST_F (PopupControllerTest, ACallbackRunsOnceEvenWhenAKeyAndAClickBothCloseThePopup)
{
    open (OVPopupType::confirmPresetDelete, "Lead");
    // Both inputs arrive within one message-thread call, so no posted message can run between
    // them. The key comes first, so its 1 must be reported, and the click's 0 must not follow.
    test::runOnMessageThread ([&]
                              {
        newest().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        clickDimmedArea(); });

    ASSERT_TRUE (test::waitUntil ([&]
                                  { return ! results.empty(); }));
    test::drainMessageQueue();
    EXPECT_EQ (getResults(), std::vector<int> { 1 });
}

// The second popup is added while the first is still reporting its result. The controller must
// neither lose the new popup nor hide itself because the first one has closed.
TEST_F (PopupControllerTest, ACallbackMayOpenTheNextPopup)
{
    test::runOnMessageThread ([&]
                              { host->controller.addPopupMessage (OVPopupType::confirmPresetOverwrite, "Lead", [this] (int result)
                                                                  {
            results.push_back (result);
            host->controller.addPopupMessage (OVPopupType::presetSaveError, "Lead", recorder(), {}); },
                                                                  {}); });

    // The returned results are not needed; the call serves to wait until the callback has run and
    // the first popup is gone.
    resultOf ([&]
              { findButton (newest(), "YES")->triggerClick(); });

    test::runOnMessageThread ([&]
                              {
        ASSERT_EQ (host->controller.getPopups().size(), 1u);
        EXPECT_EQ (newest().getType(), OVPopupType::presetSaveError);
        EXPECT_TRUE (host->controller.isVisible()); });
}

// Five messages leave three lines. The repeated kick.wav and the empty text add nothing, while
// "/samples/kick" is kept although it is the beginning of a listed line, so whole lines have to be
// compared, not substrings.
TEST_F (PopupControllerTest, MissingSamplesMergeIntoOneListWithoutRepeats)
{
    open (OVPopupType::missingSamples, "/samples/kick.wav");
    open (OVPopupType::missingSamples, "/samples/snare.wav");
    open (OVPopupType::missingSamples, "/samples/kick.wav");
    open (OVPopupType::missingSamples, "/samples/kick");
    open (OVPopupType::missingSamples, "");

    test::runOnMessageThread ([&]
                              {
        ASSERT_EQ (host->controller.getPopups().size(), 1u);
        ASSERT_NE (newest().getTextBox(), nullptr);
        EXPECT_EQ (juce::StringArray::fromLines (newest().getTextBox()->getText()),
                   juce::StringArray ({ "/samples/kick.wav", "/samples/snare.wav", "/samples/kick" })); });

    // The merged messages' callbacks are dropped: only the first popup's callback reports.
    EXPECT_EQ (resultOf ([&]
                         { findButton (newest(), "OK")->triggerClick(); }),
               std::vector<int> { 0 });
}

TEST_F (PopupControllerTest, AListHoldsItsFirstLinesAndCountsTheRest)
{
    constexpr int maxLines = OVPopupController::Popup::maxTextLines;
    test::runOnMessageThread ([&]
                              {
        // All 600 names differ, so each one is either listed or counted.
        for (int i = 0; i < 600; ++i)
            host->controller.addPopupMessage (OVPopupType::missingSamples, "/samples/" + juce::String (i) + ".wav", recorder());

        // Repeats a name that is already among the listed lines, so neither the list nor the count
        // may change.
        host->controller.addPopupMessage (OVPopupType::missingSamples, "/samples/3.wav", recorder()); });

    juce::StringArray expected;
    for (int i = 0; i < maxLines; ++i)
        expected.add ("/samples/" + juce::String (i) + ".wav");
    // The count is a line of its own after the listed ones. With a limit of 100, for example, the
    // text would have 101 lines and end in "... and 500 more".
    expected.add ("... and " + juce::String (600 - maxLines) + " more");

    test::runOnMessageThread ([&]
                              {
        ASSERT_EQ (host->controller.getPopups().size(), 1u);
        EXPECT_EQ (juce::StringArray::fromLines (newest().getTextBox()->getText()), expected) << "a listed line is not counted again"; });

    EXPECT_EQ (resultOf ([&]
                         { findButton (newest(), "OK")->triggerClick(); }),
               std::vector<int> { 0 });
}

// The text passed in completes the load error, while the other two kinds ignore it: one has a
// fixed message with its own accented part, and the last, given as a bare number, shows no
// message.
TEST_F (PopupControllerTest, MessagesCompleteTheFixedTextInTheAccentColour)
{
    open (OVPopupType::presetLoadError, "Deep Lead");
    open (OVPopupType::newerVersionState, "ignored");
    open ((OVPopupType) 16, "ignored");

    test::runOnMessageThread ([&]
                              {
        const auto& popups = host->controller.getPopups();
        const auto& load = popups[0]->getMessage();
        EXPECT_EQ (load.getText(), "Failed to load preset with name:\r\nDeep Lead");
        // Attributes are the coloured runs of the text in order: run 0 is the white fixed part and
        // run 1 the accented one.
        ASSERT_EQ (load.getNumAttributes(), 3);
        EXPECT_EQ (load.getAttribute (0).colour, juce::Colours::white);
        EXPECT_EQ (load.getAttribute (1).colour, juce::Colour (0xFFE33161));

        const auto& newer = popups[1]->getMessage();
        EXPECT_EQ (newer.getText(), "Preset or plugin state was saved with the newer version of Driftwave");
        EXPECT_EQ (newer.getAttribute (1).colour, juce::Colour (0xFFE33161));

        EXPECT_TRUE (popups[2]->getMessage().getText().isEmpty()); });
}

TEST_F (PopupControllerTest, RemovePopupMessageClosesTheNewestOfItsType)
{
    open (OVPopupType::libraryTransferProgress);
    open (OVPopupType::presetLoadError, "A");

    // The progress popup is the older of the two, so the removal has to go by type and not simply
    // close the one in front.
    test::runOnMessageThread ([&]
                              { host->controller.removePopupMessage (OVPopupType::libraryTransferProgress, 5); });
    // There is no wait here: a removal made on the message thread has reported its result by the
    // time the call is over.
    EXPECT_EQ (getResults(), std::vector<int> { 5 });
    EXPECT_EQ (numPopups(), 1u);

    // No popup of this type is left, so the call does nothing and 6 is not reported. The
    // controller stays visible for the error popup that is still open.
    test::runOnMessageThread ([&]
                              { host->controller.removePopupMessage (OVPopupType::libraryTransferProgress, 6); });
    EXPECT_EQ (getResults(), std::vector<int> { 5 });
    test::runOnMessageThread ([&]
                              { EXPECT_TRUE (host->controller.isVisible()); });
}

TEST_F (PopupControllerTest, WorkersPostPopupsAndRemovalsToTheMessageThread)
{
    // The calls only post to the message thread, so the worker can finish and be joined before any
    // popup exists. Their order is kept, which makes the missing samples popup the newest.
    std::thread worker ([&]
                        {
        host->controller.addPopupMessage (OVPopupType::libraryTransferProgress, {}, recorder(), {});
        host->controller.addPopupMessage (OVPopupType::missingSamples, "/a.wav", {}, {});
        host->controller.addPopupMessage (OVPopupType::missingSamples, "/b.wav", {}, {}); });
    worker.join();

    // Three messages give two popups, because the second missing sample joins the first one's
    // list.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return host->controller.getPopups().size() == 2; }));
    // The count already reaches two with "/a.wav", so the queue is drained to let "/b.wav" arrive
    // before the list is read.
    test::drainMessageQueue();
    test::runOnMessageThread ([&]
                              { EXPECT_EQ (juce::StringArray::fromLines (newest().getTextBox()->getText()), juce::StringArray ({ "/a.wav", "/b.wav" })); });

    std::thread closer ([&]
                        { host->controller.removePopupMessage (OVPopupType::libraryTransferProgress, -1); });
    closer.join();

    ASSERT_TRUE (test::waitUntil ([&]
                                  { return results.size() == 1; }));
    EXPECT_EQ (getResults(), std::vector<int> { -1 });
    EXPECT_EQ (numPopups(), 1u);
}

TEST (PopupController, PostsArrivingAfterTheControllerIsGoneAreDropped)
{
    // Atomic because the callbacks would count on the message thread while the test reads the
    // value on its own.
    std::atomic<int> calls { 0 };

    test::runOnMessageThread ([&]
                              {
        auto controller = std::make_unique<OVPopupController>();

        // The message thread is busy here, so everything the worker posts is still pending.
        std::thread worker ([&]
        {
            for (int i = 0; i < 5; ++i)
                controller->addPopupMessage (OVPopupType::presetLoadError, "x", [&] (int) { ++calls; }, {});

            controller->removePopupMessage (OVPopupType::presetLoadError, 0);
        });
        // Joining here, on the message thread, works only because posting does not wait for that
        // thread; a blocking call in the worker would hang the test.
        worker.join();

        controller.reset(); });

    // Runs the posts that outlived the controller. They have to notice that it is gone, and
    // neither open a popup nor call back.
    test::drainMessageQueue();
    EXPECT_EQ (calls.load(), 0);
}

TEST_F (PopupControllerTest, ProgressIsPublishedByTheWorkerAndShownByThePopup)
{
    auto progress = std::make_shared<std::atomic<double>> (0.0);
    open (OVPopupType::libraryTransferProgress, {}, progress);

    // The thread captures its own copy of the shared pointer, which is gone again once the worker
    // has finished.
    std::thread worker ([progress]
                        { progress->store (0.75); });
    worker.join();

    // The bar eases towards the value; wait until the painted bar has passed 60 % of its width.
    juce::Rectangle<int> bar;
    test::runOnMessageThread ([&]
                              {
        // The bar's bounds are relative to the popup, so the popup's position is added. The sum is
        // in editor coordinates, because the controller sits at the editor's origin.
        for (auto* child : newest().getChildren())
            if (dynamic_cast<juce::ProgressBar*> (child) != nullptr)
                bar = child->getBounds() + newest().getPosition(); });
    ASSERT_FALSE (bar.isEmpty());

    // Paints the whole editor anew and tests one pixel on the bar's middle line. For a 400 px wide
    // bar, 0.6 looks 240 px from its left edge.
    const auto probe = [&] (float fraction)
    {
        const auto image = test::paintToImage (host->editor);
        return test::pixelIs (image, bar.getX() + (int) ((float) bar.getWidth() * fraction), bar.getCentreY(), juce::Colour (0xFFE33161), 40);
    };

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return probe (0.6f); }));
    // The value is 0.75, so the bar must not reach 90 %. This tells a bar that follows the value
    // from one that merely fills up.
    test::runOnMessageThread ([&]
                              { EXPECT_FALSE (probe (0.9f)); });

    // Closing the popup leaves the worker's value valid: both sides share it.
    test::runOnMessageThread ([&]
                              { host->controller.closePopupMessage (OVPopupType::libraryTransferProgress, -1); });
    test::drainMessageQueue();
    progress->store (1.0);
    // One owner is left, the test itself, so the closed popup has released its share.
    EXPECT_EQ (progress.use_count(), 1);
}

// Opens all three popups at once; stacking does not shift them, so each can be measured on its
// own. Button, text box and message bounds are relative to their popup.
TEST_F (PopupControllerTest, GeometryOfThe1000By750Editor)
{
    open (OVPopupType::confirmPackRemove, "Pack");
    open (OVPopupType::confirmLibraryTransfer, "/new/library");
    open (OVPopupType::presetLoadError, "Lead");

    test::runOnMessageThread ([&]
                              {
        const auto& popups = host->controller.getPopups();

        // 30 % plus two option rows of 4.8 % of 750, half of 1000 wide, centred.
        auto& packRemove = *popups[0];
        // 225 + 2 * 36 = 297 px high. Centring gives (750 - 297) / 2 = 226.5, which becomes 226.
        EXPECT_EQ (packRemove.getBounds(), juce::Rectangle<int> (250, 226, 500, 297));

        // Title 36 px; rows of min(r, 36) from the bottom, 2 px gaps above each.
        EXPECT_EQ (findButton (packRemove, "CANCEL")->getBounds(), juce::Rectangle<int> (0, 263, 500, 34));
        EXPECT_EQ (findButton (packRemove, "REMOVE ONLY PACK")->getBounds(), juce::Rectangle<int> (0, 227, 500, 34));
        EXPECT_EQ (findButton (packRemove, "DELETE IMPORTED SAMPLES + USER PRESETS")->getBounds(),
                   juce::Rectangle<int> (0, 191, 500, 34));
        // The three 36 px rows take 108 of the 297 px, so the message reaches from the title's
        // lower edge at 36 down to 189, a height of 153.
        EXPECT_EQ (packRemove.getMessageArea(), juce::Rectangle<float> (0.0f, 36.0f, 500.0f, 153.0f));

        // 225 x 500 with YES, NO and CANCEL in thirds and a text box above them.
        auto& transfer = *popups[1];
        EXPECT_EQ (transfer.getBounds(), juce::Rectangle<int> (250, 262, 500, 225));
        // The thirds are not equal: 165 + 1 + 168 + 1 + 165 = 500, with a 1 px gap on either side
        // of NO.
        EXPECT_EQ (findButton (transfer, "YES")->getBounds(), juce::Rectangle<int> (0, 189, 165, 36));
        EXPECT_EQ (findButton (transfer, "NO")->getBounds(), juce::Rectangle<int> (166, 189, 168, 36));
        EXPECT_EQ (findButton (transfer, "CANCEL")->getBounds(), juce::Rectangle<int> (335, 189, 165, 36));
        // The box keeps 60 px free at both sides and begins where the message ends, at 36 + 57 =
        // 93. It ends at 176, 13 px above the buttons.
        EXPECT_EQ (transfer.getTextBox()->getBounds(), juce::Rectangle<int> (60, 93, 380, 83));
        EXPECT_EQ (transfer.getMessageArea(), juce::Rectangle<float> (0.0f, 36.0f, 500.0f, 57.0f));

        auto& error = *popups[2];
        EXPECT_EQ (findButton (error, "OK")->getBounds(), juce::Rectangle<int> (0, 189, 500, 36)); });
}

TEST (PopupController, PopupsPostedBeforeTheEditorExistsAppearWhenItTakesTheControllerIn)
{
    test::runOnMessageThread ([]
                              {
        int calls = 0;
        auto controller = std::make_unique<OVPopupController>();
        // The controller has neither a parent nor a size yet, so the popup can only be stored, not
        // laid out or shown.
        controller->addPopupMessage (OVPopupType::presetSystemError, {}, [&] (int) { ++calls; }, {});
        EXPECT_FALSE (controller->isVisible());

        juce::Component editor;
        editor.setSize (1000, 750);
        controller->setBounds (editor.getLocalBounds());
        // addChildComponent does not make a component visible, so the controller has to show
        // itself when it gains a parent and already holds popups.
        editor.addChildComponent (*controller);
        EXPECT_TRUE (controller->isVisible());
        EXPECT_EQ (controller->getPopups().back()->getBounds(), juce::Rectangle<int> (250, 262, 500, 225));

        // Destroying the controller closes its popups without calling back.
        controller.reset();
        EXPECT_EQ (calls, 0); });
}
