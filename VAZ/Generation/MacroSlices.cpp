/*
 * Turns the analysis results held in dce_info, range_info and compl_info into edits of a program's
 * text, one writer for each kind of slice. MarkSlice does the main work: it walks the node maps of
 * its result and asks for procedures to be removed and statements to be written anew.
 * IsChangedDecl looks in the same second and third maps, so declarations and regenerated
 * statements agree on what changed. ProcedureRemoved then leaves a comment at the start of a
 * removed procedure. The range writer also cuts the text around the complement's root.
 */
#include "VAZ/Generation/MacroSlices.h"

#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>

namespace {

bool InMap(NodeFlagMap* map, CNode* node) { return map && map->Find(node); }

// Either pointer may be null, the result object or one of its maps; a missing one counts as "not
// changed".
bool ChangedIn(const StructBasedInfo* info, CNode* node) {
    return info && (InMap(info->nodeFlags2, node) || InMap(info->nodeFlags3, node));
}

}  // namespace

String RemovedProcedureComment(const String& name) { return u"/* procedure " + name + u" deleted */"; }

bool DCEMacroGen::IsChangedDecl(CpliDeclare* declaration) {
    return dce_info && (InMap(dce_info->nodeFlags2, declaration) || InMap(dce_info->nodeFlags3, declaration));
}

void DCEMacroGen::MarkSlice(CpliProgram* program) {
    if (!dce_info) return;
    RemoveProcedures(dce_info->nodeFlags1, 1);
    RegenerateReferences(program);
    RegenerateStatements(dce_info->nodeFlags2, 5);
    RegenerateStatements(dce_info->nodeFlags3, 6);
}

// A procedure with no registered info or no declaration has no name to report, so it goes without
// a comment.
void DCEMacroGen::ProcedureRemoved(int file, const MacroPair&, CNode* procedure) {
    if (const ProcInfo* info = InfoOf(procedure); info && info->declaration)
        WriteRemovedComment(file, procedure, RemovedProcedureComment(info->declaration->Repr));
}

void MacroGen::WriteRemovedComment(int file, CNode* procedure, const String& text) {
    OutTextAt(file, text, Pos(procedure->NodeStart()));
}

// ------------------------------------------------------------ range

RangeMacroGen::RangeMacroGen(CpliProgram* program, const String& name, FCComparator* comparator,
                             InputReader* reader)
    : MacroGen(program, name, comparator, reader) {
    copyBeforeGen_ = true;
}

void RangeMacroGen::Prepare() { ResetProsyntheses(program_); }

// Both results are consulted, so a declaration changed only in the complement counts as changed
// here too.
bool RangeMacroGen::IsChangedDecl(CpliDeclare* declaration) {
    return ChangedIn(range_info, declaration) || ChangedIn(compl_info, declaration);
}

void RangeMacroGen::MarkSlice(CpliProgram* program) {
    if (!range_info) return;
    RegenerateReferences(program);
    RemoveProcedures(range_info->nodeFlags1, 1);
    RegenerateStatements(range_info->nodeFlags2, 5);
    RegenerateStatements(range_info->nodeFlags3, 6);
    InsertBeforeBlock(range_info->nodeLinks1, 6);
    RelocateProcedures(range_info->nodeLinks2);
    MarkAllTopProcedureFrames();
    // With nothing protected, each top procedure becomes one stretch from its first to its last
    // position. Otherwise text is cut only if the complement has a topNode; without one, the marks
    // made above are all there is.
    if (!AnyProtected()) {
        bracketText_ = false;
        for (CpliProcedure* procedure : topProcedures_) {
            // BeforePair reads this flag to set the line break at the procedure's end.
            Register(procedure).flags |= ProcInfo::OwnLine;
            AddTextStretch(0, Pos(procedure->NodeStart()), Pos(procedure->NodeEnd()));
        }
    } else if (compl_info && compl_info->topNode) {
        CutAroundRoot(compl_info->topNode);
    }
}

bool RangeMacroGen::AnyProtected() {
    if (compl_info)
        if (auto* root = NodeIf<CpliProcedure>(compl_info->complementRoot); root && IsProtected(root)) return true;
    for (CpliProcedure* procedure : topProcedures_)
        if (IsProtected(procedure)) return true;
    // The keys of the link map are the relocated procedures, so they are tested and not the link
    // targets.
    if (range_info && range_info->nodeLinks2) {
        NodeLinkMap::Iterator it(*range_info->nodeLinks2);
        while (auto* entry = it.Next())
            if (auto* procedure = NodeIf<CpliProcedure>(entry->key); procedure && IsProtected(procedure)) return true;
    }
    return false;
}

