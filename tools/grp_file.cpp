#include "grp_file.h"

#include <new>

namespace {

std::string Explain(tesmora_status status, const tesmora_info* info) {
    const size_t n = tesmora_explain(status, info, nullptr, nullptr, 0);
    std::string words(n + 1, '\0');
    tesmora_explain(status, info, nullptr, &words[0], words.size());
    words.resize(n);
    return words;
}

GrpVerdict Verdict(tesmora_status status, const tesmora_info& info) {
    GrpVerdict v;
    v.status = status;
    v.info = info;
    v.words = Explain(status, &info);
    return v;
}

}  // namespace

GrpVerdict JudgeGrp(const std::vector<uint8_t>& bytes) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status status = tesmora_read_info(bytes.data(), bytes.size(), nullptr, &info);
    return Verdict(status, info);
}

GrpVerdict DecodeGrp(const std::vector<uint8_t>& bytes, IndexedPicture* picture_ret) {
    tesmora_info info{};
    info.struct_size = sizeof info;
    tesmora_status status = tesmora_read_info(bytes.data(), bytes.size(), nullptr, &info);
    if (status != TESMORA_OK) return Verdict(status, info);
    size_t size = 0;
    status = tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 0, &size);
    if (status != TESMORA_OK) return Verdict(status, info);
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size);
    } catch (const std::bad_alloc&) {
        return Verdict(TESMORA_ERR_NO_MEMORY, info);
    }
    status = tesmora_decode(bytes.data(), bytes.size(), nullptr, TESMORA_FORMAT_INDEX8, 0, 0, pixels.data(), pixels.size(),
                            &info);
    if (status == TESMORA_OK) {
        picture_ret->width = info.width;
        picture_ret->height = info.height;
        picture_ret->palette.assign(info.palette, info.palette + TESMORA_PALETTE_BYTES);
        picture_ret->pixels = std::move(pixels);
    }
    return Verdict(status, info);
}

bool EncodeGrp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, std::string* why_ret) {
    size_t bound = 0;
    tesmora_status status = tesmora_encode_bound(picture.width, picture.height, &bound);
    if (status == TESMORA_OK && picture.palette.size() != TESMORA_PALETTE_BYTES) status = TESMORA_ERR_ARGUMENT;
    if (status == TESMORA_OK) {
        file_ret->resize(bound);
        size_t written = 0;
        status = tesmora_encode(picture.pixels.data(), picture.pixels.size(), picture.width, picture.height, 0,
                                picture.palette.data(), file_ret->data(), file_ret->size(), &written);
        file_ret->resize(written);
    }
    if (status == TESMORA_OK) return true;
    *why_ret = Explain(status, nullptr);
    return false;
}
