// The semantic passes this library links: installed in the parse driver's
// pipeline when the library loads. The pipeline's slots are constant data
// before any constructor runs, so load order does not matter.
#include "PliParse/ParseDriver.h"
#include "RAROrer/Passes.h"

namespace {

__attribute__((constructor)) void InstallSemanticPasses() {
    SemanticPasses passes = SetSemanticPasses(SemanticPasses());
    passes.identification = RunIdentification;
    passes.typesCast = RunTypesCast;
    SetSemanticPasses(passes);
}

}  // namespace
