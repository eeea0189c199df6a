/*
 * Loads forced and recorded macros from the legacy configuration, answers lookups by name, and
 * writes the recorded call parameters as XML. Everything sits in one process-wide state that each
 * load clears, so the results of one input must be written before the next load. A call passes
 * through FindOrRecordMacroCall, which gives a record only for a listed macro, then
 * RecordMacroParam, which filters the values, and last WriteMacroParams. Configured names are
 * upper-cased on loading and compared exactly, so lookups need upper-case names.
 */
#include "DIDAzivo/ForcedMacros.h"

#include "DIDAzivo/SourceBuffer.h"
#include "VAZ/Common/AnalysisState.h"
#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/Files.h"
#include "servicelib/Tag.h"
#include "servicelib/XMLDocument.h"

#include <deque>
#include <filesystem>

namespace {

struct ForcedState {
    std::vector<ForcedMacro> forced;
    std::deque<SavedMacro> savedStore;  // stable addresses for the call records
    std::vector<SavedMacro> saved;
    std::deque<MacroCallRecord> calls;
    String saveDirectory;
};

ForcedState& State() {
    static ForcedState state;
    return state;
}

String Upper(String text) { return text.Upper(); }

ForcedMacro ReadForced(const Tag& element) {
    ForcedMacro m;
    if (element.HasAttr(u"Name")) m.Name = Upper(element.Attr(u"Name"));
    // A replacement takes precedence: with ReplaceWith present the children are not read, so the
    // entry adds no text.
    if (element.HasAttr(u"ReplaceWith")) {
        m.ReplaceWith = Upper(element.Attr(u"ReplaceWith"));
        m.kind = 0;
        return m;
    }
    for (const Tag& child : element.Children()) {
        if (child.Name() == String(u"Add") && child.HasAttr(u"Name")) m.AddName = Upper(child.Attr(u"Name"));
        if (child.HasAttr(u"Autoinclude")) m.Autoinclude = Upper(child.Attr(u"Autoinclude"));
        m.Text = child.Text();
        m.kind = 1;
    }
    return m;
}

// The first entry in configuration order wins when a name is repeated within a kind. The pointer
// leads into the vector, so it holds only until the list is next changed.
const ForcedMacro* FirstOfKind(const String& name, int kind) {
    for (const ForcedMacro& m : State().forced)
        if (m.kind == kind && m.Name == name) return &m;
    return nullptr;
}

// The program's name: the configured one, else the source's name without
// its folders and extension.
String ProgramName(const String& source) {
    const String& configured = cfg->GetProgramName();
    if (!configured.isEmpty() || source.isEmpty()) return configured;
    return String(std::filesystem::path(source.ToConstChar()).stem().string());
}

// Without a configured folder the file goes to Extracts/Program/VAZ/.
String ParamsFileName(const String& source) {
    const String program = ProgramName(source);
    const String& dir = State().saveDirectory;
    if (dir.isEmpty()) return String(u"Extracts/Program/VAZ/") + program + ".macro.xml";
    // The folder is joined as written and must bring its own trailing separator: "out/" and PAY01
    // give "out/PAY01.macro.xml".
    return dir + program + ".macro.xml";
}

}  // namespace

void ClearForcedMacros() {
    ForcedState& s = State();
    s.forced.clear();
    // The records point into savedStore, so they go before the entries they refer to.
    s.calls.clear();
    s.saved.clear();
    s.savedStore.clear();
    s.saveDirectory = String();
}

void ReadForcedMacros() {
    ClearForcedMacros();
    LoadLegacy();
    for (const Tag& element : Legacy[u"VAZ"][u"ForcedMacros"].Children()) State().forced.push_back(ReadForced(element));
    ReadSaveMacroParams();
}

// Appends without clearing and expects Legacy to be loaded already, so ReadForcedMacros clears and
// loads before calling it.
void ReadSaveMacroParams() {
    const Tag params = Legacy[u"VAZ"][u"SaveMacroParams"];
    if (params.IsEmpty()) return;
    ForcedState& s = State();
    // The folder is a path: kept as written on a case-sensitive file system.
    if (params.HasAttr(u"Dir")) s.saveDirectory = params.Attr(u"Dir");
    for (const Tag& element : params.Children()) {
        if (!element.HasAttr(u"Name")) continue;
        SavedMacro m;
        m.Name = Upper(element.Attr(u"Name"));
        // The attribute's presence is enough, its value is not read; the children's names are then
        // skipped.
        if (element.HasAttr(u"AllParams")) {
            m.AllParams = true;
        } else {
            for (const Tag& child : element.Children())
                if (child.HasAttr(u"Name")) m.ParamNames.push_back(Upper(child.Attr(u"Name")));
        }
        if (element.HasAttr(u"EnvFlags")) m.EnvFlags = element.Attr(u"EnvFlags");
        // Copied into the plain list first, because the next line moves the strings out of m.
        s.saved.push_back(m);
        s.savedStore.push_back(std::move(m));
    }
}

