// The DLL's own state: its handle, and the count of objects and locks that
// keep it loaded (DllCanUnloadNow).
#pragma once

#include <windows.h>

namespace wic {

HMODULE ModuleHandle();
void LockModule();
void UnlockModule();
bool ModuleInUse();

}  // namespace wic
