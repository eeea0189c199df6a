#include "PliFlow/PliFlow.h"

#include "PliFlow/StructQueries.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/TypeRefPList.h"
#include "baselib/ErrorTable.h"
#include "baselib/PointerMap.h"
#include "cicslib/CICSModel.h"
#include "sqllib/SQLModel.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

PliFlowConfig PliFlowCfg;

namespace {

constexpr int msgTreeTooLarge = 19230;  // node limit

enum Access : std::uint8_t { kRead = 1, kWrite = 2 };

// The analysis of the current program; replaced by every PliFlow call, so
// nothing keyed by a node outlives the tree it was made for.
struct Analysis {
    CNode* program = nullptr;
    // Every node's father (null for the root), and the nodes in the order
    // they were visited: no allocation per node.
    PointerMap<CNode*> parents;
    std::vector<CNode*> nodes;
    std::vector<CpliProcedure*> procedures;
    PointerMap<std::uint8_t> marks;
    // Call sites in tree order: the call node and its callee's declaration.
    std::vector<std::pair<CNode*, CpliDeclare*>> calls;
    std::vector<CNode*> references;  // CpliVar and CpliVarNode, in tree order
    // Each procedure's callees, each once, in order of first call.
    std::unordered_map<const CNode*, std::vector<CpliDeclare*>> callees;
    // The marks of each declaration's references together; made when first
    // asked, dropped when a mark changes.
    std::unordered_map<const CNode*, std::uint8_t> declarationAccess;
    bool declarationAccessKnown = false;

    // Starts a program: everything forgotten, the room of the maps kept.
    void Restart(CNode* root) {
        program = root;
        parents.Clear();
        nodes.clear();
        procedures.clear();
        marks.Clear();
        calls.clear();
        references.clear();
        callees.clear();
        declarationAccess.clear();
        declarationAccessKnown = false;
    }
};

Analysis& State() {
    static Analysis state;
    return state;
}

CpliDeclare* DeclarationOf(CNode* node) {
    if (auto* var = NodeIf<CpliVar>(node)) return var->GetDeclare();
    if (auto* var = NodeIf<CpliVarNode>(node)) return var->GetDeclare();
    if (auto* constant = NodeIf<CpliControlConst>(node)) return constant->GetValue();
    return nullptr;
}

// The declaration a call names: CALL P, CALL P(...), P(...) in an expression.
CpliDeclare* CalleeOf(CNode* call) {
    CNode* callee = call;
    if (auto* statement = NodeIf<CpliCallStatement>(call)) callee = statement->GetCall();
    if (auto* reference = NodeIf<CpliCall>(callee)) callee = reference->GetValue();
    return DeclarationOf(callee);
}

// A node of the PL/I family: a numbered class, or (a node copied as a value,
// which has no number) its family asked. A sequence or an embedded command
// is thus told by one virtual call, not one for each class it is tested for.
bool IsPliNode(const CNode* node) { return node->ClassNumber() != 0 || node->Family() == CpliNode::ClassMark(); }

// Visits every node once, fathers before sons, recording fathers; false when
// the tree is larger than the limit.
bool WalkTree(CNode* root, Analysis& state) {
    std::vector<CNode*> pending{root};
    state.parents.Insert(root, nullptr);
    long visited = 0;
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (++visited > PliFlowCfg.nodeLimit) return false;
        state.nodes.push_back(node);
        if (IsPliNode(node)) {
            if (auto* procedure = NodeIf<CpliProcedure>(node)) state.procedures.push_back(procedure);
            if (NodeIf<CpliCallStatement>(node) || NodeIf<CpliCall>(node)) {
                if (CpliDeclare* callee = CalleeOf(node)) state.calls.emplace_back(node, callee);
            }
            if (NodeIf<CpliVar>(node) || NodeIf<CpliVarNode>(node)) state.references.push_back(node);
        }
        // Sons pushed, then turned round, so that they are visited in chain order.
        const std::size_t first = pending.size();
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) {
            CNode* target = son->Get();
            if (!target) continue;
            const std::size_t known = state.parents.Count();
            state.parents.Insert(target, node);
            if (state.parents.Count() > known) pending.push_back(target);
        }
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }
    return true;
}

CpliProcedure* EnclosingProcedure(const CNode* node) {
    const auto& parents = State().parents;
    for (CNode* const* up = parents.Find(node); up && *up; up = parents.Find(*up))
        if (auto* procedure = NodeIf<CpliProcedure>(*up)) return procedure;
    return nullptr;
}

