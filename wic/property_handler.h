// Explorer's property handler for GRP files: the picture's width, height,
// dimensions and bit depth for the Details columns, the details pane and the
// tooltip, judged from the file's first bytes alone (no pixel is decoded).
// A file that is not a picture the codec would open has no properties.
#pragma once

#include <windows.h>
#include <propsys.h>

namespace wic {

class PropertyHandler final : public IInitializeWithStream, public IPropertyStore, public IPropertyStoreCapabilities {
public:
    // A new handler, asked for `iid` (the class factory's CreateInstance).
    static HRESULT Create(REFIID iid, void** object);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IInitializeWithStream: reads the head; the stream is not kept.
    HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, DWORD mode) override;

    // IPropertyStore, read only.
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override;
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override;
    HRESULT STDMETHODCALLTYPE Commit() override;

    // IPropertyStoreCapabilities: nothing is writable.
    HRESULT STDMETHODCALLTYPE IsPropertyWritable(REFPROPERTYKEY key) override;

private:
    PropertyHandler();
    ~PropertyHandler();

    volatile LONG refs_ = 1;
    SRWLOCK lock_ = SRWLOCK_INIT;  // over the three below
    bool initialized_ = false;
    DWORD count_ = 0;  // 0 for a file that is not a picture
    UINT width_ = 0;
    UINT height_ = 0;
};

}  // namespace wic
