/*
 * Checks how the mapping table learns numbers, matches messages to parameters, and is written to
 * and read from text. Messages and setters go into a mapping whose listener records the changed
 * entries and whose dispatch records the parameter values, so a test can tell a change of the
 * table from a change of a parameter. The storage tests write one table as text, alter or shorten
 * its bytes, and read the result into another mapping. Each fixture is created, used and destroyed
 * inside one call on the message thread.
 */
#include "OVMidiMapping.h"

#include "OVByteRecord.h"
#include "support/MessageThread.h"
#include "support/MidiParameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps changes in the order they were reported, because the order itself is tested, and counts
// resets apart from them: reading a table is expected to report one reset.
struct Recorder : OVMidiMapping::Listener
{
    void mappingChanged (unsigned short c, const OVMidiMapping::Mapping& m) override { changes.push_back ({ c, m }); }
    void mappingsReset() override { ++resets; }

    std::vector<std::pair<int, OVMidiMapping::Mapping>> changes;
    int resets = 0;
};

struct Dispatched
{
    int id, value;
    bool fromKey;
};

// Mapping, listener and dispatch recorder, all living on the message thread.
struct Fixture
{
    // The dispatch closure holds this fixture's address, so a fixture must stay where it was
    // built.
    Fixture()
    {
        mapping.addListener (&recorder);
        mapping.setDispatch ([this] (const OVMidiParameter& p, int v, bool key) { dispatched.push_back ({ p.id, v, key }); });
    }

    // The recorder is destroyed before the mapping, so it has to leave the listener list first.
    ~Fixture() { mapping.removeListener (&recorder); }

    OVMidiMapping mapping;
    Recorder recorder;
    std::vector<Dispatched> dispatched;
};

// These helpers send on channel 1. A note-on with velocity 0 stands for a release, which the
// learning test relies on.
const auto cc = [] (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); };
const auto on = [] (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); };
const auto off = [] (int note) { return juce::MidiMessage::noteOff (1, note); };
} // namespace

TEST (MidiMapping, LearningMovesANumberToTheLearnedEntryAndReportsTheLoserFirst)
{
    test::runOnMessageThread ([]
                              {
                                  Fixture f;
                                  f.mapping.setControllerCC (10, 7);
                                  // Drops the report of the assignment above, so that the list
                                  // holds only what learning causes.
                                  f.recorder.changes.clear();

                                  f.mapping.setLearnController (3);
                                  // The controller value is 0 on purpose: its number is learned
                                  // whatever value it carries.
                                  f.mapping.handleMessage (cc (7, 0));

                                  // Entry 10 gives up number 7 before entry 3 reports it, so a
                                  // listener that applies the changes in turn never shows the
                                  // number in two places.
                                  ASSERT_EQ (f.recorder.changes.size(), 2u);
                                  EXPECT_EQ (f.recorder.changes[0].first, 10);
                                  EXPECT_EQ (f.recorder.changes[0].second.cc, OVMidiMapping::none);
                                  EXPECT_EQ (f.recorder.changes[1].first, 3);
                                  EXPECT_EQ (f.recorder.changes[1].second.cc, 7);
                                  EXPECT_TRUE (f.recorder.changes[1].second.useCC);
                                  EXPECT_TRUE (f.dispatched.empty()) << "a learned message changes no parameter";

                                  // Setting what it already holds sends nothing; a reset always reports.
                                  f.recorder.changes.clear();
                                  f.mapping.setControllerCC (3, 7);
                                  EXPECT_TRUE (f.recorder.changes.empty());
                                  f.mapping.resetController (50);
                                  EXPECT_EQ (f.recorder.changes.size(), 1u);
                              });
}

TEST (MidiMapping, OnlyTogglesAndTriggersLearnKeys)
{
    test::runOnMessageThread ([]
                              {
                                  Fixture f;
                                  // The lookup turns a parameter id into its entry in the table.
                                  // The volume is a continuous parameter, which a key cannot
                                  // learn, while the solo is a toggle, which can.
                                  const auto volume = test::controllerOf (1002), solo = test::controllerOf (1000);

                                  f.mapping.setLearnController ((unsigned short) volume);
                                  f.mapping.handleMessage (on (60));
                                  EXPECT_EQ (f.mapping.getMapping (volume).note, OVMidiMapping::none);

                                  f.mapping.setLearnController ((unsigned short) solo);
                                  // Both forms of a release are tried, with notes 61 and 62,
                                  // before the press of 60. Learning has to stay armed through
                                  // them, or the press would not be taken.
                                  f.mapping.handleMessage (off (61));
                                  f.mapping.handleMessage (on (62, 0));
                                  EXPECT_EQ (f.mapping.getMapping (solo).note, OVMidiMapping::none) << "releases are ignored";

                                  f.mapping.handleMessage (on (60));
                                  EXPECT_EQ (f.mapping.getMapping (solo).note, 60);
                                  // Learning a note also switches the entry to key mode, just as
                                  // learning a controller switches it to CC mode.
                                  EXPECT_FALSE (f.mapping.getMapping (solo).useCC);

                                  f.mapping.setLearnController (OVMidiMapping::learnOff);
                                  EXPECT_EQ (f.mapping.getLearnController(), -1);
                              });
}

