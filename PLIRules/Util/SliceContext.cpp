/*
 * Carries the working state of a slicing run and the steps around it: naming the list files,
 * finding tree nodes, recording the nodes taken and writing the resulting program. ReadNodeList
 * turns the records of a list into nodes through FindNodeByKey, which searches the tree by
 * position or looks up a cross-reference id. CollectIdNodes has to run before MarkTakenNodes,
 * which records only nodes known to have an id; WriteTakenNodesList then writes them in the order
 * they were met. Generate commits the pending tree changes before it sets the writer's options and
 * picks a writer. Settings, file names and messages come from the library's global objects.
 */
#include "PLIRules/Util/SliceContext.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/TreeWalks.h"
#include "PliFlow/StructQueries.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenConfigured.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/DataSerializer.h"
#include "servicelib/GdfDB.h"
#include "servicelib/XMLDocument.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// FindNodeByCrossRefKey is a free function and reaches the id table through this pointer; while it
// is null, ids are looked up in crossweb instead.
SliceContext* SliceCtx = nullptr;

namespace {

constexpr int msgListUnreadable = 19400;
constexpr int msgUnsafeName = 1002;
// 262143, the largest value 18 bits can hold. FindNodeByKey keeps it as the file number when a key
// gives none and its file name is not in the file table.
constexpr int kNoFile = (1 << 18) - 1;

String NamePart(const String& path) { return CSplitedSpec(path).Name(); }

// The name and extension of a path, upper-cased.
String UpperNameExt(const String& path) {
    // The folder is dropped and case ignored, so a key naming src/a.pli matches a table entry
    // A.PLI.
    String name = CSplitedSpec(path).NameExt();
    name.Upper();
    return name;
}

// The fields of a position key after its separator: file name, then numbers.
struct PositionKey {
    String file;
    // By index, as FindNodeByKey reads them: start row, start column, end row, end column, start
    // file number, end file number.
    int numbers[6] = {};
    // True only for a field that was present and parsed as a number, which keeps a missing field
    // apart from a real 0.
    bool given[6] = {};
};

// The key's first character is itself the separator, so the key must not be empty. "%A.PLI%12%5"
// gives file A.PLI, numbers[0] = 12 and numbers[1] = 5, with the other four not given.
PositionKey ReadPositionKey(const String& key) {
    const std::vector<String> fields = key.Substr(1).SplitBy(key[0]);
    PositionKey parsed;
    if (!fields.empty()) parsed.file = UpperNameExt(fields[0]);
    for (std::size_t i = 1; i < fields.size() && i <= 6; ++i) {
        bool ok = false;
        parsed.numbers[i - 1] = fields[i].toInt(10, &ok);
        parsed.given[i - 1] = ok;
    }
    return parsed;
}

// A statement and its first reference can start at the same place. This filter lets a search by
// position pass over the statement and return the reference, declaration or slice node.
bool IsKeyedNode(const CNode* node) {
    auto* n = const_cast<CNode*>(node);
    return NodeIf<CpliDeclare>(n) || NodeIf<CpliVar>(n) || NodeIf<CpliSlice>(n);
}

template <class... Classes>
bool IsOneOf(const CNode* node) {
    // Marks are compared for equality with the listed classes, with no look at base classes, so a
    // class has to be listed itself to match. Null gives false.
    auto* n = const_cast<CNode*>(node);
    return n && ((n->Mark() == Classes::ClassMark()) || ...);
}

// A node contains a position when it starts on the position's line of the
// same file (whatever the column), or spans the position within that file,
// or starts in another file and ends in that file at or after it.
bool ContainsPosition(const CNode* node, const FileCoordinate& at) {
    const FileCoordinate& start = node->NodeStart();
    const FileCoordinate& end = node->NodeEnd();
    const int file = at.File();
    if (start.File() == file) return start.Line() == at.Line() || (start <= at && end.File() == file && end >= at);
    return end.File() == file && end >= at;
}

// The first son that contains the position; a sequence son is searched
// through, its hit standing for the son.
CNode* ContainingSon(CNode* node, const FileCoordinate& at) {
    for (NodeRef* ref = node->FirstSon(); ref; ref = ref->Next()) {
        CNode* son = ref->Get();
        if (!son) continue;
        if (NodeIf<CSequence>(son)) {
            // Sequences are transparent: they are never returned themselves, and one without a hit
            // lets the search go on to the next son.
            if (CNode* hit = ContainingSon(son, at)) return hit;
        } else if (ContainsPosition(son, at)) {
            return son;
        }
    }
    return nullptr;
}

// The cross-reference node of a key: the whole key when it is the list
// form (eight hexadecimal digits), else the text after its marker.
CNode* FindNodeByCrossRefKey(const String& key) {
    unsigned id = 0;
    // An eight-character key that does not parse as a whole is tried again without its first
    // character.
    const bool listForm = key.len() == 8 && crossweb::ParseCWID(key, id);
    if (!listForm && !crossweb::ParseCWID(key.Substr(1), id)) return nullptr;
    // The context's own table is final when there is one: an id missing from it is not looked up
    // in crossweb.
    if (SliceCtx && SliceCtx->CrossRefIds) {
        const LNodeIDPEntry* entry = SliceCtx->CrossRefIds->FindID(id);
        return entry ? entry->node : nullptr;
    }
    return crossweb::GetNodeByCWID(id);
}

// Cuts every omitted node out of the tree, sons first.
void CutOmittedNodes(CpliProgram* program, Invalidator& invalidator) {
    // A local reference gives the visitor a slot for the program itself; the comparison with &root
    // below keeps that slot from being emptied.
    NodeRef root(program);
    VisitRefsPostOrder(&root, [&](NodeRef* ref) {
        CNode* node = ref->Get();
        if (!node || ref == &root || !node->GetAttribute(kOmittedAttribute)) return;
        // The deletion is recorded before the slot is emptied, while the node still hangs in the
        // tree.
        if (auto* pli = NodeIf<CpliNode>(node)) invalidator.Invalidate(pli, Invalidator::Delete);
        ref->Set(nullptr);
    });
}

}  // namespace

