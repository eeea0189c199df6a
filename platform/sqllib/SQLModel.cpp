/*
 * Turns the text of one EXEC SQL statement into a statement node by scanning for a few keywords
 * and for colons. SQLParse goes over the text twice: ReadStatement takes the verb and object from
 * the leading words, then ReadHostVariables walks the whole text and appends a son for each host
 * variable, with its indicator and clause. The host language is asked for an expression node as
 * each reference is read. The node classes add their own storing and copying, and loading the
 * library registers both the node family and the procedures that callers look up by name.
 */
#include "sqllib/SQLModel.h"

#include "baselib/GetProc.h"
#include "servicelib/Hooks.h"

#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

bool IsOneOf(const String& word, std::initializer_list<const char16_t*> words) {
    for (const char16_t* w : words)
        if (word == String(w)) return true;
    return false;
}

// The host expression after a colon at `colon`: a parenthesised expression,
// or a name with qualifiers, pointers and subscripts. Null when no
// expression follows.
CSQLHostVariable* ReadHostVariable(EmbeddedScanner& scan, const EmbeddedInput& input, int colon) {
    const std::u16string_view t = scan.Text();
    scan.SetIndex(colon + 1);
    scan.SkipBlanks();
    int first = scan.Index();
    int end = first;
    int last = -1;  // the reference's last character
    // For :(A+B) with the colon at 0, first becomes 2 and end 5, so Text is A+B without the
    // parentheses, while the extent runs from 0 to the closing parenthesis at 5.
    if (scan.Peek() == u'(') {
        const int close = scan.MatchingParen(first);
        // The scanner is left where it stands on failure; both callers set its index again.
        if (close < 0) return nullptr;
        first += 1;
        end = close;
        last = close;
        scan.SetIndex(close + 1);
    } else {
        int i = first;
        while (i < int(t.size())) {
            const char16_t c = t[std::size_t(i)];
            if (EmbeddedScanner::IsWordChar(c) || c == u'.') {
                ++i;
            } else if (c == u'-' && i + 1 < int(t.size()) && t[std::size_t(i + 1)] == u'>') {
                i += 2;
            } else if (c == u'(' && i > first) {
                // A subscript is taken whole, blanks and commas included, so :TAB(I, 2).F is one
                // reference. Without a matching parenthesis the name before it is still kept.
                const int close = scan.MatchingParen(i);
                if (close < 0) break;
                i = close + 1;
            } else {
                break;
            }
        }
        end = i;
        scan.SetIndex(end);
    }
    const String text = scan.Piece(first, end);
    // Tested before the node is made, so a colon with nothing usable after it allocates nothing.
    if (text.isEmpty()) return nullptr;
    auto* variable = new CSQLHostVariable();
    variable->Text = text;
    variable->SetExtent(input, colon, last >= 0 ? last : end - 1);
    // Both positions are inclusive and cover Text only, without the colon or the enclosing
    // parentheses.
    AskHostExpression(&variable->Expr, text, input.HostAt(first), input.HostAt(end - 1));
    return variable;
}

// `:ind` or `INDICATOR :ind` after a host variable; the scanner stays when
// there is none.
void ReadIndicator(EmbeddedScanner& scan, const EmbeddedInput& input, CSQLHostVariable& variable) {
    // Taken before the blanks and the word INDICATOR, so that every way of finding no indicator
    // puts the scanner back directly behind the host variable.
    const int keep = scan.Index();
    scan.SkipBlanks();
    if (scan.PeekWord() == String(u"INDICATOR")) {
        scan.Word();
        scan.SkipBlanks();
    }
    if (scan.Peek() != u':') {
        scan.SetIndex(keep);
        return;
    }
    // ReadHostVariable reads no indicator itself, so nesting stops at one level: in :A:B:C, B
    // becomes the indicator of A and C a host variable of its own.
    if (CSQLHostVariable* indicator = ReadHostVariable(scan, input, scan.Index()))
        variable.Indicator.Set(indicator);
    else
        scan.SetIndex(keep);
}

// The words that open a clause in which host variables stand.
const char16_t* const kClauseWords[] = {u"SELECT", u"INTO",  u"FROM",   u"WHERE", u"SET",   u"VALUES",
                                        u"GROUP",  u"HAVING", u"ORDER", u"ON",    u"USING", u"FOR"};

bool IsClauseWord(const String& word) {
    for (const char16_t* w : kClauseWords)
        if (word == String(w)) return true;
    return false;
}

