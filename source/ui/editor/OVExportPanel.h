#pragma once

#include "OVActionSteps.h"
#include "OVManager.h"
#include "OVStepper.h"
#include "OVTextButton.h"
#include "ovk/Animator.h"

#include <array>

/** The export overlay over the sequencer panel: a column of audio bars (the full loop and each
    track) that render while held and hand the finished file to the system's drag and drop, a
    column of MIDI bars (the sequence and each track's pattern) that write a file when dragged
    out, two save-dialog exports and the root note of the MIDI files. Only a press in the top-right
    close zone is a click of the panel itself, which the editor takes as "close". Message thread
    only; the render runs on the export manager's thread. */
class OVExportPanel : public juce::Button
{
public:
    static constexpr int numBars = 7;

    class ExportButton;
    class AudioExportButton;
    class MidiExportButton;

    explicit OVExportPanel (OVManager& manager);
    ~OVExportPanel() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent&) override {}

    /** Hands a written file to the system's drag and drop; tests look at what would be dragged. */
    std::function<void (const juce::File&)> dragOut;

    /** A file of folder named by the current time in format, never one that exists already, so
        that two exports within one second do not share a name. */
    static juce::File createTarget (const juce::File& folder, const juce::String& format);

    ExportButton& getAudioButton (int index) const;
    ExportButton& getMidiButton (int index) const;
    OVTextButton& getAudioFileButton() const { return *audioFileButton; }
    OVTextButton& getMidiFileButton() const { return *midiFileButton; }
    OVStepper& getRootNoteStepper() const { return *rootNoteStepper; }
    const juce::File& getExportFolder() const noexcept { return exportFolder; }

private:
    void resetAudioBars();

    OVManager& manager;
    OVExportManager* exportManager;
    OVSampleManager* sampleManager;
    std::shared_ptr<ovk::Animator> animator;
    OVActionSteps actionSteps;
    std::array<std::unique_ptr<AudioExportButton>, numBars> audioButtons;
    std::array<std::unique_ptr<MidiExportButton>, numBars> midiButtons;
    std::unique_ptr<OVTextButton> audioFileButton, midiFileButton;
    std::unique_ptr<OVStepper> rootNoteStepper;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::File exportFolder;
    const juce::String loopNameFormat, sequenceNameFormat, patternNameFormat;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVExportPanel)
};

/** One bar of either column: index 0 is the mix or the sequence, 1..6 a track. */
class OVExportPanel::ExportButton : public juce::Button
{
public:
    ExportButton (unsigned char index, OVManager& manager, OVExportPanel* panel);
    ~ExportButton() override;

    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Exports through a save dialog. */
    virtual void save() = 0;

    juce::Rectangle<float> getBarBounds() const noexcept { return barBounds; }
    float getProgress() const noexcept { return progress; }

protected:
    friend class OVExportPanel;

    /** Starts the save dialog with title and pattern, at a fresh name of format; onChosen gets
        the local file chosen. */
    void launchSaveDialog (const juce::String& title, const juce::String& pattern, const juce::String& format, std::function<void (const juce::File&)> onChosen);

    juce::Rectangle<float> barBounds;
    float progress = 0.0f;
    const unsigned char index;
    OVManager& manager;
    OVExportManager* exportManager;
    OVExportPanel* panel;
    std::unique_ptr<juce::Drawable> icon, arrowIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportButton)
};

/** Renders its loop while held; a render that completes while held is dragged out. */
class OVExportPanel::AudioExportButton : public ExportButton, public OVAudioFile::Listener
{
public:
    AudioExportButton (unsigned char index, OVManager& manager, OVExportPanel* panel);
    ~AudioExportButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void save() override;
    void audioFileChanged() override;

private:
    /** Renders into target and shows the progress; onDone runs when the file is complete. */
    bool startRender (const juce::File& target, std::function<void()> onDone);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioExportButton)
};

/** Writes its MIDI file once the pointer leaves the bar, and drags it out. */
class OVExportPanel::MidiExportButton : public ExportButton
{
public:
    MidiExportButton (unsigned char index, OVManager& manager, OVExportPanel* panel);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void save() override;

private:
    const juce::String& nameFormat() const;

    bool draggedOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiExportButton)
};
