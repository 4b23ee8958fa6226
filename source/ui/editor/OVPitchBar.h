#pragma once

#include "OVComboLAF.h"
#include "OVDrawableButton.h"
#include "OVUnitBar.h"

/** The Pitch unit's bar: its dice settings, the pitch mode of the selected tracks, the scale of
    their pitch units and a button that fits the slice pitches to that scale. */
class OVPitchBar : public OVUnitBar, private OVTrack::Listener
{
public:
    OVPitchBar (OVManager& manager, OVActionSteps& actionSteps);
    ~OVPitchBar() override;

    /** Opens the wide scale menu towards the panel's middle. */
    class OVScaleComboLAF : public OVComboLAF
    {
    public:
        OVScaleComboLAF() = default;
        juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    };

    void applyScale();
    void fitToScale();

    void paint (juce::Graphics& g) override;
    void resized() override;

    OVScaleComboLAF scaleLookAndFeel;
    const std::unique_ptr<OVSwitch> pitchModeSwitch;
    const std::unique_ptr<OVDrawableButton> fitButton;
    const std::unique_ptr<juce::ComboBox> scaleBox;

private:
    void activeTrackChanged (unsigned char track) override;
    void pitchModeChanged (unsigned char track, OVPitchMode mode) override;
    void showShownTrack();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPitchBar)
};
