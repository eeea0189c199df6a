/*
 * Walks a job tree once and writes it as PL/I source, noting on the way each PUT item that holds a
 * title or file name it cannot write as a constant. Translator does the walk: declarations come
 * first, then the assignments of computed initial values, then the statements, all appended as
 * text to one PliLines. Expressions come back as PL/I text with a flag telling whether they are
 * constant, and Put turns items without that flag into pending questions. A question names its PUT
 * by line and its item by position, so the line numbers PliLines hands out and the order of items
 * in a PUT must match the final text. Decisions are looked up by tree node and belong to the job,
 * which the translation extends.
 */
#include "PLIRules/WFL/WflTranslator.h"

#include "PliEval/WflPaths.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace {

// --- text of the PL/I program ---

constexpr int kLeftMargin = 2;
// Last column a line may fill. Add compares prefix and text together against it, so a line of
// exactly 72 characters is not broken.
constexpr int kRightMargin = 72;
// Caps the leading blanks at 31, or 34 on a continuation line, so the subtraction that gives the
// room for text cannot go below zero at any nesting depth.
constexpr int kMaxIndent = 30;
constexpr std::size_t kLiteralPiece = 40;  // a longer literal is written as a concatenation

// The program's lines; a statement longer than the margins continues on the
// next lines, broken at a blank outside quotes and comments.
class PliLines {
public:
    // Appends the statement; returns the number (from 1) of its first line.
    int Add(int indent, const std::string& statement) {
        // One blank for the left margin plus the indent: indent 0 starts in column 2, indent 3 in
        // column 5, and anything above 30 starts where 30 does.
        const std::string lead(std::size_t(kLeftMargin - 1 + std::min(indent, kMaxIndent)), ' ');
        // Taken before anything is appended. Continuation lines count as lines too, so the number
        // is the real line in Text(), as long as the statement itself holds no line break.
        const int first = int(lines_.size()) + 1;
        std::string rest = statement;
        std::string prefix = lead;
        while (int(prefix.size() + rest.size()) > kRightMargin) {
            const std::size_t room = std::size_t(kRightMargin) - prefix.size();
            const std::size_t cut = BreakBefore(rest, room);
            // With no blank to break at, the rest goes out as one line whatever its length.
            // Stopping at 0 as well avoids writing a line that holds only the prefix.
            if (cut == 0 || cut == std::string::npos) break;
            lines_.push_back(prefix + rest.substr(0, cut));
            // The blank at the cut is dropped, since the line end separates the words. The rest
            // therefore starts outside quotes and comments, which is the state BreakBefore assumes
            // at its start.
            rest = rest.substr(cut + 1);
            prefix = lead + "   ";
        }
        lines_.push_back(prefix + rest);
        return first;
    }
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines_) text += line + "\n";
        return text;
    }

private:
    // The last blank outside quotes and comments within `room` characters.
    static std::size_t BreakBefore(const std::string& text, std::size_t room) {
        std::size_t best = std::string::npos;
        bool quoted = false, comment = false;
        // The position equal to `room` is included because the blank there is not written: the
        // text before it fills the line exactly.
        for (std::size_t i = 0; i < text.size() && i <= room; ++i) {
            // A doubled quote inside a literal flips the state twice and so leaves it unchanged.
            // Quotes inside a comment are ignored, as are comment marks inside a literal.
            if (!comment && text[i] == '\'') quoted = !quoted;
            if (!quoted && text.compare(i, 2, "/*") == 0) comment = true;
            if (!quoted && comment && text.compare(i, 2, "*/") == 0) comment = false;
            if (!quoted && !comment && text[i] == ' ') best = i;
        }
        return best;
    }
    std::vector<std::string> lines_;
};

