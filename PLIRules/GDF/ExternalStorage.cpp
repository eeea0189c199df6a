// The external storage preparation: overlays, address assignments, the
// linear storage layout (Offset and Size of every declaration) and the
// storage areas of pointers that never receive an address.
#include "PLIRules/GDF/Gdf.h"

#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/GDF/Relations.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/MemoryLayout.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Process.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr unsigned kExportOwn = 0x200;
// This is attribute bit 12, the one CallPorts.cpp sets on pseudo arguments.
constexpr unsigned kGenerated = 0x1000;
constexpr int kExternalStorageLength = 8000;
const char16_t* const kExternalStorageSuffix = u"_External_Storage";

// Every bit in `marks` has to be set; a node with just some of them does not qualify, and neither
// does null.
bool HasMarks(const CNode* node, unsigned marks) { return node && (node->GetAttributes() & marks) == marks; }

CpliStructureConstructor* StructureOf(const CpliDeclare* declaration) {
    return SliceContext::GetStructureConstructor(declaration);
}

bool IsPointer(const CpliDeclare* declaration) {
    return declaration && dynamic_cast<CpliPointer*>(declaration->Type.Get()) != nullptr;
}

template <class Visit>
void ForEachField(const CpliDeclare* declaration, Visit visit) {
    // Visits the direct fields and nothing deeper, and does nothing for a declaration without a
    // structure. Callers that need deeper members recurse themselves.
    CpliStructureConstructor* structure = StructureOf(declaration);
    CSequence* fields = structure ? structure->GetFields() : nullptr;
    for (NodeRef* slot = fields ? fields->First() : nullptr; slot; slot = slot->Next())
        if (auto* field = NodeIf<CpliDeclare>(slot->Get())) visit(field);
}

template <class Visit>
void ForEachSon(CNode* node, Visit visit) {
    // The next son is read after the visit, so a son that the visitor inserts behind the current
    // one is met by the same walk.
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (son->Get()) visit(son->Get());
}

// The declared name is folded to upper case but `name` is not, so it must be passed in upper case.
bool IsNamed(const CpliDeclare* declaration, const char16_t* name) {
    String upper = declaration->Repr.ToString();
    upper.Upper();
    return upper == String(name);
}

// ---- Overlays and address assignments

void CollectOverlays(GdfMaps& maps, CNode* node) {
    // Fills the maps that the later steps read, keyed by what is lain upon. B BASED(ADDR(X)) and D
    // DEFINED X both go under X, while C BASED(P) goes under the pointer P.
    if (auto* var = NodeIf<CpliVar>(node); var && var->GetDeclare() && IsNamed(var->GetDeclare(), u"DFHEIBLK"))
        maps.cicsBlockVariable = var;
    auto* declaration = NodeIf<CpliDeclare>(node);
    if (!declaration) {
        ForEachSon(node, [&](CNode* son) { CollectOverlays(maps, son); });
        return;
    }
    if (IsNamed(declaration, u"DFHEIBLK")) maps.cicsBlockDeclaration = declaration;
    if (auto* variable = NodeIf<CpliVarDeclare>(declaration)) {
        if (CNode* based = variable->GetBased()) {
            auto* addr = NodeIf<CpliBuiltinCall>(based);
            // For BASED(ADDR(X)) the base is X itself, not the ADDR call; any other locator stands
            // as written.
            CNode* base = addr && addr->description == CpliBuiltinCall::ADDR && addr->GetArguments() &&
                                  addr->GetArguments()->First()
                              ? addr->GetArguments()->First()->Get()
                              : based;
            if (CpliDeclare* b = GetDeclareByNode(base, false)) maps.overlays[b].push_back(declaration);
        }
        if (CpliExpr* area = variable->GetArea())
            if (CpliDeclare* a = GetDeclareByNode(area, false)) maps.areaMembers[a].push_back(declaration);
        if (CpliDefined* defined = variable->GetDefined())
            if (CpliDeclare* b = GetDeclareByNode(defined->GetVariable(), false)) maps.overlays[b].push_back(declaration);
    }
    ForEachField(declaration, [&](CpliDeclare* field) { CollectOverlays(maps, field); });
}

