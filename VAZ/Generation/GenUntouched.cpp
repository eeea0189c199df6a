#include "VAZ/Generation/GenUntouched.h"

#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/OutText.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/PointerMap.h"

#include <vector>

namespace {

// Text the parser made where the source has none: its start one column past
// its stop.
bool IsEmptyExtent(const FileCoordinate& start, const FileCoordinate& stop) {
    return start.File() == stop.File() && start.Line() == stop.Line() && start.Column() == stop.Column() + 1;
}

// What the rules run whose program is being written changed (null: none):
// see RunChangesScope.
const Invalidator::RunChanges* runChanges = nullptr;

// A key the source holds and a change marked; the parser's own marks at an
// empty extent stand for no source text. A keyword cut from its token is no
// change by itself: the parser's and typing's copies stand cut on the
// source's words (the statements of a PUT of several EDIT pairs in a model
// saved before, the attributes typing completes), and what a rules run cut
// it made, marked or flagged changed.
class ChangedKeyIter final : public Iter {
public:
    void Visit(KeyLex& key) override {
        if (key.Present() && key.Changed() && !IsEmptyExtentMark(key)) changed = true;
    }
    bool changed = false;
};

// A node a rules run made (a qualified reference to a parameter's copy:
// numbered after the run started) or marked (a folded constant in a
// statement it touched). The types below expressions are shared and not
// written with them.
bool ChangedByTheRun(CNode& node) {
    return runChanges && (node.ID() >= runChanges->firstNode || runChanges->marked.count(&node)) &&
           !NodeIf<CpliType>(&node);
}

bool HasChangedKey(CNode& node) {
    ChangedKeyIter keys;
    if (auto* expr = NodeIf<CpliExpr>(&node))
        expr->IterText(keys);
    else if (auto* type = NodeIf<CpliType>(&node))
        type->IterText(keys);
    else if (auto* cpli = NodeIf<CpliNode>(&node))
        cpli->IterText(keys);
    return keys.changed;
}

bool Defined(const FileCoordinate& at) { return !IsUndefinedPosition(at) && at.File() >= 0; }

// The prosynthesis a statement stands in for, when the statement is one of
// several the analysis made of one source statement (OPEN A, B): that one
// holds the ";".
CpliProsynthesis* ProsynthesisOf(CpliStatement& statement) {
    return NodeIf<CpliProsynthesis>(statement.Prosynthesis ? statement.Prosynthesis->Get() : nullptr);
}

// Where the parser set down what the source implies (the "*" of an empty
// descriptor position, the RETURNS of an ENTRY without one): no source text.
bool StandsOnNoText(const CNode& node) {
    return IsUndefinedPosition(node.NodeStart()) || IsEmptyExtent(node.NodeStart(), node.NodeEnd());
}

// The nodes one walk below has reached: each walk has a number, and a node
// counts as seen when its entry holds the current one, so the table is never
// cleared nor allocated per node. It is started afresh once it holds many
// nodes, which keeps it small over a whole program.
class SeenNodes {
public:
    void StartWalk() {
        if (table_.Count() > kMaxEntries || walk_ == ~0u) {
            table_ = PointerMap<unsigned>();
            walk_ = 0;
        }
        ++walk_;
    }
    // True the first time `node` is met in this walk.
    bool FirstVisit(const CNode* node) {
        unsigned& mark = table_.Insert(node, 0);
        if (mark == walk_) return false;
        mark = walk_;
        return true;
    }

private:
    static constexpr std::size_t kMaxEntries = 1 << 16;
    PointerMap<unsigned> table_;
    unsigned walk_ = 0;
};

// A node the analysis made (a conversion, the builtin an iSUB defining
// calls) stands at a place of its own choosing, often the file's first
// column: only one standing on the text of the statement looked at can be a
// change of it.
bool StandsWithin(const CNode& node, const CNode& root) {
    const FileCoordinate start = node.NodeStart(), rootStart = root.NodeStart(), rootStop = root.NodeEnd();
    if (start.File() != rootStart.File()) return false;
    return !(start < rootStart) && !(rootStop < start);
}

// Every node once (sons may be shared), depth first. A nested statement ends
// the walk (a compound statement is written by its generator) unless
// `nested` lets the decisions IF and ON through with their units: only
// simple statements and further decisions, none made of a source statement
// with others (OPEN A, B).
bool NothingTouchedBelow(CNode& root, bool nested = false) {
    // The regeneration runs on one thread.
    static SeenNodes seen;
    static std::vector<CNode*> pending;
    seen.StartWalk();
    seen.FirstVisit(&root);
    pending.assign(1, &root);
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (auto* statement = node != &root ? NodeIf<CpliStatement>(node) : nullptr) {
            if (!nested || NodeIf<CpliCompound>(statement) || ProsynthesisOf(*statement)) return false;
        }
        // A node made where the source implies it is no change, though a
        // change below it is.
        const bool synthesized = IsSyntheticNode(node) && !StandsOnNoText(*node) && StandsWithin(*node, root);
        if (synthesized || IsOmittedNode(node) || ChangedByTheRun(*node) || HasChangedKey(*node)) return false;
        // A prosynthesis leads to the statements made with this one: its own
        // marks count, the others' statements are theirs.
        if (node != &root && NodeIf<CpliProsynthesis>(node)) continue;
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get(); son && seen.FirstVisit(son)) pending.push_back(son);
    }
    return true;
}