// Every host variable of the statement, inside parentheses too, in source
// order, with the clause it stands in; strings skipped. A parenthesised
// group (a subquery) opens clauses of its own and gives the outer one back
// at its end.
// In a SET clause the host variables left of each "=" receive the value
// (SET :X = ..., SET (:A, :B) = ...; an UPDATE names columns there): they
// are stored into as by VALUES ... INTO and get the clause "INTO".
void ReadHostVariables(const EmbeddedInput& input, CSQLStatement& statement) {
    EmbeddedScanner scan(input.text);
    std::vector<String> outerClauses;
    String clause;
    bool assigning = false;     // left of a SET clause's "="
    std::size_t setDepth = 0;   // the parentheses around the SET clause
    while (!scan.AtEnd()) {
        scan.SkipBlanks();
        if (scan.AtEnd()) break;
        // Parentheses are stepped into here, before SkipItem could pass over the whole group. The
        // clause is saved but not cleared, so :A in VALUES (:A) still stands in VALUES.
        if (scan.Peek() == u'(') {
            // Into the parentheses: VALUES (:A, :B) and WHERE (Y = :A) hold host variables too.
            outerClauses.push_back(clause);
            scan.SetIndex(scan.Index() + 1);
            continue;
        }
        if (scan.Peek() == u')') {
            // A closing parenthesis without an opening one leaves the clause as it is.
            if (!outerClauses.empty()) {
                clause = outerClauses.back();
                outerClauses.pop_back();
            }
            scan.SetIndex(scan.Index() + 1);
            continue;
        }
        if (scan.Peek() == u'=') assigning = false;
        if (scan.Peek() == u',' && clause == String(u"SET") && outerClauses.size() == setDepth) assigning = true;
        if (scan.Peek() != u':') {
            if (const String word = scan.PeekWord(); IsClauseWord(word)) {
                clause = word;
                assigning = word == String(u"SET");
                setDepth = outerClauses.size();
            }
            scan.SkipItem();
            continue;
        }
        const int colon = scan.Index();
        CSQLHostVariable* variable = ReadHostVariable(scan, input, colon);
        if (!variable) {
            // Moves past the colon alone; without this step the loop would meet the same colon
            // forever.
            scan.SetIndex(colon + 1);
            continue;
        }
        ReadIndicator(scan, input, *variable);
        // Must follow ReadIndicator, because SetClause hands the clause on to the indicator. SET
        // :X = :Y records INTO for X and SET for Y; in UPDATE T SET C = :V the variable V gets
        // SET.
        variable->SetClause(assigning && clause == String(u"SET") ? String(u"INTO") : clause);
        statement.AddHostVariable(variable);
    }
}

// The word after the first FROM outside parentheses and strings.
String WordAfterFrom(EmbeddedScanner scan) {
    // The scanner is a copy, so the caller's position does not move. SkipItem passes over a
    // parenthesised group as one item, which hides the FROM of a subquery in the select list. FROM
    // T1, T2 gives T1 only.
    while (!scan.AtEnd()) {
        if (scan.PeekWord() == String(u"FROM")) {
            scan.Word();
            return scan.Word();
        }
        scan.SkipItem();
    }
    return String();
}

// NOT FOUND GO TO L1 gives the condition NOT FOUND, the action GO TO and the target L1. The
// one-word GOTO is kept as written, so readers of Action meet both spellings. CONTINUE has no
// target.
void ReadWhenever(EmbeddedScanner& scan, CSQLStatement& statement) {
    String condition = scan.Word();
    if (condition == String(u"NOT")) condition = String(u"NOT ") + scan.Word();
    statement.Condition = condition;
    String action = scan.Word();
    if (action == String(u"GO")) action = String(u"GO ") + scan.Word();
    statement.Action = action;
    if (action != String(u"CONTINUE")) statement.Target = scan.Word();
}

CSQLStatement* MakeInclude(EmbeddedScanner& scan, const EmbeddedInput& input) {
    auto* include = new CSQLFileName();
    // Blanks go first so that nameStart falls on the name's first character; nameStop is its last
    // one, inclusive.
    scan.SkipBlanks();
    const int first = scan.Index();
    include->Object = scan.Word();
    include->nameStart = input.SourceAt(first);
    include->nameStop = input.SourceAt(scan.Index() - 1);
    return include;
}

