// CopyPixels as a program calls it: rectangles, strides that are not the
// width, buffers of exactly the size and one byte less; and the scaled
// copies of IWICBitmapSourceTransform.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "testing/grp_fixtures.h"
#include "testing/tiny_files.h"
#include "tests/wic_host/wic_checks.h"

namespace wic_host {

// {3B16811B-6A43-4EC9-B713-3D5A0C13B940}: IWICBitmapSourceTransform, which mingw-w64 lacks.
constexpr IID kIidSourceTransform = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};
// Outside an unnamed namespace: there GCC takes the pure methods for the only ones.
struct ISourceTransform : public IUnknown {
    // The calls go through the vtable by position: these four methods must stay in this order,
    // directly after the three of IUnknown, with these signatures. The width and height are those
    // of the scaled picture, and rect is given in its coordinates.
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT bufferSize, BYTE* buffer) = 0;
    // Both values are read as the wish and overwritten with the size the codec offers.
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    // Works in place as well: the format asked for goes in, the one offered comes out.
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};

namespace {

// Fills the destination buffers before a copy, so that gaps between rows and bytes past the end
// can be checked for stray writes.
constexpr uint8_t kUntouched = 0xCD;

// Opens the file through WIC's own lookup, so the frame is the one a program would get. The
// references to the stream and the decoder are local to this function; callers go on with the
// frame alone.
HRESULT OpenFrame(const Bytes& file, IWICBitmapFrameDecode** frame_ret) {
    Ref<IWICStream> stream;
    Ref<IWICBitmapDecoder> decoder;
    HRESULT hr = MemoryStream(file, &stream);
    if (SUCCEEDED(hr)) hr = Factory()->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame_ret);
    return hr;
}

// `rect` of a width-wide plane, rows `stride` apart, the gaps and a tail of
// 16 bytes untouched.
Bytes Expect(const Bytes& plane, uint32_t width, const WICRect& r, UINT stride) {
    // The last row has no gap after it, so the picture part is stride * (Height - 1) + Width. A 3
    // x 3 rectangle with stride 4 takes 4 * 2 + 3 = 11 bytes, 27 with the tail. Height must be at
    // least 1, or the subtraction goes negative.
    Bytes out(size_t{stride} * (r.Height - 1) + r.Width + 16, kUntouched);
    for (INT y = 0; y < r.Height; ++y)
        for (INT x = 0; x < r.Width; ++x) out[size_t{stride} * y + x] = plane[size_t(r.Y + y) * width + r.X + x];
    return out;
}

}  // namespace

