/*
 * Shows one pack above the preset list, or a blank form for a new one, and edits its name, author,
 * description and picture. The preset manager holds the browsed folder, the packs and the unsaved
 * picture; its callbacks refill the form, and edits go back to it. Each text lives in an editor
 * that is hidden unless being edited, and the header paints the hidden editor's text in its place.
 * A pack is created when a name is committed while no pack is current. Renames and new packs have
 * the panel rebuild its rows later, from the message loop.
 */
#include "OVPackHeader.h"

#include "OVColours.h"
#include "OVFileNameFilter.h"
#include "OVFonts.h"
#include "OVLibraryHelpers.h"
#include "OVPlatform.h"
#include "OVPopupController.h"
#include "ovk/StackBlur.h"

using OVLibraryHelpers::makePaddedButton;
using OVLibraryHelpers::pct;

// Reads the manager from the owner, so the owner must have set its own pointer before it makes the
// header.
OVLibraryPanel::PackHeader::PackHeader (OVLibraryPanel* owner)
    : panel (owner)
    , presetManager (owner->presetManager)
{
    // An opaque component must cover its whole area itself, which paint does with a plain fill.
    setOpaque (true);

    // Children added first lie at the back: the backdrop goes under everything, and the picture
    // under the button centred on it.
    backgroundImage = std::make_unique<BackgroundImage>();
    addAndMakeVisible (*backgroundImage);

    packImage = std::make_unique<juce::ImageComponent>();
    packImage->setImagePlacement (juce::RectanglePlacement::centred);
    // Brings clicks on the picture to this header's mouseDown, which also gets the clicks on the
    // header itself.
    packImage->addMouseListener (this, false);
    addAndMakeVisible (*packImage);

    addImageButton = makePaddedButton ("library_plus", 36);
    addImageButton->onClick = [this]
    { chooseImage(); };
    addAndMakeVisible (*addImageButton);

    removeImageButton = makePaddedButton ("close", 42);
    removeImageButton->onClick = [this]
    {
        // The target is the current pack's picture, or the unsaved one of the new-pack form, so
        // the same button serves both.
        presetManager->setPackImage (presetManager->getBrowserPack(), {}, {}, getImageTarget());
        updateImageButtons();
    };
    addAndMakeVisible (*removeImageButton);

    nameEditButton = makePaddedButton ("library_edit", 35);
    addAndMakeVisible (*nameEditButton);
    nameEditor = std::make_unique<juce::TextEditor>();
    // The editor takes ownership of the filter and deletes it.
    nameEditor->setInputFilter (new OVFileNameFilter (" -_()"), true);
    addChildComponent (*nameEditor);

    authorEditButton = makePaddedButton ("library_edit", 35);
    addAndMakeVisible (*authorEditButton);
    authorEditor = std::make_unique<juce::TextEditor>();
    authorEditor->setInputRestrictions (OVPresetManager::Pack::maxAuthorLength);
    addChildComponent (*authorEditor);

    descriptionEditButton = makePaddedButton ("library_edit", 35);
    addAndMakeVisible (*descriptionEditButton);
    descriptionEditor = std::make_unique<juce::TextEditor>();
    descriptionEditor->setInputRestrictions (OVPresetManager::Pack::maxDescriptionLength);
    // Long lines wrap, but Return was not set to start a new line, so here too it commits.
    descriptionEditor->setMultiLine (true, true);
    addChildComponent (*descriptionEditor);

    // An open editor keeps the focus while the buttons are pressed.
    for (auto* button : { addImageButton.get(), removeImageButton.get(), nameEditButton.get(), authorEditButton.get(), descriptionEditButton.get() })
        button->setWantsKeyboardFocus (false);

    for (auto [button, editor] : { std::pair<OVDrawableButton*, juce::TextEditor*> { nameEditButton.get(), nameEditor.get() },
                                   std::pair<OVDrawableButton*, juce::TextEditor*> { authorEditButton.get(), authorEditor.get() },
                                   std::pair<OVDrawableButton*, juce::TextEditor*> { descriptionEditButton.get(), descriptionEditor.get() } })
    {
        button->onClick = [this, editor]
        {
            // Remembers which form the edit began on, as commitOpenEditors may run after the
            // browser has moved to another pack.
            editedPack = getFormTarget();
            // Must come before grabKeyboardFocus, since a hidden component cannot take the focus.
            editor->setVisible (true);
            editor->toFront (true);
            editor->grabKeyboardFocus();
            editor->moveCaretToEnd();
        };
        editor->onReturnKey = [this, editor]
        { commitEditor (*editor); };
        editor->onEscapeKey = [this, editor]
        { revertEditor (*editor); };

        // The loss arrives as a message: an editor closed or given the focus back since stays as it is.
        editor->onFocusLost = [this, editor]
        {
            if (editor->isVisible() && ! editor->hasKeyboardFocus (true))
                commitEditor (*editor);
        };
    }

    // Comes last because the callbacks use the editors, buttons and images made above.
    presetManager->addListener (this);
}

