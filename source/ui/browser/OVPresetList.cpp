/*
 * Shows the presets of the browser's folder as a tree of flat rows that expand in place to reveal
 * three tag boxes and six sample buttons. A refresh reads the ids from the preset manager, filters
 * them and swaps in a new root, so rows are rebuilt, not patched, and code running inside a row
 * must not touch it afterwards. A row's lasting state sits in its tree item, while its component
 * listens to the manager for loaded, previewed and info changes. Presses, long presses and drags
 * meet in one list-wide drag flag, set when a drag starts and cleared on release. Deletions run
 * through a chain of confirmation popups that ends in one refresh.
 */
#include "OVPresetList.h"

#include "OVColours.h"
#include "OVConstants.h"
#include "OVDragImage.h"
#include "OVDrawableButton.h"
#include "OVFileNameFilter.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPopupController.h"
#include "OVPresetDisplayName.h"

namespace
{
// Row heights are in hundredths of the list's rowUnit: with a rowUnit of 1000 a closed row is 70
// pixels high and an open one 470. The difference between the two must stay a multiple of
// heightStep, since the animation stops only when the heights are exactly equal.
constexpr int closedHeight = 7;
constexpr int openHeight = 47;
constexpr int heightStep = 5;
} // namespace

//==============================================================================
class OVPresetList::PresetItem : public juce::TreeViewItem, private juce::Timer
{
public:
    // A row built open starts at its full height, so the setOpen call that follows in refresh
    // finds current and target equal and runs no animation. The favorite flag lets the favourites
    // folder mark its rows without relying on the lookup.
    PresetItem (OVPresetList& owner, const juce::String& id, bool favorite, bool open)
        : list (owner)
        , presetManager (owner.presetManager)
        , presetId (id)
        , displayName (getPresetDisplayName (id))
        , isFactory (id.startsWith ("F"))
        , isLoaded (id == owner.presetManager->getLoadedPresetId())
        , isPreviewed (id == owner.presetManager->getPreviewedPresetId())
        , isFavorite (favorite || owner.presetManager->getFavorites().count (id) > 0)
        , currentHeight (open ? openHeight : closedHeight)
        , targetHeight (currentHeight)
    {
    }

    // Rows get no sub-items; openness stands for the expanded tag and sample area, and this answer
    // lets the tree treat the row as one that can be opened.
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return presetId; }
    int getItemWidth() const override { return list.getWidth(); }
    int getItemHeight() const override { return (int) ((float) currentHeight * 0.01f * (float) list.rowUnit); }
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;

    // Keeps at most one sibling open. Opening a row closes the others through setOpen, which
    // re-enters this method on each row that was open, with false, and there starts that row's own
    // shrinking.
    void itemOpennessChanged (bool isNowOpen) override
    {
        if (isNowOpen)
        {
            presetManager->preloadPreset (presetId);

            if (auto* parent = getParentItem())
                for (int i = 0; i < parent->getNumSubItems(); ++i)
                    if (auto* other = parent->getSubItem (i); other != this)
                        other->setOpen (false);
        }
        else if (onOpennessChanged != nullptr)
        {
            // A row closed by another one has had no click on its arrow, so the button has to be
            // told. An arrow click that opens the row has already toggled the button.
            onOpennessChanged (false);
        }

        targetHeight = isNowOpen ? openHeight : closedHeight;

        if (targetHeight != currentHeight)
            startTimer (20);
    }

    /** The preset sets' order. */
    struct IdOrder
    {
        // The natural order puts "UKit 2" before "UKit 10". The casts hold because refresh adds
        // nothing but PresetItem rows to the root.
        static int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b)
        {
            return static_cast<PresetItem*> (a)->presetId.compareNatural (static_cast<PresetItem*> (b)->presetId);
        }
    };

    OVPresetList& list;
    OVPresetManager* const presetManager;
    juce::String presetId, displayName;
    const bool isFactory;
    // Kept here and not in the component, because the tree can drop a row's component and later
    // make a new one from the same item.
    bool isLoaded, isPreviewed, isFavorite;
    // Set by the row's component while it exists and null otherwise, so it must be checked before
    // the call.
    std::function<void (bool)> onOpennessChanged;
    // In hundredths of rowUnit, not pixels, so a row keeps its proportions when the list is
    // resized.
    int currentHeight, targetHeight;