// Whether `node` lies inside `procedure` (the procedure itself included).
bool Inside(const CNode* node, const CNode* procedure) {
    const auto& parents = State().parents;
    for (CNode* const* up = parents.Find(node); up; up = parents.Find(node)) {
        if (node == procedure) return true;
        if (!*up) break;
        node = *up;
    }
    return false;
}

void Mark(const CNode* node, std::uint8_t access) {
    if (node) State().marks.Insert(node, 0) |= access;
}

// Marks the storage an assignment-like target writes: the reference and the
// names that qualify it; subscripts and locators stay read.
void MarkTarget(CNode* target, std::uint8_t access = kWrite) {
    while (target) {
        Mark(target, access);
        if (auto* of = NodeIf<CpliOf>(target)) {
            MarkTarget(of->GetStruct(), access);
            target = of->GetField();
        } else if (auto* slice = NodeIf<CpliSlice>(target)) {
            target = slice->GetValue();
        } else if (auto* locator = NodeIf<CpliLocator>(target)) {
            target = locator->GetRightPart();
        } else if (auto* cast = NodeIf<CpliCast>(target)) {
            target = cast->GetSource();
        } else {
            break;
        }
    }
}

void MarkSequenceTargets(CSequence* items) {
    for (CSeqIterator it(items); it; ++it) MarkTarget(*it);
}

// The options into which a CICS command stores: what it reads, the address
// it sets and its response codes.
const char16_t* const kCICSStoredOptions[] = {u"INTO", u"SET", u"RESP", u"RESP2"};

// The options a command hands to another program and gets back changed: a
// LINK's COMMAREA returns with what the linked program left in it.
struct CICSExchangedOption {
    const char16_t* command;
    const char16_t* option;
};
const CICSExchangedOption kCICSExchangedOptions[] = {{u"LINK", u"COMMAREA"}};

// The options every command only reads: the data it sends or writes and the
// names of the resources it works on. Other options may be written back
// (RECEIVE's LENGTH, all of ASSIGN's), so they stay open to a reader that
// cannot tell.
const char16_t* const kCICSReadOptions[] = {u"FROM",  u"FROMLENGTH", u"MAP",     u"MAPSET", u"FILE",  u"DATASET",
                                            u"QUEUE", u"QNAME",      u"PROGRAM", u"TRANSID", u"TERMID", u"SYSID"};

std::uint8_t CICSOptionAccess(const CCICSCommand& command, const CCICSOption& option) {
    for (const CICSExchangedOption& row : kCICSExchangedOptions)
        if (command.Command == String(row.command) && option.Name == String(row.option)) return kRead | kWrite;
    for (const char16_t* name : kCICSStoredOptions)
        if (option.Name == String(name)) return kWrite;
    return 0;
}

void MarkCICSTargets(const CCICSCommand& command) {
    for (NodeRef* son = command.FirstSon(); son; son = son->Next()) {
        auto* option = dynamic_cast<CCICSOption*>(son->Get());
        if (!option) continue;
        if (const std::uint8_t access = CICSOptionAccess(command, *option)) MarkTarget(option->Argument.Get(), access);
    }
}

// Targets of the statements that write: assignments, DO control variables,
// READ INTO/KEYTO/SET, GET items, the stored options of CICS commands and
// the INTO host variables (and their indicators) of SQL statements.
void MarkStatementTargets(const Analysis& state) {
    for (CNode* statement : state.nodes) {
        if (!IsPliNode(statement)) {
            if (statement->IsKindOf(CCICSCommand::ClassMark())) {
                MarkCICSTargets(static_cast<const CCICSCommand&>(*statement));
            } else if (statement->IsKindOf(CSQLHostVariable::ClassMark())) {
                if (const auto& host = static_cast<const CSQLHostVariable&>(*statement); host.IsStoredInto())
                    MarkTarget(host.Expr.Get());
            }
        } else if (auto* assignment = NodeIf<CpliAssignment>(statement)) {
            MarkTarget(assignment->GetDest());
        } else if (auto* header = NodeIf<CpliDoHeader>(statement)) {
            MarkTarget(header->GetIterator());
        } else if (auto* read = NodeIf<CpliRead>(statement)) {
            MarkTarget(read->GetInto());
            MarkTarget(read->GetKeyto());
            MarkTarget(read->GetSet());
        } else if (auto* get = NodeIf<CpliGet>(statement)) {
            MarkSequenceTargets(get->GetDataList());
        }
    }
}

