/*
 * Turns the source text of a PSB into its list of PCBs. StatementReader walks the text once and
 * joins continued lines into a Statement; ReadPsb hands each one to PsbBuilder, which splits the
 * operands and picks a handler by the operation. Both add to the same problem list, so faults of
 * line structure and of content stand there in the order met. The order of statements matters: a
 * SENSEG adds to the last PCB built, and Finish comes last because it moves the result out.
 */
#include "imslib/Psb.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

namespace ims {
namespace {

constexpr std::size_t kContinuationColumn = 71;  // column 72, from 0
constexpr std::size_t kContinuedTextColumn = 15; // column 16, from 0
constexpr std::size_t kMaxNameLength = 64;

std::string Upper(std::string_view text) {
    std::string upper(text);
    // The cast is needed because toupper is undefined for negative values, which bytes above 127
    // have where char is signed.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// One statement with its continuation lines joined: the operand fields of
// all its lines, the first line's number and where its operation stands.
struct Statement {
    // Only the operation is stored in upper case; label and operands stay as written.
    std::string label, operation, operands;
    int line = 0, column = 1;
};

// The field that starts at `at`: up to the first blank outside quotes.
std::string_view Field(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    bool quoted = false;
    // A doubled quote switches the state twice, so 'IT''S ON' stays one field. An unclosed quote
    // runs to the end of the text; `at` is left on the blank or at the end.
    for (; at < text.size() && (quoted || text[at] != ' '); ++at)
        if (text[at] == '\'') quoted = !quoted;
    return text.substr(start, at - start);
}

void SkipBlanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
}

// Splits the text into statements; faults of the line structure go to
// `problems` and drop their statement.
class StatementReader {
public:
    StatementReader(std::string_view text, std::vector<PsbProblem>& problems) : text_(text), problems_(problems) {}

    // Gives the next well-formed statement, or nothing at the end of the text. "MYPCB  PCB TYPE=TP
    // NOTE" gives the label MYPCB, the operation PCB in column 8 and the operands TYPE=TP; the
    // rest is remarks and is dropped.
    std::optional<Statement> Next() {
        std::string_view line;
        while (NextLine(line)) {
            // Tested only where a statement may start: Continuation takes its lines without this
            // test, so a "*" in column 1 there is a malformed continuation.
            if (IsBlankOrComment(line)) continue;
            Statement statement{{}, {}, {}, line_, 1};
            std::size_t at = 0;
            const std::string_view own = Own(line);
            if (own[0] != ' ') statement.label = std::string(Field(own, at));
            SkipBlanks(own, at);
            statement.column = int(at) + 1;
            statement.operation = Upper(Field(own, at));
            SkipBlanks(own, at);
            statement.operands = std::string(Field(own, at));
            // Comes after the operands are read, since Continuation looks at their last character.
            // A dropped statement does not end the reading.
            if (Continues(line) && !Continuation(statement)) continue;
            return statement;
        }
        return std::nullopt;
    }

private:
    bool NextLine(std::string_view& line) {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(at_, end - at_);
        // Only a blank ends a field, so a CR left here would make "END\r" an unknown operation,
        // and would pass for a continuation mark after 71 characters.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Past a last line without a newline this is one more than the size, hence the >= test
        // above.
        at_ = end + 1;
        ++line_;
        return true;
    }

    static bool IsBlankOrComment(std::string_view line) {
        // The blank test stands first because it also catches the empty line, where line[0] must
        // not be read.
        return line.find_first_not_of(' ') == std::string_view::npos || line[0] == '*' ||
               (line.size() > 1 && line[0] == '.' && line[1] == '*');
    }
    // Columns 1 to 71: 72 is the continuation mark, 73 to 80 a sequence number.
    static std::string_view Own(std::string_view line) { return line.substr(0, kContinuationColumn); }
    static bool Continues(std::string_view line) {
        // Any character but a blank is a mark; a line of 71 characters or fewer has none.
        return line.size() > kContinuationColumn && line[kContinuationColumn] != ' ';
    }

