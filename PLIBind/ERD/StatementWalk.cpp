// The statement walk of BindERD: one pass over the program tree that measures
// every outermost procedure and hands calls, EXEC statements and I/O
// statements to their steps.
#include "PLIBind/ERD/BindState.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "baselib/UnitHash.h"
#include "servicelib/ErdMetrics.h"

#include <algorithm>

namespace bind {

// A name's position here is its metric's number: WriteMetrics pairs name m with metrics.counts[m],
// so a name moved or inserted out of step with the metric constants labels the counts wrongly.
const char* const kMetricNames[kMetricCount] = {
    "LinesOfCode",         "CallStatementsNum", "ComputationalStatementsNum",    "ConditionalStatementsNum",
    "DataElementsNum",     "EntryPointsNum",    "GotoStatementsNum",             "InnerProceduresNum",
    "InnerCallStatementsNum", "IOStatementsNum", "LoopStatementsNum",            "NestingLevel",
    "OperatorsNum",        "OperandsNum",       "ParametersNum",                 "PointersNum",
    "UniqueOperatorsNum",  "UniqueOperandsNum", "BinaryDecisionsNum",            "LogicOperatorsInConditionsNum",
    "UniqueOperandsInConditionsNum", "StatementsNum",
};

}  // namespace bind

namespace {

using namespace bind;

// These three are bit positions, not masks: Walk shifts 1 by each, so together they test 4 + 64 +
// 128 = 196 in a node's attributes.
constexpr int kDeadCode = 2;
constexpr int kSynthetic = 6;
constexpr int kOmitted = 7;

// A class's index is the distance of its mark from CpliNode's. Classes() is filled by this number
// and Walk looks it up by PliClassIndex, so the two must agree.
template <class T>
int IndexOf() {
    return T::ClassMark() - CpliNode::ClassMark();
}

void CountIn(NumberSet& met, int number, int& distinct) {
    if (met.Add(number)) ++distinct;
}

// Passes on the reference rather than the node, because the procedure, call and fetch steps need
// the NodeRef itself.
void WalkSons(CNode* node) {
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) Walk(son);
}

// A DO without a header, or with a simple one, only groups statements and is no loop.
bool IsLoop(const CpliDo* statement) {
    const CpliDoHeader* header = statement->GetHeader();
    return header && header->type != CpliDoHeader::dtSIMPLE;
}

// What operand a node of a class names.
enum class Operand : std::uint8_t { kNone, kVariable, kConstant };

// The operand a node names, its class's operand known: a variable's declared
// name or a constant's text as the program writes it (`1010B` is another
// operand than `1010`).
std::u16string_view OperandName(CNode* node, Operand operand) {
    if (operand == Operand::kVariable) {
        // A variable without a declaration gives an empty name, which CountOperandName leaves out
        // of both counts.
        const CpliDeclare* declaration = NodeAs<CpliVar>(node)->GetDeclare();
        return declaration ? declaration->Repr.view() : std::u16string_view();
    }
    if (operand != Operand::kConstant) return {};
    const CpliConst& constant = *NodeAs<CpliConst>(node);
    if (!TakesASuffix(constant)) return constant.Value.view();
    // The operand sets keep views, not copies, so the text built here is parked in
    // metrics.writtenConstants; its units must stay in place for as long as the sets hold the
    // view.
    return metrics.writtenConstants.emplace_back(WrittenConstantText(constant)).view();
}

std::u16string_view OperandName(CNode* node) {
    return OperandName(node, NodeIf<CpliVar>(node)     ? Operand::kVariable
                             : NodeIf<CpliConst>(node) ? Operand::kConstant
                                                       : Operand::kNone);
}

void CountOperandName(std::u16string_view name, ViewSet& table, int& total, int& distinct) {
    // An empty name means the node is no operand. It must not reach ViewSet either, where an empty
    // view marks a free slot: Add would call it new every time and raise its count without filling
    // a slot.
    if (name.empty()) return;
    ++total;
    if (table.Add(name)) ++distinct;
}

