// The relations pass: one walk over the program that hands every construct
// that moves data to the relation rules, the usage walk or the ports.
#include "PLIRules/GDF/Gdf.h"

#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/GDF/Ports.h"
#include "PLIRules/GDF/Relations.h"
#include "PLIRules/GDF/Usage.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/GetByNode.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/GdfDB.h"

namespace {

using Kind = gdf::RelationKind;
// Passed to RelateExpressions where the construct itself imposes no kind, in contrast to the Mixed
// given for BY NAME and LOCATE.
constexpr int kUnknown = int(Kind::Unknown);
constexpr unsigned kGenerated = 0x1000;  // made by the flow export

bool IsGenerated(const CNode* node) { return node && (node->GetAttributes() & kGenerated); }

// The entry declarations of a procedure: its main entry's first, then its
// secondary entries'.
std::vector<CpliDeclare*> EntryDeclarations(CpliProcedure* procedure) {
    // Order matters to EnterProcedure, which falls back to the first element when the main entry
    // has no declaration. Items that are not declarations are left out, so the result may be
    // empty.
    std::vector<CpliDeclare*> entries;
    NodeRefPList* list = procedure->GetSubEntries();
    for (NodeRefPEntry* item = list ? list->First() : nullptr; item; item = item->Next())
        if (auto* declaration = NodeIf<CpliDeclare>(item->GetItem() ? item->GetItem()->Get() : nullptr))
            entries.push_back(declaration);
    return entries;
}

// Keeps two stacks in step: `maps_.procedures` holds entry declarations and is shared through the
// maps, while `procedures_` holds the procedures this walk itself has entered. EnterProcedure
// pushes on both and LeaveProcedure pops both; Return consults both to decide where a returned
// value goes.
class RelationsWalk {
public:
    explicit RelationsWalk(GdfMaps& maps) : maps_(maps) {}

    // Dispatches on the node's type. Most constructs end the walk at their rule; those without one
    // have their sons visited in order. The loop repeats only for a plain DO, whose body becomes
    // the next node without recursion.
    void Visit(CNode* node) {
        while (node) {
            // Set before any rule runs, since the rules share the current statement through the
            // maps.
            if (NodeIf<CpliStatement>(node)) maps_.currentStatement = node;
            if (NodeIf<CpliExpr>(node)) {
                // No sets are passed because nothing is done with the collected nodes; the walk is
                // made for what it writes on the way, the relations of comparisons and the ports
                // of calls.
                CollectUsage(node, nullptr, nullptr, false);
                return;
            }
            // Ends here without visiting the sons, so expressions inside ALLOCATE and FREE add no
            // relations.
            if (NodeIf<CpliAllocate>(node) || NodeIf<CpliFree>(node)) return;
            if (auto* assignment = NodeIf<CpliAssignment>(node)) return Assignment(assignment);
            if (auto* declaration = NodeIf<CpliDeclare>(node)) return RelateDeclaration(declaration);
            if (auto* loop = NodeIf<CpliDo>(node)) {
                node = Do(loop);  // the walk goes on with the body
                continue;
            }
            if (auto* display = NodeIf<CpliDisplay>(node)) return GenDisplayPorts(display);
            if (auto* stream = NodeIf<CpliPutGet>(node)) return GenPutGetPorts(stream);
            if (auto* select = NodeIf<CpliSelect>(node)) return Select(select);
            if (auto* read = NodeIf<CpliRead>(node)) return GenReadPorts(read);
            if (auto* write = NodeIf<CpliWrite>(node)) return GenWritePorts(write);
            if (auto* rewrite = NodeIf<CpliRewrite>(node)) return GenRewritePorts(rewrite);
            if (auto* locate = NodeIf<CpliLocate>(node)) return Locate(locate);
            if (auto* result = NodeIf<CpliReturn>(node)) return Return(result);
            auto* procedure = NodeIf<CpliProcedure>(node);
            if (procedure) EnterProcedure(procedure);
            // The sons are visited between entering and leaving, so a RETURN inside finds its own
            // procedure on top of the stacks.
            for (NodeRef* son = node->FirstSon(); son; son = son->Next()) Visit(son->Get());
            if (procedure) LeaveProcedure();
            return;
        }
    }

private:
    // A group of statements made from one source construct is related once,
    // at its first statement; true when `group` was handled before.
    bool Visited(CNode* group) { return group && !maps_.visitedGroups.insert(group).second; }

