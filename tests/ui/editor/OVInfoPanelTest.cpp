/*
 * Drives the info panel with real mouse input in a desktop window and checks which pages its links
 * open, how it switches to the notices and back, and how a hovered tile is painted. The fixture
 * swaps the panel's shared page opener for one that records addresses, so a click ends in the list
 * of opened pages instead of a browser. Clicks are sent from the test's thread, while panel state
 * is mostly read inside calls run on the message thread. The last test needs no window and
 * compares the credited names with the notices text.
 */
#include "OVInfoPanel.h"
#include "OVLocalPages.h"

#include "support/ComponentImage.h"
#include "support/DesktopInput.h"
#include "support/MessageThread.h"
#include "support/PanelWindow.h"

#include <gtest/gtest.h>

namespace
{
/** The info panel at the size it has in a default editor; records the pages it opens. */
struct Window : test::PanelWindow<OVInfoPanel>
{
    Window()
        : PanelWindow (1066, 760)
    {
        panel.onClick = [this]
        { ++clicks; };
    }

    int clicks = 0;
};

class InfoPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::runOnMessageThread ([this]
                                  {
            // The opener belongs to the class, not to this panel, so the one found here is kept
            // and put back in TearDown. The replacement captures the fixture and would dangle if
            // it stayed installed after the test.
            previousOpener = OVInfoPanel::openPage;
            OVInfoPanel::openPage = [this] (const juce::URL& url)
            { opened.add (url.toString (false)); }; });
        input = std::make_unique<test::DesktopInput> (*window);
    }

    void TearDown() override
    {
        // The input was built on the window, so it goes first, while the window still exists.
        input.reset();
        test::runOnMessageThread ([this]
                                  { OVInfoPanel::openPage = previousOpener; });
    }

    OVInfoPanel& panel() { return window->panel; }

    // Counts the panel's own clicks for one press at a point in panel coordinates. The counter is
    // zeroed first, so the result doesn't depend on earlier clicks in the same test.
    int clicksAt (juce::Point<float> at)
    {
        int clicks = 0;
        test::runOnMessageThread ([&]
                                  { window->clicks = 0; });
        input->click (panel(), at);
        test::runOnMessageThread ([&]
                                  { clicks = window->clicks; });
        return clicks;
    }

    test::MessageThreadOwned<Window> window;
    std::unique_ptr<test::DesktopInput> input;
    std::function<void (const juce::URL&)> previousOpener;
    juce::StringArray opened;
};
} // namespace

TEST_F (InfoPanelTest, TilesAndLogoOpenTheirPagesAndTheBackgroundCloses)
{
    // Clicking in index order makes opened[i] the page of link i, with the logo's page last.
    for (int i = 0; i < OVInfoPanel::numLinks; ++i)
    {
        auto& tile = panel().getLink (i);
        input->click (tile, tile.getLocalBounds().getCentre().toFloat());
    }

    auto& logo = panel().getLogoButton();
    input->click (logo, logo.getLocalBounds().getCentre().toFloat());

    test::runOnMessageThread ([&]
                              {
        // A failed ASSERT in here leaves just the lambda, so the background clicks below still
        // run. With six links the logo is entry 6, the seventh page.
        ASSERT_EQ (opened.size(), OVInfoPanel::numLinks + 1);
        EXPECT_EQ (opened[0], opened[2]) << "Manual and Support share the help centre";
        EXPECT_EQ (opened[6], opened[3]) << "the logo opens the web site";

        // Every link opens a page of our own, written out before the browser gets it.
        for (const auto& page : opened)
        {
            const juce::URL url (page);
            ASSERT_TRUE (url.isLocalFile()) << page;
            EXPECT_TRUE (url.getLocalFile().existsAsFile()) << page;
            EXPECT_TRUE (url.getLocalFile().loadFileAsString().contains ("<title>Driftwave")) << page;
        }

        EXPECT_EQ (juce::URL (opened[0]).getLocalFile(), OVLocalPages::getFile (OVLocalPages::Page::help));

        EXPECT_EQ (window->clicks, 0) << "links are not the panel's own clicks"; });

    EXPECT_EQ (clicksAt ({ 20.0f, 20.0f }), 1);
    // This is the middle of the 1066 wide panel at y 350, so the space among the controls counts
    // as background too, not just the corner.
    EXPECT_EQ (clicksAt ({ 533.0f, 700.0f * 0.5f }), 1);
}

