#pragma once
// A reference interpreter over the resolved model: it runs a program made of
// one or more parsed files and returns what its PUT statements wrote. It
// runs what the test programs and the rules fixtures use (see
// docs/decisions/rules-oracle.md); anything else ends the run with
// `Outside`, naming the statement.
#include "zvrun/Output.h"
#include "zvrun/Storage.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class CNode;
class CExpr;
class CSequence;
class CpliBlock;
class CpliCall;
class CpliDeclare;
class CpliDo;
class CpliEntry;
class CpliProcedure;
class CpliProgram;
class CpliStatement;

namespace zvrun {

// The run met something outside its subset; the text names the statement.
struct Outside : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The run took more statements than its budget.
struct BudgetSpent : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// No file holds a procedure to run.
struct NothingRan : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Frame;

// How control leaves a statement.
struct Flow {
    enum Kind { Next, Goto, Leave, Iterate, Return, LeftGroup };
    Kind kind = Next;
    const CNode* target = nullptr;  // Goto: the statement; Leave, Iterate, LeftGroup: the DO (null: the innermost)
    Frame* frame = nullptr;         // Goto: the activation the target runs in
};

// Storage bound to a declaration in an activation.
struct Binding {
    Address address;
    std::shared_ptr<Shape> shape;
    bool based = false;    // the address comes from the locator at each reference
    bool defined = false;  // the address comes from the base at each reference
    bool refer = false;    // BASED with REFER extents: laid out anew at each reference
};

struct OnUnit {
    std::string condition;
    const CpliStatement* unit = nullptr;
};

// An activation of a block; entry values keep the activation of their
// procedure's block alive.
struct Frame : std::enable_shared_from_this<Frame> {
    const CpliBlock* block = nullptr;
    std::shared_ptr<Frame> parent;  // the activation of the enclosing block
    Frame* caller = nullptr;        // the activation that called this one
    std::unordered_map<const CpliDeclare*, Binding> bindings;
    std::vector<OnUnit> onUnits;
    Value returned;
    std::size_t program = 0;  // the file the block is in
};

// A resolved reference: the place and the layout of what it names.
struct Ref {
    Address address;
    const Shape* shape = nullptr;
    std::shared_ptr<Shape> keep;  // holds a shape made for this reference
    bool element = true;          // false: a whole array
};

struct Source {
    std::string name;
    CpliProgram* program = nullptr;
};

// How often a procedure ran (its main entry or another), for the run to
// show which procedures a program's run reached.
struct ProcedureCalls {
    std::size_t file = 0;  // its index in the sources
    const CpliProcedure* procedure = nullptr;
    long count = 0;
};

class Interpreter {
public:
    // `budget`: the statements the run may take; `renamedSuffix`: see
    // RunFiles.
    Interpreter(std::vector<Source> sources, long long budget, const std::string& renamedSuffix = {});
    ~Interpreter();
    // Runs the main procedure; the output so far is kept when it throws.
    void Run();
    Output& Out() { return out_; }
    // Whether a procedure of the file (its index in the sources) ran.
    bool RanAProcedureOf(std::size_t file) const { return file < filesRun_.size() && filesRun_[file]; }
    // The procedures that ran, each with its count of calls, in no order.
    std::vector<ProcedureCalls> Calls() const;

    // For the builtins.
    Value Eval(const CNode* expression, Frame& frame);
    Ref Resolve(const CNode* reference, Frame& frame);
    Memory& Mem() { return memory_; }

private:
    struct EntryValue {
        const CpliEntry* entry = nullptr;
        std::shared_ptr<Frame> env;
    };
    struct LabelValue {
        const CNode* statement = nullptr;
        Frame* frame = nullptr;
    };
    using StatementFn = Flow (Interpreter::*)(const CpliStatement*, Frame&);
    using ExpressionFn = Value (Interpreter::*)(const CNode*, Frame&);

    // Model walks made once.
    void IndexBlock(const CpliBlock* block, std::size_t program);
    void AddRenamedEntries(const std::string& suffix);
    void IndexLabels(const CNode* node, int depth, const CpliBlock* block);
    void IndexProcedures(const CpliBlock* block, std::size_t program);
    // The statement a label constant's declaration stands for.
    const CNode* LabelledStatement(const CpliDeclare* declare) const;
    const CpliDeclare* TopOf(const CpliDeclare* declare) const;

    // Activations.
    std::shared_ptr<Frame> Enter(const CpliBlock* block, std::shared_ptr<Frame> parent, Frame* caller);
    void Prepare(Frame& frame);
    std::unique_ptr<Shape> MakeShape(const CpliDeclare* declare, Frame& frame, const Shape* star);
    // The layout of BASED data with REFER extents at `at`: each extent the
    // value its REFER object holds there.
    std::shared_ptr<Shape> ShapeInStorage(const CpliDeclare* top, Address at, Frame& frame);
    void Initialize(const Shape& shape, Address at, Frame& frame);
    Binding* Lookup(const CpliDeclare* top, Frame& frame, Frame** owner);
    Binding& Global(const CpliDeclare* top, Frame& frame);
    Frame* FrameOf(const CpliBlock* block, Frame& frame);