// Whether `x` is `declaration` or one of its members at any depth.
bool Holds(const CpliDeclare* declaration, const CpliDeclare* x) {
    if (declaration == x) return true;
    // ForEachField cannot stop early, so the flag keeps later fields from being searched once the
    // declaration is found.
    bool held = false;
    ForEachField(declaration, [&](CpliDeclare* field) { held = held || Holds(field, x); });
    return held;
}

CpliBuiltinCall* AddrCall(CNode* node) {
    auto* call = NodeIf<CpliBuiltinCall>(node);
    return call && call->description == CpliBuiltinCall::ADDR ? call : nullptr;
}

CNode* FirstArgument(CpliCall* call) {
    CSequence* arguments = call->GetArguments();
    return arguments && arguments->First() ? arguments->First()->Get() : nullptr;
}

// Treats `target` = `source` as a possible address. P = ADDR(X) records X and P in both
// directions. If X is BASED(ADDR(Y)), a second step records Y instead. If X is BASED(Q), the
// source becomes Q and the case is handled as the copy P = Q below.
void RecordAddressAssignment(GdfMaps& maps, CNode* source, CNode* target) {
    auto* targetVar = NodeIf<CpliVar>(target);
    CpliDeclare* pointer = nullptr;
    CpliDeclare* addressed = nullptr;
    // A BASED(ADDR(...)) chain that comes back to itself ends after a few steps.
    constexpr int kMaxChain = 16;
    for (int step = 0; step < kMaxChain && targetVar && IsPointer(targetVar->GetDeclare()) && AddrCall(source);
         ++step) {
        pointer = GetDeclareByNode(target, true);
        addressed = GetDeclareByNode(FirstArgument(AddrCall(source)), false);
        if (!addressed) return;
        auto* based = NodeIf<CpliVarDeclare>(addressed);
        if (!based || !based->GetBased()) break;
        // The address of a BASED variable is its pointer's value.
        source = based->GetBased();
        // Clearing this keeps the BASED variable itself from being recorded when the loop ends on
        // a plain pointer or at the step limit.
        addressed = nullptr;
    }
    if (pointer && addressed) {
        // If something based on this pointer contains the addressed declaration, the pair is left
        // out; otherwise the layout would place that declaration over a part of itself.
        const std::vector<CpliDeclare*>& overlays = maps.overlays[pointer];
        const bool overlaysItself = std::any_of(overlays.begin(), overlays.end(),
                                                [&](const CpliDeclare* o) { return Holds(o, addressed); });
        if (!overlaysItself) {
            GdfMaps::AddOnce(maps.pointersTo[addressed], pointer);
            maps.addressedBy[pointer].push_back(addressed);
        }
    }
    // A pointer copied from another may address whatever that one may.
    auto* sourceVar = NodeIf<CpliVar>(source);
    if (!targetVar || !sourceVar || !IsPointer(targetVar->GetDeclare()) || !IsPointer(sourceVar->GetDeclare())) return;
    CpliDeclare* copy = targetVar->GetDeclare();
    const CpliDeclare* original = sourceVar->GetDeclare();
    // Wherever the original is already listed as holding an address, the copy is listed too. With
    // P recorded for X, Q = P adds Q to the pointers of X.
    for (auto& [x, pointers] : maps.pointersTo)
        if (std::find(pointers.begin(), pointers.end(), original) != pointers.end()) GdfMaps::AddOnce(pointers, copy);
}

