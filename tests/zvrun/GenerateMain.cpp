// zvslicegen: writes the generated programs of the rules oracle.
//
//   zvslicegen SEED COUNT DIR
//   zvslicegen --hazards DIR
//   zvslicegen --facts DIR
//
// Seeds SEED to SEED+COUNT-1, each program G<seed>.pli in a folder
// DIR/G<seed> of its own (a project of its own for the rules runs); with
// --hazards, every hazard program H<k>.pli (each hazard alone and each pair
// of those written in pairs) in a folder DIR/H<k>; with --facts, the
// programs F<k> of the hazards of the parameter-structure form's facts.
#include "zvrun/HazardProgramGenerator.h"
#include "zvrun/SliceProgramGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool WriteProgram(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    const std::filesystem::path folder = dir / name;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (name + ".pli"), std::ios::binary);
    out << text;
    if (out) return true;
    std::fprintf(stderr, "zvslicegen: cannot write %s\n", (folder / (name + ".pli")).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[1]) == "--hazards" || std::string(argv[1]) == "--facts")) {
        const HazardProgramGenerator::Table table = std::string(argv[1]) == "--facts"
                                                        ? HazardProgramGenerator::Facts()
                                                        : HazardProgramGenerator::Established();
        for (std::size_t k = 0; k < HazardProgramGenerator::Count(table); ++k)
            if (!WriteProgram(argv[2], HazardProgramGenerator::Name(k, table), HazardProgramGenerator::Make(k, table)))
                return 1;
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: zvslicegen SEED COUNT DIR | zvslicegen --hazards DIR | zvslicegen --facts DIR\n");
        return 1;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        SliceProgramGenerator generator(seed);
        if (!WriteProgram(argv[3], generator.Name(), generator.Make())) return 1;
    }
    return 0;
}
