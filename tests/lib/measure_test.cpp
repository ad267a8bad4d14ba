// The count read_info gives against the byte-at-a-time reference: streams
// that mix runs of literal groups (the eight-group step), whole groups of
// matches and literals (the group step), cuts inside a group and inside a
// match, at every cut point and every count; and long streams, which are
// counted in quarters, at the cuts around each quarter. Each stream is copied to an
// allocation of its own length, so a read past the cut is caught by ASan.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/unreached.h"
#include "decode/lzss.h"
#include "testing/random.h"
#include "testing/reference_lzss.h"
#include "testing/stream_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The first `cut` bytes of a stream in an allocation of their own.
struct Held {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length;
    Held(const Bytes& stream, size_t cut) : bytes(new uint8_t[cut ? cut : 1]), length(cut) {
        if (cut) std::memcpy(bytes.get(), stream.data(), cut);
    }
    size_t Measure(size_t count) const { return LzssMeasure(bytes.get(), length, count); }
};

size_t Reference(const Bytes& stream, size_t cut, size_t count) {
    Bytes out(count);
    return ReferenceLzssExpand(stream.data(), cut, out.data(), count);
}

// Runs of 1 to 20 whole literal groups, groups of mixed tokens, groups of
// matches only (the most a group gives), and lone tokens that leave the next
// run out of step with the groups.
Bytes MixedStream(uint64_t seed, size_t tokens) {
    Random r{seed};
    StreamBuilder b;
    while (b.bytes.size() < tokens) {
        switch (r.Below(4)) {
        case 0:
            for (uint32_t n = 8 * (1 + r.Below(20)); n > 0; --n) b.Literal(static_cast<uint8_t>(r.Next()));
            break;
        case 1:
            for (int n = 0; n < 8; ++n) {
                if (r.Below(2)) b.Literal(static_cast<uint8_t>(r.Next()));
                else b.Match(1 + r.Below(4096), 3 + r.Below(16));
            }
            break;
        case 2:
            for (int n = 0; n < 8; ++n) b.Match(1 + r.Below(200), 18);
            break;
        default:
            b.Literal(0xFF);  // a literal that looks like a flag byte
            break;
        }
    }
    return b.bytes;
}

Bytes RandomBytes(uint64_t seed, size_t size) {
    Random r{seed};
    Bytes b(size);
    for (uint8_t& x : b) x = static_cast<uint8_t>(r.Next());
    return b;
}

