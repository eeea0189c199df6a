// Every writer's output means what its source meant (GenEquivalenceSupport.h)
// and is a fixpoint: over every program of the fixtures and samples the
// parser takes clean, and over every row of the writer shape table.
#include "GenEquivalenceSupport.h"
#include "GenProgramGenerator.h"

#include "support/RegenerationShapes.h"

#include <algorithm>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(ZIVO_FIXTURES_DIR);
const fs::path kSamples = kFixtures / ".." / ".." / "samples";


class GenEquivalence : public GenEquivalenceTest {
protected:
    // Makes the project folder a copy of `folder`.
    void CopyFolder(const fs::path& folder) {
        for (const auto& entry : fs::directory_iterator(project_)) fs::remove_all(entry.path());
        fs::copy(folder, project_, fs::copy_options::recursive);
    }
};

// The folders that hold programs, each checked as a project of its own
// (members in include/ and VAZ/).
std::vector<fs::path> ProgramFolders() {
    std::set<fs::path> folders;
    for (const fs::path& root : {kFixtures, kSamples})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".pli") folders.insert(fs::canonical(entry.path().parent_path()));
    return {folders.begin(), folders.end()};
}

// A member may stand beside its program: "." finds it from an output
// written into another folder too.
TEST_F(GenEquivalence, FixturePrograms) {
    PLICfg->SetIncludeDirectories(u"include,VAZ,.");
    int checked = 0;
    for (const fs::path& folder : ProgramFolders()) {
        CopyFolder(folder);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(project_))
            if (entry.path().extension() == ".pli") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string program = fs::relative(folder / name, fs::canonical(kFixtures / ".." / "..")).string();
            checked += ExpectEquivalent(program, name);
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(GenEquivalence, ShapeTableRows) {
    using regeneration_shapes::Shape;
    std::vector<Shape> shapes(std::begin(regeneration_shapes::kShapes), std::end(regeneration_shapes::kShapes));
    shapes.insert(shapes.end(), std::begin(regeneration_shapes::kEndings), std::end(regeneration_shapes::kEndings));
    const PLIConfiguration plain = *PLICfg;
    for (const Shape& shape : shapes) {
        *PLICfg = plain;
        if (shape.setting) {
            ASSERT_TRUE(PLICfg->SetParameter(String(shape.setting))) << shape.setting;
        }
        if (shape.member) std::ofstream(project_ / "MEM.pli") << shape.member;
        if (shape.second) std::ofstream(project_ / "MEM2.pli") << shape.second;
        const std::string name = std::string(shape.name) + ".pli";
        std::ofstream(project_ / name) << shape.text;
        ExpectEquivalent(std::string("shape ") + shape.name, name);
    }
}

// A count or seed from the environment, for a longer run on demand.
std::uint64_t EnvironmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Generated programs through every writer: ZIVO_GEN_SEED is the first seed
// (1 in CI), ZIVO_GEN_COUNT the number of programs (a handful in CI). A
// failure names the program's seed and shows its text; every generated
// program must parse clean.
TEST_F(GenEquivalence, GeneratedPrograms) {
    const std::uint64_t first = EnvironmentNumber("ZIVO_GEN_SEED", 1);
    const std::uint64_t count = EnvironmentNumber("ZIVO_GEN_COUNT", 12);
    const PLIConfiguration plain = *PLICfg;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const GenProgramGenerator::Program program = GenProgramGenerator(seed).Make();
        *PLICfg = plain;
        PLICfg->SetLeftinmargin(program.leftMargin);
        PLICfg->SetRightinmargin(program.rightMargin);
        std::ofstream(project_ / "GEN.pli", std::ios::binary) << program.text;
        std::filesystem::remove(project_ / "MEM.pli");
        std::filesystem::remove(project_ / "MEM2.pli");
        if (!program.member.empty()) {
            PLICfg->SetIncludeDirectories(u".");
            std::ofstream(project_ / "MEM.pli", std::ios::binary) << program.member;
        }
        if (!program.second.empty()) std::ofstream(project_ / "MEM2.pli", std::ios::binary) << program.second;
        const std::string id = "seed " + std::to_string(seed);
        SCOPED_TRACE(id + ", the program:\n" + program.text);
        ASSERT_TRUE(ParsesClean("GEN.pli")) << testing::PrintToString(messages);
        // The layout-keeping writer writes the member in place, as documented.
        ExpectEquivalent(id, "GEN.pli", !program.member.empty());
    }
}

}  // namespace