void CountOperand(CNode* node, ViewSet& table, int& total, int& distinct) {
    CountOperandName(OperandName(node), table, total, distinct);
}

// Feeds only the condition metrics; the general operator and operand counts come from Walk. With A
// and B declared, `A = 1 & B = 1` gives one logic operator and three distinct operands: A, 1 and
// B.
void AnalyseCondition(CNode* node) {
    while (node) {
        if (!IsPresent(node)) return;
        // Conditions have a metric for distinct operands only, so the total that CountOperand also
        // keeps is dropped.
        int unusedTotal = 0;
        CountOperand(node, metrics.conditionOperands, unusedTotal, metrics[UniqueOperandsInConditionsNum]);
        if (auto* binary = NodeIf<CpliBinaryOp>(node)) {
            if (binary->Operation == CpliBinaryOp::BitAnd || binary->Operation == CpliBinaryOp::BitOr)
                ++metrics[LogicOperatorsInConditionsNum];
        } else if (auto* unary = NodeIf<CpliUnaryOp>(node); unary && unary->Operation == CpliUnaryOp::Not) {
            ++metrics[LogicOperatorsInConditionsNum];
        }
        // Of a qualified reference only the field or the right part is followed, by looping
        // instead of recursing; the qualifying side adds no condition operands.
        if (auto* of = NodeIf<CpliOf>(node)) {
            node = of->GetField();
        } else if (auto* rough = NodeIf<CpliRoughOf>(node)) {
            node = rough->GetRightPart();
        } else {
            for (NodeRef* son = node->FirstSon(); son; son = son->Next()) AnalyseCondition(son->Get());
            return;
        }
    }
}

void AnalyseIfPresent(CNode* node) {
    if (IsPresent(node)) AnalyseCondition(node);
}

// Records the depth before the sons are walked and lowers it afterwards, so siblings do not add
// up: an IF inside a loop inside an IF reaches three levels, while two IFs in a row reach one.
void NestingStep(CNode* node) {
    ++walk.nestingDepth;
    metrics[NestingLevel] = std::max(metrics[NestingLevel], walk.nestingDepth);
    WalkSons(node);
    --walk.nestingDepth;
}

// The attribute name of a metric, made once.
const String& MetricName(int m) {
    static const std::array<String, kMetricCount> names = [] {
        std::array<String, kMetricCount> made;
        for (int i = 0; i < kMetricCount; ++i) made[std::size_t(i)] = String(kMetricNames[i]);
        return made;
    }();
    return names[std::size_t(m)];
}

// Runs once for each outermost procedure, after its sons are walked and the counts are complete.
// The counts of nested procedures are already included, since nothing clears the metrics in
// between.
void WriteMetrics(CpliProcedure* procedure) {
    static const String kProgram(u"PROGRAM");
    const String name = ProgramNameOf(procedure);
    CErdEntity& entity = Erd->Entities.AddProduced(kProgram, name, ERD::Location(procedure));
    metrics[LinesOfCode] = procedure->SourceLinesNum;
    // Must be read before the loop below writes the same attribute. The call count already on the
    // entity is added to the one just measured: 2 there and 3 counted here are written as 5.
    metrics[CallStatementsNum] += entity.GetIntAttrValue(MetricName(CallStatementsNum));
    // Data elements met before the first block were dropped from the metrics by Reset, so the
    // number saved for them is added to every outermost procedure.
    metrics[DataElementsNum] += walk.outerDeclarationCount;
    // The metrics, then the environment flags and the four attributes
    // ProgramRecords appends: one block, not a growth step by step.
    entity.ReserveAttrs(kMetricCount + 5);
    for (int m = 0; m < kMetricCount; ++m) entity << Attr(MetricName(m), metrics.counts[m], CErdAttr::Integer);
    // This gets only the program's name, so the counts have to be on the entity before the call.
    EvaluateErdProgramMetrics(name);
    AppendEnvFlags(entity);
}

