#pragma once
// The flow database's named cross-reference lists, kept in memory for the
// run; the host writes them into the workspace when the run ends.
//
// One list is open at a time. Records added while it is open replace the
// list's previous content when it is closed; a list opened and closed
// without records exists and is empty afterwards only when it was new or
// was written to. Reading walks the list as it stood when opened.
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <map>
#include <vector>

class CNode;

// The flow database's tables of one export, kept in memory until the host
// takes them: 0 constructs (a memory location of a declaration), 1 relations
// (data moving between two nodes), 5 external relations (data reaching a
// port), 6 port values (the values an argument of a call may have).
// Records are added only while their table is open; every node is named by
// its cross-reference id, which the restored model keeps, so a record stays
// tied to the entity the cross-reference export wrote for it.
namespace gdf {

enum class Table : int {
    Constructs = 0,
    Relations = 1,
    ControlFlow = 2,         // the arcs of each procedure's control flow
    Dependencies = 3,        // a definition to its use, a branch to what it decides
    ControlDependences = 4,  // a statement to the branch and condition it runs under
    ExternalRelations = 5,
    PortValues = 6,
};

// Relation kinds, by what moves the data.
enum class RelationKind : int {
    Unknown = -1,           // nothing has decided the kind yet; never stored
    ConstantToScalar = 0,   // a constant assigned to a variable that is not an array
    ConstantToDeclare = 1,  // a constant related to the declaration itself (INITIAL, named constant)
    ConstantOther = 2,      // a constant into an array, or under another kind
    ConstantCompared = 3,   // a constant compared with a variable
    Direct = 4,             // variable to variable
    Conversion = 5,         // through a conversion
    Mixed = 6,              // plain flow, differing structures, BY NAME, builtin arguments, LOCATE
    Additive = 7,           // operands of "+" and "-"
    Multiplicative = 8,     // operands of "**", "/", "*", "&", "|", and a mix with additive
    WholeArray = 9,         // the whole arrays, written before their element relation
    Comparison = 10,        // operands of a comparison
    ComputedComparison = 11,// a comparison whose sides are computed
    Like = 12,              // a structure declared LIKE another
};
// The stable name the flow text prints for a kind ("DIRECT", ...); "UNKNOWN"
// for a number outside the kinds.
SERVICELIB_API const char* RelationKindName(int kind);

// Control-flow kinds of an arc, by its source.
enum class FlowKind : int {
    Branch = 0,    // a statement with several successors
    Call = 1,      // a CALL statement
    Jump = 2,      // a GOTO
    Sequence = 4,  // any other
};
// "BRANCH", "CALL", "GOTO", "NEXT"; "UNKNOWN" for any other number.
SERVICELIB_API const char* FlowKindName(int kind);

struct Dir {
    enum Type : int { Unknown = 0, In = 1, Out = 2, InOut = 3 };
};
struct Entity {
    enum Type : int { None = 0, ProgramEntry = 1, DataPort = 2 };
};
struct Port {
    // Ims: the I/O area of a DL/I call.
    enum Type : int {
        Unknown = 0, File = 1, Console = 2, Call = 3, Using = 4, Map = 5, Program = 6, Table = 7, Ims = 8
    };
};

struct Construct {
    unsigned node = 0;  // the declaration
    String name;        // upper case
    long location = 0, size = 0;
    unsigned parent = 0;  // the enclosing structure member; 0 for none
    long number = 0;      // the construct number of the export
    bool several = false; // the declaration has more than one location
};

struct Relation {
    int kind = -1;
    unsigned from = 0, to = 0;          // the related nodes (declarations or constants)
    unsigned fromExpr = 0, toExpr = 0;  // the expressions they stand in
    long fromLocation = 0, fromSize = 0, toLocation = 0, toSize = 0;
};

struct ExtRelation {
    unsigned port = 0, declaration = 0, data = 0;
    Dir::Type direction = Dir::Unknown;
    Entity::Type entity = Entity::None;
    Port::Type portKind = Port::Unknown;
    String portName;
    long position = 0;
    String program;
    bool dynamic = false;
    int location = 0, size = 0;
};

struct ControlFlow {
    int kind = int(FlowKind::Sequence);
    unsigned from = 0, to = 0;  // the arc's source and target statements
};

struct ControlDependence {
    unsigned dependent = 0;  // the statement that runs or not
    unsigned branch = 0;     // the statement whose choice decides it
    unsigned condition = 0;  // the condition (or WHEN) of the arc taken; 0 for none
};

// Type 0: data defined at `left` reaches the use at `right`; other types:
// the definitions at `left` run under the condition read at `right`.
struct Dependency {
    int type = 0;
    unsigned left = 0, right = 0, leftDeclaration = 0, rightDeclaration = 0;
    long leftLocation = 0, leftSize = 0, rightLocation = 0, rightSize = 0;
};

// A value that an argument of a call may have where the call runs (or,
// with direction "IN", a value a procedure's parameter receives). Calls and
// arguments by the text of their cross-reference ids.
struct PortValue {
    String call;       // the call (the procedure for "IN")
    String value;      // the value: a PL/I literal, a PCB's name, ...
    String argument;   // the argument
    String direction;  // "OUT" at a call, "IN" at a procedure's entry
    int index = 0;     // the argument's index, from 0
    String kind;       // "Data", "PCB Ptr", "Pointer", "NULL Ptr"
    String third;      // a further text of the value; empty for none
    String procedure;  // the name of the procedure that makes the call
    bool operator==(const PortValue&) const = default;
};

struct Tables {
    std::vector<Construct> constructs;
    std::vector<Relation> relations;
    std::vector<ExtRelation> extRelations;
    std::vector<ControlFlow> controlFlow;
    std::vector<Dependency> dependencies;
    std::vector<ControlDependence> controlDependences;
    std::vector<PortValue> portValues;

