/*
 * Builds a storage model of the program PliFlow analysed last and answers which addresses a
 * reference may touch. ComputeIAMemLayout walks the tree twice: LayoutBuilder enters addresses in
 * MemUsageInfo, and TargetCollector records pointer targets and pointer copies in
 * CFSAliasAnalyzer. Resolve then carries the targets along the copies, so it has to follow the
 * second walk. A query enters at GetVarLocations; LocationsOf, RootLocations, BasedLocations and
 * DefinedLocations call one another until they reach storage with an address of its own, or give
 * up as unknown.
 */
#include "PliFlow/MemoryLayout.h"

#include "PliEval/Evaluate.h"
#include "PliFlow/PliFlow.h"
#include "PliFlow/StructQueries.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>

namespace {

// Deeper chains of BASED and DEFINED than this are not followed: the answer
// is "unknown".
constexpr int kMaxChain = 16;

// A qualified name S.A reduces to its last field A, and a slice to the variable it is taken from.
// Anything else, such as a builtin call or a constant, gives null, which callers must expect.
CpliDeclare* DeclarationOf(CNode* node) {
    if (auto* declaration = NodeIf<CpliDeclare>(node)) return declaration;
    if (auto* var = NodeIf<CpliVar>(node)) return var->GetDeclare();
    if (auto* qualified = NodeIf<CpliOf>(node)) return DeclarationOf(qualified->GetField());
    if (auto* slice = NodeIf<CpliSlice>(node)) return DeclarationOf(slice->GetValue());
    return nullptr;
}

// Climbs to the outermost structure; a declaration without a parent is its own root. The argument
// must not be null.
const CpliDeclare* Root(const CpliDeclare* declaration) {
    while (declaration->GetParent()) declaration = declaration->GetParent();
    return declaration;
}

// Accepts null, so the result of DeclarationOf can be passed straight in.
bool IsPointer(const CpliDeclare* declaration) {
    return declaration && dynamic_cast<CpliPointer*>(declaration->Type.Get()) != nullptr;
}

// Declarations with storage: variables, named constants and file constants.
// Labels, entries and attribute-only declarations have none.
bool HasStorage(const CpliDeclare* declaration) {
    return NodeIf<CpliMemoryDeclare>(declaration) || NodeIf<CpliConstantDeclare>(declaration) ||
           NodeIf<CpliFileDeclare>(declaration);
}

auto* BuiltinNamed(CNode* node, CpliBuiltinCall::BuiltinDescription which) {
    auto* call = NodeIf<CpliBuiltinCall>(node);
    return call && call->description == which ? call : nullptr;
}

CNode* FirstArgument(CpliCall* call) {
    CSequence* arguments = call->GetArguments();
    return arguments && arguments->First() ? arguments->First()->Get() : nullptr;
}

// Places every declaration in one address space, in tree order.
class LayoutBuilder {
public:
    explicit LayoutBuilder(MemUsageInfo& memory) : memory_(memory) {}

    void Walk(CNode* root) {
        // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack.
        std::vector<CNode*> pending{root};
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (auto* declaration = NodeIf<CpliDeclare>(node)) {
                // Members are placed with their structure.
                if (!declaration->GetParent() && HasStorage(declaration)) PlaceRoot(declaration);
                // The sons of a declaration are not pushed: Place reaches the members itself, and
                // walking them here would visit them a second time.
                continue;
            }
            const std::size_t mark = pending.size();
            for (NodeRef* son = node->FirstSon(); son; son = son->Next())
                if (son->Get()) pending.push_back(son->Get());
            // The stack hands out the last entry first. Sons A, B, C are turned into C, B, A so
            // that A is placed first and addresses rise in chain order.
            std::reverse(pending.begin() + std::ptrdiff_t(mark), pending.end());
        }
        memory_.SetEnd(next_);
    }

private:
    void PlaceRoot(const CpliDeclare* declaration) {
        // With next_ at 1, a 10-byte variable takes 1 to 10 and next_ becomes 11; a file of size 0
        // then lies at 11 and next_ becomes 12.
        const long long size = Place(declaration, next_, 0);
        // Storage of size 0 (a file, a structure of unknown extent) still
        // gets an address of its own.
        next_ += std::max(size, 1LL);
    }