// A procedure met at depth 0 starts a program: it sets the current names, clears the metrics and
// writes them when its sons are done. One met deeper only adds to InnerProceduresNum and lets its
// content count for the outermost. If A contains B and C, WriteMetrics runs once, for A, with
// InnerProceduresNum 2.
void ProcedureStep(CpliProcedure* procedure, NodeRef* ref) {
    // Has to come before metrics.Reset(), which would lose the number. blockCount is never lowered
    // in this walk, so only the first block met can save it.
    if (walk.blockCount == 0) walk.outerDeclarationCount = metrics[DataElementsNum];
    ++walk.blockCount;
    if (walk.procedureDepth == 0) {
        walk.outermost = procedure;
        programName = ProgramNameOf(procedure);
        SetProcedure(procedure);
        Erd->Name = programName;
        metrics.Reset();
        const CSequence* body = procedure->GetBody();
        // Parameters are taken from an ENTRY that stands first in the body; without one, or
        // without a parameter list, ParametersNum stays as Reset left it.
        const CpliEntry* entry = body ? NodeIf<CpliEntry>(body->First()) : nullptr;
        if (entry && entry->GetParameters()) metrics[ParametersNum] = entry->GetParameters()->Count();
    } else {
        ++metrics[InnerProceduresNum];
    }
    ++walk.procedureDepth;
    SetProcedureRef(ref);
    WalkSons(procedure);
    // Decisions met after a nested procedure name the enclosing one again.
    SetProcedureRef(ref);
    SetProcedure(procedure);
    if (--walk.procedureDepth == 0) WriteMetrics(procedure);
}

// False when the node's sons are not to be walked by the tail.
bool DoStep(CpliDo* loop) {
    // The header's parts go to the condition metrics for any kind of DO, before it is decided
    // whether this one repeats.
    CpliDoHeader* header = loop->GetHeader();
    if (header)
        for (CNode* part : {header->GetWhile(), header->GetUntil(), header->GetTo(), header->GetRepeat(),
                            header->GetUpthru(), header->GetDownthru()})
            AnalyseIfPresent(part);
    // A plain group adds no decision and no nesting level; true lets Tail walk its sons. For a
    // loop NestingStep walks them, and the false returned below keeps Tail from counting them
    // twice.
    if (!IsLoop(loop)) return true;
    ++metrics[BinaryDecisionsNum];
    ++metrics[LoopStatementsNum];
    ++metrics[ConditionalStatementsNum];
    NestingStep(loop);
    return false;
}

// Does the work of NestingStep by hand, because the body, the selecting expression and the clauses
// are reached through separate links. The depth is raised once for the whole statement, not for
// each clause.
void SelectStep(CpliSelect* select) {
    ++metrics[ConditionalStatementsNum];
    CSequence* whens = select->GetWhens();
    // Starts with one decision for each WHEN; the loops below take one back for a clause without
    // conditions. Three clauses, one of them without conditions, give 3 - 1 = 2.
    metrics[BinaryDecisionsNum] += whens ? whens->Count() : 0;
    ++walk.nestingDepth;
    metrics[NestingLevel] = std::max(metrics[NestingLevel], walk.nestingDepth);
    if (CSequence* body = select->GetBody())
        for (NodeRef* son = body->First(); son; son = son->Next()) Walk(son);
    // With a prosynthesis node the expression, the condition lists and the clause statements are
    // read from it; without one the WHEN nodes are walked directly.
    if (auto* prosynthesis = NodeIf<CpliSelectProsynthesis>(select->GetProsynthesis())) {
        AnalyseIfPresent(prosynthesis->GetExpression());
        // Both calls are needed: the one above fills the condition metrics, while Walk counts the
        // same expression's operators and operands for the whole program.
        Walk(prosynthesis->Expression);
        for (CSeqIterator it(prosynthesis->GetWhens()); it; ++it) {
            auto* when = NodeIf<CpliWhenProsynthesis>(*it);
            if (!when) continue;
            NodeRefPList* conditions = when->GetConditions();
            if (!conditions) _Zv_ASSERT("PLIBind\\ERD\\ERD", 1030);
            // A null list is treated as empty here and in the decrement below, so the clause's
            // statement is still walked if the assertion returns.
            for (NodeRefPEntry* c = conditions ? conditions->First() : nullptr; c; c = c->Next()) {
                AnalyseIfPresent(c->GetItem() ? c->GetItem()->Get() : nullptr);
                Walk(c->GetItem());
            }
            Walk(when->Statement);
            if (!conditions || conditions->IsEmpty()) --metrics[BinaryDecisionsNum];
        }
    } else {
        for (CSeqIterator it(whens); it; ++it) {
            CNode* when = *it;
            AnalyseIfPresent(when);
            Walk(it.Ref());
            if (auto* clause = NodeIf<CpliWhen>(when); clause && !clause->GetConditions()) --metrics[BinaryDecisionsNum];
        }
    }
    --walk.nestingDepth;
}

