// The repository export this library links: a parse that fails binds its
// source member right away (with an empty source text). Installed when the
// library loads, beside the semantic passes.
#include "PLIBind/ERD/ERD.h"
#include "PliParse/ParseDriver.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

void BindFailedParse(CpliProgram* program, const String& text) { BindERD(program, text.ToConstChar().c_str()); }

__attribute__((constructor)) void InstallRepositoryExport() {
    SemanticPasses passes = SetSemanticPasses(SemanticPasses());
    passes.bindErd = BindFailedParse;
    SetSemanticPasses(passes);
}

}  // namespace
