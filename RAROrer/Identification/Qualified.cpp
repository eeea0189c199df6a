// Qualified names: A.B.C with levels left out (A.C) and subscripts on any
// level (A(I).B.C(J)). Candidate structures come from the block's structure
// member index; each is scored bottom up against the written names. A match
// naming every level is preferred to one with levels left out; two matches
// of one kind in a block are an ambiguity (the last one found is used).
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/NameIndex.h"
#include "RAROrer/Process.h"
#include "RAROrer/Replace.h"
#include "RAROrer/RodaException.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"
#include "baselib/NodeCopier.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMaxNames = 64;

// Scores of one declaration's subtree against names[i..N], i = 0..N; only
// the places 0..N are meaningful.
struct MatchRecord {
    unsigned char complete[kMaxNames];
    unsigned char partial[kMaxNames];
    CpliDeclare* completeNode[kMaxNames];
    CpliDeclare* partialNode[kMaxNames];
    int level;
};

// One level-one structure flattened once: its declarations in the order of
// the source (a holder before its members), each with its holder, and where
// each name stands. A reference scores only the declarations it names and
// those holding them: every other subtree scores nothing and merging it
// changes nothing.
struct StructureShape {
    struct Member {
        CpliDeclare* declare;
        std::u16string_view name;  // the declaration's own text
        int holder;  // -1 for the level-one declaration
        int nextOfName;  // the next member of the same name, -1 after the last
        bool hasMembers;
    };
    std::vector<Member> members;
    // Per name, its first member (the others follow through nextOfName).
    NameIndex<int> byName;
    std::vector<unsigned> markedIn;  // per member: the scoring that last took it
    unsigned epoch = 0;
};

struct QualificationState {
    std::u16string names[kMaxNames];  // names[0] the first written, names[last] the member
    int count = 0;
    int last = -1;  // N
    std::u16string memberKey;  // names[last], the key of the member index
    // Whether an ambiguity names the whole qualification or its first name.
    bool wholeNameInMessages = true;
    // The argument lists met, last qualifier first. Each subscripted part
    // keeps its own list in the tree, so the replacement needs none of them.
    std::vector<CSequence*> subscripts;
    // The shapes of the structures scored, valid while `epoch` is theirs:
    // anything that changes a structure's members moves it on.
    std::unordered_map<CpliDeclare*, StructureShape> shapes;
    unsigned epoch = 1;
    unsigned scoring = 0;
    std::vector<int> marked;           // the members one scoring visits
    std::vector<int> lastOfName;       // a shape's making: per first member of a name, its last
    std::vector<int> path;             // the open members, outermost first
    std::vector<MatchRecord> open;     // per open member, its members' merged record
    MatchRecord closed{};              // the record of the member just closed
    std::vector<MatchRecord> scores;   // per candidate, its record
    bool ambiguous = false;
    CpliDeclare* ambiguousNode = nullptr;
    // Where a reference was reported ambiguous: the candidate used there may
    // not fit the rest of the reference, and that is no further fault.
    std::set<std::tuple<int, int, int>> reportedAmbiguous;
};

QualificationState& State() {
    static QualificationState state;
    return state;
}

// Adds one name; false when the qualification has more names than the
// records have places. The names' strings are kept from one reference to
// the next, so a name fitting the room of the one before takes no heap block.
bool AddName(std::u16string_view name) {
    QualificationState& s = State();
    if (s.count == kMaxNames) return false;
    s.names[s.count++].assign(name);
    return true;
}