bool Extend(StatementSource& source, const FileCoordinate& at) {
    if (!Defined(at) || at.File() != source.start.File()) return false;
    if (at < source.start) source.start = at;
    return true;
}

}  // namespace

bool MadeByTheRun(const CNode& node) { return runChanges && node.ID() >= runChanges->firstNode; }

bool IsEmptyExtentMark(const KeyLex& key) { return IsEmptyExtent(key.Start(), key.Stop()); }

bool MarksARename(const KeyLex& name) { return name.Present() && name.Changed() && !IsEmptyExtentMark(name); }

RunChangesScope::RunChangesScope(const CNode* program) : outer_(runChanges) {
    runChanges = Invalidator::ChangesOfRun(program);
}

RunChangesScope::~RunChangesScope() { runChanges = outer_; }

std::optional<StatementSource> SourceOfStatement(CpliStatement& statement) {
    StatementSource source{statement.NodeStart(), statement.NodeEnd()};
    if (!Defined(source.start) || !Defined(source.stop)) return std::nullopt;
    for (CSeqIterator it(statement.GetLabelMarks()); it; ++it)
        if (!Extend(source, (*it)->NodeStart())) return std::nullopt;
    if (statement.Semicolon.Present() && source.stop < statement.Semicolon.Stop())
        source.stop = statement.Semicolon.Stop();
    if (auto* multiple = NodeIf<CpliMultiStatProsynthesis>(ProsynthesisOf(statement))) {
        if (!Extend(source, multiple->NodeStart())) return std::nullopt;
        for (CSeqIterator it(multiple->GetLabels()); it; ++it)
            if (!Extend(source, (*it)->NodeStart())) return std::nullopt;
        const FileCoordinate stop = multiple->Semicolon.Present() ? multiple->Semicolon.Stop() : multiple->NodeEnd();
        if (!Defined(stop)) return std::nullopt;
        if (source.stop < stop) source.stop = stop;
    }
    if (source.start.File() != source.stop.File() || source.stop < source.start) return std::nullopt;
    return source;
}

// The statements made of one source statement are untouched together: the
// first one writes the source of all.
bool IsUntouchedSimpleStatement(CpliStatement& statement) {
    if (!NothingTouchedBelow(statement)) return false;
    auto* multiple = NodeIf<CpliMultiStatProsynthesis>(ProsynthesisOf(statement));
    if (!multiple || !multiple->Statements) return true;
    for (NodeRefPEntry* e = multiple->Statements->First(); e; e = e->Next()) {
        CNode* item = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (item && item != &statement && !NothingTouchedBelow(*item)) return false;
    }
    return true;
}

bool IsUntouchedDecision(CpliStatement& statement) {
    return (NodeIf<CpliIf>(&statement) || NodeIf<CpliOn>(&statement)) && !ProsynthesisOf(statement) &&
           NothingTouchedBelow(statement, true);
}

