#pragma once
// The embedded-SQL model: what the system needs of an EXEC SQL statement, no
// full SQL grammar. One statement node keeps the verb, the object it names
// (cursor, table, member), the statement text and its host-variable
// references with their positions; SQL INCLUDE is a statement node of its
// own class (CSQLFileName), which the host language turns into an include.
//
// The module registers itself in the GetProc registry as "SQL" with the
// procedures "SQLInit", "SQLParse", "SQLPostProcess", "ERDGeneration",
// "FindDataPorts" and "CrosswebSQL".
#include "baselib/Embedded.h"
#include "sqllib/Export.h"

// The first tag of the module's node family (registered when the library
// loads): CSQLHostVariable +0, CSQLStatement +1, CSQLFileName +2.
SQLLIB_API int SQLNodeFamily();

// A host-variable reference (`:name`, `:a.b`, `:(expr)`), with its
// indicator (`:h:ind`, `:h INDICATOR :ind`). `Expr` receives the host
// language's expression node.
class SQLLIB_API CSQLHostVariable : public CEmbeddedNode {
public:
    CSQLHostVariable();
    explicit CSQLHostVariable(ObjectStore&) {}
    EMBEDDED_NODE_CLASS(CSQLHostVariable, CEmbeddedNode, SQLNodeFamily, 0)
    void Serialize(ObjectStore& store) override;
    void Assign(CNode* source, NodeCopier* copier) override;
    void Restored() override;
    String Text;        // the host expression as written, without the colon
    NodeRef Expr;       // the host language's node of Text
    NodeRef Indicator;  // a CSQLHostVariable, or empty
    // The keyword of the clause the variable stands in ("INTO", "WHERE",
    // "SET", "VALUES", ...; empty before the first), its indicator's too.
    String Clause;
    void SetClause(const String& clause);
    // Whether the statement stores into the variable (SELECT ... INTO,
    // FETCH ... INTO, DESCRIBE ... INTO, the targets of SET :X = ..., whose
    // clause is recorded as "INTO"); every other one is read.
    bool IsStoredInto() const { return Clause == String(u"INTO"); }

    const char16_t* ElementName() const override { return u"SQLHostVariable"; }
    void ListAttributes(AttributeList& out) const override;
    const char16_t* SonName(const NodeRef* slot) const override;
};

// One EXEC SQL statement. Verb: the statement's keywords ("SELECT",
// "DECLARE CURSOR", "FETCH", "WHENEVER", ...); Object: the cursor, table or
// member it names; Condition, Action and Target: a WHENEVER's parts. The son
// chain holds the host variables in source order.
class SQLLIB_API CSQLStatement : public CEmbeddedNode {
public:
    CSQLStatement() = default;
    explicit CSQLStatement(ObjectStore&) {}
    EMBEDDED_NODE_CLASS(CSQLStatement, CEmbeddedNode, SQLNodeFamily, 1)
    void Serialize(ObjectStore& store) override;
    void Assign(CNode* source, NodeCopier* copier) override;
    void Restored() override;

    String Verb;
    String Object;
    String Text;
    String Condition;
    String Action;
    String Target;

    CSQLHostVariable* AddHostVariable(CSQLHostVariable* variable);
    int HostVariableCount() const { return SonCount(); }

    const char16_t* ElementName() const override { return u"SQLStatement"; }
    void ListAttributes(AttributeList& out) const override;
    const char16_t* SonName(const NodeRef* slot) const override;
};

// EXEC SQL INCLUDE member: the member's name and where it is written.
class SQLLIB_API CSQLFileName : public CSQLStatement {
public:
    CSQLFileName() = default;
    explicit CSQLFileName(ObjectStore& store) : CSQLStatement(store) {}
    EMBEDDED_NODE_CLASS(CSQLFileName, CSQLStatement, SQLNodeFamily, 2)
    void Serialize(ObjectStore& store) override;
    void Assign(CNode* source, NodeCopier* copier) override;

    const String& GetFileName() const { return Object; }
    FileCoordinate nameStart;
    FileCoordinate nameStop;
    const char16_t* ElementName() const override { return u"SQLInclude"; }
};

// The table a statement reads or changes: SELECT's, INSERT's, UPDATE's and
// DELETE's object, a cursor's table after FROM; empty for the others.
SQLLIB_API String SQLTableOf(const CSQLStatement& statement);

// The module's procedures (also reachable through GetProc).
SQLLIB_API void SQLInit();
SQLLIB_API int SQLParse(EmbeddedInput* input, CSequence* result);
SQLLIB_API CNode* SQLPostProcess(CNode* node);
// The data ports of the SQL statements under an EXEC node (its son chain and
// the sequences in it), for the program the store describes: a "TABLE"
// DATAPORT per table with "ReadsDataPort" (SELECT, cursors),
// "InsertsDataPort", "UpdatesDataPort" or "DeletesDataPort". Returns the
// number of ports written.
SQLLIB_API int ERDGeneration(CNode* exec);

// The cross-reference export's procedures. FindDataPorts(program) names the
// program whose cursors' tables a FETCH reads (called once per export, before
// the walks; the program is walked for them when a FETCH first asks, so it
// must live until FindDataPorts(nullptr) forgets it at the export's end).
// CrosswebSQL(statement, exec) makes a statement that reads or changes a table
// a "TABLE" port under its EXEC (SELECT, DECLARE CURSOR and FETCH read;
// INSERT, UPDATE and DELETE change) with "ports" relations to its host
// variables, and returns a new sequence of the host-language nodes of
// its host variables and indicators (the variable a reference names, else
// the expression); null for a node that is not an SQL statement.
SQLLIB_API CNode* FindDataPorts(CNode* program);
SQLLIB_API CNode* CrosswebSQL(CNode* element, CNode* exec);

// The table port of a statement: its table (empty when it has none) and
// the direction of its data ("IN" or "OUT").
struct TablePortUse {
    String table;
    const char16_t* direction = nullptr;
};
SQLLIB_API TablePortUse SQLTablePortOf(const CSQLStatement& statement);

// Registers the procedures under "SQL" (done when the library loads; calling
// it again changes nothing).
SQLLIB_API void RegisterSQLModel();
