#pragma once
// Process-wide state that other libraries fill and read between the steps of
// one program's analysis: the four analysis-state objects of business-rule
// extraction (node flags and node-to-node links) and the macro environment
// flags that the preprocessor collects and the repository export reads.
//
// All of it belongs to the program being analysed: its keys are that
// program's nodes. ResetAnalysisState empties it when the next program's
// analysis starts, so nothing of one program leaks into the next.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/LHMap.h"
#include "baselib/String.h"

class CNode;

using NodeFlagMap = LHMap<CNode*, bool>;
using NodeLinkMap = LHMap<CNode*, CNode*>;

// The state of one slice. Owns its maps, so it cannot be copied.
struct VAZ_API SliceInfo {
    SliceInfo();
    virtual ~SliceInfo();
    SliceInfo(const SliceInfo&) = delete;
    SliceInfo& operator=(const SliceInfo&) = delete;

    // status 0, the five maps emptied.
    void Reset();

    int status = 0;
    NodeFlagMap* nodeFlags1 = nullptr;
    NodeFlagMap* nodeFlags2 = nullptr;
    NodeFlagMap* nodeFlags3 = nullptr;
    NodeLinkMap* nodeLinks1 = nullptr;
    NodeLinkMap* nodeLinks2 = nullptr;
};

// Dead-code elimination: the slice state and two maps of its own, which
// Reset leaves alone (they outlive one slice of the program).
struct VAZ_API DCEInfo : SliceInfo {
    DCEInfo();
    ~DCEInfo() override;

    // The slice part only.
    void Reset() { SliceInfo::Reset(); }
    // Everything, the two maps of its own included.
    void ResetAll();

    NodeFlagMap* dceFlags = nullptr;
    NodeLinkMap* dceLinks = nullptr;
};

// Range and complement extraction: the slice state, the deep copy the
// extraction works on and the node it was copied from, and a flag map.
struct VAZ_API StructBasedInfo : SliceInfo {
    StructBasedInfo();
    ~StructBasedInfo() override;

    // The slice part, the nodes and structFlags.
    void Reset();

    CNode* workCopy = nullptr;
    CNode* copySource = nullptr;
    NodeFlagMap* structFlags = nullptr;  // the complement's statement map
    // The complement's range procedure, the node the range writer's search
    // starts from and the node whose procedure keeps its text.
    CNode* rangeProcedure = nullptr;
    CNode* topNode = nullptr;
    CNode* complementRoot = nullptr;
};

// Null until CreateInfoObjects; then live until the process ends.
extern VAZ_API SliceInfo* spec_info;
extern VAZ_API DCEInfo* dce_info;
extern VAZ_API StructBasedInfo* range_info;
extern VAZ_API StructBasedInfo* compl_info;

// Creates the objects that are not there yet (the library's load routine
// calls it last of its steps).
VAZ_API void CreateInfoObjects();

// The start of a new program's analysis (called by the parse driver before the
// preprocessor runs): every map of the four objects emptied, the work copy
// forgotten and the macro environment flags cleared.
VAZ_API void ResetAnalysisState();

// Macro environment flags: a sorted set of texts, each kept once. An empty
// flag is ignored.
VAZ_API void AddMacroEnvFlag(const String& flag);
// All flags in ascending order with nothing between them; empty when none.
VAZ_API String GetMacroEnvFlags();