OVLibraryPanel::PackHeader::~PackHeader()
{
    presetManager->removeListener (this);
    packImage->removeMouseListener (this);
}

void OVLibraryPanel::PackHeader::commitEditor (juce::TextEditor& editor)
{
    // Hidden first: the focus loss this causes then finds a closed editor and does not commit a
    // second time.
    editor.setVisible (false);

    if (&editor == nameEditor.get())
    {
        // Handles both cases, as a name may rename the current pack or create a new one.
        createOrRename();
        return;
    }

    // A new pack takes its author and description when it is created.
    if (getCurrentPack() == nullptr)
        return;

    if (&editor == authorEditor.get())
        presetManager->setPackAuthor (editor.getText());
    else
        presetManager->setPackDescription (editor.getText());
}

// Puts back the stored value, or the new-pack form's starting value: the user's name for the
// author, nothing for the others.
void OVLibraryPanel::PackHeader::revertEditor (juce::TextEditor& editor)
{
    editor.setVisible (false);
    const auto* pack = getCurrentPack();

    if (&editor == nameEditor.get())
        editor.setText (pack != nullptr ? pack->name : juce::String(), true);
    else if (&editor == authorEditor.get())
        editor.setText (pack != nullptr ? pack->author : OVPlatform::getUserName(), true);
    else
        editor.setText (pack != nullptr ? pack->description : juce::String(), true);
}

OVPresetManager::Pack* OVLibraryPanel::PackHeader::getCurrentPack() const
{
    const auto index = presetManager->getBrowserPack();
    const auto& packs = presetManager->getPacks();
    // The sign is tested before the cast, which would turn -1 into a huge index. With three packs,
    // 0 to 2 give a pack, while -1 and 3 give null.
    return index >= 0 && (size_t) index < packs.size() ? packs[(size_t) index].get() : nullptr;
}

// Has three answers: no value outside the pack folder, an empty string for the new-pack form, and
// otherwise the pack's name. It is a copy, so it can still be compared after the pack itself has
// gone.
std::optional<juce::String> OVLibraryPanel::PackHeader::getFormTarget() const
{
    if (presetManager->getBrowserFolder() != OVPresetManager::FolderId::pack)
        return std::nullopt;

    const auto* pack = getCurrentPack();
    return pack != nullptr ? pack->name : juce::String();
}

// Applies open editors while the browser is still on the form they were opened for, and otherwise
// just closes them. Text typed for pack "A" is thus dropped, not written to "B", when the browser
// has moved to "B".
void OVLibraryPanel::PackHeader::commitOpenEditors()
{
    // Decided once: committing a name renames or creates the pack the others compare against.
    const auto sameForm = getFormTarget() == editedPack;

    // The name goes first; when that creates a pack, createOrRename also reads the author and
    // description texts, even from editors still open.
    for (auto* editor : { nameEditor.get(), authorEditor.get(), descriptionEditor.get() })
    {
        if (! editor->isVisible())
            continue;

        if (sameForm)
            commitEditor (*editor);
        else
            editor->setVisible (false);
    }
}

// Points into the pack or the manager, so the result must not be kept beyond the call it is
// fetched for.
OVPresetManager::PackImage* OVLibraryPanel::PackHeader::getImageTarget() const
{
    auto* pack = getCurrentPack();
    return pack != nullptr ? &pack->image : &presetManager->getNewPackImage();
}

