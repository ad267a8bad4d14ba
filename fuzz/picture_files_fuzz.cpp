// The tool's readers of picture files, BMP and PNG (the zlib reader of the
// Windows tool), on any input. A picture they accept has the sizes it
// claims, and its indices and palette survive our writers and readers again.
// Truecolour pictures keep their alpha.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp.h"
#include "png_file.h"
#include "size_limits.h"

namespace {

// Sizes claimed past 2^22 pixels only cost the fuzzer time to fill with zeros: the limit of its readers.
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 22;

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckPicture(const LoadedImage& image, const PictureLimits& limits) {
    if (!image.isIndexed) {
        const RgbaPicture& t = image.truecolor;
        // Alpha is kept as the file gives it, for the packing policy to judge.
        Check(t.rgba.size() == size_t{t.width} * t.height * 4);
        return;
    }
    const IndexedPicture& p = image.indexed;
    Check(p.width > 0 && p.height > 0 && p.palette.size() == TESMORA_PALETTE_BYTES);
    Check(p.pixels.size() == size_t{p.width} * p.height);
    std::vector<uint8_t> bmp, png;
    Check(EncodeBmp(p, &bmp) && EncodePngZlib(p, &png));
    for (const auto& file : {bmp, png}) {
        LoadedImage back;
        std::string why;
        // Read back under the same limits: the defaults may be lower than the fuzzer's.
        Check(LooksLikeBmp(file.data(), file.size()) ? DecodeBmp(file.data(), file.size(), &back, &why, limits)
                                                     : DecodePngZlib(file.data(), file.size(), &back, &why, limits));
        Check(back.isIndexed && back.indexed.pixels == p.pixels && back.indexed.palette == p.palette);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The readers' own limits refuse what is too large, from the header, before allocating.
    const PictureLimits limits = LimitsFor(kMaxFuzzPixels);
    LoadedImage image;
    std::string why;
    const bool png = LooksLikePng(data, size);
    const bool ok = png ? DecodePngZlib(data, size, &image, &why, limits) : DecodeBmp(data, size, &image, &why, limits);
    if (ok) CheckPicture(image, limits);
    else Check(!why.empty());
    // The sizes `pack` judges from the first bytes are the ones the reader then finds.
    uint32_t width = 0, height = 0;
    const size_t prefix = size < 4096 ? size : 4096;
    const bool known = png ? PngSizeFromPrefix(data, prefix, &width, &height) : BmpSizeFromPrefix(data, prefix, &width, &height);
    if (ok && known) {
        const uint32_t w = image.isIndexed ? image.indexed.width : image.truecolor.width;
        const uint32_t h = image.isIndexed ? image.indexed.height : image.truecolor.height;
        Check(w == width && h == height);
    }
    if (known && !SizeRefusal(width, height, limits).empty()) Check(!ok);
    // What `pack` judges the data can define: never more than the picture, and for a PNG or a
    // plain BMP the reader gave whole, never less (the bound does not undercount).
    uint64_t definable = 0, declared = 0;
    const bool bounded = png ? PngDefinablePixels(data, prefix, size, &definable, &declared)
                             : BmpDefinablePixels(data, prefix, size, &definable, &declared);
    if (bounded) {
        Check(definable <= declared);
        const bool rle = !png && image.kind != nullptr && std::strncmp(image.kind, "RLE", 3) == 0;
        if (ok && !rle) Check(definable == declared);
    }
    return 0;
}
