/*
 * Answers the generators' questions about nodes and keyword records, builds the lexemes and
 * comments they write, and keeps the state that spans a pass. The column map is a global living as
 * long as the outermost DominantColumnPass; without it DominantColumn gives -1. The written mark
 * sits in each prosynthesis, so ResetProsyntheses has to run before a new pass, or that pass
 * leaves out what the last one wrote. The depth of generic descriptors is counted per thread.
 */
#include "VAZ/Generation/GenShared.h"

#include "VAZ/Common/LHMap.h"
#include "VAZ/Generation/OutText.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/Pool.h"
#include "sqllib/SQLModel.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr int kPlaceholderMessage = 5301;
constexpr int kExpressionTypeMessage = 5302;
constexpr lextype kKeywordLexKind = lextype(18);

using ColumnCounts = LHMap<int, int>;
// Null means that no pass is running. The map is shared by the whole process, so passes on two
// threads must not overlap.
ColumnCounts* gColumnCounts = nullptr;

// The prosynthesis a statement stands for, or null.
CpliNode* ProsynthesisOf(CNode* node) {
    CpliStatement* statement = NodeIf<CpliStatement>(node);
    return statement ? NodeIf<CpliProsynthesis>(statement->Prosynthesis) : nullptr;
}

void ResetMarkOf(CNode* node) {
    if (CpliNode* prosynthesis = ProsynthesisOf(node)) prosynthesis->genMark = 0;
}

void DropReferenceOf(CNode* node) {
    if (ProsynthesisOf(node)) NodeAs<CpliStatement>(node)->Prosynthesis->Set(nullptr);
}

}  // namespace

bool IsOmittedNode(const CNode* node) { return node->GetAttribute(kOmittedAttribute); }
bool IsSyntheticNode(const CNode* node) { return node->GetAttribute(kSyntheticAttribute); }
bool IsImplicitNode(const CNode* node) { return node->GetAttribute(kImplicitAttribute); }
bool IsEmbeddedGenerated(const CNode* node) { return node->GetAttribute(kEmbeddedGeneratedAttribute); }

int SqlStatementMark() { return CSQLFileName::ClassMark(); }

bool IsExecInclude(CpliExec& exec) {
    CSequence* body = AsSequence(exec.Body.Get());
    if (!body) return false;
    const int include = SqlStatementMark();
    // Only the direct entries of the body are tested; an include node inside a nested sequence
    // does not count.
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (entry->Get() && entry->Get()->IsKindOf(include)) return true;
    return false;
}

bool IsEmptySequence(const CNode* node) {
    if (!node) return true;
    if (!node->IsKindOf(CSequence::ClassMark())) return false;
    // A stack instead of recursion: nested empty sequences may be deep.
    std::vector<const CNode*> pending{node};
    while (!pending.empty()) {
        const CNode* sequence = pending.back();
        pending.pop_back();
        // Null entries are passed over and nested sequences queued, so (null, ( )) is empty while
        // ((X)) is not: X ends the search at once.
        for (NodeRef* entry = sequence->FirstSon(); entry; entry = entry->Next()) {
            const CNode* item = entry->Get();
            if (!item) continue;
            if (!item->IsKindOf(CSequence::ClassMark())) return false;
            pending.push_back(item);
        }
    }
    return true;
}

CSequence* AsSequence(CNode* node) {
    return node && node->IsKindOf(CSequence::ClassMark()) ? NodeAs<CSequence>(node) : nullptr;
}

CpliNode* RefToCpliNode(NodeRef* entry) { return ToCpliNode(entry->Get()); }
CpliExpr* RefToCpliExpr(NodeRef* entry) { return ToCpliExpr(entry->Get()); }

CpliExpr* CalledAsWritten(CNode* call) {
    auto* bare = NodeIf<CpliCall>(call);
    // Each test guards something that has to be written: the brackets of P(), parentheses around
    // the call, or live arguments, which a built tree may hold without a bracket record. If one is
    // found, the whole call is returned.
    if (bare && !bare->Bracket.Present() && !bare->GetLp().Present() &&
        LiveCount(AsSequence(bare->Arguments.Get())) == 0)
        return ToCpliExpr(bare->Value.Get());
    return ToCpliExpr(call);
}

lex MakeKeywordLex(const KeyLex& key, const String& text) {
    lex token(kKeywordLexKind, text, Pos(key.Start()), Pos(key.Stop()));
    token.id = key.Id();
    return token;
}

KeyLex NodeKeyLex(const CNode& node) {
    KeyLex key(node.NodeStart(), node.NodeEnd(), node.NodeStart().File());
    // With the changed mark the keyword rule writes the text handed over together with this
    // record; without it the record alone would go out.
    key.SetChanged(true);
    return key;
}

bool WrittenBefore(const KeyLex& later, const KeyLex& earlier) {
    // False also covers the cases that cannot be compared, so it does not prove that `earlier`
    // comes first; the caller needs a default order for it.
    if (!later.Present() || !earlier.Present() || IsUndefinedPosition(later.Start()) ||
        IsUndefinedPosition(earlier.Start()) || later.Start().File() != earlier.Start().File())
        return false;
    return later.Start() < earlier.Start();
}

