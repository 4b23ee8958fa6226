/*
 * Keeps a stack of message popups, newest on top, and reports to each popup's callback which
 * button closed it. Requests from other threads are posted to the message thread, where
 * showPopupMessage() builds a Popup and updatePopups() lays out the stack, shows it and gives the
 * top popup the keyboard. Buttons, keys, clicks beside a popup and removal by type all end in
 * closePopup(). That method parks the popup in closedPopups, runs the callback, and leaves the
 * deletion to a later async update. The popup's type decides its title, text, buttons and extra
 * controls.
 */
#include "OVPopupController.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVPercent.h"

namespace
{
// Covers the whole warning range, including libraryTransferIncomplete (23), which is titled
// "Warning" but gets a single OK button; the constructor of Popup therefore tests the upper end
// again before it makes YES and NO.
bool isQuestion (OVPopupType type) noexcept
{
    return (int) type >= 17 && (int) type < 26;
}

bool isProgress (OVPopupType type) noexcept
{
    return (int) type >= 26;
}

// For these types the caller's text goes into a scrollable box and not into the message, so their
// entries in getMessageText() leave showsArgument false.
bool hasTextBox (OVPopupType type) noexcept
{
    return type == OVPopupType::missingSamples || type == OVPopupType::confirmLibraryTransfer
           || type == OVPopupType::libraryTransferIncomplete;
}

const char* getPopupTitle (OVPopupType type) noexcept
{
    return isProgress (type) ? "Processing" : (isQuestion (type) ? "Warning" : "Error");
}

/** The fixed text before the argument, whether the argument is shown, and the text after it. */
struct MessageText
{
    const char* before;
    bool showsArgument;
    const char* after;
};

// The switch has no default label, so a compiler that checks enum switches can point out a new
// type that lacks a message. A value without an enumerator, such as 16 or 24, falls through to the
// empty text at the end.
MessageText getMessageText (OVPopupType type) noexcept
{
    switch (type)
    {
        case OVPopupType::presetSystemError:
            return { "Failed to create preset system on your drive.\r\nPlease contact support if the problem persists.", false, "" };
        case OVPopupType::imageLoadError:
            return { "Failed to load image file.", false, "" };
        case OVPopupType::packImportError:
            return { "Failed to import pack.\r\nThe file may be damaged.", false, "" };
        case OVPopupType::packExportError:
            return { "Failed to export pack.", false, "" };
        case OVPopupType::packNameExists:
            return { "Pack with the following name already exists:\r\n", true, "" };
        case OVPopupType::packImageError:
            return { "Failed to assign pack image:\r\n", true, "" };
        case OVPopupType::presetLoadError:
            return { "Failed to load preset with name:\r\n", true, "" };
        case OVPopupType::presetSaveError:
            return { "Failed to save preset with name:\r\n", true, "" };
        case OVPopupType::presetNameExists:
            return { "Preset with the following name already exists:\r\n", true, "" };
        case OVPopupType::newerVersionState:
            // The text ends in a space because makeMessage() appends the product name to it; the
            // caller's argument is not shown for this type.
            return { "Preset or plugin state was saved with the newer version of ", false, "" };
        case OVPopupType::libraryLocationError:
            return { "Failed to set new sample library location.\r\n\r\nDirectory is either invalid or not accessible", false, "" };
        case OVPopupType::missingSamples:
            return { "The following audio samples are missing or invalid:", false, "" };
        case OVPopupType::userSampleImportError:
            return { "Failed to import new user sample", false, "" };
        case OVPopupType::exportFileError:
            return { "Failed to export audio/midi file", false, "" };
        case OVPopupType::customFolderNotLocal:
            return { "Unable to add selected custom folder.\r\nOnly local directories are allowed.", false, "" };
        case OVPopupType::factoryContentDownloadError:
            return { "Failed to download and install factory content.\r\nPlease, check your internet connection or try again later", false, "" };
        case OVPopupType::libraryTransferIncomplete:
            return { "These files were not transferred and remain in the old library folder,\r\nbecause the new location already holds a file of the same name or the copy failed:", false, "" };
        case OVPopupType::confirmPresetOverwrite:
            return { "Preset with the following name already exists:\r\n", true, "\r\nWould you like to overwrite it?" };
        case OVPopupType::confirmPresetDelete:
            return { "Are you sure you want to delete this preset:\r\n", true, "" };
        case OVPopupType::confirmPackRemove:
            return { "The following pack will be removed from the library:\r\n", true, "\r\nDelete imported samples and user presets added to this pack?" };
        case OVPopupType::confirmFolderRemove:
            return { "Are you sure you want to remove this folder from the list:\r\n", true, "" };
        case OVPopupType::confirmExportedLoopsDelete:
            return { "Are you sure you want to delete all exported loops?\r\nThis action will clear the exported loops folder on the local storage", false, "" };
        case OVPopupType::confirmLibraryTransfer:
            return { "Would you like to transfer content of the library folder to new location?\r\nThis action is recommended", false, "" };
        case OVPopupType::libraryTransferProgress:
            return { "Transfering library content to new location", false, "" };
    }

    return { "", false, "" };
}

// Builds the message in up to three runs: fixed text in white, the argument or product name in the
// accent colour, then the closing text in white. The runs keep their colours when resized() later
// replaces the font of the whole string.
juce::AttributedString makeMessage (OVPopupType type, const juce::String& argument)
{
    const auto parts = getMessageText (type);
    const auto font = OVFonts::getExtraBold (15.0f, 0.1f); // resized() sets the size for the editor

    juce::AttributedString message;
    message.append (parts.before, font, juce::Colours::white);

    if (type == OVPopupType::newerVersionState)
        message.append ("Driftwave", font, OVColours::accent);
    else if (parts.showsArgument)
        message.append (argument, font, OVColours::accent);

    message.append (parts.after, font, juce::Colours::white);
    message.setJustification (juce::Justification::centred);
    return message;
}
} // namespace

