/*
 * Collects a name and three genre tags and saves the current preset under them. prefill() loads
 * the fields from the loaded preset. Return or SAVE leads to trySave(), which checks the name and
 * decides on the id to write; savePreset() then does the writing, either at once or after the user
 * confirms an overwrite. Only a successful write refreshes the list and calls onSaved.
 */
#include "OVSavePresetPanel.h"

#include "OVConstants.h"
#include "OVFileNameFilter.h"
#include "OVFonts.h"
#include "OVIcons.h"
#include "OVPercent.h"
#include "OVPopupController.h"
#include "OVPresetDisplayName.h"
#include "OVPresetList.h"

OVSavePresetPanel::OVSavePresetPanel (OVManager& m, OVPresetList* list)
    : manager (m)
    , presetManager (&m.presetManager)
    , presetList (list)
{
    setOpaque (true);

    nameEditor = std::make_unique<juce::TextEditor> (juce::String());
    nameEditor->setJustification (juce::Justification::centred);
    // The editor takes ownership of the filter and deletes it.
    nameEditor->setInputFilter (new OVFileNameFilter (" -_()"), true);
    nameEditor->onReturnKey = [this]
    { saveButton->triggerClick(); };
    addAndMakeVisible (*nameEditor);

    for (auto& combo : tagCombos)
    {
        combo = std::make_unique<juce::ComboBox> (juce::String());

        // Item ids are the genre index plus one, because JUCE reserves 0 for no selection. Skipped
        // empty genres still use up their index, so ids and stored tags stay in step.
        for (int i = 0; i < OVConstants::genres.size(); ++i)
            if (OVConstants::genres[i].isNotEmpty())
                combo->addItem (OVConstants::genres[i], i + 1);

        combo->setLookAndFeel (&comboLAF);
        // Picking a genre does not take the keyboard focus from the name.
        combo->setWantsKeyboardFocus (false);
        addAndMakeVisible (*combo);
    }

    saveButton = std::make_unique<OVTextButton> (juce::Colours::transparentBlack);
    saveButton->setButtonText ("SAVE");
    saveButton->drawBackground = true;
    saveButton->normalColour = OVColours::raised;
    saveButton->textColour = OVColours::activeText;
    saveButton->onClick = [this]
    { trySave(); };
    addAndMakeVisible (*saveButton);

    closeButton = std::make_unique<OVDrawableButton> (juce::Colours::transparentBlack);
    closeButton->setImages (getIcon ("close_off"), nullptr, getIcon ("close_on"));
    closeButton->drawBackground = true;
    closeButton->square = true;
    closeButton->insetX = 22.0f;
    closeButton->insetY = 22.0f;
    closeButton->normalColour = OVColours::deep;
    closeButton->imagePadding = 44;
    addAndMakeVisible (*closeButton);
}

OVSavePresetPanel::~OVSavePresetPanel()
{
    closeButton.reset();
    saveButton.reset();

    // The combos use comboLAF as their look-and-feel, so they must be gone before it is destroyed.
    for (auto& combo : tagCombos)
        combo.reset();

    nameEditor.reset();
}

void OVSavePresetPanel::prefill()
{
    const auto& id = presetManager->getLoadedPresetId();
    // trySave() refuses factory names, so a factory preset is offered under a new one: "FBass"
    // becomes "Bass (edit)". Other presets keep their name, which leads to the overwrite question.
    const auto text = id.startsWithChar ('F') ? id.substring (1) + " (edit)" : getPresetDisplayName (id);

    nameEditor->setText (text, true);
    nameEditor->toFront (true);

    const auto& tags = presetManager->getLoadedPresetTags();

    // The reverse of the sum in savePreset(). A tag of 255 gives id 256, which matches no item
    // unless there are that many genres, so the box stays empty.
    for (size_t k = 0; k < tagCombos.size(); ++k)
        tagCombos[k]->setSelectedId (tags[k] + 1, juce::dontSendNotification);
}

void OVSavePresetPanel::trySave()
{
    const auto name = nameEditor->getText().trim();

    if (name.isEmpty())
        return;

    // The library's one name rule, before any file is looked at: a name that could leave the
    // preset folder is refused like a file that cannot be written.
    if (! OVPresetManager::isValidName (name))
    {
        popup (OVPopupType::presetSaveError, name);
        return;
    }

    // Factory presets cannot be overwritten, so here the user is only told that the name exists.
    if (presetManager->getFactoryPresets().count ("F" + name) > 0 || name == OVConstants::initPresetName)
    {
        popup (OVPopupType::presetNameExists, name);
        return;
    }

    // The answer can arrive after the panel has been deleted. The callback therefore holds a
    // SafePointer and its own copy of the id; name is captured by reference only because the outer
    // lambda runs within this call.
    juce::Component::SafePointer<OVSavePresetPanel> safe (this);
    const auto askToOverwrite = [this, safe, &name] (const juce::String& presetId)
    {
        popup (OVPopupType::confirmPresetOverwrite, name, [safe, presetId] (int result)
               {
            if (safe == nullptr)
                return;

            // Result 0 goes back to the name field, and any other result overwrites.
            if (result == 0)
                safe->focusName();
            else
                safe->savePreset (presetId); });
    };

    // Checked before the packs, so if both hold the name, the user preset is the one offered for
    // overwriting.
    if (presetManager->getUserPresets().count ("U" + name) > 0)
    {
        askToOverwrite ("U" + name);
        return;
    }

    for (const auto& pack : presetManager->getPacks())
    {
        for (const auto& id : pack->presets)
        {
            // Pack ids carry a path, so the name is what follows the first slash: "IPack/Bass"
            // matches "Bass". Confirming overwrites the preset under its pack id and does not
            // create a user preset.
            if (id.startsWithChar ('I') && id.fromFirstOccurrenceOf ("/", false, false) == name)
            {
                askToOverwrite (id);
                return;
            }
        }
    }

    savePreset ("U" + name);
}

