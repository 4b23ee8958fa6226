/*
 * Lays one hidden box per entry of the parameter table over the editor, then shows those whose
 * parameters the panels report as targets. Pressing a box hands its table index to the mapping as
 * the one to learn. Changes come back through the listener calls, which repaint one box or refresh
 * them all. A box's toggle state mirrors the learning index, so code that changes one has to
 * change the other.
 */
#include "OVMappingPanel.h"

#include "OVColours.h"
#include "OVFonts.h"

namespace
{
constexpr int learnRadioGroup = 48;

bool isAssigned (const OVMidiMapping::Mapping& m) noexcept
{
    return m.useCC ? m.cc < OVMidiMapping::none : m.note != OVMidiMapping::none;
}

// isShowing also takes the parents into account, so a visible mixer inside a hidden parent does
// not count.
bool showsOnScreen (const juce::Component* c)
{
    return c != nullptr && c->isShowing();
}
} // namespace

OVMappingPanel::OVMappingPanel (OVManager& m, Panels editorPanels)
    : manager (m)
    , midiMapping (m.midiManager.getMapping())
    , panels (editorPanels)
{
    // Two keys are in use: the mapping addresses a parameter by its table index, which the box
    // stores, while the panels know only its id, which keys the map.
    for (size_t i = 0; i < OVConstants::midiParameters.size(); ++i)
    {
        const auto& parameter = OVConstants::midiParameters[i];
        auto box = std::make_unique<MappingBox> ((unsigned short) i, *this);
        box->setTooltip (parameter.name);
        addChildComponent (*box);
        boxes[parameter.id] = std::move (box);
    }

    midiMapping.addListener (this);
    manager.addListener (this);
}

OVMappingPanel::~OVMappingPanel()
{
    // Learning ends with the overlay: the next controller moved must not rebind a box no one sees.
    midiMapping.setLearnController (OVMidiMapping::learnOff);

    // An editor that closes with the overlay open hides nothing, yet what was learned must last.
    if (isVisible())
        manager.saveDefaults();

    manager.removeListener (this);
    midiMapping.removeListener (this);
}

OVMappingPanel::MappingBox* OVMappingPanel::getBox (juce::uint16 parameterId) const
{
    const auto found = boxes.find (parameterId);
    return found != boxes.end() ? found->second.get() : nullptr;
}

void OVMappingPanel::updateBoxes()
{
    const auto learning = midiMapping.getLearnController();

    // All boxes are hidden first because resized only shows boxes; one whose control has gone from
    // the targets would otherwise stay on screen.
    for (auto& [id, box] : boxes)
    {
        box->setVisible (false);
        box->setToggleState (box->index == learning, juce::dontSendNotification);
    }

    resized();
}

void OVMappingPanel::paint (juce::Graphics& g)
{
    g.fillAll (OVColours::learnShade);
}

void OVMappingPanel::resized()
{
    // The mixer covers the sequencer panel; its controls are the ones to learn while it shows.
    auto* middle = showsOnScreen (panels.mixer) ? panels.mixer : panels.sequencer;

    for (auto* panel : std::initializer_list<juce::Component*> { panels.control, middle, panels.bottom })
    {
        // The cast gives null for a null panel as well as for one that is no Source, so both are
        // skipped here.
        auto* source = dynamic_cast<OVMappingTarget::Source*> (panel);

        if (source == nullptr)
            continue;

        for (const auto& target : source->getMappingTargets())
        {
            if (auto* box = getBox (target.parameterId))
            {
                // Target areas are in the panel's own coordinates and must be converted to the
                // overlay's.
                box->setBounds (getLocalArea (panel, target.area));
                box->setVisible (true);
            }
        }
    }
}

void OVMappingPanel::visibilityChanged()
{
    // This is called on showing too; only hiding ends learning and saves.
    if (isVisible())
        return;

    stopLearning();
    manager.saveDefaults();
}

void OVMappingPanel::stopLearning()
{
    midiMapping.setLearnController (OVMidiMapping::learnOff);

    for (auto& [id, box] : boxes)
        box->setToggleState (false, juce::dontSendNotification);
}

