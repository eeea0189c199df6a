#pragma once
// Macro-keeping regeneration. The program is written back so that every
// stretch of source text a slice did not touch stays exactly as written:
// preprocessor statements and the text they produced are not expanded,
// %INCLUDE statements stay statements and each changed include file is a
// file of its own. Only touched stretches are written anew from the tree.
//
// The work is done on positions. From the source pool, the macro trace and
// the deletions a slice writer marks, the writer builds ordered lists of
// position events (MacroEvent); consecutive events name stretches to copy,
// stretches to regenerate and include statements to keep or rewrite. The
// output goes through a MultiFileText (one layout-keeping writer per file).
//
// MacroGen is the base of the three slice writers (MacroSlices.h): dead
// code, range and complement.
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/Generation/MultiFileText.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CpliProgram;
class CpliProcedure;
class CpliDeclare;
class CpliControlDeclare;
class CpliEntry;
class CpliLabel;
class CpliCondition;
class CpliEnd;
class CpliNode;
class CSequence;
class MacroTreeInfo;
class MacroTreeNode;

// Messages of the slice writers: a procedure (or the complement's range
// procedure) that is kept because preprocessor output is in the way.
inline constexpr int kProcedureFrameIsMacroOutput = 5303;
inline constexpr int kProcedureHoldsMacroOutput = 5304;
inline constexpr int kRangeFrameIsMacroOutput = 5305;
inline constexpr int kRangeHoldsMacroOutput = 5306;

// One position event.
struct VAZ_API MacroEvent {
    enum Kind : int {
        Offset = -1,  // a plain offset without kind
        FileStart = 0,
        TextStart = 1,
        DelStart = 2,
        DelStop = 3,
        InclStart = 4,
        InclStop = 5,
        TextStop = 6,
        FileStop = 7,
    };
    int kind = Offset;
    Pos pos;
    unsigned order = 0;   // among events at one position; relocated events only
    unsigned seq = 0;     // shared by the two events made together
    int what = -1;        // deletion kind of DelStart/DelStop
    int owner = 0;        // relocation id of a relocated stretch
    int includeFile = -1; // InclStart/InclStop: the included file's number
    Pos pos2;             // original position of a relocated event
    bool nameOnly = false;
    bool nl = false;      // a line end after the stretch that ends here
    bool moved = false;
    bool gen = true;      // the stretch that starts here is written

    // "FileStart " ... "FileStop  ", empty for a plain offset.
    static const char* KindName(int kind);
};

// The event order: by file, file bounds first and last in their file, then
// by line and column; at one position by order, kind and seq.
struct VAZ_API MacroEventLess {
    bool operator()(const MacroEvent& a, const MacroEvent& b) const;
};

struct MacroPair {
    MacroEvent start;
    MacroEvent stop;
};
struct MacroPairLess {
    bool operator()(const MacroPair& a, const MacroPair& b) const {
        MacroEventLess less;
        if (less(a.start, b.start)) return true;
        if (less(b.start, a.start)) return false;
        return less(a.stop, b.stop);
    }
};

// What the registry knows of one procedure.
struct ProcInfo {
    enum Flag : unsigned {
        LabelIsMacroOutput = 1u << 0,
        EndIsMacroOutput = 1u << 1,
        HoldsMacroOutput = 1u << 2,
        OwnLine = 1u << 3,  // a line end after its removal comment
    };
    CpliProcedure* procedure = nullptr;
    CpliControlDeclare* declaration = nullptr;
    CpliEntry* mainEntry = nullptr;
    CpliLabel* firstLabel = nullptr;
    CpliCondition* firstPrefix = nullptr;
    CpliEnd* end = nullptr;
    unsigned flags = 0;

    bool FrameIsMacroOutput() const { return flags & (LabelIsMacroOutput | EndIsMacroOutput); }
};

class VAZ_API MacroGen {
public:
    using EventSet = std::multiset<MacroEvent, MacroEventLess>;
    using PairSet = std::set<MacroPair, MacroPairLess>;

