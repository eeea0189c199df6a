// Macro-keeping regeneration: the procedure registry, the marking steps the
// slice writers share, and the event tables built from them.
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/MacroGen.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

namespace {

// Turns syntax tree nodes, macro trace entries and source pool items into position events, then
// pairs neighbouring events into the stretches of text to write. RegisterProgram comes first: it
// records the procedures, maps references to their statements and lists the entry procedures. The
// marking steps then queue deletions in deletedText_ or put events straight into textOffsets_.
// BuildEvents checks and merges these, adds file and include bounds, inlines include files into
// one list, moves relocated text and leaves the result in textToGen_. The two events made together
// share one seq from seqCounter_, and nodeOfSeq_ leads from a deletion's seq back to its node.
constexpr const char* kUnit = "VAZ\\Generation\\MacroGenInit";
// Include nesting deeper than this is taken as a broken source pool.
constexpr int kMaxIncludeDepth = 256;

// The number is a fixed label for the failed check, chosen by the caller. Under DoDebug() nothing
// is raised and control comes back, so a caller still has to return or skip the bad item itself.
void CheckFailed(int line) {
    if (!DoDebug()) _Zv_ASSERT(kUnit, line);
}

// Order and owner stay 0 and gen stays true. Callers that link an event to a relocation, an
// include file or a line end set those fields afterwards.
MacroEvent MakeEvent(int kind, const Pos& at, unsigned seq, int what = -1) {
    MacroEvent event;
    event.kind = kind;
    event.pos = at;
    event.seq = seq;
    event.what = what;
    return event;
}

bool Usable(CNode* node) { return node && !IsOmittedNode(node) && !IsSyntheticNode(node); }

// An END the parser made where the source ends has no extent; one made for
// a group another END closes has that END's.
bool IsImpliedEnd(const CpliEnd& end) {
    // Both conditions are needed: a synthetic END that took over the extent of a real END has a
    // place in the source and still serves as the procedure's end.
    const Pos start(end.NodeStart()), stop(end.NodeEnd());
    return IsSyntheticNode(&end) && start.file == stop.file && start.coord == stop.coord;
}

// The main file has number 1, the same value mainFile_ starts with.
bool InMainFile(const Pos& at) { return at.file == 1; }

// Strictly between two positions of one order: file, line, column.
bool Between(const Pos& low, const Pos& x, const Pos& high) {
    // coord.offset is left out of the key, so positions that differ in it alone count as equal.
    // Both bounds are excluded: between 10:5 and 12:1, the position 10:6 lies inside while 10:5
    // and 12:1 do not.
    auto key = [](const Pos& p) { return std::tuple(p.file, p.coord.line, p.coord.column); };
    return key(low) < key(x) && key(x) < key(high);
}

}  // namespace

CpliCondition* FirstCondition(CSequence* marks) {
    // Marks are searched in order and nested lists depth first, so the result is the leftmost
    // condition even when it sits inside a list that follows a label.
    for (CSeqIterator it(marks); it; ++it) {
        if (auto* condition = NodeIf<CpliCondition>(*it)) return condition;
        if (CSequence* list = AsSequence(*it))
            if (CpliCondition* condition = FirstCondition(list)) return condition;
    }
    return nullptr;
}

bool IsMacroOutput(const FileCoordinate& start, const FileCoordinate& stop) {
    // A node without a known place cannot be judged, so it counts as ordinary source text.
    if (IsUndefinedPosition(start) || IsUndefinedPosition(stop)) return false;
    return lex(lextype(19), Pos(start), Pos(stop)).IsFictive();
}

// ------------------------------------------------------------ macro offsets

void MacroGen::CollectMacroOffsets() {
    // Without a trace both macro tables stay empty. IsPreprocessorOutput and MacroOffsetBetween
    // then answer false throughout, and neither holds back a change.
    if (!macroTrace_) return;
    // Every top-level entry: replacements may be kept among the loose tokens.
    for (const TraceEntry& entry : macroTrace_->Top()) {
        const MacroTreeNode* node = entry.node;
        if (!node) continue;
        switch (node->kind) {
        case MacroTreeNode::mkProcSubst:
        case MacroTreeNode::mkProcCall:
        case MacroTreeNode::mkVarSubst:
        case MacroTreeNode::mkMacroStmt:
            AddMacroNodeOffsets(*node);
            break;
        case MacroTreeNode::mkProcess:
            AddProcessDeletion(*node);
            break;
        default:
            break;
        }
    }
}

