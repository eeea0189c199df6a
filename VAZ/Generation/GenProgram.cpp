// The generator of a whole program: a pass starts here.
#include "VAZ/Nodes/GeneratedGen.h"

#include <optional>

void DescribeCpliProgram(GenSink& g, CpliProgram& n) {
    // Headers use up prosyntheses as texts do, so every pass starts afresh.
    ResetProsyntheses(&n);
    std::optional<DominantColumnPass> pass;
    g.OnText([&](OutText&) { pass.emplace(); });
    g.Son(n.ProgramBlock.Get());
}