// Every use raises OperatorsNum, but a code raises UniqueOperatorsNum only the first time: three
// additions and one subtraction give 4 and 2.
void CountOperator(int code) {
    ++metrics[OperatorsNum];
    CountIn(metrics.operators, code, metrics[UniqueOperatorsNum]);
}

// Class indexes and operation codes may be equal numbers with different meanings, so they are kept
// in separate sets, though both raise UniqueOperatorsNum. The caller raises OperatorsNum itself.
void CountKind(int index) { CountIn(metrics.kinds, index, metrics[UniqueOperatorsNum]); }

void CountIO(const CpliPutGet* statement) {
    // A PUT or GET with a key string is still handed to CollectIOStatement by the walk, but is not
    // counted as I/O.
    if (!statement->GetKeyString().Present()) ++metrics[IOStatementsNum];
}

// What the walk does at a node of a class (by exact class).
enum class Step : std::uint8_t {
    kNone,
    kBinaryOp,
    kUnaryOp,
    kSlice,
    kOf,
    kRoughOf,
    kDeclarations,  // DECLARE and ENTRY: their sons are no operators or operands
    kAssignment,
    kCallStatement,
    kGoto,
    kPointer,
    kBlock,
    kProcedure,
    kIf,
    kDo,
    kSelect,
    kCall,
    kBuiltinSubroutine,
    kFetch,
    kExec,
    kStream,   // PUT, GET
    kRecord,   // READ, WRITE, REWRITE, DELETE, OPEN
    kOtherIO,  // CLOSE, DISPLAY, LOCATE, UNLOCK
};

// Whether a node of a class counts as a statement: a loop only when it
// repeats.
enum class Counted : std::uint8_t { kNo, kYes, kIfLoop };
// Whether a node of a class gives an entry type: an array constructor only
// when its item does.
enum class EntryType : std::uint8_t { kNo, kYes, kIfItemIs };

// What the walk needs to know of a class, read once a visit in place of a
// test of the node's class for each.
struct ClassFacts {
    Step step = Step::kNone;
    Counted statement = Counted::kNo;
    bool declaration = false;  // a CpliDeclare: a data element when named
    Operand operand = Operand::kNone;
    EntryType entryType = EntryType::kNo;
};