    static CpliProsynthesis* GroupOf(CNode* statement) {
        auto* s = NodeIf<CpliStatement>(statement);
        return s ? s->GetProsynthesis() : nullptr;
    }

    void Assignment(CpliAssignment* assignment) {
        CpliProsynthesis* group = GroupOf(assignment);
        if (Visited(group)) return;
        auto* multiple = NodeIf<CpliAssnProsynthesis>(group);
        if (!multiple) {
            RelateAssignment(assignment);
            return;
        }
        // BY NAME relates each target as a whole, then the fields of each.
        const bool byName = multiple->By.Present();
        // Collected first because BY NAME goes over the targets twice. For A, B = X the value X is
        // related to A and then to B.
        std::vector<CNode*> targets;
        NodeRefPList* lefts = multiple->GetLefts();
        for (NodeRefPEntry* item = lefts ? lefts->First() : nullptr; item; item = item->Next())
            if (CNode* target = item->GetItem() ? item->GetItem()->Get() : nullptr) targets.push_back(target);
        // BY NAME forces Mixed on the whole-target relations; otherwise Unknown leaves the kind to
        // the expression.
        for (CNode* target : targets)
            RelateExpressions(multiple->GetRight(), target, false, byName ? int(Kind::Mixed) : kUnknown);
        if (byName)
            for (CNode* target : targets) RelateByNamePairs(multiple->GetRight(), target);
    }

    // The node the walk goes on with: the body of a plain DO; null when done.
    CNode* Do(CpliDo* loop) {
        CpliProsynthesis* group = GroupOf(loop);
        // A null result stops the loop in Visit, so the body of a group already handled is not
        // walked again.
        if (Visited(group)) return nullptr;
        if (auto* doGroup = NodeIf<CpliDoProsynthesis>(group)) {
            NodeRefPList* headers = doGroup->GetHeaders();
            for (NodeRefPEntry* item = headers ? headers->First() : nullptr; item; item = item->Next())
                if (auto* header = NodeIf<CpliDoHeader>(item->GetItem() ? item->GetItem()->Get() : nullptr))
                    RelateDoHeader(header);
            // The group has a body of its own, so it is visited here and null is returned;
            // returning the loop's body as well would walk statements twice.
            Visit(doGroup->GetBody());
            return nullptr;
        }
        if (CpliDoHeader* header = loop->GetHeader()) RelateDoHeader(header);
        return loop->GetBody();
    }

    // SELECT (X); WHEN (A, B): the usage walk sees X = A and X = B.
    void Select(CpliSelect* select) {
        CpliProsynthesis* group = GroupOf(select);
        if (Visited(group)) return;
        auto* selectGroup = NodeIf<CpliSelectProsynthesis>(group);
        if (!selectGroup) {
            // Without a group there is no subject to compare with, and each WHEN is visited like
            // any other node.
            CSequence* whens = select->GetWhens();
            for (NodeRef* slot = whens ? whens->First() : nullptr; slot; slot = slot->Next()) Visit(slot->Get());
            return;
        }
        CpliExpr* subject = selectGroup->GetExpression();
        CSequence* whens = selectGroup->GetWhens();
        for (NodeRef* slot = whens ? whens->First() : nullptr; slot; slot = slot->Next()) {
            auto* when = NodeIf<CpliWhenProsynthesis>(slot->Get());
            if (!when) continue;
            NodeRefPList* conditions = when->GetConditions();
            for (NodeRefPEntry* item = conditions ? conditions->First() : nullptr; item; item = item->Next())
                if (auto* condition = NodeIf<CpliExpr>(item->GetItem() ? item->GetItem()->Get() : nullptr))
                    Compare(subject, condition);
            // The conditions are related before the statement they guard is visited.
            Visit(when->GetStatement());
        }
    }

    // Without a subject a WHEN's condition is a test of its own.
    static void Compare(CpliExpr* subject, CpliExpr* condition) {
        if (!subject) {
            CollectUsage(condition, nullptr, nullptr, false);
            return;
        }
        // The equality is built only to be walked and is not linked into the program here. SELECT
        // (X) with WHEN (1, 2) gives X = 1 and X = 2, so each constant is related to X by the rule
        // for comparisons.
        auto* comparison = new CpliBinaryOp(CpliBinaryOp::Equal, subject, condition);
        CollectUsage(comparison, nullptr, nullptr, false);
    }