void CheckRectangles() {
    // The small odd size is the tightest fit for the fixed rectangles below: 2,1 3x3 ends at
    // column 5 and row 4, still inside 7 x 5.
    for (const auto& dims : {std::pair<uint32_t, uint32_t>{7, 5}, {640, 480}}) {
        const uint32_t w = dims.first, h = dims.second;
        const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(w, h));
        const Expected want = Decode(file);
        Ref<IWICBitmapFrameDecode> frame;
        HRESULT hr = OpenFrame(file, &frame);
        const std::string at = std::to_string(w) + "x" + std::to_string(h);
        Check(at + ": frame", hr == S_OK, Hex(hr));
        if (FAILED(hr)) continue;
        const INT W = INT(w), H = INT(h);
        // The whole picture, its first and last pixel, its first and last row, its last column,
        // and two inner rectangles. At 7 x 5 the last of them is 5 x 2 at 1,2, which leaves a
        // margin on every side.
        const WICRect rects[] = {{0, 0, W, H},         {0, 0, 1, 1},     {W - 1, H - 1, 1, 1}, {0, 0, W, 1},
                                 {0, H - 1, W, 1},     {W - 1, 0, 1, H}, {2, 1, 3, 3},         {1, 2, W - 2, H - 3}};
        for (const WICRect& r : rects) {
            // Added to the rectangle's width, these give tight rows and rows that start at uneven
            // addresses: a rectangle one pixel wide gets strides 1, 2, 4 and 8.
            for (UINT extra : {0u, 1u, 3u, 7u}) {
                const UINT stride = UINT(r.Width) + extra;
                const std::string name = at + " rect " + std::to_string(r.X) + "," + std::to_string(r.Y) + " " +
                                         std::to_string(r.Width) + "x" + std::to_string(r.Height) + " stride " +
                                         std::to_string(stride);
                const Bytes expected = Expect(want.indices, w, r, stride);
                Bytes got(expected.size(), kUntouched);
                // The 16 tail bytes are not announced to the call. They are compared all the same,
                // so a write past the stated size is noticed.
                const UINT exact = UINT(got.size() - 16);
                hr = frame->CopyPixels(&r, stride, exact, got.data());
                Check(name, hr == S_OK && got == expected, Hex(hr));
                // The last row needs no gap after it, so the smallest accepted size is exact, and
                // one byte less must be refused.
                Check(name + ", a byte short", frame->CopyPixels(&r, stride, exact - 1, got.data()) ==
                                                   WINCODEC_ERR_INSUFFICIENTBUFFER);
            }
        }
        // Larger than the picture, so that none of the calls below can be refused for lack of
        // room, only for its rectangle or stride.
        Bytes buffer(size_t{w} * h + 64, kUntouched);
        const UINT size = UINT(buffer.size());
        const struct {
            const char* name;
            WICRect rect;
            UINT stride;
        } refused[] = {
            {"left of the picture", {-1, 0, 2, 2}, w},
            {"right of the picture", {1, 0, W, 1}, w},
            {"below the picture", {0, H - 1, 1, 2}, w},
            {"negative width", {0, 0, -1, 1}, w},
            {"stride below the width", {0, 0, W, 2}, w - 1},
        };
        for (const auto& c : refused)
            Check(at + " " + c.name, frame->CopyPixels(&c.rect, c.stride, size, buffer.data()) == E_INVALIDARG);
        // A null rectangle stands for the whole picture and is valid, so the null buffer is the
        // one thing wrong here.
        Check(at + " null buffer", frame->CopyPixels(nullptr, w, size, nullptr) == E_INVALIDARG);
        // With no columns to copy, a stride of 1 and a size of 0 are enough. The buffer is the one
        // the refused calls were given, so finding it still filled shows that they wrote nothing
        // either.
        const WICRect empty = {3, 2, 0, 2};
        Check(at + " empty rectangle writes nothing",
              frame->CopyPixels(&empty, 1, 0, buffer.data()) == S_OK && buffer == Bytes(buffer.size(), kUntouched));
    }
}

