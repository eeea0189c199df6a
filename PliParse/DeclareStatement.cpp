// The DECLARE statement, and the assembly of declared names into structures
// by their level numbers (shared with DEFINE STRUCTURE and the descriptor
// attributes), and one dimension bound pair.
#include "PliParse/Block.h"
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kNoSemicolon = 5700;
constexpr int kNoEnclosingItem = 5796;
constexpr int kTooDeep = 5990;
constexpr int kDuplicateMember = 5941;

// Moves `node`'s end to `other`'s when that lies further on.
template <class Node, class Other>
void ExtendEnd(Node* node, const Other* other) {
    if (other->NodeEnd() > node->NodeEnd()) CopyEnd(node, other);
}

// A member name already given in one structure. The names belong to
// declarations that outlive the assembly.
struct MemberName {
    const CNode* structure;
    std::u16string_view name;
    bool operator==(const MemberName&) const = default;
};
struct MemberNameHash {
    std::size_t operator()(const MemberName& m) const {
        return std::hash<std::u16string_view>()(m.name) ^ std::hash<const void*>()(m.structure);
    }
};

// The open structure levels while the flat list is walked.
class Assembly {
public:
    explicit Assembly(CSequence* result) : result_(result) {}

    // Closes the open items of level `level` and deeper; each one closed
    // extends the item that encloses it.
    void CloseTo(unsigned level) {
        while (!open_.empty() && Declaration(open_.back())->LevelValue >= level) Pop();
    }
    void CloseAll() {
        while (!open_.empty()) Pop();
    }

    // Places `declaration` (level `level`) at top level or in the open
    // structure; false (after 5796) when a member has no structure around it.
    bool Place(CpliDeclare* declaration, CpliElementaryDeclare* written) {
        const unsigned level = written->LevelValue;
        NodeRef* slot = nullptr;
        if (level < 2) {
            slot = result_->AddNext(declaration);
        } else if (open_.empty()) {
            Link(written, new NodeRef(declaration));
            SyntaxErrorAt(written->Ident.Start(), kNoEnclosingItem);
            return false;
        } else if (open_.size() >= std::size_t(NestingGuard::kMaxNesting)) {
            // Each structure level is a level of the tree: as deep as any
            // other construct may nest, no deeper.
            Link(written, new NodeRef(declaration));
            SyntaxErrorAt(written->Ident.Start(), kTooDeep, NestingGuard::kMaxNesting);
            return false;
        } else {
            slot = AddMember(declaration);
        }
        Link(written, slot);
        if (level != 0) open_.push_back(slot);
        return true;
    }

private:
    static CpliDeclare* Declaration(NodeRef* slot) { return static_cast<CpliDeclare*>(slot->Get()); }

    static void Link(CpliElementaryDeclare* written, NodeRef* slot) {
        if (written->Item) written->Item->SetDeclare(slot);
    }

    void Pop() {
        NodeRef* closed = open_.back();
        open_.pop_back();
        if (!open_.empty()) ExtendEnd(Declaration(open_.back()), Declaration(closed));
    }

    // Appends a member to the fields of the innermost open structure (the
    // element of its array when it has dimensions).
    NodeRef* AddMember(CpliDeclare* member) {
        NodeRef* parentSlot = open_.back();
        CpliConstructor* constructor = Declaration(parentSlot)->GetTypeConstructor();
        if (constructor) ExtendEnd(constructor, member);
        if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
        auto* structure = NodeIf<CpliStructureConstructor>(constructor);
        NodeRef* slot = nullptr;
        if (structure) {
            CheckMemberName(structure, member);
            slot = structure->GetFields()->AddNext(member);
        } else {
            // A level that makes no structure (a TYPE declaration): the
            // member keeps its parent but has no field to stand in.
            slot = new NodeRef(member);
        }
        member->SetParent(parentSlot);
        return slot;
    }

    void CheckMemberName(const CpliStructureConstructor* structure, const CpliDeclare* member) {
        const std::u16string_view name = member->Repr.u16();
        if (name.empty() || name == u"*") return;
        if (!names_.insert(MemberName{structure, name}).second)
            SyntaxErrorAt(member->NodeStart(), kDuplicateMember, member->Repr);
    }

    CSequence* result_;
    std::vector<NodeRef*> open_;  // slots of the open items with a level, innermost last
    std::unordered_set<MemberName, MemberNameHash> names_;
};

