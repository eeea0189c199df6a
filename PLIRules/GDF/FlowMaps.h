#pragma once
// The flow maps: the working state that the flow export and the external
// storage preparation share. They record which declarations overlay which,
// where each declaration lies in the storage model, and where the walks that
// write constructs and relations stand. One set is current at a time
// (gdf_maps); the export makes it, and it stays current until the next one.
#include "PLIRules/Export.h"
#include "baselib/String.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CNode;
class CpliDeclare;
class CpliVar;
class MemUsageInfo;
class CFSAliasAnalyzer;

// A memory location of the storage model and the size of what lies there.
// Locations above 0 are addresses; 0 stands for "none" in a record.
struct LocationPair {
    long location = 0;
    long size = 0;
    bool operator==(const LocationPair&) const = default;
};
using LocationList = std::vector<LocationPair>;

class PLIRULES_API GdfMaps {
public:
    template <class Value>
    using ByNode = std::unordered_map<const CNode*, Value>;

    // Declarations placed by an overlay step; the linear layout skips them.
    std::unordered_set<const CNode*> overlaid;
    // For a declaration, the pointers that may hold its address.
    ByNode<std::vector<CpliDeclare*>> pointersTo;
    // For a pointer, the declarations whose address was assigned to it.
    ByNode<std::vector<CpliDeclare*>> addressedBy;
    // For a base declaration, the declarations BASED or DEFINED on it.
    ByNode<std::vector<CpliDeclare*>> overlays;
    // For an area, the declarations declared IN it.
    ByNode<std::vector<CpliDeclare*>> areaMembers;
    // BASED, DEFINED and CONTROLLED declarations the linear layout passed over.
    std::vector<CpliDeclare*> deferred;
    // For a declaration, every layout offset it was given.
    ByNode<std::vector<long>> layoutLocations;
    // For an area, the offsets of its allocations (the latest first).
    ByNode<std::vector<long>> areaFill;
    // Multiple-assignment, DO and SELECT groups the relations walk handled.
    std::unordered_set<const CNode*> visitedGroups;
    // For a variable, the relation kind of the operator it stood under (the
    // first record wins).
    ByNode<int> operandKinds;
    // For a file declaration, the TITLE expressions of its OPEN statements.
    ByNode<std::vector<CNode*>> fileTitles;
    // For an entry declaration, the receivers of its RETURN value, in order
    // of recording, each once.
    ByNode<std::vector<CNode*>> returns;
    // The receivers of the call being related; null when none.
    const std::vector<CNode*>* callTargets = nullptr;
    // The enclosing procedures of the walk position, innermost last.
    std::vector<CNode*> procedures;

    unsigned long currentOffset = 0;
    unsigned long highestEnd = 0;
    int depth = 0;
    int parameterPosition = 0;
    int constructCount = 0;
    int argumentCount = 0;
    String entryName;
    CpliVar* cicsBlockVariable = nullptr;
    CpliDeclare* cicsBlockDeclaration = nullptr;
    CNode* currentStatement = nullptr;
    bool write = true;
    // Not owned: the storage layout and alias answers of the data-flow layer.
    const MemUsageInfo* memory = nullptr;
    const CFSAliasAnalyzer* alias = nullptr;

    // The locations of a declaration: a parameter's own, else the alias
    // answer, else the layout's.
    LocationList GetDeclareLocations(const CpliDeclare* declaration) const;
    // The locations the storage layout gave a declaration.
    LocationList GetLayoutLocations(const CpliDeclare* declaration) const;
    // The locations a reference may touch at the current statement; the
    // declaration's when the alias answer does not know.
    LocationList GetReferenceLocations(const CpliVar* reference) const;

    // Appends `value` to the list of `key` unless it holds it already.
    template <class Value>
    static void AddOnce(std::vector<Value>& list, Value value) {
        for (const Value& held : list)
            if (held == value) return;
        list.push_back(value);
    }
};

// The node mark of what the flow export passes over (and its subtree).
inline constexpr unsigned kFlowHidden = 0x800;

// Whether the flow export passes over `node` and its subtree: it carries the
// hidden mark (0x800). Name resolution puts that mark on the members a LIKE
// placed too; they are storage as written members are, so they are not hidden.
PLIRULES_API bool IsHiddenFromFlow(CNode* node);

// The TITLE expressions of the OPEN statements in `node`'s subtree, by file.
PLIRULES_API void CollectFileTitles(GdfMaps& maps, CNode* node);

// The current flow maps; null before the first export.
PLIRULES_API GdfMaps* CurrentGdfMaps();
// Makes `maps` current (null: none) and returns the one it replaces.
PLIRULES_API std::unique_ptr<GdfMaps> SetGdfMaps(std::unique_ptr<GdfMaps> maps);
