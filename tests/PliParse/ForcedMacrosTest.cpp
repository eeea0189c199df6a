// Forced macros and saved macro parameters read from the legacy document,
// the three look-ups, call recording and the ".macro.xml" writer.
#include "DIDAzivoTestSupport.h"

#include "DIDAzivo/ForcedMacros.h"
#include "VAZ/Common/AnalysisState.h"
#include "servicelib/Tag.h"
#include "servicelib/XMLDocument.h"
#include "baselib/ConfinedFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Gives a std::string, so that the expectations compare and print contents.
std::string Utf8(const String& s) { return s.ToConstChar(); }

// Fixture for state that outlives a test: the macro lists, the legacy document and the configured
// program name. SetUp fixes the name to PROG, from which the expected file names follow, and
// TearDown puts everything back so that no test sees the lists of another.
class ForcedMacrosTest : public DIDAzivoTest {
public:
    void SetUp() override {
        DIDAzivoTest::SetUp();
        savedProgram_ = cfg->GetProgramName();
        cfg->SetProgramName(String("PROG"));
        ResetAnalysisState();
    }
    void TearDown() override {
        // The lists are reached through free functions and not through the fixture, so they have
        // to be emptied by hand.
        ClearForcedMacros();
        Legacy = Tag();  // the shipped document is read again on demand
        cfg->SetProgramName(savedProgram_);
        DIDAzivoTest::TearDown();
    }
    // Wraps the content in the elements the reader expects and reads the lists anew, replacing
    // those of an earlier call. A failed ASSERT_TRUE leaves only this helper, and the calling test
    // goes on.
    void Configure(const char* vazContent) {
        ASSERT_TRUE(Legacy.LoadFromString(String(std::string("<Legacy><VAZ>") + vazContent + "</VAZ></Legacy>")));
        ReadForcedMacros();
    }
    // An identifier token that starts and stops at the same position; only its name and place
    // matter to the recording.
    static lex Call(const char* name, int file, unsigned line, unsigned column) {
        const Pos at(file, Coord(0, line, column, column));
        return lex(ltIdent, String(name), at, at);
    }

private:
    String savedProgram_;
};

// Each entry stands for one reading rule: children that overwrite each other, a macro with no
// content, names in lower case, entries without a Name, and a second SaveMacroParams section,
// which is not read.
constexpr const char* kDocument = R"(
  <ForcedMacros>
    <M Name="abc" ReplaceWith="xyz"><Ignored Autoinclude="no"/></M>
    <M Name="trace"><Add Name="log">%note;</Add><Other Autoinclude="inc"/></M>
    <M Name="plain"><Code Autoinclude="mark">%x = 1;</Code></M>
    <M Name="empty"/>
  </ForcedMacros>
  <SaveMacroParams Dir="saved/">
    <S Name="all" AllParams="no"/>
    <S Name="some" EnvFlags="F1"><P Name="b"/><P/></S>
    <S/>
  </SaveMacroParams>
  <SaveMacroParams><S Name="ignored"/></SaveMacroParams>)";

TEST_F(ForcedMacrosTest, TheDocumentGivesTheListsAndLookups) {
    Configure(kDocument);
    const auto& forced = ForcedMacroList();
    ASSERT_EQ(forced.size(), 4u);
    EXPECT_EQ(forced[1].kind, 1);
    // The document says "log": names and markers are turned to upper case when read.
    EXPECT_EQ(Utf8(forced[1].AddName), "LOG");
    EXPECT_EQ(Utf8(forced[1].Autoinclude), "INC");
    EXPECT_EQ(Utf8(forced[1].Text), "");  // the later child overwrote it
    EXPECT_EQ(forced[3].kind, 0);

    String text, marker, added;
    EXPECT_TRUE(FindForcedReplacement(String("ABC"), text));
    EXPECT_EQ(Utf8(text), "XYZ");
    // Only the document's names are changed to upper case. The look-up compares as given, so
    // callers must pass the name in upper case.
    EXPECT_FALSE(FindForcedReplacement(String("abc"), text));
    EXPECT_FALSE(FindForcedAutoinclude(String("TRACE"), marker));
    EXPECT_EQ(Utf8(marker), "INC");  // set although an added macro exists
    EXPECT_TRUE(FindForcedAdd(String("TRACE"), added, marker));
    EXPECT_EQ(Utf8(added), "LOG");
    // PLAIN has a marker and no added macro, so this look-up succeeds where it failed for TRACE.
    EXPECT_TRUE(FindForcedAutoinclude(String("PLAIN"), marker));
    EXPECT_EQ(Utf8(marker), "MARK");
    EXPECT_FALSE(FindForcedAdd(String("PLAIN"), added, marker));
    EXPECT_FALSE(FindForcedAdd(String("NONE"), added, marker));

    const std::vector<String> texts = ForcedMacroTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Utf8(texts[1]), "%x = 1;");

    const auto& saved = SavedMacroList();
    // Of the four S elements, the one without a Name and the one in the second section are
    // dropped.
    ASSERT_EQ(saved.size(), 2u);
    // The attribute counts by being there, not by its value: "no" switches it on as well.
    EXPECT_TRUE(saved[0].AllParams);
    // The P element without a Name adds no parameter.
    ASSERT_EQ(saved[1].ParamNames.size(), 1u);
    EXPECT_EQ(Utf8(saved[1].ParamNames[0]), "B");
}

