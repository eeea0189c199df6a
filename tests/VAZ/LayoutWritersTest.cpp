// The layout-keeping writer on hand-made lexemes (placement of new text and
// changed keywords, cutting, output files) and the multi-file writer's
// output names.
#include "GenTestSupport.h"

#include "VAZ/Generation/MultiFileText.h"
#include "VAZ/Generation/SmartOutText.h"
#include "VAZ/Layout/SourceItem.h"
#include "baselib/FileTable.h"

#include <cctype>
#include <functional>
#include <vector>

namespace {

lex Token(const char* text, int line, int column, int id = 0) {
    lex token(ltIdent, String(text), Pos(FileCoordinate(0, line, column)),
              Pos(FileCoordinate(0, line, column + int(std::string(text).size()) - 1)));
    token.id = id;
    return token;
}

// The words and marks of a source text (blanks and line ends between them),
// each with its position.
std::vector<lex> SourceTokens(const std::string& source) {
    std::vector<lex> tokens;
    auto isWord = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    int line = 0, column = 0;
    for (std::size_t k = 0; k < source.size();) {
        if (source[k] == '\n' || source[k] == ' ') {
            line += source[k] == '\n';
            column = source[k] == '\n' ? 0 : column + 1;
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        if (isWord(source[k]))
            while (end < source.size() && isWord(source[end])) ++end;
        tokens.push_back(Token(source.substr(k, end - k).c_str(), line, column));
        column += int(end - k);
        k = end;
    }
    return tokens;
}

class LayoutWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFiles_ = *FileTable;
        FileTable->Reset();
        FileTable->Register(u"S.pli", u"VAZ");
        PLICfg->SetGenHeader(false);
        std::ofstream(folder.dir / "S.pli") << "      DCL X;\n";
    }
    void TearDown() override { *FileTable = savedFiles_; }

    // What `write` produces on a layout-keeping writer of "out.pli".
    std::string Written(const std::function<void(SmartOutText&)>& write) {
        InputReader reader(&layout);
        FCComparator order(main);
        SmartOutText out(u"out.pli", &order, &reader, false);
        if (!out.Open()) return "<not opened>";
        write(out);
        out.Close();
        return folder.Read("out.pli");
    }

    GenProjectFolder folder;
    TextLayout layout;
    SourcePoolItem main;

private:
    CFileTable savedFiles_;
};