// Collects the written names, last qualifier first, and the subscript lists.
// False (after 9200) for a qualification longer than the records hold.
bool CollectQualification(CNode* start) {
    QualificationState& s = State();
    s.count = 0;
    s.subscripts.clear();
    CNode* node = start;
    for (;;) {
        if (auto* call = NodeIf<CpliCallOrSlice>(node)) {
            s.subscripts.push_back(call->GetArguments());
            if (auto* rough = NodeIf<CpliRoughOf>(call->Value.Get())) {
                node = rough;
                continue;
            }
            String spare;
            const std::u16string_view name = NameViewByNode(call, false, spare);
            // A function's result cannot be qualified: F(X).B.
            if (node != start && IsEntryDeclare(FindDeclare(String(name)))) {
                ErrorTable->Error(start, msgBadQualification);
                ThrowRoda();
            }
            AddName(name);
            break;
        }
        if (auto* rough = NodeIf<CpliRoughOf>(node)) {
            String spare;
            if (!AddName(NameViewByNode(rough, false, spare))) break;
            node = rough->LeftPart.Get();
            continue;
        }
        if (auto* id = NodeIf<CpliIdentifier>(node)) {
            AddName(id->Repr.view());
            break;
        }
        ErrorTable->Error(start, msgBadQualification);
        ThrowRoda();
    }
    if (s.count == kMaxNames && (NodeIf<CpliRoughOf>(node) || NodeIf<CpliCallOrSlice>(node))) {
        ErrorTable->Error(start, msgQualificationTooLong, kMaxNames);
        return false;
    }
    s.last = s.count - 1;
    for (int i = 0; i < s.count; ++i)
        for (char16_t& c : s.names[i]) c = ToUpper(c);
    std::reverse(s.names, s.names + s.count);
    s.memberKey.assign(s.names[s.last]);
    return true;
}

String QualifiedNameText() {
    const QualificationState& s = State();
    String text(u"'");
    for (int i = 0; i < s.count; ++i) {
        if (i) text += u'.';
        text += String(s.names[i]);
    }
    text += u'\'';
    return text;
}

CSequence* FieldsOf(CpliDeclare* declare) {
    CpliStructureConstructor* constructor = GetStructureConstructor(declare);
    return constructor ? constructor->GetFields() : nullptr;
}

// A record's marks are copied and cleared whole: a fixed size takes a few
// stores, where a copy of the places in use would call the library for a
// few bytes (the places past the last name mean nothing).
void CopyMarks(unsigned char (&to)[kMaxNames], const unsigned char (&from)[kMaxNames]) {
    std::memcpy(to, from, kMaxNames);
}

// Step 3: merges the record of a further member into the accumulator.
void MergeMember(MatchRecord& a, const MatchRecord& r) {
    QualificationState& s = State();
    const int n = s.last;
    for (int i = 0; i <= n; ++i) {
        a.complete[i] += r.complete[i];
        if (r.complete[i] == 1) a.completeNode[i] = r.completeNode[i];
    }
    if (a.level < r.level) {
        for (int i = r.level; i <= n; ++i) a.partial[i] = 0;
        return;
    }
    const int oldLevel = a.level;
    CopyMarks(a.partial, r.partial);
    for (int i = 0; i <= n; ++i) {
        if (i < oldLevel) {
            if (a.partial[i] == 1) a.partialNode[i] = r.partialNode[i];
        } else {
            if (i == 0 && oldLevel == 0 && a.partial[0] == 1) {
                s.ambiguous = true;
                s.ambiguousNode = a.partialNode[0];
            }
            a.partial[i] = 0;
        }
    }
    a.level = r.level;
}

// The record of a subtree naming nothing: merging it changes nothing.
void ClearRecord(MatchRecord& r) {
    const int n = State().last;
    std::memset(r.complete, 0, sizeof r.complete);
    std::memset(r.partial, 0, sizeof r.partial);
    r.level = n + 1;
}

// The record of a declaration named `name`: from its members' merged record
// `members` (changed in place), or, for a declaration without members, from
// its name alone (`members` null).
void FinishRecord(MatchRecord& d, MatchRecord* members, CpliDeclare* declare, std::u16string_view name) {
    QualificationState& s = State();
    const int n = s.last;
    // The written names are upper-cased; a member's name is as declared.
    const auto named = [&](int i) { return NameNoCaseEqual()(name, s.names[i]); };
    if (!members) {
        ClearRecord(d);
        if (named(n)) {
            d.complete[n] = 1;
            d.completeNode[n] = declare;
            d.partial[n] = 1;
            d.partialNode[n] = declare;
            d.level = n;
        }
        return;
    }
    MatchRecord& a = *members;
    d.level = a.level;
    CopyMarks(d.partial, a.partial);
    std::copy(a.partialNode, a.partialNode + n + 1, d.partialNode);
    bool anyNamed = false;
    for (int i = n; i >= 0; --i) {
        if (!named(i)) continue;
        anyNamed = true;
        if (i == n) {
            a.completeNode[n] = declare;
            a.complete[n] = 1;
            // A member of the same name matched first: it stays the partial match.
            if (d.partial[n] != 1) {
                d.partial[n] = 1;
                d.partialNode[n] = declare;
            }
            a.level = std::min(d.level, n);
        } else {
            if (a.complete[i + 1] == 1) {
                a.complete[i] = 1;
                a.completeNode[i] = a.completeNode[i + 1];
            } else {
                a.complete[i] = 0;
            }
            a.complete[i + 1] = 0;
            if (a.partial[i + 1] == 1) {
                d.partial[i] = 1;
                d.partialNode[i] = a.partialNode[i + 1];
            } else if (a.partial[i] == 1) {
                d.partial[i] = 0;
            }
            if ((a.partial[i + 1] == 1 && i < a.level) || a.level == i + 1) a.level = i;
        }
    }
    for (int i = 0; i <= n; ++i) d.complete[i] = anyNamed ? a.complete[i] : 0;
    std::copy(a.completeNode, a.completeNode + n + 1, d.completeNode);
    d.level = a.level;
}

