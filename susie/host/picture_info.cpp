#include <cstring>

#include "host/exports.h"
#include "host/file_name.h"
#include "host/dib.h"
#include "decode/grp.h"
#include "host/head_buffer.h"
#include "decode/lzss.h"
#include "platform/module_heap.h"
#include "host/source.h"
#include "decode/szdd.h"
#include "decode/verdict.h"
#include "host/result.h"

namespace {

void FillPictureInfo(uint32_t width, uint32_t height, int32_t depth, PictureInfo* info) {
    PictureInfo record{};
    // Copied bit for bit, as hosts expect the header's own values.
    record.width = static_cast<int32_t>(width);
    record.height = static_cast<int32_t>(height);
    record.colorDepth = static_cast<int16_t>(depth);
    record.hInfo = nullptr;
    std::memcpy(info, &record, sizeof record);
}

// Fills `head` from the source; returns false when memory holds no container.
bool LoadHead(const FileName& name, LPCSTR buf, LONG_PTR len, unsigned int flag, uint8_t* head,
              size_t* held_ret) {
    if (!IsMemorySource(flag)) {
        *held_ret = ReadFileHead(name, head);
        return true;
    }
    size_t s;
    if (!FindMemoryContainer(buf, len, &s)) return false;
    size_t available = static_cast<size_t>(len) - s;
    size_t held = available < kHeadSize ? available : kHeadSize;
    std::memcpy(head, buf + s, held);
    *held_ret = held;
    return true;
}

// Both exports: `name` is `buf` read as a file name, `buf` the same read as bytes.
int QueryPictureInfo(const FileName& name, LPCSTR buf, LONG_PTR len, unsigned int flag,
                     PictureInfo* lpInfo) {
    uint8_t* head = TakeHeadBuffer();
    if (head == nullptr) return kResultNoMemory;
    size_t held = 0;
    if (!LoadHead(name, buf, len, flag, head, &held)) {
        ReleaseHeadBuffer(head);
        return kResultUnusable;
    }
    auto* expanded = static_cast<GrpHead*>(ModuleHeapAlloc(sizeof(GrpHead)));
    if (expanded == nullptr) {
        ReleaseHeadBuffer(head);
        return kResultNoMemory;
    }
    // Only the bytes really held are stream: zeros behind a short head would
    // otherwise decode as tokens and make a width out of palette bytes. Only
    // the head is judged: the sizes are the picture call's to check.
    size_t streamLength = held > kSzddHeaderSize ? held - kSzddHeaderSize : 0;
    int result = ResultFor(CheckGrpHead(head + kSzddHeaderSize, streamLength, kGrpHeadSize, expanded));
    if (result == kResultOk) FillPictureInfo(expanded->width, expanded->height, expanded->depth, lpInfo);
    ModuleHeapFree(expanded);
    ReleaseHeadBuffer(head);
    return result;
}

}  // namespace

extern "C" TESMORA_ENTRY int WINAPI GetPictureInfo(LPCSTR buf, LONG_PTR len, unsigned int flag,
                                                   PictureInfo* lpInfo) {
    return QueryPictureInfo(AnsiFileName(buf), buf, len, flag, lpInfo);
}

extern "C" TESMORA_ENTRY int WINAPI GetPictureInfoW(LPCWSTR buf, LONG_PTR len, unsigned int flag,
                                                    PictureInfo* lpInfo) {
    return QueryPictureInfo(WideFileName(buf), reinterpret_cast<LPCSTR>(buf), len, flag, lpInfo);
}
