/*
 * Keeps a process-wide table from module and procedure name to a function pointer. Registering,
 * unregistering and looking up first reduce the module name with ModuleKey, then search the one
 * Registry under its lock. Each real change of the table also raises a counter, which can be read
 * without the lock.
 */
#include "baselib/GetProc.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// "SQL", "sql.dll" and "libSQL.so" name one module.
std::string ModuleKey(std::string_view module) {
    std::string key;
    key.reserve(module.size());
    for (char c : module) key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    for (std::string_view suffix : {".dll", ".so"}) {
        // The size tests keep the key from becoming empty: a module called just ".dll" or "lib"
        // keeps its name. "libSQL.so" is lowered to "libsql.so", then loses ".so" and "lib" to
        // give "sql". Procedure names are not folded, so their case counts.
        if (key.size() > suffix.size() && key.ends_with(suffix)) key.resize(key.size() - suffix.size());
    }
    if (key.size() > 3 && key.starts_with("lib")) key.erase(0, 3);
    return key;
}

struct ProcKey {
    std::string module;  // as ModuleKey gives it
    std::string procedure;
};
// Borrows its names, so it serves only for a search and is never stored.
struct ProcKeyView {
    std::string_view module;
    std::string_view procedure;
};

// Orders stored keys and looked-up views alike, so a look-up (and a module
// registering again, as the parse does for the embedded-language modules)
// copies no name.
struct ProcKeyLess {
    using is_transparent = void;
    static ProcKeyView View(const ProcKey& k) { return {k.module, k.procedure}; }
    static ProcKeyView View(const ProcKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const ProcKeyView x = View(a), y = View(b);
        if (const int c = x.module.compare(y.module)) return c < 0;
        return x.procedure < y.procedure;
    }
};

struct Registry {
    std::mutex lock;  // modules register from their load routines
    std::map<ProcKey, ModuleProc, ProcKeyLess> procs;
    std::atomic<unsigned> changes{0};
};

Registry& TheRegistry() {
    // Built on first use, so a load routine may register before the other statics of the program
    // are set up.
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterProc(std::string_view module, std::string_view procedure, ModuleProc proc) {
    const std::string key = ModuleKey(module);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Registering the same pointer again returns before the counter, so repeated registration does
    // not look like a change.
    if (auto it = r.procs.find(ProcKeyView{key, procedure}); it == r.procs.end())
        r.procs.emplace(ProcKey{key, std::string(procedure)}, proc);
    else if (it->second != proc)
        it->second = proc;
    else
        return;
    ++r.changes;
}

void UnregisterProc(std::string_view module, std::string_view procedure) {
    const std::string key = ModuleKey(module);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    if (auto it = r.procs.find(ProcKeyView{key, procedure}); it != r.procs.end()) {
        r.procs.erase(it);
        ++r.changes;
    }
}

// A caller that keeps a pointer from GetProc can compare this number with an earlier one to learn
// whether to look it up again.
unsigned ProcRegistryChanges() { return TheRegistry().changes.load(); }

ModuleProc GetProc(std::string_view module, std::string_view procedure) {
    const std::string key = ModuleKey(module);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.procs.find(ProcKeyView{key, procedure});
    // The pointer is copied out under the lock; a later UnregisterProc does not reach callers that
    // hold it.
    return it == r.procs.end() ? nullptr : it->second;
}

ModuleProc GetProc(const String& module, const String& procedure) {
    // Named strings, because the views passed on must not outlive their text.
    const std::string m = module.ToConstChar(), p = procedure.ToConstChar();
    return GetProc(std::string_view(m), std::string_view(p));
}