void AddToShape(StructureShape& shape, CpliDeclare* declare, int holder) {
    const int index = int(shape.members.size());
    shape.members.push_back({declare, declare->Repr.view(), holder, -1, false});
    if (CSequence* fields = FieldsOf(declare))
        for (CSeqIterator it(fields); it; ++it)
            if (auto* member = NodeIf<CpliDeclare>(*it)) {
                shape.members[std::size_t(index)].hasMembers = true;
                AddToShape(shape, member, index);
            }
}

StructureShape& ShapeOf(CpliDeclare* root) {
    QualificationState& s = State();
    StructureShape& shape = s.shapes[root];
    if (shape.epoch == s.epoch) return shape;
    shape.members.clear();
    shape.byName.Clear();
    AddToShape(shape, root, -1);
    // Each name's members chained in the order of the source: the last one
    // of a name met so far is where the next one links on.
    std::vector<int>& lastOfName = State().lastOfName;
    lastOfName.assign(shape.members.size(), -1);
    for (int i = 0; i < int(shape.members.size()); ++i) {
        const auto [first, added] = shape.byName.Emplace(shape.members[std::size_t(i)].name, i);
        if (!added) shape.members[std::size_t(lastOfName[std::size_t(*first)])].nextOfName = i;
        lastOfName[std::size_t(*first)] = i;
    }
    shape.markedIn.assign(shape.members.size(), 0);
    shape.epoch = s.epoch;
    return shape;
}

// The members of `shape` whose names are written, and every member holding
// one, in the order of the source.
void MarkNamedMembers(StructureShape& shape) {
    QualificationState& s = State();
    const unsigned mark = ++s.scoring;
    s.marked.clear();
    for (int i = 0; i <= s.last; ++i) {
        const int* first = shape.byName.Find(s.names[i]);
        for (int member = first ? *first : -1; member >= 0; member = shape.members[std::size_t(member)].nextOfName)
            for (int m = member; m >= 0 && shape.markedIn[std::size_t(m)] != mark; m = shape.members[std::size_t(m)].holder) {
                shape.markedIn[std::size_t(m)] = mark;
                s.marked.push_back(m);
            }
    }
    std::sort(s.marked.begin(), s.marked.end());
}

// Scores the structure `root` against the written names, bottom up, each
// holder merging its members' records in their order. Members left out of
// the walk name nothing and would change nothing.
void ScoreStructure(CpliDeclare* root, MatchRecord& result) {
    QualificationState& s = State();
    StructureShape& shape = ShapeOf(root);
    MarkNamedMembers(shape);
    if (s.marked.empty()) {
        ClearRecord(result);
        return;
    }
    if (s.open.size() < s.marked.size()) s.open.resize(s.marked.size());
    std::vector<int>& path = s.path;
    path.clear();
    const auto close = [&] {
        const StructureShape::Member& m = shape.members[std::size_t(path.back())];
        MatchRecord& merged = s.open[path.size() - 1];
        path.pop_back();
        MatchRecord& record = path.empty() ? result : s.closed;
        FinishRecord(record, m.hasMembers ? &merged : nullptr, m.declare, m.name);
        if (!path.empty()) MergeMember(s.open[path.size() - 1], record);
    };
    for (int member : s.marked) {
        while (!path.empty() && path.back() != shape.members[std::size_t(member)].holder) close();
        path.push_back(member);
        ClearRecord(s.open[path.size() - 1]);
    }
    while (!path.empty()) close();
}