//==============================================================================
OVPopupController::OVPopupController() = default;

// Popups still open are deleted without their callbacks being called. They go first, while the
// controller they refer to and the look-and-feel their text boxes use still exist, and the pending
// update is cancelled so that it cannot arrive afterwards.
OVPopupController::~OVPopupController()
{
    cancelPendingUpdate();
    popups.clear();
    closedPopups.clear();
}

void OVPopupController::addPopupMessage (OVPopupType type, const juce::String& text, std::function<void (int)> callback, Progress progress)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        showPopupMessage (type, text, std::move (callback), std::move (progress));
        return;
    }

    // The lambda copies the weak pointer made at construction, because creating one from this on a
    // worker thread would race with the message thread. It is mutable so that the callback and the
    // progress pointer can be moved on.
    juce::MessageManager::callAsync ([target = self, type, text, callback = std::move (callback), progress = std::move (progress)]() mutable
                                     {
                                         if (auto* controller = target.getComponent())
                                             controller->showPopupMessage (type, text, std::move (callback),
                                                                           std::move (progress)); });
}

void OVPopupController::removePopupMessage (OVPopupType type, int result)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        closePopupMessage (type, result);
        return;
    }

    juce::MessageManager::callAsync ([target = self, type, result]
                                     {
                                         if (auto* controller = target.getComponent())
                                             controller->closePopupMessage (type, result); });
}

// A further missingSamples message while one is open only adds its line to that popup, so a preset
// with many lost files does not stack up popups. The open popup keeps its first callback, and the
// one passed with the later message is dropped.
void OVPopupController::showPopupMessage (OVPopupType type, const juce::String& text, std::function<void (int)> callback, Progress progress)
{
    if (type == OVPopupType::missingSamples)
    {
        for (auto& popup : popups)
        {
            if (popup->getType() == type)
            {
                popup->addTextLine (text);
                return;
            }
        }
    }

    popups.push_back (std::make_unique<Popup> (*this, type, text, std::move (callback), std::move (progress)));
    addAndMakeVisible (*popups.back());
    updatePopups();
}

void OVPopupController::closePopupMessage (OVPopupType type, int result)
{
    // The search runs from the back, since the newest popup is last. It must return straight after
    // closePopup(), which erases from the vector and so invalidates the iterator.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    {
        if ((*it)->getType() == type)
        {
            closePopup (**it, result);
            return;
        }
    }

    if (popups.empty())
        setVisible (false);
}

void OVPopupController::closePopup (Popup& popup, int result)
{
    // The popup is looked up by address. A popup closed a moment ago still exists in closedPopups,
    // so the reference stays valid even when the search finds nothing.
    const auto found = std::find_if (popups.begin(), popups.end(), [&] (const auto& p)
                                     { return p.get() == &popup; });

    // A key and a click, or two queued clicks, may both try to close the same popup.
    if (found == popups.end())
        return;

    // The popup leaves the stack before its callback runs, so a callback that opens another popup
    // or closes one by type works on an up-to-date stack. Ownership moves to closedPopups because
    // the caller may be the onClick of one of this popup's own buttons.
    auto callback = std::move (popup.callback);
    removeChildComponent (&popup);
    closedPopups.push_back (std::move (*found));
    popups.erase (found);
    triggerAsyncUpdate();

    // The callback may destroy the controller, for instance by closing the editor, so no member
    // may be touched afterwards until this pointer has been checked.
    const juce::Component::SafePointer<OVPopupController> alive (this);

    if (callback)
        callback (result);

    if (alive == nullptr)
        return;

    if (popups.empty())
        setVisible (false);
    else
        updatePopups();
}

