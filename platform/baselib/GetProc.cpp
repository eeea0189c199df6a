#include "baselib/GetProc.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// "SQL", "sql.dll" and "libSQL.so" name one module.
std::string ModuleKey(std::string_view module) {
    std::string key;
    key.reserve(module.size());
    for (char c : module) key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    for (std::string_view suffix : {".dll", ".so"}) {
        if (key.size() > suffix.size() && key.ends_with(suffix)) key.resize(key.size() - suffix.size());
    }
    if (key.size() > 3 && key.starts_with("lib")) key.erase(0, 3);
    return key;
}

struct Registry {
    std::mutex lock;  // modules register from their load routines
    std::map<std::pair<std::string, std::string>, ModuleProc, std::less<>> procs;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterProc(std::string_view module, std::string_view procedure, ModuleProc proc) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.procs[{ModuleKey(module), std::string(procedure)}] = proc;
}

void UnregisterProc(std::string_view module, std::string_view procedure) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.procs.erase({ModuleKey(module), std::string(procedure)});
}

ModuleProc GetProc(std::string_view module, std::string_view procedure) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.procs.find(std::pair{ModuleKey(module), std::string(procedure)});
    return it == r.procs.end() ? nullptr : it->second;
}

ModuleProc GetProc(const String& module, const String& procedure) {
    const std::string m = module.ToConstChar(), p = procedure.ToConstChar();
    return GetProc(std::string_view(m), std::string_view(p));
}