// The final declaration of one declared name: the structure or member mark
// its level gives it, then the completed attributes.
CpliDeclare* CompleteItem(CpliElementaryDeclare* written, PliAttr& set, unsigned next) {
    const unsigned level = written->LevelValue;
    const Pos name(written->Ident.Start());
    if (level > 1 || (level == 1 && next > 1))
        set.AddAttribute(level < next ? synm_structure_declaration : synm_field_declaration, &name);
    CpliDeclare* declaration = set.CompleteDeclareAttributes(written->Repr, &name);
    CopyStart(declaration, written);
    if (written->Item)
        CopyEnd(declaration, written->Item);
    else
        CopyEnd(declaration, written);
    if (written->Repr.len() != 0) declaration->Ident = written->Ident;
    declaration->Level = written->Level;
    declaration->LevelValue = level;
    return declaration;
}

unsigned LevelOf(NodeRef* slot) {
    auto* written = slot ? NodeIf<CpliElementaryDeclare>(slot->Get()) : nullptr;
    return written ? written->LevelValue : 0;
}

void RegisterInBlock(CSequence* variables) {
    auto* block = CurrentBlock() ? NodeIf<CpliBlock>(CurrentBlock()->Get()) : nullptr;
    for (NodeRef* slot = variables->First(); slot; slot = slot->Next()) {
        if (!slot->Get()) {
            if (!DoDebug()) _Zv_ASSERT("PliParse\\EatDeclare", 578);
            continue;
        }
        if (block) block->GetSubDeclarations()->AddToTail(slot);
    }
}

}  // namespace

CSequence* EatDeclareItems(CSequence* flat) {
    auto* result = new CSequence();
    Assembly assembly(result);
    for (NodeRef* slot = flat ? flat->First() : nullptr; slot; slot = slot->Next()) {
        auto* written = NodeIf<CpliElementaryDeclare>(slot->Get());
        auto* set = written ? AsWorkingSet(written->GetAttrs()) : nullptr;
        if (!set) continue;  // nothing to declare
        assembly.CloseTo(written->LevelValue);
        CpliDeclare* declaration = CompleteItem(written, *set, LevelOf(slot->Next()));
        if (!assembly.Place(declaration, written)) break;  // later items are dropped
    }
    assembly.CloseAll();
    return result;
}

bool EatDeclare(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    const bool prelude = parser.InPrelude();
    // The flat list lives until the declarations are made from it.
    const DeclaredNamesArena names;
    CSequence* flat = NewNameList();
    CSequence* written = EatDescriptor(parser, false, *flat);
    for (CSeqIterator it(flat); it; ++it)
        if (auto* set = AsWorkingSet(static_cast<CpliElementaryDeclare*>(*it)->GetAttrs()))
            CheckDeclareAttributes(*set);

    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, kNoSemicolon, end.text);
        SkipToSemicolon(parser);
        return false;
    }

    auto* statement = new CpliDeclareStatement(flat);
    auto* form = new CpliDeclareProsynthesis();
    form->SetSubDeclares(written);
    form->KeyDcl = MarkOf(keyword);
    form->Semicolon = MarkOf(end);
    EndAt(StartAt(form, keyword), end);
    statement->SetProsynthesis(new NodeRef(form));
    statement->Key = MarkOf(keyword);
    statement->Semicolon = MarkOf(end);
    EndAt(StartAt(statement, keyword), end);
    statement->SetVariables(EatDeclareItems(flat));

    AttachLabelMarks(statement, labels);
    if (prelude) AddPreludeDeclaration(statement);
    statements.AddNext(statement);
    RegisterInBlock(statement->GetVariables());
    return true;
}

CpliDimension* EatDimensionItem(PliParser& parser) {
    CpliBound* first = EatBound(parser);
    if (!first) return nullptr;
    CpliDimension* dimension = nullptr;
    const lex colon = parser.Next();
    if (colon.kind == ltColon) {
        CpliBound* upper = EatBound(parser);
        if (!upper) return nullptr;
        dimension = new CpliDimension(first, upper);
        dimension->Colon = MarkOf(colon);
    } else {
        parser.Unget(colon);
        // A single bound is the upper one; the lower bound 1 is not written,
        // so neither it nor its constant is an entity of the program's records.
        CpliConst* lowest = MakeFixedBinConst(1);
        MarkGenerated(lowest);
        auto* one = new CpliBound(lowest, nullptr);
        MarkGenerated(one);
        dimension = new CpliDimension(one, first);
    }
    CopyStart(dimension, first);
    return EndAt(dimension, parser.Previous());
}
