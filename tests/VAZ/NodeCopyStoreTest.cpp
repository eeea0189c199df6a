// Deep copy and persistence bodies generated from the member tables.
#include "NodeTestSupport.h"
#include "support/CopyStoreSupport.h"

#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/TypeRefPList.h"
#include "baselib/Format.h"
#include "baselib/NodeCopier.h"

#include <cstring>
#include <unordered_set>

namespace {

class VAZNodeCopyStore : public NodeTest {
protected:
    template <class T>
    static T* Restore(ObjectStore& restore, const std::vector<std::uint8_t>& bytes) {
        EXPECT_TRUE(restore.Load(bytes)) << restore.Error();
        return restore.GetRootAs<T>(u"Tree");
    }
};

KeyLex Keyword(int line, int id) { return KeyLex(FileCoordinate(1, line, 2), FileCoordinate(1, line, 9), id); }

bool IsScalar(NodeMemberKind kind) {
    return kind == NodeMemberKind::Flag || kind == NodeMemberKind::Integer || kind == NodeMemberKind::Unsigned ||
           kind == NodeMemberKind::Enum;
}

// A scalar member's value, whatever its declared type (enumerations are int-sized).
long long ScalarOf(const NodeMemberInfo& m, const void* field) {
    switch (m.kind) {
    case NodeMemberKind::Flag: return *static_cast<const bool*>(field);
    case NodeMemberKind::Unsigned: return *static_cast<const unsigned*>(field);
    default: {
        int value;
        std::memcpy(&value, field, sizeof value);
        return value;
    }
    }
}

// The scalar members of a node, bases first: {name, stored, copied, value}.
struct Scalar {
    std::string name;
    bool stored;
    bool copied;
    long long value;
};
std::vector<Scalar> Scalars(CNode* node) {
    std::vector<Scalar> out;
    ForEachNodeMember(node, [&](const NodeMemberInfo& m, void* field) {
        if (IsScalar(m.kind)) out.push_back({std::string(m.name), m.stored, m.copied, ScalarOf(m, field)});
    });
    return out;
}

// Each scalar of `node` as in `original` where `kept` says the operation
// carries it, else as the class's constructor leaves it (`fresh`).
void ExpectScalars(CNode* node, bool Scalar::*kept, const std::vector<Scalar>& original,
                   const std::vector<Scalar>& fresh) {
    const std::vector<Scalar> scalars = Scalars(node);
    ASSERT_EQ(scalars.size(), original.size());
    for (std::size_t k = 0; k < scalars.size(); ++k)
        EXPECT_EQ(scalars[k].value, (scalars[k].*kept ? original : fresh)[k].value) << scalars[k].name;
}

// One node of a class with every member given a value of its own, inside a
// root sequence that also holds the son it shares and the targets of its
// links: [shared son, link targets..., node]. Where each member went is kept
// by its position in the node's member walk, so that a copy or a restored
// tree can be checked member by member against the root's slots.
class Specimen {
public:
    Specimen(const NodeClassInfo& info, CTypeTable& types) : root(new CSequence()), types_(types) {
        node = info.make();
        node->SetNodeStart(FileCoordinate(1, 3, 4));
        node->SetNodeEnd(FileCoordinate(1, 5, 6));
        node->SetAttributes(0x29);
        if (node->IsKindOf(CExpr::ClassMark())) static_cast<CExpr*>(node)->ExprType = NewType();
        ForEachNodeMember(node, [this](const NodeMemberInfo& m, void* field) { Fill(m, field); });
        root->AddNext(node);
    }

