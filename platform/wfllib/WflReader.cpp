/*
 * Turns the text of a WFL job into a CwflJob tree in two passes: a lexer cuts the whole text into
 * tokens, then a recursive-descent reader builds the nodes from them without going back. Names are
 * resolved while reading, through a stack of scopes, so a name must be declared before it is used;
 * GO labels are the exception and are checked at the end. Faults travel as exceptions to the
 * nearest guarded step, which notes a message and goes on behind the faulty part, so that one run
 * can find several. Both passes write to one message list, and a single message is enough to
 * withhold the job.
 */
#include "wfllib/WflReader.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

enum class Tok { Name, Number, String, Symbol, End };

// A character outside this list gets a message from the lexer. A listed one that fits no rule of
// the grammar where it stands, such as a lone "&", passes here and is reported by the reader.
constexpr const char* kSymbols = "();:,/=+-*<>^|#&.";
// Longer names would not fit the translation's PL/I names and lines.
constexpr std::size_t kMaxNameLength = 30;
// Statements and expressions nested deeper are refused: the reader and the
// analyses walk them recursively.
constexpr int kMaxNesting = 100;
// Operators in one expression (its parenthesised parts included): a chain
// such as A + B + ... is as deep as it is long for the analyses that walk it.
constexpr int kMaxOperators = 1000;

// The unit both passes share. Keywords are plain Name tokens, told apart by their text where the
// grammar asks for them, so no word is reserved in advance.
struct Token {
    // A token left at its defaults is the end mark, with empty text.
    Tok kind = Tok::End;
    std::string text;  // names upper-cased; strings with their quotes
    WflPosition at;
};

// Splits the text into tokens; "%" starts a comment up to the line's end.
class Lexer {
public:
    Lexer(const std::string& text, std::vector<WflMessage>& messages) : text_(text), messages_(messages) {}

    // Cuts the whole text at once. The list ends with one End token even for an empty text, and
    // the reader's Peek, Next and IsAt rely on that token being there.
    std::vector<Token> Tokens() {
        std::vector<Token> tokens;
        for (;;) {
            Skip();
            Token token;
            // Taken after Skip and before any Take, so it is the place of the token's first
            // character.
            token.at = {line_, column_};
            if (pos_ >= text_.size()) {
                tokens.push_back(token);
                return tokens;
            }
            const char c = text_[pos_];
            // The cast matters: the character functions are undefined for a negative char, which a
            // byte above 127 can be.
            if (std::isalpha(static_cast<unsigned char>(c))) {
                token.kind = Tok::Name;
                // Upper-casing here is what makes keywords and names match whatever case the job
                // is written in, since later comparisons are exact.
                while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                    token.text += char(std::toupper(static_cast<unsigned char>(Take())));
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                token.kind = Tok::Number;
                // Dots are taken wherever they stand in the number; Primary later calls a number
                // with a dot REAL. A letter ends it, so 12A becomes the number 12 and the name A.
                while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
                    token.text += Take();
            } else if (c == '"') {
                String(token);
            } else {
                token.kind = Tok::Symbol;
                token.text = Take();
                static const char* const kPairs[] = {":=", "<=", ">=", "<>", "^=", "||"};
                if (pos_ < text_.size())
                    for (const char* pair : kPairs)
                        if (token.text[0] == pair[0] && text_[pos_] == pair[1]) token.text += Take();
                // Kept as a token: the reader stops at it without a message
                // of its own.
                if (std::string_view(kSymbols).find(token.text[0]) == std::string_view::npos)
                    messages_.push_back({token.at.line, token.at.column, "unexpected character '" + token.text + "'"});
            }
            // Strings are exempt from the limit. A name of 30 characters passes and one of 31 is
            // reported, but its token is kept so that reading can go on and find further faults.
            if ((token.kind == Tok::Name || token.kind == Tok::Number) && token.text.size() > kMaxNameLength)
                messages_.push_back({token.at.line, token.at.column,
                                     "a name or number has at most " + std::to_string(kMaxNameLength) + " characters"});
            tokens.push_back(std::move(token));
        }
    }

private:
    // The one place that moves pos_, which keeps line_ and column_ in step with it. Code that
    // steps over text by other means would shift the position of every later message.
    char Take() {
        const char c = text_[pos_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }
    // The line end after a comment is left for the next turn, where it counts as white space and
    // Take advances the line.
    void Skip() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '%') {
                while (pos_ < text_.size() && text_[pos_] != '\n') Take();
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                Take();
            } else {
                return;
            }
        }
    }
    // A string "..." with "" for a quote inside; one the line ends first is
    // reported and taken as closed there.
    void String(Token& token) {
        token.kind = Tok::String;
        // The quotes stay in the text, and so do doubled ones: "A""B" is kept as its six
        // characters, not as the value A"B.
        token.text = Take();
        while (pos_ < text_.size() && text_[pos_] != '\n') {
            const char c = Take();
            token.text += c;
            if (c != '"') continue;
            // A quote directly after a quote belongs to the string. Without this look ahead the
            // string would end there and a second one would start.
            if (pos_ < text_.size() && text_[pos_] == '"') {
                token.text += Take();
                continue;
            }
            return;
        }
        // The message points at the opening quote. The added quote gives the token the same form
        // as a closed string.
        messages_.push_back({token.at.line, token.at.column, "string not closed on its line"});
        token.text += '"';
    }

    // Held by reference, so the text must outlive the lexer.
    const std::string& text_;
    std::vector<WflMessage>& messages_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