// ALLOCATE X SET(P), or of X BASED(P), gives P the address of new storage:
// P needs no storage made up for it.
void RecordAllocations(GdfMaps& maps, CpliAllocate* allocate) {
    CSequence* items = allocate->GetAllocates();
    for (NodeRef* slot = items ? items->First() : nullptr; slot; slot = slot->Next()) {
        auto* item = NodeIf<CpliAllocateNode>(slot->Get());
        auto* allocated = item ? NodeIf<CpliVarDeclare>(GetDeclareByNode(item->GetVar(), false)) : nullptr;
        if (!allocated) continue;
        // The SET locator wins over the pointer in the declaration's BASED. A locator that is not
        // a pointer is not recorded.
        CNode* locator = item->GetLocator() ? item->GetLocator() : allocated->GetBased();
        CpliDeclare* pointer = locator ? GetDeclareByNode(locator, false) : nullptr;
        if (IsPointer(pointer)) maps.addressedBy[pointer].push_back(allocated);
    }
}

void CollectAddressAssignments(GdfMaps& maps, CNode* node) {
    if (auto* assignment = NodeIf<CpliAssignment>(node)) {
        RecordAddressAssignment(maps, assignment->GetSrc(), assignment->GetDest());
        return;
    }
    if (auto* allocate = NodeIf<CpliAllocate>(node)) {
        RecordAllocations(maps, allocate);
        return;
    }
    // Passing an argument counts as assigning it to the parameter, so CALL F(ADDR(X)) with a
    // pointer parameter P is recorded like P = ADDR(X). Built-in calls are calls too in the node
    // classes and have to be excluded; the walk goes on into their sons.
    if (auto* call = NodeIf<CpliCall>(node); call && !NodeIf<CpliBuiltinCall>(node)) {
        for (auto [parameter, argument] : ParametersWithArguments(GetDeclareByNode(call->GetValue(), false), call))
            RecordAddressAssignment(maps, argument, parameter);
        return;
    }
    ForEachSon(node, [&](CNode* son) { CollectAddressAssignments(maps, son); });
}

// ---- The linear layout

class Layout {
public:
    // The cursor lives in the shared maps: currentOffset is where the next item goes, highestEnd
    // the furthest end noted for the current son, depth the structure nesting. Declarations has to
    // run before Allocations, because allocations in an area start from the location recorded for
    // that area.
    explicit Layout(GdfMaps& maps) : maps_(maps) {}

    void Declarations(CNode* node) {
        if (auto* declaration = NodeIf<CpliDeclare>(node)) {
            Declare(declaration, true);
            return;
        }
        ForEachSon(node, [&](CNode* son) {
            maps_.depth = 0;
            // Overlays can leave the cursor short of the furthest end. With a base of size 10 at 0
            // and overlays of sizes 30 and 5, the cursor stops at 5 but highestEnd is 30, so the
            // next son starts at 30.
            maps_.currentOffset = std::max(maps_.currentOffset, maps_.highestEnd);
            maps_.highestEnd = 0;
            Declarations(son);
        });
    }

    void Allocations(CNode* node) {
        if (auto* allocate = NodeIf<CpliAllocate>(node)) {
            CSequence* items = allocate->GetAllocates();
            for (NodeRef* slot = items ? items->First() : nullptr; slot; slot = slot->Next())
                if (auto* item = NodeIf<CpliAllocateNode>(slot->Get())) Allocate(item);
        }
        ForEachSon(node, [&](CNode* son) { Allocations(son); });
    }

private:
    static unsigned long SizeOf(const CNode* node) { return static_cast<unsigned long>(GetSize(node)); }

    // Gives the declaration its place at `offset`; one construct more.
    void Place(CpliDeclare* declaration, unsigned long offset, unsigned long size) {
        // A declaration can be placed more than once, for instance by several ALLOCATE statements.
        // Offset and Size then hold the last placement, while layoutLocations keeps the whole
        // series.
        declaration->SetOffset(unsigned(offset));
        declaration->SetSize(unsigned(size));
        ++maps_.constructCount;
        maps_.layoutLocations[declaration].push_back(long(offset));
    }