    // Data flows from the based variable to the file, and from the file to the pointer that is
    // set. Without a SET option the pointer is the one the variable is declared BASED on, if it
    // has one.
    static void Locate(CpliLocate* locate) {
        CNode* file = locate->GetFile();
        RelateExpressions(locate->GetBasedVar(), file, false, int(Kind::Mixed));
        if (CNode* set = locate->GetSet()) {
            RelateExpressions(file, set, false, int(Kind::Mixed));
            return;
        }
        auto* based = NodeIf<CpliVarDeclare>(GetDeclareByNode(locate->GetBasedVar(), false));
        if (based && based->GetBased()) RelateExpressions(file, based->GetBased(), false, int(Kind::Mixed));
    }

    // Takes the current entry off the shared stack to see whether another encloses it. If none
    // does, the value leaves the program and becomes an OUT port; otherwise it goes to the
    // callers' receivers. The entry is pushed back at the end, so the stack is unchanged for the
    // statements that follow.
    void Return(CpliReturn* statement) {
        CpliExpr* value = statement->GetValue();
        // The shared stack can hold entries while this walk has entered no procedure, so both are
        // tested before either back() is used.
        if (!value || maps_.procedures.empty() || procedures_.empty()) return;
        CNode* entry = maps_.procedures.back();
        maps_.procedures.pop_back();
        if (maps_.procedures.empty()) {
            const int arguments = maps_.argumentCount;
            // The returned value takes the position after the last parameter: with two parameters
            // at 0 and 1 it gets 2. The old count is restored afterwards.
            maps_.argumentCount = maps_.parameterPosition;
            GenExprPorts({String(u"OUT"), String(u"PROGRAMENTRY"), String(u"USING"), NameOf(entry), false}, value,
                         statement);
            maps_.argumentCount = arguments;
        } else {
            RelateToReceivers(value);
        }
        maps_.procedures.push_back(entry);
    }

    // The value goes to the receivers of a call of any entry of the
    // procedure; without any recorded, to those of the call being related.
    void RelateToReceivers(CpliExpr* value) {
        // Set as soon as an entry has a record, even one with an empty receiver list, and that
        // rules out the fallback to `callTargets`.
        bool recorded = false;
        for (CpliDeclare* entry : EntryDeclarations(procedures_.back())) {
            const auto found = maps_.returns.find(entry);
            if (found == maps_.returns.end()) continue;
            recorded = true;
            for (CNode* receiver : found->second) RelateExpressions(value, receiver, true, kUnknown);
        }
        if (recorded || !maps_.callTargets) return;
        for (CNode* receiver : *maps_.callTargets)
            if (receiver) RelateExpressions(value, receiver, true, kUnknown);
    }

    static String NameOf(CNode* declaration) {
        auto* d = NodeIf<CpliDeclare>(declaration);
        return d ? d->Repr.ToString() : String();
    }

    void EnterProcedure(CpliProcedure* procedure) {
        CpliEntry* main = procedure->GetMainEntry();
        // An empty stack means the outermost procedure, which alone supplies the entry name and is
        // made the current procedure.
        if (maps_.procedures.empty()) {
            maps_.entryName = main ? main->GetEntryName() : String();
            if (main) SetProcedure(procedure);
        }
        const std::vector<CpliDeclare*> entries = EntryDeclarations(procedure);
        // May be null when the procedure has no entry declaration. It is pushed all the same,
        // because LeaveProcedure pops without a test and the stacks would otherwise get out of
        // step.
        CpliDeclare* pushed = main && main->GetEntryDeclare() ? main->GetEntryDeclare()
                              : entries.empty()               ? nullptr
                                                              : entries.front();
        maps_.procedures.push_back(pushed);
        procedures_.push_back(procedure);
        // The parameters of an external entry are always handled; those of an internal one only
        // while `write` is off and parameter aliasing is not configured.
        const bool rebuild = pushed && (pushed->external || (!maps_.write && !PLICfg->GetParamAliasing()));
        if (!rebuild) return;
        for (CpliDeclare* entry : entries)
            if (auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor()))
                Parameters(entry, constructor, procedure);
    }

