#pragma once
// The context of one rules run: the program, the names of the component
// lists it writes, and the services that slicing, dead code and
// specialization share (names, node keys, node lists, regeneration).
#include "PLIRules/Export.h"
#include "baselib/String.h"

class CNode;
class CSequence;
class CpliProgram;
class CpliProcedure;
class CpliDeclare;
class CpliStructureConstructor;
class Invalidator;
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
    // or slice that starts there; prints what it looks for and whether it
    // was found. Null for "empty", keys shorter than two characters and
    // cross-reference keys this layer does not resolve.
    static CNode* FindNodeByKey(CpliProgram* program, const String& key);
    static CNode* FindNodeAtStart(CNode* root, const CNode* probe);
    // The nodes of a cross-reference list of the flow database (message
    // 19400 when it cannot be read).
    CSequence* ReadNodeList(const String& listName);
    static String GetConfigList(const String& name);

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

    CpliProgram* Program = nullptr;
    String SliceName;
    String ContainerList;
    String SliceList;
    String SliceListName;
    String ComplementList;
    String ComplementListName;
    String BaseName;
    String MainEntryName;
};

// The context of the running entry (null between entries).
extern PLIRULES_API SliceContext* SliceCtx;

// Node attribute: the omitted mark that dead code and slicing set and
// regeneration honours.
constexpr int kOmittedAttribute = 7;
