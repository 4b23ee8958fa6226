#pragma once

#include "OVColours.h"
#include "OVDefaultLAF.h"
#include "OVManager.h"
#include "OVMappingTarget.h"
#include "OVMidiMapping.h"
#include "ovk/Animator.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OVProcessor;

/** The processor's editor: owns every panel in a fixed z-order, lays them out as fractions of
    its height at 4:3 within limits taken from the display, and decides which overlay is open.
    It holds no model state; the height it reopens at is the manager's. Hosts and the
    standalone holder delete it before the processor. */
class OVEditor : public juce::AudioProcessorEditor, public OVManager::Listener, public juce::Button::Listener, public juce::ComponentListener, public OVMidiMapping::Editor, private juce::Timer
{
public:
    /** Which overlay is open. MIDI learn is not one of them: it can be open over the mixer. */
    enum class Overlay : uint8_t
    {
        None,
        Mixer,
        Export,
        Library,
        Settings,
        Info
    };

    /** What a clicked button is to the overlay state machine. */
    enum class Control : uint8_t
    {
        other,
        midiButton,
        settingsButton,
        infoButton,
        presetButton,
        sampleButton,
        saveButton,
        mixerButton,
        exportButton,
        settingsClose,
        libraryClose,
        mixerPanel,
        exportPanel,
        infoPanel
    };

    /** The overlay after a click on control, whose toggle state is then toggledOn. */
    static Overlay nextOverlay (Overlay from, Control control, bool toggledOn) noexcept;

    /** The editor's size limits for a display whose user area is userAreaHeight pixels high. */
    struct SizeLimits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };
    static SizeLimits computeSizeLimits (int userAreaHeight) noexcept;

    /** Where everything goes in an editor of width w and height h. */
    struct Layout
    {
        juce::Rectangle<int> header, control, sequencer, bottom;
        juce::Rectangle<int> sequencerOverlay; // mixer and export
        juce::Rectangle<int> fullOverlay; // settings, MIDI learn, open library and info
        juce::Rectangle<int> parkedOverlay; // library and info while closed, behind the header
    };
    static Layout computeLayout (int w, int h) noexcept;

    explicit OVEditor (OVProcessor& processor);
    ~OVEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Over the timeline and its scroll bar, with no overlay open: the vertical wheel zooms
        about the pointer, the horizontal one scrolls by visible widths. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void editorHeightChanged (int height) override;
    void buttonClicked (juce::Button* button) override;
    void componentVisibilityChanged (juce::Component&) override {}

    /** The button that shows a MIDI-mapped parameter, for the mapping to flash; null when the
        parameter has none. Runs on the MIDI thread under the mapping's lock: it reads only
        panel pointers that are fixed while the editor is registered. */
    juce::Button* getMappingButton (unsigned short parameterId) override;

    /** Closes the open overlay; the caller sets the overlay state. */
    void closeOverlay (bool alsoMidiLearn);

    Overlay getOverlay() const noexcept { return overlay; }

    /** The outer frame with rounded inner corners and the header's lower edge, drawn over
        everything; it takes no mouse clicks. */
    class Exterior : public juce::Component
    {
    public:
        Exterior();
        void paint (juce::Graphics& g) override;

        juce::Colour colour { OVColours::editorBackground };
    };

    /** The place of a panel that is not built yet: its area in the panel's fill. */
    class PanelSlot : public juce::Component
    {
    public:
        explicit PanelSlot (juce::Colour fill);
        void paint (juce::Graphics& g) override;

    private:
        const juce::Colour fill;
    };

private:
    void timerCallback() override;
    juce::Rectangle<int> findDisplayUserArea() const;
    void applySizeLimits (bool reapplyToBounds);
    Control identify (const juce::Button& button) const;
    void openOverlay (Overlay to);
    void placeOverlay (juce::Component* panel, bool open);

    OVDefaultLAF lookAndFeel;
    Exterior exterior;
    OVManager& manager;
    const bool standalone;
    juce::TooltipWindow tooltips { this };

    // Deleted in reverse order: settings first, header last. Panels still to be built are
    // slots: the four main areas show their place, the overlays are absent and every use
    // checks for null.
    std::unique_ptr<juce::Component> headerPanel, controlPanel, sequencerPanel, bottomPanel;
    std::unique_ptr<juce::Component> mixerPanel, exportPanel, mappingPanel, infoPanel, libraryPanel, settingsPanel;

    juce::Rectangle<int> infoBounds, libraryBounds;
    Overlay overlay = Overlay::None;
    float wheelAccumulator = 0.0f; // vertical wheel not yet turned into zoom steps
    juce::Rectangle<int> displayArea;
    std::shared_ptr<ovk::Animator> animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVEditor)
};
