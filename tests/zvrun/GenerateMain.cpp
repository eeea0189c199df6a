// zvslicegen: writes the seeded programs of the rules oracle.
//
//   zvslicegen SEED COUNT DIR
//
// Seeds SEED to SEED+COUNT-1, each program G<seed>.pli in a folder
// DIR/G<seed> of its own (a project of its own for the rules runs).
#include "zvrun/SliceProgramGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zvslicegen SEED COUNT DIR\n");
        return 1;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        SliceProgramGenerator generator(seed);
        const std::string text = generator.Make();
        const std::filesystem::path folder = std::filesystem::path(argv[3]) / generator.Name();
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / (generator.Name() + ".pli"), std::ios::binary);
        out << text;
        if (!out) {
            std::fprintf(stderr, "zvslicegen: cannot write %s\n", (folder / (generator.Name() + ".pli")).c_str());
            return 1;
        }
    }
    return 0;
}
