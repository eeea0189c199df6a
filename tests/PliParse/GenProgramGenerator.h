#pragma once
// Random well-formed PL/I programs for the writer tests, one per seed and
// the same on every platform (a 64-bit mix of the seed, no library
// distribution). They mix the shapes the writers once got wrong:
// parenthesised leading operands in IF, WHEN and DO parts, bit, hex and
// graphic constants and binary fixed ones, labels followed by comments,
// carriage-control characters, sequence areas, *PROCESS lines, margins
// other than 2 to 72, %PAGE, nested groups, declarations with iteration
// factors, ENTRY descriptors, DEFINED and INITIAL, condition prefixes before
// PROCEDURE (a comment in front at times), string constants wider than a
// line of the usual margins, %SKIP and a %PAGE after the last statement,
// factored declarations, implicit calls of parenthesised entries, a comment
// before a DO's ";", margins narrower than 2 to 72 with text past them,
// MARGINS with a carriage-control column (to column 72 and past it),
// %INCLUDE statements in lower case, with blanks and parentheses, listing
// control on their line, in front and behind, and on the lines around, an
// %INCLUDE inside a %DO loop or a %IF, and groups nested deeper than the
// plain writer indents.
#include "support/SplitMix.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class GenProgramGenerator {
public:
    struct Program {
        std::string text;
        int leftMargin = 2;    // the settings the program is read with (Leftinmargin,
        int rightMargin = 72;  // Rightinmargin)
        std::string member;    // the text of MEM.pli beside it, when it includes that
        std::string second;    // the text of MEM2.pli beside it, when it includes that
    };

    explicit GenProgramGenerator(std::uint64_t seed) : random_(seed * 0x9E3779B97F4A7C15ull + 1) {}

    Program Make() {
        Program program;
        layout_ = Layout(Pick(8));
        program.leftMargin = layout_.settingLeft;
        program.rightMargin = layout_.settingRight;
        lines_.clear();
        if (!layout_.process.empty()) lines_.push_back({layout_.process, ' ', true});
        else if (Pick(4) == 0) Add("%PAGE;");  // the file's first line
        ProcedureStatement();
        Declarations();
        if (Pick(3) == 0) IncludeLine(program);
        else if (Pick(4) == 0) program.member = IncludeInGroup();
        if (Pick(4) == 0) DeepNest();
        const int statements = 3 + Pick(6);
        for (int k = 0; k < statements; ++k) Statement(2);
        if (Pick(3) == 0) Add("EXIT:");  // a label alone before the last END
        Add(std::string("END ") + kName + ";");
        if (Pick(4) == 0) Add(Pick(2) ? "%PAGE;" : "%SKIP;");  // listing control after the last statement
        program.text = Render();
        return program;
    }