// Each node of the subtree is recorded twice: its two end points for MacroOffsetBetween, which
// asks whether macro text lies inside a range, and the whole stretch for IsPreprocessorOutput,
// which asks whether a point lies inside macro text.
void MacroGen::AddMacroNodeOffsets(const MacroTreeNode& node) {
    // Depth first without recursion: traces of deep macro recursion are deep.
    std::vector<const MacroTreeNode*> pending{&node};
    while (!pending.empty()) {
        const MacroTreeNode* at = pending.back();
        pending.pop_back();
        const TraceToken lexeme = at->Lexeme();
        offsetsWithMacro_.push_back(MakeEvent(MacroEvent::Offset, lexeme.start, 0));
        offsetsWithMacro_.push_back(MakeEvent(MacroEvent::Offset, lexeme.stop, 0));
        macroStretches_.emplace_back(lexeme.start, lexeme.stop);
        // Children are pushed last to first so that the stack hands them out in their own order.
        // The seq of 0 above is harmless because these offsets are looked up by position and never
        // paired.
        for (std::size_t i = at->children.size(); i-- > 0;) pending.push_back(at->children[i].get());
    }
}

void MacroGen::AddProcessDeletion(const MacroTreeNode& node) {
    const Pos start = node.Lexeme().start;
    // File numbers start at 1; a statement with a lower one has no source text to delete.
    if (start.file < 1) return;
    Pos stop = start;
    // The deletion runs from the statement to the right margin of its line, whatever the
    // statement's own length. The sequence area beyond the margin is not part of it.
    stop.coord.column = LineMargins(start).right;
    stop.coord.offset = 0;
    // Kind 0 with no node: this seq gets no entry in nodeOfSeq_, so NodeOfSeq gives null for it.
    MacroPair pair{MakeEvent(MacroEvent::DelStart, start, seqCounter_, 0),
                   MakeEvent(MacroEvent::DelStop, stop, seqCounter_, 0)};
    deletedText_.insert(pair);
    ++seqCounter_;
}

bool MacroGen::IsPreprocessorOutput(const CNode* node) const {
    if (!node || !IsMacroOutput(node->NodeStart(), node->NodeEnd())) return false;
    // Text without width that the parser implied (the SYSPRINT of a PUT)
    // lies outside every stretch the preprocessor worked on.
    const Pos at(node->NodeStart());
    // Here the bounds are included, unlike in Between: output anchored exactly at the start or end
    // of a macro stretch still came from it.
    auto key = [](const Pos& p) { return std::tuple(p.file, p.coord.line, p.coord.column); };
    for (const auto& [start, stop] : macroStretches_)
        if (key(start) <= key(at) && key(at) <= key(stop)) return true;
    return false;
}

bool MacroGen::MacroOffsetBetween(const Pos& start, const Pos& stop) const {
    // The ends of the range do not count, so a macro that merely touches a deletion at its first
    // or last position does not block it.
    for (const MacroEvent& offset : offsetsWithMacro_)
        if (Between(start, offset.pos, stop)) return true;
    return false;
}

// ------------------------------------------------------------ registry

ProcInfo& MacroGen::Register(CpliProcedure* procedure) {
    auto found = procedures_.find(procedure);
    // Registering twice is harmless and keeps flags set in the meantime. The returned reference
    // stays valid while more procedures are added, since procedures_ is a std::map.
    if (found != procedures_.end()) return found->second;
    ProcInfo info;
    info.procedure = procedure;
    info.mainEntry = procedure->GetMainEntry();
    info.declaration = info.mainEntry ? ToCpliControlDeclare(info.mainEntry->GetEntryDeclare()) : nullptr;
    if (!info.declaration) CheckFailed(241);
    // The condition prefix is the procedure's own, the labels its main entry's.
    info.firstPrefix = FirstCondition(procedure->GetLabelMarks());
    // A missing main entry leaves firstLabel null. ProcedureStart then falls back to the
    // procedure's own position, and MarkProcedureFrame leaves the procedure alone.
    if (info.mainEntry) {
        for (CSeqIterator it(info.mainEntry->GetLabelMarks()); it && !info.firstLabel; ++it)
            info.firstLabel = NodeIf<CpliLabel>(*it);
        if (!info.firstPrefix) info.firstPrefix = FirstCondition(info.mainEntry->GetLabelMarks());
        // mainLabels_ holds the declarations behind these labels, so that RegenerateStatements can
        // tell a procedure's own header from another entry.
        if (info.firstLabel)
            if (CpliDeclare* label = info.firstLabel->GetDeclare()) mainLabels_.insert(label);
    }
    // An END the parser implied for a missing one has no text in the source:
    // nothing to copy or write anew, and no place (it would be anchored at
    // the file's first line). The procedure ends where the parser closed it.
    if (CSequence* body = procedure->GetBody())
        for (NodeRef* slot = body->First(); slot; slot = slot->Next())
            if (auto* end = NodeIf<CpliEnd>(slot->Get()); end && !IsImpliedEnd(*end)) info.end = end;
    // The two frame flags are set here. HoldsMacroOutput is not: it comes from the tree walk in
    // RegisterNode.
    if (IsPreprocessorOutput(info.firstLabel))
        info.flags |= ProcInfo::LabelIsMacroOutput;
    if (IsPreprocessorOutput(info.end))
        info.flags |= ProcInfo::EndIsMacroOutput;
    return procedures_.emplace(procedure, info).first->second;
}

