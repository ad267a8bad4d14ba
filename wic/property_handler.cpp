#include "property_handler.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "module.h"
#include "picture.h"

namespace wic {

namespace {

// The interfaces, as propsys.h declares them (their GUIDs are not in the
// import libraries every mingw-w64 ships).
constexpr IID kIidInitializeWithStream = {0xb824b49d, 0x22ac, 0x4161, {0xac, 0x8a, 0x99, 0x16, 0xe8, 0xfa, 0x3f, 0x7f}};
constexpr IID kIidPropertyStore = {0x886d8eeb, 0x8cf2, 0x4446, {0x8d, 0x02, 0xcd, 0xba, 0x1d, 0xbd, 0xcf, 0x99}};
constexpr IID kIidPropertyStoreCapabilities = {0xc8e2d566, 0x186e, 0x4d49, {0xbf, 0x41, 0x69, 0x09, 0xea, 0xd5, 0x6a, 0xcc}};

// The Windows property keys (propkey.h of the Windows SDK): the image summary
// set {6444048F-4C8B-11D1-8B70-080036B11A03}.
constexpr GUID kImageSummary = {0x6444048f, 0x4c8b, 0x11d1, {0x8b, 0x70, 0x08, 0x00, 0x36, 0xb1, 0x1a, 0x03}};
constexpr PROPERTYKEY kHorizontalSize = {kImageSummary, 3};  // System.Image.HorizontalSize, VT_UI4
constexpr PROPERTYKEY kVerticalSize = {kImageSummary, 4};    // System.Image.VerticalSize, VT_UI4
constexpr PROPERTYKEY kBitDepth = {kImageSummary, 7};        // System.Image.BitDepth, VT_UI4
constexpr PROPERTYKEY kDimensions = {kImageSummary, 13};     // System.Image.Dimensions, VT_LPWSTR

// (propkeydef.h gives PROPERTYKEY its operator==.)
// In the order GetAt lists them. System.Image.ColorSpace is left out: it
// holds an Exif answer (sRGB or uncalibrated) that a GRP file never gives.
constexpr const PROPERTYKEY* kKeys[] = {&kHorizontalSize, &kVerticalSize, &kDimensions, &kBitDepth};
constexpr DWORD kKeyCount = sizeof kKeys / sizeof kKeys[0];


void SetNumber(PROPVARIANT* value, ULONG number) {
    value->vt = VT_UI4;
    value->ulVal = number;
}

HRESULT SetText(PROPVARIANT* value, const wchar_t* text) {
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(copy, text, bytes);
    value->vt = VT_LPWSTR;
    value->pwszVal = copy;
    return S_OK;
}

}  // namespace

PropertyHandler::PropertyHandler() { LockModule(); }
PropertyHandler::~PropertyHandler() { UnlockModule(); }

HRESULT PropertyHandler::Create(REFIID iid, void** object) {
    PropertyHandler* handler = new (std::nothrow) PropertyHandler;
    if (handler == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = handler->QueryInterface(iid, object);
    handler->Release();
    return hr;
}

HRESULT PropertyHandler::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == kIidInitializeWithStream) {
        *object = static_cast<IInitializeWithStream*>(this);
    } else if (iid == kIidPropertyStore) {
        *object = static_cast<IPropertyStore*>(this);
    } else if (iid == kIidPropertyStoreCapabilities) {
        *object = static_cast<IPropertyStoreCapabilities*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG PropertyHandler::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG PropertyHandler::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// The head decides, as it does for the decoder: a file the codec declines,
// or cannot read, initialises a handler without properties, so Explorer
// shows empty columns for it.
HRESULT PropertyHandler::Initialize(IStream* stream, DWORD mode) {
    if (stream == nullptr) return E_INVALIDARG;
    if ((mode & (STGM_WRITE | STGM_READWRITE)) != 0) return STG_E_ACCESSDENIED;
    AcquireSRWLockExclusive(&lock_);
    HRESULT hr = S_OK;
    if (initialized_) {
        hr = HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    } else {
        tesmora_info info{};
        info.struct_size = sizeof info;
        HRESULT verdict = E_FAIL;
        if (SUCCEEDED(Picture::JudgeHead(stream, &info, &verdict)) && verdict == S_OK) {
            width_ = info.width;
            height_ = info.height;
            count_ = kKeyCount;
        }
        initialized_ = true;
    }
    ReleaseSRWLockExclusive(&lock_);
    return hr;
}

HRESULT PropertyHandler::GetCount(DWORD* count) {
    if (count == nullptr) return E_POINTER;
    AcquireSRWLockShared(&lock_);
    *count = count_;
    ReleaseSRWLockShared(&lock_);
    return S_OK;
}

HRESULT PropertyHandler::GetAt(DWORD index, PROPERTYKEY* key) {
    if (key == nullptr) return E_POINTER;
    AcquireSRWLockShared(&lock_);
    const bool there = index < count_;
    ReleaseSRWLockShared(&lock_);
    if (!there) return E_INVALIDARG;
    *key = *kKeys[index];
    return S_OK;
}

// Keys the handler does not have (and all of them for a file that is not a
// picture) give VT_EMPTY and S_OK, as IPropertyStore::GetValue promises.
HRESULT PropertyHandler::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    PropVariantInit(value);
    AcquireSRWLockShared(&lock_);
    const bool picture = count_ != 0;
    const UINT width = width_, height = height_;
    ReleaseSRWLockShared(&lock_);
    if (!picture) return S_OK;
    if (key == kHorizontalSize) {
        SetNumber(value, width);
    } else if (key == kVerticalSize) {
        SetNumber(value, height);
    } else if (key == kBitDepth) {
        SetNumber(value, 8);  // every picture the codec opens has 8-bit indices
    } else if (key == kDimensions) {
        wchar_t text[32];
        swprintf(text, sizeof text / sizeof text[0], L"%u x %u", width, height);
        return SetText(value, text);
    }
    return S_OK;
}

HRESULT PropertyHandler::SetValue(REFPROPERTYKEY, REFPROPVARIANT) { return STG_E_ACCESSDENIED; }
HRESULT PropertyHandler::Commit() { return STG_E_ACCESSDENIED; }
HRESULT PropertyHandler::IsPropertyWritable(REFPROPERTYKEY) { return S_FALSE; }

}  // namespace wic
