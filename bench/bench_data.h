// What the benchmarks expand: generated pictures (fixed seeds) compressed into
// SZDD containers, and hand-built streams that real compressors do not emit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

enum class PictureKind { kAnime, kPhoto, kRandom };

const char* PictureKindName(PictureKind kind);

// An expanded 8-bit GRP image of the kind: flat-colour regions with dark
// outlines; smooth gradients with noise, dithered to a colour cube; or noise.
Bytes MakeBenchPicture(PictureKind kind, uint32_t width, uint32_t height, uint64_t seed);

// Compresses `expanded` into an SZDD container with the project's own
// compressor. Exits with a message when it cannot.
Bytes CompressToSzdd(const Bytes& expanded);

// The picture every benchmark program uses for a kind and size (fixed seeds).
Bytes BenchPicture(PictureKind kind, uint32_t width, uint32_t height);

// "anime", "photo" or "random"; false for any other name.
bool ParsePictureKind(const std::string& name, PictureKind* kind_ret);

// The stream of a container: its bytes from offset 14 on.
inline const uint8_t* StreamOf(const Bytes& container) { return container.data() + 14; }
inline size_t StreamLengthOf(const Bytes& container) { return container.size() - 14; }

// A hand-built stream and the output count it is expanded to.
struct CraftedStream {
    std::string name;
    Bytes stream;
    size_t outputCount;
    bool readsUnwritten;  // some match reads a cell never written
};

std::vector<CraftedStream> MakeCraftedStreams(size_t outputCount);

// A small fixed-seed generator shared by the data makers.
struct BenchRandom {
    uint64_t state;
    uint64_t Next() {
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};