    // Joins the continuation lines of `statement`; false (reported) when
    // one is malformed or the text ends first. Operands go on only after a
    // field that ends with a comma; otherwise a continued line is remarks.
    bool Continuation(Statement& statement) {
        std::string_view line;
        bool more = true;
        while (more) {
            if (!NextLine(line)) {
                problems_.push_back({statement.line, int(kContinuationColumn) + 1,
                                     "the statement is continued past the end of the text"});
                return false;
            }
            const std::string_view own = Own(line);
            const std::size_t first = own.find_first_not_of(' ');
            // Text may start later than column 16 but not before it. A blank line passes and adds
            // nothing.
            if (first != std::string_view::npos && first < kContinuedTextColumn) {
                problems_.push_back({line_, int(first) + 1, "a continued statement goes on in column 16"});
                // Skips the rest of the broken statement; otherwise Next would read those lines as
                // statements of their own.
                while (Continues(line) && NextLine(line)) {}
                return false;
            }
            more = Continues(line);
            // "TYPE=DB," followed by "DBDNAME=X" becomes "TYPE=DB,DBDNAME=X". That no longer ends
            // with a comma, so further lines are consumed but add nothing.
            if (!statement.operands.empty() && statement.operands.back() == ',' && first != std::string_view::npos) {
                std::size_t at = first;
                statement.operands += Field(own, at);
            }
        }
        return true;
    }

    // A view only: the caller's text must outlive the reader.
    std::string_view text_;
    std::vector<PsbProblem>& problems_;
    std::size_t at_ = 0;
    // The number of the line last taken, 0 before the first.
    int line_ = 0;
};

// KEYWORD=VALUE operands (a value may be quoted or a parenthesised list);
// an operand without "=" is positional and has an empty keyword.
struct Operand {
    std::string keyword, value;
};

// Splits at commas outside quotes and parentheses: "TYPE=DB,X=(A,B)" gives TYPE with "DB" and X
// with "(A,B)". Quotes and parentheses stay in the value.
std::vector<Operand> SplitOperands(const std::string& text) {
    std::vector<Operand> operands;
    std::string piece;
    int depth = 0;
    bool quoted = false;
    auto close = [&] {
        // The first "=" divides, so later ones belong to the value.
        const std::size_t equals = piece.find('=');
        if (equals == std::string::npos) operands.push_back({"", piece});
        else operands.push_back({Upper(piece.substr(0, equals)), piece.substr(equals + 1)});
        piece.clear();
    };
    for (char c : text) {
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')') --depth;
        if (!quoted && depth == 0 && c == ',') close();
        else piece += c;
    }
    // No comma closes the last operand. Empty text has no operands, while a trailing comma leaves
    // an empty positional one.
    if (!text.empty()) close();
    return operands;
}

// The first of repeated keywords wins. `keyword` must be in upper case, as SplitOperands stores
// them; the result points into `operands`.
const std::string* Find(const std::vector<Operand>& operands, const char* keyword) {
    for (const Operand& operand : operands)
        if (operand.keyword == keyword) return &operand.value;
    return nullptr;
}

// The statements of a PSB and what each makes of it.
class PsbBuilder {
public:
    PsbBuilder(const std::string& name, std::vector<PsbProblem>& problems) : problems_(problems) { psb_.name = name; }

    // False at END.
    bool Add(const Statement& statement) {
        using Handler = void (PsbBuilder::*)(const Statement&, const std::vector<Operand>&);
        // A null handler marks a statement that is accepted without effect, so it is not reported
        // as unknown.
        static constexpr std::pair<const char*, Handler> kStatements[] = {
            {"PCB", &PsbBuilder::AddPcb},       {"SENSEG", &PsbBuilder::AddSegment},
            {"PSBGEN", &PsbBuilder::Generate},  {"SENFLD", nullptr},
            {"PRINT", nullptr},                 {"TITLE", nullptr},
            {"EJECT", nullptr},                 {"SPACE", nullptr}};
        if (statement.operation == "END") return false;
        for (const auto& [operation, handler] : kStatements)
            if (statement.operation == operation) {
                if (handler) (this->*handler)(statement, SplitOperands(statement.operands));
                return true;
            }
        Problem(statement, "unknown statement " + statement.operation);
        return true;
    }

    Psb Finish(int lastLine) {
        if (!generated_) problems_.push_back({lastLine, 1, "the PSB has no PSBGEN statement"});
        // Inserted only now, because PSBGEN may follow the PCBs and an earlier insertion would
        // shift the "PCBn" numbers, which AddPcb takes from the list's size.
        if (ioPcb_) psb_.pcbs.insert(psb_.pcbs.begin(), Pcb{Pcb::Kind::Message, kIoPcbName, {}, {}, {}, 0});
        return std::move(psb_);
    }

private:
    void Problem(const Statement& statement, std::string text) {
        problems_.push_back({statement.line, statement.column, std::move(text)});
    }