    void Declare(CpliDeclare* declaration, bool overlay) {
        // These get a size but no offset, and the cursor stays where it is.
        if (NodeIf<CpliElementaryDeclare>(declaration) || HasMarks(declaration, kFlowHidden | kExportOwn)) {
            declaration->SetSize(unsigned(SizeOf(declaration)));
            return;
        }
        // An overlay that was placed along with its base must not be placed again when the walk
        // comes to its own declaration.
        if (IsHiddenFromFlow(declaration) || maps_.overlaid.count(declaration)) return;
        auto* variable = NodeIf<CpliVarDeclare>(declaration);
        // Such a variable has no storage at the point of declaration; its place comes from its
        // base or from an ALLOCATE. With `overlay` false, as for the members of an allocated
        // variable, nothing is deferred and no overlays are followed.
        if (overlay && variable &&
            (variable->GetDefined() || variable->GetBased() || variable->storage == CpliVarDeclare::sBASED ||
             variable->storage == CpliVarDeclare::sCONTROLLED)) {
            maps_.deferred.push_back(declaration);
            return;
        }
        const unsigned long size = SizeOf(declaration);
        const unsigned long start = maps_.currentOffset;
        Place(declaration, start, size);
        // For a structure the cursor stays at its start, because Members lays the fields out from
        // there and then moves past the whole.
        if (!StructureOf(declaration)) maps_.currentOffset += size;
        Members(declaration, 0, overlay);
        unsigned long end = maps_.currentOffset;
        if (overlay) {
            if (maps_.pointersTo.count(declaration)) end = std::max(end, Addressed(declaration, start, nullptr));
            if (maps_.overlays.count(declaration) && !dynamic_cast<CpliOffset*>(declaration->Type.Get()))
                end = std::max(end, Overlays(declaration, start, nullptr));
        }
        maps_.highestEnd = std::max(maps_.highestEnd, end);
    }

    // Lays out the fields from the cursor plus `extra`. In a structure at 100, fields of sizes 4
    // and 8 start at 100 and 104; in a union both start at 100.
    void Members(CpliDeclare* declaration, unsigned long extra, bool overlay) {
        if (!StructureOf(declaration)) {
            if (maps_.depth == 0) maps_.currentOffset = std::max(maps_.currentOffset, maps_.highestEnd);
            return;
        }
        const unsigned long base = maps_.currentOffset;
        const unsigned long start = base + extra;
        maps_.currentOffset = start;
        ++maps_.depth;
        ForEachField(declaration, [&](CpliDeclare* field) {
            const unsigned long before = maps_.currentOffset;
            Declare(field, overlay);
            // The step is taken from the field's own size and not from where Declare left the
            // cursor, since overlays of the field may have moved it.
            maps_.currentOffset = declaration->isunion ? start : before + SizeOf(field);
        });
        maps_.currentOffset = base + extra + SizeOf(declaration);
        // Jumping past highestEnd is allowed just at the outermost level; inside a structure it
        // would tear the members apart.
        if (--maps_.depth == 0) maps_.currentOffset = std::max(maps_.currentOffset, maps_.highestEnd);
    }

    // Places `b` as an overlay at `offset`; returns the offset reached.
    unsigned long PlaceOverlay(CpliDeclare* b, unsigned long start, unsigned long shift) {
        Place(b, start + shift, SizeOf(b));
        // This entry is what makes Declare skip the declaration later.
        maps_.overlaid.insert(b);
        if (!StructureOf(b)) maps_.currentOffset += SizeOf(b);
        Members(b, shift, true);
        return maps_.currentOffset;
    }

    // The declarations based on the pointers that hold x's address.
    unsigned long Addressed(CpliDeclare* x, unsigned long start, const CpliDeclare* except) {
        // Nested calls arise when a member of a placed overlay is itself addressed by a pointer.
        // The visited set stops such chains from running in circles.
        ++addressedDepth_;
        unsigned long reached = 0;
        const std::vector<CpliDeclare*> pointers = maps_.pointersTo[x];
        for (CpliDeclare* pointer : pointers) {
            const std::vector<CpliDeclare*> based = maps_.overlays[pointer];
            for (CpliDeclare* b : based) {
                // Each candidate starts again at the base's offset, because they share the same
                // storage and do not follow one another.
                maps_.currentOffset = start;
                if (b == except || !visited_.insert(b).second || IsPointer(b)) continue;
                reached = std::max(reached, PlaceOverlay(b, start, 0));
            }
        }
        // The visited set spans one outermost call with its nested ones.
        if (--addressedDepth_ == 0) visited_.clear();
        return reached;
    }

