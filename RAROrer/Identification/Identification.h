#pragma once
// Name resolution ("Identification"): every name of the tree is bound to what
// it names. The walk hands each unresolved construct to its resolver, which
// replaces the node in its son reference (Replace.h).
#include "RAROrer/Export.h"
#include "VAZ/Nodes/Nodes.h"

#include <string>
#include <vector>

// ---- The walk

// Resolves every node reachable from the son chain starting at `first`.
RARORER_API void IdentificationList(NodeRef* first);

// ---- Identifiers and handles

RARORER_API void ResolveIdentifier(NodeRef* ref);
RARORER_API void ResolveIdentNode(NodeRef* ref);
RARORER_API void ResolveHandle(NodeRef* ref);
// Some enclosing block declares the name or has a structure member of it.
RARORER_API bool IsKnownName(CpliIdentifier* id);
// A structure constructor or attribute set on the walk: a LIKE name no block
// knows is left as written when the walk meets it (LIKE expansion reports it).
RARORER_API void NoteLikeReference(NodeRef* ref);
RARORER_API void ResetLikeReferences();
// A builtin call for a declaration declared BUILTIN; null otherwise.
RARORER_API CpliBuiltinCall* BuiltinCallFromDeclare(CpliDeclare* declare);

// ---- Call or slice

RARORER_API void ResolveCallOrSlice(NodeRef* ref);
// The decision for a subscripted plain name within one block; false when the
// block knows neither the name nor a structure member of that name.
RARORER_API bool ResolveCallOrSliceName(NodeRef* ref, CpliBlock* block);
RARORER_API bool IsControlDeclare(CpliDeclare* declare);
// The declaration has an array constructor; unless `firstOnly`, also when an
// enclosing structure has one.
RARORER_API bool IsDimensioned(CpliDeclare* declare, bool firstOnly);
// An entry, or an array of entries.
RARORER_API bool IsEntryDeclare(CpliDeclare* declare);
RARORER_API bool IsBuiltinDeclare(CpliDeclare* declare);

// ---- Qualified names

RARORER_API void ResolveRoughOf(NodeRef* ref);
// A lone name that is a structure member of `block`; true when resolved.
RARORER_API bool ResolveMemberName(NodeRef* ref, CpliBlock* block);
RARORER_API bool ResolvePartialQualification(NodeRef* ref);
// The qualification state is reset by each resolution; this drops what a
// previous program left (the match records).
RARORER_API void ResetQualificationState();
// Structures are scored through a shape taken once; whatever changes the
// members of a structure that may have been scored calls this.
RARORER_API void ForgetStructureShapes();
// Whether a reference starting where `reference` starts was reported ambiguous.
RARORER_API bool WasReportedAmbiguous(CNode* reference);

// ---- Statement and declaration steps

RARORER_API void BindCallStatement(NodeRef* ref);
RARORER_API void CollectEntryParameters(CNode* statement);
RARORER_API void BindAllocateItem(NodeRef* ref);
RARORER_API void BindFreeItem(NodeRef* ref);
// `block` the block entered (its entry points' parameters); null to reset.
RARORER_API void FieldDeclareStart(CpliBlock* block = nullptr);
RARORER_API void FieldDeclare(NodeRef* ref);
RARORER_API void FieldDeclareFinish();
// Sum of the upper-cased UTF-16 units of the declaration's name, modulo 256:
// the buckets of the level-one names of a block.
RARORER_API int NameHash(CNode* declare);
RARORER_API int NameHash(const String& name);

// ---- Structure member index

// Adds the member's outermost ancestor to the block's entry for the member's
// name (null block: the current block).
RARORER_API void StructureHashInsert(CpliDeclare* member, CpliBlock* block);
// The level-one structures of `block` holding a member of `node`'s name (any
// depth, letter case ignored), in the order met; null when none.
RARORER_API const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, CNode* node);
// The same by a member name already upper-cased (a search of many blocks makes its key once).
RARORER_API const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, const std::u16string& upperName);
RARORER_API CpliDeclare* OutermostDeclare(CpliDeclare* member);
RARORER_API void ResetStructureIndex();

// ---- LIKE

RARORER_API void ExpandLike(CpliStructureConstructor* constructor, NodeRef* element, const FileCoordinate& start,
                            const FileCoordinate& end);
RARORER_API void SetLikeRanges(CpliStructureConstructor* constructor, const FileCoordinate& start,
                               const FileCoordinate& end);

// ---- Messages of name resolution
enum IdentificationMessage : int {
    msgNotBuiltin = 5000,
    msgSubscriptedScalar = 5001,
    msgCannotResolveCall = 5003,
    msgCallOfBuiltinFunction = 5004,
    msgCallOfNoEntry = 5005,
    msgBadQualification = 5007,
    msgAmbiguousReference = 5008,
    msgNoSuchMember = 5009,
    msgHandleUnsupported = 5021,
    msgBuiltinSubroutine = 5050,
    msgDliBuiltin = 5051,
    msgLikeNoStructure = 5071,
    msgArgumentsOfNoEntry = 5072,
    msgDuplicateDeclaration = 5073,
    msgStarExtentNotAllowed = 5074,
    msgLikeOfLike = 5075,
    msgFirstCandidate = 5080,
    msgFurtherCandidate = 5081,
    msgAmbiguousInStructure = 5082,
    msgTooManySubAllocations = 5083,
    msgGenericAlternativeUndeclared = 5096,
    msgLeaveOutsideDo = 5101,
    msgAllocateStorage = 5102,
    msgQualificationTooLong = 9200,
    msgLikeContainsItself = 9201,
    msgTooManyLikeExpansions = 9202,
};
