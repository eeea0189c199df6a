#include "PliParse/EmbeddedBridge.h"

#include "PliParse/Block.h"
#include "PliParse/PliParse.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/GetProc.h"
#include "cicslib/CICSModel.h"
#include "servicelib/Tag.h"
#include "sqllib/SQLModel.h"

#include <boost/context/fiber.hpp>

#include <atomic>
#include <map>
#include <new>
#include <string>

namespace {

constexpr int kNoEmbeddedParser = 5821;

struct EmbedmentEntry {
    EmbeddedEntryProc entry = nullptr;
    EmbeddedPostProcessProc postProcess = nullptr;
};

// Per process: a language's configuration is read, and its Init run, once.
std::map<std::u16string, EmbedmentEntry>& EmbedmentTable() {
    static std::map<std::u16string, EmbedmentEntry> table;
    return table;
}

Tag DialectTag() { return Legacy["VAZ"][PLICfg->DialectText()]; }

// The recorded entry of `language`, or null when the configuration names no
// module or entry for it (then nothing is recorded: no message either).
const EmbedmentEntry* FindEmbedment(const String& language) {
    auto& table = EmbedmentTable();
    if (auto it = table.find(language.u16()); it != table.end()) return &it->second;
    LoadLegacy();
    const Tag config = DialectTag()["Embedments"][language];
    const String module = config.Value(String(u"Module"));
    const String entryName = config.Value(String(u"Entry"));
    if (module.isEmpty() || entryName.isEmpty()) return nullptr;
    EmbedmentEntry entry;
    entry.entry = reinterpret_cast<EmbeddedEntryProc>(GetProc(module, entryName));
    if (entry.entry) {
        if (auto init = reinterpret_cast<EmbeddedInitProc>(GetProc(module, config.Value(String(u"Init"))))) init();
        const String post = config.Value(String(u"PostProcess"));
        if (!post.isEmpty()) entry.postProcess = reinterpret_cast<EmbeddedPostProcessProc>(GetProc(module, post));
    }
    return &(table[language.u16()] = entry);
}

// An SQL concatenation written with the configured OR sign doubled reaches
// the module as " || ".
void TranslateOrSigns(String& statement) {
    const String orSigns = CfgCurrentOrRepr();
    for (char16_t sign : orSigns.view()) {
        if (sign == u'|') continue;
        const char16_t doubled[] = {u' ', sign, sign, u' ', 0};
        statement.Translate(String(doubled), String(u" || "));
    }
}

// Runs the module's Entry; a fault inside it ends the call unless faults are
// to reach the caller. Tokens lexed for host expressions do not count as
// source lines.
void GuardedEmbeddedCall(EmbeddedInput& input, EmbeddedEntryProc entry, CSequence* sequence) {
    PliParser* parser = CurrentParser();
    struct Restore {
        PliParser* parser;
        int lines;
        int processedLines;  // the run's count of source lines read
        ~Restore() {
            if (parser) parser->SetLineCounter(lines);
            if (cfg) cfg->SetProcessedLines(processedLines);
        }
    } restore{parser, parser ? parser->LineCounter() : 0, cfg ? cfg->GetProcessedLines() : 0};
    try {
        entry(&input, sequence);
    } catch (const boost::context::detail::forced_unwind&) {
        throw;  // the gate is unwinding the fiber
    } catch (const MacroRunAbandoned&) {
        throw;  // the parse is being abandoned: the fiber must unwind
    } catch (const std::bad_alloc&) {
        throw;  // out of memory ends the command
    } catch (...) {
        if (cfg->GetPassExceptions()) throw;
    }
}

// The main entry's name of the outermost procedure around the statement
// (empty outside procedures, or when it has no main entry).
String EnclosingProgramName() {
    NodeRef* ref = CurrentProcedureBlock();
    CpliProcedure* outermost = nullptr;
    for (CNode* node = ref ? ref->Get() : nullptr; node && IsNodeKind(node, CpliBlock::ClassMark());
         node = static_cast<CpliBlock*>(node)->GetParent())
        if (IsNodeKind(node, CpliProcedure::ClassMark())) outermost = static_cast<CpliProcedure*>(node);
    CpliEntry* entry = outermost ? outermost->GetMainEntry() : nullptr;
    return entry ? entry->GetEntryName() : String();
}

}  // namespace

int EmbeddedMarginShift() { return PLICfg->GetLeftinmargin() == 0 ? -1 : PLICfg->GetLeftinmargin() - 2; }

CNode* ParseEmbedded(const Pos& position, const String& text, const String& language) {
    const EmbedmentEntry* embedment = FindEmbedment(language);
    if (!embedment) return nullptr;
    if (!embedment->entry) {
        // Reported at once: the EXEC fiber runs beside the parser's
        // speculative scopes, which must not swallow it.
        ErrorTable->Error(position.ToFC(), kNoEmbeddedParser, language);
        return nullptr;
    }
    auto* sequence = new CSequence();
    EmbeddedInput input;
    input.text = text;
    if (input.text.IsMixed()) input.text.RepairSOSIBalance(false);
    if (language == String(u"SQL")) TranslateOrSigns(input.text);
    input.start = position.ToFC();
    input.marginShift = EmbeddedMarginShift();
    sequence->SetNodeStart(input.start);
    FileCoordinate end = input.start;
    end.SetLine(end.Line() + 2);
    end.SetColumn(end.Column() - 2);
    sequence->SetNodeEnd(end);
    input.line = end.Line();
    // Services that fill the entity-relationship store for the module name
    // the program by it.
    if (CurrentProcedureBlock()) Erd->Name = EnclosingProgramName();
    GuardedEmbeddedCall(input, embedment->entry, sequence);
    return sequence;
}