// Without a parent the popups just wait in the vector; parentHierarchyChanged() calls this again
// once there is one. Focus is requested only while showing, as JUCE asserts on a component that is
// not on screen.
void OVPopupController::updatePopups()
{
    if (getParentComponent() == nullptr || popups.empty())
        return;

    layOutPopups();
    setVisible (true);

    if (isShowing())
        popups.back()->grabKeyboardFocus();
}

void OVPopupController::layOutPopups()
{
    for (auto& popup : popups)
        popup->setBounds (popup->getBoundsWithin (getWidth(), getHeight()));
}

void OVPopupController::parentHierarchyChanged()
{
    // Popups posted while no editor was open appear once the editor takes the controller in.
    updatePopups();
}

void OVPopupController::paint (juce::Graphics& g)
{
    // An alpha of 0x4C is 76 of 255, so the editor is covered with black at about 30 percent.
    g.fillAll (juce::Colour (0x4C000000));
}

void OVPopupController::resized()
{
    layOutPopups();
}

// Receives clicks beside the popups, as a popup takes those on its own area. Such a click
// dismisses the top popup, except for a progress popup, where a stray click would cancel the
// running job.
void OVPopupController::mouseDown (const juce::MouseEvent&)
{
    if (! popups.empty() && ! isProgress (popups.back()->getType()))
        popups.back()->triggerDismissButton();
}

// Runs from the message loop after closePopup() has asked for it, when the click that closed the
// popup has finished.
void OVPopupController::handleAsyncUpdate()
{
    closedPopups.clear();
}

void OVPopupController::FileListLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) height * 0.05f);
}

//==============================================================================
OVPopupController::Popup::Popup (OVPopupController& owner, OVPopupType popupType, const juce::String& text, std::function<void (int)> onClose, Progress progress)
    : type (popupType)
    , callback (std::move (onClose))
    , controller (owner)
    , message (makeMessage (popupType, text))
    , progressSource (std::move (progress))
{
    setWantsKeyboardFocus (true);

    // The two options report 0 and 1, and CANCEL reports -1. No returnButton is set, so Return
    // cannot delete anything by accident. CANCEL has the rounded corners because resized() puts it
    // in the bottom row.
    if (type == OVPopupType::confirmPackRemove)
    {
        optionButtons.resize (2);
        initTextButton (optionButtons[0], "DELETE IMPORTED SAMPLES + USER PRESETS", false, false, 0);
        initTextButton (optionButtons[1], "REMOVE ONLY PACK", false, false, 1);
        initTextButton (cancelButton, "CANCEL", true, true, -1);
        escapeButton = cancelButton.get();
    }
    else if (isProgress (type))
    {
        if (progressSource != nullptr)
            shownProgress = progressSource->load(); // the bar starts from the value it sees first

        // The bar keeps a reference to shownProgress, not a copy, so updating that member in
        // timerCallback() is enough to move it. Without a source no timer starts and the bar stays
        // at 0.
        progressBar = std::make_unique<juce::ProgressBar> (shownProgress);
        progressBar->setColour (juce::ProgressBar::backgroundColourId, OVColours::well);
        progressBar->setColour (juce::ProgressBar::foregroundColourId, OVColours::accent);
        progressBar->setPercentageDisplay (false);
        addAndMakeVisible (*progressBar);

        initTextButton (cancelButton, "CANCEL", false, true, -1);
        escapeButton = cancelButton.get();

        if (progressSource != nullptr)
            startTimer (30);
    }
    else if (isQuestion (type) && (int) type <= (int) OVPopupType::confirmLibraryTransfer)
    {
        // CANCEL has to be made before withCancel is read. Where it exists it takes over the
        // bottom right corner and the Escape key from NO, so Escape gives -1 here and 0 for the
        // other questions.
        if (type == OVPopupType::confirmLibraryTransfer)
            initTextButton (cancelButton, "CANCEL", false, true, -1);

        const auto withCancel = cancelButton != nullptr;
        initTextButton (yesButton, "YES", true, false, 1);
        initTextButton (noButton, "NO", false, ! withCancel, 0);
        returnButton = yesButton.get();
        escapeButton = withCancel ? cancelButton.get() : noButton.get();
    }
    else
    {
        initTextButton (okButton, "OK", true, true, 0);
        escapeButton = okButton.get();
    }

    if (hasTextBox (type))
    {
        textBox = std::make_unique<juce::TextEditor>();
        textBox->setLookAndFeel (&controller.fileListLAF);
        // The box must not take the focus, or Return and Escape would not reach keyPressed() of
        // the popup.
        textBox->setWantsKeyboardFocus (false);
        textBox->setMultiLine (true, true);
        textBox->setReadOnly (true);
        textBox->setColour (juce::TextEditor::backgroundColourId, OVColours::well);
        textBox->setText (text);
        // The lines are also kept as a list, from which addTextLine() finds duplicates and
        // rebuilds the box.
        textLines.addLines (text);
        textLines.removeEmptyStrings();
        addAndMakeVisible (*textBox);
    }
}