    // Statements.
    Flow Exec(const CNode* statement, Frame& frame);
    Flow ExecBody(const CSequence* body, Frame& frame, const CNode* start = nullptr);
    Flow Nothing(const CpliStatement*, Frame&) { return {}; }
    Flow Assignment(const CpliStatement* statement, Frame& frame);
    Flow If(const CpliStatement* statement, Frame& frame);
    Flow Do(const CpliStatement* statement, Frame& frame);
    Flow Select(const CpliStatement* statement, Frame& frame);
    Flow Call(const CpliStatement* statement, Frame& frame);
    Flow Return(const CpliStatement* statement, Frame& frame);
    Flow Goto(const CpliStatement* statement, Frame& frame);
    Flow Leave(const CpliStatement* statement, Frame& frame);
    Flow Iterate(const CpliStatement* statement, Frame& frame);
    Flow Stop(const CpliStatement* statement, Frame& frame);
    Flow Put(const CpliStatement* statement, Frame& frame);
    Flow Begin(const CpliStatement* statement, Frame& frame);
    Flow On(const CpliStatement* statement, Frame& frame);
    Flow Signal(const CpliStatement* statement, Frame& frame);
    Flow Revert(const CpliStatement* statement, Frame& frame);
    Flow Display(const CpliStatement* statement, Frame& frame);
    Flow Iterations(const CpliDo* group, Frame& frame);

    // Assignments of scalars and aggregates.
    void Assign(const Ref& target, const CNode* source, Frame& frame);
    // A pseudovariable target (SUBSTR): false when `target` is none.
    bool AssignPseudovariable(const CNode* target, const CNode* source, Frame& frame);
    void Leaves(const Shape& shape, Address at, std::vector<std::pair<Address, const Shape*>>& out) const;
    std::vector<std::pair<Address, const Shape*>> LeavesOf(const Ref& ref);
    void PutItem(const CNode* item, Frame& frame);
    void PutEdit(const CpliStatement* put, Frame& frame);

    // Expressions.
    Value Constant(const CNode* node, Frame& frame);
    Value Variable(const CNode* node, Frame& frame);
    Value Reference(const CNode* node, Frame& frame);
    Value Cast(const CNode* node, Frame& frame);
    Value BinaryOp(const CNode* node, Frame& frame);
    Value UnaryOp(const CNode* node, Frame& frame);
    Value FunctionCall(const CNode* node, Frame& frame);
    Value Builtin(const CNode* node, Frame& frame);
    Value PointerConstant(const CNode* node, Frame& frame);

    // Calls.
    Value Invoke(const EntryValue& callee, const CSequence* arguments, Frame& caller);
    Binding Argument(const CNode* argument, const CpliDeclare* parameter, Frame& caller, Frame& callee);
    EntryValue EntryOf(const CNode* callee, Frame& frame);
    EntryValue EntryConstant(const CpliDeclare* declare, Frame& frame);
    std::uint32_t EntryHandle(const EntryValue& value);
    std::uint32_t LabelHandle(const LabelValue& value);
    LabelValue LabelOf(const CNode* target, Frame& frame);
    // An element of a label constant array (`L(2): ...`, `GO TO L(I)`): false
    // when `target` names none.
    bool LabelElement(const CNode* target, Frame& frame, LabelValue* element);
    // Raises FINISH where the program ends (STOP, EXIT, the main procedure's
    // end, ERROR), once.
    void Finish(Frame& frame);
    Flow RunOnUnit(const std::string& condition, Frame& frame, bool* handled);

    std::string Where(const CNode* node, const Frame& frame) const;

    std::vector<Source> sources_;
    long long budget_;
    long long steps_ = 0;
    std::vector<bool> filesRun_;
    Memory memory_;
    Output out_;
    std::vector<StatementFn> statements_;
    std::vector<ExpressionFn> expressions_;
    std::unordered_map<const CpliDeclare*, const CpliBlock*> owners_;  // top-level declaration -> its block
    std::map<std::string, const CpliEntry*> externalEntries_;
    std::map<std::pair<std::size_t, std::string>, const CpliEntry*> internalEntries_;  // by file and name
    std::unordered_map<const CNode*, const CNode*> labelled_;  // label mark -> its statement
    // The elements of label constant arrays: block, name and subscript -> the statement.
    std::map<std::tuple<const CpliBlock*, std::string, int>, const CNode*> labelElements_;
    std::unordered_map<const CpliProcedure*, ProcedureCalls> calls_;
    const Frame* mainCaller_ = nullptr;  // the activation that called the main procedure
    bool finishing_ = false;
    // While a REFER layout is made: the REFER objects' values; else the
    // REFER objects met (their extents then the allocation's).
    const std::unordered_map<const CpliDeclare*, long>* referValues_ = nullptr;
    std::vector<const CpliDeclare*> referObjects_;
    std::unordered_map<const CpliDeclare*, Binding> statics_;
    std::map<std::string, Binding> externals_;
    std::vector<std::shared_ptr<Frame>> programFrames_;  // the program block of each file
    std::unordered_map<const CNode*, Value> literals_;
    std::vector<EntryValue> entries_;
    std::map<std::pair<const CpliEntry*, const Frame*>, std::uint32_t> entryHandles_;
    std::vector<LabelValue> labels_;
    std::map<std::pair<const CNode*, const Frame*>, std::uint32_t> labelHandles_;
};

}  // namespace zvrun
