/*
 * Renders the editor's overlay panels to image files and checks them where a plain pixel test is
 * enough. The mixer and export overlays are shown one at a time inside a full editor, and the
 * saved pictures are read back to see that the sequencer area is covered. The info panel and a
 * separate save-preset form are painted alone. Component work runs in two lambdas on the message
 * thread, with the queue drained between them so that a click in the first has taken effect in the
 * second.
 */
#include "OVEditor.h"
#include "OVExportPanel.h"
#include "OVInfoPanel.h"
#include "OVMixerPanel.h"
#include "OVProcessor.h"
#include "OVSavePresetPanel.h"

#include "support/ComponentImage.h"
#include "support/EditorRender.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessorEditor* makeEditor (OVProcessor& p)
{
    return new OVEditor (p);
}

template <typename Panel>
Panel* findPanel (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<Panel*> (child))
            return panel;

    return nullptr;
}

/** Paints a panel alone at the sizes it has in the smallest and largest editors. */
void renderAlone (juce::Component& panel, juce::Rectangle<int> OVEditor::Layout::*area, const juce::String& name)
{
    const auto heights = test::editorRenderHeights (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight());

    for (const auto& [height, suffix] : { std::pair { heights[0], "_small" }, std::pair { heights[2], "_largest" } })
    {
        // The width follows the height at 4:3, so a height of 600 gives 800. Only the size of the
        // chosen area is used, since the panel is painted on its own.
        const auto layout = OVEditor::computeLayout ((int) ((float) height * 4.0f / 3.0f), height);
        panel.setSize ((layout.*area).getWidth(), (layout.*area).getHeight());
        const auto file = test::saveLook (test::paintToImage (panel), name + suffix);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    }
}
} // namespace

TEST (OverlayLooks, EachOverlayAtTheSmallestAndLargestSize)
{
    test::MessageThreadOwned<OVProcessor> processor { makeEditor };
    std::unique_ptr<OVEditor> editor;
    test::runOnMessageThread ([&]
                              {
        // createEditorIfNeeded leaves the editor to its caller, so the unique_ptr has to delete
        // it.
        editor.reset (dynamic_cast<OVEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        auto& manager = processor->getManager();

        for (auto* overlay : { static_cast<juce::Component*> (findPanel<OVMixerPanel> (*editor)), static_cast<juce::Component*> (findPanel<OVExportPanel> (*editor)) })
        {
            ASSERT_NE (overlay, nullptr);
            overlay->setVisible (true);
            const auto files = test::renderEditorSizes (*editor, manager, overlay == findPanel<OVMixerPanel> (*editor) ? "overlay_mixer" : "overlay_export");

            for (const auto& file : files)
            {
                const auto image = juce::ImageFileFormat::loadFrom (file);
                // The layout is worked out again from the picture's own size, so the sample points
                // follow each rendered size. The check fails only if both points still show the
                // fill.
                const auto sequencer = OVEditor::computeLayout (image.getWidth(), image.getHeight()).sequencer;
                // The overlay covers the sequencer panel, which is otherwise a plain fill.
                EXPECT_FALSE (test::pixelIs (image, sequencer.getX() + sequencer.getWidth() / 5, sequencer.getCentreY(), juce::Colour (0xFF2C2E37), 0)
                              && test::pixelIs (image, sequencer.getCentreX(), sequencer.getY() + sequencer.getHeight() / 5, juce::Colour (0xFF2C2E37), 0))
                    << file.getFileName();
            }

            overlay->setVisible (false);
        }

        auto* info = findPanel<OVInfoPanel> (*editor);
        ASSERT_NE (info, nullptr);
        renderAlone (*info, &OVEditor::Layout::fullOverlay, "overlay_info");
        // triggerClick posts the click instead of running it at once, so the notices can only be
        // painted after the queue is drained.
        info->getNoticesButton().triggerClick(); });

    test::drainMessageQueue();
    test::runOnMessageThread ([&]
                              {
        auto* info = findPanel<OVInfoPanel> (*editor);
        renderAlone (*info, &OVEditor::Layout::fullOverlay, "overlay_info_notices");

        OVDefaultLAF laf;
        OVSavePresetPanel form (processor->getManager(), nullptr);
        form.setLookAndFeel (&laf);
        form.prefill();
        form.getNameEditor().setText ("Night Drive (edit)", false);
        form.setSize (600, 220);
        test::saveLook (test::paintToImage (form), "overlay_save_preset_small");
        form.setSize (1100, 400);
        test::saveLook (test::paintToImage (form), "overlay_save_preset_largest");
        form.setLookAndFeel (nullptr);

        // The editor is deleted on the message thread and before the processor it belongs to.
        editor.reset(); });
}
