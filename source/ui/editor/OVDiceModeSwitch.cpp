/*
 * Shows a two-way choice as two dice balls, the selected one in the accent colour, and selects by
 * the half that is pressed.
 */
#include "OVDiceModeSwitch.h"

#include "OVDiceButtonLAF.h"
#include "OVIcons.h"

OVDiceModeSwitch::OVDiceModeSwitch()
    : OVSwitch ({ "N", "R" }, { { getIcon ("dice_mode_normal_off"), getIcon ("dice_mode_normal_on") }, { getIcon ("dice_mode_remix_off"), getIcon ("dice_mode_remix_on") } })
{
    setOpaque (false);
    animated = false;
}

// Each ball is pushed to the right end of its half: at 200 by 60 they start at x 40 and 140, both
// 60 wide. In a tall, narrow switch the width stops at the half.
juce::Rectangle<float> OVDiceModeSwitch::getBallArea (int option) const noexcept
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto half = juce::jmin (W * 50.0f / 100.0f, W);

    if (option == 0)
    {
        const auto s = juce::jmin (half, H);
        return { half - s, 0.0f, s, H };
    }

    const auto s = juce::jmin (W - half, H);
    return { half + (W - half - s), 0.0f, s, H };
}

void OVDiceModeSwitch::paint (juce::Graphics& g)
{
    const auto H = (float) getHeight();

    for (int option = 0; option < 2; ++option)
    {
        const auto on = selected == option;
        const auto area = getBallArea (option);
        OVDiceButtonLAF::drawDiceBall (g, area, on ? OVColours::accent : OVDiceButtonLAF::idleBall);

        const auto& pair = icons[(size_t) option];

        // A missing icon leaves the ball bare.
        if (auto* icon = on ? pair.second : pair.first)
            icon->drawWithin (g, area.reduced (H * (option == 0 ? 37.0f : 35.0f) / 100.0f), juce::RectanglePlacement::centred, 1.0f);
    }
}

void OVDiceModeSwitch::mouseDown (const juce::MouseEvent& e)
{
    // The whole half reacts, not just its ball, and on press rather than release.
    const auto half = (int) ((float) getWidth() * 50.0f / 100.0f);
    setSelectedOption (e.x >= half ? 1 : 0, true);
}