private:
    class PresetComponent;

    // Moves the height one step per tick: 7 to 47 takes eight ticks of 20 ms. A reversal halfway,
    // say at 27, still meets the target exactly, because each height passed is 7 plus a multiple
    // of 5.
    void timerCallback() override
    {
        currentHeight += currentHeight < targetHeight ? heightStep : -heightStep;
        list.relayOut();

        if (currentHeight == targetHeight)
            stopTimer();
    }
};

//==============================================================================
class OVPresetList::PresetItem::PresetComponent : public juce::Component, private OVPresetManager::Listener, private juce::Timer
{
public:
    // Builds the children first and registers with the manager last, as the callbacks reach into
    // the tag boxes and sample buttons.
    explicit PresetComponent (PresetItem& owner)
        : item (owner)
        , presetManager (owner.presetManager)
    {
        playButton = makeRowButton (*this, "library_play_off", nullptr, "library_play_on", 28);
        playButton->setToggleState (item.isPreviewed, juce::dontSendNotification);
        playButton->setVisible (! item.isLoaded);
        playButton->onClick = [this]
        {
            selectOnly();
            // Pressing the button of the row being previewed sends an empty id instead of this
            // row's. The lit state is set in previewPresetChanged, when the manager reports the
            // change.
            presetManager->previewPreset (presetManager->getPreviewedPresetId() == item.presetId ? juce::String() : item.presetId);
        };

        // Factory presets can be neither renamed nor erased here, so for them editButton and
        // eraseButton stay null and later code must test isFactory before using them.
        if (! item.isFactory)
        {
            nameEditor.setJustification (juce::Justification::centredLeft);
            // The true hands the filter to the editor, which deletes it.
            nameEditor.setInputFilter (new OVFileNameFilter (" -_()"), true);
            nameEditor.onReturnKey = [this]
            { rename(); };
            nameEditor.onEscapeKey = [this]
            {
                // Hiding comes before anything else because it takes the focus away: onFocusLost
                // then finds the editor invisible and does not commit the text that Escape
                // discards.
                nameEditor.setVisible (false);
                nameEditor.setText (item.displayName, false);
            };
            nameEditor.onFocusLost = [this]
            {
                if (nameEditor.isVisible())
                    rename();
            };
            addChildComponent (nameEditor);

            editButton = makeRowButton (*this, "library_edit_off", "library_edit_on", nullptr, 35);
            editButton->onClick = [this]
            {
                selectOnly();
                nameEditor.setText (item.displayName, false);
                nameEditor.setVisible (true);
                nameEditor.toFront (true);
                nameEditor.grabKeyboardFocus();
                nameEditor.selectAll();
            };

            eraseButton = makeRowButton (*this, "erase_off", "erase_on", nullptr, 38);
            eraseButton->onClick = [this]
            { item.list.erasePresets ({ item.presetId }, true, false); };
        }

        loveButton = makeRowButton (*this, "love_off", nullptr, "love_on", 38);
        loveButton->setTriggeredOnMouseDown (false);
        loveButton->setClickingTogglesState (true);
        loveButton->setToggleState (item.isFavorite, juce::dontSendNotification);
        loveButton->onClick = [this]
        {
            selectOnly();
            item.isFavorite = loveButton->getToggleState();
            // May refresh the list, deleting this row: the last thing done here.
            presetManager->setFavorite (item.presetId, item.isFavorite);
        };

        arrowButton = makeRowButton (*this, "arrow_down", nullptr, "arrow_up", 40);
        arrowButton->setClickingTogglesState (true);
        arrowButton->setToggleState (item.isOpen(), juce::dontSendNotification);
        arrowButton->onClick = [this]
        {
            selectOnly();
            item.setOpen (arrowButton->getToggleState());
        };

        for (auto& box : tagBoxes)
        {
            box = std::make_unique<juce::ComboBox>();
            // Item ids start at 1 because a combo box uses 0 for no selection. Tags are stored as
            // zero-based genre indices, so genre 0 has item id 1, and presetInfoChanged adds the
            // same 1.
            for (int i = 0; i < OVConstants::genres.size(); ++i)
                box->addItem (OVConstants::genres[i], i + 1);
            box->setWantsKeyboardFocus (false);
            box->setLookAndFeel (&item.list.tagComboLAF);
            box->setColour (juce::ComboBox::textColourId, OVColours::activeText);
            box->setEnabled (! item.isFactory);
            // Runs for the user's choices only: presetInfoChanged fills the boxes without
            // notification, or showing a preset would write its tags straight back.
            box->onChange = [this]
            { storeTags(); };
            addAndMakeVisible (*box);
        }

        for (auto& button : sampleButtons)
        {
            button = std::make_unique<SampleButton> (item.list.manager.samplePlayer);
            button->setWantsKeyboardFocus (false);
            addAndMakeVisible (*button);
        }

        // Captures this component, so the destructor has to clear it before the item can call it
        // again.
        item.onOpennessChanged = [this] (bool open)
        { arrowButton->setToggleState (open, juce::dontSendNotification); };

        presetManager->addListener (this);

        // The manager may already hold this preset's info, for instance when the component is
        // remade for an open row, and then no new notification can be counted on to fill the boxes
        // and buttons.
        if (presetManager->getPresetInfo().presetId == item.presetId)
            presetInfoChanged (item.presetId);
    }