    // Places the declaration and its members at `at`; returns its size.
    long long Place(const CpliDeclare* declaration, long long at, int depth) {
        // GetSize gives 0 where the type does not tell the size; such a member does not move the
        // one after it.
        const long long size = GetSize(declaration);
        memory_.Place(declaration, at, size);
        // Members are placed down to 64 levels of nesting (16 * 4). Deeper ones get no entry, and
        // LocationsOf answers kUnknown for them.
        CpliStructureConstructor* structure = depth < kMaxChain * 4 ? StructureOfDeclaration(declaration) : nullptr;
        CSequence* fields = structure ? structure->GetFields() : nullptr;
        long long member = at;
        for (NodeRef* slot = fields ? fields->First() : nullptr; slot; slot = slot->Next()) {
            auto* field = NodeIf<CpliDeclare>(slot->Get());
            if (!field) continue;
            // The recursion places the field's own members too and returns the size the next field
            // has to skip. Fields of 4, 2 and 8 bytes in a structure at 10 lie at 10, 14 and 16;
            // in a union all three lie at 10.
            const long long fieldSize = Place(field, member, depth + 1);
            if (!declaration->isunion) member += fieldSize;
        }
        return size;
    }

    MemUsageInfo& memory_;
    // Addresses start at 1 because the alias answers use negative values for kUnknown and
    // kNowhere, and only values above 0 are shifted.
    long long next_ = 1;
};

// Records the address assignments of the program for the alias answers.
class TargetCollector {
public:
    explicit TargetCollector(CFSAliasAnalyzer& alias) : alias_(alias) {}

    void Walk(CNode* root) {
        std::vector<CNode*> pending{root};
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (auto* assignment = NodeIf<CpliAssignment>(node)) Assign(assignment->GetDest(), assignment->GetSrc());
            else if (auto* allocate = NodeIf<CpliAllocate>(node)) Allocate(allocate);
            else if (auto* call = NodeIf<CpliCall>(node); call && !NodeIf<CpliBuiltinCall>(node)) Call(call);
            for (NodeRef* son = node->FirstSon(); son; son = son->Next())
                if (son->Get()) pending.push_back(son->Get());
        }
    }

private:
    // Also serves parameter passing, with the parameter as target and the argument as source.
    // Targets that are not pointers are ignored here, so callers need not filter them.
    void Assign(CNode* target, CNode* source) {
        CpliDeclare* pointer = DeclarationOf(target);
        if (!IsPointer(pointer) || !source) return;
        if (auto* addr = BuiltinNamed(source, CpliBuiltinCall::ADDR)) {
            // ADDR(S.A) records the member A, not S; LocationsOf later adds A's distance from the
            // start of S.
            if (CpliDeclare* addressed = DeclarationOf(FirstArgument(addr))) alias_.AddTarget(pointer, addressed);
            return;
        }
        if (BuiltinNamed(source, CpliBuiltinCall::_NULL) || BuiltinNamed(source, CpliBuiltinCall::SYSNULL)) {
            // Null is kept as a target of its own: a pointer only ever set to NULL then touches
            // nothing, whereas a pointer without targets counts as unknown.
            alias_.AddTarget(pointer, nullptr);
            return;
        }
        // Only the pair is noted, since the source may gain targets later in the walk; Resolve
        // carries them over.
        if (CpliDeclare* other = DeclarationOf(source); IsPointer(other)) alias_.AddCopy(pointer, other);
    }

    // ALLOCATE X [SET(P)]: P (or the pointer X is BASED on) addresses X.
    void Allocate(CpliAllocate* allocate) {
        CSequence* items = allocate->GetAllocates();
        for (NodeRef* slot = items ? items->First() : nullptr; slot; slot = slot->Next()) {
            auto* item = NodeIf<CpliAllocateNode>(slot->Get());
            CpliDeclare* allocated = item ? DeclarationOf(item->GetVar()) : nullptr;
            if (!allocated) continue;
            CNode* locator = item->GetLocator();
            // An explicit SET pointer takes precedence over the one in the declaration. For X
            // BASED(P), ALLOCATE X makes X a target of P, and BasedLocations then answers with X's
            // own address.
            if (!locator)
                if (auto* variable = NodeIf<CpliVarDeclare>(allocated)) locator = variable->GetBased();
            if (CpliDeclare* pointer = DeclarationOf(locator); IsPointer(pointer)) alias_.AddTarget(pointer, allocated);
        }
    }

    // Arguments of an internal entry pass addresses to its parameters.
    void Call(CpliCall* call) {
        // Each pair acts like the assignment parameter = argument: CALL F(ADDR(X)) makes X a
        // target of F's first parameter if that is a pointer.
        for (auto [parameter, argument] : ParametersWithArguments(DeclarationOf(call->GetValue()), call))
            Assign(parameter, argument);
    }

    CFSAliasAnalyzer& alias_;
};

}  // namespace

