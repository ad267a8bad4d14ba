#include <cstring>

#include "host/dib.h"
#include "host/exports.h"
#include "host/file_name.h"
#include "host/head_buffer.h"
#include "host/library.h"
#include "host/source.h"
#include "platform/module_heap.h"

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

// Fills `head` with the first bytes of the container, as a file's first
// bytes or from where the host's bytes hold one; false when they hold none.
bool LoadHead(const FileName& name, LPCSTR buf, LONG_PTR len, unsigned int flag, uint8_t* head, size_t* held_ret) {
    if (!IsMemorySource(flag)) {
        *held_ret = ReadFileHead(name, head);
        return true;
    }
    if (len <= 0) return false;
    const tesmora_options find = OptionsFor(true, TESMORA_JUDGE_CONTAINER);
    tesmora_info where{};
    where.struct_size = sizeof where;
    tesmora_read_info(buf, static_cast<size_t>(len), &find, &where);
    if (where.stored_length == 0) return false;
    const size_t held = where.stored_length < kHeadSize ? static_cast<size_t>(where.stored_length) : kHeadSize;
    std::memcpy(head, buf + where.container_offset, held);
    *held_ret = held;
    return true;
}

// Both exports: `name` is `buf` read as a file name, `buf` the same read as bytes.
int QueryPictureInfo(const FileName& name, LPCSTR buf, LONG_PTR len, unsigned int flag, PictureInfo* lpInfo) {
    uint8_t* head = TakeHeadBuffer();
    if (head == nullptr) return kResultNoMemory;
    size_t held = 0;
    if (!LoadHead(name, buf, len, flag, head, &held)) {
        ReleaseHeadBuffer(head);
        return kResultUnusable;
    }
    // The record is 800-odd bytes: on the module heap, as a host thread's stack may be small.
    auto* info = static_cast<tesmora_info*>(ModuleHeapAlloc(sizeof(tesmora_info)));
    if (info == nullptr) {
        ReleaseHeadBuffer(head);
        return kResultNoMemory;
    }
    // Only the bytes really held are judged: zeros behind a short head would
    // otherwise decode as tokens and make a width out of palette bytes. Only
    // the head is judged: the sizes are the picture call's to check.
    info->struct_size = sizeof *info;
    const tesmora_options headOnly = OptionsFor(false, TESMORA_JUDGE_HEAD);
    int result = ResultFor(tesmora_read_info(head, held, &headOnly, info));
    if (result == kResultOk) FillPictureInfo(info->width, info->height, info->depth, lpInfo);
    ModuleHeapFree(info);
    ReleaseHeadBuffer(head);
    return result;
}

}  // namespace

extern "C" TESMORA_ENTRY int WINAPI GetPictureInfo(LPCSTR buf, LONG_PTR len, unsigned int flag, PictureInfo* lpInfo) {
    return QueryPictureInfo(AnsiFileName(buf), buf, len, flag, lpInfo);
}

extern "C" TESMORA_ENTRY int WINAPI GetPictureInfoW(LPCWSTR buf, LONG_PTR len, unsigned int flag,
                                                    PictureInfo* lpInfo) {
    return QueryPictureInfo(WideFileName(buf), reinterpret_cast<LPCSTR>(buf), len, flag, lpInfo);
}
