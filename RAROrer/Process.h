#pragma once
// Declaration and sequence accessors shared by the passes, and the
// registration of types in the current program's type table.
#include "RAROrer/Export.h"
#include "VAZ/Nodes/Nodes.h"

// Reports a type reference that holds a node of no PL/I type.
[[gnu::cold]] RARORER_API void ReportNotPliType();
// The type a reference holds; null when it holds none. Inline, one class
// test: the passes ask it tens of thousands of times a source.
inline CpliType* TypeOfRef(const TypeRef& ref) {
    CType* type = ref.Get();
    if (!type) return nullptr;
    if (IsNodeKind(type, CpliType::ClassMark())) return NodeAs<CpliType>(type);
    ReportNotPliType();
    return nullptr;
}
// The structure constructor of a declaration, looking through an array
// constructor to its item; null for null or any other constructor.
RARORER_API CpliStructureConstructor* GetStructureConstructor(CpliDeclare* declare);

// Registers a type in the current program's type table (in `table`): equal
// types share one node; a type equal to a known one only by the lenient
// comparison (a string length one side lacks) keeps its own.
RARORER_API TypeRef RegisterType(CType* type);
RARORER_API TypeRef RegisterTypeIn(CTypeTable* table, CType* type);
// The slot RegisterTypeIn would give `type` from the types registered so far,
// registering nothing; empty when it would give the type a slot of its own.
RARORER_API TypeRef FindTypeIn(CTypeTable* table, CType* type);
// Registers the type and makes it the expression's type.
RARORER_API TypeRef SetExprType(CpliExpr* expression, CType* type);
// The type of an expression; null while it is untyped.
RARORER_API CpliType* GetExprType(CpliExpr* expression);
// The declared type; the declaration must have one.
RARORER_API CpliType* GetDeclareType(CpliDeclare* declare);

// Sequence elements counted from 1; null past the end (a precondition).
RARORER_API CNode* GetSequenceItem(CSequence* sequence, int position);
RARORER_API CNode* GetSequenceItemRef(CSequence* sequence, int position, NodeRef*& ref);
RARORER_API void SetSequenceItem(CSequence* sequence, CNode* node, int position);
RARORER_API CpliType* GetTypeListItem(TypeRefPList* list, int position);