SliceContext::SliceContext(CpliProgram* program) : Program(program) {}
SliceContext::~SliceContext() = default;

// PL/I identifiers cannot hold a dash, so PAY-CALC becomes PAY_CALC.
String SliceContext::DashesToUnderscores(const String& name) {
    String result = name;
    for (int i = 0; i < result.len(); ++i)
        if (result[i] == u'-') result[i] = u'_';
    return result;
}

String SliceContext::GetProcedureName(const CNode* procedure) {
    auto* p = NodeIf<CpliProcedure>(const_cast<CNode*>(procedure));
    CpliEntry* entry = p ? p->GetMainEntry() : nullptr;
    return entry ? entry->GetEntryName() : String();
}

// BaseName must be set before this runs, and OutPath must end in its own path separator, since
// names are appended to it directly. In structure mode with OutPath "out/", BaseName "ORD", slice
// name "S1" and both separators "_", the lists are out/S1_Container.cmp, out/ORD_S1.cmp and
// out/ORD_S1_Compl.cmp.
void SliceContext::ComputeListNames() {
    const RunSettings& run = *RunCfg;
    const String& sep = run.NameSeparator;
    const String& out = run.OutPath;
    const String& slice = run.SliceName;
    const String ext(".cmp");
    SliceName = slice;
    if (run.Mode == kModeDomain && run.ShortNames) {
        ContainerList = out + slice + ext;
    } else if (run.Mode == kModeDomain) {
        // The first file of the run names the container list: MAIN.PLI and slice S-1 give
        // MAIN_S_1.cmp when the separator is "_". With an empty file table the name begins with
        // the separator.
        const String first = FileTable->IsEmpty() ? String() : NamePart((*FileTable)[0].GetName());
        ContainerList = out + first + sep + DashesToUnderscores(slice) + ext;
    } else {
        ContainerList = out + slice + sep + u"Container" + ext;
    }
    // Structure mode keeps the long list names even when short names are switched on.
    const bool shortNames = run.ShortNames && run.Mode != kModeStructure;
    SliceList = shortNames ? out + slice + ext : out + BaseName + sep + slice + ext;
    ComplementList = shortNames ? out + slice + sep + u"Compl" + ext
                                : out + BaseName + sep + slice + PLIRulesCfg->NameSeparator + u"Compl" + ext;
    SliceListName = NamePart(SliceList);
    ComplementListName = NamePart(ComplementList);
}

