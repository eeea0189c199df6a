// The cross-reference walk: the traversal, the entity step and the rule of
// every node class, with the relations and ports the rules send.
#include "PLIBind/Crossweb/WalkSupport.h"
#include "PLIBind/ERD/BindState.h"
#include "RAROrer/Find.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Generation/GenSink.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/GetProc.h"
#include "baselib/PointerMap.h"

#include <array>
#include <deque>
#include <map>

namespace xref {

// Walks the parsed tree twice and sends its entities, attributes, relations and port uses to the
// collector. CrosswebWalk takes a node, puts its prosynthesis in its place if it has one, walks
// its labels and hands it to Dispatch, which picks a rule by class index; rules open an entity,
// walk their sons through CrosswebWalk again and close it. The first walk makes the entities and
// levels. The second asks for the ids again, repeats some attributes and reuses the nodes,
// condition texts and builtin declarations the first kept. BeginWalk must therefore come before
// each walk, with pass 0 ahead of pass 1.
int pass = 0;

}  // namespace xref

namespace {

using namespace xref;

// Reported with the names of the procedure and its module when GetProcAs finds nothing.
constexpr int msgMissingProcedure = 5949;
// Deeper than any parsed or restored tree (the store bounds their depth at
// 2000); a hand-made tree deeper than it is cut there with a check.
constexpr int kMaxWalkDepth = 2500;

// Prosyntheses already walked by the current walk (no allocation per entry;
// the room kept from one walk to the next).
PointerMap<bool> visited;
// The CrosswebWalk calls now active, counted by DepthGuard.
int depth = 0;
// Keeps the depth check to one report per walk, however many branches are cut.
bool depthReported = false;

// The nodes the walks make for a node of the tree, by the node and the part
// they stand for: the second walk reuses what the first made, so the ids it
// asks for and the attributes it repeats name the same records.
enum MadePart { kConditionHolder, kThenPart, kElsePart, kReference };
// Keyed by node and part, since one IF can need a condition holder, a THEN block and an ELSE block
// at once.
std::map<std::pair<const CNode*, int>, CNode*> madeFor;

// The texts of the conditions, made by the first walk: the second sends
// them again (their "Text" attribute) without generating them anew. A deque:
// a text stays in place while a condition inside it adds its own.
std::deque<Header> conditionTexts;
// The position in conditionTexts of each condition's text; the two are filled and cleared
// together.
PointerMap<std::size_t> conditionTextAt;

// The view stays good until ForgetMadeParts. The position is noted before the text is generated:
// with three texts held, a new condition is given 3 and push_back then fills place 3, so
// generating a header must not itself add a condition text. A null node gives an empty view and
// stores nothing.
std::u16string_view ConditionText(CNode* node) {
    if (!node) return {};
    if (const std::size_t* at = conditionTextAt.Find(node)) return conditionTexts[*at].View();
    conditionTextAt.Insert(node, conditionTexts.size());
    conditionTexts.push_back(HeaderText(node));
    return conditionTexts.back().View();
}

// The declarations of the builtins called, as the first walk found them in
// scope (null for none): the second walk, in the same scope, asks again.
PointerMap<CNode*> builtinDeclarations;

// Find returns a pointer to the stored value, so "searched and not found" (a stored null) differs
// from "not yet searched" and a failed search is not repeated.
CNode* BuiltinDeclaration(CpliBuiltinCall* call) {
    if (CNode* const* found = builtinDeclarations.Find(call)) return *found;
    return builtinDeclarations.Insert(call, FindDeclare(call->Repr.ToString()));
}

// Calls `make` only while the slot is empty. The closing NodeAs means a part must be asked for as
// the type it was made with: a CSequence for the condition holder, a CpliBlock for THEN and ELSE,
// a CpliVar for the reference.
template <class T, class Make>
T* MadeFor(const CNode* origin, MadePart part, Make&& make) {
    CNode*& slot = madeFor[{origin, part}];
    if (!slot) slot = Made(make());
    return NodeAs<T>(slot);
}

using CicsBuilder = void(CNode* element, crossweb::Relationship* record);
// Kept once found. While it is null, each second-walk visit to a CICS command block looks it up
// again.
CicsBuilder* cicsBuilder = nullptr;

// A son slot may hold no node, so the slots' contents are tested and not just whether there are
// slots.
bool HasNodes(const CNode* node) {
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (son->Get()) return true;
    return false;
}

bool IsPliNode(const CNode* node) { return node->Family() == CpliNode::ClassMark(); }

// ------------------------------------------------------------------ entity step

// Opens the node's entity: false, with nothing sent, when the node or its
// parent has no valid position or the node was made by the embedded-language
// bridge or the parser.
bool OpenEntity(const Word& kind, CNode* node, CNode* parent, std::u16string_view text) {
    if (!HasValidPosition(node) || !ParentAllows(parent)) return false;
    // Refusing here also keeps the insides out in most rules, as they return at once when this
    // gives false.
    if (node->GetAttribute(kEmbeddedGenerated) || node->GetAttribute(kSynthetic)) return false;
    if (FirstWalk()) {
        Collector().GenEntity(kind, node, parent, text, -1);
        MarkFromInclude(node, kind);
        MarkFaked(node);
    }
    // Asked for in both walks, unlike the entity above and the level below.
    Collector().CreateCWID(node);
    // CloseEntity lowers this level again. A rule that was given true must reach CloseEntity, and
    // one that was given false must not call it, or the levels of all that follows shift.
    if (FirstWalk()) Collector().IncOffset(node);
    return true;
}

// The header text an entity is opened with: only the first walk sends it,
// so the second makes none (a statement's header is generated text). It is
// made in one buffer the walk keeps, and holds until the next entity's:
// OpenEntity sends it before anything else is walked.
std::u16string_view EntityText(CNode* node) {
    static std::u16string header;
    if (!FirstWalk()) return {};
    header.clear();
    // A null node or one outside the PL/I family leaves the buffer empty, so its entity is sent
    // with an empty text.
    if (node && IsPliNode(node)) AppendGeneratedHeader(*node, header);
    return StrippedHeader(header);
}

// Does nothing in the second walk, where OpenEntity raised no level.
void CloseEntity() {
    if (FirstWalk()) Collector().DecOffset();
}

// Walks `node` inside the level of `holder` (first walk).
void WalkInside(CNode* holder, CNode* node, CNode* parent) {
    // Raised whether or not the holder's own entity was accepted, so what is inside is walked even
    // when the holder was refused.
    if (FirstWalk()) Collector().IncOffset(holder);
    CrosswebWalk(node, parent);
    if (FirstWalk()) Collector().DecOffset();
}

// The entity of the common rows: kind, header text and the son chain.
void PlainEntity(const Word& kind, CNode* node, CNode* parent) {
    // A refusal ends the branch here: the sons are not walked. LabelRule and ConditionPart differ,
    // going on to the sons all the same.
    if (!OpenEntity(kind, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    CloseEntity();
}

// Has no test of the walk, so callers that do not test it either send these three in both walks.
void PortAttributes(CNode* port, const String& name, const char* type, const char* direction) {
    Collector().GenAttr(port, u"PORTNAME"_text, name);
    Collector().GenAttr(port, u"PORTTYPE"_text, type);
    Collector().GenAttr(port, u"DIRECT"_text, direction);
}

void IgnoredByFlow(CNode* port) { Collector().GenAttr(port, u"-GDFIgnored"_text, true); }

void PortUses(CNode* port, const CSequence* items) {
    for (CSeqIterator it(items); it; ++it) GenDataPortUses(port, *it);
}

// An unresolved declaration gives "", so a port on such a file gets an empty PORTNAME.
String DeclaredName(const CpliDeclare* declaration) { return declaration ? NameOf(declaration) : String(); }

// ------------------------------------------------------------------ rules

void ProcedureRule(CNode* node, CNode* parent) {
    auto* procedure = NodeAs<CpliProcedure>(node);
    CpliProcedure* enclosing = nullptr;
    // Blocks that are no procedure are passed over: a procedure inside a plain block of procedure
    // P has P as its enclosing one. Finding none makes this an outermost procedure, sent as
    // PROGRAM and not PROC.
    for (CpliBlock* block = procedure->GetParent(); block && !enclosing; block = block->GetParent())
        enclosing = NodeIf<CpliProcedure>(block);
    // Set before the entity is opened, so it holds even if that is refused. ReturnRule takes its
    // port name, and CoordinateName its main entry, from the procedure in effect.
    if (!enclosing) SetProcedure(procedure);
    const String name = bind::ProgramNameOf(procedure);
    if (!OpenEntity((enclosing ? u"PROC"_text : u"PROGRAM"_text), node, parent, name.view())) return;
    WalkSons(node, node);
    if (FirstWalk()) {
        // A nested procedure is tied to its enclosing one; an outermost one has nothing to be tied
        // to and carries its name as an attribute.
        if (enclosing)
            Relate(rParproc, enclosing, Representative(procedure));
        else
            Collector().GenAttr(procedure, u"Name"_text, name);
    }
    CloseEntity();
}

// The entity stands for the label's declaration, not for the label node, so relations to a label
// must name the declaration, as EntryRule does.
void LabelRule(CNode* node, CNode* statement) {
    CpliControlDeclare* declaration = NodeAs<CpliLabel>(node)->GetDeclare();
    if (!declaration) return;
    if (OpenEntity(u"LABEL"_text, declaration, statement, EntityText(declaration))) {
        if (FirstWalk()) {
            Collector().GenAttr(declaration, u"LabelName"_text, NameView(declaration));
            // A label makes an END or an empty statement count as written. DefaultRule marks the
            // unlabelled ones true, and its test for labels keeps the two from contradicting each
            // other.
            if (NodeIf<CpliEnd>(statement) || NodeIf<CpliEmpty>(statement))
                Collector().GenAttr(statement, u"Faked"_text, false);
        }
        CloseEntity();
    }
    // Done even when the entity was refused, and with the statement as parent, not the
    // declaration.
    WalkSons(declaration, statement);
}

void ConditionPart(CpliIf* statement) {
    CNode* condition = statement->GetCondition();
    // Taken before the cast is removed, so the text is that of the whole condition and is filed
    // under the original node in both walks.
    const std::u16string_view text = ConditionText(condition);
    if (auto* cast = NodeIf<CpliCast>(condition)) condition = cast->GetSource();
    if (!condition) return;
    if (NodeIf<CpliVar>(condition)) {
        // A plain flag gets a holder, so the condition and the variable use
        // are two entities.
        condition = MadeFor<CSequence>(statement, kConditionHolder, [condition] {
            // Takes the variable's own positions, so the holder passes or fails the position test
            // just as the variable would.
            auto* holder = new CSequence(condition);
            holder->SetNodeStart(condition->NodeStart());
            holder->SetNodeEnd(condition->NodeEnd());
            return holder;
        });
    }
    if (OpenEntity(u"COND"_text, condition, statement, text)) {
        Collector().GenAttr(condition, u"Text"_text, text);
        CloseEntity();
    }
    // Walks the sons and not the condition itself, which already has its COND entity. For IF A > B
    // the comparison is the COND and A and B are walked; for IF FLAG the holder is the COND and
    // FLAG is its son.
    for (NodeRef* son = condition->FirstSon(); son; son = son->Next()) WalkInside(condition, son->Get(), condition);
}

// The THEN or ELSE part: a block from the keyword to the end of the branch.
void BranchPart(CpliIf* statement, MadePart part, const KeyLex& keyword, CpliStatement* branch,
                const String& text) {
    // No keyword means no such part: an IF without ELSE makes no ELSE block.
    if (!keyword.Present()) return;
    auto* block = MadeFor<CpliBlock>(statement, part, [&] {
        auto* made = new CpliBlock();
        made->SetNodeStart(keyword.Start());
        // A keyword with no statement after it gives a block that ends where the keyword ends.
        made->SetNodeEnd(branch ? branch->NodeEnd() : keyword.Stop());
        return made;
    });
    // Opened by hand and not by OpenEntity, because the level must not stay open: WalkInside
    // raises the block's level itself for the branch.
    if (HasValidPosition(block) && ParentAllows(statement)) {
        if (FirstWalk()) {
            Collector().GenEntity(u"BLOCK"_text, block, statement, text, -1);
            MarkFromInclude(block, u"BLOCK"_text);
            MarkFaked(block);
        }
        Collector().CreateCWID(block);
        if (FirstWalk()) {
            // An empty level, closed at once; the branch gets its own below.
            Collector().IncOffset(block);
            Collector().DecOffset();
        }
    }
    WalkInside(block, branch, block);
}

void IfRule(CNode* node, CNode* parent) {
    auto* statement = NodeAs<CpliIf>(node);
    if (!OpenEntity(u"IF"_text, node, parent, EntityText(node))) return;
    ConditionPart(statement);
    BranchPart(statement, kThenPart, statement->ThenKey, statement->GetThen(), u"THEN"_text);
    BranchPart(statement, kElsePart, statement->ElseKey, statement->GetElse(), u"ELSE"_text);
    // Sent after the parts are walked, so the branches have been through their own rules by then.
    // Representative is needed because a branch with a prosynthesis has its entity under that
    // node.
    if (FirstWalk()) {
        Relate(rIfcond, statement, Representative(bind::VariableOf(statement->GetCondition())));
        Relate(rThen, statement, Representative(statement->GetThen()));
        if (statement->GetElse()) Relate(rElse, statement, Representative(statement->GetElse()));
    }
    CloseEntity();
}

// A header without any part (a plain DO group) has no entity: it is no header.
void DoRelations(CNode* loop, CpliDoHeader* header) {
    // The same HasNodes test guards the DOSPEC rule, so no DoSp relation names a header that was
    // given no entity.
    if (!header || !HasNodes(header) || !FirstWalk()) return;
    if (CNode* counter = header->GetIterator()) Relate(rDocnt, loop, Representative(counter));
    Relate(rDoSp, loop, Representative(header));
}

void DoRule(CNode* node, CNode* parent) {
    CpliDoHeader* header = NodeAs<CpliDo>(node)->GetHeader();
    // A group without a header, or with a simple one, is sent as a BLOCK and only a real loop as a
    // DO.
    const bool loop = header && header->type != CpliDoHeader::dtSIMPLE;
    if (!OpenEntity((loop ? u"DO"_text : u"BLOCK"_text), node, parent, EntityText(node))) return;
    WalkSons(node, node);
    DoRelations(node, header);
    CloseEntity();
}

void DoProsynthesisRule(CNode* node, CNode* parent) {
    auto* prosynthesis = NodeAs<CpliDoProsynthesis>(node);
    NodeRefPList* headers = prosynthesis->GetHeaders();
    const NodeRefPEntry* first = headers ? headers->First() : nullptr;
    // The first header alone decides between DO and BLOCK.
    const bool loop = first && first->GetItem() && first->GetItem()->Get();
    if (!OpenEntity((loop ? u"DO"_text : u"BLOCK"_text), node, parent, EntityText(node))) return;
    WalkSons(node, node);
    // A missing list is reported, but the walk goes on to the body.
    if (!headers) _Zv_ASSERT(kCheckPath, 1050);
    for (NodeRefPEntry* e = headers ? headers->First() : nullptr; e; e = e->Next()) {
        CNode* header = e->GetItem() ? e->GetItem()->Get() : nullptr;
        // Several headers on one loop each send their own relations to the single DO entity.
        DoRelations(node, NodeIf<CpliDoHeader>(header));
        CrosswebWalk(header, node);
    }
    CrosswebWalk(prosynthesis->GetBody(), node);
    CloseEntity();
}

// The fields are gathered under the assignment: for A, B = C the first target's fields start the
// list and the second's are added to it. It must run in the first walk only, or the second would
// add them all again.
void Expand(const CNode* assignment, CNode* source, CNode* target, bool byName) {
    ReferenceMap map;
    CSequence* fields = ExpandStructureAssignment(source, target, map, byName);
    if (!fields) return;
    if (CSequence* kept = ExpandedFields(assignment)) {
        for (CSeqIterator it(fields); it; ++it) kept->AddNext(*it);
    } else {
        KeepExpandedFields(assignment, fields);
    }
}

void AssignmentRule(CNode* node, CNode* parent) {
    auto* assignment = NodeAs<CpliAssignment>(node);
    if (!OpenEntity(u"ASSIGN"_text, node, parent, EntityText(node))) return;
    // The target is walked before the source; AssnProsynthesisRule keeps the same order, with its
    // one source after all the targets.
    CrosswebWalk(assignment->GetDest(), node);
    CrosswebWalk(assignment->GetSrc(), node);
    if (FirstWalk()) Expand(assignment, assignment->GetSrc(), assignment->GetDest(), assignment->by_name);
    CloseEntity();
}

void AssnProsynthesisRule(CNode* node, CNode* parent) {
    auto* prosynthesis = NodeAs<CpliAssnProsynthesis>(node);
    if (!OpenEntity(u"ASSIGN"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    NodeRefPList* targets = prosynthesis->GetLefts();
    if (!targets) _Zv_ASSERT(kCheckPath, 900);
    const bool byName = prosynthesis->By.Present();
    for (NodeRefPEntry* e = targets ? targets->First() : nullptr; e; e = e->Next()) {
        CNode* target = e->GetItem() ? e->GetItem()->Get() : nullptr;
        CrosswebWalk(target, node);
        // Called once per target with the prosynthesis as the key, so the fields of all targets
        // end up in one list.
        if (FirstWalk()) Expand(prosynthesis, prosynthesis->GetRight(), target, byName);
    }
    CrosswebWalk(prosynthesis->GetRight(), node);
    CloseEntity();
}

void BuiltinCallRule(CNode* node, CNode* parent) {
    auto* call = NodeAs<CpliBuiltinCall>(node);
    if (!OpenEntity(u"BUILTIN"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    // The declaration is walked as if it stood below the call, which makes the call its parent. A
    // builtin without one in scope gives null, and CrosswebWalk returns at once.
    CrosswebWalk(BuiltinDeclaration(call), node);
    if (FirstWalk()) {
        const int id = call->description;
        // NOT_BUILTIN is the bound of the named ids. Any id outside the range takes the fixed
        // text, so Names is not read past its end.
        const bool named = id >= 0 && id < CpliBuiltinCall::NOT_BUILTIN;
        Collector().GenAttr(call, u"BuiltInType"_text,
                            named ? String(CpliBuiltinCall::Names[id]) : u"NOT A BUILTIN"_text);
    }
    CloseEntity();
}

// Sends the condition as a leaf: its sons are not walked.
void ConditionRule(CNode* node, CNode* parent) {
    const std::u16string_view text = ConditionText(node);
    if (!OpenEntity(u"COND"_text, node, parent, text)) return;
    Collector().GenAttr(node, u"Text"_text, text);
    CloseEntity();
}

void ConstRule(CNode* node, CNode* parent) {
    // The value, as the program writes it, is the entity's text and
    // attribute: the first walk's only.
    String held;
    // `held` is declared outside the choice so that it outlives `value`, which is used up to the
    // last attribute.
    const std::u16string_view value =
        FirstWalk() ? WrittenConstantText(*NodeAs<CpliConst>(node), held) : std::u16string_view();
    if (!OpenEntity(u"CONST"_text, node, parent, value)) return;
    WalkSons(node, node);
    if (FirstWalk()) Collector().GenAttr(node, u"Value"_text, value);
    CloseEntity();
}

void WhenRule(CNode* node, CNode* parent) {
    auto* when = NodeAs<CpliWhen>(node);
    CSequence* conditions = when->GetConditions();
    // A WHEN without conditions is the OTHERWISE branch.
    if (!conditions || conditions->IsEmpty()) return PlainEntity(u"OTHER"_text, node, parent);
    // Sent before the entity is tried, so these relations go out even when PlainEntity then
    // refuses the WHEN.
    if (FirstWalk())
        for (CSeqIterator it(conditions); it; ++it) Relate(rWhencond, when, Representative(*it));
    PlainEntity(u"WHEN"_text, node, parent);
}

void SelectRule(CNode* node, CNode* parent) {
    if (!OpenEntity(u"SELECT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    // Reached only when the SELECT has its entity, unlike the relations in WhenRule.
    if (FirstWalk())
        for (CSeqIterator it(NodeAs<CpliSelect>(node)->GetWhens()); it; ++it)
            Relate(rWhen, node, Representative(*it));
    CloseEntity();
}

void WhenProsynthesisPart(CpliWhenProsynthesis* when, CNode* select) {
    NodeRefPList* conditions = when->GetConditions();
    // Also guards the loop below: the list may be null, and it is only read when this is false.
    const bool otherwise = !conditions || conditions->IsEmpty();
    if (OpenEntity((otherwise ? u"OTHER"_text : u"WHEN"_text), when, select, EntityText(when))) {
        WalkSons(when, when);
        for (NodeRefPEntry* e = otherwise ? nullptr : conditions->First(); e; e = e->Next())
            CrosswebWalk(e->GetItem() ? e->GetItem()->Get() : nullptr, when);
        CrosswebWalk(when->GetStatement(), when);
        CloseEntity();
    }
    // Outside the test above: the SELECT is related to the branch even if the branch's entity was
    // refused.
    if (FirstWalk()) Relate(rWhen, select, Representative(when));
}

void SelectProsynthesisRule(CNode* node, CNode* parent) {
    auto* select = NodeAs<CpliSelectProsynthesis>(node);
    if (!OpenEntity(u"SELECT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    CrosswebWalk(select->GetExpression(), node);
    if (FirstWalk()) Relate(rSelcond, node, Representative(bind::VariableOf(select->GetExpression())));
    // A member of the list that is not a CpliWhenProsynthesis is passed over.
    for (CSeqIterator it(select->GetWhens()); it; ++it)
        if (auto* when = NodeIf<CpliWhenProsynthesis>(*it)) WhenProsynthesisPart(when, node);
    CrosswebWalk(select->GetEnd(), node);
    CloseEntity();
}

void VarRule(CpliVar* reference, CNode* parent) {
    GenVariableUsage(reference, parent);
    CpliDeclare* declaration = FindReferencedDeclare(reference);
    // Marks a variable used as a subscript. In X(I) both have the slice as parent: I, if its type
    // is not an array, has its declaration marked, while X is an array and is left alone. A
    // declaration without a type is not marked either.
    if (!declaration || !FirstWalk() || !NodeIf<CpliSlice>(parent)) return;
    CType* type = declaration->Type.Get();
    if (type && !NodeIf<CpliArray>(type)) Collector().GenAttr(declaration, u"IsIndex"_text, true);
}

// Gives the node a CpliVar with the same declaration and position, so it can go through VarRule.
// MadeFor keeps it, so both walks report usage for one and the same reference.
void VarNodeRule(CNode* node, CNode* parent) {
    auto* reference = MadeFor<CpliVar>(node, kReference, [node] {
        auto* made = new CpliVar(NodeAs<CpliVarNode>(node)->GetDeclare());
        made->SetNodeStart(node->NodeStart());
        made->SetNodeEnd(node->NodeEnd());
        return made;
    });
    VarRule(reference, parent);
}

void BuildCicsRelationships(CpliExec* exec) {
    if (!cicsBuilder) cicsBuilder = GetProcAs<CicsBuilder>("CICS", "BuildRelationships");
    if (!cicsBuilder) {
        ErrorTable->Error(exec, msgMissingProcedure, "BuildRelationships", "CICS");
        return;
    }
    for (CSeqIterator it(exec->GetBody()); it; ++it) cicsBuilder(*it, relationships[rPorts]);
}

void ExecRule(CNode* node, CNode* parent) {
    auto* exec = NodeAs<CpliExec>(node);
    if (!OpenEntity(u"BLOCK"_text, node, parent, EntityText(node))) return;
    if (CSequence* labels = exec->GetLabelMarks()) WalkSons(labels, exec);
    // Other kinds of EXEC get no module: their block and labels are sent, but nothing of their
    // bodies.
    const char* module = exec->type == CpliExec::etSQL ? "SQL" : exec->type == CpliExec::etCICS ? "CICS" : nullptr;
    if (module && FirstWalk()) {
        const char* procedure = exec->type == CpliExec::etSQL ? "CrosswebSQL" : "CrosswebCICS";
        for (CSeqIterator it(exec->GetBody()); it; ++it) {
            DelegateEmbedded(*it, exec, module, procedure);
            // A port the program names at run time is a decision: the flow
            // export names its records by the decision.
            if (const String* decision = DecisionAt(*it)) Collector().GenAttr(*it, u"-DecisionName"_text, *decision);
        }
    } else if (exec->type == CpliExec::etCICS) {
        // Reached only in the second walk, since for CICS `module` is set and the branch above
        // fails just when this is not the first. The first walk has handed the commands over by
        // then.
        BuildCicsRelationships(exec);
    }
    CloseEntity();
}

void MultiStatRule(CNode* node, CNode* parent) {
    static const Word* const kKinds[] = {&u"ALLOC"_text, &u"CLOSE"_text, &u"FREE"_text, &u"OPEN"_text};
    auto* prosynthesis = NodeAs<CpliMultiStatProsynthesis>(node);
    const int type = prosynthesis->Type;
    // Type is used as an index, so the order of kKinds must match its values: 2 gives FREE, and
    // anything outside 0 to 3 gives STAT.
    const Word& kind = type >= 0 && type < 4 ? *kKinds[type] : u"STAT"_text;
    if (!OpenEntity(kind, node, parent, EntityText(node))) return;
    NodeRefPList* statements = prosynthesis->GetStatements();
    if (!statements) _Zv_ASSERT(kCheckPath, 1297);
    // The statements get no entities of their own; their sons hang on the one entity of the
    // prosynthesis.
    for (NodeRefPEntry* e = statements ? statements->First() : nullptr; e; e = e->Next())
        if (CNode* statement = e->GetItem() ? e->GetItem()->Get() : nullptr) WalkSons(statement, node);
    CloseEntity();
}

// ------------------------------------------------------------------ ports

void CallRule(CNode* node, CNode* parent) {
    auto* call = NodeAs<CpliCall>(node);
    auto* called = NodeIf<CpliVar>(call->GetValue());
    // False only when the call names a control declaration directly. Anything else, such as an
    // entry variable, settles its target at run time.
    const bool decision = !(called && NodeIf<CpliControlDeclare>(called->GetDeclare()));
    CpliDeclare* entry = call->GetArguments() ? FindReferencedDeclare(call) : nullptr;
    // A call is a port when it has an argument list and a resolved declaration, and the entry is
    // external or chosen at run time. A call of an internal procedure by its name stays a plain
    // CALL, as does one without an argument list.
    if (!entry || !(entry->external || decision)) return PlainEntity(u"CALL"_text, node, parent);
    if (!OpenEntity(u"PORT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    PortAttributes(node, NameOf(entry), "CALL", "INOUT");
    Collector().GenAttr(node, u"Decision"_text, decision);
    IgnoredByFlow(node);
    PortUses(node, call->GetArguments());
    GenDataPortUses(node, call->GetValue());
    CloseEntity();
}

void EntryRule(CNode* node, CNode* parent) {
    auto* entry = NodeAs<CpliEntry>(node);
    if (!OpenEntity(u"PORT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    PortAttributes(node, entry->GetEntryName(), "USING", "INOUT");
    IgnoredByFlow(node);
    // Each label of the entry is tied to its procedure, under the declaration LabelRule opened the
    // entity for.
    if (FirstWalk())
        for (CSeqIterator it(entry->GetLabelMarks()); it; ++it)
            if (auto* label = NodeIf<CpliLabel>(*it))
                Relate(rPrlabel, entry->GetProcedure(), Representative(label->GetDeclare()));
    PortUses(node, entry->GetParameters());
    CloseEntity();
}

void ReturnRule(CNode* node, CNode* parent) {
    if (!OpenEntity(u"PORT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    CpliProcedure* procedure = GetProcedure();
    // Named after the procedure in effect, or "" when there is none.
    PortAttributes(node, procedure ? bind::ProgramNameOf(procedure) : String(), "RETURN", "OUT");
    IgnoredByFlow(node);
    GenDataPortUses(node, NodeAs<CpliReturn>(node)->GetValue());
    CloseEntity();
}

String FileName(CpliIOStatement* statement) { return DeclaredName(FindReferencedDeclare(statement->GetFile())); }

// READ, WRITE, REWRITE and DELETE.
void RecordPortRule(CNode* node, CNode* parent) {
    auto* statement = NodeAs<CpliIOStatement>(node);
    if (!OpenEntity(u"PORT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    // Only READ brings data in; WRITE, REWRITE and DELETE all count as OUT.
    const bool reading = IsExactly<CpliRead>(node);
    PortAttributes(node, FileName(statement), "FILE", reading ? "IN" : "OUT");
    IgnoredByFlow(node);
    if (auto* read = NodeIf<CpliRead>(node)) {
        GenDataPortUses(node, read->GetInto());
        // KEYTO receives data just as INTO does, so both are uses of an IN port.
        GenDataPortUses(node, read->GetKeyto());
    } else if (auto* write = NodeIf<CpliWrite>(node)) {
        GenDataPortUses(node, write->GetFrom());
    } else if (auto* rewrite = NodeIf<CpliRewrite>(node)) {
        GenDataPortUses(node, rewrite->GetFrom());
    }
    CloseEntity();
}

// GET and PUT: console ports made whatever their position or marks; their
// sons are walked in the first walk only.
void StreamPortRule(CNode* node, CNode* parent) {
    auto* statement = NodeAs<CpliPutGet>(node);
    const bool get = IsExactly<CpliGet>(node);
    const char* direction = get ? "IN" : "OUT";
    if (FirstWalk()) {
        Collector().GenPortWithAttrs(node, String(direction), u"CONSOLE"_text, (get ? u"GET"_text : u"PUT"_text),
                                     parent, String(), -1, String(HeaderText(node).View()));
        if (HasValidPosition(node)) Collector().CreateCWID(node);
        // Raised by hand, since OpenEntity is not used here; CloseEntity at the end lowers it, and
        // both act in the first walk only.
        Collector().IncOffset(node);
        WalkSons(node, node);
    }
    IgnoredByFlow(node);
    // The port was made as CONSOLE. When the statement writes a file, direction, type and name are
    // sent anew for that file, and the data items are reported as uses in this case alone.
    if (bind::WrittenFile(statement)) {
        Collector().GenAttr(node, u"DIRECT"_text, direction);
        Collector().GenAttr(node, u"PORTTYPE"_text, "FILE");
        Collector().GenAttr(node, u"PORTNAME"_text, FileName(statement));
        PortUses(node, statement->GetDataList());
    }
    CloseEntity();
}

// ------------------------------------------------------------------ dispatch

void DefaultRule(CNode* node, CNode* parent) {
    if (auto* declaration = NodeIf<CpliDeclare>(node)) {
        // A declaration with an empty Repr sends nothing.
        if (!declaration->Repr.isEmpty()) GenDeclaration(declaration, parent);
        return;
    }
    // These four have no row in the table, so they arrive here and are picked out by exact class.
    if (IsExactly<CpliRead>(node) || IsExactly<CpliWrite>(node) || IsExactly<CpliRewrite>(node) ||
        IsExactly<CpliDelete>(node))
        return RecordPortRule(node, parent);
    auto* statement = NodeIf<CpliStatement>(node);
    // A node that is no statement is transparent: its sons are walked with the caller's parent, so
    // they attach to the entity above.
    if (!statement) return WalkSons(node, parent);
    if (!OpenEntity(u"STAT"_text, node, parent, EntityText(node))) return;
    WalkSons(node, node);
    CSequence* labels = statement->GetLabelMarks();
    auto* end = NodeIf<CpliEnd>(node);
    // Marks a bare END or an empty statement as not really written. "END;" is marked, "END P;" is
    // not because it names a label, and "L: END;" is not because it carries one.
    if (FirstWalk() && (!labels || labels->IsEmpty()) && ((end && !end->GetLabel()) || NodeIf<CpliEmpty>(node)))
        Collector().GenAttr(node, u"Faked"_text, true);
    CloseEntity();
}

using Rule = void (*)(CNode* node, CNode* parent);

// At most one of the two is set; a row with neither leads to DefaultRule.
struct RuleRow {
    const Word* entity;      // a plain entity of this kind, or
    Rule rule;               // a rule of its own
};

// Must give the same numbering as bind::PliClassIndex, since Dispatch looks rows up by that. The
// table is written without a bounds check, so the result has to lie in 0 to 255.
template <class T>
int IndexOf() {
    return T::ClassMark() - CpliNode::ClassMark();
}

// The rule of every PL/I class, by family index; built at first use (the
// class marks are known once the model library has loaded).
const std::array<RuleRow, 256>& Rules() {
    static const std::array<RuleRow, 256> table = [] {
        std::array<RuleRow, 256> t{};
        // The row keeps the word's address, so the word must live as long as the table.
        auto entity = [&t](int index, const Word& kind) { t[std::size_t(index)].entity = &kind; };
        auto rule = [&t](int index, Rule r) { t[std::size_t(index)].rule = r; };
        entity(IndexOf<CpliAllocate>(), u"ALLOC"_text);
        entity(IndexOf<CpliBlock>(), u"BLOCK"_text);
        entity(IndexOf<CpliBinaryOp>(), u"EXPR"_text);
        entity(IndexOf<CpliUnaryOp>(), u"EXPR"_text);
        entity(IndexOf<CpliBuiltinSubroutine>(), u"CALL"_text);
        entity(IndexOf<CpliCallStatement>(), u"CALLST"_text);
        entity(IndexOf<CpliClose>(), u"CLOSE"_text);
        entity(IndexOf<CpliDefaultProsynthesis>(), u"STAT"_text);
        entity(IndexOf<CpliDefaultStatement>(), u"STAT"_text);
        entity(IndexOf<CpliExit>(), u"EXIT"_text);
        entity(IndexOf<CpliFree>(), u"FREE"_text);
        entity(IndexOf<CpliGoto>(), u"GOTO"_text);
        entity(IndexOf<CpliLeave>(), u"LEAVE"_text);
        entity(IndexOf<CpliOn>(), u"ON"_text);
        entity(IndexOf<CpliOpen>(), u"OPEN"_text);
        entity(IndexOf<CpliPackage>(), u"PACKAGE"_text);
        entity(IndexOf<CpliSignal>(), u"SIGNAL"_text);
        entity(IndexOf<CpliSlice>(), u"SLICE"_text);
        entity(IndexOf<CpliStop>(), u"STOP"_text);
        // An empty header sends nothing, in step with DoRelations.
        rule(IndexOf<CpliDoHeader>(), [](CNode* node, CNode* parent) {
            if (HasNodes(node)) PlainEntity(u"DOSPEC"_text, node, parent);
        });
        rule(IndexOf<CpliSelect>(), SelectRule);
        rule(IndexOf<CpliWhen>(), WhenRule);
        rule(IndexOf<CpliAssignment>(), AssignmentRule);
        rule(IndexOf<CpliAssnProsynthesis>(), AssnProsynthesisRule);
        rule(IndexOf<CpliBuiltinCall>(), BuiltinCallRule);
        rule(IndexOf<CpliCall>(), CallRule);
        rule(IndexOf<CpliCondition>(), ConditionRule);
        rule(IndexOf<CpliConst>(), ConstRule);
        rule(IndexOf<CpliVar>(), [](CNode* node, CNode* parent) { VarRule(NodeAs<CpliVar>(node), parent); });
        rule(IndexOf<CpliVarNode>(), VarNodeRule);
        rule(IndexOf<CpliDo>(), DoRule);
        rule(IndexOf<CpliDoProsynthesis>(), DoProsynthesisRule);
        rule(IndexOf<CpliEntry>(), EntryRule);
        rule(IndexOf<CpliExec>(), ExecRule);
        rule(IndexOf<CpliGet>(), StreamPortRule);
        rule(IndexOf<CpliPut>(), StreamPortRule);
        rule(IndexOf<CpliReturn>(), ReturnRule);
        rule(IndexOf<CpliIf>(), IfRule);
        rule(IndexOf<CpliLabel>(), LabelRule);
        rule(IndexOf<CpliMultiStatProsynthesis>(), MultiStatRule);
        rule(IndexOf<CpliProcedure>(), ProcedureRule);
        rule(IndexOf<CpliSelectProsynthesis>(), SelectProsynthesisRule);
        rule(IndexOf<CpliDupStr>(), [](CNode* node, CNode* parent) {
            CrosswebWalk(NodeAs<CpliDupStr>(node)->GetItem(), parent);
        });
        rule(IndexOf<CpliDuplicate>(), [](CNode* node, CNode* parent) {
            for (CSeqIterator it(NodeAs<CpliDuplicate>(node)->GetItems()); it; ++it) CrosswebWalk(*it, parent);
        });
        // Only the field is walked, with the outer parent; the node itself gets no entity.
        rule(IndexOf<CpliOf>(), [](CNode* node, CNode* parent) {
            CrosswebWalk(NodeAs<CpliOf>(node)->GetField(), parent);
        });
        // The declaration, when there is one, is walked in place of the sons, not along with them.
        rule(IndexOf<CpliFactorisedDeclare>(), [](CNode* node, CNode* parent) {
            if (CNode* declaration = NodeAs<CpliFactorisedDeclare>(node)->GetDeclare())
                CrosswebWalk(declaration, parent);
            else
                WalkSons(node, parent);
        });
        return t;
    }();
    return table;
}

// An index beyond the table gets an empty row and so ends in DefaultRule, the same as a class
// without a row. A rule of its own wins over a plain entity.
void Dispatch(CNode* node, CNode* parent, int classIndex) {
    const auto index = std::size_t(classIndex);
    const auto& rules = Rules();
    const RuleRow row = index < rules.size() ? rules[index] : RuleRow{};
    if (row.rule) return row.rule(node, parent);
    if (row.entity) return PlainEntity(*row.entity, node, parent);
    DefaultRule(node, parent);
}

// The labels of a statement (or of its prosynthesis), walked inside its level.
void WalkLabels(CNode* holder, CSequence* labels) {
    // Runs before the holder's own rule, so the level is raised here and lowered again; the rule
    // opens its own later.
    if (FirstWalk()) Collector().IncOffset(holder);
    if (labels) WalkSons(labels, holder);
    if (FirstWalk()) Collector().DecOffset();
}

// A guard object, so that the count is lowered on each of CrosswebWalk's early returns as well.
struct DepthGuard {
    DepthGuard() { ++depth; }
    ~DepthGuard() { --depth; }
    bool Exceeded() const { return depth > kMaxWalkDepth; }
};

}  // namespace

namespace xref {

// Must not run between the two walks: the second would make new nodes, and its ids and attributes
// would no longer name the first walk's records.
void ForgetMadeParts() {
    madeFor.clear();
    conditionTexts.clear();
    conditionTextAt.Clear();
    builtinDeclarations.Clear();
}

// The node CrosswebWalk opens an entity for. Both ends of a relation must go through the same
// choice, or the relation would name a statement that has no entity of its own.
CNode* Representative(CNode* node) {
    auto* statement = NodeIf<CpliStatement>(node);
    CpliProsynthesis* prosynthesis = statement ? statement->GetProsynthesis() : nullptr;
    return prosynthesis ? prosynthesis : node;
}

std::u16string_view StrippedHeader(std::u16string_view units) {
    constexpr std::u16string_view kBlanks = u" \t\r\n\u3000";  // what String::Strip removes
    const std::size_t first = units.find_first_not_of(kBlanks);
    // An all-blank text has no first unit to cut from, and substr would throw on npos.
    if (first == std::u16string_view::npos) return {};
    // For two blanks, "IF A" and two blanks, the first unit kept is 2 and the last 5, so the
    // length is 5 + 1 - 2 = 4.
    return units.substr(first, units.find_last_not_of(kBlanks) + 1 - first);
}

Header::Header(String text) : text_(std::move(text)) {
    const std::u16string_view units = text_.view();
    const std::u16string_view stripped = StrippedHeader(units);
    // Kept as an offset and not a view, so it stays right when the Header and its text are moved.
    // An empty result may have no data pointer to subtract from, hence the 0.
    begin_ = stripped.empty() ? 0 : std::size_t(stripped.data() - units.data());
    length_ = stripped.size();
}

Header HeaderText(CNode* node) {
    auto* pli = node && IsPliNode(node) ? NodeAs<CpliNode>(node) : nullptr;
    return pli ? Header(pli->GenHeader()) : Header();
}

void MarkFaked(CNode* node) {
    if (FirstWalk() && node->GetAttribute(kOmitted)) Collector().GenAttr(node, u"Faked"_text, true);
}

// `parent` is given apart from `node`: a rule that opened an entity passes the node itself, and
// one that did not passes its own parent on.
void WalkSons(CNode* node, CNode* parent) {
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CrosswebWalk(son->Get(), parent);
}

void BeginWalk(int walk) {
    pass = walk;
    // Cleared for each walk, or the second would skip every prosynthesis the first had entered.
    visited.Clear();
    depth = 0;
    depthReported = false;
    // What these steps reset belongs to the whole export, so the second walk must find it as the
    // first left it.
    if (walk == 0) {
        ForgetImplicitDeclarations();
        ForgetTypedNodes();
        StartExport();
    }
}

void CrosswebWalk(CNode* node, CNode* parent) {
    if (!node) return;
    const DepthGuard guard;
    // The guard has already counted this call: 2500 nested calls pass and the next is cut,
    // together with all below it.
    if (guard.Exceeded()) {
        if (!depthReported) _Zv_ASSERT(kCheckPath, 1);
        depthReported = true;
        return;
    }
    int index = bind::PliClassIndex(node);
    if (index < 0) return WalkSons(node, parent);  // a sequence or an embedded command
    if (auto* statement = NodeIf<CpliStatement>(node)) {
        if (CpliProsynthesis* prosynthesis = statement->GetProsynthesis()) {
            // Several statements can share one prosynthesis. The first one reached walks it, and
            // the others return here, so its entity is made once per walk.
            if (!visited.FindOrInsert(prosynthesis, true).second) return;
            WalkLabels(prosynthesis, prosynthesis->GetLabels());
            node = prosynthesis;
            // Looked up again, because the prosynthesis is of another class and has another rule.
            index = bind::PliClassIndex(node);
        } else {
            WalkLabels(statement, statement->GetLabelMarks());
        }
    }
    auto* block = NodeIf<CpliBlock>(node);
    // Tested after the exchange above and after the early returns, so each block entered is also
    // left. Lookups by name in the rules, such as FindDeclare, depend on the block in effect.
    if (block) EnterBlock(block);
    if (index >= 0)
        Dispatch(node, parent, index);
    else
        WalkSons(node, parent);
    if (block) LeaveBlock();
}

}  // namespace xref