    ~PresetComponent() override
    {
        item.onOpennessChanged = nullptr;
        presetManager->removeListener (this);

        // The look-and-feel belongs to the list and is only borrowed by the boxes, so they let go
        // of it before they are destroyed.
        for (auto& box : tagBoxes)
            box->setLookAndFeel (nullptr);
    }

    // Settles the selection at once but leaves open whether the press becomes a click, a scroll or
    // a drag. An already selected row is left alone, so that a selection of several rows can be
    // dragged by any of them; mouseUp narrows it if no drag came.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.source.getIndex() != 0 || item.list.presetDragActive)
            return;

        auto& list = item.list;
        list.grabKeyboardFocus();

        if (! item.isSelected())
        {
            const auto extend = e.mods.isShiftDown() || e.mods.isCommandDown() || e.mods.isCtrlDown();

            if (e.mods.isShiftDown() && list.getNumSelectedItems() > 0)
            {
                const auto from = list.getSelectedItem (0)->getIndexInParent();
                const auto to = item.getIndexInParent();
                const auto step = to > from ? 1 : -1;

                // Selects the rows strictly between the first selected one and this one: from 2 to
                // 5 it adds 3 and 4, and the call below adds 5. The two indices cannot be equal,
                // because this row is not selected, and the loop's end test depends on that.
                for (auto i = from + step; i != to; i += step)
                    item.getParentItem()->getSubItem (i)->setSelected (true, false);
            }

            item.setSelected (true, ! extend);
        }

        // A finger scrolls the list at first; the long press in timerCallback can turn the same
        // touch into a drag of the rows.
        if (e.source.isTouch())
            list.dragScroller->beginDragScroll();