// The facts of a class by its index, from the class's kinds (the same
// answers the node's class tests give).
ClassFacts FactsOfClass(int index) {
    auto is = [index](int kind) { return HasNodeKind(index, unsigned(kind)); };
    ClassFacts facts;
    // Declarations, END and ENTRY are statements by class but do not count. Of the compound
    // statements only SELECT and EXEC always count and a DO counts when it repeats; the others add
    // nothing themselves, though their contents do.
    if (is(IndexOf<CpliStatement>()) && !is(IndexOf<CpliDeclareStatement>()) && !is(IndexOf<CpliEnd>()) &&
        !is(IndexOf<CpliEntry>())) {
        if (!is(IndexOf<CpliCompound>()) || is(IndexOf<CpliSelect>()) || is(IndexOf<CpliExec>()))
            facts.statement = Counted::kYes;
        else if (is(IndexOf<CpliDo>()))
            facts.statement = Counted::kIfLoop;
    }
    facts.declaration = is(IndexOf<CpliDeclare>());
    if (is(IndexOf<CpliVar>()))
        facts.operand = Operand::kVariable;
    else if (is(IndexOf<CpliConst>()))
        facts.operand = Operand::kConstant;
    if (is(IndexOf<CpliEntryConstructor>()))
        facts.entryType = EntryType::kYes;
    else if (is(IndexOf<CpliArrayConstructor>()))
        facts.entryType = EntryType::kIfItemIs;
    return facts;
}

// The facts of every class by its index, made at first use (the class marks
// are known once the model library has loaded).
const std::array<ClassFacts, kNodeClassCount>& Classes() {
    static const std::array<ClassFacts, kNodeClassCount> table = [] {
        std::array<ClassFacts, kNodeClassCount> t{};
        for (int index = 0; index < kNodeClassCount; ++index) t[std::size_t(index)] = FactsOfClass(index);
        // Facts follow a class's kinds, but a step belongs to the exact class named below. A
        // subclass of one of these gets kNone, and so only the general counts, until it has its
        // own line.
        auto set = [&t](int index, Step step) { t[std::size_t(index)].step = step; };
        set(IndexOf<CpliBinaryOp>(), Step::kBinaryOp);
        set(IndexOf<CpliUnaryOp>(), Step::kUnaryOp);
        set(IndexOf<CpliSlice>(), Step::kSlice);
        set(IndexOf<CpliOf>(), Step::kOf);
        set(IndexOf<CpliRoughOf>(), Step::kRoughOf);
        set(IndexOf<CpliDeclareStatement>(), Step::kDeclarations);
        set(IndexOf<CpliEntry>(), Step::kDeclarations);
        set(IndexOf<CpliAssignment>(), Step::kAssignment);
        set(IndexOf<CpliCallStatement>(), Step::kCallStatement);
        set(IndexOf<CpliGoto>(), Step::kGoto);
        set(IndexOf<CpliPointer>(), Step::kPointer);
        set(IndexOf<CpliBlock>(), Step::kBlock);
        set(IndexOf<CpliProcedure>(), Step::kProcedure);
        set(IndexOf<CpliIf>(), Step::kIf);
        set(IndexOf<CpliDo>(), Step::kDo);
        set(IndexOf<CpliSelect>(), Step::kSelect);
        set(IndexOf<CpliCall>(), Step::kCall);
        set(IndexOf<CpliBuiltinSubroutine>(), Step::kBuiltinSubroutine);
        set(IndexOf<CpliFetch>(), Step::kFetch);
        set(IndexOf<CpliExec>(), Step::kExec);
        // ClassStep casts nodes with this step to CpliPutGet, so only classes derived from it may
        // be listed here.
        for (int index : {IndexOf<CpliPut>(), IndexOf<CpliGet>()}) set(index, Step::kStream);
        for (int index : {IndexOf<CpliRead>(), IndexOf<CpliWrite>(), IndexOf<CpliRewrite>(), IndexOf<CpliDelete>(),
                          IndexOf<CpliOpen>()})
            set(index, Step::kRecord);
        for (int index : {IndexOf<CpliClose>(), IndexOf<CpliDisplay>(), IndexOf<CpliLocate>(), IndexOf<CpliUnlock>()})
            set(index, Step::kOtherIO);
        return t;
    }();
    return table;
}

