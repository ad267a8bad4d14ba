#include "encode/lzss_compress.h"

#include <cstdlib>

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

constexpr uint32_t kNoRun = UINT32_MAX;

// A maximal run of one byte value, [start, end), of at least 3 bytes, and the
// run of the same value before it.
struct Run {
    uint32_t start;
    uint32_t end;
    uint32_t previous;
};

// The runs found so far: one list a byte value, newest first.
struct Runs {
    Run* run;
    uint32_t* newest;  // 256 of them
    uint32_t count;
    void Add(uint8_t value, size_t start, size_t end) {
        run[count] = {static_cast<uint32_t>(start), static_cast<uint32_t>(end), newest[value]};
        newest[value] = count++;
    }
};

// Every array of the search, carved from one block: each at an offset that
// keeps it aligned.
struct Scratch {
    uint64_t* cost;    // n + 1
    int32_t* head;     // 2^16
    int32_t* chain;    // 4096
    Run* runs;         // n / 3 + 1
    uint32_t* newest;  // 256
    uint16_t* source;  // n
    uint8_t* length;   // n

    // The block's size for n input bytes, and where each array lies in it; false when it does not fit.
    static bool Plan(size_t n, size_t offsets[7], size_t* bytes_ret) {
        const uint64_t count = n;
        const uint64_t sizes[7] = {8 * (count + 1), 4u << kHashBits, 4 * uint64_t{kLzssWindowSize},
                                   sizeof(Run) * (count / 3 + 1), 4 * 256, 2 * count, count};
        uint64_t at = 0;
        for (int k = 0; k < 7; ++k) {
            offsets[k] = static_cast<size_t>(at);
            at += (sizes[k] + 7) / 8 * 8;
        }
        if (at > SIZE_MAX) return false;
        *bytes_ret = static_cast<size_t>(at);
        return true;
    }

    Scratch(void* block, size_t n) {
        size_t at[7], bytes;
        Plan(n, at, &bytes);
        auto* b = static_cast<uint8_t*>(block);
        cost = reinterpret_cast<uint64_t*>(b + at[0]);
        head = reinterpret_cast<int32_t*>(b + at[1]);
        chain = reinterpret_cast<int32_t*>(b + at[2]);
        runs = reinterpret_cast<Run*>(b + at[3]);
        newest = reinterpret_cast<uint32_t*>(b + at[4]);
        source = reinterpret_cast<uint16_t*>(b + at[5]);
        length = b + at[6];
    }
};

// Longest match at `i`, which lies in a run of its byte that goes on for
// `remaining` bytes. Every source of 3 or more lies in a run of the same
// byte, and within an earlier run the best source is the one that many
// bytes before its end (matching the rest of our run, then comparing on);
// walking the runs is exact and much shorter than a chain of every position.
size_t LongestInRuns(const uint8_t* input, size_t i, size_t limit, size_t remaining, bool insideRun,
                     const Runs& runs, size_t* from_ret) {
    const size_t want = remaining < limit ? remaining : limit;
    size_t best = 0;
    if (insideRun) {
        // One cell back repeats the run for as long as it goes on.
        best = want;
        *from_ret = i - 1;
        if (best == limit) return best;
    }
    const size_t oldest = i > kLzssMaxDistance ? i - kLzssMaxDistance : 0;
    for (uint32_t k = runs.newest[input[i]]; k != kNoRun; k = runs.run[k].previous) {
        const Run& run = runs.run[k];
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
void FindLongestMatches(const uint8_t* input, size_t n, int32_t* head, int32_t* chain, Runs* runs,
                        uint8_t* length_ret, uint16_t* source_ret) {
    for (size_t h = 0; h < (size_t{1} << kHashBits); ++h) head[h] = kNoPosition;
    for (unsigned v = 0; v < 256; ++v) runs->newest[v] = kNoRun;
    runs->count = 0;
    size_t runStart = 0, runEnd = 0;
    for (size_t i = 0; i < n; ++i) {
        length_ret[i] = 0;
        source_ret[i] = 0;
        if (i == runEnd) {
            if (i - runStart >= kLzssMinMatch) runs->Add(input[runStart], runStart, i);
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
            best = LongestInRuns(input, i, limit, runEnd - i, i > runStart, *runs, &bestFrom);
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

// Writes the stream into `out` as far as `capacity` goes (nothing when out is
// null); returns its whole length.
size_t EmitTokens(const uint8_t* input, size_t n, const uint8_t* length, const uint16_t* source, uint8_t* out,
                  size_t capacity) {
    if (out == nullptr) capacity = 0;
    size_t at = 0;
    auto put = [&](uint8_t b) {
        if (at < capacity) out[at] = b;
        ++at;
    };
    size_t flagAt = 0;
    uint8_t flag = 0;
    unsigned bit = 8;
    for (size_t i = 0; i < n;) {
        if (bit == 8) {
            if (flagAt < capacity && at != 0) out[flagAt] = flag;
            flagAt = at;
            flag = 0;
            put(0);
            bit = 0;
        }
        if (length[i] == 0) {
            flag = static_cast<uint8_t>(flag | (1u << bit));
            put(input[i]);
            ++i;
        } else {
            const unsigned cell = source[i];
            put(static_cast<uint8_t>(cell & 0xFF));
            put(static_cast<uint8_t>(((cell >> 4) & 0xF0) | (length[i] - kLzssMinMatch)));
            i += length[i];
        }
        ++bit;
    }
    if (at != 0 && flagAt < capacity) out[flagAt] = flag;
    return at;
}

}  // namespace

bool LzssStreamBound(size_t inputLength, size_t* bound_ret) {
    const size_t flags = inputLength / 8 + (inputLength % 8 != 0);
    if (inputLength > SIZE_MAX - flags) return false;
    *bound_ret = inputLength + flags;
    return true;
}

bool LzssScratchBytes(size_t inputLength, size_t* bytes_ret) {
    size_t offsets[7];
    return Scratch::Plan(inputLength, offsets, bytes_ret);
}

size_t LzssCompressInto(const uint8_t* input, size_t inputLength, void* scratch, uint8_t* out, size_t capacity) {
    if (inputLength == 0) return 0;
    Scratch s(scratch, inputLength);
    Runs runs{s.runs, s.newest, 0};
    FindLongestMatches(input, inputLength, s.head, s.chain, &runs, s.length, s.source);
    ChooseTokens(inputLength, s.cost, s.length);
    return EmitTokens(input, inputLength, s.length, s.source, out, capacity);
}

bool LzssCompress(const uint8_t* input, size_t inputLength, std::vector<uint8_t>* stream_ret) {
    size_t bound, scratchBytes;
    if (!LzssStreamBound(inputLength, &bound)) return false;
    stream_ret->clear();
    if (inputLength == 0) return true;
    if (inputLength > kLzssMaxInput || !LzssScratchBytes(inputLength, &scratchBytes)) return false;
    void* scratch = std::malloc(scratchBytes);
    if (scratch == nullptr) return false;
    bool done = true;
    try {
        stream_ret->resize(bound);
        stream_ret->resize(LzssCompressInto(input, inputLength, scratch, stream_ret->data(), bound));
    } catch (...) {
        stream_ret->clear();
        done = false;
    }
    std::free(scratch);
    return done;
}