    void LeaveProcedure() {
        maps_.procedures.pop_back();
        procedures_.pop_back();
    }

    // The entry's parameters as ports of the program's entry; a pointer
    // parameter gains pseudo parameters for the data it addresses.
    void Parameters(CpliDeclare* entry, CpliEntryConstructor* constructor, CpliProcedure* procedure) {
        // Both counters start afresh for each entry, so positions do not run on from the entry
        // before.
        maps_.argumentCount = 0;
        maps_.parameterPosition = 0;
        if (maps_.cicsBlockDeclaration) GenInterfaceBlockPort(entry, procedure);
        CSequence* parameters = constructor->GetSubDeclares();
        if (!parameters) return;
        std::vector<CNode*> rebuilt;
        bool added = false;
        // The pseudo parameters of a pointer stand at the pointer's position.
        int next = maps_.argumentCount;
        for (NodeRef* slot = parameters->First(); slot; slot = slot->Next()) {
            CNode* parameter = slot->Get();
            if (!parameter) continue;
            const bool pseudo = IsGenerated(parameter);
            // A generated parameter reuses the position just given out. For a pointer P, its
            // generated parameter and then Q, starting at 0, the positions are 0, 0 and 1, and
            // `next` ends at 2.
            maps_.argumentCount = pseudo ? next - 1 : next;
            if (!pseudo) ++next;
            CpliDeclare* declaration =
                NodeIf<CpliDeclare>(parameter) ? NodeAs<CpliDeclare>(parameter) : GetDeclareByNode(parameter, true);
            GenExprPorts({Direction(parameter, declaration), String(u"PROGRAMENTRY"), String(u"USING"),
                          entry->Repr.ToString(), false},
                         parameter, procedure);
            rebuilt.push_back(parameter);
            // The new parameters go into `rebuilt`, not into the list being walked, so the
            // iteration is not disturbed. They follow their pointer directly, which the reuse of
            // its position relies on.
            if (declaration && dynamic_cast<CpliPointer*>(declaration->Type.Get()) && !maps_.write)
                added |= AddPointerTargets(rebuilt, declaration, entry, procedure);
        }
        // Kept for Return, which places the returned value here.
        maps_.parameterPosition = next;
        // The constructor keeps its old list unless something was added. The new one holds the
        // parameters in their order with the additions in between, and takes over the old source
        // position.
        if (added) {
            auto* list = new CSequence();
            list->SetNodeStart(parameters->NodeStart());
            for (CNode* parameter : rebuilt) list->AddNext(parameter);
            constructor->SetSubDeclares(list);
        }
        maps_.argumentCount = 0;
    }

    static String Direction(CNode* parameter, CpliDeclare* declaration) {
        // A parameter passed by value stays IN even if it is written, as the caller does not see
        // the change. A generated one is INOUT in any case.
        const bool written = declaration && IsWrittenAnywhere(declaration) && !declaration->GetKeyByValue().Present();
        return String(written || IsGenerated(parameter) ? u"INOUT" : u"IN");
    }

    static bool AddPointerTargets(std::vector<CNode*>& rebuilt, CpliDeclare* pointer, CpliDeclare* entry,
                                  CpliProcedure* procedure) {
        CSequence* pseudo = MakePointerTargetArgs(
            {String(u"INOUT"), String(u"PROGRAMENTRY"), String(u"USING"), String(), false}, pointer, entry, procedure);
        // Tells the caller whether a new list is needed; an empty or null result leaves the
        // entry's parameters as they are.
        bool added = false;
        for (NodeRef* slot = pseudo ? pseudo->First() : nullptr; slot; slot = slot->Next())
            if (slot->Get()) {
                rebuilt.push_back(slot->Get());
                added = true;
            }
        return added;
    }

    GdfMaps& maps_;
    std::vector<CpliProcedure*> procedures_;
};

}  // namespace

void GenPliRelationships(CNode* node) {
    // Each call makes a walk with an empty procedure stack of its own over the shared maps, so
    // visited groups and recorded receivers carry over between calls. Without current maps nothing
    // is done.
    if (GdfMaps* maps = CurrentGdfMaps()) RelationsWalk(*maps).Visit(node);
}