// The record of each candidate, in their order.
const std::vector<MatchRecord>& ScoreCandidates(const std::vector<CpliDeclare*>& candidates) {
    QualificationState& s = State();
    if (s.scores.size() < candidates.size()) s.scores.resize(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) ScoreStructure(candidates[i], s.scores[i]);
    return s.scores;
}

// The level-one declaration a declaration belongs to (itself at level one).
CpliDeclare* TopOf(CpliDeclare* declare) {
    while (declare && declare->GetParent()) declare = declare->GetParent();
    return declare;
}

int Ancestors(CpliDeclare* declare) {
    int count = 0;
    for (CpliDeclare* p = declare->GetParent(); p; p = p->GetParent()) ++count;
    return count;
}

// A candidate found after another one: both are reported.
std::tuple<int, int, int> PlaceOf(CNode* node) {
    const FileCoordinate at = node->NodeStart();
    return {at.File(), at.Line(), at.Column()};
}

void ReportAmbiguousReference(CNode* reference, const String& text) {
    ErrorTable->Error(reference, msgAmbiguousReference, text);
    if (reference) State().reportedAmbiguous.insert(PlaceOf(reference));
}

void ReportAmbiguity(CNode* reference, const String& text, CpliDeclare* before, CNode* beforeNode,
                     CpliDeclare* structure) {
    ReportAmbiguousReference(reference, text);
    ErrorTable->Error(beforeNode, msgFirstCandidate, before ? before->Repr.ToString() : String());
    ErrorTable->Error(structure, msgFurtherCandidate, structure ? structure->Repr.ToString() : String());
}

// The candidates' records come from ScoreCandidates, in the same order.
CpliDeclare* CompletePass(CNode* reference, const std::vector<CpliDeclare*>& candidates,
                          const std::vector<MatchRecord>& records) {
    QualificationState& s = State();
    CpliDeclare* found = nullptr;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const MatchRecord& r = records[i];
        if (r.complete[0] != 1) continue;
        CpliDeclare* member = r.completeNode[0];
        if (!member || Ancestors(member) != s.last) continue;
        if (found) ReportAmbiguity(reference, QualifiedNameText(), TopOf(found), found, candidates[i]);
        found = member;
    }
    return found;
}

// How an ambiguity names the reference: made only when one is reported.
String AmbiguityText() {
    const QualificationState& s = State();
    return s.wholeNameInMessages ? QualifiedNameText() : String(s.names[0]);
}

CpliDeclare* PartialPass(CNode* reference, const std::vector<CpliDeclare*>& candidates,
                         const std::vector<MatchRecord>& records) {
    CpliDeclare* found = nullptr;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const MatchRecord& r = records[i];
        if (r.level != 0 || r.partial[0] != 1) continue;
        if (found) {
            CpliDeclare* before = TopOf(found);
            ReportAmbiguity(reference, AmbiguityText(), before, before, candidates[i]);
        }
        found = r.partialNode[0];
    }
    return found;
}

// The ambiguity recorded inside one structure: reported, and its member used.
void UseAmbiguousNode(NodeRef* ref, CNode* reference) {
    QualificationState& s = State();
    CpliDeclare* structure = TopOf(s.ambiguousNode);
    ReportAmbiguousReference(reference, AmbiguityText());
    ErrorTable->Error(structure, msgAmbiguousInStructure, structure ? structure->Repr.ToString() : String());
    ReplaceReference(ref, s.ambiguousNode, nullptr);
}

CpliRoughOf* GetRoughOf(CNode* node) {
    if (auto* call = NodeIf<CpliCallOrSlice>(node)) node = call->Value.Get();
    return NodeIf<CpliRoughOf>(node);
}

CpliIdentifier* GetLastIdentifier(CNode* node) {
    while (node) {
        if (auto* id = NodeIf<CpliIdentifier>(node)) return id;
        if (auto* call = NodeIf<CpliCallOrSlice>(node)) node = call->Value.Get();
        else if (auto* slice = NodeIf<CpliSlice>(node)) node = slice->Value.Get();
        else if (auto* rough = NodeIf<CpliRoughOf>(node)) node = rough->RightPart.Get();
        else return nullptr;
    }
    return nullptr;
}