// The statement's verb and object.
CSQLStatement* ReadStatement(const EmbeddedInput& input) {
    EmbeddedScanner scan(input.text);
    const String verb = scan.Word();
    if (verb == String(u"INCLUDE")) {
        CSQLStatement* include = MakeInclude(scan, input);
        include->Verb = verb;
        return include;
    }
    auto* statement = new CSQLStatement();
    statement->Verb = verb;
    if (verb == String(u"DECLARE")) {
        // The name stands before the keyword: DECLARE C1 CURSOR gives the object C1 and the verb
        // DECLARE CURSOR, the spelling that SQLTableOf and the port tables compare with.
        statement->Object = scan.Word();
        statement->Verb = verb + String(u" ") + scan.Word();  // DECLARE CURSOR, DECLARE TABLE, ...
    } else if (IsOneOf(verb, {u"OPEN", u"CLOSE", u"UPDATE"})) {
        statement->Object = scan.Word();
    } else if (verb == String(u"FETCH")) {
        // FETCH NEXT FROM C1 reaches C1 after two words are passed over. At the end of the text
        // the empty word matches none of the list, which ends the loop.
        String word = scan.Word();
        while (IsOneOf(word, {u"NEXT", u"PRIOR", u"FIRST", u"LAST", u"CURRENT", u"FROM"})) word = scan.Word();
        statement->Object = word;
    } else if (IsOneOf(verb, {u"INSERT", u"DELETE"})) {
        scan.Word();  // INTO, FROM
        statement->Object = scan.Word();
    } else if (verb == String(u"SELECT")) {
        statement->Object = WordAfterFrom(scan);
    } else if (verb == String(u"WHENEVER")) {
        ReadWhenever(scan, *statement);
    }
    // A verb without a branch above, such as COMMIT, keeps an empty object; its host variables are
    // still read by SQLParse.
    return statement;
}

}  // namespace

String SQLTableOf(const CSQLStatement& statement) {
    // The object of a DECLARE CURSOR is the cursor, so the table has to come from Text, which must
    // be set by then. A FETCH also names a cursor and gives an empty result here; SQLTablePortOf
    // finds its table through the declaration.
    if (statement.Verb == String(u"DECLARE CURSOR")) return WordAfterFrom(EmbeddedScanner(statement.Text));
    if (IsOneOf(statement.Verb, {u"SELECT", u"INSERT", u"UPDATE", u"DELETE"})) return statement.Object;
    return String();
}

CSQLHostVariable::CSQLHostVariable() { AppendSons({&Expr, &Indicator}); }

void CSQLHostVariable::ListAttributes(AttributeList& out) const {
    out.emplace_back(u"Text", Text);
    if (!Clause.isEmpty()) out.emplace_back(u"Clause", Clause);
}

void CSQLHostVariable::SetClause(const String& clause) {
    Clause = clause;
    // The indicator shares its variable's clause, so the indicator of an INTO target counts as
    // stored into as well.
    if (auto* indicator = dynamic_cast<CSQLHostVariable*>(Indicator.Get())) indicator->SetClause(clause);
}

const char16_t* CSQLHostVariable::SonName(const NodeRef* slot) const {
    return slot == &Indicator ? u"Indicator" : u"Expr";
}

CSQLHostVariable* CSQLStatement::AddHostVariable(CSQLHostVariable* variable) {
    // The number of host variables is open, so each gets a slot of its own; appending in reading
    // order is what keeps the sons in source order.
    AppendSon(*new NodeRef(variable));
    return variable;
}

void CSQLStatement::ListAttributes(AttributeList& out) const {
    out.emplace_back(u"Verb", Verb);
    if (!Object.isEmpty()) out.emplace_back(u"Object", Object);
    if (!Condition.isEmpty()) out.emplace_back(u"Condition", Condition);
    if (!Action.isEmpty()) out.emplace_back(u"Action", Action);
    if (!Target.isEmpty()) out.emplace_back(u"Target", Target);
    out.emplace_back(u"Text", Text);
}

const char16_t* CSQLStatement::SonName(const NodeRef*) const { return u"HostVariable"; }

// ---------------------------------------------------------------------------
// Persistence and copy

int SQLNodeFamily() {
    // The static makes the registration happen once, on the first call; later calls return the
    // same base tag.
    static const int base = [] {
        // A row's place is the offset its class gives to EMBEDDED_NODE_CLASS (0, 1, 2), so the
        // order here and the numbers in the header must change together.
        static const SerialInfo table[] = {
            {"CSQLHostVariable", [](ObjectStore& s) -> Persistent* { return new CSQLHostVariable(s); }, 0, 0},
            {"CSQLStatement", [](ObjectStore& s) -> Persistent* { return new CSQLStatement(s); }, 0, 0},
            {"CSQLFileName", [](ObjectStore& s) -> Persistent* { return new CSQLFileName(s); }, 0, 0},
        };
        return RegisterPersistent("sqllib", table, int(std::size(table)));
    }();
    return base;
}

