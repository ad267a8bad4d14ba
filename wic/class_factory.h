// The class object COM hands out for the decoder's CLSID.
#pragma once

#include <windows.h>

namespace wic {

class ClassFactory final : public IClassFactory {
public:
    static HRESULT Create(REFIID iid, void** object);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    ClassFactory();
    ~ClassFactory();

    volatile LONG refs_ = 1;
};

}  // namespace wic