String LastName(CNode* node) {
    CpliIdentifier* id = GetLastIdentifier(node);
    return id ? id->Repr.ToString() : GetNameByNode(node, false);
}

void RegisterStructureMembers(CpliDeclare* declare, CpliBlock* block) {
    StructureHashInsert(declare, block);
    if (CSequence* fields = FieldsOf(declare))
        for (CSeqIterator it(fields); it; ++it)
            if (auto* member = NodeIf<CpliDeclare>(*it)) RegisterStructureMembers(member, block);
}

// Made-up declarations stand where the reference that made them is, so that
// a message naming one (a candidate of an ambiguity) has a place.
template <class Node>
Node* AtReference(Node* made, const CNode* reference) {
    made->SetNodeStart(reference->NodeStart());
    made->SetNodeEnd(reference->NodeEnd());
    return made;
}

CpliDeclare* BuildImplicitStructure(CpliRoughOf* rough, CpliDeclare* inner) {
    if (!inner) {
        inner = AtReference(new CpliDeclare(LastName(rough)), rough);
        inner->Implicit = true;
        auto* constructor = new CpliSimpleConstructor();
        auto* error = new CpliErrorType();
        constructor->SetType(error);
        inner->SetTypeConstructor(constructor);
        inner->Type = RegisterType(error);
    }
    auto* structure = AtReference(new CpliDeclare(LastName(rough->LeftPart.Get())), rough);
    structure->Implicit = true;
    auto* constructor = new CpliStructureConstructor();
    constructor->SetFields(new CSequence());
    constructor->GetFields()->AddNext(inner);
    structure->SetTypeConstructor(constructor);
    if (CpliRoughOf* outer = GetRoughOf(rough->LeftPart.Get())) BuildImplicitStructure(outer, structure);
    inner->SetParent(new NodeRef(structure));
    return inner;
}

// Merges the made-up structure into the declared one of the same first name;
// false when it has no place there (the declared name, or a member it
// qualifies through, is a scalar: a scalar has no members).
bool MergeImplicitStructure(CpliDeclare* existing, CpliDeclare* root) {
    ForgetStructureShapes();
    CSequence* rootFields = FieldsOf(root);
    CpliDeclare* member = rootFields ? NodeIf<CpliDeclare>(rootFields->First() ? rootFields->First()->Get() : nullptr)
                                     : nullptr;
    if (!member) return false;
    CpliStructureConstructor* constructor = GetStructureConstructor(existing);
    if (!constructor) return false;
    if (!constructor->GetFields()) constructor->SetFields(new CSequence());
    for (CSeqIterator it(constructor->GetFields()); it; ++it)
        if (auto* field = NodeIf<CpliDeclare>(*it); field && EqualNoCase(field->Repr, member->Repr))
            return MergeImplicitStructure(field, member);
    constructor->GetFields()->AddNext(member);
    member->SetParent(new NodeRef(existing));
    CpliBlock* block = FindDeclaringBlock(TopOf(existing)->Repr);
    RegisterStructureMembers(member, block ? block : GetCurrentBlock());
    return true;
}

// The structures above a member that has no place in any block: typed as
// errors, so that the reference is an error after its 5009.
void TypeDetachedStructures(CpliDeclare* member) {
    for (CpliDeclare* structure = member->GetParent(); structure; structure = structure->GetParent())
        if (structure->Type.IsEmpty()) structure->Type = RegisterType(new CpliErrorType());
}