void CheckScaledCopies() {
    // 64 x 48 of 4 x 4 blocks, block (bx, by) holding index 1 + bx + 16 by:
    // at 16 x 12 each pixel is its block.
    constexpr uint32_t kW = 64, kH = 48, kBlock = 4;
    // The block values run from 1 to 1 + 15 + 16 * 11 = 192, so each block has its own index. None
    // is 0 and none is the filler 0xCD (205), so a missing write cannot look like a right pixel.
    Bytes blocks(kW * kH), small((kW / kBlock) * (kH / kBlock));
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) blocks[y * kW + x] = uint8_t(1 + x / kBlock + 16 * (y / kBlock));
    for (uint32_t y = 0; y < kH / kBlock; ++y)
        for (uint32_t x = 0; x < kW / kBlock; ++x) small[y * (kW / kBlock) + x] = uint8_t(1 + x + 16 * y);
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(kW, kH, fixtures::TestPalette(), blocks));
    Ref<IWICBitmapFrameDecode> frame;
    HRESULT hr = OpenFrame(file, &frame);
    Ref<ISourceTransform> transform;
    // Asked for by the IID declared above; the pointer is then used through the local declaration
    // of the interface.
    if (SUCCEEDED(hr)) hr = frame->QueryInterface(kIidSourceTransform, reinterpret_cast<void**>(&transform));
    Check("the frame has IWICBitmapSourceTransform", hr == S_OK, Hex(hr));
    if (FAILED(hr)) return;

    // Each side is limited by itself to between 1 and the picture's own: 128x96 comes down to
    // 64x48, 0x0 goes up to 1x1, and 10x100 keeps its width and becomes 10x48. The proportions are
    // not preserved.
    const struct {
        UINT askW, askH, gotW, gotH;
    } sizes[] = {{16, 12, 16, 12}, {128, 96, 64, 48}, {0, 0, 1, 1}, {10, 100, 10, 48}, {64, 48, 64, 48}};
    for (const auto& s : sizes) {
        UINT w = s.askW, h = s.askH;
        Check("closest size to " + std::to_string(s.askW) + "x" + std::to_string(s.askH),
              transform->GetClosestSize(&w, &h) == S_OK && w == s.gotW && h == s.gotH,
              std::to_string(w) + "x" + std::to_string(h));
    }
    // The first four formats are offered as asked; the last two show that others are answered with
    // 32bppBGRA.
    const struct {
        GUID ask, got;
        const char* name;
    } formats[] = {
        {GUID_WICPixelFormat8bppIndexed, GUID_WICPixelFormat8bppIndexed, "8bppIndexed"},
        {GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat32bppBGRA, "32bppBGRA"},
        {GUID_WICPixelFormat32bppPBGRA, GUID_WICPixelFormat32bppPBGRA, "32bppPBGRA"},
        {GUID_WICPixelFormat24bppRGB, GUID_WICPixelFormat24bppRGB, "24bppRGB"},
        {GUID_WICPixelFormat48bppRGB, GUID_WICPixelFormat32bppBGRA, "48bppRGB"},
        {GUID_WICPixelFormat8bppGray, GUID_WICPixelFormat32bppBGRA, "8bppGray"},
    };
    for (const auto& f : formats) {
        WICPixelFormatGUID format = f.ask;
        Check(std::string("closest format to ") + f.name,
              transform->GetClosestPixelFormat(&format) == S_OK && format == f.got);
    }
    // Starts as FALSE, so the TRUE for Rotate0 must come from the call. The loop then begins with
    // that TRUE in place, so the first refusal has to write FALSE itself.
    BOOL supported = FALSE;
    Check("Rotate0 supported", transform->DoesSupportTransform(WICBitmapTransformRotate0, &supported) == S_OK && supported);
    for (auto t : {WICBitmapTransformRotate90, WICBitmapTransformFlipHorizontal, WICBitmapTransformFlipVertical})
        Check("transform " + std::to_string(t) + " not supported",
              transform->DoesSupportTransform(t, &supported) == S_OK && !supported);

    WICPixelFormatGUID indexed = GUID_WICPixelFormat8bppIndexed;
    Bytes got(small.size(), kUntouched);
    // No rectangle means the whole scaled picture: 16 bytes a row and 12 rows, the 192 bytes of
    // small.
    hr = transform->CopyPixels(nullptr, 16, 12, &indexed, WICBitmapTransformRotate0, 16, UINT(got.size()), got.data());
    Check("scaled to 16x12: each pixel its block", hr == S_OK && got == small, Hex(hr));
    {
        // Pixels that differ inside each block: the one under the centre of each output pixel is taken.
        Bytes ramp(kW * kH), centres(small.size());
        // The value is x + 64 * (y % 4), at most 63 + 192 = 255, so it fits a byte and the 16
        // pixels of a block all differ. Taking a neighbour of the right pixel, or an average,
        // would show.
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) ramp[y * kW + x] = uint8_t(x + kW * (y % kBlock));
        // The centre of output pixel x lies at 4 * x + 2 in the source, and likewise for rows.
        // Output pixel 1,0 therefore takes source pixel 6,2, whose value is 6 + 64 * 2 = 134.
        for (uint32_t y = 0; y < kH / kBlock; ++y)
            for (uint32_t x = 0; x < kW / kBlock; ++x)
                centres[y * (kW / kBlock) + x] = ramp[(y * kBlock + kBlock / 2) * kW + x * kBlock + kBlock / 2];
        Ref<IWICBitmapFrameDecode> rampFrame;
        Ref<ISourceTransform> rampTransform;
        const Bytes rampFile = fixtures::PackAsLiterals(fixtures::MakeGrpImage(kW, kH, fixtures::TestPalette(), ramp));
        HRESULT rh = OpenFrame(rampFile, &rampFrame);
        if (SUCCEEDED(rh))
            rh = rampFrame->QueryInterface(kIidSourceTransform, reinterpret_cast<void**>(&rampTransform));
        Bytes sampled(centres.size(), kUntouched);
        if (SUCCEEDED(rh))
            rh = rampTransform->CopyPixels(nullptr, 16, 12, &indexed, WICBitmapTransformRotate0, 16,
                                           UINT(sampled.size()), sampled.data());
        Check("scaled to 16x12: the pixel under each centre", rh == S_OK && sampled == centres, Hex(rh));
    }
    // In the coordinates of the 16 x 12 result, not of the 64 x 48 picture: columns 3 to 7, rows 2
    // to 5. The colour checks below use it again.
    const WICRect r = {3, 2, 5, 4};
    // Three rows of stride 7 and a last one of 5 bytes, 26 in all. The two gap bytes after each of
    // the first three rows keep the filler in both buffers.
    Bytes part(size_t{7} * 3 + 5, kUntouched), expected(part.size(), kUntouched);
    // The first expected byte is small[2 * 16 + 3], block 3,2 with the index 1 + 3 + 32 = 36.
    for (INT y = 0; y < r.Height; ++y)
        for (INT x = 0; x < r.Width; ++x) expected[size_t(7 * y + x)] = small[size_t(r.Y + y) * 16 + r.X + x];
    hr = transform->CopyPixels(&r, 16, 12, &indexed, WICBitmapTransformRotate0, 7, UINT(part.size()), part.data());
    Check("scaled, a rectangle with stride 7", hr == S_OK && part == expected, Hex(hr));
    Bytes whole(blocks.size(), kUntouched);
    // A null format gives the picture's own indices, and at full size scaling changes nothing, so
    // the source comes back byte for byte.
    hr = transform->CopyPixels(nullptr, kW, kH, nullptr, WICBitmapTransformRotate0, kW, UINT(whole.size()), whole.data());
    Check("at full size: the picture", hr == S_OK && whole == blocks, Hex(hr));

    WICPixelFormatGUID gray = GUID_WICPixelFormat8bppGray;
    // GetClosestSize would turn 65 into 64; CopyPixels does not make that substitution itself but
    // refuses the call.
    Check("scaled: no other size than the closest",
          transform->CopyPixels(nullptr, 65, 48, &indexed, WICBitmapTransformRotate0, 65, 65 * 48, whole.data()) ==
              E_INVALIDARG);
    // Likewise, GetClosestPixelFormat answers gray with 32bppBGRA, but a copy that asks for gray
    // is refused, not converted.
    Check("scaled: no other format",
          transform->CopyPixels(nullptr, 16, 12, &gray, WICBitmapTransformRotate0, 64, 64 * 12, whole.data()) ==
              WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);

    // Only a failure is required, whatever its code.
    Check("scaled: no rotation",
          FAILED(transform->CopyPixels(nullptr, 16, 12, &indexed, WICBitmapTransformRotate90, 16, 192, whole.data())));

    // In colour each block is its palette colour exactly, in each format's order.
    const Bytes palette = fixtures::TestPalette();
    const struct {
        GUID format;
        const char* name;
        // Three-byte formats use just the first three entries; their fourth is never read, because
        // the loops stop at bytes.
        int order[4];  // the palette's red, green, blue (or 3: alpha 255) at each byte
        UINT bytes;
    } colours[] = {
        {GUID_WICPixelFormat32bppBGRA, "32bppBGRA", {2, 1, 0, 3}, 4},
        {GUID_WICPixelFormat32bppPBGRA, "32bppPBGRA", {2, 1, 0, 3}, 4},
        {GUID_WICPixelFormat32bppRGBA, "32bppRGBA", {0, 1, 2, 3}, 4},
        {GUID_WICPixelFormat24bppBGR, "24bppBGR", {2, 1, 0, 0}, 3},
        {GUID_WICPixelFormat24bppRGB, "24bppRGB", {0, 1, 2, 0}, 3},
    };
    // The premultiplied format expects the same bytes as the plain one, since with alpha 255
    // premultiplying changes no colour.
    for (const auto& c : colours) {
        Bytes want(small.size() * c.bytes);
        // The first pixel has index 1, so its colour sits at palette bytes 3 to 5. In BGRA order
        // the expected bytes are palette[5], palette[4], palette[3] and 255.
        for (size_t i = 0; i < small.size(); ++i)
            for (UINT b = 0; b < c.bytes; ++b)
                want[i * c.bytes + b] = c.order[b] == 3 ? 255 : palette[3 * small[i] + size_t(c.order[b])];
        WICPixelFormatGUID format = c.format;
        Bytes colour(want.size(), kUntouched);
        hr = transform->CopyPixels(nullptr, 16, 12, &format, WICBitmapTransformRotate0, 16 * c.bytes,
                                   UINT(colour.size()), colour.data());
        Check(std::string("scaled to 16x12 in ") + c.name + ": each block its colour", hr == S_OK && colour == want, Hex(hr));
        // A rectangle, rows 5 bytes apart beyond the rectangle's.
        const UINT stride = 5 * c.bytes + 5;
        // Three full strides and a last row without its gap: 95 bytes at four per pixel, 75 at
        // three. The literal 3 and 5 here and below follow from r's height and width and must
        // change with it.
        Bytes band(size_t{stride} * 3 + 5 * c.bytes, kUntouched), wantBand(band.size(), kUntouched);
        for (INT y = 0; y < r.Height; ++y)
            for (size_t b = 0; b < 5 * c.bytes; ++b)
                wantBand[size_t(stride) * y + b] = want[(size_t(r.Y + y) * 16 + r.X) * c.bytes + b];
        hr = transform->CopyPixels(&r, 16, 12, &format, WICBitmapTransformRotate0, stride, UINT(band.size()),
                                   band.data());
        Check(std::string("scaled in ") + c.name + ": a rectangle, odd stride", hr == S_OK && band == wantBand, Hex(hr));
    }
}

