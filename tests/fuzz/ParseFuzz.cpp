// Fuzz target: a whole parse of one source file (with the settings its first
// lines carry), then the tree dump, a deep copy and storing the tree.
#include "FuzzSupport.h"

#include "PliParse/ParseDriver.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivo_fuzz::Initialise();
    const zivo_fuzz::Input input = zivo_fuzz::SplitInput(data, size);
    zivo_fuzz::Settings settings(input.settings);
    zivo_fuzz::WriteProjectFile("F.pli", input.source);
    ErrorTable->Reset();
    FileTable->Reset();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    CpliProgram* program = PliParse(0, "F.pli");
    if (program) {
        NodeXMLText(program);
        NodeCopier copier;
        copier.Copy(program);
        ObjectStore store(ObjectStore::Storing);
        try {
            store.PutRoot(u"DefaultTree:Tree", program);
            store.Finish();
            // Seeds for the stored-tree reader: the tree of each input run.
            if (const char* path = std::getenv("ZIVO_FUZZ_SAVE_TREE")) store.WriteFile(path);
        } catch (const StoreError& error) {
            // The parser refuses trees deeper than the store accepts: every
            // parsed tree must store.
            std::fprintf(stderr, "the parsed tree cannot be stored: %s\n", error.what());
            std::abort();
        }
    }
    SetProgram(nullptr);
    return 0;
}
