// PNG in the Windows build, which has zlib but no libpng.
#include "png_file.h"

bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, PngCompression how) {
    return EncodePngZlib(picture, file_ret, how);
}

bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret,
               const PictureLimits& limits) {
    return DecodePngZlib(bytes, length, image_ret, why_ret, limits);
}

std::string PngWriteRefusal(uint32_t width, uint32_t height) { return PngZlibWriteRefusal(width, height); }
