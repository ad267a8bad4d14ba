// What DllRegisterServer writes and DllUnregisterServer takes away again:
// the WIC decoder entries, and Explorer's for the .grp extension.
#pragma once

#include <windows.h>

namespace wic {

// Per machine (HKEY_LOCAL_MACHINE\Software\Classes, needs an administrator)
// or for the current user (HKEY_CURRENT_USER\Software\Classes).
enum class Scope { kMachine, kUser };

// Writes every entry (the decoder class naming this DLL's path, its WIC
// category instance, and for the codec of the system's own width the
// extension's Explorer entries); on a failure nothing is left behind.
HRESULT Register(Scope scope);
// Removes what Register writes: the decoder's own keys whole, and of the
// extension's keys only values that still hold what Register wrote, and
// keys left empty by that.
HRESULT Unregister(Scope scope);

}  // namespace wic
