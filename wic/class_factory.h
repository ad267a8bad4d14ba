// The class object COM hands out for each of the DLL's classes: the
// decoder and the property handler.
#pragma once

#include <windows.h>

namespace wic {

class ClassFactory final : public IClassFactory {
public:
    // Makes a new object of the class, asked for an interface.
    using Maker = HRESULT (*)(REFIID iid, void** object);

    static HRESULT Create(Maker maker, REFIID iid, void** object);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    explicit ClassFactory(Maker maker);
    ~ClassFactory();

    volatile LONG refs_ = 1;
    const Maker maker_;
};

}  // namespace wic
