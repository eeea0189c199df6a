/*
 * Turns the text of one EXEC CICS command into a command node with a chain of option nodes, and
 * makes that model storable, copyable and callable by name. CICSParse reads the command name, then
 * hands each word to ReadOption, which asks the host language to parse a parenthesized argument
 * into the option's Argument. The finished command is appended to the caller's sequence, where the
 * export procedures look options up through FindOption. Loading the library registers the node
 * classes and the procedures.
 */
#include "cicslib/CICSModel.h"

#include "baselib/GetProc.h"
#include "servicelib/Hooks.h"

#include <array>
#include <iterator>
#include <utility>

namespace {

// Commands named by two words; the second is also read as an option (it may
// carry an argument, as MAP does).
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 14> kTwoWordCommands{{
    {u"SEND", u"MAP"},
    {u"SEND", u"TEXT"},
    {u"SEND", u"CONTROL"},
    {u"SEND", u"PAGE"},
    {u"RECEIVE", u"MAP"},
    {u"HANDLE", u"CONDITION"},
    {u"HANDLE", u"AID"},
    {u"HANDLE", u"ABEND"},
    {u"IGNORE", u"CONDITION"},
    {u"PUSH", u"HANDLE"},
    {u"POP", u"HANDLE"},
    {u"START", u"BROWSE"},
    {u"INVOKE", u"WEBSERVICE"},
    {u"INVOKE", u"SERVICE"},
}};

// SEND followed by MAP gives "SEND MAP", while READ followed by FILE matches no pair and stays
// "READ".
String CommandName(const String& first, const String& second) {
    for (const auto& [a, b] : kTwoWordCommands)
        if (first == String(a) && second == String(b)) return first + String(u" ") + second;
    return first;
}

// Expects the scanner at a word. For MAP('M1') starting at 0, open is 3 and close is 8, so the
// argument is read from 4 up to 8, the extent ends at 8 and scanning resumes at 9.
CCICSOption* ReadOption(EmbeddedScanner& scan, const EmbeddedInput& input) {
    scan.SkipBlanks();
    const int first = scan.Index();
    auto* option = new CCICSOption();
    option->Name = scan.Word();
    // Taken before blanks are skipped, so an option without an argument ends at its last letter.
    int last = scan.Index() - 1;
    scan.SkipBlanks();
    if (scan.Peek() == u'(') {
        const int open = scan.Index();
        const int close = scan.MatchingParen(open);
        int from = open + 1;
        // An unclosed parenthesis takes the rest of the text as the argument.
        int end = close < 0 ? int(scan.Text().size()) : close;
        option->Text = scan.Piece(from, end);
        // Empty parentheses leave Argument unset, as if none had been written.
        if (!option->Text.isEmpty())
            AskHostExpression(&option->Argument, option->Text, input.HostAt(from), input.HostAt(end - 1));
        last = close < 0 ? end - 1 : close;
        scan.SetIndex(last + 1);
    }
    option->SetExtent(input, first, last);
    return option;
}

}  // namespace

CCICSOption::CCICSOption() { AppendSons({&Argument}); }

void CCICSOption::ListAttributes(AttributeList& out) const {
    out.emplace_back(u"Name", Name);
    if (!Text.isEmpty()) out.emplace_back(u"Text", Text);
}

CCICSOption* CCICSCommand::AddOption(CCICSOption* option) {
    AppendSon(*new NodeRef(option));
    return option;
}

// Names are compared exactly and empty slots are passed over. The cast is unchecked, so only
// options may be added as sons.
CCICSOption* CCICSCommand::FindOption(const String& name) const {
    for (NodeRef* slot = FirstSon(); slot; slot = slot->Next())
        if (auto* option = static_cast<CCICSOption*>(slot->Get()); option && option->Name == name) return option;
    return nullptr;
}