// Looks up without registering, so it can stay const; null means the node is not a registered
// procedure.
const ProcInfo* MacroGen::InfoOf(CNode* procedure) const {
    auto found = procedures_.find(procedure);
    return found == procedures_.end() ? nullptr : &found->second;
}

void MacroGen::RegisterProgram(CpliProgram* program) {
    std::vector<CpliProcedure*> open;
    std::unordered_set<CNode*> seen;
    RegisterNode(program, open, seen);
    // Both walks cover the same nodes, so the second needs an empty set or it would stop at the
    // root.
    seen.clear();
    MapStatements(program, nullptr, seen);
    // The procedure lists are appended to and not cleared, so this is meant to run once per
    // generator.
    CollectTopProcedures();
}

// The main procedure the parser puts around statements outside any
// procedure has no frame in the source: its statements stand for themselves.
static bool IsParserMadeProcedure(CNode* node) { return NodeIf<CpliProcedure>(node) && IsSyntheticNode(node); }

void MacroGen::RegisterNode(CNode* node, std::vector<CpliProcedure*>& open, std::unordered_set<CNode*>& seen) {
    // The made procedure is skipped but its body is walked with the same open list. It gets no
    // registry entry and no flags, while procedures inside it are handled as if it were not there.
    // This test must precede Usable, which rejects synthetic nodes.
    if (IsParserMadeProcedure(node) && seen.insert(node).second) {
        RegisterNode(NodeAs<CpliProcedure>(node)->GetBody(), open, seen);
        return;
    }
    if (!Usable(node) || !seen.insert(node).second) return;
    if (auto* procedure = NodeIf<CpliProcedure>(node)) {
        // The body is walked only for a procedure the registry did not know yet. The walk
        // therefore has to come before any marking step that calls Register, or HoldsMacroOutput
        // would be missing for that procedure.
        const bool fresh = !procedures_.count(procedure);
        Register(procedure);
        if (!fresh) return;
        // open lists the enclosing procedures from the outermost inwards. If B is nested in A,
        // both are open while B's body is walked, so one piece of macro output in B marks both:
        // removing A would remove it too.
        open.push_back(procedure);
        RegisterNode(procedure->GetBody(), open, seen);
        open.pop_back();
        return;
    }
    if (IsPreprocessorOutput(node))
        for (CpliProcedure* procedure : open) procedures_[procedure].flags |= ProcInfo::HoldsMacroOutput;
    for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) RegisterNode(slot->Get(), open, seen);
}

// Each call, declaration and variable reference is tied to the innermost statement around it.
// RegenerateReferences needs this because text is written anew by whole statements.
void MacroGen::MapStatements(CNode* node, CNode* statement, std::unordered_set<CNode*>& seen) {
    if (!node || !seen.insert(node).second) return;
    // This runs before the statement is updated, so a node that is itself a statement is mapped to
    // the one enclosing it. Nodes outside any statement get no entry, and a node reachable from
    // several places keeps the first statement found.
    if (statement && (NodeIf<CpliCall>(node) || NodeIf<CpliDeclare>(node) || NodeIf<CpliVar>(node)))
        statementOf_.emplace(node, statement);
    if (IsNodeKind(node, CpliStatement::ClassMark())) statement = node;
    for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) MapStatements(slot->Get(), statement, seen);
}

void MacroGen::CollectTopProcedures() {
    CpliProgramBlock* block = program_->GetProgramBlock();
    if (!block || !block->GetBody()) return;
    for (NodeRef* slot = block->GetBody()->First(); slot; slot = slot->Next()) {
        // Package members go into their own list, apart from topProcedures_, though frame marking
        // treats both lists alike.
        if (auto* package = NodeIf<CpliPackage>(slot->Get()); package && Usable(package) && package->GetBody())
            for (NodeRef* inner = package->GetBody()->First(); inner; inner = inner->Next())
                if (auto* member = NodeIf<CpliProcedure>(inner->Get()); Usable(member))
                    packageProcedures_.push_back(member);
        auto* procedure = NodeIf<CpliProcedure>(slot->Get());
        if (!procedure) continue;
        // A parser-made main procedure has no header or END to rewrite, so the procedures directly
        // in its body stand in for it as top procedures.
        if (!IsParserMadeProcedure(procedure)) {
            topProcedures_.push_back(procedure);
        } else if (CSequence* body = procedure->GetBody()) {
            for (NodeRef* inner = body->First(); inner; inner = inner->Next())
                if (auto* nested = NodeIf<CpliProcedure>(inner->Get()); Usable(nested)) topProcedures_.push_back(nested);
        }
    }
}

// ------------------------------------------------------------ marking

