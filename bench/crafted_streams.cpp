// Streams made by hand for what compressed pictures rarely hold: fills of 17 and 18,
// matches of the cell being written (4096 back), and matches of cells never written.
#include "bench/bench_data.h"
#include "testing/stream_builder.h"


std::vector<CraftedStream> MakeCraftedStreams(size_t outputCount) {
    std::vector<CraftedStream> streams;
    BenchRandom rng{0x7E5304A};
    {
        // One literal, then fills of 18 and 17 from the byte before.
        StreamBuilder b;
        while (b.produced < outputCount) {
            b.Literal(static_cast<uint8_t>(rng.Next()));
            for (int i = 0; i < 7; ++i) b.Match(1, 17 + rng.Below(2));
        }
        streams.push_back({"fill17_18", b.bytes, outputCount, false});
    }
    {
        // 4096 literals, then matches of lengths 17 and 18 naming the cell
        // being written (the byte 4096 back) and far cells.
        StreamBuilder b;
        for (int i = 0; i < 4096; ++i) b.Literal(static_cast<uint8_t>(rng.Next()));
        while (b.produced < outputCount)
            b.Match(rng.Below(2) ? 4096 : 3000 + rng.Below(1097), 17 + rng.Below(2));
        streams.push_back({"far4096_len17_18", b.bytes, outputCount, false});
    }
    {
        // Short periods 2 to 15 with lengths 17 and 18, after some literals.
        StreamBuilder b;
        for (int i = 0; i < 64; ++i) b.Literal(static_cast<uint8_t>(rng.Next()));
        while (b.produced < outputCount) b.Match(2 + rng.Below(14), 17 + rng.Below(2));
        streams.push_back({"period2_15_len17_18", b.bytes, outputCount, false});
    }
    {
        // The first 4096 bytes from cells never written, mixed with literals;
        // as long as a head expansion.
        StreamBuilder b;
        while (b.produced < 4096) {
            if (rng.Below(4) == 0)
                b.Literal(static_cast<uint8_t>(rng.Next()));
            else
                b.Match(static_cast<uint32_t>(b.produced) + 1 +
                            rng.Below(static_cast<uint32_t>(4096 - b.produced)),
                        3 + rng.Below(16));
        }
        streams.push_back({"unwritten_4k", b.bytes, 4096, true});
    }
    return streams;
}