void CSQLHostVariable::Serialize(ObjectStore& store) {
    CEmbeddedNode::Serialize(store);
    // The order of the fields is their order in the store; a change no longer matches nodes stored
    // before it.
    store << Text << Expr << Indicator << Clause;
}

void CSQLHostVariable::Assign(CNode* source, NodeCopier* copier) {
    CEmbeddedNode::Assign(source, copier);
    auto* from = static_cast<CSQLHostVariable*>(source);
    Text = from->Text;
    Clause = from->Clause;
    // Sons go through the copier with the slot they belong to, unlike the strings, which are
    // assigned directly.
    Expr.Set(copier->CopySon(this, Expr, from->Expr.Get()));
    Indicator.Set(copier->CopySon(this, Indicator, from->Indicator.Get()));
}

// The slot could hold a node of another class after loading, so its kind is checked here; an empty
// indicator is valid.
void CSQLHostVariable::Restored() {
    if (Indicator.Get() && !Indicator.Get()->IsKindOf(ClassMark()))
        throw StoreError("CSQLHostVariable: the indicator is not a host variable");
}

void CSQLStatement::Serialize(ObjectStore& store) {
    CEmbeddedNode::Serialize(store);
    store << Verb << Object << Text << Condition << Action << Target;
    SerializeSonList(store);
}

void CSQLStatement::Assign(CNode* source, NodeCopier* copier) {
    CEmbeddedNode::Assign(source, copier);
    auto* from = static_cast<CSQLStatement*>(source);
    Verb = from->Verb;
    Object = from->Object;
    Text = from->Text;
    Condition = from->Condition;
    Action = from->Action;
    Target = from->Target;
    AssignSonList(source, copier);
}

// CSQLFileName declares no check of its own and inherits this one.
void CSQLStatement::Restored() { CheckSonsAre(CSQLHostVariable::ClassMark(), "a host variable"); }

void CSQLFileName::Serialize(ObjectStore& store) {
    CSQLStatement::Serialize(store);
    store << nameStart << nameStop;
}

void CSQLFileName::Assign(CNode* source, NodeCopier* copier) {
    CSQLStatement::Assign(source, copier);
    auto* from = static_cast<CSQLFileName*>(source);
    nameStart = from->nameStart;
    nameStop = from->nameStop;
}

// ---------------------------------------------------------------------------

void SQLInit() {}

int SQLParse(EmbeddedInput* input, CSequence* result) {
    // A missing argument is the one failure reported. Text with an unknown verb still yields a
    // node and 0.
    if (!input || !result) return 1;
    CSQLStatement* statement = ReadStatement(*input);
    int last = input->text.len() - 1;
    // Cuts the terminator and blanks from the end: for "COMMIT ;" last goes from 7 to 5 and Text
    // is COMMIT. Stopping at 0 keeps the index valid, and empty text starts at -1 and skips the
    // loop.
    while (last > 0 && (input->text[last] == u';' || input->text[last] == u' ' || input->text[last] == u'\n'))
        --last;
    int first = 0;
    int end = last + 1;
    statement->Text = EmbeddedScanner(input->text).Piece(first, end);
    // The extent's end is inclusive; empty text gets 0 to 0 instead of an end before its start.
    statement->SetExtent(*input, first, end > first ? end - 1 : first);
    // Works on the full input, not on the shortened Text, so that positions remain those of the
    // input.
    ReadHostVariables(*input, *statement);
    result->AddNext(statement);
    return 0;
}

CNode* SQLPostProcess(CNode* node) { return node; }

void RegisterSQLModel() {
    // Registers the node classes at load too, rather than when the first statement is parsed, so
    // stored SQL nodes can be read back before any parsing.
    SQLNodeFamily();
    RegisterProcAs("SQL", "SQLInit", &SQLInit);
    RegisterProcAs("SQL", "SQLParse", &SQLParse);
    RegisterProcAs("SQL", "SQLPostProcess", &SQLPostProcess);
    RegisterProcAs("SQL", "ERDGeneration", &ERDGeneration);
    RegisterProcAs("SQL", "FindDataPorts", &FindDataPorts);
    RegisterProcAs("SQL", "CrosswebSQL", &CrosswebSQL);
}

namespace {
__attribute__((constructor)) void LoadSQLModel() { RegisterSQLModel(); }
}  // namespace