void OVSavePresetPanel::savePreset (const juce::String& presetId)
{
    OVPresetManager::Tags tags {};

    // An empty box stores 255, the tag of "no genre".
    for (size_t k = 0; k < tags.size(); ++k)
        tags[k] = (uint8_t) (tagCombos[k]->getSelectedId() - 1);

    // On failure the panel keeps its contents and onSaved is not called, so the user can try
    // again.
    if (! presetManager->savePreset (presetId, tags))
    {
        popup (OVPopupType::presetSaveError, getPresetDisplayName (presetId));
        return;
    }

    // Saving announces no folder change, so the list would lack the new preset until reloaded.
    if (presetList != nullptr)
        presetList->refresh (true);

    if (onSaved)
        onSaved();
}

void OVSavePresetPanel::popup (OVPopupType type, const juce::String& text, std::function<void (int)> callback)
{
    // Without a popup controller the message is dropped and the callback never runs, so an
    // existing preset is not overwritten unasked.
    if (manager.popupController != nullptr)
        manager.popupController->addPopupMessage (type, text, std::move (callback));
}

void OVSavePresetPanel::focusName()
{
    nameEditor->grabKeyboardFocus();
}

void OVSavePresetPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();

    g.fillAll (OVColours::menu);
    g.setColour (OVColours::idleText);
    g.setFont (OVFonts::getExtraBold ((float) H * 8.0f / 100.0f, 0.1f));
    g.drawText ("Save New Preset", 0, 0, W, juce::jmax (percentOf (H, 30.0f), 0), juce::Justification::centred, true);
}

void OVSavePresetPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto c = juce::jmin (percentOf (H, 25.0f), W);
    closeButton->setBounds (W - c, 0, c, juce::jmin (percentOf (H, 30.0f), H));

    const auto m = percentOf (H, 25.0f);
    // The title drawn by paint() takes the same top 30%, so the two values must change together.
    const auto top = percentOf (H, 30.0f);
    // At 400 by 200 the top is 60 and a is 200 - 60 - 20 = 120, so the area is 300 by 120 at (50,
    // 60).
    const auto a = juce::jmax (juce::jmax (H - top, 0) - percentOf (H, 10.0f), 0);
    const juce::Rectangle<int> area (m, top, juce::jmax (W - 2 * m, 0), a);

    const auto e = juce::jmin (percentOf (H, 16.0f), a);
    nameEditor->setBounds (area.withHeight (e));
    // Also restyles text already in the editor, which setting the font alone would not do.
    nameEditor->applyFontToAllText (OVFonts::getExtraBold ((float) e * 45.0f / 100.0f, 0.1f));

    // Limited to what the name editor leaves, so the two cannot overlap in a low panel.
    const auto s = juce::jmin (percentOf (H, 16.0f), a - e);
    saveButton->setBounds (area.withTrimmedTop (a - s));

    const auto t = percentOf (H, 18.0f);
    // Centres the combos in the gap between editor and button. In the example above e and s are 32
    // and t is 36, so y is 60 + 32 + (120 - 32 - 36 - 32) / 2 = 102.
    const auto y = area.getY() + e + (a - e - t - s) / 2;
    const auto b = percentOf (area.getWidth(), 32.0f);
    const auto leftWidth = juce::jmin (b, area.getWidth());
    const auto rightWidth = juce::jmin (b, area.getWidth() - leftWidth);
    tagCombos[0]->setBounds (area.getX(), y, leftWidth, t);
    // The outer boxes sit at the area's edges and the middle one is centred between them. For a
    // width of 300 each is 96 wide, which leaves gaps of 6.
    tagCombos[2]->setBounds (area.getRight() - rightWidth, y, rightWidth, t);
    const auto middle = juce::Rectangle<int> (area.getX() + leftWidth, y, juce::jmax (area.getWidth() - leftWidth - rightWidth, 0), t);
    tagCombos[1]->setBounds (middle.withSizeKeepingCentre (b, t));
}
