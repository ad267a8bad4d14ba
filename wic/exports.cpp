// The DLL's exports, as COM and regsvr32 call them. No exception leaves them:
// the module is built without.
#include <windows.h>

#include "class_factory.h"
#include "decoder.h"
#include "guids.h"
#include "module.h"
#include "property_handler.h"
#include "registration.h"

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid == wic::kDecoderClsid) return wic::ClassFactory::Create(wic::Decoder::Create, iid, object);
    if (clsid == wic::kPropertyHandlerClsid) return wic::ClassFactory::Create(wic::PropertyHandler::Create, iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return wic::ModuleInUse() ? S_FALSE : S_OK; }

// regsvr32 tesmora-wic.dll: for every user of the machine.
HRESULT STDAPICALLTYPE DllRegisterServer() { return wic::Register(wic::Scope::kMachine); }

HRESULT STDAPICALLTYPE DllUnregisterServer() { return wic::Unregister(wic::Scope::kMachine); }

// regsvr32 /n /i:user tesmora-wic.dll (and /u): for the current user only;
// /i alone or /i:machine as DllRegisterServer.
HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR commandLine) {
    wic::Scope scope = wic::Scope::kMachine;
    if (commandLine != nullptr && commandLine[0] != 0) {
        if (lstrcmpiW(commandLine, L"user") == 0)
            scope = wic::Scope::kUser;
        else if (lstrcmpiW(commandLine, L"machine") != 0)
            return E_INVALIDARG;
    }
    return install ? wic::Register(scope) : wic::Unregister(scope);
}

}  // extern "C"
