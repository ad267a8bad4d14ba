// The exports called directly, as the conformance checks expect them.
#pragma once

#include "tests/fixtures/conformance.h"
#include "host/exports.h"

// Adapts the exports to the function table the conformance checks take: the wrappers receive the
// info block as void* and cast it to PictureInfo*, and NativeApi fills the table.
inline int WINAPI CallGetPictureInfo(const char* buf, LONG_PTR len, unsigned int flag, void* info) {
    return GetPictureInfo(buf, len, flag, static_cast<PictureInfo*>(info));
}

inline int WINAPI CallGetPictureInfoW(const WCHAR* buf, LONG_PTR len, unsigned int flag, void* info) {
    return GetPictureInfoW(buf, len, flag, static_cast<PictureInfo*>(info));
}

inline void FreeLocal(HLOCAL block) { LocalFree(block); }

inline fixtures::PluginApi NativeApi() {
    // The braces fill the fields by position, so this order must follow their declaration.
    fixtures::PluginApi api{&GetPluginInfo, &IsSupported, &CallGetPictureInfo, &GetPicture, &LocalSize, &FreeLocal};
    api.isSupportedW = &IsSupportedW;
    api.getPictureInfoW = &CallGetPictureInfoW;
    api.getPictureW = &GetPictureW;
    return api;
}