// The declaration of the parameter at `position` of an internal entry.
CpliDeclare* ParameterOf(CpliDeclare* entryDeclare, int position) {
    auto* control = NodeIf<CpliControlDeclare>(entryDeclare);
    auto* entry = control ? NodeIf<CpliEntry>(control->GetImplementation()) : nullptr;
    NodeRef* slot = entry && entry->GetParameters() ? entry->GetParameters()->At(position) : nullptr;
    return slot ? DeclarationOf(slot->Get()) : nullptr;
}

std::unordered_set<const CpliDeclare*> WrittenDeclarations(const Analysis& state) {
    std::unordered_set<const CpliDeclare*> written;
    for (CNode* reference : state.references) {
        const std::uint8_t* mark = state.marks.Find(reference);
        if (mark && (*mark & kWrite)) written.insert(DeclarationOf(reference));
    }
    return written;
}

// An argument passed by reference to a parameter that its procedure writes
// is written too; repeated until no call adds a mark, since a parameter may
// be handed on.
void MarkWrittenArguments(Analysis& state) {
    for (bool changed = true; changed;) {
        changed = false;
        const auto written = WrittenDeclarations(state);
        for (const auto& [call, callee] : state.calls) {
            CNode* reference = call;
            if (auto* statement = NodeIf<CpliCallStatement>(call)) reference = statement->GetCall();
            auto* withArguments = NodeIf<CpliCall>(reference);
            if (!withArguments) continue;
            int position = 0;
            for (CSeqIterator it(withArguments->GetArguments()); it; ++it, ++position) {
                CNode* argument = *it;
                CpliDeclare* parameter = ParameterOf(callee, position);
                if (!parameter || !written.count(parameter) || !DeclarationOf(argument)) continue;
                if (isWriting(argument)) continue;
                MarkTarget(argument, kRead | kWrite);
                changed = true;
            }
        }
    }
}

// A name in an entry's parameter list declares, it does not access.
bool IsParameterName(const CNode* reference, const Analysis& state) {
    CNode* const* list = state.parents.Find(reference);
    if (!list || !*list) return false;
    CNode* const* owner = state.parents.Find(*list);
    auto* entry = owner ? NodeIf<CpliEntry>(*owner) : nullptr;
    return entry && entry->GetParameters() == *list;
}

// Every reference that no statement writes is read.
void MarkReads(Analysis& state) {
    for (CNode* reference : state.references) {
        if (IsParameterName(reference, state)) continue;
        std::uint8_t& mark = state.marks.Insert(reference, 0);
        if (!(mark & kWrite)) mark |= kRead;
    }
}

// --- storage sizes ----------------------------------------------------------

constexpr long kPointerSize = 4;     // 31-bit addresses: pointer, offset, handle
constexpr long kEntrySize = 8;       // entry and label variables
constexpr long kAreaOverhead = 16;   // the area's control block

long IntOf(const TypeRef& type) {
    auto* number = NodeIf<CpliInt>(type.Get());
    return number ? number->Int : -1;
}

long ArithmeticSize(const CpliArithmetic& a) {
    const long p = a.precision;
    long size = 0;
    if (a.fixed && a.decimal) size = p / 2 + 1;  // packed decimal
    else if (a.fixed) size = p <= 7 ? 1 : p <= 15 ? 2 : p <= 31 ? 4 : 8;
    else if (a.decimal) size = p <= 6 ? 4 : p <= 16 ? 8 : 16;
    else size = p <= 21 ? 4 : p <= 53 ? 8 : 16;
    return a.real ? size : 2 * size;
}

long StringSize(const CpliString& s) {
    const long length = IntOf(s.Size);
    if (length < 0) return 0;
    long size = 0;
    switch (s.kind) {
        case CpliString::BIT: size = (length + 7) / 8; break;
        case CpliString::GRAPHIC:
        case CpliString::WCHAR: size = 2 * length; break;
        default: size = length;
    }
    if (s.varying == CpliString::VARYING) size += 2;
    else if (s.varying == CpliString::VARYINGZ) size += 1;
    return size;
}