String SliceContext::MakeNodeKey(const ZvXML::CXMLNode& element) {
    // An element with file A.PLI, row 12 and col 5 gives "%A.PLI%12%5". It holds no file number,
    // so FindNodeByKey finds the file by name.
    return String("%") + element.GetAttribute(String("file")) + u"%" + element.GetAttribute(String("row")) + u"%" +
           element.GetAttribute(String("col"));
}

CNode* SliceContext::FindNodeAtStart(CNode* root, const CNode* probe) {
    if (!root || !probe) return nullptr;
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        const FileCoordinate& at = node->NodeStart();
        const FileCoordinate& wanted = probe->NodeStart();
        // Only the start of the probe is compared; its end plays no part in the match.
        if (at.Word() == wanted.Word() && at.Line() == wanted.Line() && IsKeyedNode(node)) return node;
        std::vector<CNode*> sons;
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) sons.push_back(son->Get());
        // Pushed in reverse so that the first son is popped first. The walk is therefore in
        // source-tree order, parents before sons, and the first match is the outermost one.
        pending.insert(pending.end(), sons.rbegin(), sons.rend());
    }
    return nullptr;
}

CNode* SliceContext::FindNodeByKey(CpliProgram* program, const String& key) {
    // The length check also guarantees the marker character that ReadPositionKey and the
    // cross-reference form rely on. The literal "empty" is a key that names no node.
    if (key.len() < 2 || key == "empty") return nullptr;
    std::printf("Looking for %s.. ", key.ToConstChar().c_str());
    CNode* found = nullptr;
    // A position key without a program finds nothing; the test further down keeps it from being
    // read as a cross-reference id.
    if ((key[0] == u'%' || key[0] == u'*') && program) {
        const PositionKey parsed = ReadPositionKey(key);
        int startFile = kNoFile, endFile = kNoFile;
        if (parsed.given[4]) {
            // An explicit file number wins over the file name, and the end file defaults to the
            // start file.
            startFile = parsed.numbers[4];
            endFile = parsed.given[5] ? parsed.numbers[5] : startFile;
        } else {
            for (int i = 0; i < FileTable->Count(); ++i) {
                if (UpperNameExt((*FileTable)[i].GetName()) == parsed.file) {
                    startFile = endFile = i;
                    break;
                }
            }
        }
        FileCoordinate start(startFile, -1, -1), end(endFile, -1, -1);
        if (parsed.given[0]) start.SetLine(parsed.numbers[0] - 1);
        if (parsed.given[1]) start.SetColumn(parsed.numbers[1] - 1);
        if (parsed.given[2]) end.SetLine(parsed.numbers[2] - 1);
        if (parsed.given[3]) end.SetColumn(parsed.numbers[3] - 1);
        // A temporary node that never joins the tree; it only carries the wanted coordinates into
        // FindNodeAtStart.
        CpliVar probe(nullptr);
        probe.NodeStart() = start;
        probe.NodeEnd() = end;
        found = FindNodeAtStart(program, &probe);
    } else if (key[0] != u'%' && key[0] != u'*') {
        found = FindNodeByCrossRefKey(key);
    }
    std::printf(found ? "Found!\n" : "Not found.\n");
    return found;
}

CSequence* SliceContext::ReadNodeList(const String& listName) {
    auto* nodes = new CSequence();
    GdfDB::OpenCWList(listName);
    String record;
    for (bool more = GdfDB::GetCWLFirstRec(record); more; more = GdfDB::GetCWLNextRec(record)) {
        // The key is whatever follows the first colon, which fits the records of
        // WriteTakenNodesList. A record without a colon ends the reading with a message, and the
        // nodes found so far are kept; a key that finds no node is skipped silently.
        const int colon = record.IndexOf(u':');
        if (colon < 0) {
            ErrorTable->Error(FileCoordinate(), msgListUnreadable, listName);
            break;
        }
        if (CNode* node = FindNodeByKey(Program, record.Substr(colon + 1))) nodes->AddNext(node);
    }
    GdfDB::CloseCWList();
    return nodes;
}

