#include "grp_file.h"

#include <new>

#include "i18n.h"

std::string Explain(tesmora_status status, const tesmora_info* info) {
    const char* language = MessageLanguage();
    // Called without a buffer, this gives only the length of the sentence. The string is made one
    // byte longer to leave room for a terminating null, which the last resize drops.
    const size_t n = tesmora_explain(status, info, language, nullptr, 0);
    std::string words(n + 1, '\0');
    tesmora_explain(status, info, language, &words[0], words.size());
    words.resize(n);
    return words;
}

namespace {

GrpVerdict Verdict(tesmora_status status, const tesmora_info& info) {
    GrpVerdict v;
    v.status = status;
    v.info = info;
    v.words = Explain(status, &info);
    return v;
}

}  // namespace

GrpVerdict JudgeGrp(const std::vector<uint8_t>& bytes, const tesmora_options& options, uint32_t judge) {
    tesmora_options o = options;
    o.judge = judge;
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status status = tesmora_read_info(bytes.data(), bytes.size(), &o, &info);
    return Verdict(status, info);
}

GrpVerdict JudgeGrpHead(const std::vector<uint8_t>& prefix, const tesmora_options& options) {
    // What the stream reaches is for the whole file to say: judged from a prefix, the most its
    // bytes could give would refuse every large picture as cut.
    tesmora_options o = options;
    o.max_unreached_bytes = TESMORA_NO_LIMIT;
    return JudgeGrp(prefix, o, TESMORA_JUDGE_PICTURE);
}

uint64_t GrpBytesNeeded(const tesmora_info& info) {
    uint64_t needed = UINT64_MAX;
    tesmora_stream_bound(&info, &needed);
    return needed;
}

GrpVerdict DecodeGrp(const std::vector<uint8_t>& bytes, const tesmora_options& options, IndexedPicture* picture_ret) {
    // The buffer starts zeroed: pixels a cut stream does not reach are index 0 without being written.
    tesmora_options o = options;
    o.flags |= TESMORA_OPTION_KEEP_UNREACHED;
    // The sizes from the first bytes; the decode itself counts what the stream gives.
    o.judge = TESMORA_JUDGE_PICTURE;
    tesmora_info info{};
    info.struct_size = sizeof info;
    tesmora_status status = tesmora_read_info(bytes.data(), bytes.size(), &o, &info);
    if (status == TESMORA_ERR_LIMIT && info.limit == TESMORA_LIMIT_UNREACHED) {
        // Cut by the most the stream's bytes can give: the count says by how much, in the words info gives.
        o.judge = TESMORA_JUDGE_ALL;
        status = tesmora_read_info(bytes.data(), bytes.size(), &o, &info);
    }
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
    status = tesmora_decode(bytes.data(), bytes.size(), &o, TESMORA_FORMAT_INDEX8, 0, 0, pixels.data(), pixels.size(),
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
    // The encoder takes the palette as a bare pointer without a length, so its size is checked
    // here.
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
