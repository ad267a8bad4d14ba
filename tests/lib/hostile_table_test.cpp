// The hostile-size table says what the library makes of each file: its
// verdict with the default options, and the limit named first.
#include <gtest/gtest.h>

#include "tesmora/tesmora.h"
#include "testing/hostile.h"

namespace {

TEST(HostileTable, EachFileGetsTheVerdictTheTableGivesIt) {
    for (const HostileFile& f : HostileGrpFiles()) {
        tesmora_info info{};
        info.struct_size = sizeof info;
        EXPECT_EQ(tesmora_read_info(f.bytes.data(), f.bytes.size(), nullptr, &info), f.status) << f.name;
        EXPECT_EQ(info.limit, static_cast<uint32_t>(f.limit)) << f.name;
        EXPECT_LE(f.bytes.size(), 1405u) << f.name;
        // Lifted limits: the same file is a cut picture, or still no memory.
        tesmora_options lifted{};
        lifted.struct_size = sizeof lifted;
        lifted.max_width = lifted.max_height = lifted.max_pixels = lifted.max_unreached_bytes = TESMORA_NO_LIMIT;
        const tesmora_status s = tesmora_read_info(f.bytes.data(), f.bytes.size(), &lifted, &info);
        if (f.status == TESMORA_ERR_LIMIT) {
            EXPECT_EQ(s, TESMORA_OK) << f.name;
            EXPECT_EQ(info.complete, 0) << f.name;
        } else {
            EXPECT_EQ(s, f.status) << f.name;
        }
    }
}

}  // namespace
