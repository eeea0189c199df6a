// Fuzz target: the preprocess-only run over one source file (with the
// settings its first lines carry), writing the ".pp" text.
#include "FuzzSupport.h"

#include "PliParse/PliParse.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivo_fuzz::Initialise();
    const zivo_fuzz::Input input = zivo_fuzz::SplitInput(data, size);
    zivo_fuzz::Settings settings(input.settings);
    zivo_fuzz::WriteProjectFile("F.pli", input.source);
    ErrorTable->Reset();
    FileTable->Reset();
    PreprocessSource(0, "F.pli", "F.pp");
    return 0;
}
