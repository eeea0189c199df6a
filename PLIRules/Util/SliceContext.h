#pragma once
// The context of one rules run: the program, the names of the component
// lists it writes, and the services that slicing, dead code and
// specialization share (names, node keys, node lists, regeneration).
#include "PLIRules/Export.h"
#include "PLIRules/Util/NameSet.h"
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"

#include <unordered_set>
#include <vector>

class CNode;
class CSequence;
class CpliProgram;
class CpliProcedure;
class CpliBlock;
class NodeRef;
class CpliDeclare;
class CpliControlDeclare;
class CpliStructureConstructor;
class Invalidator;
class LNodeIDPList;
class LNodeIDPEntry;
struct SliceInfo;
namespace ZvXML {
class CXMLNode;
}

// Generation kinds handed to regeneration.
enum GenerationKind : int {
    kGeneratePlain = 0,
    kGenerateSpecialization = 1,
    kGenerateDeadCode = 2,
    kGenerateSlice = 3,
    kGenerateComplement = 4,
};

class PLIRULES_API SliceContext {
public:
    explicit SliceContext(CpliProgram* program);
    virtual ~SliceContext();
    SliceContext(const SliceContext&) = delete;
    SliceContext& operator=(const SliceContext&) = delete;

    // The slice name and the five component-list names from RunCfg;
    // BaseName must be set first.
    void ComputeListNames();

    static String DashesToUnderscores(const String& name);
    // The main entry's name; empty for anything but a procedure.
    static String GetProcedureName(const CNode* procedure);

    // "%file%row%col" of a description element.
    static String MakeNodeKey(const ZvXML::CXMLNode& element);
    // A position key ("%" or "*" separated) names the declaration, variable
    // or slice that starts there; any other key is a cross-reference id
    // (eight hexadecimal digits as the node lists hold them, or a marker
    // character and the id), looked up in the run's CrossRefIds when set,
    // else among the ids made in this process. Prints what it looks for and
    // whether it was found. Null for "empty" and keys shorter than two
    // characters.
    static CNode* FindNodeByKey(CpliProgram* program, const String& key);
    static CNode* FindNodeAtStart(CNode* root, const CNode* probe);
    // The nodes from Program down to the innermost one that contains the
    // position, ending early at a range-stop statement.
    CSequence* FindRangePath(const FileCoordinate& position) const;
    static void GetLastTwo(const CSequence* path, CNode*& last, CNode*& secondToLast);
    // The nodes of a cross-reference list of the flow database (message
    // 19400 when it cannot be read).
    CSequence* ReadNodeList(const String& listName);
    static String GetConfigList(const String& name);

    // Identified nodes: CollectIdNodes takes the nodes of CrossRefIds and
    // empties TakenNodes; MarkTakenNodes takes every identified node of a
    // subtree; WriteTakenNodesList writes them as the run's Results list
    // ("FILE:ID" records, false when Results is not set).
    void CollectIdNodes();
    void MarkTakenNodes(CNode* node);
    bool WriteTakenNodesList() const;
    // The node's id entry in CrossRefIds and its text; "00000000" and null
    // when it has none.
    const LNodeIDPEntry* GetCrossRefIdText(const CNode* node, String& text) const;

    // A program with its own empty type table and an empty program block,
    // sharing the model's source layout when a model is given: where moved
    // procedures are collected.
    static CpliProgram* NewEmptyProgram(const CpliProgram* model);
    // Appends the statement to the block's body, in a procedure in front of
    // its last statement so that the END stays last; the statement's slot.
    static NodeRef* AddToBlockBody(CpliBlock* block, CNode* statement);

    // Appends a written comment without a source position to the node.
    static void AddComment(CNode* node, const String& text);

    static bool IsRangeStopStatement(const CNode* node);
    static bool IsCallHolderStatement(const CNode* node);
    static CpliStructureConstructor* GetStructureConstructor(const CpliDeclare* declaration);

    // Regenerates `program` into `file` (relative to the project folder,
    // confined to it; `fullPath` is accepted for callers that name it so,
    // and confined the same way). Unless `skipDeletions`, every node with the
    // omitted mark is cut out first (invalidated as deleted). False when
    // the name is refused or the writer reported an error.
    bool Generate(CpliProgram* program, const String& file, Invalidator* invalidator, int kind, bool append,
                  bool skipDeletions, bool fullPath);

    // Gives the procedures and packages under `node` (a program, block,
    // package or procedure) the suffix NameSeparator + `suffix` (dashes as
    // underscores), and, with `targets`, the external entry declarations
    // of their subtrees whose name is in `targets` (with `limits`: in
    // `limits` and not in `targets`). A name suffixed again gets the new
    // suffix on its first name. `skipProcedures` leaves procedures and
    // packages alone; omitted ones are renamed only with `alsoOmitted`.
    // Each renamed declaration is invalidated as changed through
    // `invalidator` (none given: one of its own on the program, committed at
    // the end) and flagged in `info`'s suffixed entries or externals.
    void RenameEntries(CNode* node, const String& suffix, SliceInfo* info, const NameSet* targets,
                       bool skipProcedures, Invalidator* invalidator, bool alsoOmitted, const NameSet* limits);
    // The declaration's name before it was first suffixed; its current name
    // when never suffixed.
    static String UnsuffixedName(const CpliControlDeclare* declaration);

    CpliProgram* Program = nullptr;
    const LNodeIDPList* CrossRefIds = nullptr;  // not owned
    std::unordered_set<const CNode*> IdNodes;
    std::vector<CNode*> TakenNodes;  // in the order they were taken
    String SliceName;
    String ContainerList;
    String SliceList;
    String SliceListName;
    String ComplementList;
    String ComplementListName;
    String BaseName;
    String MainEntryName;

private:
    std::unordered_set<const CNode*> taken_;
};

// The context of the running entry (null between entries).
extern PLIRULES_API SliceContext* SliceCtx;

// Node attribute: the omitted mark that dead code and slicing set and
// regeneration honours.
constexpr int kOmittedAttribute = 7;
