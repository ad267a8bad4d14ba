/*
 * Implements a COM class factory around a function pointer that makes the objects. Each factory
 * holds a module lock from constructor to destructor, and LockServer adds or drops further ones
 * for the client.
 */
#include "class_factory.h"

#include <new>

#include "module.h"

namespace wic {

ClassFactory::ClassFactory(Maker maker) : maker_(maker) { LockModule(); }
ClassFactory::~ClassFactory() { UnlockModule(); }

HRESULT ClassFactory::Create(Maker maker, REFIID iid, void** object) {
    ClassFactory* factory = new (std::nothrow) ClassFactory(maker);
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    // The factory starts with one reference, held here. After a successful QueryInterface the
    // caller's remains; after a failed one this Release deletes the factory.
    factory->Release();
    return hr;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG ClassFactory::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    // Uses the value the decrement returned, because refs_ may not be read once the object is
    // deleted.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return maker_(iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock)
        LockModule();
    else
        UnlockModule();
    return S_OK;
}

}  // namespace wic