MacroPair MacroGen::MakeDeletion(CNode* node, int moveValue, int what, bool nl, const Pos& start, const Pos& stop) {
    MacroPair pair{MakeEvent(MacroEvent::DelStart, start, seqCounter_, what),
                   MakeEvent(MacroEvent::DelStop, stop, seqCounter_, what)};
    // The owner is 0 unless the caller passes a move value. nl is put on the stop event because
    // that is where the stretch ends.
    pair.start.owner = pair.stop.owner = moveValue;
    pair.stop.nl = nl;
    nodeOfSeq_[seqCounter_++] = node;
    return pair;
}

// Asking twice for the same deletion has no effect. The set alone would not see this, since each
// new pair has a fresh seq; hence the comparison by kind, node and positions. A statement with two
// references to renamed declarations is thus queued once.
void MacroGen::AddDeletion(CNode* node, int moveValue, int what, bool nl, const Pos& start, const Pos& stop) {
    for (const MacroPair& pair : deletedText_)
        if (pair.start.what == what && NodeOfSeq(pair.start.seq) == node && pair.start.pos.file == start.file &&
            pair.start.pos.coord == start.coord && pair.stop.pos.file == stop.file && pair.stop.pos.coord == stop.coord)
            return;
    deletedText_.insert(MakeDeletion(node, moveValue, what, nl, start, stop));
}

// The events skip deletedText_, and with it the duplicate test above, the checks of
// ValidateDeletions and the collecting of changed files. A caller has to settle those questions
// beforehand.
void MacroGen::AddDirectDeletion(CNode* node, int moveValue, int what, bool nl, const Pos& start, const Pos& stop) {
    const MacroPair pair = MakeDeletion(node, moveValue, what, nl, start, stop);
    textOffsets_.insert(pair.start);
    textOffsets_.insert(pair.stop);
}

void MacroGen::AddTextStretch(int id, const Pos& start, const Pos& stop) {
    MacroEvent first = MakeEvent(MacroEvent::TextStart, start, seqCounter_);
    MacroEvent last = MakeEvent(MacroEvent::TextStop, stop, seqCounter_);
    // The owner ties the stretch to an id in movedText_. Ids start at 1 because owner 0 means that
    // nothing is relocated.
    first.owner = last.owner = id;
    textOffsets_.insert(first);
    textOffsets_.insert(last);
    ++seqCounter_;
}

CNode* MacroGen::NodeOfSeq(unsigned seq) const {
    // Seqs of text stretches, file bounds, includes and process statements are not in the map and
    // give null.
    auto found = nodeOfSeq_.find(seq);
    return found == nodeOfSeq_.end() ? nullptr : found->second;
}

Pos MacroGen::ProcedureStart(const ProcInfo& info, bool withPrefix) {
    // In PL/I a condition prefix is written in parentheses before the labels, as in (SIZE): P:
    // PROC; and the condition node starts at the word. Stepping back one position takes in the
    // parenthesis before it.
    if (withPrefix && info.firstPrefix) return PrevPos(Pos(info.firstPrefix->NodeStart()));
    if (info.firstLabel) return Pos(info.firstLabel->NodeStart());
    return Pos(info.procedure->NodeStart());
}

Pos MacroGen::ProcedureEnd(const ProcInfo& info) const {
    // info.end is null when the source has no END for this procedure; the procedure node's own end
    // is then the best known place.
    return Pos(info.end ? info.end->NodeEnd() : info.procedure->NodeEnd());
}

bool MacroGen::IsProtected(CpliProcedure* procedure) {
    const ProcInfo& info = Register(procedure);
    // The flags cover output that became tree nodes. The position test below also catches macro
    // text inside the range that left no node there, such as a macro that expands to nothing.
    if (info.FrameIsMacroOutput() || (info.flags & ProcInfo::HoldsMacroOutput)) return true;
    return MacroOffsetBetween(ProcedureStart(info, true), ProcedureEnd(info));
}

void MacroGen::RemoveProcedure(CpliProcedure* procedure, int what, int frameMessage, int bodyMessage, bool direct) {
    const ProcInfo info = Register(procedure);
    const Pos start = ProcedureStart(info, true);
    const Pos stop = ProcedureEnd(info);
    // When legacy includes are preserved, a procedure that starts or ends outside the main file is
    // kept without a message.
    if (PLICfg->GetPreserveLegacyIncludes() && (!InMainFile(start) || !InMainFile(stop))) return;
    // The frame is tested first because a generated END is also part of the body and can set
    // HoldsMacroOutput as well; the frame message is the more exact one.
    if (info.FrameIsMacroOutput()) {
        ErrorTable->Error(procedure, frameMessage);
    } else if (info.flags & ProcInfo::HoldsMacroOutput) {
        // This message alone takes the procedure's name as an argument. Without a declaration the
        // name is empty.
        if (bodyMessage == kProcedureHoldsMacroOutput)
            ErrorTable->Error(procedure, bodyMessage, info.declaration ? info.declaration->Repr.ToString() : String());
        else
            ErrorTable->Error(procedure, bodyMessage);
    } else if (direct) {
        AddDirectDeletion(procedure, 0, what, false, start, stop);
    } else {
        // A queued deletion can still be refused later, when ValidateDeletions finds macro text
        // inside it.
        AddDeletion(procedure, 0, what, false, start, stop);
    }
}