        startTimer (longPressMs);
    }

    // With a mouse, moving more than a tenth of the list's width starts the drag: beyond 40 pixels
    // in a list 400 wide. Touches are left out, since their movement scrolls.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.source.getIndex() != 0 || e.source.isTouch() || item.list.presetDragActive)
            return;

        if (juce::roundToInt (e.getDistanceFromDragStart()) > item.list.getWidth() * 10 / 100)
            item.list.startDrag (*this, e.getPosition());
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.source.getIndex() != 0)
            return;

        // Without this a long press could still fire after the release.
        stopTimer();
        auto& list = item.list;

        if (list.presetDragActive)
        {
            // The flag is cleared before the drop is handled, so presses work again whatever the
            // drop leads to.
            list.presetDragActive = false;
            // May refresh the list, deleting this row.
            list.dragEndedOutside (e.getScreenPosition());
            return;
        }

        // A plain click on one of several selected rows narrows the selection to it. This waits
        // for the release because at the press it could still have become a drag of them all.
        if (list.getNumSelectedItems() >= 2 && ! (e.mods.isShiftDown() || e.mods.isCommandDown() || e.mods.isCtrlDown()))
            item.setSelected (true, true);
    }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        auto& list = item.list;
        presetManager->loadPreset (item.presetId, OVPresetManager::LoadingMode::load);

        if (list.onPresetLoaded != nullptr)
            list.onPresetLoaded();
    }

    void paint (juce::Graphics& g) override
    {
        if (item.isSelected())
            g.fillAll (OVColours::menu);

        // The name is laid out in the closed row height even when the row is open, so it stays in
        // the top strip while the row grows. The text starts at 1.2 row heights, where the play
        // button's area ends.
        const auto r = rowHeight();
        g.setColour (item.isLoaded ? OVColours::accent : OVColours::activeText);
        g.setFont (OVFonts::getExtraBold ((float) r * 26.0f / 100.0f, 0.1f));
        const auto x = (int) (1.2f * (float) r);
        g.drawFittedText (OVDragImage::shorten (item.displayName, 34), x, 0, juce::jmax (0, juce::jmax (0, item.list.getWidth() - x) - 2 * r), r, juce::Justification::centredLeft, 1);
    }

    // Places everything for the fully open row, whatever the present height: the tag boxes and
    // sample buttons have their final positions from the start, and the growing component merely
    // uncovers them. The top strip leaves the scroll bar's thickness free on the right.
    void resized() override
    {
        const auto W = getWidth();
        const auto H = getHeight();
        const auto r = rowHeight();
        const auto e = (int) ((float) (openHeight - closedHeight) * 0.01f * (float) item.list.rowUnit);
        const auto h = juce::jmin (H, r);
        const auto S = item.list.getViewport()->getScrollBarThickness();

        juce::Rectangle<int> strip (0, 0, juce::jmax (0, W - S), h);
        const auto p = juce::jmin (strip.getWidth(), (int) (1.2f * (float) r));
        playButton->setBounds (strip.removeFromLeft (p));

        const auto slot = [&]
        { return strip.removeFromRight (juce::jmin (strip.getWidth(), (int) (0.7f * (float) r))); };
        // Slots are cut from the right edge inwards, so the order of these calls is the order of
        // the buttons from right to left. What is left of the strip afterwards sets the width of
        // the name editor.
        arrowButton->setBounds (slot());
        loveButton->setBounds (slot());
        const auto eraseSlot = slot();
        const auto editSlot = slot();

        if (! item.isFactory)
        {
            eraseButton->setBounds (eraseSlot);
            editButton->setBounds (editSlot);
            const auto m = (int) (0.3f * (float) r);
            nameEditor.setBounds (p, m, juce::jmax (0, strip.getWidth() - 2 * W / 100), juce::jmax (0, h - 2 * m));
            nameEditor.applyFontToAllText (OVFonts::getExtraBold (0.27f * (float) r, 0.1f));
        }

        const auto m = (int) (0.3f * (float) r);
        const auto t = juce::jmin (juce::jmax (0, e), (int) (0.7f * (float) r));
        const auto tagWidth = juce::jmax (0, W - 2 * m);
        // Three boxes of 32 percent leave 4 percent for two gaps: a tagWidth of 400 gives boxes of
        // 128 at 0, 136 and 272, with 8 pixels between them.
        const auto boxWidth = tagWidth * 32 / 100;
        tagBoxes[0]->setBounds (m, r, boxWidth, t);
        tagBoxes[2]->setBounds (m + tagWidth - boxWidth, r, boxWidth, t);
        tagBoxes[1]->setBounds (m + (tagWidth - boxWidth) / 2, r, boxWidth, t);

        const auto R = juce::jmax (0, e) - t;
        auto remaining = R;
        auto y = r + t;

        for (auto& button : sampleButtons)
        {
            // With R at 350 each button gets 57 pixels, 58.33 less 0.7 and truncated, so six take
            // 342. The limit by what remains keeps the last one inside the row.
            const auto bh = juce::jmin (remaining, (int) ((float) R / 6.0f - (float) R * 0.2f / 100.0f));
            // Shifted left, by 35 pixels at a width of 500, which offsets part of the wide margin
            // that paintButton leaves before the icon.
            button->setBounds ((int) ((float) W * -7.13f / 100.0f), y, W, bh);
            y += bh;
            remaining -= bh;
        }
    }

    /** Holds a preset's sample: previews it while pressed and drags it as a sample. */
    class SampleButton : public juce::TextButton
    {
    public:
        explicit SampleButton (ovk::SamplePlayer& samplePlayer)
            : player (samplePlayer)
        {
        }

        ~SampleButton() override
        {
            // Stops the player only if this button started it, so that a row going away does not
            // cut off a sound started elsewhere.
            if (playing)
                player.stop();
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            juce::TextButton::mouseDown (e);

            // The first 2.5 button heights are the play zone, 100 pixels at a height of 40. This
            // is where the icon drawn by paintButton ends, so the two have to change together.
            if (e.x < getHeight() * 250 / 100)
            {
                player.play (file, {});
                playing = true;
                repaint();
            }
        }

        void mouseUp (const juce::MouseEvent& e) override
        {
            juce::TextButton::mouseUp (e);
            player.stop();
            playing = dragStarted = false;
            repaint();
        }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            juce::TextButton::mouseDrag (e);

            // A press in the play zone stays a preview and never turns into a drag. dragStarted is
            // needed because this method runs again for each further movement of the same press.
            if (playing || dragStarted || ! file.file.existsAsFile())
                return;

            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
            {
                const auto image = OVDragImage::make (getWidth(), { OVDragImage::shorten (file.file.getFileNameWithoutExtension(), 50) }, (float) getHeight(), 0.27f, 0x4C);
                const auto offset = -e.getPosition();
                // A sample travels as one string, "sf" and the path, while preset rows travel as
                // an array of strings, so a drop target can tell them apart. The negated mouse
                // position keeps the image where it was grabbed: a press at (120, 10) gives (-120,
                // -10).
                container->startDragging ("sf" + file.file.getFullPathName(), this, juce::ScaledImage (image), false, &offset);
                dragStarted = true;
            }
        }

        void paintButton (juce::Graphics& g, bool, bool) override
        {
            const auto W = getWidth();
            const auto H = getHeight();
            const auto name = file.file.existsAsFile() ? OVDragImage::shorten (file.file.getFileNameWithoutExtension(), 36) : juce::String();
            const auto x = (int) (1.5f * (float) H);
            const auto s = juce::jmin (H, juce::jmax (0, W - x));

            if (auto* icon = getIcon (playing ? "library_play_on" : "library_play_off"))
                icon->drawWithin (g, juce::Rectangle<int> (x, 0, s, s).toFloat().reduced ((float) H * 0.23f), juce::RectanglePlacement::centred, 1.0f);

            g.setColour (playing && name.isNotEmpty() ? OVColours::accent : OVColours::idleText);
            g.setFont (OVFonts::getExtraBold ((float) H * (name.isEmpty() ? 25.0f : 33.0f) / 100.0f, 0.1f));
            const auto textX = x + s + H * 20 / 100;
            g.drawText (name.isEmpty() ? "---" : name, textX, 0, juce::jmax (0, W - textX), H, juce::Justification::centredLeft, true);
        }

        ovk::SamplePlayer& player;
        // Names no file until presetInfoChanged fills it in; until then the button paints dashes
        // and refuses to be dragged.
        ovk::File file { juce::File() };
        bool playing = false, dragStarted = false;
    };