TEST(LzssDifferential, MeasureAtEveryCutAndCount) {
    struct Case {
        std::string name;
        Bytes stream;
    } cases[] = {
        {"mixed 1", MixedStream(1, 400)},
        {"mixed 2", MixedStream(2, 500)},
        {"mixed 3", MixedStream(3, 600)},
        {"random bytes", RandomBytes(4, 500)},
        {"all literal groups", Bytes(9 * 40, 0xFF)},
        // 1 to 9 literal groups before a group of matches: the eight-group
        // step must look at all eight flag bytes.
        {"literal runs of each length", [] {
             StreamBuilder b;
             for (int run = 1; run <= 9; ++run) {
                 for (int i = 0; i < 8 * run; ++i) b.Literal(static_cast<uint8_t>(i));
                 for (int i = 0; i < 8; ++i) b.Match(5, 3 + i);
             }
             return b.bytes;
         }()},
        {"all matches", [] {
             Bytes b;
             for (int g = 0; g < 30; ++g) {
                 b.push_back(0);
                 for (int m = 0; m < 8; ++m) b.insert(b.end(), {static_cast<uint8_t>(m), static_cast<uint8_t>(m * 2)});
             }
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
            // The reference stops at the count or where the stream ends: what
            // it gives for any count is the count or its total, whichever is less.
            const size_t total = Reference(c.stream, cut, 18 * c.stream.size() + 18);
            const Held held(c.stream, cut);
            for (size_t count = 0; count <= total + 20; ++count) {
                const size_t want = count < total ? count : total;
                const size_t got = held.Measure(count);
                if (got != want) {
                    ADD_FAILURE() << "cut " << cut << " count " << count << ": " << got << ", reference " << want;
                    return;
                }
            }
        }
    }
}

TEST(LzssDifferential, MeasureEqualsTheReferenceCalledAtEachCount) {
    // The shortcut above, checked against the reference itself on one stream.
    const Bytes stream = MixedStream(5, 160);
    for (size_t cut = 0; cut <= stream.size(); cut += 3) {
        const Held held(stream, cut);
        for (size_t count = 0; count <= 18 * cut + 20; count += 1)
            ASSERT_EQ(held.Measure(count), Reference(stream, cut, count)) << cut << " " << count;
    }
}

TEST(LzssDifferential, LongStreamsCountedInQuarters) {
    // Streams long enough to be counted by four parses at once: parses that
    // fall into step soon (mixed tokens), never (all 0xFF: literal runs out
    // of step by other than a multiple of nine), or by chance (random bytes).
    // Cut at the end and at points near it, so that the quarters begin at
    // many places among the groups; each cut with counts around what it gives.
    struct Case {
        std::string name;
        Bytes stream;
    } cases[] = {
        {"mixed", MixedStream(6, 300 * 1024)},
        {"mixed, just long enough", MixedStream(10, 33 * 1024)},
        {"all 0xFF", Bytes(300 * 1024 + 5, 0xFF)},
        {"random bytes", RandomBytes(7, 280 * 1024)},
        {"mixed, then literal runs", [] {
             Bytes b = MixedStream(8, 200 * 1024);
             b.insert(b.end(), 90 * 1024, 0xFF);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = c.stream.size();
        std::vector<size_t> cuts;
        for (size_t k = 0; k < 40; ++k) cuts.push_back(n - k);
        Random r{9};
        for (int k = 0; k < 40; ++k) cuts.push_back(n - r.Below(static_cast<uint32_t>(n / 8)));
        for (size_t cut : cuts) {
            const size_t total = Reference(c.stream, cut, 18 * cut + 18);
            const Held held(c.stream, cut);
            for (size_t count : {total, total + 1, total - 1, total - 100, total + 1000000, cut / 2 + 1, SIZE_MAX}) {
                const size_t want = count < total ? count : total;
                ASSERT_EQ(held.Measure(count), want) << "cut " << cut << " count " << count;
            }
        }
    }
}

TEST(LzssDifferential, MeasureStopsAtTheCountInsideAMatch) {
    // Group steps while far from the count, then a match of 18 the count
    // ends inside: the count, never the match's end.
    StreamBuilder b;
    for (int i = 0; i < 8 * 20; ++i) b.Literal(static_cast<uint8_t>(i));  // 160 bytes, 20 literal groups
    for (int i = 0; i < 16; ++i) b.Match(7, 18);                          // 288 bytes, two match groups
    ASSERT_EQ(b.produced, 448u);
    for (size_t count : {size_t{161}, size_t{170}, size_t{300}, size_t{447}}) {
        EXPECT_EQ(LzssMeasure(b.bytes.data(), b.bytes.size(), count), count);
    }
    EXPECT_EQ(LzssMeasure(b.bytes.data(), b.bytes.size(), 10000), 448u);
}

// The bounds the unreached limit is judged by: no stream of a length gives
// more than the most or (read to its end) less than the least, and the
// streams that reach them exist: eight matches of 18 a flag byte, and eight
// literals a flag byte ending in the first byte of a match.
TEST(LzssDifferential, ExpansionBoundsHoldAndAreReached) {
    constexpr size_t kLots = size_t{1} << 30;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        for (const Bytes& stream : {MixedStream(seed, 600), RandomBytes(seed, 600)}) {
            for (size_t cut = 0; cut <= stream.size(); cut += 7) {
                const size_t got = Held(stream, cut).Measure(kLots);
                EXPECT_LE(got, LzssMostExpanded(cut)) << seed << " at " << cut;
                EXPECT_GE(got, LzssLeastExpanded(cut)) << seed << " at " << cut;
            }
        }
    }
    StreamBuilder most, literals;
    for (int n = 0; n < 8 * 40; ++n) most.Match(1, 18);
    for (int n = 0; n < 8 * 40; ++n) literals.Literal(1);
    // Matches reach the most wherever they end whole (a lone last byte is a literal's at best).
    for (size_t cut = 0; cut <= most.bytes.size(); ++cut) {
        if (cut % 17 == 0 || cut % 17 % 2 == 1) {
            EXPECT_EQ(Held(most.bytes, cut).Measure(kLots), LzssMostExpanded(cut)) << cut;
        }
    }
    for (size_t cut = 0; cut <= literals.bytes.size(); ++cut) {
        // Literal groups cut there, the last byte made the first of a match
        // (its flag bit cleared) unless it is a flag byte.
        Bytes least(literals.bytes.begin(), literals.bytes.begin() + cut);
        const size_t last = cut - 1;
        if (cut > 0 && last % 9 != 0) least[last / 9 * 9] &= static_cast<uint8_t>(~(1u << (last % 9 - 1)));
        EXPECT_EQ(Held(least, cut).Measure(kLots), LzssLeastExpanded(cut)) << cut;
    }
}

}  // namespace
