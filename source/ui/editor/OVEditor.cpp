/*
 * Builds the editor's panels, lays them out from its height and keeps one overlay open at a time.
 * A click goes from buttonClicked through identify and nextOverlay to openOverlay or closeOverlay;
 * closeOverlay reads the overlay state to know what to take down, so that state may change only
 * after it has run. Sizes flow separately: the display gives the limits, setSize triggers resized,
 * and resized stores the height in the manager and applies computeLayout. The library and info
 * panels stay visible and move between an open and a parked place, while the other overlays are
 * shown and hidden.
 */
#include "OVEditor.h"

#include "OVBottomPanel.h"
#include "OVControlPanel.h"
#include "OVExportPanel.h"
#include "OVHeaderPanel.h"
#include "OVInfoPanel.h"
#include "OVLibraryPanel.h"
#include "OVMappingPanel.h"
#include "OVMixerPanel.h"
#include "OVPercent.h"
#include "OVPopupController.h"
#include "OVProcessor.h"
#include "OVSequencerPanel.h"
#include "OVSettingsPanel.h"

#include <cmath>

namespace
{
// Gives the 4:3 width for a height, rounded down: 600 gives 800, and 601 gives 801 rather than
// 801.33.
int widthForHeight (int height) noexcept
{
    return (int) ((float) height * 4.0f / 3.0f);
}

// Walks the component tree depth first and stops the desktop animator's work on each node. Passing
// false leaves a component where it is instead of jumping it to the end of its movement.
void cancelAnimationsWithin (juce::Component& component)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (animator.isAnimating (&component))
        animator.cancelAnimation (&component, false);

    for (auto* child : component.getChildren())
        cancelAnimationsWithin (*child);
}

void setShown (juce::Component* panel, bool shown)
{
    if (panel != nullptr)
        panel->setVisible (shown);
}

// Switches a button off without notifying its listeners. A notification would come back into
// buttonClicked and run the overlay logic a second time in the middle of a change.
void untoggle (juce::Button* button)
{
    if (button != nullptr)
        button->setToggleState (false, juce::dontSendNotification);
}

OVHeaderPanel* asHeader (const std::unique_ptr<juce::Component>& panel)
{
    return dynamic_cast<OVHeaderPanel*> (panel.get());
}
} // namespace

// Depends on its arguments alone, with toggledOn being the state after the click, so a second
// click on an overlay's own button arrives as false and closes it. MIDI learn can share the screen
// with the mixer only: switched on over Settings it gives None, over Mixer it keeps Mixer, and
// switched off it changes nothing. The sample and save buttons lead to the library whatever their
// toggle state.
OVEditor::Overlay OVEditor::nextOverlay (Overlay from, Control control, bool toggledOn) noexcept
{
    switch (control)
    {
        case Control::midiButton:
            return toggledOn && from != Overlay::Mixer ? Overlay::None : from;
        case Control::settingsButton:
            return toggledOn ? Overlay::Settings : Overlay::None;
        case Control::infoButton:
            return toggledOn ? Overlay::Info : Overlay::None;
        case Control::presetButton:
            return toggledOn ? Overlay::Library : Overlay::None;
        case Control::mixerButton:
            return toggledOn ? Overlay::Mixer : Overlay::None;
        case Control::exportButton:
            return toggledOn ? Overlay::Export : Overlay::None;
        case Control::sampleButton:
        case Control::saveButton:
            return Overlay::Library;
        case Control::settingsClose:
        case Control::libraryClose:
        case Control::mixerPanel:
        case Control::exportPanel:
        case Control::infoPanel:
            return Overlay::None;
        case Control::other:
            break;
    }

    return from;
}

