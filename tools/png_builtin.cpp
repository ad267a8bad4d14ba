// PNG in builds without libpng (the Windows tool): our own stored-block
// writer and reader.
#include "tools/png_file.h"

bool EncodePng(const IndexedPicture& picture, std::vector<uint8_t>* file_ret) {
    return EncodePngStored(picture, file_ret);
}

bool DecodePng(const uint8_t* bytes, size_t length, LoadedImage* image_ret, std::string* why_ret) {
    return DecodePngBuiltin(bytes, length, image_ret, why_ret);
}
