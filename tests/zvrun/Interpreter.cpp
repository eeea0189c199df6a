// The interpreter: activations, statements and expressions, each class of
// the model run by its own function from a table by node kind.
#include "zvrun/Interpreter.h"

#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace zvrun {

namespace {

// Ends the run at STOP or EXIT, or when ERROR finds no ON-unit.
struct StopRun {};
// A GO TO out of a procedure called inside an expression or CALL.
struct GotoOut {
    // The Goto flow as Invoke got it from the procedure's body. The Exec that catches the
    // exception returns this flow unchanged, so the target statement and its activation survive
    // the unwinding of the C++ stack.
    Flow flow;
};

// Gives names one spelling for use as map keys and in messages. Each UTF-16 unit yields one char,
// and a unit from 0x80 up becomes '?', so std::toupper sees only values it is defined for.
std::string Upper(std::u16string_view text) {
    std::string narrow;
    for (char16_t c : text) narrow.push_back(char(c < 0x80 ? std::toupper(int(c)) : '?'));
    return narrow;
}

// A checked downcast for const nodes; the const_cast only serves NodeIf, and the result is const
// again. Callers pass null too, as Return does with the blockless frame of an ON-unit, and count
// on null coming back.
template <class T>
const T* As(const CNode* node) {
    return NodeIf<T>(const_cast<CNode*>(node));
}

// Looks at the two node classes that name a declaration directly. A qualified or subscripted
// reference gives null, so a caller that wants the name under a slice must unwrap the slice first,
// as LabelElement does.
const CpliDeclare* DeclareOf(const CNode* node) {
    if (auto* var = As<CpliVar>(node)) return var->GetDeclare();
    if (auto* var = As<CpliVarNode>(node)) return var->GetDeclare();
    return nullptr;
}

// The subscripts of a reference, outermost name first, and the name it ends in.
const CpliVar* CollectSubscripts(const CNode* node, std::vector<const CNode*>& subscripts) {
    // The end of the recursion: a bare name adds no subscripts of its own. What was gathered on
    // the way here belongs to the structures around it.
    if (auto* var = As<CpliVar>(node)) return var;
    if (auto* of = As<CpliOf>(node)) {
        CollectSubscripts(of->GetStruct(), subscripts);  // its subscripts come first
        return CollectSubscripts(of->GetField(), subscripts);
    }
    if (auto* slice = As<CpliSlice>(node)) {
        const CpliVar* name = CollectSubscripts(slice->GetValue(), subscripts);
        // Subscripts are pushed after those of the name they follow, so A(2).B(3) and A.B(2, 3)
        // both leave {2, 3}. Resolve depends on that order when it deals them out level by level,
        // from the outermost structure inward.
        for (CSeqIterator it(slice->GetArguments()); it; ++it) subscripts.push_back(*it);
        return name;
    }
    throw Unsupported("a reference of a form the run does not know");
}

bool IsVariable(const CpliDeclare* declare) { return As<CpliVarDeclare>(declare) != nullptr; }

// A reference to storage, passed to a parameter by reference.
bool IsStorageReference(const CNode* node) {
    auto* expression = As<CpliExpr>(node);
    // An expression whose Lp is present does not count as storage, whatever it holds. Argument
    // then evaluates it and gives the parameter storage of its own instead of the caller's
    // address.
    if (!expression || expression->GetLp().Present()) return false;
    if (As<CpliOf>(node) || As<CpliLocator>(node)) return true;
    if (auto* slice = As<CpliSlice>(node)) return IsStorageReference(slice->GetValue());
    if (auto* var = As<CpliVar>(node)) return IsVariable(var->GetDeclare());
    return false;
}

bool IsParameterOf(const CpliDeclare* declare, const CpliProcedure* procedure) {
    // Looks through the ENTRY statements of the body, not only the one being called. Prepare can
    // thus leave out the parameters of entries that this call did not use, rather than give them
    // automatic storage.
    for (CSeqIterator statement(procedure->GetBody()); statement; ++statement) {
        auto* entry = As<CpliEntry>(*statement);
        if (!entry) continue;
        for (CSeqIterator parameter(entry->GetParameters()); parameter; ++parameter)
            if (DeclareOf(*parameter) == declare) return true;
    }
    return false;
}

std::string ConditionKey(const CNode* node) {
    auto* condition = As<CpliCondition>(node);
    if (!condition) throw Unsupported("an ON, SIGNAL or REVERT without a condition");
    // ON, REVERT, SIGNAL and RunOnUnit meet through this text alone. A condition with a declared
    // parameter becomes NAME(PARAMETER), so units for two files stay apart; a parameter without a
    // declaration adds nothing to the key.
    std::string key = Upper(condition->GetName().view());
    if (CSequence* parameters = condition->GetParameters())
        for (CSeqIterator it(parameters); it; ++it)
            if (const CpliDeclare* declare = DeclareOf(*it)) key += "(" + Upper(declare->Repr.view()) + ")";
    return key;
}

// Whether two DO statements are specifications of one DO (the model makes
// a DO of each, written as one).
bool OneDo(const CpliDo* a, const CpliDo* b) {
    // Both statements must have a prosynthesis, and it must be the same one. Without the test for
    // null, two unrelated DO statements that have none would count as one.
    return a && b && a->GetProsynthesis() && a->GetProsynthesis() == b->GetProsynthesis();
}

// Looks only at the statements directly in the body, not inside groups or blocks. ExecBody needs
// just that, since it can resume only at a statement it steps over itself.
bool Contains(const CSequence* body, const CNode* target) {
    for (CSeqIterator it(body); it; ++it)
        if (*it == target) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------ set-up

Interpreter::Interpreter(std::vector<Source> sources, long long budget, const std::string& renamedSuffix)
    : sources_(std::move(sources)), budget_(budget) {
    // Node marks start at iFamily, so the difference is an index into the two tables. Exec and
    // Eval subtract the same base; the three places must agree or a node would reach another
    // class's function.
    const int base = CpliNode::iFamily;
    const auto mark = [base](int classMark) { return std::size_t(classMark - base); };
    // An entry left null means that the run does not know the class. Exec and Eval turn it into
    // Unsupported, so a new node class fails with a message until it is given a function here.
    statements_.assign(std::size_t(kNodeClassCount), nullptr);
    expressions_.assign(std::size_t(kNodeClassCount), nullptr);
    // Statements that do nothing when control reaches them. Declarations take effect in Prepare,
    // and a PROCEDURE runs only through Invoke. ENTRY has to be here because a secondary entry
    // starts at its own ENTRY statement.
    for (int kind : {CpliDeclareStatement::ClassMark(), CpliEmpty::ClassMark(), CpliEnd::ClassMark(),
                     CpliEntry::ClassMark(), CpliProcedure::ClassMark(), CpliFormat::ClassMark(),
                     CpliDefaultStatement::ClassMark(), CpliDefineStatement::ClassMark(), CpliOpen::ClassMark(),
                     CpliClose::ClassMark()})
        statements_[mark(kind)] = &Interpreter::Nothing;
    statements_[mark(CpliAssignment::ClassMark())] = &Interpreter::Assignment;
    statements_[mark(CpliIf::ClassMark())] = &Interpreter::If;
    statements_[mark(CpliDo::ClassMark())] = &Interpreter::Do;
    statements_[mark(CpliSelect::ClassMark())] = &Interpreter::Select;
    statements_[mark(CpliCallStatement::ClassMark())] = &Interpreter::Call;
    statements_[mark(CpliReturn::ClassMark())] = &Interpreter::Return;
    statements_[mark(CpliGoto::ClassMark())] = &Interpreter::Goto;
    statements_[mark(CpliLeave::ClassMark())] = &Interpreter::Leave;
    statements_[mark(CpliIterate::ClassMark())] = &Interpreter::Iterate;
    // STOP and EXIT share one function: both run the FINISH unit and then end the whole run.
    statements_[mark(CpliStop::ClassMark())] = &Interpreter::Stop;
    statements_[mark(CpliExit::ClassMark())] = &Interpreter::Stop;
    statements_[mark(CpliPut::ClassMark())] = &Interpreter::Put;
    statements_[mark(CpliBlock::ClassMark())] = &Interpreter::Begin;
    statements_[mark(CpliOn::ClassMark())] = &Interpreter::On;
    statements_[mark(CpliSignal::ClassMark())] = &Interpreter::Signal;
    statements_[mark(CpliRevert::ClassMark())] = &Interpreter::Revert;
    statements_[mark(CpliDisplay::ClassMark())] = &Interpreter::Display;

    expressions_[mark(CpliConst::ClassMark())] = &Interpreter::Constant;
    expressions_[mark(CpliVar::ClassMark())] = &Interpreter::Variable;
    // Qualified, subscripted and pointer-qualified references go through one function, since
    // Resolve takes them apart in any combination.
    expressions_[mark(CpliOf::ClassMark())] = &Interpreter::Reference;
    expressions_[mark(CpliSlice::ClassMark())] = &Interpreter::Reference;
    expressions_[mark(CpliLocator::ClassMark())] = &Interpreter::Reference;
    expressions_[mark(CpliCast::ClassMark())] = &Interpreter::Cast;
    expressions_[mark(CpliBinaryOp::ClassMark())] = &Interpreter::BinaryOp;
    expressions_[mark(CpliUnaryOp::ClassMark())] = &Interpreter::UnaryOp;
    expressions_[mark(CpliCall::ClassMark())] = &Interpreter::FunctionCall;
    expressions_[mark(CpliBuiltinCall::ClassMark())] = &Interpreter::Builtin;
    expressions_[mark(CpliPointerConst::ClassMark())] = &Interpreter::PointerConstant;

    for (std::size_t k = 0; k < sources_.size(); ++k) {
        const CpliProgramBlock* block = sources_[k].program->GetProgramBlock();
        if (!block) continue;
        // IndexBlock fills owners_, which later gives the block whose activation a label belongs
        // to. IndexLabels begins with the program block as the owner of labels that stand outside
        // any procedure.
        IndexBlock(block, k);
        IndexLabels(block, 0, block);
        // Only procedures directly in the program block are visible to other files. All their
        // entries are listed, secondary ones too, and a name defined in two files keeps the entry
        // of the file given first, because emplace does not replace.
        for (NodeRefPEntry* e = block->GetSubBlocks()->First(); e; e = e->Next()) {
            auto* procedure = NodeIf<CpliProcedure>(e->GetItem());
            if (!procedure) continue;
            for (CSeqIterator it(procedure->GetBody()); it; ++it)
                if (auto* entry = As<CpliEntry>(*it))
                    externalEntries_.emplace(Upper(entry->GetEntryName().view()), entry);
        }
        IndexProcedures(block, k);
    }
    // Done after the loop over all files, because an old name may be taken only where none of them
    // defines it. The suffix goes through Upper like the names it is compared with.
    if (!renamedSuffix.empty()) AddRenamedEntries(Upper(String(renamedSuffix).view()));
}

// Each entry named with the suffix also answers to its old name, where no
// file defines that name itself.
void Interpreter::AddRenamedEntries(const std::string& suffix) {
    // The new names are gathered first, so the loop does not walk a map that it is growing. With
    // the suffix _NEW, the entry CALC_NEW also answers to CALC. A name that is nothing but the
    // suffix is left alone, as its old name would be empty.
    std::vector<std::pair<std::string, const CpliEntry*>> renamed;
    for (const auto& [name, entry] : externalEntries_)
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            renamed.emplace_back(name.substr(0, name.size() - suffix.size()), entry);
    for (const auto& [old, entry] : renamed) externalEntries_.emplace(old, entry);
}

Interpreter::~Interpreter() = default;

// Records for each outermost declaration the block that declares it. Members are entered through
// TopOf, and emplace makes the repeats harmless. LabelOf and LabelElement ask owners_ which
// activation they need.
void Interpreter::IndexBlock(const CpliBlock* block, std::size_t program) {
    if (NodeRefPList* declarations = block->GetSubDeclarations())
        for (NodeRefPEntry* e = declarations->First(); e; e = e->Next())
            if (auto* declare = NodeIf<CpliDeclare>(e->GetItem())) owners_.emplace(TopOf(declare), block);
    if (NodeRefPList* blocks = block->GetSubBlocks())
        for (NodeRefPEntry* e = blocks->First(); e; e = e->Next())
            if (auto* inner = NodeIf<CpliBlock>(e->GetItem())) IndexBlock(inner, program);
}

void Interpreter::IndexProcedures(const CpliBlock* block, std::size_t program) {
    // The key holds the file's number, so the same procedure name in two files stays apart. Within
    // one file the first one met wins, an outer procedure before those inside it. EntryConstant
    // uses this table only when no outermost entry has the name.
    for (NodeRefPEntry* e = block->GetSubBlocks() ? block->GetSubBlocks()->First() : nullptr; e; e = e->Next()) {
        auto* inner = NodeIf<CpliBlock>(e->GetItem());
        if (!inner) continue;
        if (auto* procedure = As<CpliProcedure>(inner))
            if (const CpliEntry* entry = procedure->GetMainEntry())
                internalEntries_.emplace(std::make_pair(program, Upper(entry->GetEntryName().view())), entry);
        IndexProcedures(inner, program);
    }
}

// The statements of label marks, and the elements of label arrays by the
// block whose array they are (the block the statement stands in).
void Interpreter::IndexLabels(const CNode* node, int depth, const CpliBlock* block) {
    if (!node) return;
    // The walk recurses once for each level of the tree. The limit turns a very deep program into
    // a message before the C++ stack runs out.
    if (depth > 4000) throw Unsupported("a program nested too deep");
    if (auto* statement = As<CpliStatement>(node))
        for (CSeqIterator it(statement->GetLabelMarks()); it; ++it) {
            // Maps the label mark to the statement it stands on. Declarations of labels lead to
            // the mark, while ExecBody and Do compare statements, so LabelledStatement needs this
            // step between them.
            labelled_[*it] = node;
            if (auto* label = As<CpliLabel>(*it); label && label->IsSubscripted())
                labelElements_[{block, Upper(label->GetLabelName().view()), label->SubscriptValue()}] = node;
        }
    // Changed only after the node's own labels are recorded: a label on a BEGIN or PROCEDURE
    // belongs to the block around it, not to the block it opens.
    if (auto* inner = As<CpliBlock>(node)) block = inner;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) IndexLabels(son->Get(), depth + 1, block);
}

// Falls back to the implementation itself when that is not a label mark, and gives null for a
// declaration that is not a control declaration. Callers that need a statement have to test for
// null.
const CNode* Interpreter::LabelledStatement(const CpliDeclare* declare) const {
    auto* control = As<CpliControlDeclare>(declare);
    const CNode* implementation = control ? control->GetImplementation() : nullptr;
    auto found = labelled_.find(implementation);
    return found != labelled_.end() ? found->second : implementation;
}

const CpliDeclare* Interpreter::TopOf(const CpliDeclare* declare) const {
    while (declare->GetParent()) declare = declare->GetParent();
    return declare;
}

void Interpreter::Run() {
    // The main procedure: the first with OPTIONS(MAIN), the first file's
    // first; else the first procedure of the first file.
    const CpliProcedure* main = nullptr;
    // The index goes along with the procedure because the file decides which program frame becomes
    // its environment and which name the messages show.
    std::size_t mainProgram = 0;
    for (std::size_t k = 0; k < sources_.size() && !main; ++k) {
        const CpliProgramBlock* block = sources_[k].program->GetProgramBlock();
        for (NodeRefPEntry* e = block ? block->GetSubBlocks()->First() : nullptr; e && !main; e = e->Next())
            if (auto* procedure = NodeIf<CpliProcedure>(e->GetItem()); procedure && procedure->Main)
                main = procedure, mainProgram = k;
    }
    for (std::size_t k = 0; k < sources_.size() && !main; ++k) {
        const CpliProgramBlock* block = sources_[k].program->GetProgramBlock();
        for (NodeRefPEntry* e = block ? block->GetSubBlocks()->First() : nullptr; e && !main; e = e->Next())
            if (auto* procedure = NodeIf<CpliProcedure>(e->GetItem())) main = procedure, mainProgram = k;
    }
    if (!main) throw NothingRan(sources_.front().name + ": no procedure to run");
    // Sized before anything runs: Invoke sets filesRun_ by index, and a function called from a
    // declaration in the Prepare loop below already gets there.
    filesRun_.assign(sources_.size(), false);
    // All program frames exist before the first one is prepared. An extent or INITIAL value in one
    // file may call an entry of another, and EntryConstant takes that entry's environment from
    // programFrames_.
    for (std::size_t k = 0; k < sources_.size(); ++k) {
        auto frame = std::make_shared<Frame>();
        frame->block = sources_[k].program->GetProgramBlock();
        frame->program = k;
        programFrames_.push_back(frame);
    }
    for (auto& frame : programFrames_) Prepare(*frame);
    // Set only after the Prepare loop. A function called from a declaration there also has a
    // program frame as its caller, and Invoke would otherwise take its return for the end of the
    // main procedure.
    mainCaller_ = programFrames_[mainProgram].get();
    try {
        EntryValue callee{main->GetMainEntry(), programFrames_[mainProgram]};
        // The null argument list tells Invoke that there was none, so a main procedure with
        // parameters is not refused; Argument gives each of them an empty character string as its
        // value.
        Invoke(callee, nullptr, *programFrames_[mainProgram]);
    } catch (const StopRun&) {
    } catch (const GotoOut&) {
        throw Outside(sources_[mainProgram].name + ": a GO TO out of the main procedure");
    } catch (const Unsupported& fault) {
        // Entering the main procedure is no statement of the program: its
        // PROCEDURE statement is what the message names.
        throw Outside(Where(main, *programFrames_[mainProgram]) + ": " + fault.what() +
                      " in: the PROCEDURE statement of the main procedure");
    }
}

// ------------------------------------------------------------ activations

std::shared_ptr<Frame> Interpreter::Enter(const CpliBlock* block, std::shared_ptr<Frame> parent, Frame* caller) {
    // A frame has two links. The parent is the activation of the block around this one and serves
    // to look up names; the caller is where control came from and serves to find ON-units. For a
    // recursive or entry-variable call they differ.
    auto frame = std::make_shared<Frame>();
    frame->block = block;
    frame->caller = caller;
    // Reads parent before the move below empties it. Without a parent the file is the caller's,
    // and without either it is the first.
    frame->program = parent ? parent->program : caller ? caller->program : 0;
    frame->parent = std::move(parent);
    return frame;
}

// Makes the storage of a block at its entry, in declaration order, so that extents and INITIAL
// values can use what was declared before. Invoke must bind the arguments first: a declaration
// that already has a binding is left as it is.
void Interpreter::Prepare(Frame& frame) {
    NodeRefPList* declarations = frame.block ? frame.block->GetSubDeclarations() : nullptr;
    auto* procedure = As<CpliProcedure>(frame.block);
    for (NodeRefPEntry* e = declarations ? declarations->First() : nullptr; e; e = e->Next()) {
        auto* declare = NodeIf<CpliVarDeclare>(e->GetItem());
        if (!declare || declare->GetParent() || frame.bindings.count(declare)) continue;
        // A parameter of an entry that was not the one called gets no binding. A reference to it
        // then ends in Global, which reports it instead of reading storage that nobody passed.
        if (procedure && IsParameterOf(declare, procedure)) continue;
        if (declare->external || declare->storage == CpliVarDeclare::sSTATIC ||
            declare->storage == CpliVarDeclare::sCONTROLLED || declare->storage == CpliVarDeclare::sPARAMETER)
            continue;  // made at their first reference
        Binding binding;
        // MakeShape adds each REFER object it meets to this list, so it has to be empty before the
        // call for the test below to speak of this declaration alone.
        referObjects_.clear();
        try {
            binding.shape = MakeShape(declare, frame, nullptr);
        } catch (const Unsupported&) {
            // No binding is made, so the block can still run; only a statement that refers to the
            // variable fails, when Lookup finds nothing and Global refuses it.
            continue;  // a FILE, AREA or EVENT variable: its references are outside the subset
        }
        binding.refer = !referObjects_.empty();
        if (binding.refer && declare->storage != CpliVarDeclare::sBASED)
            throw Outside(Where(declare, frame) + ": REFER extents of storage that is not BASED in the declaration of " +
                          Upper(declare->Repr.view()));
        if (declare->storage == CpliVarDeclare::sBASED) {
            // BASED and DEFINED variables get their layout here but no address. Resolve works out
            // the address at each reference, since the pointer or the base may have changed by
            // then.
            binding.based = true;
        } else if (declare->storage == CpliVarDeclare::sDEFINED) {
            binding.defined = true;
        } else {
            binding.address = memory_.Allocate(binding.shape->Size());
            // Bound before the INITIAL items are evaluated, so that an item that names this
            // variable finds it through Lookup.
            frame.bindings[declare] = binding;
            try {
                Initialize(*binding.shape, binding.address, frame);
            } catch (const Unsupported& fault) {
                // Declarations run outside any statement: the message names the declaration.
                throw Outside(Where(declare, frame) + ": " + fault.what() + " in the declaration of " +
                              Upper(declare->Repr.view()));
            }
            continue;
        }
        frame.bindings[declare] = binding;
    }
}

// Builds the layout of a declaration with its extents evaluated in the given frame. The star shape
// is the argument's, from which "*" extents are taken; it is null where there is no argument.
// Strings take their length the same way as arrays their bounds.
std::unique_ptr<Shape> Interpreter::MakeShape(const CpliDeclare* declare, Frame& frame, const Shape* star) {
    auto shape = std::make_unique<Shape>();
    shape->declare = declare;
    const CpliConstructor* constructor = declare->GetTypeConstructor();
    const auto bound = [&](const CpliBound* b, long fallback, auto fromStar) -> long {
        const CNode* expression = b ? b->GetBound() : nullptr;
        if (!expression) return fallback;
        // A REFER extent is its object's value in the storage laid out
        // (ShapeInStorage); without storage, the allocation's extent.
        if (const CNode* refer = b->GetReferTo()) {
            const CpliDeclare* object = DeclareOf(refer);
            if (!object) throw Unsupported("a REFER object that is not a name");
            // With values at hand, the extent is the one read from storage and the allocation
            // expression is not evaluated. Otherwise the object is noted for the caller and the
            // code goes on to that expression.
            if (referValues_)
                if (auto found = referValues_->find(object); found != referValues_->end()) return found->second;
            referObjects_.push_back(object);
        }
        if (As<CpliAsterisk>(expression)) {
            if (!star) throw Unsupported("a \"*\" extent with nothing to take it from");
            // Called only for a "*", after the test for a star shape. The callers' lambdas
            // dereference star without a test of their own and rely on this.
            return fromStar();
        }
        // Evaluated anew for each layout, so the extents of automatic storage may differ from one
        // activation to the next.
        return Eval(expression, frame).AsInteger();
    };
    if (auto* array = As<CpliArrayConstructor>(constructor)) {
        std::size_t k = 0;
        // The dimension's number k pairs it with the argument's. A parameter A(*) given an array
        // with bounds 0:9 becomes 0:9 itself, ten elements, while a declared A(9) is 1:9.
        for (CSeqIterator it(array->GetDimensions()); it; ++it, ++k) {
            auto* dimension = As<CpliDimension>(*it);
            Dimension d;
            const auto fromStar = [&](bool lower) {
                if (k >= star->dims.size()) throw Unsupported("a \"*\" dimension of an argument without one");
                return lower ? star->dims[k].lower : star->dims[k].upper;
            };
            d.upper = bound(dimension->GetUpperBound(), 0, [&] { return fromStar(false); });
            d.lower = dimension->GetLowerBound() ? bound(dimension->GetLowerBound(), 1, [&] { return fromStar(true); })
                                                 : 1;
            // A "*" extent takes both bounds from the argument (the model
            // gives the dimension a lower bound of 1 all the same).
            const CpliBound* upper = dimension->GetUpperBound();
            // Runs after d.lower was set above and replaces it. Without it, an argument with
            // bounds 0:9 would appear as 1:9 and a subscript of 0 would be refused.
            if (As<CpliAsterisk>(upper ? upper->GetBound() : nullptr)) d.lower = fromStar(true);
            shape->dims.push_back(d);
        }
        // Below the dimensions lies the type of one element. Structure and string are both looked
        // for there, so an array of structures and a plain structure take the same path from here
        // on.
        constructor = array->GetItem();
    }
    if (auto* structure = As<CpliStructureConstructor>(constructor)) {
        if (structure->GetLike()) throw Unsupported("LIKE");
        shape->isUnion = declare->isunion;
        std::size_t k = 0;
        for (CSeqIterator it(structure->GetFields()); it; ++it, ++k) {
            auto* member = As<CpliDeclare>(*it);
            if (!member) continue;
            // Members are paired with the argument's by position, not by name, so a parameter's
            // structure can take its "*" extents from one declared with other names.
            const Shape* memberStar = star && k < star->members.size() ? star->members[k].get() : nullptr;
            shape->members.push_back(MakeShape(member, frame, memberStar));
        }
        // Only the outermost declaration is laid out, once the extents of all its members are
        // known. A member returns from its own MakeShape before that, and its offset must not be
        // used yet.
        if (!declare->GetParent()) shape->Lay();
        return shape;
    }
    CType* type = declare->Type.Get();
    if (auto* arrayType = NodeIf<CpliArray>(type)) type = arrayType->Item.Get();
    shape->scalar = ScalarOf(type);
    if (shape->scalar.kind == Scalar::None)
        throw Unsupported("the declaration of " + Upper(declare->Repr.view()) + " (a type the run does not store)");
    // The declared length replaces the one from the type, because it may be an expression that has
    // a value only now. If the constructor gives no bound, the type's length stays.
    if (auto* string = As<CpliStringConstructor>(constructor); string && shape->scalar.IsString())
        shape->scalar.length = int(bound(string->GetBound(), shape->scalar.length, [&] {
            return long(star->scalar.length);
        }));
    // A negative length means that neither the type nor the bound gave one. It comes from the
    // argument then, and must be settled before Lay computes sizes.
    if (shape->scalar.IsString() && shape->scalar.length < 0) {
        if (!star) throw Unsupported("a string of no known length");
        shape->scalar.length = star->scalar.length;
    }
    if (!declare->GetParent()) shape->Lay();
    return shape;
}

namespace {

// Where a member of a layout lies from the start of its outermost
// structure (the first element of each array on the way).
const Shape* FindMember(const Shape& shape, const CpliDeclare* member, std::size_t base, std::size_t* offset) {
    // Depth first, with the offsets added up on the way: a member at 4 in a structure at 8 of the
    // outermost one is found at 12. Null means that the declaration is no part of this layout, and
    // offset is then untouched.
    if (shape.declare == member) {
        *offset = base;
        return &shape;
    }
    for (const auto& inner : shape.members)
        if (const Shape* found = FindMember(*inner, member, base + inner->offset, offset)) return found;
    return nullptr;
}

}  // namespace

// Lays the structure out twice. Take N and A(M REFER(N)) with M = 10 while the storage holds N =
// 3: the first layout, with ten elements, serves only to find N, and the second gives A its three.
std::shared_ptr<Shape> Interpreter::ShapeInStorage(const CpliDeclare* top, Address at, Frame& frame) {
    // The allocation's layout places the REFER objects, which precede
    // what their values size.
    referObjects_.clear();
    const std::unique_ptr<Shape> allocated = MakeShape(top, frame, nullptr);
    std::unordered_map<const CpliDeclare*, long> values;
    for (const CpliDeclare* object : std::vector<const CpliDeclare*>(referObjects_)) {
        std::size_t offset = 0;
        const Shape* found = FindMember(*allocated, object, 0, &offset);
        // A structure has no single value that could serve as an extent, and an object outside
        // this layout has no offset to load from.
        if (!found || found->IsStructure()) throw Unsupported("a REFER object that is not a scalar member");
        values[object] = memory_.Load(Address{at.block, std::uint32_t(at.offset + offset)}, found->scalar).AsInteger();
    }
    // A bound's expression may lay out other REFER data meanwhile.
    const auto* outer = referValues_;
    // The map is a local of this call, so the old pointer has to come back on both ways out, the
    // exception included. Otherwise the next MakeShape would read a map that no longer exists.
    referValues_ = &values;
    std::shared_ptr<Shape> laid;
    try {
        laid = MakeShape(top, frame, nullptr);
    } catch (...) {
        referValues_ = outer;
        throw;
    }
    referValues_ = outer;
    return laid;
}

// Stores the INITIAL values of one layout at the given address. A structure has none of its own;
// it hands each of its elements and members on, so that an INITIAL list starts afresh in each
// element of an array of structures.
void Interpreter::Initialize(const Shape& shape, Address at, Frame& frame) {
    std::size_t elements = 1;
    for (const Dimension& d : shape.dims) elements *= std::size_t(d.Extent());
    const auto element = [&](std::size_t k) {
        return Address{at.block, std::uint32_t(at.offset + k * shape.elementSize)};
    };
    if (shape.IsStructure()) {
        for (std::size_t k = 0; k < elements; ++k)
            for (const auto& member : shape.members)
                Initialize(*member, Address{at.block, std::uint32_t(element(k).offset + member->offset)}, frame);
        return;
    }
    const CpliConstructor* constructor = shape.declare->GetTypeConstructor();
    const CSequence* initial = constructor ? constructor->GetInitial() : nullptr;
    // The INITIAL list of an array may hang on the constructor of its item instead of its own;
    // both places are tried, the array's first.
    if (auto* array = As<CpliArrayConstructor>(constructor); array && !initial && array->GetItem())
        initial = array->GetItem()->GetInitial();
    if (constructor && constructor->GetInitialCall()) throw Unsupported("INITIAL CALL");
    if (!initial) return;
    // The number of the next element to fill, shared by all nested items of the list. For A(5)
    // INITIAL((2)(7, *), 9) the repetition sets elements 0 and 2 and skips 1 and 3, and the 9
    // lands in element 4.
    std::size_t next = 0;
    std::vector<const CNode*> pending;
    const std::function<void(const CNode*)> place = [&](const CNode* item) {
        // Items beyond the last element are not evaluated, and the repetition below stops as soon
        // as the array is full, so that a large count costs no more than the array has elements.
        if (next >= elements) return;
        if (auto* repeated = As<CpliDuplicate>(item)) {
            const long count = Eval(repeated->GetCount(), frame).AsInteger();
            for (long n = 0; n < count && next < elements; ++n)
                for (CSeqIterator it(repeated->GetItems()); it; ++it) place(*it);
            return;
        }
        if (As<CpliAsterisk>(item)) {
            // A "*" leaves its element as the storage came from Allocate, but it takes up a place;
            // without the step the later values would all move forward.
            ++next;
            return;
        }
        memory_.Store(element(next++), shape.scalar, Eval(item, frame));
    };
    for (CSeqIterator it(initial); it; ++it) place(*it);
}

// Follows the parents, not the callers. In a recursion this gives the activation in which the code
// at hand is nested, which need not be the newest one of that block. Null means that no enclosing
// activation runs the block.
Frame* Interpreter::FrameOf(const CpliBlock* block, Frame& frame) {
    for (Frame* f = &frame; f; f = f->parent.get())
        if (f->block == block) return f;
    return nullptr;
}

// The owner is set only when a binding is found. Resolve needs it because locators and bases
// written in a declaration are to be evaluated in the activation that declared them.
Binding* Interpreter::Lookup(const CpliDeclare* top, Frame& frame, Frame** owner) {
    for (Frame* f = &frame; f; f = f->parent.get()) {
        auto found = f->bindings.find(top);
        if (found != f->bindings.end()) {
            *owner = f;
            return &found->second;
        }
    }
    return nullptr;
}

// STATIC and EXTERNAL storage, made once at its first reference.
Binding& Interpreter::Global(const CpliDeclare* top, Frame& frame) {
    // Reached when no enclosing frame has a binding. Anything other than STATIC or EXTERNAL is an
    // error here, such as a parameter that this call did not pass.
    auto* declare = As<CpliVarDeclare>(top);
    if (!declare || (!declare->external && declare->storage != CpliVarDeclare::sSTATIC))
        throw Unsupported("storage of " + Upper(top->Repr.view()) + " (CONTROLLED, or a parameter not passed)");
    if (declare->storage == CpliVarDeclare::sBASED || declare->storage == CpliVarDeclare::sDEFINED)
        throw Unsupported("EXTERNAL BASED or DEFINED storage");
    const std::string name = Upper(top->Repr.view());
    // EXTERNAL storage is found by its name, so that declarations in several blocks or files share
    // it, with the layout of the one referred to first. STATIC storage is keyed by the declaration
    // itself.
    if (declare->external)
        if (auto found = externals_.find(name); found != externals_.end()) return found->second;
    if (auto found = statics_.find(top); found != statics_.end()) return found->second;
    Binding binding;
    binding.shape = MakeShape(top, frame, nullptr);
    binding.address = memory_.Allocate(binding.shape->Size());
    // Entered in its table before Initialize runs. An INITIAL item that refers to the same
    // variable then finds this storage instead of making it a second time without end.
    Binding& stored = declare->external ? externals_[name] : statics_[top];
    stored = binding;
    Initialize(*binding.shape, binding.address, frame);
    return stored;
}

// ------------------------------------------------------------ references

Ref Interpreter::Resolve(const CNode* reference, Frame& frame) {
    // Turns a reference into an address and a layout in three steps: find where the outermost
    // variable begins, go down the structure adding member offsets, and at each level with
    // dimensions use up that level's subscripts.
    Value locator;
    bool located = false;
    if (auto* qualified = As<CpliLocator>(reference)) {
        locator = Eval(qualified->GetLeftPart(), frame);
        located = true;
        reference = qualified->GetRightPart();
    }
    std::vector<const CNode*> subscripts;
    const CpliVar* name = CollectSubscripts(reference, subscripts);
    const CpliDeclare* declare = name->GetDeclare();
    if (!IsVariable(declare)) throw Unsupported("a reference to " + Upper(declare->Repr.view()) + " as storage");
    const CpliDeclare* top = TopOf(declare);
    Frame* owner = &frame;
    Binding* binding = Lookup(top, frame, &owner);
    if (!binding) binding = &Global(top, frame);
    Ref ref;
    ref.address = binding->address;
    // A locator written in the reference takes precedence; the one in the declaration is consulted
    // only without it. The address in the binding is unused in both cases.
    if (located || binding->based) {
        if (!located) {
            const CNode* based = As<CpliVarDeclare>(top)->GetBased();
            if (!based) throw Unsupported("a BASED variable without a locator");
            // Evaluated in the frame that owns the declaration. A procedure that has another
            // variable of the pointer's name would otherwise follow its own pointer.
            locator = Eval(based, *owner);
        }
        if (locator.kind != Scalar::Pointer) throw Unsupported("a locator that is not a POINTER");
        ref.address = locator.address;
    } else if (binding->defined) {
        const CpliDefined* defined = As<CpliVarDeclare>(top)->GetDefined();
        const Ref base = Resolve(defined->GetVariable(), *owner);
        ref.address = base.address;
        if (defined->GetPosition()) {
            if (base.shape->scalar.kind != Scalar::Char) throw Unsupported("POSITION on a base that is not CHARACTER");
            // Positions count from 1, and a VARYING base adds 2 for the length in front of its
            // characters. POSITION(3) adds 2 on a fixed-length string and 4 on a VARYING one.
            ref.address.offset += std::uint32_t(Eval(defined->GetPosition(), *owner).AsInteger() - 1 +
                                                (base.shape->scalar.varying ? 2 : 0));
        }
    }
    // The path from the top-level declaration down to the member named.
    std::vector<const CpliDeclare*> path;
    for (const CpliDeclare* d = declare; d; d = d->GetParent()) path.push_back(d);
    std::reverse(path.begin(), path.end());
    const Shape* shape = binding->shape.get();
    if (binding->refer) {
        // This layout belongs to no binding, so the reference has to keep it alive: ref.shape will
        // point into it.
        ref.keep = ShapeInStorage(top, ref.address, *owner);
        shape = ref.keep.get();
    }
    // Counts the subscripts spent so far, over all levels. With S(3) that holds A(4), the
    // reference S(2).A spends one at S and finds none left at A, so it means the whole of A in the
    // second element.
    std::size_t used = 0;
    bool whole = false;
    for (std::size_t level = 0; level < path.size(); ++level) {
        if (level > 0) {
            const Shape* member = nullptr;
            for (const auto& m : shape->members)
                if (m->declare == path[level]) member = m.get();
            if (!member) {  // a parameter's shape made from another declaration: by position
                auto* structure = As<CpliStructureConstructor>(path[level - 1]->GetTypeConstructor());
                if (auto* array = As<CpliArrayConstructor>(path[level - 1]->GetTypeConstructor()))
                    structure = As<CpliStructureConstructor>(array->GetItem());
                std::size_t k = 0;
                for (CSeqIterator it(structure ? structure->GetFields() : nullptr); it; ++it, ++k)
                    if (*it == path[level] && k < shape->members.size()) member = shape->members[k].get();
            }
            if (!member) throw Unsupported("a member the storage does not hold");
            ref.address.offset += std::uint32_t(member->offset);
            shape = member;
        }
        if (shape->dims.empty()) continue;
        // Missing subscripts are accepted only at the last level and only if none is left. In S.A
        // for an array S the storage wanted is not one contiguous piece, which a Ref with one
        // address cannot express.
        if (used + shape->dims.size() > subscripts.size()) {
            if (used == subscripts.size() && level + 1 == path.size()) {
                whole = true;
                continue;
            }
            throw Unsupported("an array cross-section");
        }
        std::size_t stride = shape->elementSize, index = 0;
        std::vector<std::size_t> strides(shape->dims.size());
        // From the last dimension to the first, as the last subscript varies fastest. Bounds (1:2,
        // 1:3) with elements of 4 bytes give strides of 12 and 4, so the element (2, 3) lies 12 +
        // 8 = 20 bytes in.
        for (std::size_t k = shape->dims.size(); k-- > 0;) {
            strides[k] = stride;
            stride *= std::size_t(shape->dims[k].Extent());
        }
        for (std::size_t k = 0; k < shape->dims.size(); ++k) {
            const long value = Eval(subscripts[used++], frame).AsInteger();
            const Dimension& d = shape->dims[k];
            // Tested before the difference is made unsigned; a value below the lower bound would
            // turn into a huge index.
            if (value < d.lower || value > d.upper) throw Unsupported("a subscript out of its bounds (SUBSCRIPTRANGE)");
            index += std::size_t(value - d.lower) * strides[k];
        }
        ref.address.offset += std::uint32_t(index);
    }
    if (used != subscripts.size()) throw Unsupported("more subscripts than dimensions");
    ref.shape = shape;
    // False when an array is meant as a whole. The dimensions of ref.shape count only then; for a
    // single element they are still in the shape and must be ignored, as LeavesOf and Argument do.
    ref.element = !whole;
    return ref;
}

// Appends the scalars below a layout, one array element after another: two elements of a structure
// with A and B give A, B, A, B. Assign pairs two such lists by position, so the order must be the
// same for all layouts.
void Interpreter::Leaves(const Shape& shape, Address at, std::vector<std::pair<Address, const Shape*>>& out) const {
    std::size_t elements = 1;
    for (const Dimension& d : shape.dims) elements *= std::size_t(d.Extent());
    for (std::size_t k = 0; k < elements; ++k) {
        const Address element{at.block, std::uint32_t(at.offset + k * shape.elementSize)};
        if (!shape.IsStructure()) {
            out.emplace_back(element, &shape);
            continue;
        }
        for (const auto& member : shape.members)
            Leaves(*member, Address{element.block, std::uint32_t(element.offset + member->offset)}, out);
    }
}

// The scalars of an aggregate reference in storage order: an element of an
// array of structures is one structure, a whole array all its elements.
std::vector<std::pair<Address, const Shape*>> Interpreter::LeavesOf(const Ref& ref) {
    std::vector<std::pair<Address, const Shape*>> leaves;
    if (!ref.element) {
        Leaves(*ref.shape, ref.address, leaves);
        return leaves;
    }
    // Without its dimensions, the copy describes the one element that the address already points
    // to. The shape itself cannot be changed, as the binding uses it for other references.
    const std::unique_ptr<Shape> element = ref.shape->Clone();
    element->dims.clear();
    Leaves(*element, ref.address, leaves);
    // The leaves of the copy stand for those of the reference's own shape.
    std::vector<std::pair<Address, const Shape*>> own;
    Leaves(*ref.shape, ref.address, own);
    // The copy is gone when the function returns, so pointers into it must not get out. Leaf k of
    // the single element matches leaf k of the array's first element; only the shapes are taken
    // from there, the addresses stay.
    for (std::size_t k = 0; k < leaves.size(); ++k) leaves[k].second = own[k].second;
    return leaves;
}

// ------------------------------------------------------------ statements

std::string Interpreter::Where(const CNode* node, const Frame& frame) const {
    const FileCoordinate at = node->NodeStart();
    const std::string file = frame.program < sources_.size() ? sources_[frame.program].name : "-";
    // The model counts lines and columns from 0, messages from 1.
    return file + ":" + std::to_string(at.Line() + 1) + ":" + std::to_string(at.Column() + 1);
}

Flow Interpreter::Exec(const CNode* statement, Frame& frame) {
    // Counts nested statements as well: an IF and its THEN statement are two steps. A budget of
    // 100 lets the hundredth statement run and stops at the next, which also ends a program that
    // loops forever.
    if (++steps_ > budget_) throw BudgetSpent("the run took more than " + std::to_string(budget_) + " statements");
    // A mark below iFamily wraps round to a very large number in the unsigned type, so the single
    // comparison below refuses marks on both sides of the table.
    const std::size_t kind = std::size_t(statement->Mark() - CpliNode::iFamily);
    const StatementFn handler = kind < statements_.size() ? statements_[kind] : nullptr;
    try {
        if (!handler) throw Unsupported("the statement");
        return (this->*handler)(static_cast<const CpliStatement*>(statement), frame);
    } catch (const GotoOut& out) {
        // The jump becomes an ordinary flow again at the statement that contained the call. From
        // here the ExecBody calls around it look for the target as if the GO TO stood in this
        // statement.
        return out.flow;
    } catch (const Unsupported& fault) {
        std::string summary = const_cast<CNode*>(statement)->Info().ToConstChar();
        std::replace(summary.begin(), summary.end(), '\n', ' ');
        // Collapses runs of blanks after the line breaks have become blanks, so that the statement
        // fits into a message of one line.
        summary.erase(std::unique(summary.begin(), summary.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                      summary.end());
        throw Outside(Where(statement, frame) + ": " + fault.what() + " in: " + summary);
    }
}

// Runs a list of statements, from start if one is given. A GO TO to a statement of this list
// restarts the scan there, so a loop built from GO TO adds no C++ stack frames. The start must
// stand in the list, or nothing would run.
Flow Interpreter::ExecBody(const CSequence* body, Frame& frame, const CNode* start) {
    const CNode* resume = start;
    for (;;) {
        bool restart = false;
        const CNode* leftGroup = nullptr;
        for (CSeqIterator it(body); it; ++it) {
            const CNode* statement = *it;
            if (resume) {
                if (statement != resume) continue;
                resume = nullptr;
            }
            // For DO I = 1 TO 3, 7 TO 9 the model has two DO statements in a row. A LEAVE in the
            // first must also skip the second, which would otherwise run as a group of its own.
            if (leftGroup) {  // the further specifications of a DO left by LEAVE share its statements
                auto* group = As<CpliDo>(statement);
                if (group && OneDo(group, As<CpliDo>(leftGroup))) continue;
                leftGroup = nullptr;
            }
            const Flow flow = Exec(statement, frame);
            if (flow.kind == Flow::Next) continue;
            if (flow.kind == Flow::LeftGroup) {
                leftGroup = flow.target;
                continue;
            }
            // The activation is compared as well as the statement, since a recursive procedure has
            // the same statements in several activations. A target that is not directly in this
            // list goes back to the caller, where the next list outward tries it.
            if (flow.kind == Flow::Goto && flow.frame == &frame && Contains(body, flow.target)) {
                resume = flow.target;
                restart = true;
                break;
            }
            return flow;
        }
        if (!restart) return {};
    }
}

Flow Interpreter::Assignment(const CpliStatement* statement, Frame& frame) {
    auto* assignment = static_cast<const CpliAssignment*>(statement);
    if (assignment->by_name) throw Unsupported("BY NAME");
    // Tried before Resolve, since a pseudovariable is a destination that is not itself a reference
    // to storage. True means that the assignment is done.
    if (assignment->Operation == CpliBinaryOp::Nop &&
        AssignPseudovariable(assignment->GetDest(), assignment->GetSrc(), frame))
        return {};
    const Ref target = Resolve(assignment->GetDest(), frame);
    if (assignment->Operation != CpliBinaryOp::Nop) {
        if (!target.element || target.shape->IsStructure()) throw Unsupported("a compound assignment to an aggregate");
        // The old value is loaded before the right side is evaluated, so a function on the right
        // that changes the target does not alter the left operand.
        const Value left = memory_.Load(target.address, target.shape->scalar);
        const Value right = Eval(assignment->GetSrc(), frame);
        memory_.Store(target.address, target.shape->scalar,
                      Binary(assignment->Operation, left, right, target.shape->scalar));
        return {};
    }
    Assign(target, assignment->GetSrc(), frame);
    return {};
}

void Interpreter::Assign(const Ref& target, const CNode* source, Frame& frame) {
    if (target.element && !target.shape->IsStructure()) {
        memory_.Store(target.address, target.shape->scalar, Eval(source, frame));
        return;
    }
    // An aggregate is assigned leaf by leaf. There are two cases: a source that is an aggregate
    // too, paired by position, and a single value that goes to all leaves.
    const std::vector<std::pair<Address, const Shape*>> into = LeavesOf(target);
    const CNode* from = source;
    while (As<CpliCast>(from)) from = As<CpliCast>(from)->GetSource();
    if (IsStorageReference(from)) {
        const Ref whole = Resolve(from, frame);
        if (!whole.element || whole.shape->IsStructure()) {
            const std::vector<std::pair<Address, const Shape*>> leaves = LeavesOf(whole);
            // Only the number of scalars is compared, not names or nesting: a structure of two
            // scalars can be assigned from an array of two elements.
            if (leaves.size() != into.size()) throw Unsupported("an aggregate assigned from one of another shape");
            std::vector<Value> values;
            // All values are loaded before the first is stored. Source and target may overlap,
            // through BASED or DEFINED storage for instance, and a store in between would change
            // what is still to be read.
            for (const auto& [at, leaf] : leaves) values.push_back(memory_.Load(at, leaf->scalar));
            for (std::size_t k = 0; k < into.size(); ++k) memory_.Store(into[k].first, into[k].second->scalar, values[k]);
            return;
        }
    }
    // Evaluated once for all leaves, so a function in the source is called a single time. The
    // casts are kept here, unlike in the test above.
    const Value value = Eval(source, frame);
    for (const auto& [at, leaf] : into) memory_.Store(at, leaf->scalar, value);
}

Flow Interpreter::If(const CpliStatement* statement, Frame& frame) {
    auto* branch = static_cast<const CpliIf*>(statement);
    if (Eval(branch->GetCondition(), frame).IsTrue()) return Exec(branch->GetThen(), frame);
    if (branch->GetElse()) return Exec(branch->GetElse(), frame);
    return {};
}

Flow Interpreter::Do(const CpliStatement* statement, Frame& frame) {
    auto* group = static_cast<const CpliDo*>(statement);
    const Flow flow = Iterations(group, frame);
    // A LEAVE without a label, or with this group's, ends here. It becomes LeftGroup instead of
    // Next so that ExecBody can recognise and skip the other specifications of the same DO.
    if (flow.kind == Flow::Leave && (!flow.target || flow.target == group)) return Flow{Flow::LeftGroup, group};
    return flow;
}

Flow Interpreter::Iterations(const CpliDo* group, Frame& frame) {
    const CpliDoHeader* header = group->GetHeader();
    const CSequence* body = group->GetBody();
    // One pass of the body: Next to go on, anything else ends the group.
    const auto pass = [&](bool& stop) {
        const Flow flow = ExecBody(body, frame);
        // An ITERATE meant for this loop becomes Next, so the caller goes on to UNTIL and the step
        // as after a full pass. One that names an outer group sets stop and travels on.
        if (flow.kind == Flow::Iterate && (!flow.target || flow.target == group)) return Flow{};
        if (flow.kind != Flow::Next) stop = true;
        return flow;
    };
    // A missing WHILE counts as true and a missing UNTIL as false, so the loops below need no
    // cases for them. WHILE is tested before the body, UNTIL after it.
    const auto holds = [&](const CNode* test) { return !test || Eval(test, frame).IsTrue(); };
    const auto until = [&] { return header->GetUntil() && Eval(header->GetUntil(), frame).IsTrue(); };
    bool stop = false;
    switch (header ? header->type : CpliDoHeader::dtSIMPLE) {
        case CpliDoHeader::dtSIMPLE: {  // not a loop: an ITERATE goes on to the loop around it
            if (!holds(header ? header->GetWhile() : nullptr)) return {};
            const Flow flow = ExecBody(body, frame);
            // Needs an explicit label: without one, the ITERATE is meant for a loop further out
            // and has to pass through.
            if (flow.kind == Flow::Iterate && flow.target == group) return {};
            return flow;
        }
        case CpliDoHeader::dtWHILE:
        case CpliDoHeader::dtINFINITE:
            for (;;) {
                if (!holds(header->GetWhile())) return {};
                Flow flow = pass(stop);
                if (stop) return flow;
                if (until()) return {};
            }
        case CpliDoHeader::dtFOR: break;
        default: throw Unsupported("a DO of a form the run does not know");
    }
    if (header->GetUpthru() || header->GetDownthru()) throw Unsupported("UPTHRU and DOWNTHRU");
    const CNode* iterator = header->GetIterator();
    Ref control = Resolve(iterator, frame);
    const Scalar scalar = control.shape->scalar;
    memory_.Store(control.address, scalar, Eval(header->GetInit(), frame));
    const bool hasTo = header->GetTo() != nullptr;
    const Value to = hasTo ? Eval(header->GetTo(), frame) : Value();
    // A TO without BY steps by 1. With neither of them, and no REPEAT, the loop makes one pass and
    // returns at the last branch below.
    const bool hasBy = header->GetBy() != nullptr || hasTo;
    const Value by = header->GetBy() ? Eval(header->GetBy(), frame) : Value::OfFixed(1);
    // The sign of BY chooses the direction of the test. A BY of zero counts as upward, so such a
    // loop ends only by WHILE, UNTIL or a jump unless it starts above TO.
    const bool down = by.AsDouble() < 0;
    for (;;) {
        // Resolved again for each pass, so the address follows a subscript or pointer in the
        // control reference that the body has changed.
        control = Resolve(iterator, frame);
        if (hasTo) {
            const int order = Compare(memory_.Load(control.address, scalar), to);
            if (down ? order < 0 : order > 0) return {};
        }
        if (!holds(header->GetWhile())) return {};
        Flow flow = pass(stop);
        if (stop) return flow;
        if (until()) return {};
        control = Resolve(iterator, frame);
        if (header->GetRepeat()) {
            memory_.Store(control.address, scalar, Eval(header->GetRepeat(), frame));
        } else if (hasBy) {
            const Value now = memory_.Load(control.address, scalar);
            memory_.Store(control.address, scalar, zvrun::Binary(CpliBinaryOp::Plus, now, by, scalar));
        } else {
            return {};
        }
    }
}

Flow Interpreter::Select(const CpliStatement* statement, Frame& frame) {
    auto* select = static_cast<const CpliSelect*>(statement);
    for (CSeqIterator it(select->GetWhens()); it; ++it) {
        auto* when = As<CpliWhen>(*it);
        if (!when) continue;
        // A WHEN without conditions is the OTHERWISE and is chosen as soon as it is reached. The
        // conditions of the others are tested in order up to the first that is true; later ones
        // are not evaluated.
        bool chosen = !when->GetConditions();
        for (CSeqIterator test(when->GetConditions()); test && !chosen; ++test) chosen = Eval(*test, frame).IsTrue();
        if (chosen) return when->GetStatement() ? Exec(when->GetStatement(), frame) : Flow{};
    }
    throw Unsupported("a SELECT with no WHEN chosen and no OTHERWISE");
}

Flow Interpreter::Call(const CpliStatement* statement, Frame& frame) {
    auto* call = static_cast<const CpliCallStatement*>(statement);
    if (call->GetEvent() || call->GetTask() || call->GetPriority()) throw Unsupported("CALL with TASK, EVENT or PRIORITY");
    const CNode* target = call->GetCall();
    if (As<CpliBuiltinSubroutine>(target)) return {};  // PLIRETC and its kind change nothing the run prints
    if (auto* reference = As<CpliCall>(target)) {
        Invoke(EntryOf(reference->GetValue(), frame), reference->GetArguments(), frame);
        return {};
    }
    // A target without an argument list passes null, which Invoke tells apart from an empty or
    // short list when it counts the arguments.
    Invoke(EntryOf(target, frame), nullptr, frame);
    return {};
}

Flow Interpreter::Return(const CpliStatement* statement, Frame& frame) {
    auto* ret = static_cast<const CpliReturn*>(statement);
    // A RETURN may stand in BEGIN blocks within the procedure. The value goes to the nearest
    // procedure's frame, where Invoke reads it, but it is evaluated in the current frame, whose
    // names the expression uses.
    Frame* procedure = &frame;
    while (procedure && !As<CpliProcedure>(procedure->block)) procedure = procedure->parent.get();
    if (ret->GetValue() && procedure) procedure->returned = Eval(ret->GetValue(), frame);
    return Flow{Flow::Return};
}

// Returns false for anything that is not an element of a label array, so that the callers go on to
// treat it as a normal reference. A name that is a label array but whose subscript no statement
// carries is an error.
bool Interpreter::LabelElement(const CNode* target, Frame& frame, LabelValue* element) {
    auto* slice = labelElements_.empty() ? nullptr : As<CpliSlice>(target);
    const CpliDeclare* declare = slice ? DeclareOf(slice->GetValue()) : nullptr;
    auto owner = declare ? owners_.find(TopOf(declare)) : owners_.end();
    if (owner == owners_.end()) return false;
    const std::string name = Upper(declare->Repr.view());
    // Any element of the block's array: the name is an array of label constants.
    const auto first = labelElements_.lower_bound({owner->second, name, std::numeric_limits<int>::min()});
    if (first == labelElements_.end() || std::get<0>(first->first) != owner->second || std::get<1>(first->first) != name)
        return false;
    std::vector<const CNode*> subscripts;
    for (CSeqIterator it(slice->GetArguments()); it; ++it) subscripts.push_back(*it);
    if (subscripts.size() != 1) throw Unsupported("a label array element without one subscript");
    const long subscript = Eval(subscripts.front(), frame).AsInteger();
    const auto found = labelElements_.find({owner->second, name, int(subscript)});
    if (found == labelElements_.end())
        throw Unsupported("the label " + name + "(" + std::to_string(subscript) + "), which no statement has");
    // The activation is fixed together with the statement, because the statement alone would not
    // tell which level of a recursion to return to.
    Frame* at = FrameOf(owner->second, frame);
    if (!at) throw Unsupported("a label whose block is not active");
    *element = LabelValue{found->second, at};
    return true;
}

Interpreter::LabelValue Interpreter::LabelOf(const CNode* target, Frame& frame) {
    // The forms are tried from the fixed to the variable: an element of a label array, a label
    // constant, then anything else, which has to evaluate to a label value.
    if (LabelValue element; LabelElement(target, frame, &element)) return element;
    if (const CpliDeclare* declare = DeclareOf(target); declare && As<CpliControlDeclare>(declare)) {
        const CNode* statement = LabelledStatement(declare);
        auto owner = owners_.find(TopOf(declare));
        Frame* at = owner == owners_.end() ? nullptr : FrameOf(owner->second, frame);
        if (!statement || !at) throw Unsupported("a label whose block is not active");
        return LabelValue{statement, at};
    }
    const Value value = Eval(target, frame);
    // Handles count from 1, so 0 marks a label variable that was not given a value, and handle n
    // is entry n - 1 of the table.
    if (value.kind != Scalar::Label || value.handle == 0 || value.handle > labels_.size())
        throw Unsupported("a GO TO through a label variable with no value");
    return labels_[value.handle - 1];
}

Flow Interpreter::Goto(const CpliStatement* statement, Frame& frame) {
    const LabelValue label = LabelOf(static_cast<const CpliGoto*>(statement)->GetLabel(), frame);
    return Flow{Flow::Goto, label.statement, label.frame};
}

Flow Interpreter::Leave(const CpliStatement* statement, Frame& frame) {
    const CNode* label = static_cast<const CpliLeave*>(statement)->GetLabel();
    const CpliDeclare* declare = label ? DeclareOf(label) : nullptr;
    (void)frame;
    // A null target means the nearest group, which Do accepts as its own. With a label, the target
    // is the labelled statement, since Do compares it with the group.
    return Flow{Flow::Leave, declare ? LabelledStatement(declare) : nullptr};
}

Flow Interpreter::Iterate(const CpliStatement* statement, Frame& frame) {
    const CNode* label = static_cast<const CpliIterate*>(statement)->GetLabel();
    const CpliDeclare* declare = label ? DeclareOf(label) : nullptr;
    (void)frame;
    return Flow{Flow::Iterate, declare ? LabelledStatement(declare) : nullptr};
}

Flow Interpreter::Stop(const CpliStatement*, Frame& frame) {
    Finish(frame);
    throw StopRun{};
}

// The FINISH unit established nearest in the calls runs before the program
// ends; however it ends (a GO TO out of it too), the program then ends. A
// STOP in the unit ends the program at once.
void Interpreter::Finish(Frame& frame) {
    // Finish is entered again when the FINISH unit itself stops the program. The flag is not
    // reset, so the unit runs at most once in a run.
    if (finishing_) return;
    finishing_ = true;
    bool handled = false;
    // The flow the unit gives back is dropped on purpose: the callers end the program next,
    // whichever way the unit ended.
    RunOnUnit("FINISH", frame, &handled);
}

Flow Interpreter::Begin(const CpliStatement* statement, Frame& frame) {
    auto* block = static_cast<const CpliBlock*>(statement);
    if (As<CpliProcedure>(block)) return {};
    // The surrounding activation is both parent and caller, as a BEGIN block is entered where it
    // stands. Its ON-units belong to the new frame and end with it.
    std::shared_ptr<Frame> inner = Enter(block, frame.shared_from_this(), &frame);
    inner->program = frame.program;
    Prepare(*inner);
    Flow flow = ExecBody(block->GetBody(), *inner);
    // ExecBody has already handled jumps to statements directly in this body. One that still names
    // this activation has its target deeper inside, and the frame is about to end, so no list
    // further out could resume it.
    if (flow.kind == Flow::Goto && flow.frame == inner.get()) throw Unsupported("a GO TO into a BEGIN block");
    return flow;
}

Flow Interpreter::On(const CpliStatement* statement, Frame& frame) {
    auto* on = static_cast<const CpliOn*>(statement);
    const std::string key = ConditionKey(on->GetCondition());
    // One activation holds at most one unit for a condition, so a second ON replaces the first.
    // Units of callers stay untouched and are in force again once this frame ends.
    std::erase_if(frame.onUnits, [&](const OnUnit& unit) { return unit.condition == key; });
    frame.onUnits.push_back(OnUnit{key, on->GetUnit()});
    return {};
}

Flow Interpreter::Revert(const CpliStatement* statement, Frame& frame) {
    const std::string key = ConditionKey(static_cast<const CpliRevert*>(statement)->GetCondition());
    // Removes only what this activation established. A unit for the same condition in a caller is
    // then the nearest one.
    std::erase_if(frame.onUnits, [&](const OnUnit& unit) { return unit.condition == key; });
    return {};
}

// The ON-unit established for `condition` nearest in the calls, run in
// the activation that established it.
Flow Interpreter::RunOnUnit(const std::string& condition, Frame& frame, bool* handled) {
    // Goes along the callers, not the parents: which unit is in force depends on who called whom,
    // not on where blocks stand in the text.
    for (Frame* f = &frame; f; f = f->caller) {
        for (const OnUnit& unit : f->onUnits) {
            if (unit.condition != condition) continue;
            *handled = true;
            // An established unit without a statement counts as handled and does nothing. It also
            // hides the units of the callers further out.
            if (!unit.unit) return {};
            // The frame has no block. Its parent is the establishing activation, so names in the
            // unit mean what they meant there; its caller is the signalling one, so a condition
            // raised in the unit is looked for from that point.
            std::shared_ptr<Frame> inner = Enter(nullptr, f->shared_from_this(), &frame);
            inner->program = f->program;
            Flow flow = Exec(unit.unit, *inner);
            // A RETURN ends only the unit, and the program goes on after the point of the signal.
            // Other flows, a GO TO above all, are passed on.
            if (flow.kind == Flow::Return) return {};
            return flow;
        }
    }
    *handled = false;
    return {};
}

Flow Interpreter::Signal(const CpliStatement* statement, Frame& frame) {
    const std::string key = ConditionKey(static_cast<const CpliSignal*>(statement)->GetCondition());
    bool handled = false;
    Flow flow = RunOnUnit(key, frame, &handled);
    // A unit left by GO TO cancels the rest of the SIGNAL. For ERROR this is what lets a program
    // carry on: without the early return it would end below.
    if (flow.kind != Flow::Next) return flow;
    if (key == "ERROR") {  // ends the program once its unit (if any) returns
        // The word is written only when no unit took the condition; a unit is left to write its
        // own text.
        if (!handled) out_.ListItem("ERROR");
        Finish(frame);
        throw StopRun{};
    }
    return {};
}

// ------------------------------------------------------------ PUT

// DISPLAY writes its message on a line of its own.
Flow Interpreter::Display(const CpliStatement* statement, Frame& frame) {
    auto* display = static_cast<const CpliDisplay*>(statement);
    if (display->GetReply() || display->GetEvent()) throw Unsupported("DISPLAY with REPLY");
    out_.Skip(1);
    out_.Text(Convert(Eval(display->GetMessage(), frame), Scalar{Scalar::Char}).text);
    out_.Skip(1);
    return {};
}

Flow Interpreter::Put(const CpliStatement* statement, Frame& frame) {
    auto* put = static_cast<const CpliPut*>(statement);
    if (put->GetStringClause()) throw Unsupported("PUT STRING");
    // The run's output has no pages or line numbers, so PAGE and LINE both become one new line,
    // and the value of LINE is not evaluated. They take effect before SKIP and before the data.
    if (put->page) out_.Skip(1);
    if (put->GetLine()) out_.Skip(1);
    if (put->skip) out_.Skip(put->GetSkip() ? Eval(put->GetSkip(), frame).AsInteger() : 1);
    switch (put->type) {
        case CpliPutGet::stLIST:
            for (CSeqIterator it(put->GetDataList()); it; ++it) PutItem(*it, frame);
            break;
        case CpliPutGet::stEDIT: PutEdit(put, frame); break;
        case CpliPutGet::stNONE: break;
        default: throw Unsupported("PUT DATA");
    }
    return {};
}

void Interpreter::PutItem(const CNode* item, Frame& frame) {
    if (As<CpliDoDuplicate>(item)) throw Unsupported("a repetitive item of a data list");
    if (IsStorageReference(item)) {
        const Ref ref = Resolve(item, frame);
        if (!ref.element || ref.shape->IsStructure()) {
            // An aggregate is written as its scalars in storage order, each as an item of its own.
            for (const auto& [at, leaf] : LeavesOf(ref)) out_.ListItem(ListText(memory_.Load(at, leaf->scalar)));
            return;
        }
    }
    out_.ListItem(ListText(Eval(item, frame)));
}

void Interpreter::PutEdit(const CpliStatement* statement, Frame& frame) {
    auto* put = static_cast<const CpliPut*>(statement);
    // The format list as single items, with repetitions written out. Counts are evaluated once,
    // before any output, so the loop over the data can step through the list and start again at
    // its end.
    std::vector<const CpliFormatItem*> formats;
    const std::function<void(const CNode*, long)> flatten = [&](const CNode* node, long times) {
        for (long n = 0; n < times; ++n) {
            if (auto* item = As<CpliFormatItem>(node)) formats.push_back(item);
            else if (auto* repeated = As<CpliDuplicate>(node)) {
                const long count = Eval(repeated->GetCount(), frame).AsInteger();
                for (CSeqIterator it(repeated->GetItems()); it; ++it) flatten(*it, count);
            } else throw Unsupported("a format item of a form the run does not know");
        }
    };
    for (CSeqIterator it(put->GetFormatList()); it; ++it) flatten(*it, 1);
    // The k-th parameter of an item, counted from 0, or the fallback if the item has fewer. It is
    // evaluated each time the item is used, so a width that is an expression follows its
    // variables.
    const auto parameter = [&](const CpliFormatItem* item, std::size_t k, long fallback) -> long {
        std::size_t n = 0;
        for (CSeqIterator it(item->GetParameters()); it; ++it, ++n)
            if (n == k) return Eval(*it, frame).AsInteger();
        return fallback;
    };
    // All data is evaluated before anything is written, so an expression that fails leaves no
    // partial output from this list.
    std::vector<Value> data;
    for (CSeqIterator it(put->GetDataList()); it; ++it) data.push_back(Eval(*it, frame));
    std::size_t next = 0;
    // Tells whether a value was written since the list was last begun. A list of X and SKIP items
    // alone would otherwise be repeated forever for the first value.
    bool progress = false;
    for (const Value& value : data) {
        for (;;) {
            if (formats.empty()) throw Unsupported("an EDIT list without data format items");
            // With F(3), X(1) and the values 7 and 8, F writes 7. For 8 the X writes a blank, the
            // list begins again, and F writes 8. Items after the one that took the last value are
            // not run.
            if (next == formats.size()) {
                if (!progress) throw Unsupported("an EDIT list without data format items");
                next = 0;
                progress = false;
            }
            const CpliFormatItem* item = formats[next++];
            switch (item->format) {
                // Control items use continue, which goes to the next format item with the same
                // value. Data items use break and reach the lines below the switch, which move on
                // to the next value.
                case CpliFormatItem::fX: out_.Text(std::string(std::size_t(parameter(item, 0, 1)), ' ')); continue;
                case CpliFormatItem::fSKIP: out_.Skip(parameter(item, 0, 1)); continue;
                case CpliFormatItem::fCOLUMN: out_.Column(parameter(item, 0, 1)); continue;
                case CpliFormatItem::fLINE:
                case CpliFormatItem::fPAGE: out_.Skip(1); continue;
                case CpliFormatItem::fA: {
                    std::string text = Convert(value, Scalar{Scalar::Char}).text;
                    // Without a width the text keeps its own length. With one it is cut or padded
                    // on the right: "ab" becomes "a" under A(1) and gets three blanks under A(5).
                    // A negative width counts as 0.
                    const long width = parameter(item, 0, long(text.size()));
                    text.resize(std::size_t(std::max(width, 0L)), ' ');
                    out_.Text(text);
                    break;
                }
                case CpliFormatItem::fF:
                    out_.Text(FixedFormat(value, int(parameter(item, 0, 1)), int(parameter(item, 1, 0))));
                    break;
                case CpliFormatItem::fB: {
                    std::string bits = Convert(value, Scalar{Scalar::Bit}).text;
                    const long width = parameter(item, 0, long(bits.size()));
                    bits.resize(std::size_t(std::max(width, 0L)), ' ');
                    out_.Text(bits);
                    break;
                }
                default: throw Unsupported("a format item the run does not write");
            }
            progress = true;
            break;
        }
    }
}

// ------------------------------------------------------------ expressions

Value Interpreter::Eval(const CNode* expression, Frame& frame) {
    if (!expression) throw Unsupported("a missing expression");
    // The same index as in Exec. There is no step count here; function calls in an expression are
    // counted through the statements they run.
    const std::size_t kind = std::size_t(expression->Mark() - CpliNode::iFamily);
    const ExpressionFn handler = kind < expressions_.size() ? expressions_[kind] : nullptr;
    if (!handler) throw Unsupported("an expression of a form the run does not know");
    return (this->*handler)(expression, frame);
}

Value Interpreter::Constant(const CNode* node, Frame&) {
    // Keyed by the node: a constant's text and type do not change during the run, so a loop
    // converts it only once.
    if (auto found = literals_.find(node); found != literals_.end()) return found->second;
    auto* constant = As<CpliConst>(node);
    Value value = Literal(constant->Value.view(), constant->ExprType.Get());
    literals_.emplace(node, value);
    return value;
}

Value Interpreter::Variable(const CNode* node, Frame& frame) {
    const CpliDeclare* declare = As<CpliVar>(node)->GetDeclare();
    if (IsVariable(declare)) return Reference(node, frame);
    // A named constant is evaluated through its value expression at each use.
    if (auto* named = As<CpliConstantDeclare>(declare)) return Eval(named->GetValue(), frame);
    if (auto* control = As<CpliControlDeclare>(declare)) {
        // A built-in function named without arguments is still a call, and Builtin gets the name
        // itself as its node.
        if (NodeIf<CpliBuiltin>(control->Type.Get())) return Builtin(node, frame);
        if (NodeIf<CpliLabelType>(control->Type.Get())) return Value::OfHandle(Scalar::Label, LabelHandle(LabelOf(node, frame)));
        // What is left is taken for an entry. The result is the entry as a value, not the result
        // of calling it.
        return Value::OfHandle(Scalar::Entry, EntryHandle(EntryConstant(declare, frame)));
    }
    throw Unsupported("a name the run cannot take the value of");
}

Value Interpreter::Reference(const CNode* node, Frame& frame) {
    // Comes before Resolve, which knows only storage: a label array is made of labelled statements
    // and would be refused there.
    if (LabelValue element; LabelElement(node, frame, &element))
        return Value::OfHandle(Scalar::Label, LabelHandle(element));
    const Ref ref = Resolve(node, frame);
    if (!ref.element || ref.shape->IsStructure()) throw Unsupported("an aggregate where one value is needed");
    return memory_.Load(ref.address, ref.shape->scalar);
}

Value Interpreter::Cast(const CNode* node, Frame& frame) {
    auto* cast = As<CpliCast>(node);
    const Value value = Eval(cast->GetSource(), frame);
    const Scalar target = ScalarOf(cast->ExprType.Get());
    // A cast to a type without a scalar form leaves the value as it is; Convert is only given
    // kinds that it can aim at.
    return target.kind == Scalar::None ? value : Convert(value, target);
}

Value Interpreter::BinaryOp(const CNode* node, Frame& frame) {
    auto* op = As<CpliBinaryOp>(node);
    // Both operands are evaluated, the left one first, for logical operators too. A function on
    // the right is called even if the left side already decides the result.
    const Value left = Eval(op->GetLeft(), frame);
    const Value right = Eval(op->GetRight(), frame);
    const Scalar result = ScalarOf(op->ExprType.Get());
    Value value = zvrun::Binary(op->Operation, left, right, result);
    // An arithmetic result is brought to the precision and scale the model gave the operation.
    // Strings and other kinds keep the form in which Binary returned them.
    return result.IsArithmetic() ? Convert(value, result) : value;
}

Value Interpreter::UnaryOp(const CNode* node, Frame& frame) {
    auto* op = As<CpliUnaryOp>(node);
    return zvrun::Unary(op->Operation, Eval(op->GetOperand(), frame));
}

Value Interpreter::PointerConstant(const CNode* node, Frame& frame) {
    auto* constant = As<CpliPointerConst>(node);
    // Takes the address that Resolve finds and loads nothing, so the reference may also be an
    // aggregate.
    if (constant->GetPtrExpr()) return Value::OfPointer(Resolve(constant->GetPtrExpr(), frame).address);
    return Value::OfPointer(Address{});
}

Value Interpreter::FunctionCall(const CNode* node, Frame& frame) {
    auto* call = As<CpliCall>(node);
    Value value = Invoke(EntryOf(call->GetValue(), frame), call->GetArguments(), frame);
    const Scalar result = ScalarOf(call->ExprType.Get());
    // Invoke returns the frame's value, which keeps the kind None if the procedure ended without a
    // RETURN that has an expression. A CALL statement ignores this, but an expression needs a
    // value.
    if (value.kind == Scalar::None) throw Unsupported("a function that returned no value");
    return result.kind == Scalar::None ? value : Convert(value, result);
}

// ------------------------------------------------------------ calls

Interpreter::EntryValue Interpreter::EntryConstant(const CpliDeclare* declare, Frame& frame) {
    const CpliEntry* entry = As<CpliEntry>(As<CpliControlDeclare>(declare)->GetImplementation());
    const std::string name = Upper(declare->Repr.view());
    if (!entry) {  // an outermost entry of any file, else a procedure of this file so named
        auto found = externalEntries_.find(name);
        auto inner = internalEntries_.find(std::make_pair(frame.program, name));
        // An outermost entry of any file comes before an inner procedure of the same name in this
        // file; the second is only a fallback.
        if (found != externalEntries_.end()) entry = found->second;
        else if (inner != internalEntries_.end()) entry = inner->second;
        else throw Unsupported("the entry " + name + ", which none of the files defines");
    }
    const CpliProcedure* procedure = entry->GetProcedure();
    const CpliBlock* parent = procedure ? procedure->GetParent() : nullptr;
    if (!parent) throw Unsupported("an entry without its procedure");
    std::shared_ptr<Frame> env;
    if (As<CpliProgramBlock>(parent)) {
        // An outermost procedure runs in the program frame of the file that contains it, which
        // need not be the file of the caller.
        for (std::size_t k = 0; k < sources_.size(); ++k)
            if (sources_[k].program->GetProgramBlock() == parent) env = programFrames_[k];
    } else {
        // Starts from the current activation and goes outward, so in a recursion an inner
        // procedure sees the variables of the level that calls it or makes it a value.
        Frame* at = FrameOf(parent, frame);
        if (!at) throw Unsupported("a call of a procedure whose block is not active");
        env = at->shared_from_this();
    }
    return EntryValue{entry, env};
}

Interpreter::EntryValue Interpreter::EntryOf(const CNode* callee, Frame& frame) {
    const CpliDeclare* declare = DeclareOf(callee);
    if (declare && As<CpliControlDeclare>(declare)) return EntryConstant(declare, frame);
    const Value value = Eval(callee, frame);
    if (value.kind != Scalar::Entry || value.handle == 0 || value.handle > entries_.size())
        throw Unsupported("a call through an entry variable with no value");
    return entries_[value.handle - 1];
}

std::uint32_t Interpreter::EntryHandle(const EntryValue& value) {
    // The same entry in the same activation yields the same handle again, while two levels of a
    // recursion yield two. The stored value shares ownership of the frame, so its address cannot
    // be reused for another one while the table lives.
    const auto key = std::make_pair(value.entry, static_cast<const Frame*>(value.env.get()));
    if (auto found = entryHandles_.find(key); found != entryHandles_.end()) return found->second;
    entries_.push_back(value);
    // The value is pushed first, so the size is its number counted from 1. Zero stays free for a
    // variable without a value, which EntryOf tests.
    return entryHandles_[key] = std::uint32_t(entries_.size());
}

std::uint32_t Interpreter::LabelHandle(const LabelValue& value) {
    const auto key = std::make_pair(value.statement, static_cast<const Frame*>(value.frame));
    if (auto found = labelHandles_.find(key); found != labelHandles_.end()) return found->second;
    labels_.push_back(value);
    // Numbered from 1 like the entries; LabelOf subtracts 1 again.
    return labelHandles_[key] = std::uint32_t(labels_.size());
}

// Decides whether a parameter shares the caller's storage or gets its own. References are resolved
// in the caller's frame, the parameter's extents in the callee's.
Binding Interpreter::Argument(const CNode* argument, const CpliDeclare* parameter, Frame& caller, Frame& callee) {
    Binding binding;
    // An aggregate goes by reference whatever cast the typing put around it.
    while (As<CpliCast>(argument) && ScalarOf(As<CpliCast>(argument)->ExprType.Get()).kind == Scalar::None)
        argument = As<CpliCast>(argument)->GetSource();
    if (IsStorageReference(argument)) {
        const Ref ref = Resolve(argument, caller);
        const std::unique_ptr<Shape> given = ref.shape->Clone();
        // For a single element the dimensions belong to the array it came from. If they stayed, a
        // "*" extent of the parameter could take its bounds from them.
        if (ref.element) given->dims.clear();
        binding.shape = MakeShape(parameter, callee, given.get());
        // A string of another kind or VARYING-ness than the parameter's
        // does not match it: the parameter gets a dummy argument.
        const Scalar& mine = binding.shape->scalar;
        const Scalar& theirs = ref.shape->scalar;
        // Lengths are not compared: a CHARACTER string of another length still goes by reference,
        // but a VARYING one given to a fixed parameter does not, as the two lie differently in
        // storage.
        const bool matches = !mine.IsString() || (mine.kind == theirs.kind && mine.varying == theirs.varying);
        const bool aggregate = !ref.element || binding.shape->IsStructure();
        if (parameter->byvalue && aggregate) throw Unsupported("an aggregate passed to a BYVALUE parameter");
        // A BYVALUE parameter takes a copy of its argument's value (below).
        if ((matches && !parameter->byvalue) || aggregate) {
            // The parameter uses the argument's own address, so what the procedure assigns to it
            // is seen by the caller.
            binding.address = ref.address;
            return binding;
        }
    }
    const Value value = argument ? Eval(argument, caller) : Value::OfChar("");
    // A stand-alone shape for the value, so that a CHARACTER(*) parameter can take its length:
    // "abc" gives 3. It has no dimensions or members, which is why aggregates are refused below.
    Shape given;
    given.scalar.kind = value.kind;
    given.scalar.length = int(value.text.size());
    binding.shape = MakeShape(parameter, callee, &given);
    binding.address = memory_.Allocate(binding.shape->Size());
    if (binding.shape->IsStructure() || !binding.shape->dims.empty())
        throw Unsupported("an expression passed to an aggregate parameter");
    // Stored in fresh storage, so assignments to the parameter do not reach the caller.
    memory_.Store(binding.address, binding.shape->scalar, value);
    return binding;
}

// One call from beginning to end. The order matters: the frame exists first, then the arguments
// are bound, then Prepare makes the local storage, and only then does the body run.
Value Interpreter::Invoke(const EntryValue& callee, const CSequence* arguments, Frame& caller) {
    const CpliProcedure* procedure = callee.entry->GetProcedure();
    std::shared_ptr<Frame> frame = Enter(procedure, callee.env, &caller);
    frame->program = callee.env ? callee.env->program : caller.program;
    filesRun_[frame->program] = true;
    ProcedureCalls& calls = calls_[procedure];
    calls.file = frame->program;
    calls.procedure = procedure;
    // Counted before the body runs, so a call that ends by STOP or a GO TO is included.
    ++calls.count;
    std::vector<const CNode*> given;
    for (CSeqIterator it(arguments); it; ++it) given.push_back(*it);
    std::size_t k = 0;
    for (CSeqIterator it(callee.entry->GetParameters()); it; ++it, ++k) {
        const CpliDeclare* parameter = DeclareOf(*it);
        if (!parameter) throw Unsupported("a parameter without its declaration");
        // Too few arguments are an error only if the call has a list. Without one, as for the main
        // procedure, the parameters get the default that Argument supplies.
        if (k >= given.size() && arguments) throw Unsupported("a call with fewer arguments than parameters");
        // Bound one at a time, so the extents of a later parameter can use the value of an earlier
        // one.
        frame->bindings[parameter] = Argument(k < given.size() ? given[k] : nullptr, parameter, caller, *frame);
    }
    // Comes after the arguments, because extents and INITIAL values of local variables may refer
    // to parameters.
    Prepare(*frame);
    // A secondary entry starts at its ENTRY statement, which runs as nothing.
    const CNode* start = callee.entry == procedure->GetMainEntry() ? nullptr : callee.entry;
    // ExecBody skips statements until it meets the start. If that were nested in a group, it would
    // skip the whole body and the call would appear to do nothing.
    if (start && !Contains(procedure->GetBody(), start))
        throw Unsupported("a call of an ENTRY that is not a statement of its procedure's body");
    const Flow flow = ExecBody(procedure->GetBody(), *frame, start);
    // The target lies in another activation, or nowhere in this body. Between here and the
    // statement that made the call there may be half-evaluated expressions, so the jump leaves
    // them as an exception until the nearest Exec catches it.
    if (flow.kind == Flow::Goto) throw GotoOut{flow};
    if (flow.kind == Flow::Leave || flow.kind == Flow::Iterate) throw Unsupported("a LEAVE or ITERATE out of a procedure");
    // The main procedure's own frame is passed, as ON-units it established are still in force at
    // this moment and the search for FINISH has to begin with them.
    if (&caller == mainCaller_) Finish(*frame);  // the main procedure ends: the program ends
    return frame->returned;
}

// Copies the counters out, in the order of the map that holds them, so the result stays as it is
// if more calls are counted later.
std::vector<ProcedureCalls> Interpreter::Calls() const {
    std::vector<ProcedureCalls> all;
    all.reserve(calls_.size());
    for (const auto& [procedure, calls] : calls_) all.push_back(calls);
    return all;
}

}  // namespace zvrun