    bool IsEmpty() const {
        return constructs.empty() && relations.empty() && extRelations.empty() && controlFlow.empty() &&
               dependencies.empty() && controlDependences.empty() && portValues.empty();
    }
};

}  // namespace gdf

class SERVICELIB_API GdfDB {
public:
    static void OpenCWList(const String& name);
    static void AddCWLRecord(const String& text);
    static void CloseCWList();
    // The first and the next record of the open list; false at the end.
    static bool GetCWLFirstRec(String& text);
    static bool GetCWLNextRec(String& text);

    // Every list of the run, by name, and a new run.
    static const std::map<String, std::vector<String>>& CWLists();
    static void ResetCWLists();
    // A list as an earlier run left it, set before this run reads it.
    static void SetCWList(const String& name, std::vector<String> records);
    // The text under which the records name the node of cross-reference
    // number `number`: a restored model keeps its saved numbers, so the text
    // is the one the earlier run wrote.
    static String GetRestoredCWID(unsigned number);

    // The flow tables (see gdf::Tables). Opening a table that is open, or
    // closing one that is not, changes nothing; an unknown id is ignored.
    using Dir = gdf::Dir;
    using Entity = gdf::Entity;
    using Port = gdf::Port;
    static void OpenTable(int table);
    static void CloseTable(int table);
    static bool IsTableOpen(int table);
    // The two trailing texts of each record are the fixed "0" and "1" of the
    // record format; they are accepted and not stored.
    static void AddConstruct(CNode* node, const String& name, long location, long size, CNode* parent, long number,
                             bool several, const String& = String(u"0"), const String& = String(u"1"));
    static void AddRelation(int kind, CNode* from, CNode* to, CNode* fromExpr, CNode* toExpr, long fromLocation,
                            long fromSize, long toLocation, long toSize);
    static void AddExtRelation(CNode* port, CNode* declaration, CNode* data, Dir::Type direction, Entity::Type entity,
                               Port::Type portKind, const String& portName, long position, const String& program,
                               bool dynamic, int location, int size, const String& = String(u"0"),
                               const String& = String(u"1"));
    static void AddControlFlow(int kind, CNode* from, CNode* to, CNode* = nullptr);
    // A node without id (null) is 0: a dependence under no condition.
    static void AddControlDep(CNode* dependent, CNode* branch, CNode* condition);
    static void AddDependency(int type, CNode* left, CNode* right, CNode* leftDeclaration, CNode* rightDeclaration,
                              long leftLocation, long leftSize, long rightLocation, long rightSize);
    // Table 6. A record is added only while the table is open; deleting
    // drops every record of the call. The cursor walks the records of one
    // call (or procedure) and direction, as `record` names them at
    // MoveFirstPortValue, filling `record` with each; false at the end.
    using SPortValueItem = gdf::PortValue;
    static void AddPortValues(SPortValueItem record);
    static void DeletePortValuesInfo(CNode* call);
    static bool MoveFirstPortValue(SPortValueItem& record);
    static bool MoveNextPortValue(SPortValueItem& record);
    // Texts to kinds, without regard to case; Unknown (None) for any other.
    static Dir::Type GetDirType(const String& text);
    static Entity::Type GetEntityType(const String& text);
    static Port::Type GetPortType(const String& text);
    // The entity a port of the kind belongs to: a program's entry for its
    // USING, CALL and PROGRAM ports (a LINK calls another program's entry),
    // a data port for every other.
    static Entity::Type GetEntityTypeByPortType(const String& portKind);
    // The texts of the kinds, as GetDirType ... read them.
    static const char* DirText(Dir::Type type);
    static const char* EntityText(Entity::Type type);
    static const char* PortText(Port::Type type);

    // The tables of the export, and handing them over (all start empty and
    // closed again).
    static const gdf::Tables& FlowTables();
    static gdf::Tables TakeFlowTables();
    static void ResetFlowTables();
};