// One byte per picture character; "(n)" repeats the next one; V marks the
// decimal point and takes no storage; F(n) is a scale factor.
long PictureSize(const String& picture) {
    long size = 0;
    long repeat = 1;
    for (int i = 0; i < picture.len(); ++i) {
        const char16_t c = picture[i];
        if (c == u'(') {
            long n = 0;
            for (++i; i < picture.len() && picture[i] >= u'0' && picture[i] <= u'9'; ++i) n = n * 10 + (picture[i] - u'0');
            repeat = n;
            continue;
        }
        if (c == u'F' || c == u'f') break;
        if (c != u'V' && c != u'v') size += repeat;
        repeat = 1;
    }
    return size;
}

// The picture text without the quotes it was written with.
String Unquoted(const String& text) {
    const int n = text.len();
    return n >= 2 && text[0] == u'\'' && text[n - 1] == u'\'' ? text.Substr(1, n - 2) : text;
}

long TypeSize(CType* type, int depth = 0, const CpliDeclare* declaration = nullptr);

// Whether the members of a dimensioned structure carry its dimensions in
// their own types (as typing gives them): then the members' sizes already
// count every element.
bool MembersCarryDimensions(CType* item) {
    auto* structure = NodeIf<CpliStructure>(item);
    TypeRefPEntry* first = structure && structure->Fields ? structure->Fields->First() : nullptr;
    return first && NodeIf<CpliArray>(first->GetItem().Get());
}

long ArraySize(CpliArray& array, int depth, const CpliDeclare* declaration) {
    if (MembersCarryDimensions(array.Item.Get())) return TypeSize(array.Item.Get(), depth + 1, declaration);
    long count = 1;
    for (TypeRefPEntry* d = array.Dims ? array.Dims->First() : nullptr; d; d = d->next) {
        auto* dim = NodeIf<CpliDim>(d->GetItem().Get());
        const long lower = dim && !dim->Lower.IsEmpty() ? IntOf(dim->Lower) : 1;
        const long upper = dim ? IntOf(dim->Upper) : -1;
        if (upper < lower) return 0;
        count *= upper - lower + 1;
    }
    return count * TypeSize(array.Item.Get(), depth + 1, declaration);
}

// The member declarations of a structure declaration, in order, when they
// pair one to one with the fields of its type; empty otherwise.
std::vector<const CpliDeclare*> MembersOf(const CpliDeclare* declaration, const TypeRefPList& fields) {
    std::vector<const CpliDeclare*> members;
    CpliStructureConstructor* structure = declaration ? StructureOfDeclaration(declaration) : nullptr;
    for (CSeqIterator it(structure ? structure->GetFields() : nullptr); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) members.push_back(member);
    std::size_t count = 0;
    for (TypeRefPEntry* f = fields.First(); f; f = f->next) ++count;
    if (members.size() != count) members.clear();
    return members;
}

// A structure's members follow one another; a union's share its start, so
// it is as large as its largest member.
long StructureSize(CpliStructure& structure, int depth, const CpliDeclare* declaration) {
    if (!structure.Fields) return 0;
    const std::vector<const CpliDeclare*> members = MembersOf(declaration, *structure.Fields);
    const bool isUnion = declaration && declaration->isunion;
    long size = 0;
    std::size_t index = 0;
    for (TypeRefPEntry* f = structure.Fields->First(); f; f = f->next, ++index) {
        const long field = TypeSize(f->GetItem().Get(), depth + 1, members.empty() ? nullptr : members[index]);
        if (field == 0) return 0;
        size = isUnion ? std::max(size, field) : size + field;
    }
    return size;
}

long TypeSize(CType* type, int depth, const CpliDeclare* declaration) {
    if (!type || depth > 64) return 0;
    if (auto* a = NodeIf<CpliArithmetic>(type)) return ArithmeticSize(*a);
    if (auto* s = NodeIf<CpliString>(type)) return StringSize(*s);
    if (auto* p = NodeIf<CpliPicture>(type)) return PictureSize(Unquoted(String(p->Repr)));
    if (auto* array = NodeIf<CpliArray>(type)) return ArraySize(*array, depth, declaration);
    if (auto* structure = NodeIf<CpliStructure>(type)) return StructureSize(*structure, depth, declaration);
    if (auto* area = NodeIf<CpliArea>(type)) {
        const long size = IntOf(area->Size);
        return size < 0 ? 0 : size + kAreaOverhead;
    }
    if (auto* date = NodeIf<CpliDate>(type)) return TypeSize(date->Type.Get(), depth + 1, declaration);
    if (NodeIf<CpliPointer>(type) || NodeIf<CpliOffset>(type) || NodeIf<CpliHandleType>(type))
        return kPointerSize;
    if (NodeIf<CpliEntryType>(type) || NodeIf<CpliLabelType>(type)) return kEntrySize;
    return 0;
}