void OVMappingPanel::mappingChanged (unsigned short index, const OVMidiMapping::Mapping&)
{
    if (index < OVConstants::midiParameters.size())
        if (auto* box = getBox (OVConstants::midiParameters[index].id))
            box->repaint();
}

void OVMappingPanel::mappingsReset()
{
    updateBoxes();
}

// A unit or track switch (from MIDI, say) changes the control panel's targets; its own layout
// runs in its listener, so the boxes follow once every listener has run.
void OVMappingPanel::activeUnitChanged (OVUnitType)
{
    // Several switches in a row lead to a single pending update.
    if (isVisible())
        triggerAsyncUpdate();
}

void OVMappingPanel::activeTrackChanged (unsigned char)
{
    if (isVisible())
        triggerAsyncUpdate();
}

void OVMappingPanel::handleAsyncUpdate()
{
    updateBoxes();
}

OVMappingPanel::MappingBox::MappingBox (unsigned short indexInTable, OVMappingPanel& owner)
    : juce::Button ({})
    , index (indexInTable)
    , panel (owner)
{
    setClickingTogglesState (true);
    setRadioGroupId (learnRadioGroup);

    // The press itself starts learning, as the next MIDI message may come before the release.
    setTriggeredOnMouseDown (true);
}

void OVMappingPanel::MappingBox::paintButton (juce::Graphics& g, bool, bool)
{
    // The label is sized from the overlay's height, not the box's, so it is equally large in all
    // boxes: 36 by 28 pixels for a height of 1000.
    const auto H = (float) panel.getHeight();
    const auto m = panel.midiMapping.getMapping (index);

    g.setColour (OVColours::learnTarget.withAlpha ((juce::uint8) 0x33));
    g.fillRect (getLocalBounds());

    if (isAssigned (m))
    {
        const auto w = (int) (H * 3.6f / 100.0f);
        const auto h = (int) (H * 2.8f / 100.0f);
        const juce::Rectangle<int> label (getWidth() / 2 - w / 2, getHeight() / 2 - h / 2, w, h);

        g.setColour (OVColours::well);
        g.fillRoundedRectangle (label.toFloat(), (float) h * 10.0f / 100.0f);

        // Notes are named with flats and with middle C as octave 3, so note 60 shows as C3 and 61
        // as Db3.
        const auto text = m.useCC ? juce::String (m.cc) : juce::MidiMessage::getMidiNoteName (m.note, false, true, 3);
        g.setColour (m.useCC ? OVColours::accent : OVColours::learnTarget);
        g.setFont (OVFonts::getExtraBold ((float) h * 50.0f / 100.0f, 0.1f));
        g.drawText (text, label, juce::Justification::centred, true);
    }

    if (getToggleState())
    {
        g.setColour (OVColours::accent);
        g.drawRect (getLocalBounds(), 2);
    }
    else
    {
        g.setColour (OVColours::learnTarget.withAlpha ((juce::uint8) 0x99));
        g.drawRect (getLocalBounds(), 1);
    }
}

void OVMappingPanel::MappingBox::mouseDown (const juce::MouseEvent& e)
{
    // Returning before the base class call keeps a right-click from toggling the box and starting
    // to learn.
    if (e.mods.isPopupMenu())
    {
        clear();
        return;
    }

    // A button in a radio group does not switch itself off when clicked, so a press on the box
    // that is already learning is handled below by stopping explicitly.
    if (! getToggleState())
    {
        panel.midiMapping.setLearnController (index);
        juce::Button::mouseDown (e);
        return;
    }

    panel.stopLearning();
}

void OVMappingPanel::MappingBox::mouseDoubleClick (const juce::MouseEvent&)
{
    // The two presses have already started and stopped learning, or the reverse; clear ends it in
    // either case.
    clear();
}

void OVMappingPanel::MappingBox::clear()
{
    panel.midiMapping.resetController (index);
    panel.stopLearning();
}
