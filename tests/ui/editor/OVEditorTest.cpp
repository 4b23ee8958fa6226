#include "OVEditor.h"
#include "OVProcessor.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

TEST (Editor, CreatedByTheProcessorAndDeletedBeforeIt)
{
    test::MessageThreadOwned<OVProcessor> processor { [] (OVProcessor& p) -> juce::AudioProcessorEditor*
                                                      { return new OVEditor (p); } };

    test::runOnMessageThread ([&]
                              {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<OVEditor*> (editor.get()), nullptr);
        EXPECT_EQ (processor->getActiveEditor(), editor.get());
        EXPECT_EQ (editor->getHeight(), 800);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), editor->getWidth());

        editor.reset();
        EXPECT_EQ (processor->getActiveEditor(), nullptr); });
}