private:
    int rowHeight() const { return (int) ((float) closedHeight * 0.01f * (float) item.list.rowUnit); }

    void selectOnly() { item.setSelected (true, true); }

    // Commits the edited name for both Return and loss of focus. An id starting with "I" keeps its
    // part up to the last slash, so "IPack/Old" becomes "IPack/New", while any other gets "U" in
    // front of the name.
    void rename()
    {
        // Hidden first, so that the loss of focus this causes does not start a second rename.
        nameEditor.setVisible (false);
        const auto name = nameEditor.getText();
        const auto newId = item.presetId.startsWith ("I") ? item.presetId.upToLastOccurrenceOf ("/", true, false) + name : "U" + name;

        if (newId == item.presetId)
            return;

        // The library's name rule refuses empty and hostile names with its own popup.
        if (! presetManager->renamePreset (item.presetId, newId))
        {
            nameEditor.setText (item.displayName, false);
            return;
        }

        item.presetId = newId;
        item.displayName = getPresetDisplayName (newId);
        auto& list = item.list;

        // The new name may no longer match the search text, so the list is rebuilt. That deletes
        // this row and its component, hence the immediate return.
        if (list.filter.text.isNotEmpty())
        {
            list.refresh (true);
            return;
        }

        IdOrder order;
        // Without a search text the row stays listed and is only moved to its sorted place, which
        // keeps it open and selected.
        list.root->sortSubItems (order);
        list.relayOut();
        list.scrollToKeepItemVisible (&item);
        repaint();
    }

    void storeTags()
    {
        // A box with nothing selected reports -1, which is stored as 0. The three tags are written
        // together, whichever box changed.
        const OVPresetManager::Tags tags { (uint8_t) juce::jmax (0, tagBoxes[0]->getSelectedItemIndex()), (uint8_t) juce::jmax (0, tagBoxes[1]->getSelectedItemIndex()), (uint8_t) juce::jmax (0, tagBoxes[2]->getSelectedItemIndex()) };
        presetManager->setTagsForPreset (item.presetId, tags);

        // With a genre filter on, the change may take this row out of the list. The refresh is put
        // off because it deletes the row, and with it the combo box whose callback is still
        // running; the safe pointer covers a list that is gone by then.
        if (item.list.filter.genre != 0)
            juce::MessageManager::callAsync ([list = juce::Component::SafePointer<OVPresetList> (&item.list)]
                                             {
                                                 if (list != nullptr)
                                                     list->refresh (true); });
    }

    void timerCallback() override
    {
        // One shot per press: the timer would otherwise repeat for as long as the button is held.
        stopTimer();
        auto& list = item.list;
        const auto source = juce::Desktop::getInstance().getMouseSource (0);

        if (source == nullptr || ! source->isDragging() || list.presetDragActive)
            return;

        // A press held nearly still, less than 40 pixels away in a list 400 wide, becomes a drag
        // of the rows. Scrolling ends first, so that the list does not move along under the
        // dragged rows. After a longer movement a touch simply goes on scrolling.
        if (source->getScreenPosition().getDistanceFrom (source->getLastMouseDownPosition()) < (float) list.getWidth() * 0.1f)
        {
            list.dragScroller->endDragScroll();
            list.startDrag (*this, getLocalPoint (nullptr, source->getScreenPosition()).roundToInt());
        }
    }

    void loadedPresetChanged (juce::String id) override
    {
        item.isLoaded = id == item.presetId;
        playButton->setVisible (! item.isLoaded);
        repaint();
    }

    void previewPresetChanged (juce::String id) override
    {
        item.isPreviewed = id == item.presetId;
        playButton->setToggleState (item.isPreviewed, juce::dontSendNotification);
    }

    void presetInfoChanged (juce::String id) override
    {
        // The manager tells each listening row about whichever preset's info arrived, so a row has
        // to pick out its own.
        if (id != item.presetId)
            return;

        const auto& info = presetManager->getPresetInfo();

        for (size_t k = 0; k < sampleButtons.size(); ++k)
        {
            sampleButtons[k]->file = info.samples[k];
            sampleButtons[k]->setTooltip (info.samples[k].file.getFullPathName());
            sampleButtons[k]->repaint();
        }

        for (size_t k = 0; k < tagBoxes.size(); ++k)
            tagBoxes[k]->setSelectedId (info.tags[k] + 1, juce::dontSendNotification);
    }

    PresetItem& item;
    OVPresetManager* const presetManager;
    juce::TextEditor nameEditor;
    std::unique_ptr<OVDrawableButton> playButton, editButton, loveButton, arrowButton, eraseButton;
    std::array<std::unique_ptr<juce::ComboBox>, 3> tagBoxes;
    std::array<std::unique_ptr<SampleButton>, 6> sampleButtons;
};

