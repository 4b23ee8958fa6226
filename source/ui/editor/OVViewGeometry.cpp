/*
 * Turns the zoom index and the view fractions into pixel widths and a range of steps.
 */
#include "OVViewGeometry.h"

#include <cmath>

float OVViewGeometry::zoomFactor (int zoom) noexcept
{
    static constexpr float factors[] = { 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };
    return factors[juce::jlimit (0, 4, zoom)];
}

void OVViewGeometry::update (const OVScaleState& scale, int newRowHeight, int areaWidth) noexcept
{
    rowHeight = juce::jmax (0, newRowHeight);
    contentWidth = zoomFactor (scale.zoom) * (float) juce::jmax (0, areaWidth);
    stepWidth = contentWidth * 0.0625f;
    // Rounds outwards to whole steps: a window from 0.3 to 0.6 gives 4 and 10. The last value can
    // be 16, one past the final step.
    firstVisibleStep = (uint8_t) juce::jlimit (0, 16, (int) std::floor (scale.viewStart * 16.0));
    lastVisibleStep = (uint8_t) juce::jlimit (0, 16, (int) std::ceil (scale.viewEnd * 16.0));
}
