#include "OVInfoPanel.h"

#include "OVColours.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVLocalPages.h"
#include "OVPercent.h"
#include "OVResources.h"

namespace
{
const juce::String productName { "Driftwave" };
const juce::String version { "1.2.0" };
const juce::String showNoticesText { "View licenses" };
const juce::String backText { "Back to Info" };

struct LinkTile
{
    const char* label;
    // Base name of the icon; the constructor adds "_hover" to find the highlighted one.
    const char* icon;
    OVLocalPages::Page page;
};

// Table order is the order of the tiles from left to right. The constructor reads one entry per
// link, and resized() divides the row by a fixed 6, so a change in the number of tiles has to
// reach that divisor too.
const LinkTile linkTiles[OVInfoPanel::numLinks] = {
    { "Manual", "info_manual", OVLocalPages::Page::help },
    { "Videos", "info_youtube", OVLocalPages::Page::videos },
    { "Support", "info_support", OVLocalPages::Page::help },
    { "Website", "info_website", OVLocalPages::Page::website },
    { "Forum", "info_forum", OVLocalPages::Page::forum },
    { "Join Us", "info_email", OVLocalPages::Page::newsletter },
};

// Built during static initialisation from productName, which therefore has to stay above it in
// this file.
const juce::String developmentCredits = productName + " developed by:\r\nthe " + productName + " developers\r\nSpecial thanks to all beta testers!";
const juce::String rightsHolder { " Driftwave developers. All rights reserved." };
const juce::String rightsFirstWord { "Copyright" };
} // namespace

// One function for all panels, replaceable at run time. An empty URL is ignored; callers check
// that the function is set, because calling an empty std::function throws.
std::function<void (const juce::URL&)> OVInfoPanel::openPage = [] (const juce::URL& url)
{
    if (! url.isEmpty())
        url.launchInDefaultBrowser();
};

// The explicit size bounds the decoding, so the resource needs no terminating zero.
juce::String OVInfoPanel::getNotices()
{
    return juce::String::fromUTF8 (OVResources::OpenSourceLicenses_txt, OVResources::OpenSourceLicenses_txtSize);
}

juce::StringArray OVInfoPanel::getCreditedNames()
{
    // Each notice opens after a rule with its software's name and then its copyright line.
    juce::StringArray lines;
    lines.addLines (getNotices());
    juce::StringArray names;

    // Stops three lines before the end because each test looks ahead as far as i + 3; a shorter
    // text gives an empty list.
    for (int i = 0; i + 3 < lines.size(); ++i)
    {
        if (lines[i].startsWith ("-----") && lines[i + 1].trim().isEmpty() && lines[i + 3].startsWithIgnoreCase ("Copyright"))
            names.add (lines[i + 2].trim());
    }

    return names;
}

//==============================================================================
OVInfoPanel::OVHyperlinkButton::OVHyperlinkButton (const juce::String& text, OVLocalPages::Page pageToOpen, juce::Drawable* normal, juce::Drawable* hover)
    : juce::Button (juce::String())
    , label (text)
    , page (pageToOpen)
    , icon (normal)
    , hoverIcon (hover)
{
}

// Does not delete the icons: they are held as plain pointers and have to outlive the button.
OVInfoPanel::OVHyperlinkButton::~OVHyperlinkButton() = default;

// The upper 80% holds the icon and the lower 20% the label. A tile of 160 x 200 has a margin of
// 46, which leaves 68 x 68 for the icon, and a label band 40 high.
void OVInfoPanel::OVHyperlinkButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto corner = juce::jmin (h / 100.0f, w / 2.0f, h * 40.0f / 100.0f);

    juce::Path top;
    top.addRoundedRectangle (0.0f, 0.0f, w, h * 80.0f / 100.0f, corner, corner, true, true, false, false);
    g.setColour (OVColours::well);
    g.fillPath (top);

    juce::Path strip;
    strip.addRoundedRectangle (0.0f, h * 80.0f / 100.0f, w, h * 20.0f / 100.0f, corner, corner, true, true, false, false);
    g.setColour (OVColours::raised);
    g.fillPath (strip);

    const auto m = h * 23.0f / 100.0f;
    const juce::Rectangle<float> iconArea (m, m, juce::jmax (w - 2.0f * m, 0.0f), juce::jmax (juce::jmin (h * 80.0f / 100.0f, h) - 2.0f * m, 0.0f));

    // A missing icon, or a tile too small for its margins, leaves the tile without a picture but
    // still with its label.
    if (auto* shown = highlighted ? hoverIcon : icon; shown != nullptr && ! iconArea.isEmpty())
        shown->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);

    const auto s = juce::jmin ((float) (int) (h * 20.0f / 100.0f), h);
    g.setColour (highlighted ? OVColours::accent : OVColours::activeText);
    g.setFont (OVFonts::getExtraBold (h * 7.0f / 100.0f, 0.1f));
    g.drawText (label, juce::Rectangle<float> (0.0f, h - s, w, s), juce::Justification::centred, true);
}