// The class-specific step of a PL/I node; false when the node is done (its
// sons were walked by the step or are not to be walked).
bool ClassStep(CNode* node, NodeRef* ref, int index, Step step) {
    // The casts in the cases are unchecked: they rely on Classes() giving each step only to
    // classes that fit the cast.
    switch (step) {
        case Step::kNone:
            break;
        case Step::kBinaryOp:
            // Inside DECLARE and ENTRY an operator is part of a description, not of a computation,
            // and is left out.
            if (!walk.declarationFlag) CountOperator(static_cast<CpliBinaryOp*>(node)->Operation);
            break;
        case Step::kUnaryOp:
            if (!walk.declarationFlag) CountOperator(static_cast<CpliUnaryOp*>(node)->Operation);
            break;
        case Step::kSlice:
            ++metrics[OperatorsNum];
            CountKind(IndexOf<CpliSlice>());
            break;
        case Step::kOf:
            // Only the field is walked, and false keeps Tail from visiting the qualifying side,
            // whose names would otherwise count as further operands.
            Walk(&static_cast<CpliOf*>(node)->Field);
            return false;
        case Step::kRoughOf:
            Walk(&static_cast<CpliRoughOf*>(node)->RightPart);
            return false;
        case Step::kDeclarations:
            // While the flag is up, unary and binary operators and operand names are not counted;
            // data elements still are, as CountVisit tests for them without the flag.
            walk.declarationFlag = true;
            WalkSons(node);
            walk.declarationFlag = false;
            if (index == IndexOf<CpliEntry>()) ++metrics[EntryPointsNum];
            return false;
        case Step::kAssignment:
            ++metrics[ComputationalStatementsNum];
            break;
        case Step::kCallStatement:
            ++metrics[CallStatementsNum];
            break;
        case Step::kGoto:
            ++metrics[GotoStatementsNum];
            break;
        case Step::kPointer:
            ++metrics[PointersNum];
            break;
        case Step::kBlock:
            // Once a block has been met, a later procedure no longer saves the outer declaration
            // count.
            ++walk.blockCount;
            break;
        case Step::kProcedure:
            ProcedureStep(static_cast<CpliProcedure*>(node), ref);
            return false;
        case Step::kIf: {
            auto* statement = static_cast<CpliIf*>(node);
            ++metrics[ConditionalStatementsNum];
            ++metrics[BinaryDecisionsNum];
            // The condition is analysed apart for the condition metrics; NestingStep then walks
            // all sons one level deeper, so Tail must not walk them again.
            AnalyseIfPresent(statement->GetCondition());
            NestingStep(node);
            return false;
        }
        case Step::kDo:
            return DoStep(static_cast<CpliDo*>(node));
        case Step::kSelect:
            SelectStep(static_cast<CpliSelect*>(node));
            return false;
        case Step::kCall:
            // The call is recorded first, and the break lets Tail walk the node's sons, so nested
            // calls and operands are met as well.
            CallStep(static_cast<CpliCall*>(node), ref);
            break;
        case Step::kBuiltinSubroutine:
            BuiltinSubroutineStep(static_cast<CpliBuiltinSubroutine*>(node));
            break;
        case Step::kFetch:
            FetchStep(static_cast<CpliFetch*>(node), ref);
            break;
        case Step::kExec:
            ExecStep(static_cast<CpliExec*>(node));
            break;
        case Step::kStream:
            CollectIOStatement(static_cast<CpliStatement*>(node));
            CountIO(static_cast<CpliPutGet*>(node));
            break;
        case Step::kRecord:
            CollectIOStatement(static_cast<CpliStatement*>(node));
            ++metrics[IOStatementsNum];
            break;
        case Step::kOtherIO:
            // These count as I/O but, unlike the stream and record statements, are not passed to
            // CollectIOStatement.
            ++metrics[IOStatementsNum];
            break;
    }
    return true;
}

