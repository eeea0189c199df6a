// zvanalyze: the analysis host. It loads the language libraries by name, sets
// their configuration parameters and calls their entries.
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int PrintVersion() {
    std::printf("zvanalyze %s\n", ZIVO_VERSION);
    return 0;
}

int PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zvanalyze [--version] [--help]\n");
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") return PrintVersion();
        if (arg == "--help" || arg == "-h") return PrintUsage(stdout);
        std::fprintf(stderr, "zvanalyze: unknown argument '%s'\n", argv[i]);
        return PrintUsage(stderr);
    }
    return PrintUsage(stderr);
}
