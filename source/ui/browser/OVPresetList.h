#pragma once

#include "OVLibraryList.h"
#include "OVManager.h"
#include "OVPresetTagComboLAF.h"

/** The presets of the preset library's browser folder, filtered by a search text and a genre.
    A row previews, loads, renames, erases and loves its preset and opens to show its tags and
    samples; selected rows drag as a group. Message thread only. */
class OVPresetList : public OVLibraryList, private OVPresetManager::Listener
{
public:
    struct Filter
    {
        juce::String text;
        unsigned char genre = 0;
    };

    explicit OVPresetList (OVManager& manager);
    ~OVPresetList() override;

    /** Called after a double-click has loaded a row. */
    std::function<void()> onPresetLoaded;

    /** The size unit of the rows in pixels. */
    void setRowUnit (int unit) noexcept { rowUnit = unit; }
    int getRowUnit() const noexcept { return rowUnit; }

    void setFilter (const Filter& filter);
    const Filter& getFilter() const noexcept { return filter; }

    /** Rebuilds the rows from the browser folder; keeps the first selected row (and whether it
        is open) when asked, and always the scroll position. */
    void refresh (bool keepSelection);

    void selectPreset (const juce::String& presetId);

    /** Loads the row step away from the loaded preset, wrapping; the first row when the loaded
        preset is not listed. */
    void loadNextPreset (signed char step);

    /** The ids of the rows, and of the selected rows, in list order. */
    juce::StringArray getIds (bool selectedOnly) const;

    void mouseDown (const juce::MouseEvent& e) override;

    class PresetItem;

private:
    /** Erases the selected rows' presets, each after its own confirmation. */
    void deleteSelected() override;

    void presetFolderChanged() override;
    void presetFavoritesChanged() override;

    /** Asks for each id in turn and removes the confirmed ones, then, when one was removed or
        changed tells of an earlier change, refreshes; without saveEach the library is then
        saved once at the end. */
    void erasePresets (juce::StringArray ids, bool saveEach, bool changed);

    /** After a drag that ended outside the list and outside the browser's targets: the
        selected rows leave the pack that the browser shows. */
    void dragEndedOutside (juce::Point<int> screenPosition);
    void startDrag (juce::Component& row, juce::Point<int> mouse);
    void relayOut();
    float getClosedRowHeight() const noexcept { return 7.0f * 0.01f * (float) rowUnit; }

    int rowUnit = 0;
    OVManager& manager;
    OVPresetManager* const presetManager;
    OVPresetTagComboLAF tagComboLAF { 0 };
    Filter filter;
    std::unique_ptr<RootItem> root;
    bool presetDragActive = false;
    juce::XmlElement emptyOpennessState { "X" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (OVPresetList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVPresetList)
};