// The tree asks for this when it needs to show the row, possibly several times for one item, so
// nothing that must last may live in the component.
std::unique_ptr<juce::Component> OVPresetList::PresetItem::createItemComponent()
{
    return std::make_unique<PresetComponent> (*this);
}

//==============================================================================
OVPresetList::OVPresetList (OVManager& m)
    : OVLibraryList (true)
    , manager (m)
    , presetManager (&m.presetManager)
{
    // Clicks on the empty area below the rows land on the viewport's content and not on the list.
    // The false leaves out clicks on the rows themselves, which would otherwise clear the
    // selection they have just made.
    getViewport()->getViewedComponent()->addMouseListener (this, false);
    presetManager->addListener (this);
}

OVPresetList::~OVPresetList()
{
    presetManager->removeListener (this);
    getViewport()->getViewedComponent()->removeMouseListener (this);
    // The tree does not own its root item, so it must let go before the member holding it is
    // destroyed. It also takes down the row components while the list's look-and-feel and manager
    // pointer can still be used.
    setRootItem (nullptr);
}

void OVPresetList::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == getViewport()->getViewedComponent() || e.eventComponent == this)
        clearSelectedItems();
}

void OVPresetList::deleteSelected()
{
    // Factory presets are dropped from the selection without a message; the rest are confirmed one
    // by one.
    juce::StringArray ids;

    for (const auto& id : getIds (true))
        if (! id.startsWith ("F"))
            ids.add (id);

    erasePresets (ids, true, false);
}

void OVPresetList::setFilter (const Filter& f)
{
    filter = f;

    // A hidden list only stores the filter, which takes effect at its next refresh.
    if (isVisible())
        refresh (true);
}