void OVLibraryPanel::PackHeader::createOrRename()
{
    const auto name = nameEditor->getText().trim();

    if (auto* pack = getCurrentPack())
    {
        if (name.isNotEmpty() && name != pack->name)
        {
            // The library refuses a name another pack has.
            if (! presetManager->renamePack (name))
                panel->manager.popupController->addPopupMessage (OVPopupType::packNameExists, name, nullptr);
            else
                rebuildPackRows();
        }

        // Reached on every outcome: an empty or refused name gives way to the one the pack still
        // has.
        nameEditor->setText (pack->name, true);
        return;
    }

    if (name.isEmpty())
        return;

    // The form keeps its image until a pack takes it.
    auto pack = std::make_unique<OVPresetManager::Pack>();
    pack->name = nameEditor->getText();
    pack->author = authorEditor->getText();
    pack->description = descriptionEditor->getText();
    pack->image = presetManager->getNewPackImage();

    if (! presetManager->addPack (std::move (pack)))
    {
        // The pack was moved into the call above, so the message takes the name from the editor.
        // The author and description stay for another try.
        panel->manager.popupController->addPopupMessage (OVPopupType::packNameExists, nameEditor->getText(), nullptr);
        nameEditor->setText ({}, true);
        return;
    }

    // The new pack has its own copy by now; clearing this keeps the picture from passing to the
    // next pack created.
    presetManager->getNewPackImage() = {};
    rebuildPackRows();
}

// The panel may be destroyed before the message arrives, so the call holds a safe pointer and then
// does nothing.
void OVLibraryPanel::PackHeader::rebuildPackRows()
{
    // Posted: the commit may come from a click on one of the rows the rebuild replaces.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OVLibraryPanel> (panel)]
                                     {
                                         if (safe != nullptr)
                                             safe->packsChanged(); });
}

void OVLibraryPanel::PackHeader::chooseImage()
{
    // The panel owns the chooser because it must outlive this call while the dialog is open. The
    // header may go meanwhile, hence the safe pointer in the callback.
    panel->fileChooser = std::make_unique<juce::FileChooser> ("Load image for pack [" + nameEditor->getText() + "]..", panel->lastImageFolder, "*.jpg;*.jpeg;*.gif;*.png", true, false, panel);
    panel->fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [header = juce::Component::SafePointer<PackHeader> (this)] (const juce::FileChooser& chooser)
                                     {
                                         if (header != nullptr)
                                             header->imageChosen (chooser.getURLResult());
                                     });
}

void OVLibraryPanel::PackHeader::imageChosen (const juce::URL& result)
{
    // A cancelled dialog returns an empty URL, which is not a local file and ends here.
    if (! result.isLocalFile())
        return;

    const auto file = result.getLocalFile();

    if (! file.existsAsFile())
        return;

    presetManager->setPackImage (presetManager->getBrowserPack(), file, {}, getImageTarget());
    // The next chooser starts in this folder; a cancelled or missing choice leaves the earlier
    // one.
    panel->lastImageFolder = file.getParentDirectory();
}

void OVLibraryPanel::PackHeader::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::menu);
}