// A fault in the text: reported once, then the reader skips to the next ";".
struct SyntaxFault {
    WflPosition at;
    std::string text;
};

// A type keyword and the type it declares.
struct NamedType {
    const char* keyword;
    WflType type;
};
constexpr NamedType kTypeKeywords[] = {
    {"STRING", WflType::String}, {"INTEGER", WflType::Integer}, {"REAL", WflType::Real},
    {"BOOLEAN", WflType::Boolean}, {"FILE", WflType::File},
};

// Callers test whether a type was found, not its value: BOOLEAN has the value 0 and still counts
// as found.
std::optional<WflType> TypeKeyword(const Token& token) {
    if (token.kind != Tok::Name) return std::nullopt;
    for (const NamedType& row : kTypeKeywords)
        if (token.text == row.keyword) return row.type;
    return std::nullopt;
}

struct NamedOp {
    const char* text;
    int op;
};
// Binary operators by precedence level, loosest first; NOT binds looser
// than the comparisons.
constexpr std::size_t kNotLevel = 2;
// The index in this table is the level Binary works at, so A OR B AND C groups as A OR (B AND C).
// kNotLevel is the index of the comparison row and must move with it when a row is added before
// it.
const std::vector<std::vector<NamedOp>> kBinaryLevels = {
    {{"OR", wopOr}, {"IMP", wopImplies}, {"EQV", wopEquivalent}},
    {{"AND", wopAnd}},
    {{"=", wopEqual}, {"<>", wopNotEqual}, {"^=", wopNotEqual}, {"<", wopLess}, {"<=", wopNotGreater},
     {">", wopGreater}, {">=", wopNotLess}, {"EQL", wopEqualAlt}, {"NEQ", wopNotEqual}, {"LSS", wopLessAlt},
     {"GTR", wopGreaterAlt}, {"LEQ", wopNotGreater}, {"GEQ", wopNotLess}, {"IS", wopIs}, {"ISNT", wopIsnt}},
    {{"+", wopAdd}, {"-", wopSubtract}, {"CAT", wopConcat}, {"||", wopConcat}, {"ON", wopOn}},
    {{"*", wopMultiply}, {"/", wopDivide}, {"DIV", wopDiv}, {"MOD", wopMod}},
};

// The result types of the functions the analysis knows.
const std::map<std::string, WflType> kFunctionTypes = {
    {"DECIMAL", WflType::Integer}, {"INTEGER", WflType::Integer}, {"LENGTH", WflType::Integer},
    {"TAKE", WflType::String},     {"DROP", WflType::String},     {"HEX", WflType::Integer},
    {"OCTAL", WflType::Integer},   {"STRING", WflType::String},   {"ACCEPT", WflType::String},
    {"SYSTEM", WflType::String},   {"TIMEDATE", WflType::String},
};

// Gives the result type from the operator and, for arithmetic, the operand types; it refuses no
// combination. INTEGER / INTEGER gives REAL, a division with a STRING operand gives STRING, and
// DIV and MOD give INTEGER. Logical operators and comparisons fall to the default.
WflType BinaryType(int op, const CwflExpr& left, const CwflExpr& right) {
    switch (op) {
    case wopConcat:
    case wopOn:
        return WflType::String;
    case wopDivide:
        if (left.type == WflType::String || right.type == WflType::String) return WflType::String;
        return WflType::Real;
    case wopAdd:
    case wopSubtract:
    case wopMultiply:
        return left.type == WflType::Real || right.type == WflType::Real ? WflType::Real : WflType::Integer;
    case wopDiv:
    case wopMod:
        return WflType::Integer;
    default:
        return WflType::Boolean;
    }
}

// Reads one job; labels, GO targets and scopes are not reset, so a second job needs a new reader.
// The methods decide by the current token and at most one token ahead. Those that read a construct
// leave the position just behind it or throw SyntaxFault.
class Reader {
public:
    Reader(std::vector<Token> tokens, std::vector<WflMessage>& messages)
        : tokens_(std::move(tokens)), messages_(messages) {
        // Copies the positions the lexer has already complained about, so the lexer must have
        // finished before the reader is made.
        for (const WflMessage& m : messages_) reported_.emplace(m.line, m.column);
    }