bool FindForcedReplacement(const String& name, String& replacement) {
    const ForcedMacro* m = FirstOfKind(name, 0);
    if (!m) return false;
    replacement = m->ReplaceWith;
    return true;
}

// True only for an entry that adds no macro of its own; one with an added name is FindForcedAdd's
// case. The marker is filled in both cases once an entry is found.
bool FindForcedAutoinclude(const String& name, String& marker) {
    const ForcedMacro* m = FirstOfKind(name, 1);
    if (!m) return false;
    marker = m->Autoinclude;
    return m->AddName.isEmpty();
}

bool FindForcedAdd(const String& name, String& addedName, String& marker) {
    const ForcedMacro* m = FirstOfKind(name, 1);
    if (!m || m->AddName.isEmpty()) return false;
    addedName = m->AddName;
    marker = m->Autoinclude;
    return true;
}

std::vector<String> ForcedMacroTexts() {
    std::vector<String> texts;
    for (const ForcedMacro& m : State().forced)
        if (m.kind == 1) texts.push_back(m.Text);
    return texts;
}

MacroCallRecord* FindOrRecordMacroCall(const lex& name) {
    ForcedState& s = State();
    for (MacroCallRecord& r : s.calls)
        if (r.token.kind == name.kind && r.token.text == name.text && r.token.start.coord == name.stop.coord) return &r;
    for (const SavedMacro& m : s.savedStore) {
        if (m.Name != name.text) continue;
        // The record keeps the address of the savedStore element, which later push_backs on a
        // deque leave valid. The returned pointer likewise holds until ClearForcedMacros.
        s.calls.push_back(MacroCallRecord{&m, name, {}});
        return &s.calls.back();
    }
    return nullptr;
}

// Keeps the value if the macro records all parameters or lists this name. Repeated names are
// appended again, in call order, not replaced.
void RecordMacroParam(MacroCallRecord& record, const String& name, const String& value) {
    const SavedMacro& m = *record.macro;
    bool wanted = m.AllParams;
    for (const String& p : m.ParamNames) wanted = wanted || p == name;
    if (wanted) record.parameters.emplace_back(name, value);
}

String WriteMacroParams(const String& source) {
    const ForcedState& s = State();
    // One recorded parameter in any call is enough to write the file; calls without parameters
    // then appear too, as MacroCall elements with no Param children.
    bool any = false;
    for (const MacroCallRecord& r : s.calls) any = any || !r.parameters.empty();
    if (!any) return String();

    ZvXML::CXMLDocument document;
    ZvXML::CXMLNode root = document.CreateRoot(u"MacroParamsValue");
    for (const MacroCallRecord& r : s.calls) {
        ZvXML::CXMLNode call = root.AppendChild(u"MacroCall");
        call.SetAttribute(u"Name", r.token.text);
        AddMacroEnvFlag(r.macro->EnvFlags);
        for (const auto& [name, value] : r.parameters)
            call.AppendChild(u"Param").SetAttribute(u"Name", name).SetAttribute(u"Value", value);
    }
    // The name comes from configuration data: written as every output is,
    // confined to the project folder by its real path, through a temporary
    // file renamed into place.
    OutputFile output;
    if (!output.Open(ProjectFile(String()), ParamsFileName(source), true)) return String();
    const std::string text = document.ToString(true);
    output.Write(text.data(), text.size());
    // The path is returned only after the commit succeeds, so an empty result also covers a failed
    // open or commit.
    if (!output.Commit()) return String();
    return String(output.Path());
}

const std::vector<ForcedMacro>& ForcedMacroList() { return State().forced; }
const std::vector<SavedMacro>& SavedMacroList() { return State().saved; }
const std::deque<MacroCallRecord>& RecordedMacroCalls() { return State().calls; }
