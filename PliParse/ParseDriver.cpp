// The parse entry: one PL/I program from source text to program tree, then
// the semantic passes and the repository outcome.
#include "PliParse/Block.h"
#include "PliParse/Declarations/DefaultRules.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/EmbeddedBridge.h"
#include "PliParse/Expressions.h"
#include "PliParse/ImplicitPass.h"
#include "PliParse/ParseDriver.h"
#include "PliParse/PliParse.h"
#include "PliParse/Statements.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/Load.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"
#include "servicelib/Tag.h"

#include <cstdio>
#include <new>

namespace {

SemanticPasses installedPasses;

// Module state of the statement parser is per parse: a previous parse may
// have been left by an error descriptor with groups and scopes still open.
void ResetParserState() {
    ResetProgramState();
    ResetDiagnostics();
    NestingGuard::Reset();
    ResetImplicitPass();
    ResetDefaultRules();
    ResetContextualDeclares();
    ResetBlocks();
    // The passes leave the last node they visited: a node of a program that
    // may be gone, which an internal error must not report at.
    __currentNode = nullptr;
}

void ApplyDialectOverrides() {
    LoadLegacy();
    // The dialects stand under the language's own element of the document.
    ApplySeverityOverrides(Legacy.Child(String("VAZ")).Child(PLICfg->DialectText()));
}

// Hands the run's source-item tree to the layout as its pool and records
// the extent of every include in the file table.
void AttachSourcePool(ParseSetup& setup, CpliProgram* program) {
    ItemTree* root = setup.TakeItemTree();
    if (root) {
        layout->SetPool(SourcePool::CreatePool(root));
        FillFileTable(layout->Pool());
        delete root;
    }
    program->SourceLayout = layout;
}

void SetStatusFromErrors(CpliProgram* program) {
    if (!ErrorTable->WereErrors())
        program->ParseStatus = CpliProgram::Good;
    else if (!PLICfg->GetRelaxedParsing())
        program->ParseStatus = CpliProgram::Bad;
}

void DumpTree(CpliProgram* program, const String& args, const char16_t* suffix) {
    if (!PLICfg->GetdoXMLDump()) return;
    // The tree and the DEFAULT rules in force, in one document.
    DumpDefaults(program, args + String(suffix));
}

// The last parse stopped on a fault it could not go on from.
bool parseAborted = false;

// Status of a program whose previous pass did not run.
void MarkSkipped(CpliProgram* program) {
    program->ParseStatus = PLICfg->GetRelaxedParsing() ? CpliProgram::Relaxed : CpliProgram::Bad;
}

using Pass = CpliProgram* (*)(CpliProgram*);

// Runs one semantic pass unless the program is bad already. A fault escaping
// the pass is an internal error (5955) unless faults are to reach the caller;
// the program as it was before the pass then goes on, so that the caller
// still gets a (bad) program to bind.
CpliProgram* RunPass(CpliProgram* program, Pass pass, const char* startLine) {
    if (!program || !pass) return program;
    if (program->ParseStatus == CpliProgram::Bad) {
        MarkSkipped(program);
        return program;
    }
    std::fputs(startLine, stdout);
    try {
        return NodeIf<CpliProgram>(pass(program));
    } catch (const std::bad_alloc&) {
        throw;  // out of memory ends the command: no program's fault
    } catch (...) {
        if (cfg->GetPassExceptions()) throw;
        std::fputs("internal error in pliparse", stdout);
        ReportInternalError();
        return program;
    }
}

void ReportOutcome(CpliProgram* program) {
    const bool criticals = ErrorTable->WereCriticals();
    const bool errors = ErrorTable->WereErrors();
    if (!criticals && !errors) return;
    const bool relaxed = !criticals && PLICfg->GetRelaxedParsing();
    if (program) program->ParseStatus = relaxed ? CpliProgram::Relaxed : CpliProgram::Bad;
    if (criticals) Erd->SetReturnCode(2);
    if (relaxed) Erd->SetReturnCode(1);
    if (!relaxed && program && installedPasses.bindErd) installedPasses.bindErd(program, String());
}

}  // namespace

SemanticPasses SetSemanticPasses(const SemanticPasses& passes) { return std::exchange(installedPasses, passes); }

void ReportInternalError() {
    std::fputs("\nInternal error in rarorer\n", stdout);
    ErrorTable->Critical(__currentNode ? __currentNode->NodeStart() : FileCoordinate(), 5955);
}

void FillFileTable(const SourcePool* pool) {
    if (!pool) return;
    for (int i = 0; i < pool->Count(); ++i) {
        const SourcePoolItem& entry = (*pool)[unsigned(i)];
        if (auto* include = dynamic_cast<const IncludeDescr*>(entry.item.descr); include && include->file != -1) {
            FileDescr& file = (*FileTable)[include->file - 1];
            file.includeStart = entry.item.start;
            file.includeStop = entry.item.stop;
        }
        FillFileTable(entry.subPool);
    }
}

CpliProgram* ParseDriver(const String& args) {
    parseAborted = false;
    ResetParserState();
    ApplyDialectOverrides();
    TieLayoutToArena(StartNewLayout());
    auto* program = new CpliProgram();
    SetProgram(program);
    PLICfg->SetExecs(false);
    InstallEmbeddedHostHooks();
    try {
        const ConstantTypeScope constantTypes;
        ParseSetup setup(args);
        PliParser parser;
        setup.Start(parser);
        EatProgramBlock(parser, program->ProgramBlock);
        ImplicitDeclarationPass(program);
        SetStatusFromErrors(program);
        AttachSourcePool(setup, program);
        parser.Stop();
    } catch (ErrDescr* error) {
        delete error;
        std::fputs("Syntax errors\n", stdout);
        // The tree is cut short and its names were never declared: name
        // resolution and typing do not run on it.
        program->ParseStatus = CpliProgram::Bad;
        parseAborted = true;
    }
    // The open groups point into the program, which is the caller's now.
    ResetBlocks();
    return program;
}

CpliProgram* PliParse(int, const char* args) {
    const String arguments(args ? args : "");
    CpliProgram* program = ParseDriver(arguments);
    DumpTree(program, arguments, u".afterpsr.xml");
    if (!PLICfg->GetskipRoda() && !parseAborted) {
        program = RunPass(program, installedPasses.identification, "Starting Identification\n");
        DumpTree(program, arguments, u".afteridnt.xml");
        program = RunPass(program, installedPasses.typesCast, "Starting TypesCast\n");
        DumpTree(program, arguments, u".aftercast.xml");
    }
    ReportOutcome(program);
    return program;
}

int ProgramParseStatus(const CpliProgram* program) { return program ? int(program->ParseStatus) : 0; }