CpliDeclare* DeclarationOfNode(const CNode* node) {
    auto* n = const_cast<CNode*>(node);
    if (auto* declare = NodeIf<CpliDeclare>(n)) return declare;
    return DeclarationOf(n);
}

// Attributes every call to the procedure whose own statements make it.
void GroupCallsByProcedure(Analysis& state) {
    std::unordered_map<const CNode*, std::unordered_set<const CpliDeclare*>> seen;
    for (const auto& [call, callee] : state.calls) {
        const CNode* procedure = EnclosingProcedure(call);
        if (procedure && seen[procedure].insert(callee).second) state.callees[procedure].push_back(callee);
    }
}

}  // namespace

CNode* PliFlow(CNode* program) {
    Analysis& state = State();
    state.Restart(program);
    if (!program) return program;
    if (!WalkTree(program, state)) {
        state = Analysis{};
        ErrorTable->Error(program, msgTreeTooLarge, PliFlowCfg.nodeLimit);
        return program;
    }
    GroupCallsByProcedure(state);
    MarkStatementTargets(state);
    MarkWrittenArguments(state);
    MarkReads(state);
    return program;
}

CNode* GetAnalysedProgram() { return State().program; }

CNode* TreeInfo::GetParent(const CNode* node) {
    CNode* const* found = State().parents.Find(node);
    return found ? *found : nullptr;
}

CpliProcedure* GetParentProcedure(const CNode* procedure) { return EnclosingProcedure(procedure); }

const std::vector<CpliProcedure*>& GetProcedures() { return State().procedures; }

std::vector<CpliDeclare*> GetCalledProcedures(const CNode* procedure) {
    const auto found = State().callees.find(procedure);
    return found == State().callees.end() ? std::vector<CpliDeclare*>{} : found->second;
}

CpliProcedure* ProcedureOfEntry(const CpliDeclare* declaration) {
    auto* entry = NodeIf<CpliControlDeclare>(const_cast<CpliDeclare*>(declaration));
    auto* implementation = entry ? NodeIf<CpliEntry>(entry->GetImplementation()) : nullptr;
    return implementation ? implementation->GetProcedure() : nullptr;
}

namespace {

// The procedures each block holds, by the names of their entries.
using BlockEntries = std::map<std::pair<const CNode*, std::u16string>, CpliProcedure*>;

void AddEntriesOf(CpliProcedure* procedure, const CNode* block, BlockEntries& entries) {
    for (CSeqIterator it(procedure->GetBody()); it; ++it)
        if (auto* entry = NodeIf<CpliEntry>(*it)) entries.emplace(std::make_pair(block, entry->GetEntryName().u16()), procedure);
}

}  // namespace

ProcedureNames NameProcedures(CNode* root) {
    ProcedureNames names;
    std::unordered_map<const CpliProcedure*, std::unordered_set<const CpliProcedure*>> seen;
    auto name = [&](CpliProcedure* within, CpliProcedure* named) {
        if (seen[within].insert(named).second) names.named[within].push_back(named);
    };
    // An entry declared in a block that holds a procedure of its name (`DCL
    // TWICE ENTRY(...)` beside the internal TWICE) names that procedure: the
    // calls through the declaration run it. Resolved once the walk knows
    // every block's procedures and every declaration's block.
    BlockEntries entries;
    std::unordered_map<const CpliDeclare*, const CNode*> declaredIn;
    std::vector<std::pair<CpliProcedure*, const CpliDeclare*>> byName;
    std::unordered_set<const CNode*> visited;
    struct Step {
        CNode* node;
        CpliProcedure* within;
        const CNode* block;
    };
    std::vector<Step> walk;
    if (root) walk.push_back({root, nullptr, nullptr});
    while (!walk.empty()) {
        auto [node, within, block] = walk.back();
        walk.pop_back();
        if (auto* procedure = NodeIf<CpliProcedure>(node)) {
            names.procedures.push_back(procedure);
            names.enclosing.emplace(procedure, within);
            AddEntriesOf(procedure, block, entries);
            within = procedure;
        }
        if (NodeIf<CpliBlock>(node)) block = node;
        const CpliDeclare* declaration = DeclarationOf(node);
        if (CpliProcedure* named = ProcedureOfEntry(declaration); named && within)
            name(within, named);
        else if (NodeIf<CpliControlDeclare>(declaration) && within)
            byName.emplace_back(within, declaration);
        if (auto* entry = NodeIf<CpliControlDeclare>(node); entry && !entry->GetImplementation())
            declaredIn.emplace(entry, block);
        // Sons pushed in reverse so that they are visited in chain order.
        const std::size_t first = walk.size();
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (CNode* target = son->Get(); target && visited.insert(target).second)
                walk.push_back({target, within, block});
        std::reverse(walk.begin() + std::ptrdiff_t(first), walk.end());
    }
    for (const auto& [within, declaration] : byName) {
        const auto block = declaredIn.find(declaration);
        if (block == declaredIn.end()) continue;
        const auto named = entries.find(std::make_pair(block->second, std::u16string(declaration->Repr.u16())));
        if (named != entries.end()) name(within, named->second);
    }
    return names;
}