// The members a qualified name designating nothing needs; the member itself
// is returned. A first name declared nowhere gets its implicit structure in
// the current block.
CpliDeclare* CreateImplicitMember(CpliRoughOf* rough) {
    QualificationState& s = State();
    const String first(s.names[0]);
    CpliDeclare* declared = FindDeclare(first);
    if (!declared) {
        NodeCopier copier;
        CNode* copy = copier.Copy(rough->LeftPart.Get());
        NodeRef left(rough->LeftPart.Get());
        if (ResolvePartialQualification(&left)) declared = GetDeclareByNode(left.Get(), true);
        rough->SetLeftPart(copy);
    }
    CpliDeclare* member = BuildImplicitStructure(rough, nullptr);
    CpliDeclare* root = TopOf(member);
    // Merged into a declared structure, the made-up root is dropped: only
    // what joined the declared structure enters the member index.
    if (declared && !declared->Implicit) {
        if (!MergeImplicitStructure(declared, root)) TypeDetachedStructures(member);
        return member;
    }
    CpliBlock* block = FindDeclaringBlock(first);
    if (!block) block = GetCurrentBlock();
    if (block && block->SubDeclarations) block->SubDeclarations->Add(new NodeRef(root));
    if (CSequence* fields = FieldsOf(root))
        for (CSeqIterator it(fields); it; ++it)
            if (auto* field = NodeIf<CpliDeclare>(*it)) RegisterStructureMembers(field, GetCurrentTopProcedure());
    return member;
}

// Steps 1 and 2 of a resolution: the member the written names designate,
// searching the blocks outward; `complete` adds the pass naming every level
// (and names the whole qualification in an ambiguity, else its first name).
CpliDeclare* SearchBlocks(CNode* reference, bool complete) {
    QualificationState& s = State();
    s.wholeNameInMessages = complete;
    for (CpliBlock* block = GetCurrentBlock(); block; block = block->GetParent()) {
        const std::vector<CpliDeclare*>* candidates = StructureHashLookup(block, s.memberKey);
        if (!candidates) continue;
        const std::vector<MatchRecord>& records = ScoreCandidates(*candidates);
        if (complete)
            if (CpliDeclare* found = CompletePass(reference, *candidates, records)) return found;
        if (CpliDeclare* found = PartialPass(reference, *candidates, records)) return found;
    }
    return nullptr;
}

}  // namespace

void ResolveRoughOf(NodeRef* ref) {
    QualificationState& s = State();
    CNode* reference = ref->Get();
    s.ambiguous = false;
    s.ambiguousNode = nullptr;
    if (!CollectQualification(reference)) return;
    if (CpliDeclare* found = SearchBlocks(reference, true)) {
        ReplaceReference(ref, found, nullptr);
        return;
    }
    if (s.ambiguous && s.ambiguousNode) {
        UseAmbiguousNode(ref, reference);
        return;
    }
    ErrorTable->Error(reference, msgNoSuchMember, QualifiedNameText());
    CpliRoughOf* rough = GetRoughOf(reference);
    if (!rough) return;
    CpliDeclare* member = CreateImplicitMember(rough);
    ReplaceReference(ref, member, nullptr);
}

// The member a search found, else the ambiguity it recorded inside one
// structure; false when there is neither.
static bool UseFound(NodeRef* ref, CNode* reference, CpliDeclare* found) {
    QualificationState& s = State();
    if (found) {
        ReplaceReference(ref, found, nullptr);
        return true;
    }
    if (s.ambiguous && s.ambiguousNode) {
        UseAmbiguousNode(ref, reference);
        return true;
    }
    return false;
}

bool ResolvePartialQualification(NodeRef* ref) {
    QualificationState& s = State();
    CNode* reference = ref->Get();
    s.ambiguous = false;
    s.ambiguousNode = nullptr;
    if (!CollectQualification(reference)) return false;
    return UseFound(ref, reference, SearchBlocks(reference, false));
}

bool ResolveMemberName(NodeRef* ref, CpliBlock* block) {
    QualificationState& s = State();
    CNode* reference = ref->Get();
    const std::vector<CpliDeclare*>* candidates = StructureHashLookup(block, reference);
    if (!candidates) return false;
    if (!CollectQualification(reference)) return false;
    s.ambiguous = false;
    s.ambiguousNode = nullptr;
    s.wholeNameInMessages = false;
    return UseFound(ref, reference, PartialPass(reference, *candidates, ScoreCandidates(*candidates)));
}

void ForgetStructureShapes() { ++State().epoch; }

bool WasReportedAmbiguous(CNode* reference) {
    return reference && State().reportedAmbiguous.count(PlaceOf(reference)) != 0;
}

void ResetQualificationState() {
    QualificationState& s = State();
    s.shapes.clear();
    ++s.epoch;
    s.reportedAmbiguous.clear();
    s.count = 0;
    s.last = -1;
    s.subscripts.clear();
    s.ambiguous = false;
    s.ambiguousNode = nullptr;
}
