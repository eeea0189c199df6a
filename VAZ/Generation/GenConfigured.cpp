#include "VAZ/Generation/GenConfigured.h"

#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenExport.h"
#include "VAZ/Generation/InputReader.h"
#include "VAZ/Generation/GenUntouched.h"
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

#include <algorithm>
#include <cctype>
#include <climits>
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
    const RunChangesScope runChanges(program);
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

bool IsPreprocessorNameChar(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
           ch == u'$' || ch == u'#' || ch == u'@';
}

// Whether a source text holds a preprocessor statement that can steer what
// an %INCLUDE yields: any but %INCLUDE and listing control (a %DECLARE, a
// %-assignment, %DEACTIVATE, %IF, a %-procedure). Comments and strings are
// passed over.
bool HoldsSteeringStatement(std::u16string_view text) {
    static constexpr std::u16string_view kInert[] = {u"INCLUDE", u"XINCLUDE", u"PAGE",   u"SKIP",
                                                     u"PRINT",   u"NOPRINT",  u"PROCESS"};
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char16_t ch = text[k];
        if (ch == u'\'' || ch == u'"') {
            const std::size_t close = text.find(ch, k + 1);
            if (close == std::u16string_view::npos) return false;
            k = close;
        } else if (ch == u'/' && k + 1 < text.size() && text[k + 1] == u'*') {
            const std::size_t close = text.find(u"*/", k + 2);
            if (close == std::u16string_view::npos) return false;
            k = close + 1;
        } else if (ch == u'%') {
            std::size_t first = k + 1;
            while (first < text.size() && (text[first] == u' ' || text[first] == u'\t' || text[first] == u'\n')) ++first;
            std::size_t last = first;
            std::u16string word;
            for (; last < text.size() && IsPreprocessorNameChar(text[last]); ++last) word += ToUpper(text[last]);
            if (!word.empty() && std::find(std::begin(kInert), std::end(kInert), word) == std::end(kInert)) return true;
            k = last == first ? k : last - 1;
        }
    }
    return false;
}

// Whether a file of the program holds a steering statement; throws
// OriginalTextUnavailable when a file's text is gone.
bool SteeringStatementIn(InputReader& reader) {
    for (int file = 0; file < reader.FileCount(); ++file) {
        InputFileReader* source = reader.GetFileReader(file);
        if (source && HoldsSteeringStatement(source->TextOf({FileCoordinate(file, 0, 0),
                                                              FileCoordinate(file, INT_MAX, 0), true, true})))
            return true;
    }
    return false;
}

// Kept %INCLUDE statements include what the member is as it stands; where
// the program's preprocessor statements steer what a member yields (they
// are not kept: the include-keeping writer writes what the preprocessor
// made), the member's text is written in place instead, as the
// layout-keeping writer writes it, so the output means what the source
// means.
bool IncludesAreSteered(CNode* node) {
    auto* program = NodeAs<CpliProgram>(node);
    TextLayout* layout = program ? program->SourceLayout : nullptr;
    if (!layout) return false;
    try {
        InputReader reader(layout);
        return SteeringStatementIn(reader);
    } catch (const OriginalTextUnavailable&) {
    }
    return false;
}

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
        [node](const String& name, TextLayout& layout, FCComparator& comparator, InputReader& reader) {
            auto writer = std::make_unique<MultiFileText>(name, layout.Pool(), &comparator, &reader);
            writer->WriteChangedMembers(node);
            // Two inclusions of one member are preprocessed alike where
            // nothing steers what a member yields. A member whose text is
            // gone (not found again) leaves that unknown: nothing is shared.
            bool steered = true;
            try {
                steered = SteeringStatementIn(reader);
            } catch (const OriginalTextUnavailable&) {
            }
            if (!steered) writer->ShareRepeatedMembers();
            return writer;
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
    if (PLICfg->GetPreserveLegacyIncludes() && !IncludesAreSteered(node))
        return GenTreeMultiFile(node, name.c_str(), false);
    return GenTreeTextWithSourceBC(node, name.c_str(), false);
}

CNode* GeneratePLIAppend(CNode* node, const char16_t* file, int) {
    if (!IsGeneratableProgram(node) || !file) return node;
    inittranslation();
    if (PLICfg->GetPreserveLegacyIncludes() && !IncludesAreSteered(node)) return GenTreeMultiFile(node, file, true);
    return GenTreeTextAppend(node, file);
}