    // Links of `tree`'s node lead to the slots of `tree`'s root that hold the
    // counterparts of the originals' targets, and its first son is the node
    // that `tree`'s root holds where the original root holds the shared son.
    void ExpectSameShape(CSequence* tree, TextLayout* layout) const {
        CNode* other = tree->Last()->Get();
        int link = 0;
        bool shared = false;
        ForEachNodeMember(other, [&](const NodeMemberInfo& m, void* field) {
            switch (m.kind) {
            case NodeMemberKind::Son:
                if (!shared && sharedIndex_ >= 0) {
                    EXPECT_EQ(static_cast<NodeRef*>(field)->Get(), tree->At(sharedIndex_)->Get()) << m.name;
                    shared = true;
                }
                break;
            case NodeMemberKind::Link:
                EXPECT_EQ(*static_cast<NodeRef**>(field), tree->At(links_[link++])) << m.name;
                break;
            case NodeMemberKind::LinkList: {
                NodeRefPList* list = *static_cast<NodeRefPList**>(field);
                ASSERT_NE(list, nullptr) << m.name;
                std::vector<NodeRef*> entries;
                for (NodeRefPEntry* e = list->First(); e; e = e->Next()) entries.push_back(e->GetItem());
                EXPECT_EQ(entries, (std::vector<NodeRef*>{tree->At(links_[link]), tree->At(links_[link + 1])}))
                    << m.name;
                link += 2;
                break;
            }
            case NodeMemberKind::Layout:
                if (layout) {
                    EXPECT_EQ(*static_cast<TextLayout**>(field), layout) << m.name;
                }
                break;
            default:
                break;
            }
        });
    }

    TextLayout* Layout() { return &layout_; }

    CSequence* root;
    CNode* node = nullptr;

private:
    TypeRef NewType() { return types_.Register(new CpliInt(++count_)); }

    // A small node of the class a son or link is checked against.
    static CNode* Small(const char* check) {
        if (std::string_view(check) == "CSequence") return new CSequence(new CpliAsterisk());
        return FindNodeClass(check)->make();
    }

    NodeRef* Target(CNode* node) {
        links_.push_back(root->Count());
        return root->AddNext(node);
    }

    void Fill(const NodeMemberInfo& m, void* field) {
        const int n = ++count_;
        switch (m.kind) {
        case NodeMemberKind::Flag: *static_cast<bool*>(field) = !*static_cast<bool*>(field); break;
        case NodeMemberKind::Integer: *static_cast<int*>(field) = 1000 + n; break;
        case NodeMemberKind::Unsigned: *static_cast<unsigned*>(field) = 2000u + n; break;
        case NodeMemberKind::Enum: {
            const int value = 1;
            std::memcpy(field, &value, sizeof value);
            break;
        }
        case NodeMemberKind::String: *static_cast<NodeText*>(field) = String("s") + Whole(n); break;
        case NodeMemberKind::Key: *static_cast<KeyLex*>(field) = Keyword(n, 100 + n); break;
        case NodeMemberKind::TypeRef: *static_cast<TypeRef*>(field) = NewType(); break;
        case NodeMemberKind::Son: {
            CNode* son = Small(m.check);
            if (sharedIndex_ < 0) {
                sharedIndex_ = root->Count();
                root->AddNext(son);
            }
            if (m.setSon)
                m.setSon(node, son);
            else
                static_cast<NodeRef*>(field)->Set(son);
            break;
        }
        case NodeMemberKind::Link: {
            NodeRef* target = Target(Small(m.check));
            if (m.setLink)
                m.setLink(node, target);
            else
                *static_cast<NodeRef**>(field) = target;
            break;
        }
        case NodeMemberKind::LinkList: {
            auto*& list = *static_cast<NodeRefPList**>(field);
            if (!list) list = new NodeRefPList();
            for (int k = 0; k < 2; ++k) list->AddToTail(Target(new CpliAsterisk()));
            break;
        }
        case NodeMemberKind::TypeList: {
            auto*& list = *static_cast<TypeRefPList**>(field);
            if (!list) list = new TypeRefPList();
            for (int k = 0; k < 2; ++k) list->AddToTail(NewType());
            break;
        }
        case NodeMemberKind::Layout: *static_cast<TextLayout**>(field) = &layout_; break;
        case NodeMemberKind::Raw: break;  // run-time state: neither stored, copied nor dumped
        }
    }