bool EmbeddedParserMissing(const String& language) {
    const EmbedmentEntry* embedment = FindEmbedment(language);
    return embedment && !embedment->entry;
}

CNode* PostProcessEmbedded(const String& language, CNode* node) {
    auto& table = EmbedmentTable();
    if (auto it = table.find(language.u16()); it != table.end() && it->second.postProcess) {
        if (language == String(u"SQL")) return it->second.postProcess(node);
        it->second.postProcess(node);
    }
    return new CSequence(node);
}

void InstallEmbeddedHostHooks() {
    // The in-process modules register in their load routines; naming them
    // here also keeps their libraries linked in. A run may have replaced or
    // removed one of their entries: they register again whenever the registry
    // changed since their last registration that found everything in place.
    static std::atomic<unsigned> settled{~0u};
    const unsigned before = ProcRegistryChanges();
    if (before != settled.load()) {
        RegisterSQLModel();
        RegisterCICSModel();
        if (ProcRegistryChanges() == before) settled.store(before);
    }
    GetHost = GetPLIHost;
    GetHostNode = GetPLIHostNode;
}

Tag GetPLIHost() {
    LoadLegacy();
    return DialectTag();
}

namespace {

FileCoordinate PackedCoordinate(const String& file, const String& line, const String& column) {
    return FileCoordinate(file.toInt(), line.toInt(), column.toInt());
}

// Kind 0: a qualified name, one string per part; "!Coordinates!" and six
// numbers put a position on the part that follows them.
CNode* QualifiedName(const HostStrings& strings) {
    CpliExpr* acc = nullptr;
    const int count = strings.GetSize();
    for (int i = 0; i < count; ++i) {
        CpliIdentifier* part = nullptr;
        if (strings[i] == String(u"!Coordinates!") && i + 7 < count) {
            String name = strings[i + 7];
            part = new CpliIdentifier(name.RemoveSOSI());
            part->SetNodeStart(PackedCoordinate(strings[i + 1], strings[i + 2], strings[i + 3]));
            part->SetNodeEnd(PackedCoordinate(strings[i + 4], strings[i + 5], strings[i + 6]));
            i += 7;
        } else {
            String name = strings[i];
            part = new CpliIdentifier(name.RemoveSOSI());
        }
        if (!acc) {
            acc = part;
            continue;
        }
        auto* of = new CpliRoughOf(acc, part);
        of->SetNodeStart(acc->NodeStart());
        of->SetstartID(acc->GetstartID());
        of->SetNodeEnd(part->NodeEnd());
        of->SetstopID(part->GetstopID());
        acc = of;
    }
    return acc;
}

// Kind 11: the host expression's text is lexed by the preprocessor where it
// is written and parsed by the parser between a start and an end marker;
// the parser stores the expression into `ref`, found through the start
// marker's extent.
void HostExpression(NodeRef* ref, const String& text, const FileCoordinate& from, const FileCoordinate& to) {
    PliParser* parser = CurrentParser();
    if (!parser) return;
    // The preprocessor counts a text's first character one column after the
    // position it is given; the module's positions are moved left by the
    // margin shift.
    const int shift = PLICfg->GetLeftinmargin() == 0 ? -2 : PLICfg->GetLeftinmargin() - 3;
    Pos start(from);
    Pos stop(to);
    start.coord.column = unsigned(int(start.coord.column) + shift);
    stop.coord.column = unsigned(int(stop.coord.column) + shift);
    start.coord.margin = start.coord.column;
    stop.coord.margin = stop.coord.column;
    const lex begin(ltHostStart, text, start, stop);
    const lex end(ltHostEnd, text, start, stop);
    lex hosted(ltExecStart, text, start, stop);
    parser->RegisterExecNode(hosted, ref);
    parser->Deliver(begin);
    LexPair request;
    request.kind = LexPair::PreprocessText;
    request.token = hosted;
    parser->ReturnToMacroThread(request);
    parser->Deliver(end);
}

}  // namespace

void GetPLIHostNode(NodeRef* ref, HostStrings* strings, HostNodeType kind, const FileCoordinate& from,
                    const FileCoordinate& to, bool) {
    if (!ref) return;
    const int count = strings ? strings->GetSize() : 0;
    switch (kind) {
    case hntIdentifier: {
        auto* identifier = new CpliIdentifier(count > 0 ? (*strings)[0] : String());
        identifier->SetNodeStart(from);
        identifier->SetNodeEnd(to);
        ref->Set(identifier);
        return;
    }
    case hntExpression:
        if (count == 1) HostExpression(ref, (*strings)[0], from, to);
        return;
    case hntQualifiedName:
        ref->Set(count > 0 ? QualifiedName(*strings) : nullptr);
        return;
    }
}
