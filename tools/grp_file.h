// GRP files through libtesmora's public API, one call per file: the verdict
// and its words come from the library, never from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"
#include "picture.h"

struct GrpVerdict {
    tesmora_status status = TESMORA_OK;
    tesmora_info info{};
    std::string words;  // tesmora_explain's sentence for the status and facts
    bool IsPicture() const { return status == TESMORA_OK; }
    bool IsCut() const { return status == TESMORA_OK && !info.complete; }
};

// tesmora_read_info on the bytes: the verdict without producing pixels.
GrpVerdict JudgeGrp(const std::vector<uint8_t>& bytes);

// tesmora_decode into indices and palette, top row first. For a picture the
// verdict is the same as JudgeGrp's; `picture_ret` is filled only then.
GrpVerdict DecodeGrp(const std::vector<uint8_t>& bytes, IndexedPicture* picture_ret);

// tesmora_encode: false with the library's words.
bool EncodeGrp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, std::string* why_ret);
