/*
 * Keeps the count of registered include folders in a configuration object created on first use and
 * not deleted here. The load-time function calls the accessor, so the object is registered before
 * settings arrive.
 */
#include "DIDAzivo/IncludeNaming.h"

namespace {

IncludeNaming* naming = nullptr;

// The library's load: the host sets "IncludeNaming.Key=value" before any run.
__attribute__((constructor)) void RegisterIncludeNaming() { IncludeNamingSettings(); }

}  // namespace

IncludeNaming::IncludeNaming() : Configuration(String("IncludeNaming")) {}

IncludeNaming::~IncludeNaming() = default;

bool IncludeNaming::SetParameter(const String& line) {
    String name, value;
    SplitParameter(line, name, value);
    int count = 0;
    // Another name, a non-number or a negative count is refused and leaves the field unchanged.
    if (!(name == "RegisteredFolders") || !ParseInt(value, count) || count < 0) return false;
    RegisteredFolders = count;
    return true;
}

void IncludeNaming::Reset() { RegisteredFolders = 0; }

IncludeNaming& IncludeNamingSettings() {
    if (!naming) {
        naming = new IncludeNaming();
        cfg->RegisterCfg(naming);
    }
    return *naming;
}