private:
    static constexpr const char* kName = "GEN";

    struct LayoutKind {
        int left = 2, right = 72;  // the margins the text is laid out in
        int settingLeft = 2, settingRight = 72;
        bool sequence = false;     // columns past the right margin hold a sequence number
        bool control = false;      // column 1 holds carriage-control characters
        std::string process;       // a *PROCESS line in front, if any
    };
    struct Line {
        std::string text;
        char control = ' ';
        bool raw = false;   // written at column 1 as it stands (*PROCESS)
        bool fill = false;  // blanks after its first word fill it up to the right margin
    };

    SplitMix random_;
    LayoutKind layout_;
    std::vector<Line> lines_;
    int labels_ = 0;
    int sequence_ = 0;

    int Pick(int n) { return random_.Pick(n); }
    template <std::size_t N>
    const char* OneOf(const char* const (&items)[N]) {
        return items[Pick(int(N))];
    }

    static LayoutKind Layout(int kind) {
        LayoutKind layout;
        switch (kind) {
            case 0: break;  // the default margins
            case 1:  // a *PROCESS line with a sequence number too
                layout.sequence = true, layout.control = true, layout.process = "*PROCESS;";
                break;
            case 2:  // wide margins given by the program itself
                layout.left = 1, layout.right = 100, layout.process = "*PROCESS MARGINS(1,100);";
                break;
            case 3:  // a wide right margin by setting, a *PROCESS line of no margins
                layout.right = layout.settingRight = 120, layout.control = true, layout.process = "*PROCESS;";
                break;
            case 4:  // narrow margins given by the program, text past the right one
                layout.left = 10, layout.right = 60, layout.sequence = true, layout.process = "*PROCESS MARGINS(10,60);";
                break;
            case 5:  // carriage control in column 1 and text to column 100
                layout.left = 3, layout.right = 100, layout.control = true, layout.process = "*PROCESS MARGINS(3,100,1);";
                break;
            case 6:  // carriage control in column 1, the usual right margin and a sequence area
                layout.left = 3, layout.sequence = true, layout.control = true,
                layout.process = "*PROCESS MARGINS(3,72,1);";
                break;
            default:  // wide margins by setting, from column 1
                layout.left = layout.settingLeft = 1, layout.right = layout.settingRight = 200;
                break;
        }
        return layout;
    }

    void Add(const std::string& text, bool fill = false) {
        const char* const controls[] = {" ", " ", " ", "0", "-", "+", "1"};
        lines_.push_back({text, layout_.control ? OneOf(controls)[0] : ' ', false, fill});
    }

    // ------------------------------------------------------------ text

    std::string Variable() {
        const char* const names[] = {"N", "I", "J", "K"};
        return OneOf(names);
    }
    std::string Constant() {
        const char* const constants[] = {"1", "10", "81", "4", "10B", "1000B", "0", "2"};
        return OneOf(constants);
    }
    // An arithmetic expression, a parenthesised operand first at times.
    std::string Arithmetic(int depth) {
        const char* const ops[] = {" + ", " - ", " * "};
        std::string left = depth > 0 && Pick(2) ? "(" + Arithmetic(depth - 1) + ")" : Operand();
        return left + OneOf(ops) + (depth > 0 && Pick(3) == 0 ? "(" + Arithmetic(depth - 1) + ")" : Operand());
    }
    std::string Operand() { return Pick(2) ? Variable() : Constant(); }
    std::string Condition() {
        const char* const comparisons[] = {" > ", " < ", " = ", " ^= "};
        switch (Pick(5)) {
            case 0: return "B = '1010'B";
            case 1: return "H = 'F0'BX";
            case 2: return "C = 'C1'X";
            default: return Arithmetic(1) + OneOf(comparisons) + Operand();
        }
    }

    void Declarations() {
        Add("DCL (N, I, J, K) FIXED BIN(31) INIT(0);");
        Add(Pick(2) ? "DCL B BIT(4) INIT('1010'B);" : "DCL B BIT(4) INITIAL((4)'1'B);");
        Add("DCL H BIT(8) INIT('0F'BX);");
        Add(Pick(2) ? "DCL C CHAR(1) INIT('C1'X);" : "DCL C CHAR(1) INIT((1)' ');");
        Add("DCL G GRAPHIC(1) INIT('4040'GX);");
        if (Pick(2)) Add("DCL T(8) CHAR(1) INIT((8)(1)' ');");
        if (Pick(2)) {
            Add("DCL 1 S,");
            Add("  2 F CHAR(4) INIT('ABCD'),");
            Add("  2 R,");
            Add("    3 X FIXED DEC(5) INIT(0),");
            Add("    3 Y(2) BIT(1) INIT((2)'0'B);");
            Add(Pick(2) ? "DCL D CHAR(4) DEFINED F;" : "DCL D CHAR(2) DEF S.F POSITION(2);");
        }
        const char* const entries[] = {
            "DCL E ENTRY(CHAR(*) VARYING, FIXED BIN(31));",
            "DCL E ENTRY(FIXED BIN) RETURNS(FIXED BIN(31));",
            "DCL E ENTRY(,) OPTIONS(ASM, INTER);",
            "DCL E ENTRY(BIT(*), CHAR(8));",
        };
        if (Pick(2)) Add(OneOf(entries));
        if (Pick(2)) {  // factored lists, a comment behind an item
            Add("DCL (P1, P2) PTR INIT((ADDR(N))), /* both */");
            Add("    (Q1, Q2) CHAR(2);");
        }
        if (Pick(2)) Add("DCL (EA, EB) ENTRY OPTIONS(ASM,INTER);");
        Add("DCL CLK ENTRY RETURNS(FIXED BIN(31));");
        if (layout_.right > 72) {  // a declaration and a comment past column 72
            Add("DCL WIDE_ITEM_WITH_A_NAME_THAT_RUNS_PAST_THE_USUAL_MARGIN FIXED BIN(31) INIT(0);");
            Add("/* a comment line that runs past the usual right margin of column 72 */");
            Add("DCL LS CHAR(90) STATIC INIT");
            Add("  ('NO.|   NAME              |  SIGNATURE             |  ACCEPT PENALTY  |');");
        }
    }

    // An %INCLUDE with listing control in front of it or behind it on its
    // line, on the lines around it or behind the statement before it, in
    // lower case, with blanks and with parentheses, a list of two members
    // and a second member included on a line below; the members' texts,
    // inside the program's margins, with a comment behind the last
    // statement, MEM2 sometimes of comments only.
    void IncludeLine(Program& program) {
        struct Shape {
            const char* before;  // a line in front, if any
            const char* include;
            const char* after;   // a line behind, if any
            const char* second;  // a line including MEM2 after those, if any
        };
        static const Shape shapes[] = {
            {nullptr, "%PAGE; %INCLUDE MEM;", nullptr, nullptr},
            {nullptr, "%INCLUDE MEM; %SKIP(2);", nullptr, nullptr},
            {nullptr, "%SKIP; %INCLUDE MEM; %PAGE;", nullptr, nullptr},
            {"%PAGE;", "%include mem;", "%SKIP;", nullptr},
            {"N = 1;%PAGE;", "% include (MEM) ;", nullptr, nullptr},
            {"%NOPRINT;", "%INCLUDE (MEM);", "%PRINT;", nullptr},
            {nullptr, "%INCLUDE MEM, MEM2;", nullptr, ""},
            {"%PAGE;", "%include mem;", "%SKIP;", "%INCLUDE MEM2; %PAGE;"},
        };
        const Shape& shape = shapes[Pick(int(std::size(shapes)))];
        if (shape.before) Add(shape.before);
        Add(shape.include);
        if (shape.after) Add(shape.after);
        if (shape.second && *shape.second) Add(shape.second);
        program.member = MemberText("DCL MV FIXED BIN(31) INIT(0);", Pick(2) ? "/* the end of MEM */" : nullptr);
        if (shape.second)
            program.second = Pick(2) ? MemberText("/* MEM2 holds only this comment */", nullptr)
                                     : MemberText("DCL MV2 FIXED BIN(31);", "/* the end of MEM2 */");
    }

    // A member's lines at the program's left margin. The member is read with
    // the usual margins: it has a sequence area where the program's stands
    // past column 72.
    std::string MemberText(const char* line, const char* last) {
        std::string text;
        for (const char* piece : {line, last}) {
            if (!piece) continue;
            const std::string written = std::string(std::size_t(std::max(layout_.left, 2)), ' ') + piece;
            text += (layout_.right == 72 ? Numbered(written) : written) + "\n";
        }
        return text;
    }

    // An %INCLUDE the preprocessor runs in a %DO loop or under a %IF: the
    // member is an assignment, so that it may stand more than once.
    std::string IncludeInGroup() {
        if (Pick(2)) {
            Add("%DCL IX FIXED;");
            Add(Pick(2) ? "%DO IX = 1 TO 2;" : "%DO IX = 1 TO 3; %INCLUDE MEM; %END;");
            if (lines_.back().text.find("%END") == std::string::npos) {
                Add("%INCLUDE MEM;");
                Add("%END;");
            }
        } else {
            Add("%IF 1 = 1 %THEN %DO;");
            Add("%INCLUDE MEM;");
            Add("%END;");
        }
        return std::string(std::size_t(std::max(layout_.left, 2)), ' ') + "N = N + 1;\n";
    }

    // Groups nested deeper than the plain writer indents (half a line of
    // indentation and more start at the margin).
    void DeepNest() {
        const int levels = 14 + Pick(12);
        for (int k = 0; k < levels; ++k)
            Add(Pick(3) ? "IF " + Condition() + " THEN DO;" : Label() + ": DO WHILE (N > " + Constant() + ");");
        Statement(0);
        Add("IF " + Condition() + " THEN " + Variable() + " = " + Arithmetic(1) + "; ELSE N = 0;");
        for (int k = 0; k < levels; ++k) Add("END;");
    }

    // A condition prefix on the line before the PROCEDURE or on its line,
    // with a comment in front at times.
    void ProcedureStatement() {
        const std::string header = kName + std::string(": PROC OPTIONS(MAIN);");
        if (Pick(3) == 0) Add("/* " + std::string(OneOf(kComments)) + " */");
        const char* const prefixes[] = {"", "", "(SIZE):", "(fofl, size, subrg):", "(NOSIZE, ZERODIVIDE):"};
        const std::string prefix = OneOf(prefixes);
        if (prefix.empty()) return Add(header);
        if (Pick(2)) return Add(prefix + " " + header);
        Add(prefix);
        Add(header);
    }

    std::string Label() { return "L" + std::to_string(++labels_); }

    void Statement(int depth) {
        switch (Pick(depth > 0 ? 9 : 5)) {
            case 0: Add(Variable() + " = " + Arithmetic(1) + ";"); break;
            case 1: Add("IF " + Condition() + " THEN " + Variable() + " = " + Constant() + ";"); break;
            case 2:  // the condition's line filled up to the right margin
                Add(Label() + ": /* " + OneOf(kComments) + " */");
                Add("IF " + Condition() + " THEN", true);
                Add("  N = 0;");
                break;
            case 3: {
                const char* const listing[] = {"%PAGE;", "%SKIP;", "%SKIP(2);"};
                Add(Pick(2) ? OneOf(listing) : Variable() + " = 1;%PAGE;");
                break;
            }
            case 4:
                Add(Pick(2) ? "B = '0101'B; H = 'A5'BX; G = '42C1'GX;" : Variable() + " = (CLK) + ((CLK));");
                break;
            case 5: Group("DO WHILE ((" + Arithmetic(0) + ") * 2 < 0);", depth); break;
            case 6: Group("DO I = 81 TO (" + Arithmetic(0) + ") * 80 BY 80;", depth); break;
            case 7: Group(Label() + (Pick(2) ? ": DO;" : ": DO /* " + std::string(OneOf(kComments)) + " */;"), depth); break;
            default: Select(); break;
        }
    }
    static constexpr const char* kComments[] = {"X", "a label's comment", "ENTRY POINT"};

    void Group(const std::string& head, int depth) {
        Add(head);
        for (int k = 1 + Pick(3); k > 0; --k) Statement(depth - 1);
        Add("END;");
    }
    void Select() {
        Add(Pick(2) ? "SELECT;" : "SELECT (N);");
        const bool subject = lines_.back().text != "SELECT;";
        for (int k = 1 + Pick(2); k > 0; --k) {
            Add("WHEN (" + (subject ? Arithmetic(0) : Condition()) + ")");
            Add("  " + Variable() + " = " + Constant() + ";");
        }
        Add("OTHERWISE;");
        Add("END;");
    }

    // ------------------------------------------------------------ layout

    // A row longer than the margins leave room for goes on on the next
    // line at the left margin, cut at a blank outside string constants (the
    // line end stands for it); the rows before the last go to `text`.
    std::string Wrapped(std::string row, std::string& text) {
        const std::size_t right = std::size_t(layout_.right);
        while (row.size() > right) {
            std::size_t cut = std::string::npos;
            bool quoted = false;
            for (std::size_t k = std::size_t(layout_.left); k < right; ++k) {
                if (row[k] == '\'') quoted = !quoted;
                else if (row[k] == ' ' && !quoted) cut = k;
            }
            if (cut == std::string::npos) break;
            text += Numbered(row.substr(0, cut)) + "\n";
            row = std::string(std::size_t(layout_.left), ' ') + row.substr(cut + 1);
        }
        return row;
    }

    // The row with its sequence area, when the layout has one.
    std::string Numbered(std::string row) {
        if (!layout_.sequence) return row;
        row.resize(std::size_t(layout_.right), ' ');
        sequence_ += 10;
        const std::string number = std::to_string(sequence_);
        return row + std::string(8 - number.size(), '0') + number;
    }

    // Each line indented inside its margins, padded to the right margin
    // when a sequence area follows it.
    std::string Render() {
        std::string text;
        for (const Line& line : lines_) {
            std::string row;
            if (line.raw) {
                row = line.text;
            } else {
                row = layout_.left == 1 ? std::string() : std::string(1, line.control);
                row += std::string(std::size_t(std::max(layout_.left - 2, 0)), ' ') + " " + line.text;
            }
            row = Wrapped(row, text);
            if (line.fill && row.size() < std::size_t(layout_.right))
                row.insert(row.find(' ', row.find_first_not_of(' ', 1)), std::size_t(layout_.right) - row.size(), ' ');
            text += Numbered(row) + "\n";
        }
        return text;
    }
};
