/*
 * Takes a pack through a round trip: one user preset is put in a pack, exported to an archive and
 * removed, then the archive is handed to the panel as the chosen file. Export and import both use
 * the manager's job pool, so the helpers wait for it to empty before anything is checked or
 * removed.
 */
#include "OVConstants.h"

#include "support/LibraryPanelFixture.h"

namespace
{
class PackImportTest : public test::LibraryPanelFixture
{
protected:
    void importChosen (const juce::URL& result)
    {
        test::runOnMessageThread ([&]
                                  { panel->importChosenPack (result); });
        ASSERT_TRUE (test::waitUntil ([this]
                                      { return manager().pool.getNumJobs() == 0; },
                                      20000));
        test::drainMessageQueue();
    }

    /** A pack of one user preset, exported and then removed with its content. */
    juce::File exportedPack()
    {
        addUserPresets (1, "Tour ");
        const auto archive = folder.getChild ("Tour." + OVConstants::packFormatName);

        test::runOnMessageThread ([&]
                                  {
            auto pack = std::make_unique<OVPresetManager::Pack>();
            pack->name = "Tour";
            pack->presets = { "UTour 001" };
            ASSERT_TRUE (presets().addPack (std::move (pack)));
            presets().exportPack (0, archive, nullptr); });
        // EXPECT is used because a failed ASSERT returns void, which a function returning a File
        // cannot do. The wait comes before the removal, so the export no longer needs the preset.
        EXPECT_TRUE (test::waitUntil ([this]
                                      { return manager().pool.getNumJobs() == 0; },
                                      20000));
        test::runOnMessageThread ([&]
                                  { presets().removePack (0, true, true); });
        return archive;
    }
};
} // namespace

TEST_F (PackImportTest, ChosenArchiveIsImportedAndOtherResultsDoNothing)
{
    const auto archive = exportedPack();
    ASSERT_TRUE (archive.existsAsFile());
    ASSERT_TRUE (presets().getPacks().empty());

    // An empty result, a web address and a missing local file must each leave the library
    // unchanged without a popup.
    for (const auto& result : { juce::URL(), juce::URL ("https://example.com/Tour.dwpack"), juce::URL (folder.getChild ("missing.dwpack")) })
    {
        importChosen (result);
        EXPECT_TRUE (presets().getPacks().empty()) << result.toString (false);
        EXPECT_EQ (popupCount(), 0) << result.toString (false);
    }

    importChosen (juce::URL (archive));

    ASSERT_EQ (presets().getPacks().size(), 1u);
    // The id changes on the way: UTour 001 returns as I, the pack name, a slash and the preset
    // name.
    EXPECT_EQ (presets().getPacks()[0]->presets, (OVPresetManager::IdSet { "ITour/Tour 001" }));
    EXPECT_EQ (presets().getBrowserFolder(), OVPresetManager::FolderId::pack);
    EXPECT_EQ (presets().getBrowserPack(), 0);
    EXPECT_EQ (popupCount(), 0);
}
