#include "VAZ/Generation/GenConfigured.h"

#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenExport.h"
#include "VAZ/Generation/InputReader.h"
#include "VAZ/Generation/MacroSlices.h"
#include "VAZ/Generation/MultiFileText.h"
#include "VAZ/Generation/SmartOutText.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "servicelib/TreeDump.h"

#include <cctype>
#include <optional>
#include <string>

namespace {

template <class Writer>
std::unique_ptr<MacroGen> MakeMacroGen(CpliProgram* program, const String& name, FCComparator* comparator,
                                       InputReader* reader) {
    return std::make_unique<Writer>(program, name, comparator, reader);
}

// A program whose parse stopped early (or a tree without its source text)
// has no text layout: it cannot keep a layout, and says so.
constexpr int kNoSourceLayout = 9277;

// A program the layout-keeping writers can regenerate into `file`: one with
// a text layout and a source pool.
TextLayout* LayoutOf(CpliProgram& program, const String& file) {
    TextLayout* layout = program.SourceLayout;
    if (!layout || !layout->Pool() || layout->Pool()->Count() == 0) {
        ErrorTable->Error(FileCoordinate(), kNoSourceLayout, file);
        return nullptr;
    }
    return layout;
}

// Runs one layout-keeping generation: the reader and comparator live for
// the run; a source that cannot be read again or an output that cannot be
// opened ends it, and the writers are destroyed without committing.
template <class Writer, class Make>
CNode* GenerateKeepingLayout(CNode* node, const char16_t* file, bool append, const char* dumpName, Make make) {
    if (!IsGeneratableProgram(node) || !file) return node;
    DumpGenerationState(node, String(dumpName));
    auto* program = NodeAs<CpliProgram>(node);
    TextLayout* layout = LayoutOf(*program, String(file));
    if (!layout) return node;
    InputReader reader(layout);
    FCComparator comparator((*layout->Pool())[0]);
    try {
        Writer writer = make(String(file), *layout, comparator, reader);
        if (!(append ? writer->Append() : writer->Open())) return node;
        program->GenText(*writer);
        writer->Close();
    } catch (const OriginalTextUnavailable&) {
    } catch (const OutputNotOpened& refused) {
        ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, refused.name);
    }
    return node;
}

std::u16string Wide(const char* text) { return String(std::string(text ? text : "")).u16(); }

}  // namespace

CNode* GenTreeTextWithSourceBC(CNode* node, const char16_t* file, bool append) {
    return GenerateKeepingLayout<std::unique_ptr<SmartOutText>>(
        node, file, append, "GenTreeTextWithSourceBC",
        [](const String& name, TextLayout&, FCComparator& comparator, InputReader& reader) {
            return std::make_unique<SmartOutText>(name, &comparator, &reader, false);
        });
}

CNode* GenTreeMultiFile(CNode* node, const char16_t* file, bool append) {
    return GenerateKeepingLayout<std::unique_ptr<MultiFileText>>(
        node, file, append, "GenTreeWithMacro",
        [](const String& name, TextLayout& layout, FCComparator& comparator, InputReader& reader) {
            return std::make_unique<MultiFileText>(name, layout.Pool(), &comparator, &reader);
        });
}

CNode* GenTextWithMacro(CNode* node, const char16_t* file, SliceType slice) {
    if (!IsGeneratableProgram(node) || !file) return node;
    std::unique_ptr<MacroGen> (*make)(CpliProgram*, const String&, FCComparator*, InputReader*) = nullptr;
    if (slice == sliceDCE) make = MakeMacroGen<DCEMacroGen>;
    if (slice == sliceRange) make = MakeMacroGen<RangeMacroGen>;
    if (slice == sliceCompl) make = MakeMacroGen<ComplMacroGen>;
    if (!make) return node;
    auto* program = NodeAs<CpliProgram>(node);
    TextLayout* layout = LayoutOf(*program, String(file));
    if (!layout) return node;
    // The macro-keeping writers copy comments with their stretches: the
    // layout-keeping writers under them must not copy them again.
    const bool keepMacro = PLICfg->GetPreserveLegacyMacro();
    PLICfg->SetPreserveLegacyMacro(true);
    {
        InputReader reader(layout);
        FCComparator comparator((*layout->Pool())[0]);
        try {
            make(program, String(file), &comparator, &reader)->GenerateSlice();
        } catch (const OriginalTextUnavailable&) {
        } catch (const OutputNotOpened& refused) {
            ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, refused.name);
        }
    }
    PLICfg->SetPreserveLegacyMacro(keepMacro);
    return node;
}

CNode* TestGeneration(CNode* node, const char* file, const char* mode) {
    if (!IsGeneratableProgram(node) || !file) return node;
    std::string word = mode ? mode : "";
    for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const std::u16string name = Wide(file);
    if (word == "SOURCE_BC") return GenTreeTextWithSourceBC(node, name.c_str(), false);
    // Keeping the macro text is the macro-keeping writer's work, which
    // writes each changed include file as a file of its own too; the
    // multi-file writer alone would leave the comments to it.
    if (word == "MULTI_FILE" && PLICfg->GetPreserveLegacyMacro()) {
        inittranslation();
        return GenTextWithMacro(node, name.c_str(), sliceDCE);
    }
    if (word == "MULTI_FILE") return GenTreeMultiFile(node, name.c_str(), false);
    return GenTreeText(node, name.c_str());
}

CNode* GeneratePLI(CNode* node, const char* file, int slice) {
    const std::u16string name = Wide(file);
    // The whole tree as text, many times the program's size: a debugging
    // aid, written, like the writers' other dumps, only when asked for.
    if (PLICfg->GetDumpGenerationInfo()) DumpTree(u"gen.dump." + CSplitedSpec(String(name), '/').Name(), node);
    if (!IsGeneratableProgram(node) || !file) return node;
    inittranslation();
    if (PLICfg->GetPreserveLegacyMacro()) return GenTextWithMacro(node, name.c_str(), SliceType(slice));
    if (PLICfg->GetPreserveLegacyIncludes()) return GenTreeMultiFile(node, name.c_str(), false);
    return GenTreeTextWithSourceBC(node, name.c_str(), false);
}

CNode* GeneratePLIAppend(CNode* node, const char16_t* file, int) {
    if (!IsGeneratableProgram(node) || !file) return node;
    inittranslation();
    if (PLICfg->GetPreserveLegacyIncludes()) return GenTreeMultiFile(node, file, true);
    return GenTreeTextAppend(node, file);
}