// Builds a complete new set of rows and then swaps it in. Of a selection of several rows only the
// first survives, with its open state, and the scroll position is kept.
void OVPresetList::refresh (bool keepSelection)
{
    juce::String keptId;
    auto keptOpen = false;

    if (keepSelection && getNumSelectedItems() > 0)
    {
        auto* selected = static_cast<PresetItem*> (getSelectedItem (0));
        // Copied, because the row it comes from is deleted further down.
        keptId = selected->presetId;
        keptOpen = selected->isOpen();
    }

    const auto viewY = getViewport()->getViewPositionY();
    auto newRoot = std::make_unique<RootItem>();
    PresetItem* kept = nullptr;

    const auto add = [&] (const juce::String& id, bool favorite)
    {
        // The search ignores case and runs over the whole id, not the display name.
        if (filter.text.isNotEmpty() && id.indexOfIgnoreCase (filter.text) < 0)
            return;

        // Genre 0 stands for no genre filter.
        if (filter.genre != 0 && ! presetManager->presetHasTag (id, filter.genre))
            return;

        const auto isKept = keptId.isNotEmpty() && id == keptId;
        auto* row = new PresetItem (*this, id, favorite, isKept && keptOpen);
        newRoot->addSubItem (row);

        if (! isKept)
            return;

        kept = row;

        // Open before the tree shows it, so that its component is made with the open arrow.
        if (keptOpen)
            row->setOpen (true);
    };

    using Folder = OVPresetManager::FolderId;
    const auto folder = presetManager->getBrowserFolder();
    const auto& packs = presetManager->getPacks();

    if (folder == Folder::all || folder == Folder::factory)
    {
        add ("F" + OVConstants::initPresetName, false);
        for (const auto& id : presetManager->getFactoryPresets())
            add (id, false);
    }

    if (folder == Folder::all || folder == Folder::user)
        for (const auto& id : presetManager->getUserPresets())
            add (id, false);

    if (folder == Folder::all)
        for (const auto& pack : packs)
            for (const auto& id : pack->presets)
                if (id.startsWith ("I"))
                    add (id, false);

    if (folder == Folder::favorites)
        for (const auto& id : presetManager->getFavorites())
            add (id, true);

    const auto packIndex = presetManager->getBrowserPack();

    if (folder == Folder::pack && packIndex >= 0 && packIndex < (int) packs.size())
        for (const auto& id : packs[(size_t) packIndex]->presets)
            add (id, false);

    // The tree is given the new root before the assignment below destroys the old one, so it never
    // points at deleted rows.
    setRootItem (newRoot.get());
    root = std::move (newRoot);

    if (kept != nullptr)
        kept->setSelected (true, true);

    getViewport()->setViewPosition (0, viewY);
}

void OVPresetList::selectPreset (const juce::String& presetId)
{
    if (presetId.isEmpty() || root == nullptr)
        return;

    for (int i = 0; i < root->getNumSubItems(); ++i)
    {
        auto* row = static_cast<PresetItem*> (root->getSubItem (i));

        if (row->presetId == presetId)
        {
            row->setSelected (true, true);
            scrollToKeepItemVisible (row);
            return;
        }
    }
}

void OVPresetList::loadNextPreset (signed char step)
{
    const auto ids = getIds (false);

    if (ids.isEmpty())
        return;

    const auto index = ids.indexOf (presetManager->getLoadedPresetId());
    const auto n = ids.size();
    // Wraps at both ends. With five rows, step -1 from row 0 gives (-1 % 5 + 5) % 5 = 4; the added
    // n is needed because % keeps the sign. If the loaded preset is not listed, the first row is
    // loaded whatever the step.
    const auto next = index < 0 ? 0 : ((index + step) % n + n) % n;
    presetManager->loadPreset (ids[next], OVPresetManager::LoadingMode::load);
}

juce::StringArray OVPresetList::getIds (bool selectedOnly) const
{
    juce::StringArray ids;

    if (root == nullptr)
        return ids;

    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* row = static_cast<PresetItem*> (root->getSubItem (i)); ! selectedOnly || row->isSelected())
            ids.add (row->presetId);

    return ids;
}

void OVPresetList::presetFolderChanged()
{
    // The old selection belongs to another folder, so it is dropped and the loaded preset's row is
    // selected instead, if this folder lists it.
    refresh (false);
    selectPreset (presetManager->getLoadedPresetId());
}

void OVPresetList::presetFavoritesChanged()
{
    // Membership changes only in the favourites folder; elsewhere the row's own button already
    // shows the new state.
    if (presetManager->getBrowserFolder() == OVPresetManager::FolderId::favorites)
        refresh (true);
}