// Allows 30 to 95 percent of the display's height, and the same shares of the 4:3 width that
// belongs to it. A user area 900 pixels high gives 360 x 270 up to 1140 x 855.
OVEditor::SizeLimits OVEditor::computeSizeLimits (int userAreaHeight) noexcept
{
    const auto h30 = percentOf (userAreaHeight, 30.0f);
    const auto h95 = percentOf (userAreaHeight, 95.0f);
    const auto width = (float) userAreaHeight * 4.0f / 3.0f;
    const auto w30 = (int) (width * 30.0f / 100.0f);
    const auto w95 = (int) (width * 95.0f / 100.0f);

    SizeLimits limits;
    limits.minWidth = juce::jmax (0, w30);
    limits.minHeight = juce::jmax (0, h30);
    // The maximum is held at or above the minimum because the bounds constrainer requires that
    // order.
    limits.maxWidth = juce::jmax (limits.minWidth, w95);
    limits.maxHeight = juce::jmax (limits.minHeight, h95);
    return limits;
}

// Cuts the areas from the outside in, so the sequencer gets what the others leave. Say h is 1000,
// the header 52, the control area 254 and the bottom share 135 pixels: the control area starts at
// 53, the bottom at 865 and the sequencer fills 308 to 863. The jmin and jmax calls keep sizes
// from going negative in a tiny editor.
OVEditor::Layout OVEditor::computeLayout (int w, int h) noexcept
{
    Layout layout;
    // One column is left free on each side for the frame that Exterior draws.
    juce::Rectangle<int> area (1, 0, juce::jmax (w - 2, 0), juce::jmax (h, 0));

    layout.header = area.removeFromTop (juce::jmin (area.getHeight(), percentOf (h, 5.2f)));
    // This free row is where Exterior::paint draws the header's lower edge, so both places have to
    // use the same header percentage.
    area.removeFromTop (1);
    layout.control = area.removeFromTop (juce::jmin (area.getHeight(), percentOf (h, 25.4f)));

    const auto bottomAmount = juce::jmin (area.getHeight(), percentOf (h, 13.5f));
    // The bottom panel gives up its last row to the frame.
    layout.bottom = area.removeFromBottom (bottomAmount).withHeight (juce::jmax (0, bottomAmount - 1));
    layout.sequencer = area.withTrimmedTop (1).withTrimmedBottom (1);

    layout.sequencerOverlay = layout.sequencer;

    const auto top = layout.control.getY();
    layout.fullOverlay = { 0, top, juce::jmax (w, 0), juce::jmax (h - top, 0) };
    // Keeps the overlay's full height but moves it up until its lower edge meets the header's.
    // With a header of 52 and an overlay of 947 pixels, it starts at -895 and ends at 52, so the
    // part still within the editor lies behind the header.
    layout.parkedOverlay = layout.fullOverlay.withY (layout.header.getBottom() - layout.fullOverlay.getHeight());
    return layout;
}