    CTypeTable& types_;
    TextLayout layout_;  // shared, never owned by the tree
    std::vector<int> links_;  // root positions of the link targets, in member order
    int sharedIndex_ = -1;
    int count_ = 0;
};

void UnTrapKeys(CNode* root) {
    for (const CNode* node : TreeNodes(root))
        ForEachNodeMember(const_cast<CNode*>(node), [](const NodeMemberInfo& m, void* field) {
            if (m.kind == NodeMemberKind::Key) static_cast<KeyLex*>(field)->UnTrap();
        });
}

// Every class, every member set: the restored tree and the copy dump as the
// original (the copy with its keywords detached from the token stream), the
// shared son stays shared, links lead into the new tree, scalars that are not
// stored or copied keep what the class's constructor gives, and no check is
// reported on the way.
TEST_F(VAZNodeCopyStore, EveryClassSurvivesStoreRestoreAndCopy) {
    ReportRecorder recorder;
    CTypeTable types;
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& info = NodeClasses()[i];
        SCOPED_TRACE(info.name);
        Specimen specimen(info, types);
        const std::string dump = NodeXMLText(specimen.root);
        const std::vector<Scalar> fresh = Scalars(info.make());
        const std::vector<Scalar> original = Scalars(specimen.node);

        ObjectStore restore(ObjectStore::Restoring);
        auto* back = Restore<CSequence>(restore, Store(specimen.root));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(NodeXMLText(back), dump);
        specimen.ExpectSameShape(back, nullptr);
        CNode* restored = back->Last()->Get();
        ExpectScalars(restored, &Scalar::stored, original, fresh);

        NodeCopier copier;
        auto* copy = static_cast<CSequence*>(copier.Copy(specimen.root));
        specimen.ExpectSameShape(copy, specimen.Layout());
        ExpectScalars(copy->Last()->Get(), &Scalar::copied, original, fresh);
        const std::unordered_set<const CNode*> originals = TreeNodes(specimen.root);
        for (const CNode* node : TreeNodes(copy)) EXPECT_FALSE(originals.count(node));
        UnTrapKeys(specimen.root);
        EXPECT_EQ(NodeXMLText(copy), NodeXMLText(specimen.root));
    }
    EXPECT_EQ(recorder.Take(), std::vector<Report>{});
}

// Copy and dump read the lists of blocks and procedures through their checked
// getters and report a missing one; other classes' lists are read as they
// are. The copy of a missing list is missing either way.
TEST_F(VAZNodeCopyStore, CopyAndDumpReportAMissingCheckedLinkList) {
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& info = NodeClasses()[i];
        for (int k = 0; k < info.memberCount; ++k) {
            const NodeMemberInfo& m = info.members[k];
            if (m.kind != NodeMemberKind::LinkList || !m.line) continue;
            SCOPED_TRACE(std::string(info.name) + "." + m.name);
            CNode* source = info.make();
            *static_cast<NodeRefPList**>(m.field(source)) = nullptr;
            const std::string_view name(info.name);
            const std::vector<Report> expected =
                name == "CpliBlock" || name == "CpliProcedure" ? std::vector<Report>{{std::string(info.path), m.line}}
                                                               : std::vector<Report>{};
            ReportRecorder recorder;
            NodeCopier copier;
            CNode* copy = copier.Copy(source);
            EXPECT_EQ(*static_cast<NodeRefPList**>(m.field(copy)), nullptr);
            EXPECT_EQ(recorder.Take(), expected);
            NodeXMLText(source);
            EXPECT_EQ(recorder.Take(), expected);
        }
    }
}

TEST_F(VAZNodeCopyStore, CopySharesASharedSonAndUntrapsKeywords) {
    auto* shared = new CpliCompExpr(new CpliAsterisk());
    auto* display = new CpliDisplay(shared);
    display->SetEvent(shared);
    display->Key = Keyword(4, 17);
    display->SetstartID(3);
    NodeRef outside(new CpliExprProsynthesis());
    display->SetProsynthesis(&outside);

    NodeCopier copier;
    auto* copy = static_cast<CpliDisplay*>(copier.Copy(display));
    ASSERT_NE(copy, display);
    EXPECT_EQ(copy->Mark(), display->Mark());
    EXPECT_NE(copy->GetMessage(), shared);
    EXPECT_EQ(copy->GetMessage(), copy->GetEvent());
    EXPECT_NE(static_cast<CpliCompExpr*>(copy->GetMessage())->GetValue(), shared->GetValue());
    EXPECT_EQ(copy->Key.Id(), -1);
    EXPECT_EQ(copy->Key.Start(), display->Key.Start());
    EXPECT_TRUE(copy->Key.Present());
    EXPECT_EQ(copy->GetstartID(), 3u);
    EXPECT_EQ(copy->Prosynthesis, &outside);  // its target lies outside the copy
    std::vector<CNode*> chain;
    for (NodeRef* r = copy->FirstSon(); r; r = r->Next()) chain.push_back(r->Get());
    EXPECT_EQ(chain, (std::vector<CNode*>{nullptr, copy->GetMessage(), nullptr, copy->GetEvent()}));
}