    // Returns null when the text does not start with BEGIN JOB. After other faults it still
    // returns the tree it has, and ReadWflJob decides whether the caller gets it.
    std::unique_ptr<CwflJob> Job() {
        if (!Is("BEGIN") || !IsAt(1, "JOB")) {
            Report({Peek().at, "a job starts with BEGIN JOB"});
            return nullptr;
        }
        auto job = std::make_unique<CwflJob>(Peek().at);
        // Made before anything is read, because NoteDecision uses the list through job_ without
        // testing for null.
        job->decisions = std::make_unique<std::vector<std::unique_ptr<CDecision>>>();
        job_ = job.get();
        // The scope of the job's own names. Declare writes to the last scope, so one must exist
        // before the first parameter.
        scopes_.emplace_back();
        // A fault in the heading costs the rest of it up to the ";", and the declarations behind
        // it are still read.
        Guarded([&] {
            Next();
            Next();
            if (Peek().kind == Tok::Name && !Is("(")) job->title = Next().text;
            if (Accept("(")) {
                do job->parameters.push_back(Parameter(false));
                while (Accept(","));
                Expect(")");
            }
            Expect(";");
        });
        // Stands outside Guarded because Body guards each declaration and statement by itself.
        Body(job->declarations, job->statements);
        job->stop = Peek().at;
        Guarded([&] {
            Expect("END");
            Expect("JOB");
            // The job may close with "." or ";" or with neither.
            if (!Accept(".")) Accept(";");
            if (Peek().kind != Tok::End) throw SyntaxFault{Peek().at, "text after END JOB"};
        });
        // Waits until all statements are read, since a GO may name a label further down.
        ResolveGoTargets();
        return job;
    }

private:
    // Declarations, then statements, up to END (of the job or a block).
    void Body(std::vector<std::unique_ptr<CwflDeclaration>>& declarations,
              std::vector<std::unique_ptr<CwflStmt>>& statements) {
        while (Peek().kind != Tok::End && !Is("END") && (TypeKeyword(Peek()) || Is("SUBROUTINE")))
            Guarded([&] {
                Declaration(declarations);
                Expect(";");
            });
        // Each turn either passes a ";" or stops at END or the end of the text, after a fault too,
        // because Recover stops at the same places. This is what makes the loop end.
        while (Peek().kind != Tok::End && !Is("END"))
            Guarded([&] {
                // Tested here because a type keyword would otherwise be taken for the first word
                // of a simple statement and passed over in silence.
                if (TypeKeyword(Peek()) || Is("SUBROUTINE"))
                    throw SyntaxFault{Peek().at, "declarations come before the statements"};
                if (auto statement = Statement()) statements.push_back(std::move(statement));
                // The last statement before END needs no ";" behind it.
                if (!Is("END")) Expect(";");
            });
    }

    // Runs a step; a fault is reported and the reader goes on after the
    // next ";" of the same nesting (or before END).
    void Guarded(const std::function<void()>& step) {
        try {
            step();
        } catch (const SyntaxFault& fault) {
            // By now unwinding has closed the scopes and nesting levels opened inside the step and
            // cleared the expression flag, so reading goes on in the state the step began with.
            Report(fault);
            Recover();
        }
    }

    void Recover() {
        // Counts the BEGINs met since the fault. If the skipped text holds BEGIN A; B; END; the
        // inner ";" are passed at depth 1, END brings it back to 0 and the ";" behind it ends the
        // skip. An END met at depth 0 closes an enclosing construct and is left for its reader.
        int depth = 0;
        while (Peek().kind != Tok::End) {
            if (depth == 0 && Is(";")) {
                Next();
                return;
            }
            if (depth == 0 && Is("END")) return;
            if (Is("BEGIN")) ++depth;
            if (Is("END") && depth > 0) --depth;
            Next();
        }
    }

    // One message a position: a fault where the text was already found
    // wrong (an unexpected character, an earlier fault) is the same fault.
    void Report(const SyntaxFault& fault) {
        // Dropping the fault cannot let a faulty job through: a position is in the set only when a
        // message for it is already in the list.
        if (!reported_.emplace(fault.at.line, fault.at.column).second) return;
        messages_.push_back({fault.at.line, fault.at.column, fault.text});
    }

    // --- declarations ---

    std::unique_ptr<CwflDeclaration> Parameter(bool subroutine) {
        const Token at = Peek();
        const std::optional<WflType> type = TypeKeyword(at);
        // FILE is a type keyword but is refused for parameters of both jobs and subroutines.
        if (!type || *type == WflType::File) throw SyntaxFault{at.at, "a parameter needs a type: STRING, INTEGER, REAL or BOOLEAN"};
        Next();
        const Token name = ExpectName("a parameter name");
        auto parameter = std::make_unique<CwflDeclaration>(WflKind::ParameterDecl, at.at, name.text, *type);
        if (Accept("VALUE")) {
            if (!subroutine) throw SyntaxFault{Previous().at, "VALUE applies to subroutine parameters"};
            parameter->byValue = true;
        }
        // Goes to the innermost scope: the job's for a job parameter, the subroutine's own for the
        // others. It comes last so that a fault in the parameter cannot leave its name pointing at
        // a freed node.
        Declare(parameter.get(), name);
        return parameter;
    }