// The result points into entries_ and is valid only until the next Place, which may move the
// vector's elements.
const MemLayoutEntry* MemUsageInfo::Find(const CNode* declaration) const {
    const auto found = index_.find(declaration);
    return found == index_.end() ? nullptr : &entries_[found->second];
}

void MemUsageInfo::Place(const CpliDeclare* declaration, long long location, long long size) {
    // The index holds positions, not pointers, because entries_ moves as it grows. For a
    // declaration already known, emplace changes nothing: the first size stays and only the
    // location is added.
    const auto [at, added] = index_.emplace(static_cast<const CNode*>(declaration), entries_.size());
    if (added) entries_.push_back({declaration, {}, size});
    entries_[at->second].locations.push_back(location);
}

const std::vector<const CpliDeclare*>& CFSAliasAnalyzer::GetPointerTarget(const CNode* pointer) const {
    // One shared empty list, so that a reference can be returned when nothing is recorded.
    static const std::vector<const CpliDeclare*> none;
    const auto found = targets_.find(pointer);
    return found == targets_.end() ? none : found->second;
}

void CFSAliasAnalyzer::AddTarget(const CpliDeclare* pointer, const CpliDeclare* target) {
    std::vector<const CpliDeclare*>& targets = targets_[pointer];
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
}

void CFSAliasAnalyzer::AddCopy(const CpliDeclare* pointer, const CpliDeclare* source) {
    copies_.emplace_back(pointer, source);
}

// A copy holds whatever its source may: repeated until nothing changes (each
// round adds a target or ends, so it ends).
void CFSAliasAnalyzer::Resolve() {
    // For the copies P = Q, Q = R with R holding X, round one gives Q the target X, round two
    // gives it to P, and round three changes nothing and ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [pointer, source] : copies_) {
            const auto found = targets_.find(source);
            if (found == targets_.end()) continue;
            // Taken as a copy because targets_[pointer] may insert a key and rehash the map, which
            // would invalidate the iterator found.
            const std::vector<const CpliDeclare*> from = found->second;
            for (const CpliDeclare* target : from) {
                std::vector<const CpliDeclare*>& into = targets_[pointer];
                if (std::find(into.begin(), into.end(), target) != into.end()) continue;
                into.push_back(target);
                changed = true;
            }
        }
    }
}

std::vector<long long> CFSAliasAnalyzer::GetVarLocations(const CNode* reference, const CNode*) const {
    const CpliDeclare* declaration = DeclarationOf(const_cast<CNode*>(reference));
    std::vector<long long> locations =
        declaration ? LocationsOf(declaration, 0) : std::vector<long long>{kUnknown};
    // Several targets may share an address. unique drops only neighbouring duplicates, so the sort
    // must come first; it also puts the negative special values ahead of real addresses.
    std::sort(locations.begin(), locations.end());
    locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    return locations;
}

// A member lies where its outermost structure lies, at its own distance
// from the structure's start.
std::vector<long long> CFSAliasAnalyzer::LocationsOf(const CpliDeclare* declaration, int depth) const {
    // Ends circular chains, such as two variables DEFINED on each other, which would otherwise
    // recurse without end.
    if (depth > kMaxChain) return {kUnknown};
    const CpliDeclare* root = Root(declaration);
    const MemLayoutEntry* own = memory_.Find(declaration);
    const MemLayoutEntry* rootEntry = memory_.Find(root);
    if (!own || !rootEntry || own->locations.empty() || rootEntry->locations.empty()) return {kUnknown};
    // Both first locations come from the same placement, so their difference is the member's
    // offset: a member at 14 in a structure at 10 has distance 4, and on a base of 100 it lies at
    // 104.
    const long long distance = own->locations.front() - rootEntry->locations.front();
    std::vector<long long> bases = RootLocations(root, *rootEntry, depth);
    for (long long& base : bases)
        if (base > 0) base += distance;
    return bases;
}

std::vector<long long> CFSAliasAnalyzer::RootLocations(const CpliDeclare* root, const MemLayoutEntry& entry,
                                                       int depth) const {
    auto* variable = NodeIf<CpliVarDeclare>(root);
    if (!variable) return entry.locations;
    // Storage is tested from the most indirect kind down. The entry's own address, which
    // LayoutBuilder gives BASED and DEFINED variables too, is the answer only when neither
    // applies.
    if (CpliExpr* based = variable->GetBased()) return BasedLocations(root, entry, based, depth);
    // BASED without a pointer in the declaration: each reference brings its own locator, so the
    // declaration alone cannot tell the place.
    if (variable->storage == CpliVarDeclare::sBASED) return {kUnknown};
    if (CpliDefined* defined = variable->GetDefined()) return DefinedLocations(defined, depth);
    return entry.locations;
}

