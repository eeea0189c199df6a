// Fuzz target: the WFL job reader, and the PL/I translation of every job it
// accepts. Any input must end with messages or a job, never a crash, and
// within the reader's nesting and operator limits.
#include "PLIRules/WFL/WflTranslator.h"
#include "wfllib/WflReader.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The translation reports spawned decisions on standard output.
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)silenced;
    WflReadResult read = ReadWflJob(std::string(reinterpret_cast<const char*>(data), size));
    if (read.job) TranslateWflJob(*read.job);
    return 0;
}