    // A name-valued operand must be a plain name.
    bool NameOperand(const Statement& statement, const std::vector<Operand>& operands, const char* keyword,
                     std::string& value) {
        const std::string* given = Find(operands, keyword);
        // An absent operand is no fault and leaves `value` untouched, so callers test for empty
        // where they need a name. "PCBNAME=" without a value is refused.
        if (!given) return true;
        if (!IsPsbName(*given)) {
            Problem(statement, std::string(keyword) + " is not a name: \"" + *given + "\"");
            return false;
        }
        value = Upper(*given);
        return true;
    }

    void AddPcb(const Statement& statement, const std::vector<Operand>& operands) {
        const std::string* type = Find(operands, "TYPE");
        const std::string kind = type ? Upper(*type) : std::string();
        if (kind != "TP" && kind != "DB" && kind != "GSAM") {
            Problem(statement, "a PCB needs TYPE=TP, TYPE=DB or TYPE=GSAM");
            return;
        }
        Pcb pcb;
        // GSAM counts as a database here, so it needs DBDNAME too and may have SENSEG statements.
        pcb.kind = kind == "TP" ? Pcb::Kind::Message : Pcb::Kind::Database;
        pcb.line = statement.line;
        if (!NameOperand(statement, operands, "PCBNAME", pcb.name) ||
            !NameOperand(statement, operands, "DBDNAME", pcb.dbd) ||
            !NameOperand(statement, operands, "NAME", pcb.destination))
            return;
        if (pcb.kind == Pcb::Kind::Database && pcb.dbd.empty()) {
            Problem(statement, "a database PCB needs DBDNAME");
            return;
        }
        // A label that is not a plain name is passed over without a report, and the number is
        // used: a third PCB becomes PCB3.
        if (pcb.name.empty() && IsPsbName(statement.label)) pcb.name = Upper(statement.label);
        if (pcb.name.empty()) pcb.name = "PCB" + std::to_string(psb_.pcbs.size() + 1);
        // The second PCB is reported but kept: parameters are matched to PCBs by position, and
        // leaving it out would shift those after it.
        if (!names_.insert(pcb.name).second) Problem(statement, "the PCB name " + pcb.name + " is given twice");
        psb_.pcbs.push_back(std::move(pcb));
    }

    void AddSegment(const Statement& statement, const std::vector<Operand>& operands) {
        if (psb_.pcbs.empty() || psb_.pcbs.back().kind != Pcb::Kind::Database) {
            Problem(statement, "SENSEG stands after a database PCB");
            return;
        }
        std::string name;
        // Takes both "NAME=ROOT" and a first positional operand, as in "ROOT,0". With neither, the
        // name stays empty and the check below reports it.
        if (const std::string* given = Find(operands, "NAME")) name = *given;
        else if (!operands.empty() && operands[0].keyword.empty()) name = operands[0].value;
        if (!IsPsbName(name)) {
            Problem(statement, "SENSEG needs the segment's NAME");
            return;
        }
        psb_.pcbs.back().segments.push_back(Upper(name));
    }

    void Generate(const Statement& statement, const std::vector<Operand>& operands) {
        // Set before the operands are checked, so a bad one does not also bring the report of a
        // missing PSBGEN.
        generated_ = true;
        std::string name;
        if (NameOperand(statement, operands, "PSBNAME", name) && !name.empty()) psb_.name = name;
        if (const std::string* compatible = Find(operands, "CMPAT")) {
            const std::string value = Upper(*compatible);
            if (value != "YES" && value != "NO") Problem(statement, "CMPAT is YES or NO");
            // Any value but YES, a reported one included, means no I/O PCB.
            ioPcb_ = value == "YES";
        }
    }

    Psb psb_;
    std::vector<PsbProblem>& problems_;
    std::unordered_set<std::string> names_;  // of the PCBs so far
    bool generated_ = false;
    bool ioPcb_ = false;
};

bool IsNameCharacter(char c) {
    // Without ".", "/" and "\" in the set, neither ".." nor a path passes; quotes are missing too,
    // so a quoted operand is not a name.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '@' || c == '#' || c == '$' || c == '_' || c == '-';
}

}  // namespace

bool IsPsbName(std::string_view name) {
    // The empty test is needed because all_of is true for an empty range.
    return !name.empty() && name.size() <= kMaxNameLength && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

Psb ReadPsb(std::string_view text, const std::string& name, std::vector<PsbProblem>& problems) {
    PsbBuilder builder(name, problems);
    StatementReader reader(text, problems);
    int last = 1;
    while (const std::optional<Statement> statement = reader.Next()) {
        last = statement->line;
        // Nothing after END is read, not even for faults.
        if (!builder.Add(*statement)) break;
    }
    return builder.Finish(last);
}

}  // namespace ims