// BASED(ADDR(X)) lies on X; BASED(P) on what P may address; its own
// storage where it was allocated.
std::vector<long long> CFSAliasAnalyzer::BasedLocations(const CpliDeclare* root, const MemLayoutEntry& entry,
                                                        CNode* based, int depth) const {
    if (auto* addr = BuiltinNamed(based, CpliBuiltinCall::ADDR)) {
        const CpliDeclare* addressed = DeclarationOf(FirstArgument(addr));
        return addressed ? LocationsOf(addressed, depth + 1) : std::vector<long long>{kUnknown};
    }
    const CpliDeclare* pointer = DeclarationOf(based);
    // A null pointer simply finds nothing, since TargetCollector records only declarations that
    // passed IsPointer.
    const std::vector<const CpliDeclare*>& targets = GetPointerTarget(pointer);
    // A parameter stays unknown even with recorded targets, because callers outside this program
    // may pass other addresses.
    if (!IsPointer(pointer) || pointer->parameter || targets.empty()) return {kUnknown};
    std::vector<long long> locations;
    for (const CpliDeclare* target : targets) {
        if (!target) {
            locations.push_back(kNowhere);
            continue;
        }
        // A target equal to root is storage allocated through this very pointer. Following it with
        // LocationsOf would come back here until the depth limit and end in kUnknown.
        const std::vector<long long> more =
            target == root ? entry.locations : LocationsOf(target, depth + 1);
        locations.insert(locations.end(), more.begin(), more.end());
    }
    return locations;
}

// DEFINED B POSITION(n) lies on B, n - 1 characters in.
std::vector<long long> CFSAliasAnalyzer::DefinedLocations(CpliDefined* defined, int depth) const {
    const CpliDeclare* base = DeclarationOf(defined->GetVariable());
    if (!base) return {kUnknown};
    const long long shift = PositionShift(defined);
    // The base may itself be a member, BASED or DEFINED. With POSITION(5) the shift is 4, so a
    // base at 20 gives 24; the special values pass through unshifted.
    std::vector<long long> locations = LocationsOf(base, depth + 1);
    for (long long& location : locations)
        if (location > 0) location += shift;
    return locations;
}

long long PositionShift(CpliDefined* defined) {
    constexpr double kFarthest = 1e15;
    auto* position = defined ? NodeIf<CpliConst>(defined->GetPosition()) : nullptr;
    double n = 0;
    // POSITION(5) gives 4, while 1, 2.5 or a position that is no constant gives 0. The upper bound
    // keeps n where a double still holds whole numbers exactly, so the cast loses nothing.
    if (!position || !Evaluate(position, &n) || n != std::trunc(n) || n <= 1 || n > kFarthest) return 0;
    return static_cast<long long>(n) - 1;
}

std::unique_ptr<MemoryLayout> ComputeIAMemLayout() {
    // Kept on the heap because alias refers to the memory member beside it; a copied or moved
    // MemoryLayout would still refer to the old one.
    auto layout = std::make_unique<MemoryLayout>();
    CNode* program = GetAnalysedProgram();
    if (!program) return layout;
    LayoutBuilder(layout->memory).Walk(program);
    TargetCollector(layout->alias).Walk(program);
    layout->alias.Resolve();
    return layout;
}

std::vector<std::pair<CNode*, CNode*>> ParametersWithArguments(CpliDeclare* callee, CpliCall* call) {
    std::vector<std::pair<CNode*, CNode*>> pairs;
    auto* entry = callee && !callee->external ? NodeIf<CpliEntryConstructor>(callee->GetTypeConstructor()) : nullptr;
    CSequence* parameters = entry ? entry->GetSubDeclares() : nullptr;
    CSequence* arguments = call->GetArguments();
    if (!parameters || !arguments) return pairs;
    NodeRef* argument = arguments->First();
    // Pairing stops at the shorter list: three parameters and two arguments give two pairs.
    for (NodeRef* parameter = parameters->First(); parameter && argument;
         parameter = parameter->Next(), argument = argument->Next())
        pairs.emplace_back(parameter->Get(), argument->Get());
    return pairs;
}