    MacroGen(CpliProgram* program, const String& name, FCComparator* comparator, InputReader* reader);
    MacroGen(const MacroGen&) = delete;
    MacroGen& operator=(const MacroGen&) = delete;
    virtual ~MacroGen();

    // The whole run: tables, marks, events, then the output files (none
    // when there is nothing to write).
    void GenerateSlice();

    // The tables as the dump writes them.
    String TablesText() const;

protected:
    virtual void Prepare() {}
    virtual bool IsChangedDecl(CpliDeclare* declaration) = 0;
    virtual void MarkSlice(CpliProgram* program) = 0;
    virtual void BeforePair(MacroPair&) {}
    virtual void ProcedureRemoved(int file, const MacroPair& pair, CNode* procedure) = 0;
    virtual String SliceLabel() const = 0;

    // ---- shared marking (used by MarkSlice)
    void RegisterProgram(CpliProgram* program);
    ProcInfo& Register(CpliProcedure* procedure);
    void AddDeletion(CNode* node, int moveValue, int what, bool nl, const Pos& start, const Pos& stop);
    void AddDirectDeletion(CNode* node, int moveValue, int what, bool nl, const Pos& start, const Pos& stop);
    void AddTextStretch(int id, const Pos& start, const Pos& stop);
    Pos ProcedureStart(const ProcInfo& info, bool withPrefix);
    Pos ProcedureEnd(const ProcInfo& info) const;
    bool IsProtected(CpliProcedure* procedure);
    bool MacroOffsetBetween(const Pos& start, const Pos& stop) const;
    // Without width and inside a stretch the preprocessor worked on.
    bool IsPreprocessorOutput(const CNode* node) const;
    // Removal of one procedure; the two message numbers for a frame and for
    // a body that are preprocessor output.
    void RemoveProcedure(CpliProcedure* procedure, int what, int frameMessage, int bodyMessage, bool direct);
    void RemoveProcedures(NodeFlagMap* map, int what);
    void RegenerateReferences(CNode* node);
    void RegenerateStatements(NodeFlagMap* map, int what);
    void MarkAllTopProcedureFrames();
    void InsertBeforeBlock(NodeLinkMap* map, int what);
    void RelocateProcedures(NodeLinkMap* map);
    void DropProcedure(CpliProcedure* procedure);
    void WriteRemovedComment(int file, CNode* procedure, const String& text);
    Pos PrevPosOf(const Pos& at) const { return PrevPos(at); }
    Pos NextPosOf(const Pos& at) const { return NextPos(at); }
    void OutTextAt(int file, const String& text, const Pos& at);
    CNode* NodeOfSeq(unsigned seq) const;
    const ProcInfo* InfoOf(CNode* procedure) const;

    CpliProgram* program_;
    MacroTreeInfo* macroTrace_;
    bool bracketText_ = true;
    bool copyBeforeGen_ = false;
    std::vector<CpliProcedure*> topProcedures_;
    // The procedures of the packages in the program block: entries of the
    // program as the top procedures are, renamed with them.
    std::vector<CpliProcedure*> packageProcedures_;

private:
    // ---- tables (MacroGenInit.cpp)
    void CollectMacroOffsets();
    void AddMacroNodeOffsets(const MacroTreeNode& node);
    void AddProcessDeletion(const MacroTreeNode& node);
    void RegisterNode(CNode* node, std::vector<CpliProcedure*>& open, std::unordered_set<CNode*>& seen);
    void MapStatements(CNode* node, CNode* statement, std::unordered_set<CNode*>& seen);
    void CollectTopProcedures();
    void MarkProcedureFrame(CpliProcedure* procedure);
    void MarkTopProcedureFrames();
    // Top procedures, then package procedures.
    template <class Visit>
    void ForEachEntryProcedure(Visit visit) const {
        for (CpliProcedure* procedure : topProcedures_) visit(procedure);
        for (CpliProcedure* procedure : packageProcedures_) visit(procedure);
    }
    void BuildEvents();
    void ValidateDeletions();
    void SeedChangedFiles();
    void MergeDeletions();
    void AddFileBounds();
    void AddSourceItems(SourcePool* pool, int depth);
    // Whether an %INCLUDE starting at `start` is registered already.
    bool IncludeRegisteredAt(const Pos& start) const;
    void InlineFile(int file, int depth);
    void RelocateMovedText();
    void BuildTextToGen();
    void AddIncludeStretches();
    void DumpTables() const;
    MacroPair MakeDeletion(CNode* node, int moveValue, int what, bool nl, const Pos& start, const Pos& stop);

