// The WFL job analysis: the reader's messages on malformed jobs, the pieces
// of the translation (title normalisation, string constants, static titles,
// the operator codes) and the decisions the translation spawns or re-uses.
#include "PLIRules/WFL/WflTranslator.h"
#include "PliEval/WflPaths.h"
#include "wfllib/WflReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens what the reader reports into "line:column text" strings, in the reader's own order. The
// tests compare the whole vector, so an extra, missing or reordered message fails just as a wrong
// position does.
std::vector<std::string> Messages(const std::string& text) {
    std::vector<std::string> result;
    for (const WflMessage& m : ReadWflJob(text).messages)
        result.push_back(std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.text);
    return result;
}

TEST(WflReader, MalformedJobsGetOneMessagePerFaultAtItsPosition) {
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    };
    // Positions count from 1, and a fault is placed at the token that breaks the rule: in "STRING
    // S, S" the second S stands at column 13. Reading goes on after a fault, so the two empty
    // expressions give two messages from one job. The overlong name has 31 characters, one above
    // the limit. With 150 parentheses starting at column 8, the 100th stands at column 107 and is
    // refused, because the job's body already uses one level.
    const Case cases[] = {
        {"RUN A/B;", {"1:1 a job starts with BEGIN JOB"}},
        {"BEGIN JOB J;\n  RUN ;\nEND JOB", {"2:7 a title part is a name, or #name, #\"text\" or #(expression)"}},
        {"BEGIN JOB J;\n  A := 1;\nEND JOB", {"2:3 A is not declared"}},
        {"BEGIN JOB J;\n  STRING S;\n  S := ;\n  S := \"A\" CAT ;\n  DISPLAY S;\nEND JOB",
         {"3:8 an expression is expected", "4:16 an expression is expected"}},
        {"BEGIN JOB J;\n  DISPLAY \"OPEN;\nEND JOB", {"2:11 string not closed on its line"}},
        {"BEGIN JOB J;\n  GO TO L;\nEND JOB", {"2:9 no statement is labelled L"}},
        {"BEGIN JOB J;\n  INTEGER I;\n  IF I THEN STOP;\nEND JOB", {"3:6 a condition must be a BOOLEAN value"}},
        {"BEGIN JOB J;\n  STRING S, S;\nEND JOB", {"2:13 S is declared twice"}},
        {"BEGIN JOB J;\n  DISPLAY \"A\";\n  STRING S;\nEND JOB", {"3:3 declarations come before the statements"}},
        {"BEGIN JOB J;\n  SUBROUTINE R(STRING X);\n    DISPLAY X;\n  R(\"A\", \"B\");\nEND JOB",
         {"4:3 R takes 1 arguments"}},
        {"BEGIN JOB J;\n  DISPLAY \"A\";\n", {"3:1 END expected at the end of the text"}},
        {"BEGIN JOB J;\nEND JOB.\nRUN X;", {"3:1 text after END JOB"}},
        // The subroutine stays declared after the fault in its head.
        {"BEGIN JOB J;\n  SUBROUTINE R(STRING);\n  R;\nEND JOB", {"2:22 a parameter name expected before )"}},
        {"BEGIN JOB J;\n  STRING ABCDEFGHIJABCDEFGHIJABCDEFGHIJK;\nEND JOB",
         {"2:10 a name or number has at most 30 characters"}},
        {("BEGIN JOB J;\n  INTEGER I;\n  I := " + std::string(150, '(') + "1" + std::string(150, ')') + ";\nEND JOB"),
         {"3:107 nested more than 100 deep"}},
        {"BEGIN JOB J;\n  DISPLAY 1 ! 2;\nEND JOB", {"2:13 unexpected character '!'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Messages(c.text), c.messages) << c.text;
}

// Long expressions end with one message instead of exhausting the stack:
// a NOT chain is nested like parentheses (the job's body is the first
// level), and an expression holds at most 1000 operators (each one a level
// for the analyses that walk it).
TEST(WflReader, LongExpressionsEndWithTheirMessage) {
    auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    const std::string head = "BEGIN JOB J;\n  BOOLEAN B;\n  INTEGER I;\n";
    struct Case {
        std::string body;
        std::vector<std::string> messages;
    };
    // The columns follow from the limits. The first NOT stands at column 8 and each takes 4
    // characters, so the 100th is at 8 + 4 * 99 = 404. The first plus is at column 9 and the
    // 1001st at 9 + 2 * 1000 = 2009, while exactly 1000 pass. In the AND case both sides share one
    // count: 600 pluses, the first = and the AND make 602, so the 399th plus of the right side is
    // the 1001st operator, at 1222 + 2 * 398 = 2018.
    const Case cases[] = {
        {"  B := " + repeated("NOT ", 50000) + "TRUE;\n", {"4:404 nested more than 100 deep"}},
        {"  I := 1" + repeated("+1", 100000) + ";\n", {"4:2009 an expression has more than 1000 operators"}},
        {"  I := 1" + repeated("+1", 1000) + ";\n", {}},
        {"  B := (" + repeated("1+", 600) + "1 = 1) AND (" + repeated("1+", 600) + "1 = 1);\n",
         {"4:2018 an expression has more than 1000 operators"}},
        // Each expression has its own count.
        {"  I := 1" + repeated("+1", 900) + ";\n  I := 1" + repeated("+1", 900) + ";\n", {}},
    };
    // Only the first 40 characters of the body are shown on failure, since some bodies run to
    // hundreds of thousands of characters.
    for (const Case& c : cases) EXPECT_EQ(Messages(head + c.body + "END JOB"), c.messages) << c.body.substr(0, 40);
}

// Builds the tree directly, because the reader's limit of 1000 operators would never let one this
// deep through. A destructor that called itself for each operand would need about 1.5 million
// stack frames here.
TEST(WflModel, LongChainsAreFreedWithoutRecursion) {
    std::unique_ptr<CwflExpr> chain = std::make_unique<CwflConst>(WflPosition{}, WflType::Integer, "1");
    for (int i = 0; i < 1000000; ++i) {
        auto one = std::make_unique<CwflConst>(WflPosition{}, WflType::Integer, "1");
        chain = std::make_unique<CwflBinary>(WflPosition{}, WflType::Integer, wopAdd, std::move(chain), std::move(one));
        // Every second round adds a unary node, so binary and unary nodes alternate with runs of
        // their own kind and the release has to cope with both on the way down.
        if (i % 2) chain = std::make_unique<CwflUnary>(WflPosition{}, WflType::Integer, wopMinus, std::move(chain));
    }
    // Freeing happens here, inside the test body. A stack overflow would end the process, so
    // reaching the next line is the whole check.
    chain.reset();
    SUCCEED();
}

TEST(WflReader, AcceptsTheDocumentedForms) {
    const WflReadResult read = ReadWflJob(
        "BEGIN JOB J(STRING MODE, INTEGER N);\n"
        "  STRING T := \"A\", U;\n"
        "  BOOLEAN B;\n"
        "  FILE F = DATA/#U;\n"
        "  SUBROUTINE R(STRING X VALUE, REAL Y);\n"
        "  BEGIN STRING Z; Z := X; RETURN; END;\n"
        "  L: IF NOT MODE = \"X\" AND N > 2 THEN T := \"B\" ELSE T := TAKE(T, 1);\n"
        "  DO N := N - 1 UNTIL N <= 0;\n"
        "  WHILE N < 3 DO BEGIN N := N + 1; END;\n"
        "  CASE N OF BEGIN (1, 2): DISPLAY \"X\"; ELSE: GO TO L; END;\n"
        "  CALL R(T, 1.5);\n"
        "  START (#U)JOBS/#T ON PACK(N, , 3);\n"
        "  COMPILE OBJECT/P WITH PLI; FILE CARD(TITLE = SRC/P);\n"
        "  BIND OBJECT/P; FILE F;\n"
        "  REMOVE X/Y FROM PACK;\n"
        "END JOB\n");
    // The streamed operands are evaluated only when the expectation fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(read.messages.empty()) << read.messages.front().line << ":" << read.messages.front().text;
    ASSERT_TRUE(read.job);
    // Declarations and the subroutine are not counted, and the labelled IF is one statement. The
    // FILE clauses after COMPILE and BIND belong to those statements. That leaves IF, DO, WHILE,
    // CASE, CALL, START, COMPILE, BIND and REMOVE.
    EXPECT_EQ(read.job->statements.size(), 9u);
    EXPECT_EQ(read.job->statements.back()->Kind(), WflKind::SimpleStmt);
    // The START title and the BIND's file F, whose own title has a part the
    // job computes.
    ASSERT_EQ(read.job->decisions->size(), 2u);
}

TEST(WflTranslation, TitlesAreNormalisedAndCanonical) {
    // Normalising drops a leading asterisk, a closed parenthesised prefix, everything from the
    // first ON, and outer blanks. A prefix without its closing parenthesis is left whole, and a
    // title that is only a prefix becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"OBJECT/PAY", "OBJECT/PAY"},
        {"*OBJECT/PAY", "OBJECT/PAY"},
        {"(QA)OBJECT/PAY ON PACK", "OBJECT/PAY"},
        {"*(QA)OBJECT/PAY", "OBJECT/PAY"},
        {"(QA OBJECT/PAY", "(QA OBJECT/PAY"},
        {"  A/B  ", "A/B"},
        {"(QA)", ""},
        {"A/B ON P ON Q", "A/B"},
    };
    for (const auto& [text, normal] : cases) EXPECT_EQ(NormaliseTitle(text), normal) << text;

    // The canonical form keeps prefix and pack, unlike the normalised one. It raises letters to
    // upper case and removes blanks around the parts, but leaves quoted parts untouched.
    const std::pair<const char*, const char*> canonical[] = {
        {"(qa) object / pay", "(QA)OBJECT/PAY"},
        {"a/b on pack", "A/B ON PACK"},
        {"A/\"x y\"/B", "A/\"x y\"/B"},
        {"", ""},
    };
    for (const auto& [text, canon] : canonical) EXPECT_EQ(CanonifyWFLPath(text), canon) << text;

    // A file name keeps what the title would lose.
    const PendingResolution name{ResolutionKind::FileName};
    // The kind alone decides how an accepted value is stored: the same input stays whole as a file
    // name and loses prefix and pack as a file title.
    const PendingResolution title{ResolutionKind::FileTitle};
    EXPECT_EQ(name.Accepted("(QA)DATA/IN ON PACK"), "(QA)DATA/IN ON PACK");
    EXPECT_EQ(title.Accepted("(QA)DATA/IN ON PACK"), "DATA/IN");
}

TEST(WflTranslation, StringLiteralsBecomePliLiterals) {
    // The input still carries its WFL quotes. A doubled double quote becomes a single one, and an
    // apostrophe is doubled for PL/I. Text over 40 bytes is cut into concatenated pieces, in
    // parentheses so that the result stays one operand: 45 characters give 40 and 5. With 39 X's
    // followed by a two-byte letter, a cut at 40 would split the letter, so the first piece ends
    // at 39.
    const std::pair<std::string, std::string> cases[] = {
        {"\"ABC\"", "'ABC'"},
        {"\"\"", "''"},
        {"\"IT'S\"", "'IT''S'"},
        {"\"SAY \"\"HI\"\"\"", "'SAY \"HI\"'"},
        {"\"" + std::string(45, 'X') + "\"", "('" + std::string(40, 'X') + "' || 'XXXXX')"},
        // A piece never ends inside a character of several bytes.
        {"\"" + std::string(39, 'X') + "\u00c9\u00c9\"", "('" + std::string(39, 'X') + "' || '\u00c9\u00c9')"},
    };
    for (const auto& [wfl, pli] : cases) EXPECT_EQ(MakeStringConst(wfl), pli) << wfl;
}

// The title of the job's first statement, a RUN of `title`.
const CwflPathName* RunTitle(const WflReadResult& read) {
    if (!read.job || read.job->statements.empty()) return nullptr;
    return static_cast<const CwflTaskStmt&>(*read.job->statements.front()).title.get();
}

TEST(WflTranslation, StaticTitlesAreTheirText) {
    const std::pair<const char*, const char*> cases[] = {
        {"A/B", "A/B"},
        {"(UC)A/B/C", "(UC)A/B/C"},
        {"*A/B ON PACK", "*A/B ON PACK"},
        {"A/B/=", "A/B/="},
        {"A/#S", ""},
        {"(#S)A", ""},
        {"A ON #S", ""},
    };
    for (const auto& [title, text] : cases) {
        // S is declared so that the titles using #S read without a message. Any computed part,
        // whether in the name, the prefix or the pack, makes the static text empty.
        const WflReadResult read = ReadWflJob(std::string("BEGIN JOB J; STRING S; RUN ") + title + "; END JOB");
        ASSERT_TRUE(read.messages.empty()) << title << ": " << read.messages.front().text;
        EXPECT_EQ(StaticPathText(RunTitle(read)), text) << title;
    }
    EXPECT_EQ(StaticPathText(nullptr), "");
}

TEST(WflTranslation, OperatorCodesBecomePliExpressions) {
    struct Case {
        int code;
        bool strings;
        const char* pli;  // empty: not translated (an unknown value instead)
    };
    // Code 3 is the one listed both ways: on strings it joins two title parts with a slash,
    // otherwise it divides. Several codes share a result, such as 11, 17 and 21 for equality, and
    // 12 is an implication, written as not L or R.
    const Case cases[] = {
        {0, false, "(L + R)"},          {1, false, "(L - R)"},
        {2, false, "(L * R)"},          {3, false, "(L / R)"},
        {3, true, "(L || '/' || R)"},   {4, false, "TRUNC(L / R)"},
        {5, false, "MOD(L, R)"},        {6, false, "(L & R)"},
        {7, true, "(L || R)"},          {8, true, "(L || ' ON ' || R)"},
        {9, false, ""},                 {10, false, "(L | R)"},
        {11, false, "(L = R)"},         {12, false, "(^L | R)"},
        {13, false, "(L < R)"},         {14, false, "(L <= R)"},
        {15, false, "(L > R)"},         {16, false, "(L >= R)"},
        {17, false, "(L = R)"},         {18, false, "(L ^= R)"},
        {19, false, "(L < R)"},         {20, false, "(L > R)"},
        {21, false, "(L = R)"},         {22, false, ""},
        {23, false, ""},                {24, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateBinaryCode(c.code, "L", "R", c.strings), c.pli) << c.code;
}

// The RUN title is constant and only the file title depends on DAY, so reading this job yields
// exactly one decision.
const char* const kFileTitleJob =
    "BEGIN JOB J(STRING DAY);\n"
    "  RUN OBJECT/P;\n"
    "    FILE IN(TITLE = DATA/#DAY);\n"
    "END JOB\n";

TEST(WflTranslation, AFileTitleWithoutADecisionSpawnsOne) {
    WflReadResult read = ReadWflJob(kFileTitleJob);
    ASSERT_TRUE(read.messages.empty());
    ASSERT_EQ(read.job->decisions->size(), 1u);
    // The node is fetched before the list is cleared, since clearing destroys the decision that
    // leads to it. It is later compared with the node of the spawned decision.
    const CwflNode* attribute = read.job->decisions->front()->node;
    EXPECT_EQ(attribute->Kind(), WflKind::NameAttr);
    read.job->decisions->clear();

    testing::internal::CaptureStdout();
    const WflTranslation translation = TranslateWflJob(*read.job);
    const std::string out = testing::internal::GetCapturedStdout();
    // The fixed text has 24 characters, so a length of 33 leaves 8 for the decision's identifier
    // and one for the newline. The identifier itself is not checked.
    EXPECT_TRUE(out.rfind("NOTE: Spawning decision ", 0) == 0 && out.size() == 33 && out.back() == '\n') << out;
    ASSERT_EQ(read.job->decisions->size(), 1u);
    EXPECT_EQ(read.job->decisions->front()->node, attribute);
    ASSERT_EQ(translation.pending.size(), 1u);
    EXPECT_EQ(translation.pending.front().kind, ResolutionKind::FileTitle);
    // Title, "&FILE:", the file name, the file title.
    EXPECT_EQ(translation.pending.front().item, 3);
    EXPECT_NE(translation.text.find("PUT LIST('OBJECT/P', '&FILE:', 'IN', ('DATA/' ||"), std::string::npos)
        << translation.text;
}

TEST(WflTranslation, ADecisionOfTheJobIsReused) {
    WflReadResult read = ReadWflJob(kFileTitleJob);
    CDecision* decision = read.job->decisions->front().get();
    // A value already present does not settle the matter: the title is still listed as pending,
    // tied to this same decision object, and no note is printed.
    decision->values = {"OLD"};
    testing::internal::CaptureStdout();
    const WflTranslation translation = TranslateWflJob(*read.job);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(translation.pending.size(), 1u);
    EXPECT_EQ(translation.pending.front().decision, decision);
    EXPECT_EQ(read.job->decisions->size(), 1u);
}

TEST(WflTranslation, ProgramLinesStayWithinTheMargins) {
    const WflReadResult read = ReadWflJob(
        "BEGIN JOB J(STRING A, STRING B);\n"
        "  RUN (#A)SOME/RATHER/LONG/TITLE/#B/WITH/MANY/PARTS/AND/MORE/PARTS/STILL(A, B, A, B, A, B, \"PARAMETER\");\n"
        "    FILE INPUTFILE(TITLE = YET/ANOTHER/QUITE/LONG/TITLE/FOR/THE/INPUT/#B ON SOMEPACK);\n"
        "END JOB\n");
    ASSERT_TRUE(read.messages.empty());
    testing::internal::CaptureStdout();
    const WflTranslation translation = TranslateWflJob(*read.job);
    // The captured text is not needed, but the call must stay, as it ends the capture and gives
    // stdout back.
    testing::internal::GetCapturedStdout();
    std::size_t start = 0;
    // Walks the program line by line, each time resuming just after the newline found. The limits
    // are the usual PL/I source margins: column 1 blank and nothing beyond column 72.
    for (std::size_t end; (end = translation.text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = translation.text.substr(start, end - start);
        EXPECT_LE(line.size(), 72u) << line;
        EXPECT_EQ(line.front(), ' ') << line;
    }
}

}  // namespace