TEST_F(VAZNodeCopyStore, CopyOfATypeKeepsTypesAndGetsItsOwnLists) {
    CTypeTable table;
    auto* array = new CpliArray();
    array->Dims->AddToTail(table.Register(new CpliInt(4)));
    array->Item = table.Register(CpliArithmetic::CpliBinFixed(15, 0));
    NodeCopier copier;
    auto* copy = static_cast<CpliArray*>(copier.Copy(array));
    ASSERT_NE(copy->Dims, array->Dims);
    ASSERT_EQ(copy->Dims->Count(), 1);
    EXPECT_EQ(copy->Dims->First()->item, array->Dims->First()->item);
    EXPECT_EQ(copy->Item, array->Item);
    EXPECT_TRUE(TypesEqual(copy, array));
}

TEST_F(VAZNodeCopyStore, StoredTreeRestoresMembersAndChains) {
    auto* display = new CpliDisplay(new CpliAsterisk());
    display->SetReply(new CpliCompExpr(new CpliAsterisk()));
    display->Key = Keyword(7, 21);
    display->Semicolon = Keyword(7, 22);
    display->SetstartID(5);
    display->SetstopID(9);
    display->genMark = 555;
    std::vector<std::uint8_t> bytes = Store(display);

    ObjectStore restore(ObjectStore::Restoring);
    auto* back = Restore<CpliDisplay>(restore, bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Key.Id(), 21);
    EXPECT_EQ(back->Key.Start(), display->Key.Start());
    EXPECT_EQ(back->Semicolon.Id(), 22);
    EXPECT_EQ(back->GetstartID(), 5u);
    EXPECT_EQ(back->GetstopID(), 9u);
    EXPECT_EQ(back->genMark, 0);  // not stored
    ASSERT_NE(back->GetMessage(), nullptr);
    EXPECT_EQ(back->GetMessage()->Mark(), CpliAsterisk::ClassMark());
    EXPECT_EQ(back->GetEvent(), nullptr);
    EXPECT_EQ(back->SonCount(), 4);
    EXPECT_EQ(back->FirstSon()->Next()->Get(), back->GetMessage());
    EXPECT_EQ(Store(back), bytes);
}

// A restored type has its class's tag, whatever the tag of the stored one; an
// error type keeps why typing failed.
TEST_F(VAZNodeCopyStore, RestoredTypesKeepTheirClassTagAndErrorReason) {
    CTypeTable table;
    auto* array = new CpliArray(new TypeRefPList(), table.Register(new CpliInt(2)));  // tagged tARRAY
    const struct {
        CpliType* type;
        CpliType::TypeTag tag;
    } cases[] = {
        {CpliArithmetic::CpliDecFixed(7, 2), CpliType::tARITHMETIC},
        {new CpliString(), CpliType::tSTRING},
        {new CpliEntryType(), CpliType::tENTRY},
        {new CpliGenericType(), CpliType::tGENERIC},
        {new CpliWhenType(), CpliType::tWHEN},
        {array, CpliType::tNONE},  // as its default constructor leaves it
        {new CpliErrorType(String("R"), CpliErrorType::unsupported_builtin, new CpliAsterisk()), CpliType::tNONE},
    };
    auto* holder = new CSequence();
    for (const auto& c : cases) holder->AddNext(c.type);

    ObjectStore restore(ObjectStore::Restoring);
    auto* back = Restore<CSequence>(restore, Store(holder));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < back->Count(); ++i)
        EXPECT_EQ(static_cast<CpliType*>(back->At(i)->Get())->Tag(), cases[i].tag) << i;
    EXPECT_EQ(ToCpliErrorType(back->Last()->Get())->errorTag, CpliErrorType::unsupported_builtin);
}