TEST_F(LayoutWritersTest, NewTextIsPlacedAtTheColumnOfWhatItReplaces) {
    const FileCoordinate none = FileCoordinate::None();
    struct Case {
        const char* what;
        std::function<void(SmartOutText&)> write;
        const char* text;
    };
    const Case cases[] = {
        {"a changed keyword stands at its token's column",
         [](SmartOutText& out) {
             lex dcl = Token("DCL", 0, 6);
             out.Out(u"DECLARE", dcl);
         },
         "      DECLARE\n"},
        {"a copied token after a name written anew follows it with the source's separation",
         [none](SmartOutText& out) {
             lex dcl = Token("DCL", 0, 6), x = Token("X", 0, 10);
             out.Begin(ConstrLevel::Line, none, none);
             out.Out(u"D", dcl);
             out.Out(x);
             out.End();
         },
         "      D X\n"},
        {"a token without its source text opens its statement at its column",
         [none](SmartOutText& out) {
             lex fresh = Token("NEW", 2, 5, -1);
             out.Begin(ConstrLevel::Line, none, none);
             out.Out(fresh);
             out.End();
         },
         "     NEW\n"},
        {"new text wider than a line is cut at the margins",
         [](SmartOutText& out) { out.Out(String(std::string(80, 'X'))); },
         " XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n XXXXXXXXX\n"},
        {"new text that does not fit goes to a new line at the indent (its blank stays behind)",
         [](SmartOutText& out) {
             out.Out(String(std::string(60, 'A')));
             out.Out(u"BBBBBBBBBBBBBBB");
         },
         " AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA \n BBBBBBBBBBBBBBB\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.text) << c.what;
}

// A name written anew (a rename) and the source text after it: the two never
// run together where the source kept them apart, and no blank appears where
// the source had none.
TEST_F(LayoutWritersTest, ARenamedNameKeepsTheSeparationBehindIt) {
    struct Rename {
        const char* from;
        const char* to;
    };
    struct Case {
        const char* source;  // one statement on line 0 (a second line after "\n")
        Rename rename;       // the name written anew; every other word is copied
        const char* text;
    };
    const Case cases[] = {
        {"      DCL TAXR ENTRY(FIXED DEC(9,2));\n", {"TAXR", "TAXR_DCE"}, "      DCL TAXR_DCE ENTRY(FIXED DEC(9,2));\n"},
        {"      DCL SUBQ ENTRY;\n", {"SUBQ", "SUBQ_D"}, "      DCL SUBQ_D ENTRY;\n"},
        {"      DCL AB ENTRY;\n", {"AB", "ABC"}, "      DCL ABC ENTRY;\n"},
        {"      DCL (ROUTES, ZONE) ENTRY;\n", {"ZONE", "ZONE_DCE"}, "      DCL (ROUTES, ZONE_DCE) ENTRY;\n"},
        {"      DCL (A, B) ENTRY;\n", {"A", "A_DCE"}, "      DCL (A_DCE, B) ENTRY;\n"},
        {"      DCL HOOK ENTRY,SORTIT ENTRY;\n", {"HOOK", "HOOK_DCE"}, "      DCL HOOK_DCE ENTRY,SORTIT ENTRY;\n"},
        {"      DCL (A,B)ENTRY;\n", {"B", "B_DCE"}, "      DCL (A,B_DCE)ENTRY;\n"},
        // The text after the name goes on as it stood: on its own line, or
        // behind the source's blank.
        {"      DCL LASTN\n          ENTRY;\n", {"LASTN", "LASTN_DCE"}, "      DCL LASTN_DCE\n          ENTRY;\n"},
        {"      DCL LONGNAME ENTRY;\n", {"LONGNAME", "L"}, "      DCL L ENTRY;\n"},
    };
    const FileCoordinate none = FileCoordinate::None();
    // The macro-keeping writer places copied text by position only.
    for (const bool keepMacros : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(keepMacros ? "keeping macros: " : "") + c.source);
            PLICfg->SetPreserveLegacyMacro(keepMacros);
            std::ofstream(folder.dir / "S.pli", std::ios::binary | std::ios::trunc) << c.source;
            std::vector<lex> tokens = SourceTokens(c.source);
            const std::string written = Written([&](SmartOutText& out) {
                out.Begin(ConstrLevel::Line, none, none);
                for (lex& token : tokens) {
                    if (std::string(token.text.ToConstChar()) == c.rename.from)
                        out.Out(String(c.rename.to), token);
                    else
                        out.Out(token);
                }
                out.End();
            });
            EXPECT_EQ(written, c.text);
        }
    }
    PLICfg->SetPreserveLegacyMacro(false);
}

// Words copied in another order than the source's (the attributes of a
// declaration written anew) stay apart, whichever writer keeps the layout.
TEST_F(LayoutWritersTest, WordsWrittenInAnotherOrderStayApart) {
    const char* const source = "      DCL S ENTRY(BIN FIXED(15)) RETURNS(CHAR(8) VAR);\n";
    // The source's tokens by index, in the order they are written.
    const int order[] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 16, 12, 13, 14, 15, 17, 18};
    const FileCoordinate none = FileCoordinate::None();
    for (const bool keepMacros : {false, true}) {
        SCOPED_TRACE(keepMacros ? "keeping macros" : "keeping the layout");
        PLICfg->SetPreserveLegacyMacro(keepMacros);
        std::ofstream(folder.dir / "S.pli", std::ios::binary | std::ios::trunc) << source;
        std::vector<lex> tokens = SourceTokens(source);
        ASSERT_EQ(tokens.size(), std::size(order));
        const std::string written = Written([&](SmartOutText& out) {
            out.Begin(ConstrLevel::Line, none, none);
            for (int k : order) out.Out(tokens[std::size_t(k)]);
            out.End();
        });
        for (const char* glued : {"FIXEDBIN", "VARCHAR"}) EXPECT_EQ(written.find(glued), std::string::npos) << written;
    }
    PLICfg->SetPreserveLegacyMacro(false);
}