bool IsUntouchedMadeGroup(CpliStatement& statement) {
    auto* group = NodeIf<CpliDo>(&statement);
    if (!group || group->Key.Present()) return false;
    CSequence* body = AsSequence(group->Body.Get());
    if (!body || !body->First()) return false;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (CNode* son = entry->Get(); son && !NothingTouchedBelow(*son)) return false;
    return true;
}

// A present keyword below `part` that the source does not hold as it
// stands: text the preprocessor made (the value of a %-variable stands at an
// empty extent where its name was), or a keyword a rules run cut from its
// token (UnTrap). The part is written, not copied.
class ProducedKeyIter final : public Iter {
public:
    explicit ProducedKeyIter(bool onNoText) : onNoText_(onNoText) {}
    void Visit(KeyLex& key) override {
        if (key.Present() && (key.Id() == -1 || (onNoText_ && IsEmptyExtentMark(key)))) produced = true;
    }
    bool produced = false;

private:
    bool onNoText_;
};

// With `emptyExtents` the preprocessor's text counts too, else only the
// keywords cut from their tokens.
bool HoldsProducedKey(CNode& part, bool emptyExtents) {
    std::vector<CNode*> pending{&part};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        // The types typing hangs below expressions are not written with them.
        if (NodeIf<CpliType>(node)) continue;
        ProducedKeyIter keys(emptyExtents && StandsOnNoText(*node));
        if (auto* expr = NodeIf<CpliExpr>(node)) expr->IterText(keys);
        else if (auto* cpli = NodeIf<CpliNode>(node)) cpli->IterText(keys);
        if (keys.produced) return true;
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get()) pending.push_back(son);
    }
    return false;
}

bool HoldsTextOfNoSource(CNode& part) { return HoldsProducedKey(part, true); }

bool HoldsKeyWrittenAnew(CNode& part) { return HoldsProducedKey(part, false); }

// A token the preprocessor put in the statement's text (the value of a
// %-variable): an expression's present mark, flagged changed by the
// parser, at an empty extent where the variable's name stood.
class ExpandedKeyIter final : public Iter {
public:
    void Visit(KeyLex& key) override {
        if (key.Present() && key.Changed() && IsEmptyExtentMark(key)) expanded = true;
    }
    bool expanded = false;
};

bool HoldsPreprocessorText(CNode& statement) {
    std::vector<CNode*> pending{&statement};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (NodeIf<CpliType>(node)) continue;
        if (auto* expr = NodeIf<CpliExpr>(node)) {
            ExpandedKeyIter keys;
            expr->IterText(keys);
            if (keys.expanded) return true;
        }
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get()) pending.push_back(son);
    }
    return false;
}

// The extent of a part's own keywords that stand in the source (the
// parentheses around an expression, the ")" after a condition's file).
class KeyExtentIter final : public Iter {
public:
    explicit KeyExtentIter(StatementSource& source) : source_(source) {}
    void Visit(KeyLex& key) override { Widen(key); }
    void Widen(const KeyLex& key) {
        if (!key.Present() || IsEmptyExtentMark(key)) return;
        const FileCoordinate start = key.Start(), stop = key.Stop();
        if (!Defined(start) || !Defined(stop) || start.File() != source_.start.File() ||
            stop.File() != source_.start.File()) {
            apart = true;
            return;
        }
        if (start < source_.start) source_.start = start;
        if (source_.stop < stop) source_.stop = stop;
    }
    bool apart = false;  // a keyword in another file or without a position

private:
    StatementSource& source_;
};

// The parentheses the source wrote around an expression inside the part
// belong to the text of the part even where they stand at its edge: typing
// puts a conversion around `(N + 1)` whose extent is `N + 1`, and the part
// copied without them means another thing. Types below expressions stand on
// declarations elsewhere and are passed by.
void WidenByInnerParentheses(CNode& part, KeyExtentIter& keys) {
    std::vector<CNode*> pending;
    for (NodeRef* slot = part.FirstSon(); slot; slot = slot->Next())
        if (CNode* son = slot->Get()) pending.push_back(son);
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (NodeIf<CpliType>(node) || NodeIf<CpliStatement>(node)) continue;
        if (auto* expr = NodeIf<CpliExpr>(node)) {
            keys.Widen(expr->GetLp());
            keys.Widen(expr->GetRp());
        }
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get()) pending.push_back(son);
    }
}

