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

// KNOWN DIFFERENCES: faults of the writers not mended yet, one entry per
// program and writer, removed when it is mended (the test fails on an
// entry whose difference is gone). "Generated seed N" is the program the
// generator makes from seed N (GeneratedPrograms).
const std::vector<KnownDifference> kKnownDifferences = {
    // The layout-keeping writer writes the members of EXEC SQL INCLUDE and
    // keeps the statement too: every member is declared twice.
    {"layout", "samples/ONLINE.pli", "EXEC SQL INCLUDE kept beside its expanded members (5073, 5008)"},
    // %-text: a statement copied from the source keeps the name of a
    // %-variable the preprocessor replaced, and the %DECLARE is not written.
    {"layout", "samples/PAYROLL.pli", "LIMIT written for its value 40; LIMIT then declared implicitly (5822)"},
    {"layout", "tests/fixtures/host/corpus/MACROS.pli", "TABLE_SIZE written for its value 12 (5822)"},
    // A copied part of an IF, DO or WHEN loses its parentheses; an INIT
    // item with iteration factors grows a pair of parentheses each pass.
    {"layout", "seed 1", "DO WHILE ((I - 1) * 2 < 0) written DO WHILE ( I - 1 * 2 < 0); INIT((8)(1)' ') grows"},
    {"layout", "seed 2", "DO I = 81 TO (1 * 1) * 80 loses its parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 3", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 4", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 5", "IF (1 + K) + 81 > J loses its parentheses"},
    {"layout", "seed 6", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    {"layout", "seed 7", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    {"layout", "seed 8", "DO WHILE ((I - 1) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 9", "DO I = 81 TO (I + I) * 80 loses its parentheses"},
    {"layout", "seed 10", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 11", "IF (1 + K) + 81 > J loses its parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 12", "IF (1 + K) + 81 > J loses its parentheses; INIT((8)(1)' ') grows"},
    // The multi-file writer: an OPEN or CLOSE of several files keeps the
    // first file only; an IF whose line is filled to the right margin after
    // a label with a comment loses its THEN or repeats its condition.
    {"multi-file", "samples/BILLING.pli", "CLOSE FILE (ORDERS_IN), FILE (INVOICES) written CLOSE FILE (ORDERS_IN)"},
    {"multi-file", "tests/fixtures/decisions/DISPATCH.pli", "CLOSE of two files keeps the first"},
    {"multi-file", "tests/fixtures/host/corpus/RECIO.pli", "OPEN of two files keeps the first"},
    {"multi-file", "tests/fixtures/host/parse/STATEMENTS.pli", "OPEN of two files keeps the first"},
    {"multi-file", "shape OPTIONORDER", "OPEN of two files keeps the first"},
    {"multi-file", "seed 2", "L1: IF C = 'C1'X THEN (line filled to the margin) written IF C = C = 'C1'X THEN"},
    {"multi-file", "seed 4", "filled IF line loses its THEN"},
    {"multi-file", "seed 5", "filled IF line loses its THEN"},
    {"multi-file", "seed 6", "filled IF line loses its THEN"},
    {"multi-file", "seed 7", "filled IF line loses its THEN"},
    {"multi-file", "seed 8", "filled IF line loses its THEN"},
    {"multi-file", "seed 9", "filled IF line cut inside its condition (5579, 5690, 5691)"},
    {"multi-file", "seed 10", "filled IF line loses its THEN"},
};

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
            if (!ParsesClean(name)) continue;
            const std::string program = fs::relative(folder / name, fs::canonical(kFixtures / ".." / "..")).string();
            ExpectEquivalent(program, name, kKnownDifferences);
            ++checked;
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
        const std::string name = std::string(shape.name) + ".pli";
        std::ofstream(project_ / name) << shape.text;
        ExpectEquivalent(std::string("shape ") + shape.name, name, kKnownDifferences);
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
        PLICfg->SetRightinmargin(program.rightMargin);
        std::ofstream(project_ / "GEN.pli", std::ios::binary) << program.text;
        const std::string id = "seed " + std::to_string(seed);
        SCOPED_TRACE(id + ", the program:\n" + program.text);
        ASSERT_TRUE(ParsesClean("GEN.pli")) << testing::PrintToString(messages);
        ExpectEquivalent(id, "GEN.pli", kKnownDifferences);
    }
}

}  // namespace