// The look-and-feel belongs to the controller, so the box lets go of it before either is
// destroyed.
OVPopupController::Popup::~Popup()
{
    if (textBox != nullptr)
        textBox->setLookAndFeel (nullptr);
}

// Each button closes its popup with its own result. Capturing this is sound because the popup owns
// the button and so outlives the handler. The upper corners stay square, as the buttons sit
// against the popup's body.
void OVPopupController::Popup::initTextButton (std::unique_ptr<OVTextButton>& button, const juce::String& caption, bool roundBottomLeft, bool roundBottomRight, signed char result)
{
    button = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    button->setTriggeredOnMouseDown (false);
    button->setWantsKeyboardFocus (false);
    button->setButtonText (caption);
    button->drawBackground = true;
    button->normalColour = OVColours::outline;
    button->downColour = OVColours::panel;
    button->textColour = juce::Colours::white;
    button->textOnColour = juce::Colours::white;
    button->roundTopLeft = false;
    button->roundTopRight = false;
    button->roundBottomLeft = roundBottomLeft;
    button->roundBottomRight = roundBottomRight;
    button->onClick = [this, result]
    { controller.closePopup (*this, result); };
    addAndMakeVisible (*button);
}

void OVPopupController::Popup::addTextLine (const juce::String& line)
{
    if (line.isEmpty() || textBox == nullptr || textLines.contains (line))
        return;

    // The box is laid out whole on every change, so what it holds stays bounded.
    if (textLines.size() < maxTextLines)
        textLines.add (line);
    else
        ++linesLeftOut;

    auto text = textLines.joinIntoString ("\r\n");

    // With 53 different lines the box lists 50 and ends in "... and 3 more".
    if (linesLeftOut > 0)
        text << "\r\n... and " << linesLeftOut << " more";

    textBox->setText (text, true);
}

// The order matters where a popup has both CANCEL and NO: CANCEL wins, so dismissing a question
// about a transfer does not answer it. triggerClick() posts the click, so the callback runs after
// this method has returned.
bool OVPopupController::Popup::triggerDismissButton()
{
    for (auto* button : { okButton.get(), cancelButton.get(), noButton.get() })
    {
        if (button != nullptr)
        {
            button->triggerClick();
            return true;
        }
    }

    return false;
}

juce::Rectangle<int> OVPopupController::Popup::getBoundsWithin (int cW, int cH) const
{
    const auto options = (int) optionButtons.size();
    // The base height of 30 percent already holds one bottom row, so with CANCEL there each option
    // adds a row, and without it one option fills that row. For a controller 1000 high, two
    // options and CANCEL give 96 + 300 = 396.
    const auto rows = options == 0 ? 0 : options - (cancelButton != nullptr ? 0 : 1);
    const auto h = (int) ((float) rows * (float) cH * 4.8f / 100.0f + (float) cH * 30.0f / 100.0f);
    const auto w = percentOf (cW, 50.0f);
    return { (cW - w) / 2, (cH - h) / 2, w, h };
}

