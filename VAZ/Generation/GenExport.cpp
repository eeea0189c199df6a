/*
 * Regenerates a program tree as plain text, into a new file or at the end of one. Both entries
 * share one routine and differ only in how they open the writer and name the dump. The returned
 * node is the one passed in, even when opening fails, so it tells a caller nothing about success.
 */
#include "VAZ/Generation/GenExport.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/FileText.h"
#include "VAZ/Layout/ProjectDump.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "servicelib/TreeDump.h"

namespace {

int gDumpCounter = 0;

void DumpSourcePool(const CpliProgram& program) {
    const SourcePool* pool = program.SourceLayout ? program.SourceLayout->Pool() : nullptr;
    if (!pool) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Generation\\GenExport", 1);
        return;
    }
    TextFile file;
    if (!OpenProjectDump(file, u"SourcePool.dmp")) return;
    pool->Dump(file, 0);
    file.Close();
}

// Generates the program into a writer opened by `open`.
template <class OpenFn>
CNode* GeneratePlain(CNode* node, const char16_t* file, const char* dumpName, OpenFn open) {
    // The class test here is what makes the CpliProgram cast below valid.
    if (!IsGeneratableProgram(node) || !file) return node;
    // Dumping comes before opening, so a requested dump is taken even if the output cannot be
    // opened.
    DumpGenerationState(node, String(dumpName));
    FileText writer{String(file)};
    if (!open(writer)) return node;
    NodeAs<CpliProgram>(node)->GenText(writer);
    writer.Close();
    return node;
}

}  // namespace

bool IsGeneratableProgram(const CNode* node) { return node && IsNodeKind(node, CpliProgram::ClassMark()); }

void DumpGenerationState(CNode* node, const String& name) {
    if (!PLICfg->GetDumpGenerationInfo()) return;
    PLICfg->SetDumpGenerationInfo(false);
    const bool dump = cfg->GetDump();
    cfg->SetDump(true);
    cfg->SetDumpDetails(true);
    // The counter is shared by all names: GenTreeText1.dmp may be followed by
    // GenTreeTextAppend2.dmp.
    DumpTree(name + Whole(++gDumpCounter) + u".dmp", node);
    // Any other node gets the tree dump alone.
    if (CpliProgram* program = NodeIf<CpliProgram>(node)) {
        if (program->SourceLayout) program->SourceLayout->Dump();
        DumpSourcePool(*program);
    }
    cfg->SetDump(dump);
}

CNode* GenTreeText(CNode* node, const char16_t* file) {
    return GeneratePlain(node, file, "GenTreeText", [](FileText& writer) { return writer.Open(); });
}

CNode* GenTreeTextAppend(CNode* node, const char16_t* file) {
    return GeneratePlain(node, file, "GenTreeTextAppend", [](FileText& writer) { return writer.Append(); });
}