void MacroGen::RemoveProcedures(NodeFlagMap* map, int what) {
    if (!map) return;
    NodeFlagMap::Iterator it(*map);
    while (auto* entry = it.Next())
        if (auto* procedure = NodeIf<CpliProcedure>(entry->key))
            RemoveProcedure(procedure, what, kProcedureFrameIsMacroOutput, kProcedureHoldsMacroOutput, false);
}

// Finds references whose declaration IsChangedDecl reports as changed and marks their whole
// statements for rewriting. An explicit stack replaces recursion, and the seen set keeps shared
// nodes from being handled twice.
void MacroGen::RegenerateReferences(CNode* root) {
    std::unordered_set<CNode*> seen;
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second) continue;
        // A call is judged by the variable it calls through, and calls of built-in functions and
        // subroutines are left out. The lookup below still uses the call node itself, which
        // MapStatements also registered.
        CpliVar* variable = NodeIf<CpliVar>(node);
        if (!variable)
            if (auto* call = NodeIf<CpliCall>(node))
                if (!NodeIf<CpliBuiltinCall>(node) && !NodeIf<CpliBuiltinSubroutine>(node))
                    variable = NodeIf<CpliVar>(call->GetValue());
        if (variable) {
            CpliDeclare* declaration = variable->GetDeclare();
            if (declaration && IsChangedDecl(declaration)) {
                auto statement = statementOf_.find(node);
                if (statement == statementOf_.end()) {
                    CheckFailed(681);
                } else {
                    CNode* at = statement->second;
                    // Several references in one statement lead to the same range here, and
                    // AddDeletion keeps one of them.
                    AddDeletion(at, 0, 4, false, StatementStart(at), StatementEnd(at));
                }
            }
        }
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) pending.push_back(slot->Get());
    }
}

void MacroGen::RegenerateStatements(NodeFlagMap* map, int what) {
    if (!map) return;
    NodeFlagMap::Iterator it(*map);
    while (auto* entry = it.Next()) {
        auto found = statementOf_.find(entry->key);
        if (found == statementOf_.end()) return;
        CNode* statement = found->second;
        // The labels of a main entry belong to the PROCEDURE statement, which MarkProcedureFrame
        // handles as part of the frame. Marking it here as well would give two deletions over the
        // same text.
        if (NodeIf<CpliEntry>(statement) && mainLabels_.count(entry->key)) continue;
        AddDeletion(statement, 0, what, false, StatementStart(statement), StatementEnd(statement));
    }
}

void MacroGen::MarkProcedureFrame(CpliProcedure* procedure) {
    ProcInfo& info = Register(procedure);
    if (info.FrameIsMacroOutput() || !info.mainEntry) return;
    const ProcInfo copy = info;
    AddDeletion(procedure, 0, 2, false, ProcedureStart(copy, true), Pos(copy.mainEntry->NodeEnd()));
    if (copy.end) AddDeletion(copy.end, 0, 3, false, StatementStart(copy.end), Pos(copy.end->NodeEnd()));
}

// The entries a rules run renames: their PROCEDURE and END statements are
// written anew from the tree.
void MacroGen::MarkTopProcedureFrames() {
    ForEachEntryProcedure([&](CpliProcedure* procedure) {
        // Files without changes are not written anew, so their frames need no marks. This relies
        // on SeedChangedFiles having run.
        if (changedFiles_.count(Pos(procedure->NodeStart()).file)) MarkProcedureFrame(procedure);
    });
}

void MacroGen::MarkAllTopProcedureFrames() {
    ForEachEntryProcedure([&](CpliProcedure* procedure) { MarkProcedureFrame(procedure); });
}

// ------------------------------------------------------------ events

void MacroGen::BuildEvents() {
    ValidateDeletions();
    SeedChangedFiles();
    MarkTopProcedureFrames();
    MergeDeletions();
    AddFileBounds();
    if (program_->SourceLayout) AddSourceItems(program_->SourceLayout->Pool(), 0);
    DumpTables();
    InlineFile(mainFile_, 0);
    // BuildTextToGen writes only what lies inside a text stretch. This outer pair puts the whole
    // program inside one; without bracketText_ just the stretches marked through AddTextStretch
    // are written.
    if (bracketText_ && !inlinedTextOffsets_.empty()) {
        inlinedTextOffsets_.insert(inlinedTextOffsets_.begin(), MakeEvent(MacroEvent::TextStart, Pos(), seqCounter_));
        inlinedTextOffsets_.push_back(MakeEvent(MacroEvent::TextStop, Pos(), seqCounter_));
        ++seqCounter_;
    }
    RelocateMovedText();
    DumpTables();
    BuildTextToGen();
    AddIncludeStretches();
}

