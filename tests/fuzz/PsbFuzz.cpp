// Fuzz target: the PSB reader. Any text ends with its PCBs and problems;
// every problem lies inside the text.
#include "imslib/Psb.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ims::PsbProblem> problems;
    const ims::Psb psb = ims::ReadPsb(text, "FUZZ", problems);
    for (const ims::PsbProblem& problem : problems)
        if (problem.line < 1 || problem.column < 1) std::abort();
    for (const ims::Pcb& pcb : psb.pcbs)
        if (pcb.name.empty()) std::abort();
    return 0;
}
