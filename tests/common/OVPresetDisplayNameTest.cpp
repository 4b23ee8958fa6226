#include "OVPresetDisplayName.h"

#include <gtest/gtest.h>

TEST (PresetDisplayName, FromPresetIds)
{
    const std::pair<const char*, const char*> cases[] = {
        { "FFuture Beat 02 - 110bpm", "Future Beat 02 - 110bpm" },
        { "UMy Loop", "My Loop" },
        { "IDust Pack/Night Drive", "Night Drive" },
        { "IOuter/Inner/Name", "Name" },
        { "INoSlash", "INoSlash" },
        { "I", "I" },
        { "U", "" },
        { "", "" },
    };

    for (const auto& [id, name] : cases)
        EXPECT_EQ (getPresetDisplayName (id), name) << id;
}