TEST_F(ForcedMacrosTest, CallsAreRecordedPerPlaceAndWrittenInsideTheProject) {
    Configure(kDocument);
    MacroCallRecord* all = FindOrRecordMacroCall(Call("ALL", 1, 3, 5));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(FindOrRecordMacroCall(Call("ALL", 2, 3, 5)), all);  // same line and column of another file
    // A macro that is not in the saved list gets no record, so callers have to check for null.
    EXPECT_EQ(FindOrRecordMacroCall(Call("NONE", 1, 3, 5)), nullptr);
    MacroCallRecord* some = FindOrRecordMacroCall(Call("SOME", 1, 4, 1));
    RecordMacroParam(*all, String("X"), String("1"));
    // A repeated parameter is kept as a second entry and does not replace the first; the written
    // file is checked for "2" in the second place.
    RecordMacroParam(*all, String("X"), String("2"));
    // SOME lists only the parameter B, so A must not reach the file.
    RecordMacroParam(*some, String("A"), String("no"));
    RecordMacroParam(*some, String("B"), String("yes"));

    const String path = WriteMacroParams();
    EXPECT_EQ(Utf8(path), project_ + "/saved/PROG.macro.xml");
    ZvXML::CXMLDocument written;
    ASSERT_TRUE(written.Load(path));
    ZvXML::CXMLNode root = written.GetRoot();
    EXPECT_EQ(Utf8(root.GetName()), "MacroParamsValue");
    ZvXML::CXMLNode first = root.GetFirstChild();
    EXPECT_EQ(Utf8(first.GetAttribute(u"Name")), "ALL");
    EXPECT_EQ(Utf8(first.GetFirstChild().GetNextSibling().GetAttribute(u"Value")), "2");
    ZvXML::CXMLNode second = first.GetNextSibling();
    EXPECT_EQ(Utf8(second.GetFirstChild().GetAttribute(u"Name")), "B");
    // B is the only child, which shows that A was left out.
    EXPECT_TRUE(second.GetFirstChild().GetNextSibling().IsNull());
    EXPECT_EQ(Utf8(GetMacroEnvFlags()), "F1");
}

TEST_F(ForcedMacrosTest, NothingIsWrittenWithoutParametersOrOutsideTheProject) {
    Configure(kDocument);
    // The call is recorded but gets no parameter. That is not enough for a file, nor for the flag
    // F1 of SOME.
    FindOrRecordMacroCall(Call("SOME", 1, 1, 1));
    EXPECT_EQ(Utf8(WriteMacroParams()), "");
    EXPECT_EQ(Utf8(GetMacroEnvFlags()), "");

    // The directory leads out of the project: the empty path and the message together show that
    // the output was refused.
    Configure(R"(<SaveMacroParams Dir="../outside/"><S Name="M" AllParams=""/></SaveMacroParams>)");
    RecordMacroParam(*FindOrRecordMacroCall(Call("M", 1, 1, 1)), String("P"), String("v"));
    EXPECT_EQ(Utf8(WriteMacroParams()), "");
    EXPECT_EQ(MessageNumbers(), std::vector<int>{msgUnsafeOutputPath});

    // Without Dir the file goes to the default directory below the project.
    Configure(R"(<SaveMacroParams><S Name="M" AllParams=""/></SaveMacroParams>)");
    RecordMacroParam(*FindOrRecordMacroCall(Call("M", 1, 1, 1)), String("P"), String("v"));
    EXPECT_EQ(Utf8(WriteMacroParams()), project_ + "/Extracts/Program/VAZ/PROG.macro.xml");

    // Empty content must also remove the lists read before, so M is no longer found.
    Configure("");
    EXPECT_EQ(FindOrRecordMacroCall(Call("M", 1, 1, 1)), nullptr);
    EXPECT_TRUE(ForcedMacroList().empty());
}

// The file is written as every output is: never through a symbolic link out
// of the project, a link in its place never followed; without a configured
// program name it is named after the source.
TEST_F(ForcedMacrosTest, TheFileIsAConfinedOutputNamedAfterTheProgram) {
    namespace fs = std::filesystem;
    // A sibling whose path begins with the project's own path. Comparing the paths as plain text
    // would take it for a place inside the project.
    const fs::path outside = project_ + "-outside";
    fs::create_directories(outside);
    struct Cleanup {
        fs::path path;
        // Runs when an assertion ends the test early, too, so the directory does not stay behind.
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{outside};
    Configure(R"(<SaveMacroParams Dir="saved/"><S Name="M" AllParams=""/></SaveMacroParams>)");
    // This one record serves all the writes below; a refused write must not use it up.
    RecordMacroParam(*FindOrRecordMacroCall(Call("M", 1, 1, 1)), String("P"), String("v"));

    // The configured directory itself is now a link that leads outside.
    fs::create_directory_symlink(outside, project_ + "/saved");
    EXPECT_EQ(Utf8(WriteMacroParams()), "");
    EXPECT_EQ(MessageNumbers(), std::vector<int>{msgOutputOutside});
    EXPECT_TRUE(fs::is_empty(outside));

    // Removes the link only, not the directory it points to.
    fs::remove(project_ + "/saved");
    fs::create_directories(project_ + "/saved");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next write is tried.
    std::ofstream(outside / "victim") << "kept";
    fs::create_symlink(outside / "victim", project_ + "/saved/PROG.macro.xml");
    // Drops the message of the first refusal, so that the next check sees only the second.
    ErrorTable->Reset();
    EXPECT_EQ(Utf8(WriteMacroParams()), "");
    EXPECT_EQ(MessageNumbers(), std::vector<int>{msgOutputNotRegular});
    std::ifstream victim(outside / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "kept");

    cfg->SetProgramName(String());
    // The directory and extension of the source are cut off: "src/ORDERS.pli" gives ORDERS. The
    // link at PROG.macro.xml is still there but no longer in the way.
    EXPECT_EQ(Utf8(WriteMacroParams(String("src/ORDERS.pli"))), project_ + "/saved/ORDERS.macro.xml");
    EXPECT_FALSE(fs::exists(project_ + "/saved/.macro.xml"));
}

}  // namespace
