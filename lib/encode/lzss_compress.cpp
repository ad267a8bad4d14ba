#include "encode/lzss_compress.h"

#include <memory>
#include <new>

#include "decode/lzss.h"

namespace {

constexpr unsigned kHashBits = 16;
constexpr unsigned kLiteralBits = 9;
constexpr unsigned kMatchBits = 17;
constexpr int32_t kNoPosition = -1;

unsigned HashOf(const uint8_t* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

template <typename T>
std::unique_ptr<T[]> TakeArray(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// A maximal run of one byte value, [start, end), of at least 3 bytes.
struct Run {
    size_t start;
    size_t end;
};

// Longest match at `i`, which lies in a run of its byte that goes on for
// `remaining` bytes. Every source of 3 or more lies in a run of the same
// byte, and within an earlier run the best source is the one that many
// bytes before its end (matching the rest of our run, then comparing on);
// walking the runs is exact and much shorter than a chain of every position.
size_t LongestInRuns(const uint8_t* input, size_t i, size_t limit, size_t remaining, bool insideRun,
                     const std::vector<Run>& runs, size_t* from_ret) {
    const size_t want = remaining < limit ? remaining : limit;
    size_t best = 0;
    if (insideRun) {
        // One cell back repeats the run for as long as it goes on.
        best = want;
        *from_ret = i - 1;
        if (best == limit) return best;
    }
    const size_t oldest = i > kLzssMaxDistance ? i - kLzssMaxDistance : 0;
    for (size_t k = runs.size(); k-- > 0;) {
        const Run& run = runs[k];
        if (run.end <= oldest) break;
        const size_t start = run.start > oldest ? run.start : oldest;
        const size_t usable = run.end - start;
        size_t len;
        size_t from;
        if (usable >= want) {
            from = run.end - want;
            len = want;
            while (len < limit && input[from + len] == input[i + len]) ++len;
        } else {
            from = start;
            len = usable;
        }
        if (len > best) {
            best = len;
            *from_ret = from;
            if (best == limit) break;
        }
    }
    return best;
}

// The longest match for every position over the last 4095 positions: hash
// chains in general, the list of earlier runs where the position starts with
// three equal bytes.
void FindLongestMatches(const uint8_t* input, size_t n, int32_t* head, int32_t* chain,
                        std::vector<std::vector<Run>>* runs, uint8_t* length_ret, uint16_t* source_ret) {
    for (size_t h = 0; h < (size_t{1} << kHashBits); ++h) head[h] = kNoPosition;
    size_t runStart = 0, runEnd = 0;
    for (size_t i = 0; i < n; ++i) {
        length_ret[i] = 0;
        source_ret[i] = 0;
        if (i == runEnd) {
            if (i - runStart >= kLzssMinMatch) (*runs)[input[runStart]].push_back({runStart, i});
            runStart = i;
            runEnd = i + 1;
            while (runEnd < n && input[runEnd] == input[i]) ++runEnd;
        }
        if (n - i < kLzssMinMatch) continue;
        const unsigned hash = HashOf(input + i);
        const size_t limit = n - i < kLzssMaxMatch ? n - i : kLzssMaxMatch;
        size_t best = 0;
        size_t bestFrom = 0;
        // Positions before the first three are never matched: the stream of a
        // GRP image must show its letters as literals.
        if (i >= kLzssLeadingLiterals && runEnd - i >= kLzssMinMatch) {
            best = LongestInRuns(input, i, limit, runEnd - i, i > runStart, (*runs)[input[i]], &bestFrom);
        } else if (i >= kLzssLeadingLiterals) {
            for (int32_t j = head[hash]; j != kNoPosition && i - static_cast<size_t>(j) <= kLzssMaxDistance;
                 j = chain[static_cast<size_t>(j) & (kLzssWindowSize - 1)]) {
                const uint8_t* a = input + j;
                const uint8_t* b = input + i;
                // A candidate that cannot beat the best so far fails on this byte.
                if (a[best] != b[best]) continue;
                size_t len = 0;
                while (len < limit && a[len] == b[len]) ++len;
                if (len > best) {
                    best = len;
                    bestFrom = static_cast<size_t>(j);
                    if (best == limit) break;
                }
            }
        }
        if (best >= kLzssMinMatch) {
            length_ret[i] = static_cast<uint8_t>(best);
            source_ret[i] = static_cast<uint16_t>((kLzssFirstWritePosition + bestFrom) & (kLzssWindowSize - 1));
        }
        chain[i & (kLzssWindowSize - 1)] = head[hash];
        head[hash] = static_cast<int32_t>(i);
    }
}

// Backwards over the positions: the cheapest way from each one to the end.
// Any prefix of the longest match is a match too, and all matches cost the
// same, so the longest one per position is all the search must give.
void ChooseTokens(size_t n, uint64_t* cost, uint8_t* length) {
    cost[n] = 0;
    for (size_t i = n; i-- > 0;) {
        uint64_t best = kLiteralBits + cost[i + 1];
        uint8_t choice = 0;
        for (unsigned len = kLzssMinMatch; len <= length[i]; ++len) {
            const uint64_t c = kMatchBits + cost[i + len];
            if (c < best) {
                best = c;
                choice = static_cast<uint8_t>(len);
            }
        }
        cost[i] = best;
        length[i] = choice;
    }
}

void EmitTokens(const uint8_t* input, size_t n, const uint8_t* length, const uint16_t* source,
                std::vector<uint8_t>* stream_ret) {
    std::vector<uint8_t>& out = *stream_ret;
    size_t flagAt = 0;
    unsigned bit = 8;
    for (size_t i = 0; i < n;) {
        if (bit == 8) {
            flagAt = out.size();
            out.push_back(0);
            bit = 0;
        }
        if (length[i] == 0) {
            out[flagAt] = static_cast<uint8_t>(out[flagAt] | (1u << bit));
            out.push_back(input[i]);
            ++i;
        } else {
            const unsigned cell = source[i];
            out.push_back(static_cast<uint8_t>(cell & 0xFF));
            out.push_back(static_cast<uint8_t>(((cell >> 4) & 0xF0) | (length[i] - kLzssMinMatch)));
            i += length[i];
        }
        ++bit;
    }
}

}  // namespace

bool LzssStreamBound(size_t inputLength, size_t* bound_ret) {
    const size_t flags = inputLength / 8 + (inputLength % 8 != 0);
    if (inputLength > SIZE_MAX - flags) return false;
    *bound_ret = inputLength + flags;
    return true;
}

bool LzssCompress(const uint8_t* input, size_t inputLength, std::vector<uint8_t>* stream_ret) {
    size_t bound;
    if (!LzssStreamBound(inputLength, &bound)) return false;
    stream_ret->clear();
    if (inputLength == 0) return true;
    // Positions are kept as int32_t in the chains.
    if (inputLength > static_cast<size_t>(INT32_MAX)) return false;

    auto head = TakeArray<int32_t>(size_t{1} << kHashBits);
    auto chain = TakeArray<int32_t>(kLzssWindowSize);
    auto length = TakeArray<uint8_t>(inputLength);
    auto source = TakeArray<uint16_t>(inputLength);
    auto cost = TakeArray<uint64_t>(inputLength + 1);
    if (!head || !chain || !length || !source || !cost) return false;

    try {
        std::vector<std::vector<Run>> runs(256);
        FindLongestMatches(input, inputLength, head.get(), chain.get(), &runs, length.get(), source.get());
        ChooseTokens(inputLength, cost.get(), length.get());
        stream_ret->reserve(bound);
        EmitTokens(input, inputLength, length.get(), source.get(), stream_ret);
    } catch (const std::bad_alloc&) {
        stream_ret->clear();
        return false;
    }
    return true;
}
