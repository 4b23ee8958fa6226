#pragma once

#include "OVLibraryList.h"
#include "OVManager.h"

/** The audio files of the sample library's browser folder, filtered by a search text. A row
    previews its file while held, loves it, shows it in the system's file browser, loads it into
    the active track on double-click and drags it onto a lane. Message thread only. */
class OVSampleList : public OVLibraryList, private OVSampleManager::Listener
{
public:
    explicit OVSampleList (OVManager& manager);
    ~OVSampleList() override;

    void setSearchText (const juce::String& text);

    /** Lists the browser folder again; keeps the selected file when asked, and the scroll position. */
    void refresh (bool keepSelection);

    /** The listed files, in list order. */
    juce::Array<juce::File> getFiles() const;

    class SampleItem;

private:
    /** Removes the selected row's sample where the folder lets the user remove samples. */
    void deleteSelected() override;

    /** The files of the browser folder that pass the search text, as rows are made of them. */
    std::vector<ovk::File> listFolder() const;
    bool canRemoveSamples() const noexcept;
    void removeSample (const ovk::File& file);

    void sampleFolderChanged() override;
    void userSamplesChanged() override;
    void sampleFavoritesChanged() override;
    void exportedSamplesChanged() override;

    OVManager& manager;
    OVSampleManager* const sampleManager;
    juce::String searchText;
    std::unique_ptr<RootItem> root;
    bool sampleDragActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSampleList)
};