    void Declaration(std::vector<std::unique_ptr<CwflDeclaration>>& declarations) {
        const Token at = Peek();
        if (Accept("SUBROUTINE")) {
            declarations.push_back(Subroutine(at));
            return;
        }
        // Relies on Body having seen a type keyword or SUBROUTINE; otherwise the optional would be
        // empty here.
        const WflType type = *TypeKeyword(Next());
        // One keyword covers the whole list: INTEGER A := 1, B makes an InitializedDeclaration for
        // A and a Declaration for B.
        do {
            const Token name = ExpectName("a declared name");
            std::unique_ptr<CwflDeclaration> declaration;
            if (type == WflType::File) {
                declaration = std::make_unique<CwflDeclaration>(WflKind::FileDecl, name.at, name.text, type);
                // No decision is noted here even if the title holds an expression; Equation does
                // that when a task uses the file.
                if (Accept("=")) declaration->title = Title();
                if (Accept("(")) {
                    do declaration->attributes.push_back(Attribute());
                    while (Accept(","));
                    Expect(")");
                }
            } else {
                declaration = std::make_unique<CwflDeclaration>(WflKind::Declaration, name.at, name.text, type);
                if (Accept(":=")) {
                    // A node's kind is fixed when it is made, so the plain declaration is replaced
                    // rather than changed.
                    declaration = std::make_unique<CwflDeclaration>(WflKind::InitializedDeclaration, name.at,
                                                                    name.text, type);
                    declaration->initial = Expression();
                }
            }
            // Declared after its initial value or title has been read, so INTEGER A := A cannot
            // mean the new A: it finds an A further out or is a fault.
            Declare(declaration.get(), name);
            declarations.push_back(std::move(declaration));
        } while (Accept(","));
    }

    std::unique_ptr<CwflDeclaration> Subroutine(const Token& at) {
        const Token name = ExpectName("a subroutine name");
        auto routine = std::make_unique<CwflSubroutineDecl>(at.at, name.text);
        // Declared before the subroutine's scope opens. The name thus belongs to the enclosing
        // scope, and the body can call the subroutine itself.
        Declare(routine.get(), name);
        try {
            // Holds the parameters. A body that is a BEGIN block opens one more scope, so its
            // declarations may reuse a parameter's name.
            const Scope scope(*this);
            if (Accept("(")) {
                do routine->parameters.push_back(Parameter(true));
                while (Accept(","));
                Expect(")");
            }
            Expect(";");
            routine->body = Statement();
        } catch (const SyntaxFault&) {
            // Its name stays declared: it lives as long as the reader.
            abandoned_.push_back(std::move(routine));
            throw;
        }
        routine->stop = Previous().at;
        return routine;
    }

    void Declare(CwflDeclaration* declaration, const Token& name) {
        auto& scope = scopes_.back();
        // Looks at the innermost scope alone, so an inner declaration may hide an outer one. On a
        // duplicate the first declaration stays in force.
        if (!scope.emplace(name.text, declaration).second)
            throw SyntaxFault{name.at, name.text + " is declared twice"};
    }

