#pragma once

#include "OVDefaultLAF.h"
#include "OVPopupType.h"
#include "OVTextButton.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** Shows the user every failure, question and long job's progress as stacked modal popups that
    dim the editor behind them. The controller is visible exactly while a popup is open.

    addPopupMessage and removePopupMessage may be called from any thread; everything else runs
    on the message thread. A call posted from another thread that arrives after the controller
    has been destroyed is dropped.
*/
class OVPopupController : public juce::Component, private juce::AsyncUpdater
{
public:
    /** The fraction (0 to 1) of a progress popup. The worker publishes into it; the popup shares
        it and shows it, so neither side can outlive the value. */
    using Progress = std::shared_ptr<std::atomic<double>>;

    class Popup;

    OVPopupController();
    ~OVPopupController() override;

    /** Opens a popup of type whose message is completed by text; callback receives the id of
        the button that closes it. progress is only used by progress types. */
    void addPopupMessage (OVPopupType type, const juce::String& text, std::function<void (int)> callback, Progress progress = {});

    /** Closes the newest popup of type as if a button with result had been pressed. */
    void removePopupMessage (OVPopupType type, int result);

    void showPopupMessage (OVPopupType type, const juce::String& text, std::function<void (int)> callback, Progress progress);
    void closePopupMessage (OVPopupType type, int result);
    void updatePopups();

    /** The open popups, oldest first. */
    const std::vector<std::unique_ptr<Popup>>& getPopups() const noexcept { return popups; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;

    /** The look of the popups' read-only text boxes. */
    class FileListLAF : public OVDefaultLAF
    {
    public:
        FileListLAF() = default;
        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    };

private:
    friend class Popup;

    /** Takes popup out of the stack, then calls its callback with result. The popup itself is
        deleted later, so a button that closes its own popup never runs inside a deleted one. */
    void closePopup (Popup& popup, int result);
    void layOutPopups();
    void handleAsyncUpdate() override;

    FileListLAF fileListLAF;
    std::vector<std::unique_ptr<Popup>> popups;
    std::vector<std::unique_ptr<Popup>> closedPopups;
    const juce::Component::SafePointer<OVPopupController> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPopupController)
};

/** One popup message: a title bar, the message, an optional text box or progress bar, and its
    buttons along the bottom. */
class OVPopupController::Popup : public juce::Component, private juce::Timer
{
public:
    /** The most lines a text box lists; further lines are only counted, in a last line. */
    static constexpr int maxTextLines = 50;

    Popup (OVPopupController& controller, OVPopupType type, const juce::String& text, std::function<void (int)> callback, Progress progress);
    ~Popup() override;

    OVPopupType getType() const noexcept { return type; }
    const juce::AttributedString& getMessage() const noexcept { return message; }
    juce::TextEditor* getTextBox() const noexcept { return textBox.get(); }
    juce::Rectangle<float> getMessageArea() const noexcept { return messageArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Return presses YES; Escape presses OK, CANCEL, or NO when there is no CANCEL. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    friend class OVPopupController;

    /** Adds line to the text box's list unless the list already holds it; beyond maxTextLines
        lines it is counted in a last line "... and N more". */
    void addTextLine (const juce::String& line);

    /** Triggers the first of OK, CANCEL and NO that this popup has; false when it has none. */
    bool triggerDismissButton();

    /** The popup's bounds within a controller of the given size. */
    juce::Rectangle<int> getBoundsWithin (int controllerWidth, int controllerHeight) const;

    void initTextButton (std::unique_ptr<OVTextButton>& button, const juce::String& caption, bool roundBottomLeft, bool roundBottomRight, signed char result);
    void timerCallback() override;

    const OVPopupType type;
    std::function<void (int)> callback;
    std::unique_ptr<juce::TextEditor> textBox;
    juce::StringArray textLines;
    int linesLeftOut = 0;
    OVPopupController& controller;
    juce::AttributedString message;
    juce::Rectangle<float> messageArea;
    std::unique_ptr<OVTextButton> okButton, yesButton, noButton, cancelButton;
    std::vector<std::unique_ptr<OVTextButton>> optionButtons;
    const Progress progressSource;
    double shownProgress = 0.0;
    std::unique_ptr<juce::ProgressBar> progressBar;
    OVTextButton* returnButton = nullptr;
    OVTextButton* escapeButton = nullptr;
    int titleHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
};