    // The declarations DEFINED on x or based on x.
    unsigned long Overlays(CpliDeclare* x, unsigned long start, const CpliDeclare* except) {
        unsigned long reached = 0;
        const std::vector<CpliDeclare*> overlays = maps_.overlays[x];
        for (CpliDeclare* b : overlays) {
            maps_.currentOffset = start;
            if (b == except) continue;
            auto* variable = NodeIf<CpliVarDeclare>(b);
            CpliDefined* defined = variable ? variable->GetDefined() : nullptr;
            // The overlays of a pointer mix two kinds. A variable DEFINED on the pointer shares
            // its storage and is placed here; one BASED on it lies where the pointer points and is
            // skipped.
            if (IsPointer(x)) {
                auto* on = defined ? NodeIf<CpliVar>(defined->GetVariable()) : nullptr;
                if (!on || on->GetDeclare() != x) continue;
            }
            reached = std::max(reached, PlaceOverlay(b, start, OverlayShift(defined)));
        }
        return reached;
    }

    // POSITION(n) moves an overlay n - 1 characters into its base.
    static unsigned long OverlayShift(CpliDefined* defined) {
        // With a size unit of 8, POSITION(3) shifts by 2 characters, which is 16 units.
        return static_cast<unsigned long>(PositionShift(defined)) * CharacterUnits();
    }

    static unsigned long CharacterUnits() {
        const int units = cfg ? cfg->GetSizeUnit() : 1;
        // A missing configuration or a unit of zero or less falls back to 1, so the conversion to
        // unsigned cannot turn a negative unit into a huge shift.
        return units > 0 ? static_cast<unsigned long>(units) : 1;
    }

    void Allocate(CpliAllocateNode* item) {
        CNode* variable = item->GetVar();
        auto* declaration = NodeIf<CpliVarDeclare>(GetDeclareByNode(variable, false));
        CNode* area = item->GetArea();
        // Without an area in the statement itself, the area declared for the variable's BASED
        // pointer is used.
        if (!area && declaration && declaration->GetBased())
            if (auto* pointer = NodeIf<CpliVarDeclare>(GetDeclareByNode(declaration->GetBased(), false)))
                area = pointer->GetArea();
        // Zero means that the statement gives no constructor of its own; Allocated then takes the
        // size of the declaration.
        const unsigned long size = item->GetConstructor() ? SizeOf(item->GetConstructor()) : 0;
        if (CpliDeclare* a = area ? GetDeclareByNode(area, false) : nullptr) {
            AllocateInArea(a, variable, size);
        } else {
            const unsigned long start = maps_.currentOffset;
            Allocated(variable, size);
            unsigned long end = maps_.currentOffset;
            CNode* locator = item->GetLocator() ? item->GetLocator() : declaration ? declaration->GetBased() : nullptr;
            if (CpliDeclare* pointer = locator ? GetDeclareByNode(locator, false) : nullptr) {
                // The allocated declaration is passed as the exception so that it is not placed a
                // second time as an overlay of its own storage. Both calls move the cursor, hence
                // the furthest end is collected and set afterwards.
                if (maps_.pointersTo.count(pointer)) end = std::max(end, Addressed(pointer, start, declaration));
                if (maps_.overlays.count(pointer)) end = std::max(end, Overlays(pointer, start, declaration));
            }
            maps_.currentOffset = std::max(end, start);
        }
        CNode* locator = item->GetLocator() ? item->GetLocator() : declaration ? declaration->GetBased() : nullptr;
        RelateExpressions(variable, locator, false, 6);
        CpliConstructor* constructor = item->GetConstructor();
        CSequence* initial = constructor ? constructor->GetInitial() : nullptr;
        // An INITIAL value flows into the allocated variable, so the value is the source of the
        // relation.
        for (NodeRef* slot = initial ? initial->First() : nullptr; slot; slot = slot->Next())
            if (slot->Get()) RelateExpressions(slot->Get(), variable, true, -1);
    }

