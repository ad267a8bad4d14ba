// PNG in builds without libpng (the Windows tool): our stored-block writer,
// and no reader.
#include "png_file.h"

bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret) {
    return EncodePngStored(picture, file_ret);
}

bool PngReadingAvailable() { return false; }

bool DecodePng(const uint8_t*, size_t, LoadedImage*, std::string* why_ret) {
    *why_ret = "reading PNG is not built into this tesmora; save the picture as an 8-bit BMP";
    return false;
}
