#pragma once
// The state of one BindERD run, shared by the statement walk, the call
// handling and the data-port pass. One run at a time per process.
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Erd.h"
#include "baselib/String.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bind {

// The 22 program metrics, in the order they are appended to the PROGRAM entity.
enum Metric : int {
    LinesOfCode,
    CallStatementsNum,
    ComputationalStatementsNum,
    ConditionalStatementsNum,
    DataElementsNum,
    EntryPointsNum,
    GotoStatementsNum,
    InnerProceduresNum,
    InnerCallStatementsNum,
    IOStatementsNum,
    LoopStatementsNum,
    NestingLevel,
    OperatorsNum,
    OperandsNum,
    ParametersNum,
    PointersNum,
    UniqueOperatorsNum,
    UniqueOperandsNum,
    BinaryDecisionsNum,
    LogicOperatorsInConditionsNum,
    UniqueOperandsInConditionsNum,
    StatementsNum,
    kMetricCount
};
extern const char* const kMetricNames[kMetricCount];

// A set of texts held as views: open addressing, so that adding a text
// allocates nothing and emptying the set keeps its room.
class ViewSet {
public:
    // Adds `text` (not empty); false when it was there already.
    bool Add(std::u16string_view text);
    void Clear();

private:
    void Grow();
    std::vector<std::u16string_view> slots_;  // an empty view is a free slot
    std::size_t count_ = 0;
};

// A set of numbers, most of them small (class indexes, operation codes): a
// bit each below kBits, a hash set for the rest (a model read back may hold
// any number).
class NumberSet {
public:
    // False when `number` was there already.
    bool Add(int number) {
        if (unsigned(number) >= kBits) return others_.insert(number).second;
        std::uint64_t& word = bits_[unsigned(number) / 64];
        const std::uint64_t bit = std::uint64_t(1) << (unsigned(number) % 64);
        if (word & bit) return false;
        word |= bit;
        return true;
    }
    void Clear() {
        bits_.fill(0);
        others_.clear();
    }

private:
    static constexpr unsigned kBits = 256;
    std::array<std::uint64_t, kBits / 64> bits_{};
    std::unordered_set<int> others_;
};

// Counts of one outermost procedure. The operand names are views into the
// tree's texts, which outlive a run, or into `writtenConstants`; the sets
// keep their room from one procedure to the next.
struct MetricsRecord {
    std::array<int, kMetricCount> counts{};
    String envFlags;
    ViewSet operands;
    ViewSet conditionOperands;
    std::deque<String> writtenConstants;  // the texts of suffixed constants the sets view
    NumberSet kinds;      // statement class indexes met
    NumberSet operators;  // operation codes met

    void Reset() {
        counts.fill(0);
        envFlags = String();
        operands.Clear();
        conditionOperands.Clear();
        writtenConstants.clear();
        kinds.Clear();
        operators.Clear();
    }
    int& operator[](Metric m) { return counts[m]; }
};

struct WalkState {
    int procedureDepth = 0;
    int nestingDepth = 0;
    bool declarationFlag = false;
    bool entryTypeFlag = false;
    CpliProcedure* outermost = nullptr;
    int blockCount = 0;
    int outerDeclarationCount = 0;
    bool execCics = false;
};

// Where an I/O statement stands: its program and the procedure in effect,
// restored when its port is bound after the walk.
struct StatementPlace {
    String program;
    CpliProcedure* procedure = nullptr;
    NodeRef* procedureRef = nullptr;
};

struct RunState {
    CSequence* ioStatements = nullptr;                  // lives with the program: decisions point into it
    std::unordered_map<unsigned, StatementPlace> statementPlaces;
    std::unordered_map<const CNode*, String> directions;  // file declaration -> IN, OUT, INOUT
    std::unordered_map<const CNode*, std::vector<NodeRef*>> titles;  // most recent first
};

extern MetricsRecord metrics;
extern WalkState walk;
extern RunState run;
extern String programName;  // the current program name

// ERD detail level 1 turns on the full binding; read at every use.
bool FullDetail();
// The program name of a procedure: the name of the first entry of its body.
String ProgramNameOf(const CpliProcedure* procedure);
// "CWID" / "PortId" text of a record about `node`.
String CwidValue(const String& name, const String& kind, const String& attribute, CNode* node);
// A node that stands for something: present, not the empty node, not an
// empty sequence.
bool IsPresent(const CNode* node);

// The index of a PL/I node's class in its family (its local mark); -1 for a
// node of another family. Read from the node's class number: no virtual
// call but for a node copied as a value, which has none.
inline int PliClassIndex(const CNode* node) {
    const unsigned number = node->ClassNumber();
    const unsigned local = number ? number - 1 : unsigned(node->Mark() - CpliNode::ClassMark());
    return local < unsigned(kNodeClassCount) ? int(local) : -1;
}
bool IsExactly(const CNode* node, int mark);

// The hooks of the services library, with the PL/I answers standing in for
// hooks nobody installed.
String ValueText(CNode* node);
bool IsVariable(CNode* node);
CNode* VariableOf(CNode* node);
void RecordDecision(NodeRef* statement, NodeRef* var, const String& kind, const String& name);

// The statement walk from the program block's reference.
void Walk(NodeRef* ref);
// Steps the walk hands over (call handling, data-port collection).
void CallStep(CpliCall* call, NodeRef* ref);
void FetchStep(CpliFetch* fetch, NodeRef* ref);
void BuiltinSubroutineStep(CpliBuiltinSubroutine* call);
void ExecStep(CpliExec* exec);
void AppendEnvFlags(CErdEntity& program);
void CollectIOStatement(CpliStatement* statement);
// The FILE the statement names. PUT and GET without FILE get the standard
// file from the parser, at an empty extent: no file is written there, so
// null.
CNode* WrittenFile(CpliIOStatement* statement);
void BindDataPorts();

}  // namespace bind