// The order in which children are added is their z-order, later ones on top, so moving a block
// here changes what covers what. The panels also have to exist before setSize, because resized
// uses the four main ones without a null check.
OVEditor::OVEditor (OVProcessor& processor)
    : juce::AudioProcessorEditor (processor)
    , manager (processor.getManager())
    , standalone (processor.isStandalone())
    , animator (ovk::Animator::getInstance())
{
    setAccessible (false);

    // The standalone window and its menus take the editor's look; a host's windows keep theirs.
    if (standalone)
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    else
        setLookAndFeel (&lookAndFeel);

    // Each panel is held by its concrete type until its listeners are attached, since the members
    // know it only as a Component.
    auto control = std::make_unique<OVControlPanel> (manager);
    control->mixerButton->addListener (this);
    control->exportButton->addListener (this);
    controlPanel = std::move (control);
    addAndMakeVisible (*controlPanel);
    auto sequencer = std::make_unique<OVSequencerPanel> (manager);

    for (auto& button : sequencer->sampleButtons)
        button->addListener (this);

    sequencerPanel = std::move (sequencer);
    addAndMakeVisible (*sequencerPanel);
    bottomPanel = std::make_unique<OVBottomPanel> (manager);
    addAndMakeVisible (*bottomPanel);

    // The overlays lie under the header, where the info panel parks while closed.
    auto mixer = std::make_unique<OVMixerPanel> (manager);
    mixer->addListener (this);
    addChildComponent (*mixer);
    mixerPanel = std::move (mixer);
    auto exports = std::make_unique<OVExportPanel> (manager);
    exports->addListener (this);
    addChildComponent (*exports);
    exportPanel = std::move (exports);

    // The mapping panel receives plain pointers to these four panels, so they are built before it.
    // As members declared earlier they are also destroyed after it.
    mappingPanel = std::make_unique<OVMappingPanel> (manager, OVMappingPanel::Panels { controlPanel.get(), sequencerPanel.get(), mixerPanel.get(), bottomPanel.get() });
    addChildComponent (*mappingPanel);

    // The library opens over the info panel while that slides away.
    auto info = std::make_unique<OVInfoPanel>();
    info->addListener (this);
    addAndMakeVisible (*info);
    infoPanel = std::move (info);

    auto library = std::make_unique<OVLibraryPanel> (manager);
    library->getCloseButton().addListener (this);
    // The header's step callback below needs the preset list, but the library is destroyed before
    // the header. The safe pointer turns null at that moment, and the callback then does nothing.
    juce::Component::SafePointer<OVPresetList> presetList (&library->getPresetList());
    libraryPanel = std::move (library);
    addAndMakeVisible (*libraryPanel);

    auto settings = std::make_unique<OVSettingsPanel> (manager, standalone, standalone ? OVSettingsPanel::AudioOutput::ofStandaloneHolder() : OVSettingsPanel::AudioOutput {});
    settings->closeButton->addListener (this);
    settingsPanel = std::move (settings);
    addChildComponent (*settingsPanel);

    auto header = std::make_unique<OVHeaderPanel> (manager, standalone, [presetList] (int step)
                                                   {
                                                       if (presetList != nullptr)
                                                           presetList->loadNextPreset ((signed char) step); });

    juce::Button* const overlayButtons[] = { header->presetController->presetButton.get(), header->presetController->saveButton.get(), header->midiButton.get(), header->settingsButton.get(), header->infoButton.get() };

    for (auto* button : overlayButtons)
        button->addListener (this);

    headerPanel = std::move (header);
    addAndMakeVisible (*headerPanel);

    // Popups raised before the editor existed show now.
    addChildComponent (*manager.popupController);
    manager.popupController->updatePopups();

    addAndMakeVisible (exterior);

    setResizable (true, true);

    // Read before any sizing, because resized overwrites the manager's height with the current
    // one.
    const auto storedHeight = manager.getEditorHeight();
    displayArea = findDisplayUserArea();
    // The editor has no size of its own yet, so there are no bounds to fit to the limits.
    applySizeLimits (false);
    startTimer (1000);

    const auto limits = computeSizeLimits (displayArea.getHeight());
    // A stored height from a larger display is cut to the present maximum: 1000 on a user area of
    // 900 becomes 855, and the width 1140. Without a known display the stored height is taken as
    // it is.
    const auto height = displayArea.isEmpty() ? storedHeight : juce::jmin (limits.maxHeight, storedHeight);
    setSize (widthForHeight (height), height);

    addComponentListener (this);
    // From here the MIDI thread may call getMappingButton, so registration waits until the panel
    // pointers have their final values.
    manager.midiManager.getMapping().setEditor (this);
    manager.addListener (this);
}

// The body detaches the editor from everything that outlives it while the panels still exist; the
// members are destroyed afterwards.
OVEditor::~OVEditor()
{
    stopTimer();

    // Only this editor's animations: another instance's editor may be animating too.
    cancelAnimationsWithin (*this);
    animator->removeAnimationsWithin (*this);

    removeComponentListener (this);

    // The manager keeps its popup controller for the next editor.
    removeChildComponent (manager.popupController.get());

    if (standalone)
    {
        // The default look is reset only while it is still this editor's own, so one set by
        // someone else in the meantime survives. Either branch drops the reference before the
        // lookAndFeel member is destroyed.
        if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == &lookAndFeel)
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }
    else
    {
        setLookAndFeel (nullptr);
    }

    // Before any panel goes, so that a MIDI lookup never meets a half-destroyed editor.
    manager.midiManager.getMapping().setEditor (nullptr);
    manager.removeListener (this);
    animator.reset();
}