TEST (MidiMapping, MatchesByModeAndNumberAndPassesTheValue)
{
    test::runOnMessageThread ([]
                              {
                                  Fixture f;
                                  const auto mute = (unsigned short) test::controllerOf (1021), later = (unsigned short) test::controllerOf (1031);
                                  // Both entries hold the number 20, one as a note and one as a
                                  // controller, so only the mode and the kind of message can tell
                                  // them apart.
                                  f.mapping.setControllerMode (mute, false);
                                  f.mapping.setControllerNote (mute, 20);
                                  f.mapping.setControllerCC (later, 20);

                                  f.mapping.handleMessage (cc (20, 64)); // passes the key-mode entry by
                                  f.mapping.handleMessage (on (20));
                                  f.mapping.handleMessage (off (20));
                                  // Matches no entry, which is why three dispatches are expected
                                  // from four messages.
                                  f.mapping.handleMessage (juce::MidiMessage::pitchWheel (1, 100));

                                  ASSERT_EQ (f.dispatched.size(), 3u);
                                  EXPECT_EQ (f.dispatched[0].id, 1031);
                                  EXPECT_EQ (f.dispatched[0].value, 64);
                                  EXPECT_FALSE (f.dispatched[0].fromKey);
                                  EXPECT_EQ (f.dispatched[1].id, 1021);
                                  // A press passes 255 whatever its velocity, here 100, and a
                                  // release passes 0. Neither value depends on how hard the key
                                  // was struck.
                                  EXPECT_EQ (f.dispatched[1].value, 255);
                                  EXPECT_TRUE (f.dispatched[1].fromKey);
                                  EXPECT_EQ (f.dispatched[2].value, 0);
                              });
}

TEST (MidiMapping, RecordRoundTripsAndReadsOldOrShortTables)
{
    test::runOnMessageThread ([]
                              {
                                  Fixture f;
                                  const auto fresh = OVByteRecord::fromText (f.mapping.serialize(), 1000);
                                  ASSERT_TRUE (fresh.has_value());
                                  // A table is 127 entries of 5 bytes, 635 in all: the id with its
                                  // low byte first, the mode, the controller and the note.
                                  ASSERT_EQ (fresh->getSize(), 635u);
                                  // The first entry's mode byte, 1 for CC mode; the two bytes
                                  // after it hold 255, which means that no number is assigned.
                                  EXPECT_EQ ((uint8_t) (*fresh)[2], 1);
                                  EXPECT_EQ ((uint8_t) (*fresh)[3], 255);
                                  EXPECT_EQ ((uint8_t) (*fresh)[4], 255);

                                  f.mapping.setControllerCC (5, 30);
                                  f.mapping.setControllerMode (6, false);
                                  f.mapping.setControllerNote (6, 40);
                                  const auto text = f.mapping.serialize();

                                  Fixture g;
                                  g.mapping.deserialize (text);
                                  // Reading a whole table reports one reset, not one change for
                                  // each entry.
                                  EXPECT_EQ (g.recorder.resets, 1);

                                  for (int i = 0; i < OVMidiMapping::numControllers; ++i)
                                      EXPECT_EQ (g.mapping.getMapping (i), f.mapping.getMapping (i)) << i;

                                  // An old table: an unknown id first, then a record for entry 6 only,
                                  // then one cut short after its mode byte.
                                  OVByteRecord::Writer w;
                                  // Each id is split into its low and high byte: 0x39 and 0x30
                                  // make 0x3039, which is 12345. The unknown record still has to
                                  // be stepped over as 5 bytes, or the record for entry 6 behind
                                  // it would be read from the wrong place.
                                  for (const auto b : { 0x39, 0x30, 0, 1, 2, // id 12345
                                                        (int) (OVConstants::midiParameters[6].id & 0xff), OVConstants::midiParameters[6].id >> 8, 1, 99, 255,
                                                        (int) (OVConstants::midiParameters[7].id & 0xff), OVConstants::midiParameters[7].id >> 8, 0 })
                                      w.writeByte (b);

                                  g.mapping.deserialize (OVByteRecord::toText (w.getRecord()));
                                  // Entry 6 came from the first table in key mode with note 40, so
                                  // both the new number and the switch back to CC mode come from
                                  // this record.
                                  EXPECT_EQ (g.mapping.getMapping (6).cc, 99);
                                  EXPECT_TRUE (g.mapping.getMapping (6).useCC);
                                  // The mode byte was there, so it applies even though the record
                                  // ends before its two numbers.
                                  EXPECT_FALSE (g.mapping.getMapping (7).useCC);
                                  EXPECT_EQ (g.mapping.getMapping (7).cc, OVMidiMapping::none) << "the cut record keeps its other fields";
                                  EXPECT_EQ (g.mapping.getMapping (5).cc, 30) << "entries no record names keep their values";

                                  for (const auto* bad : { "", "not a record", "-5.AAAA" })
                                      g.mapping.deserialize (bad);

                                  // The two resets are those of the two readable tables; the texts
                                  // in the loop add none.
                                  EXPECT_EQ (g.recorder.resets, 2) << "a text that is not a record changes nothing";
                                  EXPECT_EQ (g.mapping.getMapping (6).cc, 99);
                              });
}