const char16_t* WrittenSpelling(const KeyLex& key, const char16_t* full, const char16_t* shortForm) {
    if (!key.Present() || IsUndefinedPosition(key.Start())) return full;
    const FileCoordinate stop = key.Stop();
    const int length = int(std::char_traits<char16_t>::length(shortForm));
    // The stop column is inclusive, hence the 1 added: a three-letter short form at columns 5 to 7
    // gives 7 - 5 + 1 = 3. Only the length is compared, never the letters.
    const bool isShort = stop.File() == key.Start().File() && stop.Line() == key.Start().Line() &&
                         stop.Column() - key.Start().Column() + 1 == length;
    return isShort ? shortForm : full;
}

String PlaceholderComment() { return u"/* " + ErrorTable->GetMessage(kPlaceholderMessage) + u"*/"; }
String ExpressionTypeComment() { return u"/* " + ErrorTable->GetMessage(kExpressionTypeMessage) + u" */"; }

bool HasEntryOptions(const CpliEntryConstructor* e) {
    // The options up to GetKeyInter count by their keyword, the three Nomap members by holding a
    // node.
    return e->GetKeyFetchable().Present() || e->GetKeyByAddr().Present() || e->GetKeyRetcode().Present() || e->GetKeyDescriptor().Present() ||
           e->GetKeyCaller().Present() || e->GetKeyLinkage().Present() || e->GetKeyInter().Present() ||
           e->Nomap.Get() || e->NomapIn.Get() || e->NomapOut.Get();
}

namespace {
// A depth and not a flag, so that the end of an inner scope leaves the outer one in force: 2 falls
// to 1 and Inside() stays true.
thread_local int gGenericDescriptorDepth = 0;
}  // namespace

GenericDescriptorScope::GenericDescriptorScope() { ++gGenericDescriptorDepth; }
GenericDescriptorScope::~GenericDescriptorScope() { --gGenericDescriptorDepth; }
bool GenericDescriptorScope::Inside() { return gGenericDescriptorDepth > 0; }

DominantColumnPass::DominantColumnPass() {
    if (gColumnCounts) return;
    gColumnCounts = new ColumnCounts(CompareInts, GetKeyFromInt);
    owner_ = true;
}

DominantColumnPass::~DominantColumnPass() {
    // A pass that found a map already there does not own it and leaves it to the outer pass, which
    // must therefore end last.
    if (!owner_) return;
    delete gColumnCounts;
    gColumnCounts = nullptr;
}

bool DominantColumnPass::Running() { return gColumnCounts != nullptr; }

int DominantColumn(const CSequence* sequence) {
    if (IsEmptySequence(sequence) || !gColumnCounts) return -1;
    // One map serves every sequence of the pass, so the counts of the previous one must go first.
    // The answer is returned as a plain number, so a later call for a nested sequence cannot
    // disturb it.
    gColumnCounts->Clear();
    for (NodeRef* entry = sequence->First(); entry; entry = entry->Next()) {
        const CNode* item = entry->Get();
        // Items without a source position have no vote; if no item has one, the map stays empty
        // and the result is -1.
        if (!item || IsUndefinedPosition(item->NodeStart())) continue;
        ++gColumnCounts->ValueAt(item->NodeStart().Column());
    }
    // The highest count wins; among equal counts the smallest column, so the
    // choice does not depend on the map's order.
    int column = -1, best = 0;
    ColumnCounts::Iterator it(*gColumnCounts);
    while (const auto* e = it.Next()) {
        // Start columns 9, 5, 9, 5, 12 count 2 for 9, 2 for 5 and 1 for 12; the tie goes to 5, in
        // whichever order the map yields them.
        if (e->value > best || (e->value == best && best > 0 && e->key < column)) {
            best = e->value;
            column = e->key;
        }
    }
    return column;
}

bool WrittenInThisPass(const CpliNode& prosynthesis) { return prosynthesis.genMark == kWrittenMark; }
void MarkWrittenInThisPass(CpliNode& prosynthesis) { prosynthesis.genMark = kWrittenMark; }

void ResetProsyntheses(CNode* node) {
    if (!node) return;
    // The loop below clears only the sons it meets, so the starting node needs its own call.
    ResetMarkOf(node);
    // Sons may be shared, and a restored tree is not trusted to be acyclic:
    // each node is visited once, without recursion.
    std::unordered_set<const CNode*> seen{node};
    std::vector<CNode*> pending{node};
    while (!pending.empty()) {
        CNode* current = pending.back();
        pending.pop_back();
        for (NodeRef* slot = current->FirstSon(); slot; slot = slot->Next()) {
            CNode* son = slot->Get();
            // A failed insert means the son was reached before by another path; it is neither
            // reset nor queued again, which also ends the walk on a cycle.
            if (!son || !seen.insert(son).second) continue;
            ResetMarkOf(son);
            pending.push_back(son);
        }
    }
}

void DropProsyntheses(CNode* node) {
    if (!node) return;
    DropReferenceOf(node);
    for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) {
        CNode* son = slot->Get();
        if (!son) continue;
        DropReferenceOf(son);
        // The son's own reference is already empty here, so this call works on the statements
        // below it: they keep their prosyntheses, with marks cleared for the next pass.
        ResetProsyntheses(son);
    }
}
