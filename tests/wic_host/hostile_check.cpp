// Small files that declare large pictures, the limits at their edge, and
// several threads decoding at once.
#include <cstdio>
#include <thread>

#include "testing/hostile.h"
#include "testing/tiny_files.h"
#include "testing/grp_fixtures.h"
#include "tests/wic_host/wic_checks.h"

namespace wic_host {

namespace {

// Calls our decoder directly, without WIC's lookup, and times Initialize alone. When making the
// stream or the decoder fails, ms_ret is not written, so callers start it at 0. A decoder whose
// Initialize failed is still handed back through decoder_ret, and the caller holds it either way.
HRESULT InitializeOurs(const Bytes& file, IWICBitmapDecoder** decoder_ret, double* ms_ret) {
    Ref<IWICStream> stream;
    HRESULT hr = MemoryStream(file, &stream);
    if (SUCCEEDED(hr)) hr = CreateOurDecoder(decoder_ret);
    if (FAILED(hr)) return hr;
    LARGE_INTEGER start, end, rate;
    // The stream and the decoder already exist here, so their creation is not part of the measured
    // time.
    QueryPerformanceCounter(&start);
    hr = (*decoder_ret)->Initialize(stream.p, WICDecodeMetadataCacheOnDemand);
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&rate);
    *ms_ret = double(end.QuadPart - start.QuadPart) * 1000.0 / double(rate.QuadPart);
    return hr;
}

}  // namespace