std::vector<CpliDeclare*> GetUsedGlobalVars(const CNode* procedure) {
    std::vector<CpliDeclare*> used;
    std::unordered_set<const CpliDeclare*> seen;
    for (CNode* reference : State().references) {
        CpliDeclare* declare = DeclarationOf(reference);
        if (!declare || NodeIf<CpliControlDeclare>(declare) || !Inside(reference, procedure)) continue;
        while (declare->GetParent()) declare = declare->GetParent();  // the whole structure
        // Declarations outside the tree (builtins) are nobody's globals.
        if (!State().parents.Find(declare) || Inside(declare, procedure)) continue;
        if (seen.insert(declare).second) used.push_back(declare);
    }
    return used;
}

bool isReading(const CNode* node) {
    const std::uint8_t* found = State().marks.Find(node);
    return found && (*found & kRead);
}

bool isWriting(const CNode* node) {
    const std::uint8_t* found = State().marks.Find(node);
    return found && (*found & kWrite);
}

bool IsReadOnlyCICSOption(const CNode* node) {
    if (!node || !node->IsKindOf(CCICSOption::ClassMark())) return false;
    const String& name = static_cast<const CCICSOption*>(node)->Name;
    return std::any_of(std::begin(kCICSReadOptions), std::end(kCICSReadOptions),
                       [&](const char16_t* read) { return name == String(read); });
}

namespace {

void SetMark(const CNode* node, std::uint8_t access) {
    if (!node) return;
    State().marks.Insert(node, 0) = access;
    State().declarationAccessKnown = false;
}

std::uint8_t DeclarationAccess(const CNode* declaration) {
    Analysis& state = State();
    if (!state.declarationAccessKnown) {
        state.declarationAccess.clear();
        for (CNode* reference : state.references) {
            if (const std::uint8_t* mark = state.marks.Find(reference))
                state.declarationAccess[DeclarationOf(reference)] |= *mark;
        }
        state.declarationAccessKnown = true;
    }
    const auto found = state.declarationAccess.find(declaration);
    return found == state.declarationAccess.end() ? 0 : found->second;
}

}  // namespace

void setReading(const CNode* node) { SetMark(node, kRead); }
void setWriting(const CNode* node) { SetMark(node, kWrite); }
void setReadingWriting(const CNode* node) { SetMark(node, kRead | kWrite); }

bool isDeclarationRead(const CNode* declaration) { return declaration && (DeclarationAccess(declaration) & kRead); }
bool isDeclarationWritten(const CNode* declaration) {
    return declaration && (DeclarationAccess(declaration) & kWrite);
}
bool IsWrittenAnywhere(const CpliDeclare* declaration) { return isDeclarationWritten(declaration); }

long GetSize(const CNode* node) {
    // A constant is as large as a value of its type.
    if (const auto* constant = NodeIf<CpliConst>(node)) return TypeSize(constant->ExprType.Get());
    CpliDeclare* declare = DeclarationOfNode(node);
    return declare ? TypeSize(declare->Type.Get(), 0, declare) : 0;
}

long GetTypeSize(CType* type) { return TypeSize(type); }

String GetPicture(const CNode* node) {
    CpliDeclare* declare = DeclarationOfNode(node);
    auto* picture = declare ? dynamic_cast<CpliPicture*>(declare->Type.Get()) : nullptr;
    return picture ? Unquoted(String(picture->Repr)) : String();
}