// Reports what lies in the subtree, so that an enclosing procedure can decide about its own text.
// Null, omitted and synthetic nodes report nothing and are not descended into.
RangeMacroGen::Found RangeMacroGen::CutAroundRoot(CNode* node) {
    Found found;
    if (!node || IsOmittedNode(node) || IsSyntheticNode(node)) return found;
    auto* procedure = NodeIf<CpliProcedure>(node);
    // The order of the tests matters: the root counts as root even if it is also relocated. The
    // root, relocated procedures and top procedures end the descent; any other procedure is cut or
    // dropped.
    if (procedure && compl_info && node == compl_info->complementRoot) {
        found.root = true;
    } else if (procedure && range_info && range_info->nodeLinks2 && range_info->nodeLinks2->Find(node)) {
        found.relocated = true;
    } else if (procedure && std::find(topProcedures_.begin(), topProcedures_.end(), procedure) != topProcedures_.end()) {
    } else if (procedure) {
        CutAroundRootProcedure(procedure, found);
    } else {
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) {
            const Found inner = CutAroundRoot(slot->Get());
            found.root |= inner.root;
            found.relocated |= inner.relocated;
            found.kept |= inner.kept;
        }
    }
    return found;
}

void RangeMacroGen::CutAroundRootProcedure(CpliProcedure* procedure, Found& found) {
    // Taken by value, so registrations made while visiting the sons do not alter it.
    const ProcInfo info = Register(procedure);
    // The sons are not visited here, so a root inside such a procedure is not reported upwards.
    if (info.FrameIsMacroOutput()) {
        found.kept = true;
        return;
    }
    Found inner;
    for (NodeRef* slot = procedure->FirstSon(); slot; slot = slot->Next()) {
        const Found son = CutAroundRoot(slot->Get());
        inner.root |= son.root;
        inner.relocated |= son.relocated;
        inner.kept |= son.kept;
    }
    found.root |= inner.root;
    found.relocated |= inner.relocated;
    found.kept |= inner.kept;
    // Sons are finished first, then one of three cases applies. Root only: the text on both sides
    // of it goes. A relocated procedure inside, with or without the root: nothing is deleted at
    // this level. Neither: the whole procedure is dropped unless protected. inner.root is set only
    // when compl_info exists, hence no test before its use.
    if (inner.root && !inner.relocated) {
        const ProcInfo* root = InfoOf(compl_info->complementRoot);
        if (!root) root = &Register(NodeAs<CpliProcedure>(compl_info->complementRoot));
        const Pos start = ProcedureStart(info, true), stop = ProcedureEnd(info);
        const Pos rootStart = ProcedureStart(*root, true), rootStop = ProcedureEnd(*root);
        // One macro offset in either gap keeps both gaps.
        if (MacroOffsetBetween(start, rootStart) || MacroOffsetBetween(rootStop, stop)) {
            found.kept = true;
        } else {
            // For a procedure at offsets 100 to 900 with the root at 300 to 500, this deletes 100
            // to 299 and the next call 501 to 900.
            AddDirectDeletion(procedure, 0, 7, false, start, PrevPosOf(rootStart));
            AddDirectDeletion(procedure, 0, 7, false, NextPosOf(rootStop), stop);
        }
    } else if (!inner.root && !inner.relocated) {
        if (IsProtected(procedure))
            found.kept = true;
        else
            DropProcedure(procedure);
    }
}

void RangeMacroGen::BeforePair(MacroPair& pair) {
    if (pair.stop.what != 1) return;
    if (const ProcInfo* info = InfoOf(NodeOfSeq(pair.start.seq)); info && (info->flags & ProcInfo::OwnLine))
        pair.stop.nl = true;
}

void RangeMacroGen::ProcedureRemoved(int file, const MacroPair&, CNode* procedure) {
    if (const ProcInfo* info = InfoOf(procedure); info && info->declaration)
        WriteRemovedComment(file, procedure, RemovedProcedureComment(info->declaration->Repr));
}

// ------------------------------------------------------------ complement

void ComplMacroGen::Prepare() { ResetProsyntheses(program_); }

// Nodes in structFlags are regenerated by MarkSlice but do not count as changed declarations.
bool ComplMacroGen::IsChangedDecl(CpliDeclare* declaration) {
    return ChangedIn(range_info, declaration) || ChangedIn(compl_info, declaration);
}

void ComplMacroGen::MarkSlice(CpliProgram* program) {
    if (!compl_info) return;
    if (auto* range = NodeIf<CpliProcedure>(compl_info->rangeProcedure))
        RemoveProcedure(range, 1, kRangeFrameIsMacroOutput, kRangeHoldsMacroOutput, true);
    RegenerateStatements(compl_info->structFlags, 4);
    RegenerateReferences(program);
    RemoveProcedures(compl_info->nodeFlags1, 1);
    RegenerateStatements(compl_info->nodeFlags2, 5);
    RegenerateStatements(compl_info->nodeFlags3, 6);
    InsertBeforeBlock(compl_info->nodeLinks1, 6);
}

void ComplMacroGen::ProcedureRemoved(int file, const MacroPair&, CNode* procedure) {
    const ProcInfo* info = InfoOf(procedure);
    if (!info || !info->declaration) return;
    const String& name = info->declaration->Repr;
    // The range procedure is recognised by node identity, not by name: for CALC the text is
    // "procedure CALC moved to range", for another procedure of that name "procedure CALC
    // deleted".
    const bool moved = compl_info && procedure == compl_info->rangeProcedure;
    WriteRemovedComment(file, procedure,
                        moved ? u"/* procedure " + name + u" moved to range */" : RemovedProcedureComment(name));
}