// The restored program interns new types against the ones it was stored with.
TEST_F(VAZNodeCopyStore, RestoredProgramRegistersItsTypes) {
    auto* program = new CpliProgram();
    CTypeTable& table = *program->TypeTable;
    auto* array = new CpliArray(new TypeRefPList(), table.Register(CpliArithmetic::CpliBinFixed(15, 0)));
    array->Dims->AddToTail(table.Register(new CpliInt(4)));
    auto* expr = new CpliAsterisk();
    expr->ExprType = table.Register(array);
    auto* other = new CpliAsterisk();
    other->ExprType = table.Register(new CpliInt(9));
    program->SetDecisions(new CSequence(expr));
    program->GetDecisions()->AddNext(other);

    ObjectStore restore(ObjectStore::Restoring);
    auto* back = Restore<CpliProgram>(restore, Store(program));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->TypeTable, nullptr);
    EXPECT_EQ(back->TypeTable->Count(), 4);
    auto* backArray = ToCpliArray(static_cast<CExpr*>(back->GetDecisions()->At(0)->Get())->ExprType.Get());
    ASSERT_NE(backArray, nullptr);
    EXPECT_EQ(back->TypeTable->Register(new CpliInt(4)), backArray->Dims->First()->item);
    EXPECT_EQ(back->TypeTable->Register(CpliArithmetic::CpliBinFixed(15, 0)), backArray->Item);
    EXPECT_EQ(back->TypeTable->Register(new CpliInt(9)),
              static_cast<CExpr*>(back->GetDecisions()->At(1)->Get())->ExprType);
}

}  // namespace

namespace {

// A stored son of a class its member does not take (a damaged container)
// is refused at load: code that reads the member trusts its class. Found by
// fuzzing: copying such a tree failed the setter's check.
TEST_F(VAZNodeCopyStore, RestoredSonOfAWrongClassIsRefused) {
    auto* entry = new CpliEntry();
    entry->Parameters.Set(new CpliEmpty());  // a sequence belongs there
    ObjectStore restore(ObjectStore::Restoring);
    EXPECT_FALSE(restore.Load(Store(entry)));
    EXPECT_NE(restore.Error().find("son of a wrong class"), std::string::npos) << restore.Error();

    auto* sound = new CpliEntry();
    sound->Parameters.Set(new CSequence());
    ObjectStore again(ObjectStore::Restoring);
    EXPECT_TRUE(again.Load(Store(sound))) << again.Error();
}

// Likewise a block without the list of its nested blocks, which every block
// has: dumping it failed the getter's check.
TEST_F(VAZNodeCopyStore, RestoredBlockWithoutItsCheckedListIsRefused) {
    auto* block = new CpliBlock();
    block->SubBlocks = nullptr;
    ObjectStore restore(ObjectStore::Restoring);
    EXPECT_FALSE(restore.Load(Store(block)));
    EXPECT_NE(restore.Error().find("missing link list"), std::string::npos) << restore.Error();
}

}  // namespace

namespace {

// A tree in which a statement leads back into itself through its written
// form (its DO body holds the statement) would be written for ever: it is
// refused when loaded. The same parts with the statement beside the body load.
TEST_F(VAZNodeCopyStore, RestoredTreeLeadingBackIntoAnEnclosingStatementIsRefused) {
    for (const bool intoItself : {true, false}) {
        SCOPED_TRACE(intoItself);
        auto* program = new CpliProgram();
        auto* call = new CpliCallStatement();
        auto* form = new CpliDoProsynthesis();
        auto* body = new CSequence(intoItself ? static_cast<CNode*>(call) : new CpliEmpty());
        auto* held = new CSequence(body);
        held->AddNext(form);
        if (!intoItself) held->AddNext(call);
        program->SetDecisions(held);
        form->Body = held->At(0);
        call->Prosynthesis = held->At(1);
        ObjectStore restore(ObjectStore::Restoring);
        EXPECT_EQ(restore.Load(Store(program)), !intoItself) << restore.Error();
        if (intoItself) {
            EXPECT_NE(restore.Error().find("a link leads back into a statement that encloses it"), std::string::npos)
                << restore.Error();
        }
    }
}

}  // namespace
