#pragma once

#include "OVActionManager.h"
#include "OVProcessor.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

namespace test
{
/** A processor's model and its undo history, for the tests of the history and its snapshots. */
class HistoryFixture : public ::testing::Test
{
protected:
    ~HistoryFixture() override
    {
        manager.pool.removeAllJobs (true, 10000);
        drainMessageQueue();
    }

    // One gesture: the master volume is the state each step leaves behind.
    void step (int volume)
    {
        history.startAction();
        sequencer.setMasterVolume ((unsigned char) volume);
        history.endAction();
    }

    int volume() const { return sequencer.getMasterVolume(); }

    MessageThreadOwned<OVProcessor> processor;
    OVManager& manager = processor->getManager();
    OVSequencer& sequencer = manager.sequencer;
    OVPlayhead& playhead = processor->getPlayhead();
    OVDice& dice = manager.dice;
    OVActionManager& history = manager.actionManager;
};
} // namespace test