void OVEditor::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::editorBackground);
}

// Runs for every size change, whether from the user, the constrainer or the manager. Everything is
// computed afresh from the new size, so no position carries over from the old one.
void OVEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // When the constructor or editorHeightChanged has cut a height to the display's maximum, the
    // cut value is what gets stored here.
    if (manager.getEditorHeight() != h)
        manager.setEditorHeight (h, false);

    manager.popupController->setBounds (0, 0, w, h);

    const auto layout = computeLayout (w, h);
    headerPanel->setBounds (layout.header);
    controlPanel->setBounds (layout.control);
    sequencerPanel->setBounds (layout.sequencer);
    bottomPanel->setBounds (layout.bottom);

    for (auto* panel : { mixerPanel.get(), exportPanel.get() })
        if (panel != nullptr)
            panel->setBounds (layout.sequencerOverlay);

    for (auto* panel : { settingsPanel.get(), mappingPanel.get() })
        if (panel != nullptr)
            panel->setBounds (layout.fullOverlay);

    infoBounds = libraryBounds = layout.fullOverlay;
    // Open or parked follows from the overlay state, so a resize keeps an open panel open and
    // moves a closed one to the parking place for the new size.
    placeOverlay (libraryPanel.get(), overlay == Overlay::Library);
    placeOverlay (infoPanel.get(), overlay == Overlay::Info);

    exterior.setBounds (getLocalBounds());
}

void OVEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* sequencer = dynamic_cast<OVSequencerPanel*> (sequencerPanel.get());

    // With an overlay or a popup showing, the wheel must not move the timeline underneath.
    if (overlay != Overlay::None || sequencer == nullptr || manager.popupController->isVisible())
        return;

    auto& view = *sequencer->sequenceView;
    auto& bar = *sequencer->scrollBar;
    const auto at = e.getScreenPosition();

    // The test uses screen coordinates because the view and the bar are nested inside the
    // sequencer panel, each with its own origin.
    if (! view.getScreenBounds().contains (at) && ! bar.getScreenBounds().contains (at))
        return;

    // The tolerance keeps sums of tenths, which floats round just short, from losing a step.
    constexpr float stepSize = 0.2f;
    constexpr float tolerance = 1.0e-4f;
    wheelAccumulator += wheel.deltaY;
    // Whole steps are taken out and the rest waits for the next event: an accumulated 0.5 gives 2
    // steps and leaves 0.1, and -0.5 gives -2 and leaves -0.1. The tolerance takes the sign of the
    // sum so that both directions behave alike.
    const auto steps = (int) ((wheelAccumulator + std::copysign (tolerance, wheelAccumulator)) / stepSize);

    if (steps != 0 && view.getWidth() > 0)
    {
        // The anchor is the pointer's place as a fraction of the view's width, for example 0.25 at
        // x = 300 of 1200. A view without width is excluded above because of this division.
        const auto anchor = (double) view.getLocalPoint (nullptr, at).x / (double) view.getWidth();
        manager.setScale (manager.getScaleState().zoom + steps, anchor);
        wheelAccumulator -= (float) steps * stepSize;
    }

    if (wheel.deltaX != 0.0f)
    {
        auto scroll = wheel;
        // The horizontal delta is scaled by the visible range, so 0.5 over a range of 8 is passed
        // on as 4. The same gesture therefore covers less of the timeline when zoomed in.
        scroll.deltaX *= (float) bar.getCurrentRangeSize();
        bar.scrollByWheel (e.getEventRelativeTo (&bar), scroll);
    }
}

// Moves the library or info panel at once, without a slide. Any panel other than the info panel
// gets the library's open bounds, so only these two belong here.
void OVEditor::placeOverlay (juce::Component* panel, bool open)
{
    if (panel == nullptr)
        return;

    // A slide still running would carry the panel to bounds of the old size.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (panel, false);
    const auto openBounds = panel == infoPanel.get() ? infoBounds : libraryBounds;
    panel->setBounds (open ? openBounds : computeLayout (getWidth(), getHeight()).parkedOverlay);
}