TEST_F(LayoutWritersTest, OutputFilesStayInTheProjectAndAreListed) {
    EXPECT_EQ(Written([](SmartOutText& out) { out.Out(u"X"); }), " X\n");
    EXPECT_EQ(folder.Read("bre.cmp"), "//SOURCE:VAZ,out.pli\n");

    InputReader reader(&layout);
    FCComparator order(main);
    SmartOutText outside(u"../escaped.pli", &order, &reader, true);
    EXPECT_FALSE(outside.Open());
    EXPECT_FALSE(std::filesystem::exists(folder.dir.parent_path() / "escaped.pli"));
    EXPECT_TRUE(ErrorTable->WereErrors());

    // Appending starts a new line, writes no header and lists nothing.
    PLICfg->SetGenHeader(true);
    SmartOutText appended(u"out.pli", &order, &reader, false);
    ASSERT_TRUE(appended.Append());
    appended.Out(u"Y");
    appended.Close();
    EXPECT_EQ(folder.Read("out.pli"), " X\n\n Y\n");
    EXPECT_EQ(folder.Read("bre.cmp"), "//SOURCE:VAZ,out.pli\n");
}

TEST_F(LayoutWritersTest, MultiFileOutputNames) {
    FileTable->Register(u"inc/COPY-A.inc", u"PLIINCLUDE");
    FileTable->Register(u"inc/COPY-A.inc", u"PLIINCLUDE");
    struct Case {
        const char* output;
        bool includes, structure;
        const char* first;      // name the %INCLUDE statement uses, output file
        const char* firstFile;
        const char* second;
    };
    const Case cases[] = {
        // the member's own name beside the output; a second of that name numbered
        {"out/MY-PROG.pli", false, false, "COPY-A", "out/COPY-A.inc", "COPY-A_0"},
        {"out/MY-PROG.pli", true, false, "COPY-A", "", "COPY-A"},
        {"out/MY-PROG.pli", false, true, "COPY-A", "PLIINCLUDE/COPY-A.inc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        PLICfg->SetPreserveLegacyIncludes(c.includes);
        PLICfg->SetPreserveLegacyStructure(c.structure);
        InputReader reader(&layout);
        FCComparator order(main);
        MultiFileText out(String(std::string(c.output)), nullptr, &order, &reader);
        ASSERT_TRUE(out.Open());
        const String first = out.OpenFile(1);
        if (c.structure) {
            EXPECT_EQ(out.OutputName(1), String(std::string(c.firstFile)));
        } else {
            EXPECT_EQ(first, String(std::string(c.first)));
            if (*c.firstFile) {
                EXPECT_EQ(out.OutputName(1), String(std::string(c.firstFile)));
            }
            EXPECT_EQ(out.OpenFile(2), String(std::string(c.second)));
        }
        out.Close();
        if (*c.firstFile) {
            EXPECT_TRUE(folder.Exists(c.firstFile));
        } else {
            EXPECT_FALSE(folder.Exists("out/COPY-A"));  // kept includes are not written
        }
    }
    // Beside an output at the project's top, "../PLIINCLUDE/" would leave it.
    PLICfg->SetPreserveLegacyIncludes(false);
    InputReader reader(&layout);
    FCComparator order(main);
    MultiFileText top(u"TOP.pli", nullptr, &order, &reader);
    ASSERT_TRUE(top.Open());
    EXPECT_THROW(top.OpenFile(1), OutputNotOpened);
    top.Close();
    EXPECT_FALSE(std::filesystem::exists(folder.dir.parent_path() / "PLIINCLUDE"));
}

}  // namespace
