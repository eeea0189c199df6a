// The SQL model's part of the cross-reference export: every statement that
// reads or changes a table is a TABLE port, linked to the host variables
// whose data pass through it.
#include "baselib/PointerMap.h"
#include "servicelib/Crossweb.h"
#include "servicelib/ErdPorts.h"
#include "servicelib/Hooks.h"
#include "sqllib/SQLModel.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct TableVerb {
    const char16_t* verb;
    const char16_t* direction;
};

// FETCH reads the table of its cursor; OPEN and CLOSE move no data.
const TableVerb kTableVerbs[] = {
    {u"SELECT", u"IN"},  {u"DECLARE CURSOR", u"IN"}, {u"FETCH", u"IN"},
    {u"INSERT", u"OUT"}, {u"UPDATE", u"OUT"},        {u"DELETE", u"OUT"},
};

// The tables of the cursors the program declares, by cursor name. FindDataPorts
// names the program at the start of each export; its tables are gathered when
// a FETCH first asks for one, so a program without FETCH is not walked for them.
struct Cursors {
    std::unordered_map<String, String> tables;
    CNode* unread = nullptr;  // the program whose tables are still to gather
};
Cursors& TheCursors() {
    static Cursors cursors;
    return cursors;
}

void GatherCursorTables(CNode* program, std::unordered_map<String, String>& tables);

const std::unordered_map<String, String>& CursorTables() {
    Cursors& cursors = TheCursors();
    if (CNode* program = std::exchange(cursors.unread, nullptr)) GatherCursorTables(program, cursors.tables);
    return cursors.tables;
}

bool IsSQLStatement(const CNode* node) { return node && node->IsKindOf(CSQLStatement::ClassMark()); }

const crossweb::Relationship& PortsRelationship() {
    static const crossweb::Relationship ports(String(u"ports"), String(u"Data"), String(u"Use"));
    return ports;
}

// Whether a host variable's text is a reference: names joined by "." and
// "->", each maybe subscripted; anything else is an expression.
bool IsReferenceText(const String& text) {
    int depth = 0;
    for (int i = 0; i < text.len(); ++i) {
        const char16_t c = text[i];
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (depth > 0 || EmbeddedScanner::IsWordChar(c) || c == u'.') continue;
        else if (c == u'-' && i + 1 < text.len() && text[i + 1] == u'>') ++i;
        else return false;
    }
    return !text.isEmpty() && EmbeddedScanner::IsWordChar(text[0]);
}

// The variable a host-variable reference names (the field of a qualified
// name, the array of a subscripted one); null for a host expression.
CNode* HostVariable(const CSQLHostVariable& host) {
    CNode* expression = host.Expr.Get();
    if (!expression || !IsReferenceText(host.Text)) return nullptr;
    CNode* variable = GetVar ? GetVar(expression) : expression;
    return variable && (!IsVar || IsVar(variable)) ? variable : nullptr;
}

// The statement's host variables and indicators, in source order.
void CollectHostVariables(const CSQLHostVariable& host, std::vector<const CSQLHostVariable*>& found) {
    found.push_back(&host);
    if (auto* indicator = dynamic_cast<CSQLHostVariable*>(host.Indicator.Get())) CollectHostVariables(*indicator, found);
}

void GatherCursorTables(CNode* program, std::unordered_map<String, String>& tables) {
    std::vector<CNode*> pending{program};
    // No allocation per node, and the room made for one program kept for the next.
    static PointerMap<bool> seen;
    seen.Clear();
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        const bool sql = IsSQLStatement(node);
        // A leaf that is no SQL statement holds nothing to find, however often
        // it is met: only the others are remembered.
        if (!sql && !node->FirstSon()) continue;
        if (!seen.FindOrInsert(node, true).second) continue;  // met before
        if (sql) {
            const auto& statement = static_cast<const CSQLStatement&>(*node);
            if (statement.Verb == String(u"DECLARE CURSOR") && !statement.Object.isEmpty())
                tables.emplace(statement.Object, SQLTableOf(statement));
            continue;  // host-language nodes below hold no SQL
        }
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
    }
}

}  // namespace

TablePortUse SQLTablePortOf(const CSQLStatement& statement) {
    for (const TableVerb& row : kTableVerbs) {
        if (statement.Verb != String(row.verb)) continue;
        if (statement.Verb == String(u"FETCH")) {
            const auto& tables = CursorTables();
            const auto found = tables.find(statement.Object);
            return {found == tables.end() ? String() : found->second, row.direction};
        }
        return {SQLTableOf(statement), row.direction};
    }
    return {};
}

CNode* FindDataPorts(CNode* program) {
    Cursors& cursors = TheCursors();
    cursors.tables.clear();
    cursors.unread = program;
    return program;
}

CNode* CrosswebSQL(CNode* element, CNode* exec) {
    if (!IsSQLStatement(element)) return nullptr;
    auto& statement = static_cast<CSQLStatement&>(*element);
    std::vector<const CSQLHostVariable*> hosts;
    for (NodeRef* son = statement.FirstSon(); son; son = son->Next())
        if (auto* host = dynamic_cast<CSQLHostVariable*>(son->Get())) CollectHostVariables(*host, hosts);
    auto* found = new CSequence();
    for (const CSQLHostVariable* host : hosts) {
        CNode* variable = HostVariable(*host);
        if (CNode* node = variable ? variable : host->Expr.Get()) found->AddNext(node);
    }
    const TablePortUse port = SQLTablePortOf(statement);
    if (port.table.isEmpty()) return found;
    // Like a CICS command's, the port reaches the flow database only through
    // these records: each host variable's record takes its direction from the
    // variable's access (an INTO target comes in, the others go out).
    crossweb::Crossweb.GenPortWithAttrs(element, String(port.direction), String(u"TABLE"), port.table, exec, String(),
                                        -1, statement.Verb + u" " + port.table);
    for (const CSQLHostVariable* host : hosts)
        if (CNode* variable = HostVariable(*host)) crossweb::Crossweb.GenRelation(&PortsRelationship(), element, variable);
    return found;
}