// Draws after the children because the backdrop is a child filling the header and would cover text
// drawn in paint.
void OVLibraryPanel::PackHeader::paintOverChildren (juce::Graphics& g)
{
    if (! isShowing())
        return;

    const auto H = (float) getHeight();

    if (! packImage->getImage().isValid())
    {
        g.setColour (OVColours::placeholderOutline);
        g.drawRoundedRectangle (packImage->getBounds().toFloat().expanded (H / 100.0f), H * 2.5f / 100.0f, H * 0.5f / 100.0f);
    }

    g.setFont (OVFonts::getRegular ((float) labelHeight * 0.9f, 0.1f));
    g.setColour (OVColours::idleText);
    g.drawText ("Pack Name", nameEditor->getBounds().translated (0, -labelHeight), juce::Justification::centredLeft, true);
    g.drawText ("Author", authorEditor->getBounds().translated (0, -labelHeight), juce::Justification::centredLeft, true);
    // Cut to the label's height: this editor is much taller than the others, and vertical centring
    // would put the label far down inside it.
    g.drawText ("Description", descriptionEditor->getBounds().translated (0, -labelHeight).withHeight (labelHeight), juce::Justification::centredLeft, true);

    // A closed editor's value, or what to enter there, stands in its place.
    const auto colourFor = [&g] (const juce::String& text)
    { g.setColour (text.isEmpty() ? OVColours::idleText : OVColours::activeText); };

    for (const auto& [editor, placeholder] : { std::pair<juce::TextEditor*, const char*> { nameEditor.get(), "Enter new pack name to save it" },
                                               std::pair<juce::TextEditor*, const char*> { authorEditor.get(), "Your name" } })
    {
        if (editor->isVisible())
            continue;

        // A hidden editor keeps its text, so no second copy of the values is needed.
        const auto text = editor->getText();
        colourFor (text);
        g.drawText (text.isEmpty() ? juce::String (placeholder) : text, editor->getBounds().translated (0, (int) ((float) labelHeight * 0.1f)), juce::Justification::centredLeft, true);
    }

    if (! descriptionEditor->isVisible())
    {
        const auto text = descriptionEditor->getText();
        colourFor (text);
        g.drawFittedText (text.isEmpty() ? juce::String ("Short description goes here") : text, descriptionEditor->getBounds().translated (0, (int) ((float) labelHeight * 0.3f)), juce::Justification::topLeft, 6, 1.0f);
    }
}

void OVLibraryPanel::PackHeader::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto m = pct (H, 15.0f);
    const auto aw = juce::jmax (0, W - 2 * m);
    const auto ah = juce::jmax (0, H - 2 * m);
    // Limits the picture to a square that fits. When the width is the smaller, it takes all of it,
    // and the gap and text column shrink to zero.
    const auto side = juce::jmin (ah, aw);

    backgroundImage->setBounds (0, 0, W, H);
    packImage->setBounds (m, m, side, ah);

    // With m = 30, aw = 540, side = 140 and a gap of 30, the text starts at 200 and is 370 wide.
    const auto gap = juce::jmin (aw - side, pct (W, 5.0f));
    const auto tx = m + side + gap;
    const auto tw = aw - side - gap;

    const auto s = pct (H, 50.0f);
    addImageButton->setBounds (juce::Rectangle<int> (s, s).withCentre (packImage->getBounds().getCentre()));

    const auto c = pct (H, 10.0f);
    const auto cw = juce::jmin (packImage->getWidth(), c);
    const auto ch = juce::jmin (packImage->getHeight(), c);
    // The square in the picture's top right corner, grown by c on every side: with c = 20 it is 60
    // by 60, reaching 20 beyond the corner.
    removeImageButton->setBounds (packImage->getRight() - cw - c, packImage->getY() - c, juce::jmax (0, 2 * c + cw), juce::jmax (0, 2 * c + ch));

    const auto third = (float) ah * 33.333332f / 100.0f;
    const auto r = (int) third;
    // Kept in a member because paintOverChildren places the labels by it. With ah = 140 a third is
    // 46.67, giving rows of 46 and labels of 15.
    labelHeight = juce::roundToInt (third * 0.32f);
    const auto L = labelHeight;
    const auto font = OVFonts::getRegular ((float) L * 0.9f, 0.1f);

    auto y = m;
    auto remaining = ah;
    const auto bottom = pct (H, 97.0f);

    for (const auto& [button, editor, indent] : { std::tuple<OVDrawableButton*, juce::TextEditor*, float> { nameEditButton.get(), nameEditor.get(), 18.0f },
                                                  std::tuple<OVDrawableButton*, juce::TextEditor*, float> { authorEditButton.get(), authorEditor.get(), 11.0f },
                                                  std::tuple<OVDrawableButton*, juce::TextEditor*, float> { descriptionEditButton.get(), descriptionEditor.get(), 18.0f } })
    {
        const auto rh = juce::jmin (remaining, r);
        remaining -= rh;
        const auto lh = juce::jmin (rh, L);
        const auto d = pct (W, indent);

        // A square of the label's height after the label, grown on every side to be easy to hit.
        button->setBounds (tx + d - L, y - L, juce::jmax (0, 2 * L + juce::jmin (L, juce::jmax (0, tw - d))), juce::jmax (0, 2 * L + lh));

        // The description runs on to the bottom limit instead of ending with its row. With y =
        // 122, lh = 15 and bottom = 194 it starts at 137 and is 57 high.
        if (editor == descriptionEditor.get())
            editor->setBounds (tx, juce::jmin (bottom, y + lh), tw, juce::jmax (0, bottom - (y + lh)));
        else
            editor->setBounds (tx, y + lh, tw, juce::jmin ((int) ((float) L * 1.2f), rh - lh));

        // Restyles text already entered, which would otherwise keep the size of the earlier
        // layout.
        editor->applyFontToAllText (font);
        y += rh;
    }
}

