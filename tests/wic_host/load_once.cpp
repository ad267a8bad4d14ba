// One picture through WIC as a host shows it, for what it costs measured from
// outside (bench/doors/hostile.sh): by file name, its frame copied in full, or
// through WIC's scaler to fit SIZE x SIZE as a thumbnail is. Prints the
// outcome and the process's own peak working set.
#include <cstdio>
#include <vector>

#include "tests/wic_host/wic_checks.h"

#include <psapi.h>  // after windows.h

namespace wic_host {

namespace {

HRESULT CopyOnce(IWICBitmapSource* source, UINT* w_ret, UINT* h_ret) {
    UINT w = 0, h = 0;
    HRESULT hr = source->GetSize(&w, &h);
    WICPixelFormatGUID format{};
    if (SUCCEEDED(hr)) hr = source->GetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    const UINT bytes = format == GUID_WICPixelFormat8bppIndexed ? 1 : 4;
    const uint64_t stride = uint64_t{w} * bytes;
    if (stride > UINT32_MAX || stride * h > SIZE_MAX) return E_OUTOFMEMORY;
    std::vector<BYTE> pixels;
    try {
        pixels.resize(static_cast<size_t>(stride * h));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *w_ret = w;
    *h_ret = h;
    return source->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()), pixels.data());
}

}  // namespace

void LoadOnce(const std::wstring& path, UINT size) {
    Ref<IWICBitmapDecoder> decoder;
    Ref<IWICBitmapFrameDecode> frame;
    HRESULT hr = Factory()->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    UINT w = 0, h = 0;
    if (SUCCEEDED(hr) && size == 0) {
        hr = CopyOnce(frame.p, &w, &h);
    } else if (SUCCEEDED(hr)) {
        UINT fw = 0, fh = 0;
        hr = frame->GetSize(&fw, &fh);
        Ref<IWICBitmapScaler> scaler;
        if (SUCCEEDED(hr)) hr = Factory()->CreateBitmapScaler(&scaler);
        const UINT sw = fw >= fh ? size : UINT(uint64_t{fw} * size / (fh ? fh : 1));
        const UINT sh = fw >= fh ? UINT(uint64_t{fh} * size / (fw ? fw : 1)) : size;
        if (SUCCEEDED(hr)) hr = scaler->Initialize(frame.p, sw ? sw : 1, sh ? sh : 1, WICBitmapInterpolationModeFant);
        if (SUCCEEDED(hr)) hr = CopyOnce(scaler.p, &w, &h);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    const SIZE_T peak = GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
                            ? counters.PeakWorkingSetSize : 0;
    if (SUCCEEDED(hr))
        std::printf("load: %u x %u, peak working set %lu KiB\n", w, h, static_cast<unsigned long>(peak / 1024));
    else
        std::printf("load: %s, peak working set %lu KiB\n", Hex(hr).c_str(), static_cast<unsigned long>(peak / 1024));
}

}  // namespace wic_host