TEST_F (InfoPanelTest, TheNoticesViewShowsEveryNoticeAndSwitchesBack)
{
    auto& button = panel().getNoticesButton();
    // The same button is laid out at another height in each view. This first position is compared
    // after switching there and again after coming back.
    const auto viewButtonY = button.getY();
    input->click (button, button.getLocalBounds().getCentre().toFloat());

    test::runOnMessageThread ([&]
                              {
        EXPECT_TRUE (panel().isShowingNotices());
        EXPECT_TRUE (panel().getNoticesText().isVisible());
        EXPECT_FALSE (panel().getLogoButton().isVisible());

        for (int i = 0; i < OVInfoPanel::numLinks; ++i)
            EXPECT_FALSE (panel().getLink (i).isVisible()) << i;

        EXPECT_EQ (button.getButtonText(), "Back to Info");
        // The position is truncated to a whole pixel: 760 * 92 / 100 is 699.2, so the button must
        // sit at 699.
        EXPECT_EQ (button.getY(), (int) (760.0f * 92.0f / 100.0f));
        EXPECT_NE (button.getY(), viewButtonY);
        EXPECT_TRUE (panel().getNoticesText().isReadOnly());
        EXPECT_EQ (panel().getNoticesText().getText(), OVInfoPanel::getNotices()); });

    // The background still closes from the notices view.
    EXPECT_EQ (clicksAt ({ 20.0f, 20.0f }), 1);

    input->click (button, button.getLocalBounds().getCentre().toFloat());
    test::runOnMessageThread ([&]
                              {
        EXPECT_FALSE (panel().isShowingNotices());
        EXPECT_FALSE (panel().getNoticesText().isVisible());
        EXPECT_TRUE (panel().getLogoButton().isVisible());
        EXPECT_TRUE (panel().getLink (5).isVisible());
        EXPECT_EQ (button.getY(), viewButtonY); });
}

TEST_F (InfoPanelTest, AHoveredTileLightsItsLabel)
{
    auto& tile = panel().getLink (3);
    // Counts pixels close to a colour in the bottom fifth of the tile, where the label is. A tile
    // 100 pixels high would be scanned from row 80 to row 99. The tolerance of 12 lets slightly
    // blended text pixels count.
    const auto labelPixelsIn = [&] (juce::Colour colour)
    {
        int count = 0;
        test::runOnMessageThread ([&]
                                  {
            const auto image = test::paintToImage (tile);
            for (int y = (int) ((float) image.getHeight() * 0.8f); y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    count += test::pixelIs (image, x, y, colour, 12) ? 1 : 0; });
        return count;
    };

    const juce::Colour accent (0xFFE33161), white (0xFFFFFFFF);
    // The mouse is parked in the panel's corner first, so the tile starts out unhovered wherever
    // the pointer was before.
    input->move (panel(), { 5.0f, 5.0f });
    EXPECT_EQ (labelPixelsIn (accent), 0);
    EXPECT_GT (labelPixelsIn (white), 0);

    input->move (tile, tile.getLocalBounds().getCentre().toFloat());
    EXPECT_GT (labelPixelsIn (accent), 0);
    // The white must be gone as well: the label changes colour as a whole instead of gaining an
    // accent beside it.
    EXPECT_EQ (labelPixelsIn (white), 0);

    input->move (panel(), { 5.0f, 5.0f });
    EXPECT_EQ (labelPixelsIn (accent), 0);
}

TEST (InfoPanelCredits, NameEachNoticedPieceOfSoftware)
{
    const auto notices = OVInfoPanel::getNotices();
    const auto names = OVInfoPanel::getCreditedNames();

    ASSERT_GE (names.size(), 3);
    EXPECT_TRUE (names.contains ("JUCE"));

    // One name per notice: each notice has its copyright line right below the name.
    for (const auto& name : names)
    {
        // The line breaks on both sides demand that the name fills a line by itself. A name that
        // merely occurs inside a licence sentence wouldn't pass.
        EXPECT_TRUE (notices.contains ("\n" + name + "\n")) << name;
        EXPECT_FALSE (name.startsWith ("-")) << name;
    }
}
