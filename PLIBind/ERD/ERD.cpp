// The BindERD entry: the order of a run's records, the per-run state, and the
// records of the source member, its include members, programs and entries.
#include "PLIBind/ERD/ERD.h"

#include "PLIBind/ERD/BindState.h"
#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/MacroTree/SourceStatistic.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "servicelib/Crossweb.h"
#include "servicelib/Hooks.h"

#include <algorithm>

namespace bind {

// Shared by the walk, the call steps and the data-port pass; StartRun gives the first three their
// starting values.
MetricsRecord metrics;
WalkState walk;
RunState run;
String programName;

bool FullDetail() { return cfg->GetErdDetail() == 1; }

// A missing procedure, an empty body or a body that does not begin with an entry all give an empty
// name, which the record writers below take as "skip this one".
String ProgramNameOf(const CpliProcedure* procedure) {
    const CSequence* body = procedure ? procedure->GetBody() : nullptr;
    const NodeRef* first = body ? body->First() : nullptr;
    const CpliEntry* entry = NodeIf<CpliEntry>(first);
    return entry ? entry->GetEntryName() : String();
}

// GetCWID is asked while the record is being written, which is why a decision's entity is written
// before RecordDecision is called.
String CwidValue(const String& name, const String& kind, const String& attribute, CNode* node) {
    return crossweb::Crossweb.AddLazyCWID(name, kind, attribute, crossweb::GetCWID(node), node);
}

// A sequence counts as present only if its first reference holds a node; a first reference that is
// null counts as empty.
bool IsPresent(const CNode* node) {
    if (!node || node->Mark() == CEmpty::ClassMark()) return false;
    if (node->Mark() != CSequence::ClassMark()) return true;
    const NodeRef* first = static_cast<const CSequence*>(node)->First();
    return first && first->Get();
}

bool IsExactly(const CNode* node, int mark) { return node && node->Mark() == mark; }

// This and the three wrappers below test the hook at each use, so a hook installed later takes
// effect at once.
String ValueText(CNode* node) { return GetValueConstORVar ? GetValueConstORVar(node) : GetPLIValue(node); }
bool IsVariable(CNode* node) { return IsVar ? IsVar(node) : IsPLIVar(node); }
CNode* VariableOf(CNode* node) { return GetVar ? GetVar(node) : GetPLIVar(node); }
void RecordDecision(NodeRef* statement, NodeRef* var, const String& kind, const String& name) {
    if (AddDecision)
        AddDecision(statement, var, kind, name);
    else
        AddPLIDecision(statement, var, kind, name);
}

}  // namespace bind