CSequence* SliceContext::FindRangePath(const FileCoordinate& position) const {
    auto* path = new CSequence();
    if (!Program) return path;
    path->AddNext(Program);
    // The program heads the path without being tested against the position. Each step then goes
    // down to the first son holding the position, until none does.
    for (CNode* node = Program; (node = ContainingSon(node, position));) {
        path->AddNext(node);
        // The stop statement is already on the path, so it is the last element and its operands
        // are not entered.
        if (IsRangeStopStatement(node)) break;
    }
    return path;
}

void SliceContext::GetLastTwo(const CSequence* path, CNode*& last, CNode*& secondToLast) {
    // Cleared first, so a null or short path leaves null in what it cannot fill: a path of one
    // node sets only `last`.
    last = secondToLast = nullptr;
    const int count = path ? path->Count() : 0;
    if (count >= 1) last = path->At(count - 1)->Get();
    if (count >= 2) secondToLast = path->At(count - 2)->Get();
}

void SliceContext::CollectIdNodes() {
    TakenNodes.clear();
    taken_.clear();
    if (!CrossRefIds) return;
    for (const LNodeIDPEntry* entry = CrossRefIds->First(); entry; entry = entry->next) IdNodes.insert(entry->node);
}

void SliceContext::MarkTakenNodes(CNode* node) {
    std::vector<CNode*> pending{node};
    while (!pending.empty()) {
        CNode* next = pending.back();
        pending.pop_back();
        if (!next) continue;
        // The set prevents repeats while the vector keeps the order of first meeting, so a node
        // reached again, even in a later call, is listed once.
        if (IdNodes.count(next) && taken_.insert(next).second) TakenNodes.push_back(next);
        // Remembers where this node's sons begin, so that only they are reversed and the nodes
        // already waiting keep their order.
        const std::size_t at = pending.size();
        for (NodeRef* son = next->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
        std::reverse(pending.begin() + at, pending.end());  // first son next
    }
}

const LNodeIDPEntry* SliceContext::GetCrossRefIdText(const CNode* node, String& text) const {
    const LNodeIDPEntry* entry = CrossRefIds ? CrossRefIds->Find(node) : nullptr;
    // Without an entry the text is that of id 0, so callers must test the returned pointer before
    // using it, as WriteTakenNodesList does.
    text = crossweb::CWIDToString(entry ? entry->id : 0);
    return entry;
}

bool SliceContext::WriteTakenNodesList() const {
    const String& results = PLIRulesCfg->Results;
    if (results.isEmpty()) return false;
    GdfDB::OpenCWList(results);
    String id;
    for (const CNode* node : TakenNodes) {
        if (!GetCrossRefIdText(node, id)) continue;
        char file[16];
        // Left-aligned to at least four characters: file 7 gives "7   ", and the record continues
        // with a colon and the id. Longer numbers are not cut.
        std::snprintf(file, sizeof file, "%-4d", node->NodeStart().File());
        GdfDB::AddCWLRecord(String(file) + u":" + id);
    }
    GdfDB::CloseCWList();
    return true;
}

CpliProgram* SliceContext::NewEmptyProgram(const CpliProgram* model) {
    auto* program = new CpliProgram();
    program->SetProgramBlock(new CpliProgramBlock());
    if (model) program->SourceLayout = model->SourceLayout;
    return program;
}

NodeRef* SliceContext::AddToBlockBody(CpliBlock* block, CNode* statement) {
    CSequence* body = block->GetBody();
    // Only a procedure with a non-empty body gets the special treatment below, which counts on its
    // last statement being the END.
    if (!NodeIf<CpliProcedure>(block) || body->IsEmpty()) return body->AddNext(statement);
    NodeRef* slot = body->Last();
    CNode* last = slot->Get();
    // The new statement takes over the END's slot and the END moves to a new one: adding B to [A,
    // END] gives [A, B, END]. A reference to the old last slot therefore now leads to the new
    // statement, and that slot is what the caller gets back.
    slot->Set(statement);
    body->AddNext(last);
    return slot;
}

void SliceContext::AddComment(CNode* node, const String& text) {
    if (node) node->AddComment(new CComment(text, FileCoordinate::None(), FileCoordinate::None(), true));
}

String SliceContext::GetConfigList(const String& name) { return PLIRulesCfg->Get(String("List.") + name); }

// CpliIf and CpliDo are not listed, so FindRangePath goes on into their bodies, whereas it stops
// at a CpliSelect as a whole.
bool SliceContext::IsRangeStopStatement(const CNode* node) {
    return IsOneOf<CpliAssignment, CpliCallStatement, CpliClose, CpliDelay, CpliDisplay, CpliGet, CpliGoto, CpliOpen,
                   CpliPut, CpliReturn, CpliSelect, CpliStop, CpliWait>(node);
}

// Not the same set as the range stops: it adds CpliDo, CpliEnd, CpliEntry and CpliIf and leaves
// out CpliClose and CpliOpen, so the two lists cannot be merged.
bool SliceContext::IsCallHolderStatement(const CNode* node) {
    return IsOneOf<CpliAssignment, CpliCallStatement, CpliDelay, CpliDisplay, CpliDo, CpliEnd, CpliEntry, CpliIf,
                   CpliGet, CpliGoto, CpliPut, CpliReturn, CpliSelect, CpliStop, CpliWait>(node);
}

CpliStructureConstructor* SliceContext::GetStructureConstructor(const CpliDeclare* declaration) {
    return StructureOfDeclaration(declaration);
}

bool SliceContext::Generate(CpliProgram* program, const String& file, Invalidator* invalidator, int kind, bool append,
                            bool skipDeletions, bool /*fullPath*/) {
    // Every output stays inside the project folder, whatever the settings
    // or the description say.
    std::string confined;
    if (!ConfinePath(ProjectFolder(), file, confined)) {
        ErrorTable->Error(FileCoordinate(), msgUnsafeName, file);
        return false;
    }
    std::unique_ptr<Invalidator> own;
    Invalidator* used = invalidator;
    if (!used) {
        own = std::make_unique<Invalidator>(program);
        used = own.get();
    }
    // Has to come before the commit, so that the deletions it records are committed with the other
    // changes.
    if (!skipDeletions) CutOmittedNodes(program, *used);
    used->Commit();
    // Only the invalidator created here is examined; procedures deleted through one the caller
    // passed in are not flagged.
    if (own && own->deleted) {
        // The procedures this run cut out: the marked procedures of dead code.
        Invalidator::NodeSet::Iterator it(*own->deleted);
        while (auto* entry = it.Next())
            if (NodeIf<CpliProcedure>(entry->key)) dce_info->nodeFlags1->Insert(entry->key, true);
    }
    const RunSettings& run = *RunCfg;
    // This option is only switched on here and otherwise keeps its value, while the macro option
    // below is set either way on each call.
    if (run.PreserveIncludes) PLICfg->SetPreserveLegacyIncludes(true);
    // The macro-keeping writer only writes slices; plain regeneration and
    // specialization go through the include-keeping writer, or nothing
    // would be written while the run reports success.
    const bool macroWriterKind = kind == kGenerateDeadCode || kind == kGenerateSlice || kind == kGenerateComplement;
    PLICfg->SetPreserveLegacyMacro(run.PreserveMacros && macroWriterKind);
    PLICfg->SetUserSliceDescription(run.Description);
    const std::size_t before = ErrorTable->Messages().size();
    // The per-file layout-keeping writer (includes not kept) leaves out the
    // DO groups a structure slice puts at its call sites; the include-keeping
    // writer writes them.
    const bool sliceKind = kind == kGenerateSlice || kind == kGenerateComplement;
    // Appending comes before any choice of writer. Otherwise a slice or complement with neither
    // includes nor macros kept goes to the per-file writer, and the remaining cases go to
    // GeneratePLI.
    if (append) {
        GeneratePLIAppend(program, file.c_str(), kind);
    } else if (sliceKind && !run.PreserveIncludes && !PLICfg->GetPreserveLegacyMacro()) {
        inittranslation();
        GenTreeMultiFile(program, file.c_str(), false);
    } else {
        GeneratePLI(program, file.ToConstChar().c_str(), kind);
    }
    // Only what the writer reported counts, not the run's earlier messages.
    const auto& messages = ErrorTable->Messages();
    // Messages below sevError, such as warnings, still count as success.
    for (std::size_t i = before; i < messages.size(); ++i)
        if (messages[i].severity >= sevError) return false;
    return true;
}
