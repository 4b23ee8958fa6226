#pragma once

#include "OVActionSteps.h"
#include "OVDrawableButton.h"
#include "OVManager.h"

/** Shows the sample of one track, or "Selected: ALL", and loads the previous, the next or a
    random sample of its folder without opening the library. A click on its face is a plain
    button click. Track 0 stands for all tracks, 1 to 6 for one. Message thread only.
*/
class OVSampleButton : public juce::TextButton, private OVAudioFile::Listener
{
public:
    OVSampleButton (OVManager& manager, OVActionSteps& actionSteps, uint8_t track, bool withDice);
    ~OVSampleButton() override;

    /** Where the arrows and the dice load from, by zero-based track: the editor points these at
        the sample library. A random sample and the next (+1) or previous (-1) one of the
        folder of the track's sample. */
    std::function<void (uint8_t track)> loadRandomSample;
    std::function<void (uint8_t track, int16_t step)> loadAdjacentSample;

    /** The dice (null when built without it), previous and next controls, which a MIDI trigger
        of the same action shows pressed. */
    juce::Button* getDiceButton() const noexcept { return diceButton.get(); }
    juce::Button* getPreviousButton() const noexcept { return previousButton.get(); }
    juce::Button* getNextButton() const noexcept { return nextButton.get(); }

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void audioFileChanged() override;
    void loadForTracks (const std::function<void (uint8_t)>& load);

    const uint8_t trackIndex;
    OVActionSteps& actions;
    OVDice& dice;
    OVAudioFile* const audioFile;
    const bool withDice;
    std::unique_ptr<OVDrawableButton> diceButton, previousButton, nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OVSampleButton)
};
