#pragma once
// Declaration look-up by the PL/I scope rule: the current block, then each
// enclosing block outward. Names compare without regard to case.
#include "RAROrer/Export.h"
#include "VAZ/Nodes/Nodes.h"

#include <cstddef>
#include <string>
#include <string_view>

// The node of the first entry of `list`, in list order, whose name is `name`.
RARORER_API CNode* FindDeclareInList(NodeRefPList* list, const String& name);
// The first declaration of `name` in the block's own declaration list.
RARORER_API CpliDeclare* FindDeclareInBlock(CpliBlock* block, const String& name);
// The same for a name held as units (a node's text), without a String of it.
RARORER_API CpliDeclare* FindDeclareInBlock(CpliBlock* block, std::u16string_view name);
struct HashedName;
// The same for a name hashed once for the look-ups of block after block.
RARORER_API CpliDeclare* FindDeclareInBlock(CpliBlock* block, const HashedName& name);
// The innermost declaration of `name` seen from the current block; null
// when no block declares it or there is no current block.
RARORER_API CpliDeclare* FindDeclare(const String& name);
// The block FindDeclare takes the declaration from; null when none.
RARORER_API CpliBlock* FindDeclaringBlock(const String& name);
// A control declaration without implementation takes the implementation
// reference of a same-named control declaration of an enclosing block (the
// two share the reference object); nothing for other declarations.
RARORER_API void BindControlImplementation(CpliDeclare* declare);

// The look-up keeps a name index per block, rebuilt when the block's list
// changes; a new program drops the indexes of the previous one.
RARORER_API void ResetDeclarationIndex();

// Hash and equality of names as their upper-cased units (the key below), for
// tables keyed by views of names without an upper-cased copy of each.
struct RARORER_API NameNoCaseHash {
    std::size_t operator()(std::u16string_view name) const;
};
struct RARORER_API NameNoCaseEqual {
    bool operator()(std::u16string_view a, std::u16string_view b) const;
};
// A name with its NameNoCaseHash.
struct HashedName {
    explicit HashedName(std::u16string_view name) : text(name), hash(NameNoCaseHash()(name)) {}
    std::u16string_view text;
    std::size_t hash;
};

// The upper-cased text used as the key of every name comparison.
RARORER_API std::u16string NameKey(const String& name);
// The same key in one buffer that every call reuses: for a look-up made
// before the next call, without a heap block per name.
RARORER_API const std::u16string& LookupKey(const String& name);
RARORER_API const std::u16string& LookupKey(std::u16string_view name);