void CCICSCommand::ListAttributes(AttributeList& out) const {
    out.emplace_back(u"Command", Command);
    out.emplace_back(u"Text", Text);
}

// ---------------------------------------------------------------------------
// Persistence and copy

int CICSNodeFamily() {
    static const int base = [] {
        // A row's position is its tag offset and must agree with the number given in the class's
        // EMBEDDED_NODE_CLASS.
        static const SerialInfo table[] = {
            {"CCICSOption", [](ObjectStore& s) -> Persistent* { return new CCICSOption(s); }, 0, 0},
            {"CCICSCommand", [](ObjectStore& s) -> Persistent* { return new CCICSCommand(s); }, 0, 0},
        };
        return RegisterPersistent("cicslib", table, int(std::size(table)));
    }();
    return base;
}

void CCICSOption::Serialize(ObjectStore& store) {
    CEmbeddedNode::Serialize(store);
    store << Name << Text << Argument;
}

void CCICSOption::Assign(CNode* source, NodeCopier* copier) {
    CEmbeddedNode::Assign(source, copier);
    auto* from = static_cast<CCICSOption*>(source);
    Name = from->Name;
    Text = from->Text;
    // The argument goes through the copier, so the copy gets its own son instead of sharing the
    // source's.
    Argument.Set(copier->CopySon(this, Argument, from->Argument.Get()));
}

void CCICSCommand::Serialize(ObjectStore& store) {
    CEmbeddedNode::Serialize(store);
    store << Command << Text;
    SerializeSonList(store);
}

void CCICSCommand::Assign(CNode* source, NodeCopier* copier) {
    CEmbeddedNode::Assign(source, copier);
    auto* from = static_cast<CCICSCommand*>(source);
    Command = from->Command;
    Text = from->Text;
    AssignSonList(source, copier);
}

// FindOption and the dump take every son for an option.
void CCICSCommand::Restored() { CheckSonsAre(CCICSOption::ClassMark(), "an option"); }

// ---------------------------------------------------------------------------

void CICSInit() {}

int CICSParse(EmbeddedInput* input, CSequence* result) {
    if (!input || !result) return 1;
    auto* command = new CCICSCommand();
    EmbeddedScanner scan(input->text);
    scan.SkipBlanks();
    const int first = scan.Index();
    const String verb = scan.Word();
    // The second word is only peeked at, so the loop reads it again as an option: SEND MAP('M1')
    // is named "SEND MAP" and still has a MAP option holding the argument.
    command->Command = CommandName(verb, scan.PeekWord());
    while (true) {
        scan.SkipBlanks();
        if (scan.AtEnd()) break;
        if (!EmbeddedScanner::IsWordChar(scan.Peek())) {
            scan.SkipItem();  // stray punctuation: not an option
            continue;
        }
        command->AddOption(ReadOption(scan, *input));
    }
    int from = first;
    int end = scan.Index();
    command->Text = scan.Piece(from, end);
    // The extent's end is inclusive; an empty command gets its start as its end, not the position
    // before it.
    command->SetExtent(*input, from, end > from ? end - 1 : from);
    result->AddNext(command);
    return 0;
}

CNode* CICSPostProcess(CNode* node) { return node; }

void RegisterCICSModel() {
    CICSNodeFamily();
    RegisterProcAs("CICS", "CICSInit", &CICSInit);
    RegisterProcAs("CICS", "CICSParse", &CICSParse);
    RegisterProcAs("CICS", "CICSPostProcess", &CICSPostProcess);
    RegisterProcAs("CICS", "GenerateERDForCICS", &GenerateERDForCICS);
    RegisterProcAs("CICS", "CrosswebCICS", &CrosswebCICS);
    RegisterProcAs("CICS", "BuildRelationships", &BuildRelationships);
}

namespace {
// Runs as the library loads, before a caller can look up a procedure.
__attribute__((constructor)) void LoadCICSModel() { RegisterCICSModel(); }
}  // namespace