void MacroGen::ValidateDeletions() {
    // Pairs are collected first and erased after the loop, because erasing the current element
    // would break the iteration over deletedText_.
    std::vector<MacroPair> removed, refused;
    for (const MacroPair& pair : deletedText_) {
        if (PLICfg->GetPreserveLegacyIncludes() && (!InMainFile(pair.start.pos) || !InMainFile(pair.stop.pos))) {
            // Deletions outside the main file under preserved includes, and ranges that are wholly
            // preprocessor output, are dropped without a message.
            removed.push_back(pair);
        } else if (lex(lextype(19), pair.start.pos, pair.stop.pos).IsFictive()) {
            removed.push_back(pair);
        } else if (MacroOffsetBetween(pair.start.pos, pair.stop.pos)) {
            refused.push_back(pair);
            break;
        }
    }
    for (const MacroPair& pair : removed) deletedText_.erase(pair);
    for (const MacroPair& pair : refused) {
        // Kind 1 is reported to the user with the procedure's name; other kinds are dropped
        // silently and their text stays as written.
        if (pair.start.what == 1) {
            CNode* node = NodeOfSeq(pair.start.seq);
            const ProcInfo* info = InfoOf(node);
            ErrorTable->Error(node, kProcedureHoldsMacroOutput,
                              info && info->declaration ? info->declaration->Repr.ToString() : String());
        }
        deletedText_.erase(pair);
    }
}

void MacroGen::SeedChangedFiles() {
    // The main file counts as changed even without deletions. Files that include a changed file
    // are added later, in AddSourceItems.
    changedFiles_.insert(mainFile_);
    for (const MacroPair& pair : deletedText_) {
        changedFiles_.insert(pair.start.pos.file);
        changedFiles_.insert(pair.stop.pos.file);
    }
}

void MacroGen::MergeDeletions() {
    for (const MacroPair& pair : deletedText_) {
        textOffsets_.insert(pair.start);
        textOffsets_.insert(pair.stop);
    }
}

void MacroGen::AddFileBounds() {
    // The main file is left out here; its bounds come from its item in the source pool.
    for (int file = mainFile_ + 1; file <= FileTable->Count(); ++file) {
        if (filesWithItems_.count(file)) continue;
        textOffsets_.insert(MakeEvent(MacroEvent::FileStart, Pos(file, Coord(0, 1, 1, 0)), seqCounter_));
        // The line number is the largest a signed 32-bit integer holds, so the stop lies beyond
        // the text of the file.
        textOffsets_.insert(MakeEvent(MacroEvent::FileStop, Pos(file, Coord(0, 2147483647u, 72, 0)), seqCounter_));
        ++seqCounter_;
    }
}

void MacroGen::AddSourceItems(SourcePool* pool, int depth) {
    if (!pool) return;
    if (depth > kMaxIncludeDepth) return CheckFailed(420);
    for (int i = 0; i < pool->Count(); ++i) {
        SourcePoolItem& poolItem = (*pool)[unsigned(i)];
        const SourceItem& item = poolItem.item;
        // Items without a known place or description cannot become events. Their sub-pools are
        // skipped with them.
        if (IsUndefinedPosition(item.start) || IsUndefinedPosition(item.stop) || !item.descr) continue;
        const Pos start(item.start), stop(item.stop);
        if (item.descr->tag == ItemDescr::tgSource) {
            textOffsets_.insert(MakeEvent(MacroEvent::FileStart, start, seqCounter_));
            textOffsets_.insert(MakeEvent(MacroEvent::FileStop, stop, seqCounter_));
            filesWithItems_.insert(start.file);
            ++seqCounter_;
            AddSourceItems(poolItem.subPool, depth + 1);
        } else if (item.descr->tag == ItemDescr::tgInclude) {
            const int included = static_cast<IncludeDescr*>(item.descr)->file;
            // An %INCLUDE run again (in a %DO loop) is still one statement
            // of the source: it is written once, as written.
            if (IncludeRegisteredAt(start)) {
                // The repeated statement adds no events, yet a changed include file must still
                // mark the file that includes it.
                if (changedFiles_.count(included)) changedFiles_.insert(start.file);
                continue;
            }
            // The nested pool goes first so that change spreads outwards. If file 1 includes 2, 2
            // includes 3 and 3 has a deletion, the inner include marks 2 as changed, and the test
            // below then finds 2 and marks 1.
            AddSourceItems(poolItem.subPool, depth + 1);
            MacroEvent first = MakeEvent(MacroEvent::InclStart, start, seqCounter_);
            MacroEvent last = MakeEvent(MacroEvent::InclStop, stop, seqCounter_);
            first.includeFile = last.includeFile = included;
            textOffsets_.insert(first);
            textOffsets_.insert(last);
            // Stored in both directions, so AddIncludeStretches can find the partner from either
            // end.
            includePairs_.emplace(first, last);
            includePairs_.emplace(last, first);
            ++seqCounter_;
            if (changedFiles_.count(included)) changedFiles_.insert(start.file);
        }
    }
}