// The codec's scaled colour copies are the library's own scaled decode, row
// band by row band as a scaler asks, for a picture and for a small file that
// declares a large one.
void CheckScaledDecode() {
    // Sizes that do not divide 640 x 480 evenly on both sides, with one result smaller and one
    // larger than a single band of rows. The last picture has 64,000,000 pixels, below the
    // 67,108,864 of 64 MiB.
    const struct {
        const char* name;
        Bytes file;
        UINT w, h;
    } cases[] = {
        {"640x480 at 10x7", fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480)), 10, 7},
        {"640x480 at 333x250", fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480)), 333, 250},
        // Under the library's 64 MiB of unreached pixels, which a larger cut picture is refused by.
        {"8000x8000 in 1,405 bytes at 256x256", TinyFileWithLargePicture(8000, 8000, 1405), 256, 256},
    };
    for (const auto& c : cases) {
        Bytes want(size_t{c.w} * c.h * 4);
        tesmora_decode_scaled(c.file.data(), c.file.size(), nullptr, TESMORA_FORMAT_RGBA8, c.w, c.h, 0, want.data(),
                              want.size(), nullptr);
        // The library writes red first and the codec is asked for blue first, so bytes 0 and 2 of
        // each pixel change places before the comparison.
        for (size_t i = 0; i < want.size(); i += 4) std::swap(want[i], want[i + 2]);
        Ref<IWICBitmapFrameDecode> frame;
        Ref<ISourceTransform> transform;
        HRESULT hr = OpenFrame(c.file, &frame);
        if (SUCCEEDED(hr)) hr = frame->QueryInterface(kIidSourceTransform, reinterpret_cast<void**>(&transform));
        Bytes got(want.size(), kUntouched);
        WICPixelFormatGUID bgra = GUID_WICPixelFormat32bppBGRA;
        // Bands of 16 rows, the last one shorter: 250 rows make 15 full bands and one of 10 at row
        // 240, and 7 rows make a single band of 7. The first failure ends the loop and stays in hr
        // for the check.
        for (UINT y = 0; SUCCEEDED(hr) && y < c.h; y += 16) {
            const WICRect band = {0, INT(y), INT(c.w), INT(std::min<UINT>(16, c.h - y))};
            // The stated size is what remains of the buffer from this band's first row on, so it
            // shrinks as the pointer moves forward.
            hr = transform->CopyPixels(&band, c.w, c.h, &bgra, WICBitmapTransformRotate0, c.w * 4,
                                       UINT(got.size() - size_t{y} * c.w * 4), got.data() + size_t{y} * c.w * 4);
        }
        Check(std::string(c.name) + ": the library's scaled decode", hr == S_OK && got == want, Hex(hr));
    }


    // One frame, eight threads asking for two sizes by turns: the kept copy
    // changes under them, and each still gets its own size's pixels.
    const Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480));
    // The first size is an exact eighth of the picture on both sides; the second divides neither
    // side evenly.
    const UINT sizes[2][2] = {{80, 60}, {33, 25}};
    // Both references are complete before the threads start and are only read from then on.
    Bytes wants[2];
    for (int k = 0; k < 2; ++k) {
        wants[k].resize(size_t{sizes[k][0]} * sizes[k][1] * 4);
        tesmora_decode_scaled(file.data(), file.size(), nullptr, TESMORA_FORMAT_RGBA8, sizes[k][0], sizes[k][1], 0,
                              wants[k].data(), wants[k].size(), nullptr);
        for (size_t i = 0; i < wants[k].size(); i += 4) std::swap(wants[k][i], wants[k][i + 2]);
    }
    Ref<IWICBitmapFrameDecode> frame;
    Ref<ISourceTransform> transform;
    HRESULT hr = OpenFrame(file, &frame);
    if (SUCCEEDED(hr)) hr = frame->QueryInterface(kIidSourceTransform, reinterpret_cast<void**>(&transform));
    Check("a frame for the threads", hr == S_OK, Hex(hr));
    if (FAILED(hr)) return;
    constexpr int kThreads = 8, kRounds = 10;
    // Each thread counts in its own element, and the counts are read after all threads are joined.
    int good[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // In the same round neighbouring threads ask for different sizes, and each thread
                // changes size every round: thread 0 starts with 80 x 60, thread 1 with 33 x 25,
                // and in ten rounds each asks five times for both.
                const int k = (t + round) % 2;
                // The call takes a pointer to a format that is not const, so each thread passes a
                // variable of its own.
                WICPixelFormatGUID bgra = GUID_WICPixelFormat32bppBGRA;
                Bytes got(wants[k].size());
                if (transform->CopyPixels(nullptr, sizes[k][0], sizes[k][1], &bgra, WICBitmapTransformRotate0,
                                          sizes[k][0] * 4, UINT(got.size()), got.data()) == S_OK &&
                    got == wants[k])
                    ++good[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        Check("scaled copies from thread " + std::to_string(t), good[t] == kRounds, std::to_string(good[t]));
}

}  // namespace wic_host