void CheckHostileSizes(const std::string& dir) {
    // The shared table: each file declined with the result its verdict maps to,
    // by our decoder and through WIC's lookup by file name.
    for (const HostileFile& f : HostileGrpFiles()) {
        // Only the status is filled in; ExpectedInitialize turns it into the HRESULT that
        // Initialize must return.
        Expected verdict{};
        verdict.status = f.status;
        const HRESULT want = ExpectedInitialize(verdict);
        Ref<IWICBitmapDecoder> decoder;
        double ms = 0;
        const HRESULT hr = InitializeOurs(f.bytes, &decoder, &ms);
        // FAILED(want) makes the table prove itself: an entry whose status mapped to success would
        // fail here even if the decoder agreed with it.
        Check(f.what + ": Initialize gives " + Hex(want), hr == want && FAILED(want), Hex(hr));
        std::printf("%s: Initialize %s in %.2f ms\n", f.what.c_str(), Hex(hr).c_str(), ms);
        const std::wstring path = WriteTestFile(dir, f.name, f.bytes);
        Ref<IWICBitmapDecoder> looked;
        // This result comes from WIC's search for a codec, not straight from our Initialize, so
        // the check below asks for a failure without naming its code.
        const HRESULT found = Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                                   WICDecodeMetadataCacheOnDemand, &looked);
        Check(f.what + ": declined by file", FAILED(found), Hex(found));
    }

    // The limits at their edge.
    const struct {
        const char* name;
        Bytes file;
        // What our own decoder must return exactly. Rows with S_OK also go on to the size and
        // pixel checks at the end of the loop.
        HRESULT initialize;
    } cases[] = {
        {"12471 x 14351: above the pixel limit", TinyFileWithLargePicture(12471, 14351, 1000),
         WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        {"12470 x 14352: a row above the pixel limit", TinyFileWithLargePicture(12470, 14352, 1000),
         WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        {"32769 x 1: above the width limit", TinyFileWithLargePicture(32769, 1, 1000),
         WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        {"1 x 32769: above the height limit", TinyFileWithLargePicture(1, 32769, 1000),
         WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        {"32768 x 32: at the width limit", TinyFileWithLargePicture(32768, 32, 1000), S_OK},
        {"2147483647 x 1", TinyFileWithLargePicture(0x7FFFFFFF, 1, 1000), WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        {"0 x 5: no pixels", TinyFileWithLargePicture(0, 5, 0), WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        // The pixel limit itself from 1000 bytes leaves more than 64 MiB unreached: refused by that limit.
        {"12470 x 14351: the pixel limit, cut short", TinyFileWithLargePicture(12470, 14351, 1000),
         WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
        {"8192 x 8192: 64 MiB unreached, the limit itself", TinyFileWithLargePicture(8192, 8192, 1000), S_OK},
    };
    // The pixel limit is tested from both sides of its product: 12470 x 14351 is 178,956,970
    // pixels, one more column makes 178,971,321 and one more row 178,969,440. 8192 x 8192 is
    // 67,108,864 pixels, which is 64 MiB at one byte each.
    for (const auto& c : cases) {
        Ref<IWICBitmapDecoder> decoder;
        double ms = 0;
        HRESULT hr = InitializeOurs(c.file, &decoder, &ms);
        Check(std::string(c.name) + ": Initialize gives " + Hex(c.initialize), hr == c.initialize, Hex(hr));
        std::printf("%s: Initialize %s in %.2f ms\n", c.name, Hex(hr).c_str(), ms);
        // Through WIC's own lookup, by file: declined, or the same picture.
        const std::wstring path = WriteTestFile(dir, "hostile.grp", c.file);
        Ref<IWICBitmapDecoder> looked;
        const HRESULT found = Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                                   WICDecodeMetadataCacheOnDemand, &looked);
        // A picture that should open must give exactly S_OK by file too; for a declined one,
        // whatever failure WIC reports will do.
        Check(std::string(c.name) + ": by file", c.initialize == S_OK ? found == S_OK : FAILED(found), Hex(found));
        // A declined file has no frame to look at. A file that was wrongly declined ends here as
        // well, already reported by the check above.
        if (hr != S_OK) continue;
        // At the limit: the cut stream's pixels as the library says, zeros behind.
        tesmora_info info{};
        // The struct carries its own size, set before the library is called with it.
        info.struct_size = sizeof info;
        tesmora_read_info(c.file.data(), c.file.size(), nullptr, &info);
        Ref<IWICBitmapFrameDecode> frame;
        UINT w = 0, h = 0;
        hr = decoder->GetFrame(0, &frame);
        if (SUCCEEDED(hr)) hr = frame->GetSize(&w, &h);
        Check(std::string(c.name) + ": size", hr == S_OK && w == info.width && h == info.height);
        if (FAILED(hr)) continue;
        const WICRect row = {0, 0, INT(w), 1};
        // One byte per pixel, so w serves as row width, stride and buffer size. The filler 0xCD is
        // neither 0x5A nor 0, so a byte that was not written cannot pass the comparison.
        Bytes first(w, 0xCD);
        hr = frame->CopyPixels(&row, w, w, first.data());
        bool same = hr == S_OK;
        // In the first row x is also the pixel's place in the stream's output, so it can be
        // compared with the count produced. With a count of 100, pixels 0 to 99 must be 0x5A and
        // those from 100 on zero; with a count of w or more the whole row must be 0x5A. The loop
        // stops at the first mismatch.
        for (uint32_t x = 0; same && x < w; ++x) same = first[x] == (x < info.pixel_bytes_produced ? 0x5A : 0);
        // The bottom right pixel alone stands for the unreached end of the picture, so no
        // full-size buffer is needed here. Its variable starts at 0xCD, so the zero must come from
        // the copy.
        const WICRect last = {INT(w) - 1, INT(h) - 1, 1, 1};
        uint8_t corner = 0xCD;
        Check(std::string(c.name) + ": first row as the stream gives it, the rest zero",
              same && frame->CopyPixels(&last, 1, 1, &corner) == S_OK && corner == 0, Hex(hr));
    }
}

void CheckThreads(const std::string& dir) {
    constexpr int kThreads = 8;
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480));
    // The reference pixels are made once, before any thread starts; the threads only read them.
    const Expected want = Decode(file);
    const std::wstring path = WriteTestFile(dir, "threads.grp", file);

    // Each thread its own decoders, by file name and by stream, over and over.
    int good[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while threads run.
        // What is captured by reference outlives the threads, which are joined in this function.
        threads.emplace_back([&, t] {
            // COM is entered per thread and left by the matching CoUninitialize. The interfaces
            // are declared inside the round loop, so they go out of scope before that call.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int round = 0; round < 6; ++round) {
                Ref<IWICBitmapDecoder> decoder;
                Ref<IWICStream> stream;
                // Neighbouring threads take opposite ways in the same round: thread 0 begins by
                // file, thread 1 by stream, and each goes three times through both. On the stream
                // way this first step only makes the stream; the next one opens the decoder from
                // it.
                HRESULT hr = (round + t) % 2 == 0
                                 ? Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                                        WICDecodeMetadataCacheOnDemand, &decoder)
                                 : MemoryStream(file, &stream);
                if (SUCCEEDED(hr) && stream)
                    hr = Factory()->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
                Ref<IWICBitmapFrameDecode> frame;
                if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
                Bytes pixels(want.indices.size());
                if (SUCCEEDED(hr)) hr = frame->CopyPixels(nullptr, 640, UINT(pixels.size()), pixels.data());
                if (hr == S_OK && pixels == want.indices) ++good[t];
            }
            CoUninitialize();
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) Check("thread " + std::to_string(t) + ": 6 decodes", good[t] == 6);

    // One frame, its first copy racing from every thread: one decode, the same rows for all.
    Ref<IWICBitmapDecoder> decoder;
    Ref<IWICBitmapFrameDecode> frame;
    // Nothing copies from this frame before the threads start, so the first copy is part of the
    // race.
    HRESULT hr = Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    Check("shared frame", hr == S_OK, Hex(hr));
    if (FAILED(hr)) return;
    // A plain array gives each thread a bool of its own to write; the packed bits of a
    // std::vector<bool> would share memory between threads.
    bool rows[kThreads] = {};
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Eight bands of 60 rows cover the 480 rows without overlap. Thread 3 takes rows 180
            // to 239, which start at index 640 * 180 = 115,200 of the reference.
            const WICRect band = {0, 60 * t, 640, 60};
            Bytes got(640 * 60);
            rows[t] = frame->CopyPixels(&band, 640, UINT(got.size()), got.data()) == S_OK &&
                      std::equal(got.begin(), got.end(), want.indices.begin() + 640 * 60 * t);
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) Check("shared frame, band " + std::to_string(t), rows[t]);
}

}  // namespace wic_host