bool MacroGen::IncludeRegisteredAt(const Pos& start) const {
    // The probe has order and seq 0, so it sorts at or before any include start at this position.
    // lower_bound then lands on a match if there is one, otherwise on some later event, which the
    // comparison of kind, file, line and column rules out.
    MacroEvent probe;
    probe.kind = MacroEvent::InclStart;
    probe.pos = start;
    const auto found = includePairs_.lower_bound(probe);
    return found != includePairs_.end() && found->first.kind == MacroEvent::InclStart &&
           found->first.pos.file == start.file && found->first.pos.coord.line == start.coord.line &&
           found->first.pos.coord.column == start.coord.column;
}

// Copies a file's events in order and puts those of an included file between its InclStart and
// InclStop. For file 1 including file 2 this gives FileStart 1, InclStart, FileStart 2, FileStop
// 2, InclStop, FileStop 1. A file included at two places appears twice.
void MacroGen::InlineFile(int file, int depth) {
    if (depth > kMaxIncludeDepth) return CheckFailed(430);
    MacroEvent probe;
    probe.kind = MacroEvent::FileStart;
    probe.pos.file = file;
    for (auto it = textOffsets_.lower_bound(probe); it != textOffsets_.end() && it->pos.file == file; ++it) {
        inlinedTextOffsets_.push_back(*it);
        // The test stops a file that includes itself directly; longer cycles end at the depth
        // limit.
        if (it->kind == MacroEvent::InclStart && it->includeFile != file) InlineFile(it->includeFile, depth + 1);
    }
}

void MacroGen::RelocateMovedText() {
    // First index of the start and stop event for each relocation id. emplace keeps the first
    // occurrence when a file was inlined more than once.
    std::map<int, std::size_t> startOf, stopOf;
    for (std::size_t i = 0; i < inlinedTextOffsets_.size(); ++i) {
        const MacroEvent& event = inlinedTextOffsets_[i];
        if (event.owner == 0) continue;
        if (event.kind == MacroEvent::TextStart) startOf.emplace(event.owner, i);
        if (event.kind == MacroEvent::TextStop) stopOf.emplace(event.owner, i);
    }
    if (startOf.empty() && movedText_.empty()) return;
    std::vector<MacroEvent> result;
    std::vector<bool> copied(inlinedTextOffsets_.size(), false);
    for (std::size_t i = 0; i < inlinedTextOffsets_.size(); ++i) {
        MacroEvent event = inlinedTextOffsets_[i];
        // Originals of text that was already copied to its new place. The bounds of the stretch
        // stay, with gen off at its start so that it is not written a second time; events inside
        // it without an owner are dropped.
        if (copied[i]) {
            if (event.kind == MacroEvent::TextStart && startOf.count(event.owner)) {
                event.gen = false;
                result.push_back(event);
            } else if (stopOf.count(event.owner)) {
                result.push_back(event);
            }
            continue;
        }
        if (event.kind == MacroEvent::DelStart) {
            // Moved text is attached to the node whose deletion starts here and goes in just
            // before it, so that node needs a deletion of its own for the move to happen.
            auto moved = movedText_.find(NodeOfSeq(event.seq));
            if (moved != movedText_.end()) {
                for (int owner : moved->second) {
                    if (!startOf.count(owner) || !stopOf.count(owner)) continue;
                    for (std::size_t k = startOf[owner]; k <= stopOf[owner]; ++k) {
                        MacroEvent copy = inlinedTextOffsets_[k];
                        // All copies share one new position, so the rising order value is what
                        // keeps them in sequence in the sorted pair set. pos2 remembers where the
                        // text really is.
                        copy.order = orderCounter_++;
                        copy.pos2 = copy.pos;
                        copy.pos = PrevPos(event.pos);
                        copy.moved = true;
                        if (k == stopOf[owner]) {
                            // The end of the moved stretch asks for a line end and turns off gen,
                            // so that the gap up to the next event is not taken for text to write.
                            copy.nl = true;
                            copy.gen = false;
                        }
                        copied[k] = true;
                        result.push_back(copy);
                    }
                }
            }
        }
        result.push_back(event);
    }
    inlinedTextOffsets_ = std::move(result);
}