    // Searches from the innermost scope outwards and returns null for an unknown name. Names must
    // be upper case, as the lexer delivers them.
    CwflDeclaration* Find(const std::string& name) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            if (const auto found = scope->find(name); found != scope->end()) return found->second;
        return nullptr;
    }

    std::unique_ptr<CwflNameAttr> Attribute() {
        const Token name = ExpectName("an attribute name");
        auto attribute = std::make_unique<CwflNameAttr>(name.at, name.text);
        Expect("=");
        // The attribute's name decides how the value is read: A/B is a path of two parts in a
        // title but a division in an expression.
        if (name.text == "TITLE" || name.text == "FILENAME") attribute->path = Title();
        else attribute->value = Expression();
        return attribute;
    }

    // --- titles ---

    std::unique_ptr<CwflPathName> Title() {
        auto path = std::make_unique<CwflPathName>(Peek().at);
        if (Accept("*")) path->asterisk = true;
        if (Accept("(")) {
            path->userCode = std::make_unique<WflTitlePart>(TitlePart());
            Expect(")");
        }
        path->parts.push_back(TitlePart());
        // A/B/= gives the parts A and B and sets trailingEquals. The "=" ends the path, so nothing
        // may follow it but ON and the family.
        while (Accept("/")) {
            if (Accept("=")) {
                path->trailingEquals = true;
                break;
            }
            path->parts.push_back(TitlePart());
        }
        if (Accept("ON")) path->family = std::make_unique<WflTitlePart>(TitlePart());
        path->stop = Previous().at;
        return path;
    }

    WflTitlePart TitlePart() {
        WflTitlePart part;
        if (Accept("#")) {
            if (Accept("(")) {
                part.expression = Expression();
                Expect(")");
            } else {
                // Primary rather than Expression, so that the "/" or ON after #NAME stays with the
                // title instead of being read as an operator. Inside #( ) both are operators.
                part.expression = Primary();
            }
            return part;
        }
        if (Peek().kind != Tok::Name && Peek().kind != Tok::Number)
            throw SyntaxFault{Peek().at, "a title part is a name, or #name, #\"text\" or #(expression)"};
        part.name = Next().text;
        return part;
    }

    // --- statements ---

    std::unique_ptr<CwflStmt> Statement() {
        // Nested statements and nested expressions draw on the same limit.
        const Nesting nesting(*this);
        std::vector<std::string> labels;
        // The assignment sign ":=" is a token of its own, so A := 1 is not mistaken for a label.
        // Several labels may stand before one statement.
        while (Peek().kind == Tok::Name && IsAt(1, ":")) {
            if (Find(Peek().text)) throw SyntaxFault{Peek().at, Peek().text + " is declared and cannot be a label"};
            labels.push_back(Next().text);
            Next();
        }
        std::unique_ptr<CwflStmt> statement = Unlabelled();
        if (statement) {
            for (const std::string& label : labels) {
                // Labels are one set for the whole job, whatever block they stand in. A repeat is
                // reported rather than thrown, because the statement has been read to its end and
                // nothing needs skipping.
                if (!labelled_.insert(label).second)
                    Report({statement->start, "label " + label + " is used twice"});
            }
            statement->labels = std::move(labels);
        }
        return statement;
    }

    // Chooses the statement by its first token; the order of the tests decides what a word means
    // when several would fit.
    std::unique_ptr<CwflStmt> Unlabelled() {
        const Token at = Peek();
        // Takes no token: the ";" or END is left for the caller, which expects it there.
        if (Is(";") || Is("END")) return std::make_unique<CwflStmt>(WflKind::Empty, at.at);
        // Comes before the keywords, so a variable that shares its name with one can still be
        // assigned to.
        if (at.kind == Tok::Name && IsAt(1, ":=")) return Assignment();
        if (Accept("IF")) {
            auto statement = std::make_unique<CwflIfStmt>(at.at);
            statement->condition = Condition();
            Expect("THEN");
            statement->thenStatement = Statement();
            // The inner statement gets the first chance at ELSE, so an ELSE belongs to the nearest
            // IF.
            if (Accept("ELSE")) statement->elseStatement = Statement();
            return Stopped(std::move(statement));
        }
        if (Accept("DO")) {
            auto statement = std::make_unique<CwflLoopStmt>(WflKind::Do, at.at);
            statement->body = Statement();
            Expect("UNTIL");
            statement->condition = Condition();
            return Stopped(std::move(statement));
        }
        if (Accept("WHILE")) {
            auto statement = std::make_unique<CwflLoopStmt>(WflKind::While, at.at);
            statement->condition = Condition();
            Expect("DO");
            statement->body = Statement();
            return Stopped(std::move(statement));
        }
        if (Accept("CASE")) return Case(at);
        if (Accept("GO")) {
            Accept("TO");
            const Token label = ExpectName("a label");
            auto statement = std::make_unique<CwflGoStmt>(at.at, label.text);
            // Kept with its position, so that a missing label can be reported at the GO that names
            // it.
            gotoTargets_.push_back(label);
            return Stopped(std::move(statement));
        }
        if (Accept("CALL")) return Call(at, ExpectName("a subroutine name"));
        if (at.kind == Tok::Name) {
            // A subroutine may be called without CALL. Its name wins over the keywords tested
            // below, but not over those tested above.
            if (const CwflDeclaration* declaration = Find(at.text); declaration && declaration->type == WflType::Subroutine)
                return Call(at, Next());
        }
        if (Accept("BEGIN")) {
            auto statement = std::make_unique<CwflCompoundStmt>(WflKind::Compound, at.at);
            {
                const Scope scope(*this);
                // Faults inside the block are handled there, so one bad statement does not cost
                // the whole block.
                Body(statement->declarations, statement->statements);
            }
            Expect("END");
            // Whether this is a block or a compound statement is known only once its contents have
            // been read.
            if (!statement->declarations.empty()) return Stopped(Reblock(std::move(statement)));
            return Stopped(std::move(statement));
        }
        for (const auto& [keyword, kind] : kTaskKeywords)
            if (Accept(keyword)) return Task(at, kind);
        if (Accept("DISPLAY")) {
            auto statement = std::make_unique<CwflExprStmt>(WflKind::Display, at.at);
            statement->expression = Expression();
            return Stopped(std::move(statement));
        }
        for (const auto& [keyword, kind] : kBareKeywords)
            if (Accept(keyword)) return Stopped(std::make_unique<CwflStmt>(kind, at.at));
        if (at.kind != Tok::Name) throw SyntaxFault{at.at, "a statement starts with a name"};
        // Any other statement: kept as a simple statement, its text passed over.
        auto statement = std::make_unique<CwflStmt>(WflKind::SimpleStmt, at.at);
        statement->keyword = at.text;
        int depth = 0;
        // A ";" or END inside parentheses does not end the statement; it ends at the first one
        // outside them.
        while (Peek().kind != Tok::End && (depth > 0 || (!Is(";") && !Is("END")))) {
            if (Is("(")) ++depth;
            if (Is(")") && depth > 0) --depth;
            Next();
        }
        return Stopped(std::move(statement));
    }

    // Moves the contents into a new node of kind Block, since the kind cannot be changed. Only the
    // start is carried over: Stopped sets the end and Statement adds the labels afterwards.
    static std::unique_ptr<CwflCompoundStmt> Reblock(std::unique_ptr<CwflCompoundStmt> compound) {
        auto block = std::make_unique<CwflCompoundStmt>(WflKind::Block, compound->start);
        block->declarations = std::move(compound->declarations);
        block->statements = std::move(compound->statements);
        return block;
    }

    // Marks the end of a statement at the start of its last token, so a bare STOP starts and stops
    // at the same place. Must be called right after that token has been taken.
    template <class T>
    std::unique_ptr<CwflStmt> Stopped(std::unique_ptr<T> statement) {
        statement->stop = Previous().at;
        return statement;
    }

    std::unique_ptr<CwflStmt> Assignment() {
        // The two tokens taken here are the name and ":=", which Unlabelled has already checked.
        const Token name = Next();
        Next();
        CwflDeclaration* declaration = Variable(name);
        auto statement = std::make_unique<CwflAssignStmt>(name.at);
        statement->target = std::make_unique<CwflVariable>(name.at, declaration);
        statement->source = Expression();
        return Stopped(std::move(statement));
    }

    std::unique_ptr<CwflStmt> Case(const Token& at) {
        auto statement = std::make_unique<CwflCaseStmt>(at.at);
        statement->selector = Expression();
        Expect("OF");
        Expect("BEGIN");
        while (!Is("END") && Peek().kind != Tok::End) {
            // Each item is guarded by itself, so a bad one is skipped and the items behind it are
            // still read.
            Guarded([&] {
                if (Is("ELSE")) {
                    Next();
                    Expect(":");
                    statement->otherwise = Statement();
                } else {
                    WflCaseItem item;
                    item.start = Peek().at;
                    Expect("(");
                    do item.values.push_back(Expression());
                    while (Accept(","));
                    Expect(")");
                    Expect(":");
                    item.statement = Statement();
                    // Added when complete, so a fault leaves no half-read item in the list.
                    statement->items.push_back(std::move(item));
                }
                if (!Is("END")) Expect(";");
            });
        }
        Expect("END");
        return Stopped(std::move(statement));
    }

    std::unique_ptr<CwflStmt> Call(const Token& at, const Token& name) {
        CwflDeclaration* declaration = Find(name.text);
        if (!declaration || declaration->type != WflType::Subroutine)
            throw SyntaxFault{name.at, name.text + " is not a subroutine"};
        // The cast holds because type Subroutine is given by CwflSubroutineDecl alone; no type
        // keyword yields it.
        auto* routine = static_cast<CwflSubroutineDecl*>(declaration);
        auto statement = std::make_unique<CwflRoutineCallStmt>(at.at, routine);
        if (Accept("(")) {
            do statement->arguments.push_back(Expression());
            while (Accept(","));
            Expect(")");
        }
        // Works for a call from inside the subroutine's own body too, as its parameters are read
        // before the body.
        if (statement->arguments.size() != routine->parameters.size())
            throw SyntaxFault{name.at, name.text + " takes " + std::to_string(routine->parameters.size()) + " arguments"};
        return Stopped(std::move(statement));
    }

    std::unique_ptr<CwflStmt> Task(const Token& at, WflKind kind) {
        auto statement = std::make_unique<CwflTaskStmt>(kind, at.at);
        statement->title = Title();
        // The title itself is the node of this decision, since it stands for what the task starts.
        NoteDecision(statement->title.get(), *statement->title);
        // The compiler's name is checked for being there but not kept in the tree.
        if (kind == WflKind::Compile && Accept("WITH")) ExpectName("a compiler name");
        if (Accept("(")) {
            if (!Is(")")) {
                // An omitted parameter keeps its place as an empty expression: (,5) gives an empty
                // one and 5, (5,) gives 5 and an empty one. With () the list stays empty.
                do statement->parameters.push_back(Is(",") || Is(")") ? std::make_unique<CwflExpr>(WflKind::Expr, Peek().at, WflType::None)
                                                                     : Expression());
                while (Accept(","));
            }
            Expect(")");
        }
        // Needs the look ahead: a ";" without FILE behind it ends the statement and is left for
        // the caller. Declarations cannot follow statements, so FILE can only start an equation
        // here.
        while (Is(";") && IsAt(1, "FILE")) {
            Next();
            statement->equations.push_back(Equation());
        }
        return Stopped(std::move(statement));
    }

    // FILE name [(TITLE = title, ...)]: the program's file, or a job's FILE.
    std::unique_ptr<CwflFileEquation> Equation() {
        const Token at = Next();
        const Token name = ExpectName("a file name");
        auto equation = std::make_unique<CwflFileEquation>(at.at);
        CwflDeclaration* declared = Find(name.text);
        if (declared && declared->type == WflType::File) {
            // The decision goes on the declaration, where the file's own title stands, not on this
            // equation.
            equation->file = declared;
            if (declared->title) NoteDecision(declared, *declared->title);
        } else {
            // Also the way for a name declared as something other than a file. The new declaration
            // enters no scope, so later statements cannot refer to it and a further equation with
            // that name makes its own.
            equation->ownFile = std::make_unique<CwflDeclaration>(WflKind::FileDecl, name.at, name.text, WflType::File);
            equation->file = equation->ownFile.get();
        }
        if (Accept("(")) {
            do equation->attributes.push_back(Attribute());
            while (Accept(","));
            Expect(")");
        }
        for (const auto& attribute : equation->attributes)
            if (attribute->path) NoteDecision(attribute.get(), *attribute->path);
        equation->stop = Previous().at;
        return equation;
    }

    void NoteDecision(const CwflNode* node, const CwflPathName& path) {
        // A/B is settled by the text and needs no decision; A/#B depends on a value and gets one.
        if (!path.IsStatic()) NoteDecision(node);
    }
    void NoteDecision(const CwflNode* node) {
        // One decision a node: a job FILE used by several tasks comes here each time but is listed
        // once. A new decision starts without values and unresolved.
        for (const auto& decision : *job_->decisions)
            if (decision->node == node) return;
        auto decision = std::make_unique<CDecision>();
        decision->node = node;
        job_->decisions->push_back(std::move(decision));
    }

    void ResolveGoTargets() {
        for (const Token& label : gotoTargets_)
            if (!labelled_.count(label.text)) Report({label.at, "no statement is labelled " + label.text});
    }

    // --- expressions ---

    std::unique_ptr<CwflExpr> Condition() {
        std::unique_ptr<CwflExpr> condition = Expression();
        // None is let through because it means the type is not known, as for a function missing
        // from kFunctionTypes.
        if (condition->type != WflType::Boolean && condition->type != WflType::None)
            throw SyntaxFault{condition->start, "a condition must be a BOOLEAN value"};
        return condition;
    }

    std::unique_ptr<CwflExpr> Expression() {
        // The outermost expression resets the operator count; those in parentheses or arguments
        // come here while the flag is set and add to the same count.
        if (!inExpression_) {
            operators_ = 0;
            inExpression_ = true;
            // Clears the flag on the way out, by return or by fault; it frees nothing. Left set,
            // the flag would make later expressions add to this one's count.
            const std::unique_ptr<bool, void (*)(bool*)> leave(&inExpression_, [](bool* flag) { *flag = false; });
            return Binary(0);
        }
        return Binary(0);
    }

    // Reads everything that binds at least as tightly as the given level, taking its operands from
    // the next level. Past the last level it comes to the unary operators.
    std::unique_ptr<CwflExpr> Binary(std::size_t level) {
        if (level == kBinaryLevels.size()) return Unary();
        // The operand is read at the comparison level again: NOT A = B means NOT (A = B), while
        // NOT A AND B means (NOT A) AND B.
        if (level == kNotLevel && Is("NOT")) {
            // A row of NOTs recurses here without reaching Unary, so it has to count its own
            // depth.
            const Nesting nesting(*this);
            const Token at = Next();
            CountOperator(at);
            return std::make_unique<CwflUnary>(at.at, WflType::Boolean, wopNot, Binary(level));
        }
        std::unique_ptr<CwflExpr> left = Binary(level + 1);
        for (;;) {
            const NamedOp* op = nullptr;
            for (const NamedOp& candidate : kBinaryLevels[level])
                if (Is(candidate.text)) op = &candidate;
            if (!op) return left;
            CountOperator(Next());
            std::unique_ptr<CwflExpr> right = Binary(level + 1);
            const WflType type = BinaryType(op->op, *left, *right);
            const WflPosition start = left->start;
            // The tree so far becomes the left operand, so A - B - C groups as (A - B) - C and the
            // tree grows deeper to the left with each operator.
            left = std::make_unique<CwflBinary>(start, type, op->op, std::move(left), std::move(right));
            left->stop = Previous().at;
        }
    }

    std::unique_ptr<CwflExpr> Unary() {
        // Parentheses and function arguments lead back here through Primary and Expression, so
        // this one count covers their depth as well as rows of signs.
        const Nesting nesting(*this);
        const Token at = Peek();
        if (Is("-") || Is("+") || Is("*")) CountOperator(at);
        if (Accept("-")) return std::make_unique<CwflUnary>(at.at, WflType::Integer, wopMinus, Unary());
        if (Accept("+")) return std::make_unique<CwflUnary>(at.at, WflType::Integer, wopPlus, Unary());
        if (Accept("*")) return std::make_unique<CwflUnary>(at.at, WflType::String, wopStar, Unary());
        return Primary();
    }

    std::unique_ptr<CwflExpr> Primary() {
        const Token at = Peek();
        switch (at.kind) {
        case Tok::Number:
            Next();
            return std::make_unique<CwflConst>(at.at, at.text.find('.') == std::string::npos ? WflType::Integer : WflType::Real,
                                               at.text);
        case Tok::String:
            Next();
            return std::make_unique<CwflConst>(at.at, WflType::String, at.text);
        case Tok::Name:
            break;
        default:
            // Parentheses make no node of their own; they show only in the shape of the tree.
            if (Accept("(")) {
                std::unique_ptr<CwflExpr> inner = Expression();
                Expect(")");
                return inner;
            }
            throw SyntaxFault{at.at, "an expression is expected"};
        }
        Next();
        if (at.text == "TRUE" || at.text == "FALSE") return std::make_unique<CwflConst>(at.at, WflType::Boolean, at.text);
        // An undeclared name before "(" is a function, whether known or not. A declared one is
        // read as a variable and the "(" is left for the caller.
        if (Is("(") && !Find(at.text)) {
            Next();
            auto call = std::make_unique<CwflFuncCall>(at.at, at.text);
            // A function not in the table keeps type None, which Condition accepts.
            if (const auto known = kFunctionTypes.find(at.text); known != kFunctionTypes.end()) call->type = known->second;
            if (!Is(")")) {
                do call->arguments.push_back(Expression());
                while (Accept(","));
            }
            Expect(")");
            call->stop = Previous().at;
            return call;
        }
        return std::make_unique<CwflVariable>(at.at, Variable(at));
    }

    void CountOperator(const Token& at) {
        // The 1000th operator still passes and the 1001st is the fault, reported at its own
        // position.
        if (++operators_ > kMaxOperators)
            throw SyntaxFault{at.at, "an expression has more than " + std::to_string(kMaxOperators) + " operators"};
    }

    // Finds a name used as a value or as the target of an assignment; it does not return null but
    // throws.
    CwflDeclaration* Variable(const Token& name) {
        CwflDeclaration* declaration = Find(name.text);
        if (!declaration) throw SyntaxFault{name.at, name.text + " is not declared"};
        if (declaration->type == WflType::Subroutine)
            throw SyntaxFault{name.at, name.text + " is a subroutine, not a value"};
        return declaration;
    }

    // A scope of names while it lives.
    class Scope {
    public:
        explicit Scope(Reader& reader) : reader_(reader) { reader_.scopes_.emplace_back(); }
        // Runs during a fault too, so names of an abandoned block do not leak into the text read
        // after it.
        ~Scope() { reader_.scopes_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Reader& reader_;
    };

    // One level of nesting while it lives; a fault past the limit.
    class Nesting {
    public:
        explicit Nesting(Reader& reader) : reader_(reader) {
            if (++reader_.depth_ > kMaxNesting) {
                // Undone by hand, because a destructor does not run for an object whose
                // constructor threw. Otherwise each such fault would use up one level for good.
                --reader_.depth_;
                throw SyntaxFault{reader_.Peek().at, "nested more than " + std::to_string(kMaxNesting) + " deep"};
            }
        }
        ~Nesting() { --reader_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Reader& reader_;
    };

    // --- tokens ---

    const Token& Peek() const { return tokens_[pos_]; }
    // The token last taken, or the first one when none has been.
    const Token& Previous() const { return tokens_[pos_ ? pos_ - 1 : 0]; }
    bool IsAt(std::size_t ahead, const char* text) const {
        // Looking past the end lands on the End token, which matches no text.
        const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[at].kind != Tok::String && tokens_[at].kind != Tok::End && tokens_[at].text == text;
    }
    bool Is(const char* text) const { return IsAt(0, text); }
    const Token& Next() {
        const Token& token = tokens_[pos_];
        // Stays on the End token, so reading on at the end of the text is harmless. The reference
        // returned remains valid because the token list does not change once the reader is made.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return token;
    }
    // Takes the token if it matches and otherwise leaves the position alone, which lets callers
    // try one word after another.
    bool Accept(const char* text) {
        if (!Is(text)) return false;
        Next();
        return true;
    }
    void Expect(const char* text) {
        if (!Accept(text)) throw SyntaxFault{Peek().at, std::string(text) + " expected" + Found()};
    }
    const Token& ExpectName(const char* what) {
        if (Peek().kind != Tok::Name) throw SyntaxFault{Peek().at, std::string(what) + " expected" + Found()};
        return Next();
    }
    std::string Found() const {
        return Peek().kind == Tok::End ? " at the end of the text" : " before " + Peek().text;
    }

    static constexpr std::pair<const char*, WflKind> kTaskKeywords[] = {
        {"RUN", WflKind::Run}, {"START", WflKind::Start}, {"COMPILE", WflKind::Compile}, {"BIND", WflKind::Bind}};
    static constexpr std::pair<const char*, WflKind> kBareKeywords[] = {
        {"RETURN", WflKind::Return}, {"STOP", WflKind::Stop}, {"ABORT", WflKind::Abort}};

    // Holds at least the End token, so Peek needs no test.
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::vector<WflMessage>& messages_;
    std::set<std::pair<int, int>> reported_;  // line and column of each message
    // Open levels of Nesting: statements, NOTs and unary operands together.
    int depth_ = 0;
    int operators_ = 0;  // in the outermost expression being read
    bool inExpression_ = false;
    CwflJob* job_ = nullptr;
    // Innermost last. The pointers own nothing: the nodes belong to the tree being built or to
    // abandoned_.
    std::vector<std::map<std::string, CwflDeclaration*>> scopes_;
    std::set<std::string> labelled_;
    std::vector<Token> gotoTargets_;
    // Declarations of a subroutine left by a fault, kept while names in the
    // scopes refer to them.
    std::vector<std::unique_ptr<CwflDeclaration>> abandoned_;
};

}  // namespace

// The caller gets either a job and no messages or messages and no job.
WflReadResult ReadWflJob(const std::string& text) {
    WflReadResult result;
    std::vector<Token> tokens = Lexer(text, result.messages).Tokens();
    result.job = Reader(std::move(tokens), result.messages).Job();
    // A job with faults may refer to declarations the reader dropped.
    if (!result.messages.empty()) result.job.reset();
    // Lexer messages come first for the whole text and those on GO labels last, so sorting is
    // needed to bring them into the order of the text.
    std::stable_sort(result.messages.begin(), result.messages.end(), [](const WflMessage& a, const WflMessage& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return result;
}
