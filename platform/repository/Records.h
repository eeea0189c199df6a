#pragma once
// The records of one verified source, as plain data: what the repository
// writes, and what a verify worker process hands its parent as text.
#include "baselib/XrefRecordTypes.h"
#include "repository/Export.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ERD;

// A value as the printed descriptions write it: quotes, backslashes and
// control characters escaped, so that no value can make a line of its own.
REPOSITORY_API std::string EscapedText(std::string_view text);
REPOSITORY_API std::string QuotedText(std::string_view text);  // EscapedText between quotes

// The printed name of an attribute's value type ("text", "integer", "boolean").
REPOSITORY_API const char* AttributeTypeName(int type);

struct RecordAttr {
    std::string name;
    std::string value;
    int type = 0;  // 0 text, 1 integer, 3 boolean
};

struct RecordMetric {
    std::string name;
    double value = 0;
};

struct RecordEntity {
    std::string kind;
    std::string name;
    std::vector<RecordAttr> attrs;  // in order of appending; a later value of a name wins
    std::vector<RecordMetric> metrics;
};

struct RecordRelation {
    std::string fromKind, fromName, toKind, toName, relation;
};

// The cross-reference records of a program (their record types shared with
// the collector), its source files and module record.
struct XrefRecords {
    std::vector<XrefEntityRecord> entities;
    std::vector<XrefAttrRecord> attributes;  // unique by (entity, name)
    std::vector<XrefRelationRecord> relations;
    std::vector<XrefFileRecord> files;
    std::string moduleKind, moduleName;

    bool IsEmpty() const {
        return entities.empty() && attributes.empty() && relations.empty() && files.empty() && moduleKind.empty() &&
               moduleName.empty();
    }
};

// The flow database of a program (a "rules gdf" run): constructs (memory
// locations of declarations), data relations and external relations, each
// naming its nodes by cross-reference id (0 for none); kinds of external
// relations by their texts ("IN", "PROGRAMENTRY", "CALL", ...).
struct FlowConstructRecord {
    unsigned node = 0, parent = 0;
    std::string name;
    long long location = 0, size = 0, number = 0;
    bool several = false;
};

struct FlowRelationRecord {
    int kind = -1;
    unsigned from = 0, to = 0, fromExpr = 0, toExpr = 0;
    long long fromLocation = 0, fromSize = 0, toLocation = 0, toSize = 0;
};

struct FlowExtRelationRecord {
    unsigned port = 0, declaration = 0, data = 0;
    std::string direction, entity, portKind, portName, program;
    long long position = 0, location = 0, size = 0;
    bool dynamic = false;
};

// Execution paths and dependencies ("rules paths", "rules impact"): an arc
// of a procedure's control flow with its kind (0 branch, 1 call, 2 GOTO, 4
// sequence), a dependence between two places (type 0 data from a
// definition to a use, else control), and a statement's control dependence
// on a branch under a condition (0 for none).
struct FlowControlRecord {
    int kind = 0;
    unsigned from = 0, to = 0;
};

struct FlowDependencyRecord {
    int type = 0;
    unsigned left = 0, right = 0, leftDeclaration = 0, rightDeclaration = 0;
    long long leftLocation = 0, leftSize = 0, rightLocation = 0, rightSize = 0;
};

struct FlowControlDepRecord {
    unsigned dependent = 0, branch = 0, condition = 0;
};

// A value an argument of a call may have where the call runs ("rules ims"):
// the call and the argument by cross-reference id, the value's text, kind
// ("Data", "PCB Ptr", ...) and further text, the direction ("OUT" at a
// call, "IN" for a procedure's parameter), the argument's index and the
// calling procedure.
struct FlowPortValueRecord {
    unsigned call = 0, argument = 0;
    std::string value, direction, kind, third, procedure;
    long long index = 0;
};

// What a node of the records is, for people: its kind and a short text (a
// declaration's or variable's name, a constant's value).
struct FlowNodeRecord {
    unsigned id = 0;
    std::string kind, text;
};

struct FlowRecords {
    std::vector<FlowNodeRecord> nodes;  // by id
    std::vector<FlowConstructRecord> constructs;
    std::vector<FlowRelationRecord> relations;
    std::vector<FlowExtRelationRecord> extRelations;
    std::vector<FlowControlRecord> controlFlow;
    std::vector<FlowDependencyRecord> dependencies;
    std::vector<FlowControlDepRecord> controlDependences;
    std::vector<FlowPortValueRecord> portValues;

    bool IsEmpty() const {
        return constructs.empty() && relations.empty() && extRelations.empty() && controlFlow.empty() &&
               dependencies.empty() && controlDependences.empty() && portValues.empty();
    }
};

// What the walk over a stored form found: the rows its records used to take,
// and whether it is the form the repository stores as it is.
struct StoredXrefShape {
    std::size_t rows = 0;
    bool canonical = false;
};

struct ProgramRecords {
    std::string source;  // the source entity name the records belong to
    std::vector<RecordEntity> entities;
    std::vector<RecordRelation> relations;
    XrefRecords xref;
    // The cross-reference records in their stored form, in place of `xref`,
    // when a hand-over was decoded for writing (XrefForm::Stored).
    std::string storedXref;
    // The decode's walk over `storedXref`, kept so the writer does not walk
    // it again; unset when the form was not decoded here (it is walked then).
    std::optional<StoredXrefShape> storedXrefShape;
    FlowRecords flow;
};

// The store's content, kinds under their repository names (the rules
// library's "Program" is PROGRAM). A relation text that is not five fields is left out
// and counted in `malformed` (when given).
REPOSITORY_API ProgramRecords RecordsFromErd(const ERD& store, const std::string& source, int* malformed = nullptr);

// One record a line, fields separated by tabs, tabs, newlines and
// backslashes escaped; the packed cross-reference record's bytes follow
// their line as they are. Decode rejects anything it did not write.
REPOSITORY_API std::string EncodeRecords(const ProgramRecords& records);
// The cross-reference records decoded into their lists, or kept in their
// stored form (checked) for the repository to write them as they are.
enum class XrefForm { Records, Stored };
REPOSITORY_API bool DecodeRecords(std::string_view text, ProgramRecords& records, std::string& error,
                                  XrefForm xrefForm = XrefForm::Records);