// Looks for the display under the editor first and falls back to the primary one. An empty
// rectangle means that no display was found, and callers have to test for it before deriving
// limits.
juce::Rectangle<int> OVEditor::findDisplayUserArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForRect (getScreenBounds()))
        return display->userArea;

    if (const auto* display = displays.getPrimaryDisplay())
        return display->userArea;

    return {};
}

void OVEditor::applySizeLimits (bool reapplyToBounds)
{
    auto* constrainer = getConstrainer();

    // Without a display there is nothing to derive limits from; the editor keeps its size.
    if (constrainer == nullptr || displayArea.isEmpty())
        return;

    const auto limits = computeSizeLimits (displayArea.getHeight());
    // With the ratio fixed here, dragging an edge keeps 4:3 and the layout can take its
    // proportions from the height.
    constrainer->setFixedAspectRatio (4.0 / 3.0);
    constrainer->setSizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);

    // New limits alone leave the present size untouched. This pushes the current bounds through
    // them, with the four flags false because no edge is being dragged; an editor 855 high that
    // moves to a user area of 700 shrinks to 665.
    if (reapplyToBounds)
        constrainer->setBoundsForComponent (this, getBounds(), false, false, false, false);
}

// Checks once a second whether the editor is on another display or the user area has changed, and
// does nothing further while the area is the same.
void OVEditor::timerCallback()
{
    const auto area = findDisplayUserArea();

    if (area == displayArea)
        return;

    // Stored first, because applySizeLimits derives the limits from this member.
    displayArea = area;
    applySizeLimits (true);

    if (auto* top = getTopLevelComponent())
        top->repaint();
}

// Looks the display up again instead of using displayArea, which can be up to one timer period
// old. Only the upper limit is applied to the requested height.
void OVEditor::editorHeightChanged (int height)
{
    const auto area = findDisplayUserArea();
    const auto h = area.isEmpty() ? height : juce::jmin (computeSizeLimits (area.getHeight()).maxHeight, height);
    setSize (widthForHeight (h), h);
}

// Asks the panels in turn, and the first one that has a control for the parameter decides. If that
// control is not a button the result is null, and the remaining panels are not asked.
juce::Button* OVEditor::getMappingButton (unsigned short parameterId)
{
    for (auto* panel : { controlPanel.get(), sequencerPanel.get(), bottomPanel.get(), mixerPanel.get() })
        if (auto* source = dynamic_cast<OVMappingTarget::Source*> (panel))
            if (auto* control = source->getControlForParameter (parameterId))
                return dynamic_cast<juce::Button*> (control);

    return nullptr;
}

// Compares addresses, so a button counts only while the panel that owns it has its expected type.
// The mixer, export and info panels are buttons themselves, and a click on one of them closes it.
OVEditor::Control OVEditor::identify (const juce::Button& button) const
{
    const juce::Component* component = &button;

    // Sample buttons are told apart by the start of their component ID alone, so no other button
    // the editor listens to may have an ID beginning this way.
    if (button.getComponentID().startsWith ("sbc"))
        return Control::sampleButton;

    if (const auto* control = dynamic_cast<const OVControlPanel*> (controlPanel.get()))
    {
        if (component == control->mixerButton.get())
            return Control::mixerButton;

        if (component == control->exportButton.get())
            return Control::exportButton;
    }

    if (const auto* header = asHeader (headerPanel))
    {
        if (component == header->midiButton.get())
            return Control::midiButton;

        if (component == header->settingsButton.get())
            return Control::settingsButton;

        if (component == header->infoButton.get())
            return Control::infoButton;

        if (component == header->presetController->presetButton.get())
            return Control::presetButton;

        if (component == header->presetController->saveButton.get())
            return Control::saveButton;
    }

    if (component == mixerPanel.get())
        return Control::mixerPanel;

    if (component == exportPanel.get())
        return Control::exportPanel;

    if (component == infoPanel.get())
        return Control::infoPanel;

    if (auto* settings = dynamic_cast<OVSettingsPanel*> (settingsPanel.get()); settings != nullptr && component == settings->closeButton.get())
        return Control::settingsClose;

    if (auto* library = dynamic_cast<OVLibraryPanel*> (libraryPanel.get()); library != nullptr && component == &library->getCloseButton())
        return Control::libraryClose;

    return Control::other;
}

void OVEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto control = identify (*button);

    if (control == Control::other)
        return;

    // Read before anything else runs, because closeOverlay may switch this very button off.
    const auto toggledOn = button->getToggleState();
    const auto to = nextOverlay (overlay, control, toggledOn);

    // MIDI learn is handled apart from the overlays: the general path closes with closeOverlay
    // (true), which would undo the click that has just switched it on.
    if (control == Control::midiButton)
    {
        if (to != overlay)
        {
            closeOverlay (false);
            overlay = to;
        }

        if (auto* mapping = dynamic_cast<OVMappingPanel*> (mappingPanel.get()); mapping != nullptr && toggledOn)
            mapping->updateBoxes();

        setShown (mappingPanel.get(), toggledOn);
        return;
    }

    if (to == Overlay::None)
    {
        // Closing an overlay ends MIDI learn too, so switching the mixer off also hides a mapping
        // panel that was open over it.
        closeOverlay (true);
        overlay = Overlay::None;
        return;
    }

    auto* library = dynamic_cast<OVLibraryPanel*> (libraryPanel.get());

    // Save toggles the form while the library is open, and opens the library with it otherwise.
    if (control == Control::saveButton && library != nullptr && overlay == Overlay::Library)
    {
        library->showSavePresetPanel (! library->isSavePresetPanelShowing());
        return;
    }

    // Nothing is reopened when the target is already showing; a sample button clicked while the
    // library is open has no effect.
    if (to != overlay)
    {
        // Other instances may have changed the libraries since the overlay last opened.
        if (to == Overlay::Library && library != nullptr && control != Control::saveButton)
            library->reloadLibrary (control == Control::sampleButton);

        openOverlay (to);
    }

    if (control == Control::saveButton && library != nullptr)
        library->showSavePresetPanel (true);
}

// Takes the old overlay down before recording the new one. Going from Mixer to Export hides the
// mixer and releases its button first, then shows the export panel.
void OVEditor::openOverlay (Overlay to)
{
    closeOverlay (true);
    overlay = to;

    switch (to)
    {
        case Overlay::Mixer:
            setShown (mixerPanel.get(), true);
            break;
        case Overlay::Export:
            setShown (exportPanel.get(), true);
            break;
        case Overlay::Settings:
            if (auto* settings = dynamic_cast<OVSettingsPanel*> (settingsPanel.get()))
                settings->refresh();

            setShown (settingsPanel.get(), true);
            break;
        case Overlay::Library:
            // A sample button or the save button can open the library as well. The preset button
            // is lit in each case, so that the next click on it toggles off and closes the
            // library.
            if (auto* header = asHeader (headerPanel))
                header->presetController->presetButton->setToggleState (true, juce::dontSendNotification);

            placeOverlay (libraryPanel.get(), true);
            break;
        case Overlay::Info:
            placeOverlay (infoPanel.get(), true);
            break;
        case Overlay::None:
            break;
    }
}

