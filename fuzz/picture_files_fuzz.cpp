// The tool's readers of picture files, BMP and PNG (the zlib reader of the
// Windows tool), on any input. A picture they accept has the sizes it
// claims, and its indices and palette survive our writers and readers again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bmp.h"
#include "png_file.h"

namespace {

// Sizes claimed past 2^22 pixels only cost the fuzzer time to fill with zeros.
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 22;

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

bool ClaimsTooMuch(const uint8_t* data, size_t size) {
    if (LooksLikeBmp(data, size) && size >= 26) {
        const auto h = static_cast<int32_t>(Le32(data + 22));
        return uint64_t{Le32(data + 18)} * static_cast<uint64_t>(h < 0 ? -int64_t{h} : h) > kMaxFuzzPixels;
    }
    if (LooksLikePng(data, size) && size >= 24) return uint64_t{Be32(data + 16)} * Be32(data + 20) > kMaxFuzzPixels;
    return false;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckPicture(const LoadedImage& image) {
    if (!image.isIndexed) {
        const RgbaPicture& t = image.truecolor;
        Check(t.rgba.size() == size_t{t.width} * t.height * 4);
        for (size_t i = 3; i < t.rgba.size(); i += 4) Check(t.rgba[i] == 255);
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
        Check(LooksLikeBmp(file.data(), file.size()) ? DecodeBmp(file.data(), file.size(), &back, &why)
                                                     : DecodePngZlib(file.data(), file.size(), &back, &why));
        Check(back.isIndexed && back.indexed.pixels == p.pixels && back.indexed.palette == p.palette);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ClaimsTooMuch(data, size)) return 0;
    LoadedImage image;
    std::string why;
    const bool ok = LooksLikePng(data, size) ? DecodePngZlib(data, size, &image, &why) : DecodeBmp(data, size, &image, &why);
    if (ok) CheckPicture(image);
    else Check(!why.empty());
    return 0;
}