    // Successive allocations in one area follow one another inside it.
    void AllocateInArea(CpliDeclare* area, CNode* variable, unsigned long size) {
        // The area's own storage is already counted in the layout, so the cursor is borrowed for
        // the allocation and put back at the end.
        const unsigned long kept = maps_.currentOffset;
        std::vector<long>& fill = maps_.areaFill[area];
        const std::vector<long>& layout = maps_.layoutLocations[area];
        // The front of the fill list is where the next allocation goes. For an area at 100 and
        // allocations of 20 and 30, with no higher end pending, they land at 100 and 120 and the
        // front becomes 150.
        if (fill.empty()) fill = layout;
        const long first = std::max(fill.empty() ? 0L : fill.front(), layout.empty() ? 0L : layout.front());
        maps_.currentOffset = static_cast<unsigned long>(std::max(first, 0L));
        Allocated(variable, size);
        fill.insert(fill.begin(), long(maps_.currentOffset));
        maps_.currentOffset = kept;
    }

    void Allocated(CNode* variable, unsigned long size) {
        CpliDeclare* declaration = GetDeclareByNode(variable, true);
        if (!declaration) return;
        const unsigned long placed = size ? size : SizeOf(declaration);
        Place(declaration, maps_.currentOffset, placed);
        if (!StructureOf(declaration)) maps_.currentOffset += placed;
        // Overlays are switched off for the members; for an allocation outside an area, Allocate
        // follows those of the locator itself.
        Members(declaration, 0, false);
    }

    GdfMaps& maps_;
    // Counts the Addressed calls in progress, so that the outermost one can tell when to empty
    // visited_.
    int addressedDepth_ = 0;
    std::unordered_set<const CpliDeclare*> visited_;
};

// ---- Storage for pointers that never receive an address

// Every node made here stands at the pointer's declaration with an empty
// extent, marked as the export's own.
void MarkMade(CNode* node, const CpliDeclare* at) {
    const FileCoordinate start = at->NodeStart();
    node->SetNodeStart(start);
    FileCoordinate end = start;
    // An end one column before the start makes the extent empty: start column 12 gives end column
    // 11. At column 0 the end takes the largest value the column field can hold, since a column
    // cannot be negative.
    end.SetColumn(start.Column() > 0 ? start.Column() - 1 : (1 << FileCoordinate::kColumnBits) - 1);
    node->SetNodeEnd(end);
    node->SetAttributes(node->GetAttributes() | kGenerated);
}

CpliVar* MadeReference(CpliDeclare* declaration, const CpliDeclare* at) {
    auto* var = new CpliVar(declaration);
    var->ExprType = declaration->Type;
    MarkMade(var, at);
    return var;
}

