#pragma once

#include "OVManager.h"

#include <cstdint>

/** Where the middle-column views of the sequencer panel place the timeline: the height of one
    track row and the zoomed width of the 16 steps. Written only by the panel; the views read it. */
struct OVViewGeometry
{
    /** Width of the whole timeline over the visible width, by zoom index 0..4. */
    static float zoomFactor (int zoom) noexcept;

    /** Recomputes the widths and the visible steps for a middle column areaWidth wide. */
    void update (const OVScaleState& scale, int newRowHeight, int areaWidth) noexcept;

    int rowHeight = 0;
    float contentWidth = 0.0f;
    float stepWidth = 0.0f;
    uint8_t firstVisibleStep = 0;
    uint8_t lastVisibleStep = 16;
};