// The search resumes behind the inserted text, so doubling a quote does not find its own result
// again. `from` must not be empty.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The end of the piece of `value` from `at`: at most kLiteralPiece bytes,
// never inside a UTF-8 sequence.
std::size_t PieceEnd(const std::string& value, std::size_t at) {
    // Steps back while the cut would fall before a UTF-8 continuation byte: a two-byte character
    // at bytes 39 and 40 moves the end from 40 to 39. At least one byte is kept, so the loop in
    // PliLiteral advances even over malformed text.
    std::size_t end = std::min(value.size(), at + kLiteralPiece);
    while (end < value.size() && end > at + 1 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    return end;
}

// A PL/I literal of a value, long values as a concatenation of pieces.
std::string PliLiteral(const std::string& value) {
    // The loop below writes nothing for an empty value, so the empty literal is produced here.
    if (value.empty()) return "''";
    std::string text;
    int pieces = 0;
    for (std::size_t at = 0, end; at < value.size(); at = end, ++pieces) {
        // Cutting comes before the doubling of quotes, so a doubled quote is not split over two
        // pieces. A value of 90 plain characters becomes pieces of 40, 40 and 10.
        end = PieceEnd(value, at);
        text += (pieces ? " || '" : "'") + Replace(value.substr(at, end - at), "'", "''") + "'";
    }
    // The parentheses let a concatenation stand as a single operand wherever a simple literal
    // could.
    return pieces > 1 ? "(" + text + ")" : text;
}

// The PL/I name of a job's name: a "#" added, so that no name of the job
// meets a name of the translation (SYSPRINT, the built-in functions).
std::string PliName(const std::string& name) { return name + "#"; }

// --- types ---

struct PliTypeRow {
    WflType type;
    const char* declared;
    // Start value of a variable the job declares without one, or whose own initial value is
    // assigned later, at the start of the block.
    const char* initial;
    const char* unknown;  // the function that stands for a value the job cannot know
};
// PliType falls back to the second row by position, so Integer has to stay there. String and File
// share one function, which is why Translate leaves File out when it declares the functions.
const PliTypeRow kPliTypes[] = {
    {WflType::Boolean, "BIT(1)", "'0'B", "WFL#BIT"},
    {WflType::Integer, "FIXED BINARY(31)", "0", "WFL#FIXED"},
    {WflType::Real, "FLOAT BINARY(53)", "0", "WFL#FLOAT"},
    {WflType::String, "CHARACTER(256) VARYING", "''", "WFL#CHAR"},
    {WflType::File, "CHARACTER(256) VARYING", "''", "WFL#CHAR"},
};

// Types the table does not name are translated as integers.
const PliTypeRow& PliType(WflType type) {
    for (const PliTypeRow& row : kPliTypes)
        if (row.type == type) return row;
    return kPliTypes[1];
}

std::string UnknownValue(WflType type, const std::string& comment) {
    std::string text = std::string(PliType(type).unknown) + "()";
    if (!comment.empty()) text += " /* " + Replace(comment, "*/", "* /") + " */";
    return text;
}

// --- operators ---

struct OperatorForm {
    int code;
    const char* form;  // %L the left operand, %R the right one
};
// Operands are pasted in as text, so each form brings its own parentheses or is a function call;
// otherwise PL/I precedence could regroup nested operators. Implication becomes "not left, or
// right", which is false only for a true left and a false right.
constexpr OperatorForm kBinaryForms[] = {
    {wopAdd, "(%L + %R)"},          {wopSubtract, "(%L - %R)"},   {wopMultiply, "(%L * %R)"},
    {wopDivide, "(%L / %R)"},       {wopDiv, "TRUNC(%L / %R)"},   {wopMod, "MOD(%L, %R)"},
    {wopAnd, "(%L & %R)"},          {wopConcat, "(%L || %R)"},    {wopOn, "(%L || ' ON ' || %R)"},
    {wopOr, "(%L | %R)"},           {wopEqual, "(%L = %R)"},      {wopImplies, "(^%L | %R)"},
    {wopLess, "(%L < %R)"},         {wopNotGreater, "(%L <= %R)"}, {wopGreater, "(%L > %R)"},
    {wopNotLess, "(%L >= %R)"},     {wopEqualAlt, "(%L = %R)"},   {wopNotEqual, "(%L ^= %R)"},
    {wopLessAlt, "(%L < %R)"},      {wopGreaterAlt, "(%L > %R)"}, {wopEquivalent, "(%L = %R)"},
};
// A division of strings joins two title texts.
constexpr const char* kPathJoin = "(%L || '/' || %R)";

// Inserted operands are not scanned again, so a literal containing "%R" passes through unchanged.
// A percent sign in the form that L or R does not follow is copied.
std::string Fill(const char* form, const std::string& left, const std::string& right) {
    std::string text;
    for (const char* c = form; *c; ++c) {
        if (c[0] == '%' && (c[1] == 'L' || c[1] == 'R')) {
            text += c[1] == 'L' ? left : right;
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

// Indexed directly by the operator code, so the order is part of the meaning: 0 is not, 1 plus, 2
// minus, 3 puts an asterisk before a text. Expr checks the range first.
constexpr const char* kUnaryForms[] = {"^%L", "+%L", "-%L", "('*' || %L)"};  // by code

// --- the translation ---

struct PutItem {
    std::string text;
    const CwflNode* spawnAt = nullptr;  // a decision's node when the item is not a constant
    // Read only when spawnAt is set; plain items keep the default.
    ResolutionKind kind = ResolutionKind::RunTitle;
};

struct Value {
    std::string text;
    // Decides whether a decision is needed and whether a declaration can use INITIAL. An
    // expression of constants such as 2 + 3 is not marked constant; working it out is left to the
    // propagation.
    bool constant = false;
};

const char* CommentOf(WflKind kind) {
    switch (kind) {
    case WflKind::Run: return "wflRunStmt";
    case WflKind::Start: return "wflStartStmt";
    case WflKind::Compile: return "wflCompileStmt";
    case WflKind::Bind: return "wflBindStmt";
    case WflKind::Display: return "wflDisplayStmt";
    default: return "wflSimpleStmt";
    }
}

// Serves a single translation: Translate moves the result out at its end. The job must outlive the
// object, as it is held by reference and new decisions are appended to it.
class Translator {
public:
    explicit Translator(CwflJob& job) : job_(job) {
        // Spawn appends to this list without checking, so it has to exist before the walk starts.
        if (!job_.decisions) job_.decisions = std::make_unique<std::vector<std::unique_ptr<CDecision>>>();
        // Lets a job that already has decisions keep them: a node found here gets its old decision
        // back. The pointers stay valid while the list grows, because the vector moves its
        // unique_ptrs and not the decisions they own.
        for (const auto& decision : *job_.decisions) decisions_.emplace(decision->node, decision.get());
    }

    WflTranslation Translate() {
        const std::string name = job_.title.empty() ? "JOB_MAIN" : PliName(job_.title);
        lines_.Add(0, "/* WFL job " + (job_.title.empty() ? std::string("without a title") : job_.title) +
                          ", translated for analysis */");
        lines_.Add(0, name + ": PROCEDURE OPTIONS(MAIN);");
        lines_.Add(kStep, "DECLARE SYSPRINT FILE STREAM OUTPUT PRINT;");
        // File is skipped because its function is the one String already has; declaring it twice
        // would be a conflict in the program.
        for (const PliTypeRow& row : kPliTypes)
            if (row.type != WflType::File)
                lines_.Add(kStep, "DECLARE " + std::string(row.unknown) + " ENTRY RETURNS(" + row.declared + ");");
        // Parameters get no default INITIAL, since their values come from outside; a default would
        // look to the propagation like a value the job had set.
        for (const auto& parameter : job_.parameters) Declare(*parameter, kStep, false);
        std::vector<const CwflDeclaration*> initials;
        Declarations(job_.declarations, kStep, initials);
        Initials(initials, kStep);
        for (const auto& statement : job_.statements) Statement(*statement, kStep);
        lines_.Add(0, "END " + name + ";");
        result_.text = lines_.Text();
        // The result is a member, so without the move the whole text and the pending list would be
        // copied.
        return std::move(result_);
    }

private:
    static constexpr int kStep = 3;

    // --- declarations ---

    void Declarations(const std::vector<std::unique_ptr<CwflDeclaration>>& declarations, int indent,
                      std::vector<const CwflDeclaration*>& initials) {
        for (const auto& declaration : declarations) {
            // A routine is written where it is declared, as a procedure nested in the current
            // block, so the variables of that block are visible to it.
            if (auto* routine = dynamic_cast<const CwflSubroutineDecl*>(declaration.get())) {
                Subroutine(*routine, indent);
                continue;
            }
            if (declaration->initial) {
                const Value initial = Expr(declaration->initial.get());
                // The text made here is thrown away; Initials translates the expression again once
                // all declarations of the block are out. With A = 5 and B = A + 1, A# gets
                // INITIAL(5), while B# gets INITIAL(0) and later the assignment "B# = (A# + 1);".
                if (!initial.constant) {
                    Declare(*declaration, indent, true);
                    initials.push_back(declaration.get());
                    continue;
                }
                lines_.Add(indent, "DECLARE " + PliName(declaration->name) + " " + PliType(declaration->type).declared +
                                       " INITIAL(" + initial.text + ");");
                continue;
            }
            Declare(*declaration, indent, true);
        }
    }

    // An initial value that is not a constant is assigned where the block
    // starts, in declaration order, so the propagation follows it.
    void Initials(const std::vector<const CwflDeclaration*>& initials, int indent) {
        for (const CwflDeclaration* declaration : initials)
            lines_.Add(indent, PliName(declaration->name) + " = " + Expr(declaration->initial.get()).text + ";");
    }

    // `initial` asks for the default of the type and has no effect on a file. A file is a
    // character variable whose value is its title, set only when that title is known in full;
    // without INITIAL nothing is claimed about it.
    void Declare(const CwflDeclaration& declaration, int indent, bool initial) {
        std::string text = "DECLARE " + PliName(declaration.name) + " " + PliType(declaration.type).declared;
        if (declaration.type == WflType::File) {
            const std::string title = CanonifyWFLPath(FileTitleText(declaration));
            if (!title.empty()) text += " INITIAL(" + PliLiteral(title) + ")";
        } else if (initial) {
            text += std::string(" INITIAL(") + PliType(declaration.type).initial + ")";
        }
        lines_.Add(indent, text + ";");
    }

    // A file's own title, else its TITLE or FILENAME attribute, when static.
    static std::string FileTitleText(const CwflDeclaration& file) {
        // The file's own title settles the matter even when it is computed: the result is then
        // empty and the attributes are not consulted.
        if (file.title) return StaticPathText(file.title.get());
        // The first TITLE or FILENAME attribute with a path decides in the same way, and a
        // computed one also gives an empty text.
        for (const auto& attribute : file.attributes)
            if ((attribute->name == "TITLE" || attribute->name == "FILENAME") && attribute->path)
                return StaticPathText(attribute->path.get());
        return {};
    }

    void Subroutine(const CwflSubroutineDecl& routine, int indent) {
        std::string head = PliName(routine.name) + ": PROCEDURE";
        for (std::size_t i = 0; i < routine.parameters.size(); ++i)
            head += (i ? ", " : "(") + PliName(routine.parameters[i]->name) + (i + 1 == routine.parameters.size() ? ")" : "");
        lines_.Add(indent, head + ";");
        for (const auto& parameter : routine.parameters) Declare(*parameter, indent + kStep, false);
        // An unlabelled compound body is unfolded straight into the procedure, so its declarations
        // become the procedure's own instead of those of an inner BEGIN block. A labelled body
        // goes through Statement, which writes the labels a GO TO may need.
        if (auto* body = dynamic_cast<const CwflCompoundStmt*>(routine.body.get()); body && body->labels.empty()) {
            std::vector<const CwflDeclaration*> initials;
            Declarations(body->declarations, indent + kStep, initials);
            Initials(initials, indent + kStep);
            for (const auto& statement : body->statements) Statement(*statement, indent + kStep);
        } else if (routine.body) {
            Statement(*routine.body, indent + kStep);
        }
        lines_.Add(indent, "END " + PliName(routine.name) + ";");
    }

    // --- statements ---

    static std::string Labels(const CwflStmt& statement) {
        std::string text;
        for (const std::string& label : statement.labels) text += PliName(label) + ": ";
        return text;
    }

    // A nested statement as the body of a DO group.
    void Group(const std::string& head, const CwflStmt* body, int indent) {
        lines_.Add(indent, head + " DO;");
        // A missing body leaves an empty group, which is still a valid THEN, ELSE or WHEN unit.
        if (body) Statement(*body, indent + kStep);
        lines_.Add(indent, "END;");
    }

    void Statement(const CwflStmt& statement, int indent) {
        const std::string labels = Labels(statement);
        switch (statement.Kind()) {
        case WflKind::If: {
            const auto& s = static_cast<const CwflIfStmt&>(statement);
            Group(labels + "IF " + Expr(s.condition.get()).text + " THEN", s.thenStatement.get(), indent);
            // Has to follow the THEN group directly, as PL/I ties ELSE to the IF just before it.
            if (s.elseStatement) Group("ELSE", s.elseStatement.get(), indent);
            return;
        }
        case WflKind::Do:
        case WflKind::While: {
            const auto& s = static_cast<const CwflLoopStmt&>(statement);
            // UNTIL tests after the body, so the body runs at least once; WHILE tests before it
            // and may skip the body. The propagation depends on this difference.
            const char* test = statement.Kind() == WflKind::Do ? "UNTIL" : "WHILE";
            lines_.Add(indent, labels + "DO " + test + "(" + Expr(s.condition.get()).text + ");");
            if (s.body) Statement(*s.body, indent + kStep);
            lines_.Add(indent, "END;");
            return;
        }
        case WflKind::Compound:
        case WflKind::Block: {
            const auto& s = static_cast<const CwflCompoundStmt&>(statement);
            // A group without declarations stays in its procedure's flow.
            lines_.Add(indent, labels + (s.declarations.empty() ? "DO;" : "BEGIN;"));
            // Each block collects its own list, so the assignments land inside the block where the
            // variables exist and are repeated whenever the block is entered.
            std::vector<const CwflDeclaration*> initials;
            Declarations(s.declarations, indent + kStep, initials);
            Initials(initials, indent + kStep);
            for (const auto& inner : s.statements) Statement(*inner, indent + kStep);
            lines_.Add(indent, "END;");
            return;
        }
        case WflKind::Case: Case(static_cast<const CwflCaseStmt&>(statement), labels, indent); return;
        case WflKind::Go:
            lines_.Add(indent, labels + "GO TO " + PliName(static_cast<const CwflGoStmt&>(statement).label) + ";");
            return;
        case WflKind::Return: lines_.Add(indent, labels + "RETURN;"); return;
        case WflKind::Stop:
        case WflKind::Abort: lines_.Add(indent, labels + "STOP;"); return;
        case WflKind::Assign: {
            const auto& s = static_cast<const CwflAssignStmt&>(statement);
            lines_.Add(indent, labels + PliName(s.target->declaration->name) + " = " + Expr(s.source.get()).text + ";");
            return;
        }
        case WflKind::RoutineCall: Call(static_cast<const CwflRoutineCallStmt&>(statement), labels, indent); return;
        case WflKind::Run:
        case WflKind::Start:
        case WflKind::Compile:
        case WflKind::Bind: Task(static_cast<const CwflTaskStmt&>(statement), labels, indent); return;
        case WflKind::Display:
            // The item carries no node, so a displayed text raises no question even when it is
            // computed.
            Put(labels, statement.Kind(), {{Expr(static_cast<const CwflExprStmt&>(statement).expression.get()).text}},
                indent);
            return;
        // Without items this becomes PUT SKIP, which keeps a statement in place for any labels and
        // for the control flow.
        case WflKind::SimpleStmt: Put(labels, statement.Kind(), {}, indent); return;
        case WflKind::Empty: lines_.Add(indent, labels + ";"); return;
        default: lines_.Add(indent, labels + "/* unknown */ ;"); return;
        }
    }

    void Case(const CwflCaseStmt& statement, const std::string& labels, int indent) {
        // The selector text is repeated in every comparison, because SELECT is written without an
        // expression and each WHEN holds full conditions. Values 1 and 2 for X give "WHEN ((X# =
        // 1), (X# = 2)) DO;", where one true condition is enough.
        const std::string selector = Expr(statement.selector.get()).text;
        lines_.Add(indent, labels + "SELECT;");
        for (const WflCaseItem& item : statement.items) {
            std::string conditions;
            for (const auto& value : item.values)
                conditions += (conditions.empty() ? "" : ", ") + std::string("(") + selector + " = " +
                              Expr(value.get()).text + ")";
            Group("WHEN (" + conditions + ")", item.statement.get(), indent + kStep);
        }
        // Without OTHERWISE a value no item names would raise ERROR: the job
        // goes on.
        if (statement.otherwise) Group("OTHERWISE", statement.otherwise.get(), indent + kStep);
        else lines_.Add(indent + kStep, "OTHERWISE;");
        lines_.Add(indent, "END;");
    }

    void Call(const CwflRoutineCallStmt& statement, const std::string& labels, int indent) {
        std::string text = labels + "CALL " + PliName(statement.routine->name);
        for (std::size_t i = 0; i < statement.arguments.size(); ++i) {
            // An argument that is not by value stays as it is, so a plain variable can be passed
            // by reference and assignments in the routine reach the caller.
            std::string argument = Expr(statement.arguments[i].get()).text;
            // A parameter passed by value gets a copy: the argument in
            // parentheses is a dummy argument.
            if (i < statement.routine->parameters.size() && statement.routine->parameters[i]->byValue)
                argument = "(" + argument + ")";
            text += (i ? ", " : "(") + argument;
        }
        if (!statement.arguments.empty()) text += ")";
        lines_.Add(indent, text + ";");
    }

    void Task(const CwflTaskStmt& statement, const std::string& labels, int indent) {
        // The order is fixed, since an item's index is how a question refers to it. A title, one
        // parameter and one file equation with a title give 0 title, 1 parameter, 2 "&FILE:", 3
        // file name, 4 file title.
        std::vector<PutItem> items;
        const Value title = Path(statement.title.get());
        // The title node is both the mark that a decision is needed and the key it is found under.
        // A missing title is an empty constant and asks nothing.
        items.push_back({title.text, title.constant ? nullptr : statement.title.get(),
                         statement.Kind() == WflKind::Start ? ResolutionKind::StartTitle : ResolutionKind::RunTitle});
        for (const auto& parameter : statement.parameters)
            if (parameter->Kind() != WflKind::Expr) items.push_back({Expr(parameter.get()).text});
        for (const auto& equation : statement.equations) FileEquation(*equation, items);
        Put(labels, statement.Kind(), items, indent);
    }

    void FileEquation(const CwflFileEquation& equation, std::vector<PutItem>& items) {
        const CwflDeclaration& file = *equation.file;
        if (file.type != WflType::File) return;
        // The file is known by its title when it has one, otherwise by its declared name, which is
        // constant and needs no decision.
        const Value name = file.title ? Path(file.title.get()) : Value{PliLiteral(file.name), true};
        items.push_back({PliLiteral("&FILE:")});
        // The declaration is the key for the name and the attribute the key for the title below,
        // so the two questions of one equation do not share a decision.
        items.push_back({name.text, name.constant ? nullptr : &file, ResolutionKind::FileName});
        for (const auto& attribute : equation.attributes) {
            // An attribute bearing the file's own name counts as a title too. The first match ends
            // the loop, so an equation adds at most one title item.
            if (attribute->name != "TITLE" && attribute->name != "FILENAME" && attribute->name != file.name) continue;
            const Value title = attribute->path ? Path(attribute->path.get()) : Expr(attribute->value.get());
            items.push_back({title.text, title.constant ? nullptr : attribute.get(), ResolutionKind::FileTitle});
            break;
        }
    }

    void Put(const std::string& labels, WflKind kind, const std::vector<PutItem>& items, int indent) {
        std::string list;
        for (const PutItem& item : items) list += (list.empty() ? "" : ", ") + item.text;
        const std::string text = labels + "/* " + CommentOf(kind) + " */ PUT " +
                                 (items.empty() ? std::string("SKIP") : "LIST(" + list + ")") + ";";
        const int line = lines_.Add(indent, text);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].spawnAt) Spawn(items[i].spawnAt, items[i].kind, line, int(i));
    }

    void Spawn(const CwflNode* node, ResolutionKind kind, int line, int item) {
        CDecision* decision = nullptr;
        // A decision already held for this node is used again, so analysing a job a second time
        // adds questions to it rather than a duplicate decision.
        if (const auto found = decisions_.find(node); found != decisions_.end()) {
            decision = found->second;
        } else {
            auto made = std::make_unique<CDecision>();
            made->node = node;
            decision = made.get();
            job_.decisions->push_back(std::move(made));
            // Prints the low 32 bits of the address as eight hex digits; this is a trace mark that
            // can differ from run to run.
            std::printf("NOTE: Spawning decision %08" PRIXPTR "\n", reinterpret_cast<std::uintptr_t>(decision) & 0xFFFFFFFFu);
        }
        result_.pending.push_back({kind, decision, line, item});
    }

    // --- expressions ---

    Value Expr(const CwflExpr* node) {
        // A missing expression is taken as an unknown integer, so callers need no null check of
        // their own.
        if (!node) return {UnknownValue(WflType::Integer, ""), false};
        switch (node->Kind()) {
        case WflKind::Variable: return {PliName(static_cast<const CwflVariable*>(node)->declaration->name), false};
        case WflKind::Const: return Constant(*static_cast<const CwflConst*>(node));
        case WflKind::Binary: {
            const auto* binary = static_cast<const CwflBinary*>(node);
            const Value left = Expr(binary->left.get()), right = Expr(binary->right.get());
            // Only the division looks at this: with a string on either side it joins two title
            // texts instead of dividing numbers.
            const bool strings = binary->type == WflType::String || binary->left->type == WflType::String ||
                                 binary->right->type == WflType::String;
            std::string text = TranslateBinaryCode(binary->op, left.text, right.text, strings);
            // An operator without a form gives up both operands and becomes any value of the
            // result type, so the program still parses and the propagation draws no false
            // conclusion.
            if (text.empty()) text = UnknownValue(binary->type, binary->op == wopIs || binary->op == wopIsnt
                                                                    ? "IS/ISNT"
                                                                    : "operator " + std::to_string(binary->op));
            return {text, false};
        }
        case WflKind::Unary: {
            const auto* unary = static_cast<const CwflUnary*>(node);
            const Value operand = Expr(unary->operand.get());
            if (unary->op < 0 || unary->op >= int(std::size(kUnaryForms)))
                return {UnknownValue(unary->type, "operator " + std::to_string(unary->op)), false};
            // The operand is wrapped so that the operator covers all of it, as in "-((A# + 1))".
            return {Fill(kUnaryForms[unary->op], "(" + operand.text + ")", ""), false};
        }
        case WflKind::FuncCall: return {Function(*static_cast<const CwflFuncCall*>(node)), false};
        case WflKind::UnknownValue: return {UnknownValue(WflType::String, ""), false};
        default: return {UnknownValue(WflType::Integer, ""), false};
        }
    }

    static Value Constant(const CwflConst& constant) {
        switch (constant.type) {
        // Any spelling other than "TRUE" counts as false.
        case WflType::Boolean: return {constant.value == "TRUE" ? "'1'B" : "'0'B", true};
        case WflType::Integer: return {constant.value, true};
        // The exponent makes the literal a floating-point constant, in line with the type of a
        // Real variable: 2.5 becomes 2.5E0.
        case WflType::Real: return {constant.value + "E0", true};
        case WflType::String: return {MakeStringConst(constant.value), true};
        default:
            if (constant.value == "*") return {"'*'", true};
            return {UnknownValue(WflType::Integer, ""), false};
        }
    }

    std::string Function(const CwflFuncCall& call) {
        std::vector<std::string> arguments;
        for (const auto& argument : call.arguments) arguments.push_back(Expr(argument.get()).text);
        // An argument the call does not supply becomes an unknown value instead of an access past
        // the end of the list.
        auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : UnknownValue(WflType::Integer, ""); };
        const std::string& name = call.name;
        if (name == "DECIMAL") return "DECIMAL(" + argument(0) + ", 12, 0)";
        if (name == "INTEGER") return "DECIMAL(" + argument(0) + ", 17, 0)";
        if (name == "LENGTH") return "LENGTH(" + argument(0) + ")";
        // TAKE keeps the first n characters and DROP starts one behind them: dropping 2 from
        // 'ABCDE' gives SUBSTR('ABCDE', 2 + 1), that is 'CDE'.
        if (name == "TAKE") return "SUBSTR(" + argument(0) + ", 1, " + argument(1) + ")";
        if (name == "DROP") return "SUBSTR(" + argument(0) + ", " + argument(1) + " + 1)";
        if (name == "HEX" || name == "OCTAL") return UnknownValue(WflType::Integer, name);
        // These depend on the run or are not modelled, so the arguments are ignored and the result
        // may be any text.
        if (name == "STRING" || name == "ACCEPT" || name == "SYSTEM" || name == "TIMEDATE")
            return UnknownValue(WflType::String, name);
        // A name outside the list is handed to UnsupportedBuiltin, and the translation goes on
        // with a call that stands for any text, its comment marked "F:".
        UnsupportedBuiltin(name);
        return UnknownValue(WflType::String, "F:" + name);
    }

    // A static title is one literal; another is the concatenation of its
    // pieces, the computed parts as their expressions.
    Value Path(const CwflPathName* path) {
        if (!path) return {"''", true};
        if (path->IsStatic()) return {PliLiteral(StaticPathText(path)), true};
        std::vector<Value> pieces;
        // Neighbouring fixed texts are merged into one piece, which keeps the concatenation short.
        // For *A/ followed by variable X and /B the result is ('*A/' || X# || '/B').
        auto literal = [&](const std::string& text) {
            if (!pieces.empty() && pieces.back().constant) pieces.back().text += text;
            else pieces.push_back({text, true});
        };
        auto part = [&](const WflTitlePart& p) {
            if (p.IsExpression()) pieces.push_back(Expr(p.expression.get()));
            else literal(p.name);
        };
        // The pieces follow the same order and punctuation as StaticPathText; a change to one has
        // to be made in the other, or computed and static titles would differ in form.
        if (path->asterisk) literal("*");
        if (path->userCode) {
            literal("(");
            part(*path->userCode);
            literal(")");
        }
        for (std::size_t i = 0; i < path->parts.size(); ++i) {
            if (i) literal("/");
            part(path->parts[i]);
        }
        if (path->trailingEquals) literal("/=");
        if (path->family) {
            literal(" ON ");
            part(*path->family);
        }
        std::string text;
        for (const Value& piece : pieces)
            text += (text.empty() ? "" : " || ") + (piece.constant ? PliLiteral(piece.text) : piece.text);
        return {pieces.size() > 1 ? "(" + text + ")" : text, false};
    }

    CwflJob& job_;
    // Filled from the job's list at construction; the decisions remain owned by the job.
    std::unordered_map<const CwflNode*, CDecision*> decisions_;
    PliLines lines_;
    WflTranslation result_;
};

}  // namespace