namespace {

using namespace bind;

const String kVaz(u"VAZ");
const String kInclude(u"PLIINCLUDE");
const String kProgram(u"PROGRAM");
const String kProgramEntry(u"PROGRAMENTRY");

// Ordinary errors are tolerated under relaxed parsing, critical ones in no case: one error with
// relaxed parsing on gives true, and a critical error beside it gives false.
bool UsableParse() {
    return (!ErrorTable->WereErrors() || PLICfg->GetRelaxedParsing()) && !ErrorTable->WereCriticals();
}

void StartRun() {
    // A new sequence rather than an emptied one: decisions recorded in an earlier run still point
    // into the old one.
    run.ioStatements = new CSequence();
    run.statementPlaces.clear();
    run.directions.clear();
    run.titles.clear();
    walk = WalkState();
    // Declarations before the first procedure count from zero in every run.
    metrics.Reset();
}

// Both maps are keyed by tree nodes and serve only the data-port pass, so they are dropped once it
// is over. The statement list stays.
void EndRun() {
    run.directions.clear();
    run.titles.clear();
}

// The source member's object name: the path it was given by, normalised, so
// that "./A.pli" and "A.pli" name one object.
String SourceMemberName() { return NormalProjectPath(cfg->GetSourceEntityName()); }

// One object per file read: the source member (entry 0) with its parse status,
// include count and line counts, each include member with its line counts and
// one Includes from the source.
void SourceMemberRecords(const CpliProgram* program) {
    const int files = FileTable->Count();
    const String source = SourceMemberName();
    // A source that could not be read has no file entry at all: no includes, not -1.
    CErdEntity& member = Erd->Entities.Add(kVaz, source);
    // Counts file entries after entry 0, not statements: a source with three include members has
    // four entries and gets 3.
    member << Attr(u"ParseStatus", int(program->ParseStatus), CErdAttr::Integer)
           << Attr(u"IncludeStatementsNum", std::max(files - 1, 0), CErdAttr::Integer);
    for (int i = 0; i < files; ++i) {
        const FileDescr& file = (*FileTable)[i];
        // Entry 0 comes first, so `member` is used for the last time before any include entity is
        // added.
        CErdEntity& entity = i == 0 ? member : Erd->Entities.Add(kInclude, file.GetEntityName());
        // Runs from the source for every include member, also one that another include brought in;
        // the nesting is not recorded.
        if (i > 0) Erd->Relations.Add(kVaz, source, kInclude, file.GetEntityName(), String(u"Includes"));
        const sourceStatistic* lines = FindSourceStatistic(unsigned(i));
        // Only the line counts are skipped here; the entity and its Includes relation have already
        // been written.
        if (!file.GetFlag(0) || !lines) continue;
        entity << Attr(u"SourceLinesNum", lines->sourceLines, CErdAttr::Integer)
               << Attr(u"CommentLinesNum", lines->commentLines, CErdAttr::Integer)
               << Attr(u"BlankLinesNum", lines->blankLines, CErdAttr::Integer);
    }
}

// The block whose procedures are the programs: the program block, or the
// package it starts with.
CpliBlock* ScopeBlock(CpliBlock* programBlock) {
    // Only the first element of the body is looked at. An empty body, or one that starts with
    // anything else, leaves the program block as the scope.
    const CSequence* body = programBlock->GetBody();
    if (body && body->First())
        if (auto* package = NodeIf<CpliPackage>(body->First()->Get())) return package;
    return programBlock;
}

// Writes a PROGRAM for each procedure directly in the scope block; procedures nested deeper are
// not visited.
void ProgramRecords(CpliBlock* scope, const char* text) {
    NodeRefPList* blocks = scope->GetSubBlocks();
    // A null list is not the same as an empty one: it raises the assertion unless DoDebug() holds,
    // and no programs are written. An empty list just ends the loop at once.
    if (!blocks) {
        if (!DoDebug()) _Zv_ASSERT("PLIBind\\ERD\\ERD", 1277);
        return;
    }
    const String source = SourceMemberName();
    for (NodeRefPEntry* e = blocks->First(); e; e = e->Next()) {
        auto* procedure = NodeIf<CpliProcedure>(e->GetItem());
        if (!procedure) continue;
        const String name = ProgramNameOf(procedure);
        if (name.isEmpty()) continue;
        CErdEntity& entity = Erd->Entities.AddProduced(kProgram, name, ERD::Location(procedure));
        entity << Attr(u"MainProgram", procedure->Main, CErdAttr::Boolean)
               << Attr(u"Language", u"VAZ", CErdAttr::Text)
               << Attr(u"CWID", CwidValue(name, kProgram, String(u"CWID"), procedure), CErdAttr::Text);
        // Each program gets the whole text passed to BindERD, not its own part of it; a null text
        // becomes an empty one.
        if (FullDetail()) entity << Attr(u"Source", text ? text : "", CErdAttr::Text);
        Erd->Relations.Add(kVaz, source, kProgram, name, String(u"DefinesProgram"));
    }
}

// Finds entries through the control constants declared in the scope, passing over those whose
// implementation is not an entry. The owner is named by its procedure's first entry: if that is A,
// a second entry B declared here gives "A Has B".
void EntryRecords(CpliBlock* scope) {
    NodeRefPList* declarations = scope->GetSubDeclarations();
    if (!declarations) {
        if (!DoDebug()) _Zv_ASSERT("PLIBind\\ERD\\ERD", 1307);
        return;
    }
    for (NodeRefPEntry* e = declarations->First(); e; e = e->Next()) {
        auto* declaration = NodeIf<CpliControlDeclare>(e->GetItem());
        auto* entry = declaration ? NodeIf<CpliEntry>(declaration->GetImplementation()) : nullptr;
        if (!entry) continue;
        const CpliProcedure* procedure = entry->GetProcedure();
        const String owner = ProgramNameOf(procedure);
        if (owner.isEmpty()) continue;
        const String& name = declaration->Repr;
        Erd->Entities.AddProduced(kProgramEntry, name, ERD::Location(entry))
            << Attr(u"MainEntry", procedure && procedure->Main, CErdAttr::Boolean)
            << Attr(u"CWID", CwidValue(name, kProgramEntry, String(u"CWID"), entry), CErdAttr::Text);
        Erd->Relations.Add(kProgram, owner, kProgramEntry, name, String(u"Has"));
    }
}

}  // namespace

// Returns the program node it was given, or null for any other node. After an unusable parse only
// the source and include records are written, so the ParseStatus is still reported.
CNode* BindERD(CNode* node, const char* text) {
    if (!node || node->Mark() != CpliProgram::ClassMark()) return nullptr;
    auto* program = static_cast<CpliProgram*>(node);
    const bool usable = UsableParse();
    CpliBlock* programBlock = nullptr;
    if (usable) {
        programBlock = program->GetProgramBlock();
        StartRun();
        Walk(&program->ProgramBlock);
        // Must follow the complete walk: a file's direction merges its uses over the whole
        // program, and an OPEN with the TITLE may come after the I/O statement it names. EndRun
        // then clears what this pass reads.
        if (FullDetail()) BindDataPorts();
        EndRun();
    }
    SourceMemberRecords(program);
    if (usable && programBlock) {
        // From here on the same scope serves both writers, so programs and entries come from one
        // block, the package if there is one.
        CpliBlock* scope = ScopeBlock(programBlock);
        ProgramRecords(scope, text);
        if (FullDetail()) EntryRecords(scope);
    }
    return program;
}