void MacroGen::BuildTextToGen() {
    if (inlinedTextOffsets_.empty()) return;
    // Text starts still open at this point. The pointers refer into inlinedTextOffsets_, which
    // must not change during the loop.
    std::vector<const MacroEvent*> open;
    const std::size_t n = inlinedTextOffsets_.size();
    std::size_t previous = 0;
    for (std::size_t at = 1; at < n;) {
        const MacroEvent& before = inlinedTextOffsets_[previous];
        if (before.kind == MacroEvent::TextStart) open.push_back(&before);
        if (before.kind == MacroEvent::TextStop && !open.empty()) open.pop_back();
        const MacroEvent& current = inlinedTextOffsets_[at];
        // Neighbours in different files enclose no common text, as at an InclStart followed by the
        // included file's FileStart, so they form no pair.
        if (before.pos.file == current.pos.file && !open.empty()) textToGen_.insert({before, current});
        if (current.kind == MacroEvent::DelStart) {
            // A deleted stretch is one pair, whatever lies inside it.
            std::size_t stop = at;
            // Deletions can contain others; counting starts and stops finds the stop of the
            // outermost. For FileStart a, DelStart b, DelStop c, FileStop d inside open text, the
            // pairs are a-b, b-c and c-d, and events between b and c are passed over.
            int nesting = 0;
            for (; stop < n; ++stop) {
                const int kind = inlinedTextOffsets_[stop].kind;
                if (kind == MacroEvent::DelStart) ++nesting;
                if (kind == MacroEvent::DelStop && --nesting == 0) break;
            }
            if (stop >= n) return CheckFailed(258);
            if (!open.empty()) textToGen_.insert({current, inlinedTextOffsets_[stop]});
            at = stop;
        }
        previous = at++;
    }
}

void MacroGen::AddIncludeStretches() {
    // The include statement itself is no pair yet, because the included file's events separate its
    // two ends. It is added when a written stretch touches either end; an include wholly inside a
    // deletion is not touched and disappears with it. Collecting first keeps the loop from
    // visiting its own additions, and the set removes doubles.
    std::vector<MacroPair> added;
    for (const MacroPair& pair : textToGen_) {
        if (pair.stop.kind == MacroEvent::InclStart) {
            auto partner = includePairs_.find(pair.stop);
            if (partner == includePairs_.end()) CheckFailed(334);
            else added.push_back({pair.stop, partner->second});
        }
        if (pair.start.kind == MacroEvent::InclStop) {
            auto partner = includePairs_.find(pair.start);
            if (partner == includePairs_.end()) CheckFailed(341);
            else added.push_back({partner->second, pair.start});
        }
    }
    for (const MacroPair& pair : added) textToGen_.insert(pair);
}

// The statement before which new text of a block goes: the last of its
// body, normally its END statement.
static CNode* LastStatementOf(CNode* block) {
    // Null for a block that is no compound statement or has an empty body; both callers then skip
    // the entry.
    auto* compound = NodeIf<CpliCompound>(block);
    CSequence* body = compound ? compound->GetBody() : nullptr;
    NodeRef* last = body ? body->Last() : nullptr;
    return last ? last->Get() : nullptr;
}

void MacroGen::InsertBeforeBlock(NodeLinkMap* map, int what) {
    if (!map) return;
    NodeLinkMap::Iterator it(*map);
    while (auto* entry = it.Next()) {
        CNode* last = LastStatementOf(entry->value);
        if (!last) continue;
        const Pos at = PrevPos(StatementStart(last));
        // A deletion without width removes nothing and marks the place where the key node's text
        // is to go. Start and stop share one position, and the event order still puts DelStart
        // before DelStop by kind. The counter value travels as owner, and nl asks for a line end
        // after the new text.
        AddDeletion(entry->key, int(orderCounter_), what, true, at, at);
        ++orderCounter_;
    }
}

void MacroGen::RelocateProcedures(NodeLinkMap* map) {
    if (!map) return;
    NodeLinkMap::Iterator it(*map);
    while (auto* entry = it.Next()) {
        CNode* procedure = entry->key;
        CNode* last = LastStatementOf(entry->value);
        // Text made by the preprocessor has no source stretch that could be moved, so such a
        // procedure stays where it is.
        if (!last || IsMacroOutput(procedure->NodeStart(), procedure->NodeEnd())) continue;
        // The id links both halves of a move: the target statement here and the source stretch in
        // the next line. RelocateMovedText joins them when it meets the deletion of that
        // statement.
        movedText_[last].push_back(relocationId_);
        AddTextStretch(relocationId_, Pos(procedure->NodeStart()), Pos(procedure->NodeEnd()));
        ++relocationId_;
    }
}

void MacroGen::DropProcedure(CpliProcedure* procedure) {
    const ProcInfo info = Register(procedure);
    const Pos start = ProcedureStart(info, true), stop = ProcedureEnd(info);
    if (PLICfg->GetPreserveLegacyIncludes() && (!InMainFile(start) || !InMainFile(stop))) return;
    // Macro output is not tested here and no message is given. ValidateDeletions can still refuse
    // the range, silently, since it reports kind 1 alone.
    AddDeletion(procedure, 0, 7, false, start, stop);
}