void OVLibraryPanel::PackHeader::mouseDown (const juce::MouseEvent& e)
{
    // The click is posted and works while the button is hidden, so pressing an existing picture
    // opens the chooser to replace it.
    if (e.eventComponent == packImage.get())
        addImageButton->triggerClick();
}

void OVLibraryPanel::PackHeader::presetFolderChanged()
{
    // Closed before the form is refilled: a focus loss arriving later finds nothing to commit.
    commitOpenEditors();

    // Leaving the pack folder needs no refill, but the editors had to be closed before this
    // return.
    if (presetManager->getBrowserFolder() != OVPresetManager::FolderId::pack)
        return;

    if (const auto* pack = getCurrentPack())
    {
        nameEditor->setText (pack->name, true);
        authorEditor->setText (pack->author, true);
        descriptionEditor->setText (pack->description, true);
        showImage (pack->image.second);
    }
    else
    {
        nameEditor->setText ({}, true);
        authorEditor->setText (OVPlatform::getUserName(), true);
        descriptionEditor->setText ({}, true);
        // Each new-pack form starts without a picture, even if one was chosen earlier and never
        // saved.
        presetManager->getNewPackImage() = {};
        showImage ({});
    }

    // Must follow showImage, as the buttons go by the picture now shown.
    updateImageButtons();
    // The header paints the hidden editors' texts itself, and changing those does not redraw it.
    repaint();
}

void OVLibraryPanel::PackHeader::showImage (const juce::Image& image)
{
    packImage->setImage (image);
    backgroundImage->setImage (image);
}

void OVLibraryPanel::PackHeader::updateImageButtons()
{
    addImageButton->setVisible (! packImage->getImage().isValid());
    // Reads the flag just set, so exactly one of the two buttons is visible, even while the header
    // itself is hidden.
    removeImageButton->setVisible (! addImageButton->isVisible());
}

void OVLibraryPanel::PackHeader::packImageChanged (int16_t packIndex)
{
    // Changes to packs not on show are picked up when presetFolderChanged fills the form for them.
    if (packIndex != presetManager->getBrowserPack())
        return;

    // A negative index means the new-pack form, whose picture is held by the manager because no
    // pack exists yet.
    if (packIndex < 0)
        showImage (presetManager->getNewPackImage().second);
    else if (const auto* pack = getCurrentPack())
        showImage (pack->image.second);

    updateImageButtons();
    repaint();
}

OVLibraryPanel::PackHeader::BackgroundImage::BackgroundImage()
{
    // Lets clicks pass through to the header behind it.
    setInterceptsMouseClicks (false, false);
    setImagePlacement (juce::RectanglePlacement::fillDestination);
}

void OVLibraryPanel::PackHeader::BackgroundImage::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (getImage().isValid())
    {
        // Blurred afresh each time: the picture may have changed since the last paint.
        blurred = getImage().createCopy();
        // Works on the copy because JUCE images share their pixels, and packImage shows the same
        // picture, which must stay sharp.
        ovk::stackBlur (blurred, 3);
        // The picture is drawn larger than the component by e on every side, and the overhang is
        // clipped. With e = 50, a 600 by 200 area is drawn as 700 by 300 from (-50, -50).
        const auto e = pct (H, 25.0f);

        if (! g.getClipBounds().isEmpty())
            g.drawImage (blurred, juce::Rectangle<int> (-e, -e, juce::jmax (0, W + 2 * e), juce::jmax (0, H + 2 * e)).toFloat(), getImagePlacement());

        g.setOpacity (1.0f);
    }

    // Drawn with or without a picture. It is transparent at the top, so without one the header's
    // own fill shows through there.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::transparentBlack, 0.0f, OVColours::deep, (float) H));
    g.fillAll();
}