bool CountsAsStatement(CNode* node, Counted counted) {
    return counted == Counted::kYes || (counted == Counted::kIfLoop && IsLoop(NodeAs<CpliDo>(node)));
}

// A counted statement is also an operator, identified by its class. With all names declared, `A =
// B + 1; C = B;` gives 2 statements, 3 operators of which 2 are distinct (assignment and
// addition), and 5 operands of which 4 are distinct.
void CountVisit(CNode* node, int index, const ClassFacts& facts) {
    if (CountsAsStatement(node, facts.statement)) {
        ++metrics[StatementsNum];
        ++metrics[OperatorsNum];
        CountKind(index);
    }
    if (facts.declaration && !NodeAs<CpliDeclare>(node)->Repr.isEmpty()) ++metrics[DataElementsNum];
    if (!walk.declarationFlag)
        CountOperandName(OperandName(node, facts.operand), metrics.operands, metrics[OperandsNum],
                         metrics[UniqueOperandsNum]);
}

bool IsEntryType(CNode* node, EntryType entryType) {
    return entryType == EntryType::kYes ||
           (entryType == EntryType::kIfItemIs &&
            NodeIf<CpliEntryConstructor>(NodeAs<CpliArrayConstructor>(node)->GetItem()));
}

// The sons of a node, with the entry-type flag up while they are walked when
// the node gives one.
void Tail(CNode* node, EntryType entryType) {
    const bool entry = entryType != EntryType::kNo && IsEntryType(node, entryType);
    if (entry) walk.entryTypeFlag = true;
    WalkSons(node);
    if (entry) walk.entryTypeFlag = false;
}

}  // namespace

namespace bind {

// Open addressing with linear probing; true means the text was new. The table grows before it
// would be more than half full, so the probe always finds a match or a free slot: with 64 slots
// the 33rd text makes (32 + 1) * 2 = 66 and doubles them. The stored views must outlive their stay
// in the set.
bool ViewSet::Add(std::u16string_view text) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    // Works as a remainder only because the size is a power of two: Grow starts at 64 and doubles.
    // It also wraps the probe, from slot 63 to slot 0.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = HashUnits(text) & mask;; at = (at + 1) & mask) {
        std::u16string_view& slot = slots_[at];
        if (slot.empty()) {
            slot = text;
            ++count_;
            return true;
        }
        if (SameUnits(slot, text)) return false;
    }
}

// Empties the slots but keeps their number, so the next use starts with a table that has already
// grown.
void ViewSet::Clear() {
    std::fill(slots_.begin(), slots_.end(), std::u16string_view());
    count_ = 0;
}

void ViewSet::Grow() {
    std::vector<std::u16string_view> old(slots_.empty() ? 64 : slots_.size() * 2);
    // After the swap slots_ is the larger empty table and old holds the former entries. Each is
    // added again, since its slot depends on the size; count_ restarts because Add counts them,
    // and the doubled table cannot grow again meanwhile.
    old.swap(slots_);
    count_ = 0;
    for (const std::u16string_view text : old)
        if (!text.empty()) Add(text);
}

void Walk(NodeRef* ref) {
    constexpr unsigned kSkipped = 1u << kDeadCode | 1u << kSynthetic | 1u << kOmitted;
    CNode* node = ref ? ref->Get() : nullptr;
    // A node with any of the three attributes is left out together with everything below it.
    if (!node || (node->GetAttributes() & kSkipped)) return;
    // A node of another family (a sequence, an embedded command) counts for
    // nothing itself: only its sons are walked.
    const int index = PliClassIndex(node);
    if (index < 0) return WalkSons(node);
    const ClassFacts& facts = Classes()[std::size_t(index)];
    // The general counts come before the class step. For an outermost procedure ProcedureStep then
    // resets the metrics, so what is counted here for the procedure node itself does not reach its
    // program.
    CountVisit(node, index, facts);
    if (ClassStep(node, ref, index, facts.step)) Tail(node, facts.entryType);
}

}  // namespace bind
