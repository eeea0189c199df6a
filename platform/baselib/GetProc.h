#pragma once
// Procedures of language modules (SQL, CICS, ...), found by module and
// procedure name in a registry filled by the modules themselves when they are
// loaded. Nothing is ever loaded because data names it.
#include "baselib/Export.h"
#include "baselib/String.h"

#include <string>
#include <string_view>

using ModuleProc = void (*)();

// Registers `proc` as `procedure` of `module`; a later registration under the
// same names replaces the earlier one. Module names compare without regard
// to case, a "lib" prefix and a ".dll"/".so" suffix ("SQL", "sql.dll" and
// "libSQL.so" are one module); procedure names compare exactly.
BASELIB_API void RegisterProc(std::string_view module, std::string_view procedure, ModuleProc proc);
BASELIB_API void UnregisterProc(std::string_view module, std::string_view procedure);

// Counts the registry's changes: an entry added, given another procedure or
// removed (registering what is there already changes nothing). A caller that
// registers a set of procedures again and again may skip that while the count
// stays what it was when its last registration changed nothing.
BASELIB_API unsigned ProcRegistryChanges();

// The registered procedure, or null when the module or procedure is unknown.
BASELIB_API ModuleProc GetProc(std::string_view module, std::string_view procedure);
BASELIB_API ModuleProc GetProc(const String& module, const String& procedure);
inline ModuleProc GetProc(const char* module, const char* procedure) {
    return GetProc(std::string_view(module ? module : ""), std::string_view(procedure ? procedure : ""));
}

// Typed forms: register any function pointer and get it back with its type.
template <class F>
void RegisterProcAs(std::string_view module, std::string_view procedure, F* proc) {
    RegisterProc(module, procedure, reinterpret_cast<ModuleProc>(proc));
}
template <class F>
F* GetProcAs(std::string_view module, std::string_view procedure) {
    return reinterpret_cast<F*>(GetProc(module, procedure));
}