// The page is prepared at the click, and only if there is a function to receive it.
void OVInfoPanel::OVHyperlinkButton::clicked()
{
    if (openPage)
        openPage (OVLocalPages::prepare (page));
}

//==============================================================================
OVInfoPanel::OVInfoPanel()
    : juce::Button (juce::String())
    , noticesButton (showNoticesText)
    , noticesText (juce::String())
{
    setOpaque (true);

    for (size_t i = 0; i < links.size(); ++i)
    {
        const auto& tile = linkTiles[i];
        links[i] = std::make_unique<OVHyperlinkButton> (tile.label, tile.page, getIcon (tile.icon), getIcon (juce::String (tile.icon) + "_hover"));
        addAndMakeVisible (*links[i]);
    }

    logoButton = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    logoButton->setImages (getIcon ("info_orvane_logo"));
    // The round mark, unlike a wide word mark, must leave the credits and the notice above
    // and below it clear.
    logoButton->imagePadding = 35;
    logoButton->onClick = []
    {
        if (openPage)
            openPage (OVLocalPages::prepare (OVLocalPages::Page::website));
    };
    addAndMakeVisible (*logoButton);

    noticesButton.onClick = [this]
    { toggleView(); };
    addAndMakeVisible (noticesButton);

    noticesText.setMultiLine (true, true);
    noticesText.setReadOnly (true);
    noticesText.setCaretVisible (false);
    noticesText.setScrollbarsShown (true);
    noticesText.setColour (juce::TextEditor::backgroundColourId, OVColours::panel);
    // Has to come before setText(): a TextEditor uses this colour for text added later and does
    // not recolour what it already holds.
    noticesText.setColour (juce::TextEditor::textColourId, OVColours::activeText);
    noticesText.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    noticesText.setText (getNotices(), false);
    noticesText.setCaretPosition (0);
    // Added without being made visible; toggleView() shows it.
    addChildComponent (noticesText);
}

// The logo and the tiles go first, the tiles from last to first; the switch button and the licence
// text are direct members and follow after this body.
OVInfoPanel::~OVInfoPanel()
{
    logoButton.reset();

    for (auto it = links.rbegin(); it != links.rend(); ++it)
        it->reset();
}

// The flag changes first because resized() and paintButton() both read it. The explicit resized()
// is needed since the panel's own size stays the same while the switch button has to move.
void OVInfoPanel::toggleView()
{
    showingNotices = ! showingNotices;

    for (auto& link : links)
        link->setVisible (! showingNotices);

    logoButton->setVisible (! showingNotices);
    noticesText.setVisible (showingNotices);
    noticesButton.setButtonText (showingNotices ? backText : showNoticesText);

    resized();
    repaint();
}

// For 1000 x 800 the licence text spans 72 to 720, the tiles 296 to 456 in columns of 150, and the
// logo 632 to 800.
void OVInfoPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto x5 = percentOf (W, 5.0f);
    const auto y9 = percentOf (H, 9.0f);
    noticesText.setBounds (x5, y9, juce::jmax (W - 2 * x5, 0), juce::jmax (juce::jmax (H - y9, 0) - percentOf (H, 10.0f), 0));
    // Set again at each layout because the size follows the height, with 13 as the lower limit.
    noticesText.applyFontToAllText (juce::Font ((float) juce::jmax (percentOf (H, 2.0f), 13)));

    const auto b = percentOf (W, 30.0f);
    // Sits under the tiles on the info page, and below the end of the text, at about 90%, in the
    // licence view.
    noticesButton.setBounds ((W - b) / 2, percentOf (H, showingNotices ? 92.0f : 70.0f), b, percentOf (H, 4.0f));

    auto area = getLocalBounds().reduced (x5, percentOf (H, 40.0f)).translated (0, -percentOf (H, 3.0f));
    const auto c = (int) ((float) area.getWidth() / 6.0f);
    const auto gap = percentOf (W, 0.2f);

    for (auto& link : links)
    {
        const auto column = area.removeFromLeft (juce::jmin (c, area.getWidth()));
        link->setBounds (column.reduced (juce::jmin (gap, column.getWidth() / 2), 0));
    }

    const auto x30 = percentOf (W, 30.0f);
    logoButton->setBounds (x30, percentOf (H, 79.0f), juce::jmax (W - 2 * x30, 0), juce::jmax (percentOf (H, 21.0f), 0));
}

