// The SQL model's part of the entity-relationship store: the tables a
// program's EXEC SQL statements read and change.
#include "servicelib/ErdPorts.h"
#include "sqllib/SQLModel.h"

namespace {

struct VerbPort {
    const char16_t* verb;
    const char16_t* direction;
    const char16_t* relation;
};

// FETCH has no row here, so a cursor's table is written at its DECLARE CURSOR alone. OPEN, CLOSE
// and other verbs write no port either.
const VerbPort kVerbPorts[] = {
    {u"SELECT", u"IN", u"ReadsDataPort"},
    {u"DECLARE CURSOR", u"IN", u"ReadsDataPort"},
    {u"INSERT", u"OUT", u"InsertsDataPort"},
    {u"UPDATE", u"OUT", u"UpdatesDataPort"},
    {u"DELETE", u"OUT", u"DeletesDataPort"},
};

// Gives 1 for a port written and 0 otherwise, for ERDGeneration's count. INSERT INTO EMP writes
// EMP with OUT and InsertsDataPort; a SELECT without FROM has no table and writes nothing.
int WriteStatementPort(const CSQLStatement& statement) {
    for (const VerbPort& row : kVerbPorts) {
        if (statement.Verb != String(row.verb)) continue;
        const String table = SQLTableOf(statement);
        if (table.isEmpty()) return 0;
        AddErdDataPort({table, u"TABLE", row.direction, row.relation});
        return 1;
    }
    return 0;
}

}  // namespace

int ERDGeneration(CNode* exec) {
    return ForEachEmbeddedNode(exec, CSQLStatement::ClassMark(),
                               [](CNode& node) { return WriteStatementPort(static_cast<CSQLStatement&>(node)); });
}
