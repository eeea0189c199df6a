#include "LibraryLoader.h"

#include "baselib/DataPath.h"

#include <dlfcn.h>

std::string ExecutableFolder() {
    const std::string& path = ExecutablePath();
    if (path.empty()) return "./";
    return path.substr(0, path.rfind('/') + 1);
}

LanguageLibrary::LanguageLibrary(const std::string& name) {
    // Only the fixed library names of the language module (and the host's own
    // verify library) are loaded, and only from the host's own folder:
    // nothing is loaded because data names it.
    std::string path = ExecutableFolder() + "lib" + name + ".so";
    // NODELETE: a library's globals (its configuration, registered with the
    // base library's registry) must outlive the handle. LAZY: a function is
    // bound on its first call, so a command pays only for what it calls (the
    // libraries link with --no-undefined, so every name resolves).
    handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    if (!handle_) error_ = dlerror();
}

LanguageLibrary::~LanguageLibrary() {
    if (handle_) dlclose(handle_);
}

void* LanguageLibrary::Entry(const char* symbol) {
    if (!handle_) return nullptr;
    dlerror();
    void* entry = dlsym(handle_, symbol);
    if (!entry) {
        const char* why = dlerror();
        error_ = why ? why : std::string("no entry ") + symbol;
    }
    return entry;
}
