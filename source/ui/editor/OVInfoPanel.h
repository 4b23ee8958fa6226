#pragma once

#include "OVDrawableButton.h"
#include "OVLocalPages.h"

#include <array>

/** The information overlay: product and version, links to the project's pages, the credits
    and, in a second view, the notices of all the software the program links and embeds. A
    click on the free background is a click of the panel itself, which the editor takes as
    "close". Holds no model state. Message thread only. */
class OVInfoPanel : public juce::Button
{
public:
    static constexpr int numLinks = 6;

    /** One link tile: an icon that lights up under the mouse over its label; a click opens
        its page, written out first. */
    class OVHyperlinkButton : public juce::Button
    {
    public:
        OVHyperlinkButton (const juce::String& label, OVLocalPages::Page page, juce::Drawable* icon, juce::Drawable* hoverIcon);
        ~OVHyperlinkButton() override;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void clicked() override;

        const juce::String label;
        const OVLocalPages::Page page;

    private:
        juce::Drawable* icon;
        juce::Drawable* hoverIcon;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVHyperlinkButton)
    };

    OVInfoPanel();
    ~OVInfoPanel() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Opens a page in the default browser; tests look at what would be opened. */
    static std::function<void (const juce::URL&)> openPage;

    /** The notices of the resource table, and the names of the software they credit. */
    static juce::String getNotices();
    static juce::StringArray getCreditedNames();

    bool isShowingNotices() const noexcept { return showingNotices; }
    OVHyperlinkButton& getLink (int index) const { return *links[(size_t) index]; }
    OVDrawableButton& getLogoButton() const { return *logoButton; }
    juce::TextButton& getNoticesButton() noexcept { return noticesButton; }
    juce::TextEditor& getNoticesText() noexcept { return noticesText; }

private:
    void toggleView();

    std::array<std::unique_ptr<OVHyperlinkButton>, numLinks> links;
    std::unique_ptr<OVDrawableButton> logoButton;
    juce::TextButton noticesButton;
    juce::TextEditor noticesText;
    bool showingNotices = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVInfoPanel)
};
