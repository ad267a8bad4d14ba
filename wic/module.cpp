/*
 * Keeps the DLL's handle and the count of users that decides whether it may be unloaded.
 */
#include "module.h"

namespace wic {

namespace {

HMODULE module = nullptr;
volatile LONG users = 0;

}  // namespace

HMODULE ModuleHandle() { return module; }
void LockModule() { InterlockedIncrement(&users); }
void UnlockModule() { InterlockedDecrement(&users); }
// Exchanging 0 for 0 changes nothing and serves as an atomic read.
bool ModuleInUse() { return InterlockedCompareExchange(&users, 0, 0) != 0; }

}  // namespace wic

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wic::module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