TEST (MidiMapping, RecordsChangeOnlyWhatTheirTextHolds)
{
    test::runOnMessageThread ([]
                              {
                                  // Every entry away from its default, each number held once.
                                  Fixture source;

                                  for (int i = 0; i < OVMidiMapping::numControllers; ++i)
                                  {
                                      const auto c = (unsigned short) i;
                                      // Even entries are in CC mode and odd ones in key mode.
                                      // Controllers run up from 0 and notes down from 126, so
                                      // entry 79 is in key mode with controller 79 and note 47. No
                                      // number repeats, so no assignment can take one from an
                                      // earlier entry.
                                      source.mapping.setControllerMode (c, i % 2 == 0);
                                      source.mapping.setControllerCC (c, (unsigned char) i);
                                      source.mapping.setControllerNote (c, (unsigned char) (126 - i));
                                  }

                                  const auto full = *OVByteRecord::fromText (source.mapping.serialize(), 635);
                                  const juce::uint8 unknown[] = { 0x39, 0x30, 0, 1, 2 }; // id 12345

                                  // Joins two runs of bytes and encodes them together, so the
                                  // count in front of the text covers both.
                                  const auto joined = [] (const void* a, size_t aSize, const void* b, size_t bSize)
                                  {
                                      juce::MemoryBlock block (a, aSize);
                                      block.append (b, bSize);
                                      return OVByteRecord::toText (block);
                                  };

                                  // Takes the characters after the dot, so that a case can put a
                                  // count of its own in front of them.
                                  const auto payload = OVByteRecord::toText (full).fromFirstOccurrenceOf (".", false, false);

                                  struct Case
                                  {
                                      const char* name;
                                      juce::String text;
                                      int entriesRead; // the entries before it take the source's values, the rest keep their defaults
                                  };

                                  // An unknown record in front moves each known one by 5 bytes, so
                                  // that case checks that entries are found by id and not by
                                  // position. In the last two cases the text ends early: 534
                                  // characters of 6 bits are 3204 bits, or 400 bytes, and the
                                  // differing counts in front must give the same 80 entries.
                                  const Case cases[] = {
                                      { "a newer table with an unknown id last", joined (full.getData(), full.getSize(), unknown, sizeof (unknown)), 127 },
                                      { "a newer table with an unknown id first", joined (unknown, sizeof (unknown), full.getData(), full.getSize()), 127 },
                                      // 534 characters hold 400 bytes: 80 whole records of the 127 it declares.
                                      { "a text cut short", "635." + payload.substring (0, 534), 80 },
                                      { "a count far above the text", "99999." + payload.substring (0, 534), 80 },
                                  };

                                  for (const auto& c : cases)
                                  {
                                      // A fresh fixture for each case, so that no entry read by an
                                      // earlier case can pass for a result.
                                      Fixture f;
                                      f.mapping.deserialize (c.text);
                                      EXPECT_EQ (f.recorder.resets, 1) << c.name;

                                      for (int i = 0; i < OVMidiMapping::numControllers; ++i)
                                      {
                                          // The temporary fixture supplies the defaults and lives
                                          // to the end of this statement. The result is held by
                                          // value, so it stays valid afterwards.
                                          const auto expected = i < c.entriesRead ? source.mapping.getMapping (i) : Fixture().mapping.getMapping (i);
                                          EXPECT_EQ (f.mapping.getMapping (i), expected) << c.name << ", entry " << i;
                                      }
                                  } });
}
