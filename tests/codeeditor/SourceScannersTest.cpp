// The colouring of single lines: each case gives the line and the style of
// every character (1 normal, 2 keyword, 3 function, 4 comment, 5 number,
// 6 literal, 7 preprocessor, B shift character), and the state it ends in.
#include "controls/codeeditor/SourceScanners.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string StylesOf(SourceLanguage language, const std::string& line, int& state) {
    std::string styles;
    for (const StyledSpan& span : ScanLine(language, line, state))
        styles.append(std::size_t(span.length), span.style < 10 ? char('0' + span.style) : char('A' + span.style - 10));
    return styles;
}

struct LineCase {
    SourceLanguage language;
    int stateBefore;
    std::string line;
    std::string styles;
    int stateAfter;
};

const std::string kSeq = "000100";  // a COBOL sequence area

const LineCase kCases[] = {
    // PL/I: keywords and builtins from the language module's tables, any case.
    {SourceLanguage::Pli, 0, " dcl x fixed bin(31);", "122211122222122215511", 0},
    {SourceLanguage::Pli, 0, " Y = SUBSTR(S, 1);", "111113333331111511", 0},
    {SourceLanguage::Pli, 0, " X = 1; /* note */", "111115114444444444", 0},
    // A comment left open carries on, and closes on a later line.
    {SourceLanguage::Pli, 0, " A = B; /* open", "111111114444444", 1},
    {SourceLanguage::Pli, 1, " still */ CALL P;", "44444444412222111", 0},
    // Literals: doubled quotes, suffixes, numbers with exponents.
    {SourceLanguage::Pli, 0, " S = 'IT''S' || '0F'X;", "1111166666661111666661", 0},
    {SourceLanguage::Pli, 0, " F = 1.5E+3;", "111115555551", 0},
    {SourceLanguage::Pli, 0, " S = 'open", "1111166666", 0},
    {SourceLanguage::Pli, 0, " %INCLUDE SYSLIB(ABC);", "1777777771111111111111", 0},
    {SourceLanguage::Pli, 0, "\x0E\x0F", "BB", 0},
    // COBOL: fixed columns; 7 marks a comment line, 73 on is not code.
    {SourceLanguage::Cobol, 0, kSeq + "*  MOVE A TO B", "111111" + std::string(14, '4'), 0},
    {SourceLanguage::Cobol, 0, kSeq + "     MOVE 'X' TO WS-A.", "111111" + std::string("1111122221666122111111"), 0},
    {SourceLanguage::Cobol, 0, kSeq + "     05 WS-A PIC 9(3).", "111111" + std::string("1111155111111222151511"), 0},
    {SourceLanguage::Cobol, 0, kSeq + std::string(66, ' ') + "IDENT001",
     std::string(72, '1') + std::string(8, '4'), 0},
    {SourceLanguage::Cobol, 0, kSeq + "     DISPLAY X *> why", "111111" + std::string("111112222222111444444"), 0},
    // MFS: label, operation, operands (keywords before '='), remarks; a mark
    // in column 72 continues the operands on the next line.
    {SourceLanguage::Mfs, 0, "* a comment", "44444444444", 0},
    {SourceLanguage::Mfs, 0, "F1    DFLD 'NAME',POS=(1,2)  remark",
     "11111122221666666133311515111444444", 0},
    {SourceLanguage::Mfs, 0, "F2    MSG  TYPE=INPUT," + std::string(49, ' ') + "X",
     "1111112221133331111111" + std::string(49, '1') + "1", 1},
    {SourceLanguage::Mfs, 1, "               SOR=FMT1", std::string(15, '1') + "33311111", 0},
    // Other types are plain text.
    {SourceLanguage::Plain, 0, "DCL X;", "111111", 0},
};

TEST(SourceScanners, ColoursLinesByLanguage) {
    for (const LineCase& c : kCases) {
        int state = c.stateBefore;
        EXPECT_EQ(StylesOf(c.language, c.line, state), c.styles) << c.line;
        EXPECT_EQ(state, c.stateAfter) << c.line;
    }
}

TEST(SourceScanners, LanguageFollowsTheEntityType) {
    EXPECT_EQ(LanguageOfType("VAZ"), SourceLanguage::Pli);
    EXPECT_EQ(LanguageOfType("pliinclude"), SourceLanguage::Pli);
    EXPECT_EQ(LanguageOfType("COPYBOOK"), SourceLanguage::Cobol);
    EXPECT_EQ(LanguageOfType("MFS"), SourceLanguage::Mfs);
    EXPECT_EQ(LanguageOfType("FOLDER"), SourceLanguage::Plain);
}

TEST(SourceScanners, PliWordsComeFromTheLanguageTables) {
    // Statement keywords with their abbreviations, attributes, builtins.
    for (const char* word : {"PROCEDURE", "PROC", "DCL", "DECLARE", "OTHERWISE", "FIXED", "BINARY", "CHARACTER"})
        EXPECT_TRUE(IsPliKeyword(word)) << word;
    for (const char* word : {"SUBSTR", "LENGTH", "ADDR"}) EXPECT_TRUE(IsPliBuiltin(word)) << word;
    EXPECT_FALSE(IsPliKeyword("PAYROLL"));
    EXPECT_FALSE(IsPliBuiltin("PAYROLL"));
}

}  // namespace