// Works through the ids one popup at a time, calling itself from each answer with the rest. Take A
// and B with saveEach off: confirming A sets changed, declining B leaves it set, and the empty
// list then saves once and refreshes. With saveEach on, that final save is skipped.
void OVPresetList::erasePresets (juce::StringArray ids, bool saveEach, bool changed)
{
    if (ids.isEmpty())
    {
        // Nothing removed, nothing to show: the selection and an open row stay.
        if (! changed)
            return;

        if (! saveEach)
            presetManager->saveContent();

        refresh (false);
        return;
    }

    const auto id = ids[0];
    ids.remove (0);
    // The answer comes later, when the list may be gone, hence the weak reference and the ids
    // captured by value.
    manager.popupController->addPopupMessage (OVPopupType::confirmPresetDelete, getPresetDisplayName (id), [list = juce::WeakReference<OVPresetList> (this), id, ids, saveEach, changed] (int result)
                                              {
                                                  if (list == nullptr)
                                                      return;

                                                  if (result != 0)
                                                      list->presetManager->removePreset (id, false, saveEach);

                                                  list->erasePresets (ids, saveEach, changed || result != 0); });
}

// Treats a drop elsewhere in the window as taking the selected rows out of the open pack. Nothing
// happens when no component lies under the pointer or the drop lands within the list's own bounds.
void OVPresetList::dragEndedOutside (juce::Point<int> mouse)
{
    const auto* under = juce::Desktop::getInstance().findComponentAt (mouse);

    if (under == nullptr || getScreenBounds().contains (mouse))
        return;

    // A drop onto a pack row or a lane, or onto any part of one, keeps the rows in their pack.
    for (const auto* c = under; c != nullptr; c = c->getParentComponent())
        if (c->getComponentID() == "pack" || c->getComponentID().startsWith ("sL"))
            return;

    const auto packIndex = presetManager->getBrowserPack();
    auto& packs = presetManager->getPacks();

    if (presetManager->getBrowserFolder() != OVPresetManager::FolderId::pack || packIndex < 0 || packIndex >= (int) packs.size())
        return;

    juce::StringArray ownPresets;
    auto leftThePack = false;

    for (const auto& selected : getIds (true))
    {
        // Presets with an "I" id are deleted for good, so they go through the confirmation. The
        // others merely leave this pack's set, without a question.
        if (selected.startsWith ("I"))
        {
            ownPresets.add (selected);
            continue;
        }

        packs[(size_t) packIndex]->presets.erase (selected);
        leftThePack = true;
    }

    // Removing entries from the set above neither saves nor redraws. Passing leftThePack on as
    // changed makes the chain do both at its end, even with no preset to confirm or with each one
    // declined.
    erasePresets (ownPresets, false, leftThePack);
}

void OVPresetList::startDrag (juce::Component& row, juce::Point<int> mouse)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr || root == nullptr)
        return;

    juce::Array<juce::var> description;
    juce::StringArray labels;

    for (int i = 0; i < root->getNumSubItems(); ++i)
    {
        if (auto* item = static_cast<PresetItem*> (root->getSubItem (i)); item->isSelected())
        {
            // The leading "p" marks each entry as a preset id. Entries follow the order of the
            // rows, and the labels in the image match them one to one.
            description.add ("p" + item->presetId);
            labels.add (OVDragImage::shorten (item->displayName, 30));
        }
    }

    if (description.isEmpty())
        return;

    const auto h = getClosedRowHeight();
    // The same width that paint gives the name, so the image looks like the rows it was taken
    // from.
    const auto width = juce::jmax (0, juce::jmax (0, getWidth() - (int) (1.2f * h)) - (int) (2.0f * h));
    const auto image = OVDragImage::make (width, labels, h, 0.27f, OVDragImage::fillAlpha);
    const auto offset = -mouse;
    container->startDragging (description, &row, juce::ScaledImage (image), false, &offset);
    // Set only once a drag has really begun; the early returns leave it false, so mouseUp then
    // treats the release as a plain click.
    presetDragActive = true;
}

void OVPresetList::relayOut()
{
    // Called for its side effect: the tree lays its rows out again and asks each for its height,
    // which the opening animation needs on every tick. The false keeps the current selection from
    // being replaced by a stored one.
    restoreOpennessState (emptyOpennessState, false);
}