// Rows are cut from the top of one shrinking area, so changing one height shifts the later rows
// but not the children. With H = 1000 the version line starts at 30, the headline at 230, the
// credits at 600 and the developers at 765.
void OVInfoPanel::paintButton (juce::Graphics& g, bool, bool)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto h = (float) H;

    g.fillAll (OVColours::panel);

    if (showingNotices)
    {
        g.setColour (OVColours::activeText);
        g.setFont (OVFonts::getExtraBold (h * 2.1f / 100.0f, 0.1f));
        g.drawText ("Open-source licenses", 0, 0, W, juce::jmax (percentOf (H, 8.0f), 0), juce::Justification::centred, true);
        return;
    }

    auto area = juce::Rectangle<int> (0, percentOf (H, 3.0f), W, juce::jmax (H - 2 * percentOf (H, 3.0f), 0));
    // Never takes more than is left, so rows that no longer fit come out empty.
    const auto cut = [&area] (int amount)
    { return area.removeFromTop (juce::jmin (amount, area.getHeight())); };

    {
        juce::AttributedString versionLine;
        versionLine.setJustification (juce::Justification::centred);
        versionLine.setWordWrap (juce::AttributedString::byWord);
        const auto font = OVFonts::getExtraBold (h * 2.1f / 100.0f, 0.1f);
        versionLine.append (productName + ": ", font, OVColours::idleText);
        versionLine.append ("VERSION " + version, font, OVColours::accent);
        versionLine.draw (g, cut (percentOf (H, 8.0f)).toFloat());
    }

    cut (percentOf (H, 12.0f));

    g.setColour (OVColours::activeText);
    g.setFont (OVFonts::getExtraBold (h * 1.7f / 100.0f, 0.1f));
    g.drawText ("Want to learn how to make the most out of our software?", cut (percentOf (H, 5.0f)), juce::Justification::centred, true);

    g.setColour (OVColours::idleText);
    g.setFont (OVFonts::getExtraBold (h * 1.5f / 100.0f, 0.1f));
    g.drawFittedText ("Below you will find links to user manuals, video tutorials, guides, access to our support,\r\nor you can connect with our team and other users to suggest new features on our community forum.", cut (percentOf (H, 5.0f)), juce::Justification::centred, 2, 1.0f);

    // Gap for the link tiles: it runs from 33% to 60% of the height, and resized() puts them at
    // 37% to 57%.
    cut (percentOf (H, 27.0f));

    {
        const auto creditsRow = cut (percentOf (H, 10.0f));
        juce::AttributedString credits;
        credits.setJustification (juce::Justification::centred);
        credits.setLineSpacing (h * 0.345f / 100.0f);
        // The names are parsed anew at each paint, and the quoted label is the button's own text
        // constant, so the two stay the same.
        credits.append ("Built with open-source software:\n" + getCreditedNames().joinIntoString (", ") + "\nTheir notices are shown under \"" + showNoticesText + "\".", OVFonts::getExtraBold (h * 1.3f / 100.0f, 0.1f), OVColours::idleText);

        juce::TextLayout layout;
        layout.createLayout (credits, (float) W, h * 7.0f / 100.0f);
        layout.draw (g, creditsRow.toFloat());
    }

    // Leaves room for the switch button, which takes 70% to 74% of the height.
    cut (percentOf (H, 6.5f));

    g.setFont (OVFonts::getExtraBold (h * 1.3f / 100.0f, 0.1f));
    g.drawFittedText (developmentCredits, cut (percentOf (H, 6.0f)), juce::Justification::centred, 3, 1.0f);

    // The sign is drawn in a face that has it, in the gap left after the first word.
    const auto rightsRow = area.removeFromBottom (juce::jmin (percentOf (H, 4.0f), area.getHeight()));
    const auto font = OVFonts::getExtraBold (h * 1.3f / 100.0f, 0.1f);
    // The five spaces hold the place of the sign drawn below.
    const auto notice = rightsFirstWord + "     " + juce::String (juce::Time::getCurrentTime().getYear()) + rightsHolder;
    g.setFont (font);
    g.drawText (notice, rightsRow, juce::Justification::centred, true);

    // Finds where the centred notice starts and adds the width of the first word and one space.
    // With W = 1000, a notice 300 wide and 60 for the word and space, the sign goes to 350 + 60 =
    // 410. Both widths are measured in the notice's font, not the sign's.
    const auto signX = ((float) W - font.getStringWidthFloat (notice)) / 2.0f + font.getStringWidthFloat (rightsFirstWord + " ");
    g.setFont (juce::Font (font.getHeight()));
    g.drawText (juce::CharPointer_UTF8 ("\xc2\xa9"), rightsRow.withX ((int) signX).withWidth (juce::jmax (W - (int) signX, 0)), juce::Justification::centredLeft, false);
}