// Works from the bottom up: r is the height still free below the title bar, each control takes its
// share from the end of it, and the message gets the rest. Row heights and fonts follow the
// controller's height, so they match across popups of different heights.
void OVPopupController::Popup::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto cH = controller.getHeight();
    const auto T = percentOf (cH, 4.8f);
    titleHeight = T;

    auto r = juce::jmax (0, H - T);

    if (! optionButtons.empty())
    {
        // Takes one row off the bottom and leaves a gap of 2 pixels above the button. With H = 396
        // and T = 48, CANCEL lands at y = 350 with a height of 46.
        auto takeRow = [&] (OVTextButton& button)
        {
            const auto row = juce::jmin (r, T);
            r -= row;
            button.setBounds (0, T + r + 2, W, juce::jmax (0, row - 2));
        };

        if (cancelButton != nullptr)
            takeRow (*cancelButton);

        // Going backwards puts the first option on top. In the same example the options land at y
        // = 302 and 254, and 204 pixels remain for the message.
        for (auto it = optionButtons.rbegin(); it != optionButtons.rend(); ++it)
            takeRow (**it);
    }
    else
    {
        const auto b = juce::jmin (r, T);
        r -= b;
        const auto y = T + r;

        if (okButton != nullptr)
        {
            okButton->setBounds (0, y, W, b);
        }
        else if (yesButton != nullptr && cancelButton == nullptr)
        {
            const auto v = juce::jmin (W, percentOf (W, 50.0f));
            yesButton->setBounds (0, y, v, b);
            noButton->setBounds (v + 1, y, W - v - 1, b);
        }
        else if (yesButton != nullptr)
        {
            // NO takes what the rounded thirds leave. At W = 400, a and c are 133: YES covers 0 to
            // 132, NO 133 to 267 and CANCEL 268 to 400, with one pixel between neighbours.
            const auto a = juce::jmin (W, percentOf (W, 33.3f));
            const auto c = juce::jmin (W - a, percentOf (W, 33.3f));
            yesButton->setBounds (0, y, juce::jmax (0, a - 1), b);
            noButton->setBounds (a, y, W - a - c, b);
            cancelButton->setBounds (a + (W - a - c) + 1, y, juce::jmax (0, c - 1), b);
        }
        else if (cancelButton != nullptr)
        {
            cancelButton->setBounds (0, y, W, b);
        }

        const auto m = percentOf (W, 12.0f);

        if (progressBar != nullptr)
        {
            // For a controller 1000 high and a popup of 300, r falls from 204 to 75. The bar then
            // sits at y = 75 + 96 = 171, one title height below the message area.
            r -= juce::jmin (r, percentOf (cH, 12.9f));
            progressBar->setBounds (m, r + 2 * T, juce::jmax (0, W - 2 * m), juce::jmax (0, percentOf (cH, 0.9f)));
        }
        else if (textBox != nullptr)
        {
            const auto e = juce::jmin (r, percentOf (cH, 12.9f));
            r -= e;
            // The box is shorter than the space it takes by 1.8 percent of the controller's
            // height, which leaves a gap above the button row.
            textBox->setBounds (m, T + r, juce::jmax (0, W - 2 * m), juce::jmax (0, e - percentOf (cH, 1.8f)));

            const auto font = OVFonts::getRegular ((float) cH * 1.5f / 100.0f, 0.1f);
            textBox->setFont (font);
            textBox->applyFontToAllText (font);
        }
    }

    // Set last, when r has lost the buttons and the bar or box; paint() draws the message into
    // this area.
    messageArea = juce::Rectangle<int> (0, T, W, r).toFloat();
    message.setFont (OVFonts::getExtraBold ((float) cH * 1.8f / 100.0f, 0.1f));
    message.setLineSpacing ((float) cH * 1.2f / 100.0f);
}

void OVPopupController::Popup::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto T = (float) titleHeight;
    const auto radius = T * 0.16f;

    g.setColour (OVColours::raised);
    g.fillRoundedRectangle (bounds, radius);

    juce::Path titleBar;
    // Only the two upper corners are rounded, so the title bar follows the popup's outline above
    // and meets the body in a straight edge.
    titleBar.addRoundedRectangle (0.0f, 0.0f, bounds.getWidth(), T, radius, radius, true, true, false, false);
    g.setColour (OVColours::outline);
    g.fillPath (titleBar);

    g.setColour (juce::Colours::white);
    g.setFont (OVFonts::getExtraBold ((float) controller.getHeight() * 1.8f / 100.0f, 0.1f));
    g.drawText (getPopupTitle (type), juce::Rectangle<float> (0.0f, 0.0f, bounds.getWidth(), T), juce::Justification::centred, true);

    message.draw (g, messageArea);
}

// A key without a button here, including Return where no YES exists, is reported as unused, so
// JUCE offers it to the parent components.
bool OVPopupController::Popup::keyPressed (const juce::KeyPress& key)
{
    auto* button = key == juce::KeyPress::returnKey ? returnButton
                                                    : (key == juce::KeyPress::escapeKey ? escapeButton : nullptr);

    if (button == nullptr)
        return false;

    button->triggerClick();
    return true;
}

// The source needs no null check, since the constructor starts the timer only when there is one.
void OVPopupController::Popup::timerCallback()
{
    // The bar reads shownProgress on the message thread; only this copy touches the shared value.
    shownProgress = progressSource->load();
}
