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

// The library's sentence for a status, in the language of the messages.
std::string Explain(tesmora_status status, const tesmora_info* info);

// tesmora_read_info on the bytes: the verdict without producing pixels.
// `judge` TESMORA_JUDGE_PICTURE judges from the first bytes alone.
GrpVerdict JudgeGrp(const std::vector<uint8_t>& bytes, const tesmora_options& options,
                    uint32_t judge = TESMORA_JUDGE_ALL);
// The verdict of a file's first bytes (as OpenJobInput reads them): the
// container, the head, the sizes and the size limits; the limit on what the
// stream leaves unreached is judged with the rest of the file.
GrpVerdict JudgeGrpHead(const std::vector<uint8_t>& prefix, const tesmora_options& options);

// tesmora_decode into indices and palette, top row first. For a picture the
// verdict is the same as JudgeGrp's; `picture_ret` is filled only then.
GrpVerdict DecodeGrp(const std::vector<uint8_t>& bytes, const tesmora_options& options, IndexedPicture* picture_ret);

// The first bytes of a file that tell whether it is a GRP image, its size
// and whether it is within the limits (TESMORA_JUDGE_PICTURE): the 2048
// bytes tesmora_probe looks at, and the container header and image head
// that may start as late as their last.
constexpr size_t kJudgeBytes = 4096;

// The most bytes of the file that the library reads for the picture `info`
// (TESMORA_JUDGE_PICTURE) describes: from the container on, a stream of
// literals only, its flag bytes included.
uint64_t GrpBytesNeeded(const tesmora_info& info);

// tesmora_encode: false with the library's words.
bool EncodeGrp(const IndexedPicture& picture, std::vector<uint8_t>* file_ret, std::string* why_ret);
