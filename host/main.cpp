// zvanalyze: the analysis host. It loads the language libraries by name, sets
// their configuration parameters and calls their entries.
#include "LibraryLoader.h"

#include <cstdio>
#include <string_view>

namespace {

using GetDllVersionFn = int (*)();
using NodeFamilyTableFn = const char* (*)();

int Fail(const LanguageLibrary& lib, const char* what) {
    std::fprintf(stderr, "zvanalyze: %s: %s\n", what, lib.Error().c_str());
    return 1;
}

int PrintVersion() {
    std::printf("zvanalyze %s\n", ZIVO_VERSION);
    LanguageLibrary vaz("VAZ");
    if (!vaz.IsLoaded()) return Fail(vaz, "cannot load libVAZ.so");
    auto version = vaz.EntryAs<GetDllVersionFn>("GetDllVersion");
    if (!version) return Fail(vaz, "libVAZ.so");
    std::printf("VAZ %d\n", version());
    return 0;
}

// Prints the node family as the model library registered it.
int PrintClasses() {
    LanguageLibrary vaz("VAZ");
    if (!vaz.IsLoaded()) return Fail(vaz, "cannot load libVAZ.so");
    auto table = vaz.EntryAs<NodeFamilyTableFn>("NodeFamilyTable");
    if (!table) return Fail(vaz, "libVAZ.so");
    std::fputs(table(), stdout);
    return 0;
}

int PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zvanalyze [--version] [--help] COMMAND\n"
                 "commands:\n"
                 "  classes    print the node family of the PL/I model\n");
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return PrintUsage(stderr);
    std::string_view arg = argv[1];
    if (arg == "--version") return PrintVersion();
    if (arg == "--help" || arg == "-h") return PrintUsage(stdout);
    if (arg == "classes") return PrintClasses();
    std::fprintf(stderr, "zvanalyze: unknown argument '%s'\n", argv[1]);
    return PrintUsage(stderr);
}