// Hides or slides away whatever the overlay state names and releases its button, but leaves the
// state itself alone. With None open, only the MIDI learn part can have an effect.
void OVEditor::closeOverlay (bool alsoMidiLearn)
{
    auto* header = asHeader (headerPanel);
    auto* control = dynamic_cast<OVControlPanel*> (controlPanel.get());

    if (alsoMidiLearn)
    {
        untoggle (header != nullptr ? header->midiButton.get() : nullptr);
        setShown (mappingPanel.get(), false);
    }

    const auto slideAway = [this] (juce::Component* panel)
    {
        if (panel == nullptr)
            return;

        // The parking place is computed for the present size. The 150 ms slide continues after
        // this function returns, and moves an image of the panel because the proxy flag is set.
        const auto parked = computeLayout (getWidth(), getHeight()).parkedOverlay;
        juce::Desktop::getInstance().getAnimator().animateComponent (panel, parked, 1.0f, 150, true, 0.0, 0.0);
    };

    switch (overlay)
    {
        case Overlay::Mixer:
            setShown (mixerPanel.get(), false);
            untoggle (control != nullptr ? control->mixerButton.get() : nullptr);
            break;
        case Overlay::Export:
            setShown (exportPanel.get(), false);
            untoggle (control != nullptr ? control->exportButton.get() : nullptr);
            break;
        case Overlay::Settings:
            setShown (settingsPanel.get(), false);
            untoggle (header != nullptr ? header->settingsButton.get() : nullptr);
            break;
        case Overlay::Library:
            slideAway (libraryPanel.get());
            untoggle (header != nullptr ? header->presetController->presetButton.get() : nullptr);

            // The save form goes with the library, so the next opening from the preset button or a
            // sample button starts without it.
            if (auto* library = dynamic_cast<OVLibraryPanel*> (libraryPanel.get()))
                library->showSavePresetPanel (false);

            break;
        case Overlay::Info:
            slideAway (infoPanel.get());
            untoggle (header != nullptr ? header->infoButton.get() : nullptr);
            break;
        case Overlay::None:
            break;
    }
}

OVEditor::Exterior::Exterior()
{
    setInterceptsMouseClicks (false, false);
}

// Draws straight strips for most of the frame and fills a path only in the corner squares and the
// last column. At a width of 1000 the corner radius is 4, which makes k 6 and side 5.
void OVEditor::Exterior::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto w = (float) W;
    const auto h = (float) H;
    g.setColour (colour);

    // The outermost pixels are the frame's on every side, and only the rounded inner corners
    // need its path: the playhead and the meters, which repaint far from the corners, then
    // build no edge table here. The path leaves the rightmost column a level short of the
    // colour, so that column takes the path too; the meters stop short of it.
    g.fillRect (0, 0, W - 1, 1);
    g.fillRect (0, H - 1, W - 1, 1);
    g.fillRect (0, 1, 1, H - 2);

    // The parts' clips end where the path covers nothing, or at its right edge: a clip's right
    // edge through covered pixels costs them a level of coverage.
    const auto k = juce::jmin ((int) std::ceil (w * 0.4f / 100.0f) + 2, W / 2, H / 2);
    const auto side = juce::jmax (0, k - 1);
    const juce::Rectangle<int> parts[] { { 1, 1, side, side }, { W - k, 1, k, side }, { 1, H - k, side, side }, { W - k, H - k, k, side }, { W - 1, 0, 1, H } };
    juce::Path frame;

    for (const auto& part : parts)
    {
        // The path is built for the first part that the current clip touches, so a repaint
        // elsewhere never creates it.
        if (part.isEmpty() || ! g.clipRegionIntersects (part))
            continue;

        if (frame.isEmpty())
        {
            frame.addRectangle (0.0f, 0.0f, w, h);
            frame.addRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), w * 0.4f / 100.0f);
            // Even-odd filling leaves the rounded rectangle as a hole in the outer one, so only
            // the rim and the corners are painted.
            frame.setUsingNonZeroWinding (false);
        }

        // Restores the clip after each part; without it the next part would be cut to the previous
        // one and vanish.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (part);
        g.fillPath (frame);
    }

    g.fillRect (0, percentOf (getHeight(), 5.2f), getWidth(), 1);
}

OVEditor::PanelSlot::PanelSlot (juce::Colour fillColour)
    : fill (fillColour)
{
    setInterceptsMouseClicks (false, false);
}

void OVEditor::PanelSlot::paint (juce::Graphics& g)
{
    g.fillAll (fill);
}