std::string PendingResolution::Accepted(const std::string& value) const {
    // Found titles are stripped and made canonical, so "*(U)A/B ON P" is reduced to "A/B" before
    // CanonifyWFLPath sees it. File names keep their exact text.
    return kind == ResolutionKind::FileName ? value : CanonifyWFLPath(NormaliseTitle(value));
}

WflTranslation TranslateWflJob(CwflJob& job) { return Translator(job).Translate(); }

std::string MakeStringConst(const std::string& wflLiteral) {
    std::string inner = wflLiteral;
    // The outer quotes go before inner ones are halved; the other way round the empty literal, two
    // quotes, would turn into a single quote character. Text without outer quotes is taken as it
    // is.
    if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"') inner = inner.substr(1, inner.size() - 2);
    return PliLiteral(Replace(inner, "\"\"", "\""));
}

std::string StaticPathText(const CwflPathName* path) {
    // The test comes first because the code below reads only the names of the parts, which do not
    // describe a computed part. Callers take the empty result as "not known".
    if (!path || !path->IsStatic()) return {};
    std::string text = path->asterisk ? "*" : "";
    if (path->userCode) text += "(" + path->userCode->name + ")";
    for (std::size_t i = 0; i < path->parts.size(); ++i) text += (i ? "/" : "") + path->parts[i].name;
    if (path->trailingEquals) text += "/=";
    if (path->family) text += " ON " + path->family->name;
    return text;
}

std::string NormaliseTitle(std::string text) {
    // The asterisk has to go first, since the user code is recognised only at the very front.
    // "*(U)A/B ON P" becomes "(U)A/B ON P", then "A/B ON P", then "A/B". An unclosed parenthesis
    // is left in place.
    if (!text.empty() && text.front() == '*') text.erase(0, 1);
    if (!text.empty() && text.front() == '(')
        if (const std::size_t close = text.find(')'); close != std::string::npos) text.erase(0, close + 1);
    if (const std::size_t on = text.find(" ON "); on != std::string::npos) text.erase(on);
    const std::size_t first = text.find_first_not_of(' ');
    // Nothing but blanks remains, so the title is empty. Past this point a non-blank character
    // exists and the search from the end is sure to find one.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TranslateBinaryCode(int code, const std::string& left, const std::string& right, bool stringOperands) {
    // Must precede the table, whose own row for this code would write an arithmetic division.
    if (code == wopDivide && stringOperands) return Fill(kPathJoin, left, right);
    for (const OperatorForm& row : kBinaryForms)
        if (row.code == code) return Fill(row.form, left, right);
    // The empty text is the signal for Expr to put an unknown value in place of the operation.
    return {};
}