// Expressions and conditions stand on their own source text; other parts
// (types, attribute lists, declarations) may gather attributes written apart.
std::optional<StatementSource> SourceOfUntouchedPart(CNode& part) {
    auto* expr = NodeIf<CpliExpr>(&part);
    auto* condition = NodeIf<CpliCondition>(&part);
    if (!expr && !condition) return std::nullopt;
    // A condition's parentheses are no keywords of its own: one whose
    // operands stand in the source is written with them, its operands copied.
    // One whose operand the parser supplied (the SYSIN of ENDFILE, standing
    // on the condition's word) is its word.
    if (condition)
        for (CSeqIterator it(AsSequence(condition->Parameters.Get())); it; ++it)
            if (!StandsOnNoText(**it) && !((*it)->NodeStart() == part.NodeStart())) return std::nullopt;
    StatementSource source{part.NodeStart(), part.NodeEnd()};
    if (!Defined(source.start) || !Defined(source.stop) || StandsOnNoText(part)) return std::nullopt;
    if (source.start.File() != source.stop.File() || source.stop < source.start) return std::nullopt;
    KeyExtentIter keys(source);
    if (expr)
        expr->IterText(keys);
    else
        condition->IterText(keys);
    WidenByInnerParentheses(part, keys);
    if (keys.apart || !NothingTouchedBelow(part) || HoldsTextOfNoSource(part)) return std::nullopt;
    return source;
}

std::optional<StatementSource> SourceOfUntouchedDescriptor(CNode& descriptor) {
    StatementSource source{descriptor.NodeStart(), descriptor.NodeEnd()};
    if (!Defined(source.start) || !Defined(source.stop) || StandsOnNoText(descriptor)) return std::nullopt;
    if (source.start.File() != source.stop.File() || source.stop < source.start) return std::nullopt;
    if (!NothingTouchedBelow(descriptor) || HoldsTextOfNoSource(descriptor)) return std::nullopt;
    return source;
}

namespace {

// A block's own statement (PROCEDURE, PACKAGE): from its first label or
// prefix to its ";", when neither its keywords nor its labels were touched.
std::optional<StatementSource> SourceOfUntouchedBlockStatement(CpliStatement& block) {
    if (!block.Semicolon.Present()) return std::nullopt;
    StatementSource source{block.NodeStart(), block.Semicolon.Stop()};
    if (!Defined(source.start) || !Defined(source.stop) || source.start.File() != source.stop.File())
        return std::nullopt;
    if (HasChangedKey(block)) return std::nullopt;
    for (CSeqIterator it(block.GetLabelMarks()); it; ++it)
        if (!Extend(source, (*it)->NodeStart()) || !NothingTouchedBelow(**it)) return std::nullopt;
    return source;
}

}  // namespace

std::optional<StatementSource> SourceOfUntouchedProcedureHeader(CpliProcedure& procedure, CpliEntry* main) {
    std::optional<StatementSource> source = SourceOfUntouchedBlockStatement(procedure);
    if (!source) return std::nullopt;
    if (main) {
        if (HasChangedKey(*main)) return std::nullopt;
        for (CSeqIterator it(main->GetLabelMarks()); it; ++it)
            if (!Extend(*source, (*it)->NodeStart()) || !NothingTouchedBelow(**it)) return std::nullopt;
        for (CSeqIterator it(AsSequence(main->Parameters.Get())); it; ++it)
            if (!NothingTouchedBelow(**it)) return std::nullopt;
        if (CpliDeclare* declare = main->GetEntryDeclare()) {
            if (HasChangedKey(*declare)) return std::nullopt;
            if (CNode* constructor = declare->TypeConstructor.Get(); constructor && !NothingTouchedBelow(*constructor))
                return std::nullopt;
        }
    }
    if (source->stop < source->start) return std::nullopt;
    return source;
}

std::optional<StatementSource> SourceOfUntouchedPackageHeader(CpliPackage& package) {
    std::optional<StatementSource> source = SourceOfUntouchedBlockStatement(package);
    if (!source) return std::nullopt;
    for (CNode* names : {package.Exports.Get(), package.Reserves.Get()})
        if (names && !NothingTouchedBelow(*names)) return std::nullopt;
    if (source->stop < source->start) return std::nullopt;
    return source;
}