// For a pointer P this builds a static external character variable P_External_Storage of length
// 8000 and the assignment P = ADDR(P_External_Storage), and puts both into `procedure`.
void AddExternalStorage(CpliDeclare* pointer, CpliProcedure* procedure) {
    CTypeTable* table = GetTypeTable();
    auto* storage = new CpliVarDeclare(pointer->Repr.ToString() + String(kExternalStorageSuffix));
    storage->external = true;
    storage->Implicit = false;
    storage->storage = CpliVarDeclare::sSTATIC;
    storage->Type = RegisterTypeIn(table, CpliString::CpliChar(kExternalStorageLength, table));
    auto* constructor = new CpliStringConstructor();
    // The constructor carries the same length as the type above; the two have to change together.
    constructor->SetType(CpliString::CpliChar(kExternalStorageLength, table));
    storage->SetTypeConstructor(constructor);
    auto* statement = new CpliDeclareStatement(new CSequence());
    NodeRef* slot = statement->GetVariables()->AddNext(storage);
    SliceContext::AddToBlockBody(procedure, statement);

    CpliVar* target = MadeReference(pointer, pointer);
    setWriting(target);
    auto* addr = new CpliBuiltinCall(CpliBuiltinCall::ADDR, String(u"ADDR"));
    auto* argument = new CpliVar();
    // The reference is bound to the slot in the new DECLARE statement, so the storage must be
    // added to that statement before this point.
    argument->SetDeclare(slot);
    argument->ExprType = storage->Type;
    MarkMade(argument, pointer);
    // The storage may be read and changed through the pointer, so its reference is marked for
    // both.
    setReadingWriting(argument);
    auto* arguments = new CSequence();
    arguments->AddNext(argument);
    addr->SetArguments(arguments);
    addr->ExprType = pointer->Type;
    auto* assignment = new CpliAssignment();
    assignment->SetDest(target);
    assignment->SetSrc(addr);
    // First of the procedure's statements, after its entry: the entry must
    // stay the body's first statement.
    CSequence* body = procedure->GetBody();
    NodeRef* entry = body ? body->First() : nullptr;
    if (entry && NodeIf<CpliEntry>(entry->Get())) body->InsertAfter(entry, assignment);
    else if (body) body->Inject(assignment, entry ? entry->Get() : nullptr);
    // The two references were marked when they were made; these are the remaining nodes that need
    // the position and the mark.
    for (CNode* made : {static_cast<CNode*>(storage), static_cast<CNode*>(constructor),
                        static_cast<CNode*>(statement), static_cast<CNode*>(addr), static_cast<CNode*>(assignment)})
        MarkMade(made, pointer);
}

// Keeps the enclosing procedures on a stack so that the storage goes into the innermost one.
// Pointers inside structures are handled as well, and a pointer outside any procedure gets
// nothing.
void SynthesizeExternalStorage(GdfMaps& maps, CNode* node) {
    auto* procedure = NodeIf<CpliProcedure>(node);
    if (procedure) maps.procedures.push_back(procedure);
    if (auto* declaration = NodeIf<CpliDeclare>(node)) {
        if (IsPointer(declaration) && !maps.addressedBy.count(declaration) && !maps.procedures.empty()) {
            auto* innermost = NodeAs<CpliProcedure>(maps.procedures.back());
            AddExternalStorage(declaration, innermost);
            // It has an address now: a second walk adds none.
            maps.addressedBy[declaration];
        }
        ForEachField(declaration, [&](CpliDeclare* field) { SynthesizeExternalStorage(maps, field); });
    } else {
        ForEachSon(node, [&](CNode* son) { SynthesizeExternalStorage(maps, son); });
    }
    if (procedure) maps.procedures.pop_back();
}

// In CallPorts.cpp, write being off makes calls of internal procedures produce ports unless
// parameter aliasing is configured, and it lets pointer arguments gain pseudo arguments for their
// targets.
std::unique_ptr<GdfMaps> SilentMaps() {
    auto maps = std::make_unique<GdfMaps>();
    maps->write = false;
    return maps;
}

}  // namespace

CpliProgram* PrepareExternalStorage(CpliProgram* program) {
    if (!program) return program;
    SetGdfMaps(SilentMaps());
    GdfMaps& first = *CurrentGdfMaps();
    // Overlays have to be collected before the address assignments, which consult them to leave
    // out a pointer whose overlay contains the addressed item.
    CollectOverlays(first, program);
    CollectAddressAssignments(first, program);
    Layout layout(first);
    layout.Declarations(program);
    layout.Allocations(program);
    // Made-up storage is added after the layout has run, so it does not shift the offsets of the
    // program's own declarations.
    SynthesizeExternalStorage(first, program);

    // The tree now holds new declarations and assignments, so the facts are gathered again. Fresh
    // maps are needed because the collectors append, and a second walk over the first maps would
    // enter overlays twice. The first maps and the layout that refers to them must not be used
    // from here on.
    SetGdfMaps(SilentMaps());
    GdfMaps& second = *CurrentGdfMaps();
    CollectOverlays(second, program);
    CollectAddressAssignments(second, program);
    GenPliRelationships(program);
    // Dropping the maps ends the preparation; GenCallPorts, for one, does nothing while there are
    // none.
    SetGdfMaps(nullptr);
    return program;
}