    // ---- output (MacroGen.cpp)
    FileLayout::MARGINS LineMargins(const Pos& at) const;
    Pos PrevPos(const Pos& at) const;
    Pos NextPos(const Pos& at) const;
    Pos FileBegin(int file);
    Pos FileEnd(int file);
    Pos StatementStart(CNode* node) const;
    static Pos StatementEnd(CNode* node);
    void SwitchToFile(int index);
    void CopyOriginal(int file, const Pos& from, const Pos& to);
    void NewLine();
    void OutInclude(int file, int includeFile, bool nameOnly, const Pos& at);
    void GenerateFile(int file, int depth);
    void GeneratePair(int file, MacroPair pair, int depth);
    void GenerateDeleted(int file, const MacroPair& pair);
    void WriteDeleted(int file, const MacroPair& pair);
    bool RestOfLineIsBlank(const Pos& at) const;
    bool LineIsBlankUpTo(const Pos& at) const;
    // A word of a frame statement that a run renamed: the source's word from
    // start to stop, and the name it has now.
    struct RenamedWord {
        Pos start;
        Pos stop;
        String name;
    };
    // Whether the header is the source from start to stop, its renamed words
    // read with their new names (blanks, comments and case aside).
    bool SameTokens(int file, const Pos& start, const Pos& stop, const String& header,
                    const std::vector<RenamedWord>& renamed = {}) const;
    // The word of `node`'s source when its declaration now has another name.
    std::optional<RenamedWord> RenamedWordAt(const CNode* node, const CNode* declaration) const;
    // Writes a frame statement whose header is its source but for renamed
    // words (a procedure's label, its END's): the source with the new names
    // in place, keeping its spacing, comments and sequence area. False,
    // with nothing written, for a header that differs otherwise.
    bool CopyRenaming(int file, const Pos& start, const Pos& stop, const String& header,
                      const std::vector<RenamedWord>& renamed);
    SmartOutText* CurrentWriter() const;

    friend class MacroGenTables;

protected:
    MultiFileText out_;
    InputReader* reader_;
    int mainFile_ = 1;
    unsigned seqCounter_ = 0;
    unsigned orderCounter_ = 0;
    int relocationId_ = 1;
    std::map<CNode*, ProcInfo> procedures_;
    std::unordered_map<CNode*, CNode*> statementOf_;
    std::unordered_set<CNode*> mainLabels_;
    std::set<int> filesWithItems_;
    std::set<int> changedFiles_;
    std::map<MacroEvent, MacroEvent, MacroEventLess> includePairs_;
    std::unordered_map<unsigned, CNode*> nodeOfSeq_;
    std::vector<MacroEvent> offsetsWithMacro_;
    std::vector<std::pair<Pos, Pos>> macroStretches_;
    std::unordered_map<CNode*, std::vector<int>> movedText_;
    PairSet deletedText_;
    EventSet textOffsets_;
    std::vector<MacroEvent> inlinedTextOffsets_;
    PairSet textToGen_;
    std::map<int, String> outputName_;
    std::set<int> generatedFiles_;
    int current_ = -1;  // writer index of the current file
};

// The first condition of a statement's prefix (null without one); a prefix
// of several conditions is one list among the label marks.
VAZ_API CpliCondition* FirstCondition(CSequence* marks);

// Fictive: the text from start to stop was produced by the preprocessor.
VAZ_API bool IsMacroOutput(const FileCoordinate& start, const FileCoordinate& stop);
