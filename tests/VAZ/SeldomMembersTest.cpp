// Seldom-set members: kept in a part made on the first write that changes one,
// with reads, copies, the store and keyword iteration as for plain members.
#include "NodeTestSupport.h"

#include "baselib/NodeCopier.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

class VAZSeldomMembers : public NodeTest {
protected:
    static std::vector<std::uint8_t> Store(Persistent* root) {
        ObjectStore store(ObjectStore::Storing);
        store.PutRoot(u"Tree", root);
        return store.Finish();
    }
};

KeyLex Mark(int line, int id) { return KeyLex(FileCoordinate(1, line, 2), FileCoordinate(1, line, 9), id); }

void ExpectSameKey(const KeyLex& actual, const KeyLex& expected) {
    EXPECT_EQ(actual.Start(), expected.Start());
    EXPECT_EQ(actual.Stop(), expected.Stop());
    EXPECT_EQ(actual.Id(), expected.Id());
    EXPECT_EQ(actual.Present(), expected.Present());
    EXPECT_EQ(actual.Changed(), expected.Changed());
}

bool HasPart(CpliVarDeclare* var) {
    return var->seldom_.IsPresent() || var->CpliMemoryDeclare::seldom_.IsPresent() ||
           var->CpliDeclare::seldom_.IsPresent();
}

// Calls `change` on every keyword record IterText hands out.
class ChangingIter final : public Iter {
public:
    explicit ChangingIter(std::function<void(KeyLex&)> change) : change_(std::move(change)) {}
    void Visit(KeyLex& key) override { change_(key); }

private:
    std::function<void(KeyLex&)> change_;
};

TEST_F(VAZSeldomMembers, AbsentMembersReadTheirDefaultsUntilAWriteChangesOne) {
    auto* var = new CpliVarDeclare(u"X");
    ExpectSameKey(var->GetKeyStorage(), KeyLex());
    EXPECT_FALSE(var->GetKeyStorage().Present());
    EXPECT_TRUE(var->GetKeyStorage().Changed());  // a default record counts as changed

    // Writing the default value, through either setter level, makes no part.
    var->SetKeyStorage(KeyLex());
    var->SetKeyExternal(KeyLex());
    var->SetAligned(KeyLex());
    EXPECT_FALSE(HasPart(var));

    // A value makes the part of its own level only; the others stay as they read.
    var->SetKeyStorage(Mark(3, 7));
    EXPECT_TRUE(var->seldom_.IsPresent());
    EXPECT_FALSE(var->CpliDeclare::seldom_.IsPresent());
    ExpectSameKey(var->GetKeyStorage(), Mark(3, 7));
    ExpectSameKey(var->GetKeyNormal(), KeyLex());
    ExpectSameKey(var->GetKeyExternal(), KeyLex());

    // A write through the reference lands in the part.
    var->EditKeyExternal() = Mark(4, 9);
    var->EditKeyNormal().SetPresent(true);
    ExpectSameKey(var->GetKeyExternal(), Mark(4, 9));
    EXPECT_TRUE(var->GetKeyNormal().Present());

    // Another node's members are its own.
    auto* other = new CpliVarDeclare(u"Y");
    EXPECT_FALSE(HasPart(other));
    EXPECT_FALSE(other->GetKeyNormal().Present());
}

// A copy un-traps every keyword record, present or not, as it does for plain
// members; an absent part stays absent in the copy.
TEST_F(VAZSeldomMembers, CopiesUntrapEveryRecordAndMakeAPartOnlyForValues) {
    struct Case {
        const char* name;
        std::function<void(CpliUnaryOp&)> fill;
        bool part;
    };
    const Case cases[] = {
        {"no part", [](CpliUnaryOp&) {}, false},
        {"a part of defaults", [](CpliUnaryOp& op) { op.EditLp(); }, false},
        {"parenthesised",
         [](CpliUnaryOp& op) {
             op.SetLp(Mark(2, 5));
             op.SetRp(Mark(2, 8));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* op = new CpliUnaryOp();
        c.fill(*op);
        NodeCopier copier;
        auto* copy = static_cast<CpliUnaryOp*>(copier.Copy(op));
        EXPECT_EQ(copy->seldom_.IsPresent(), c.part);
        for (auto key : {&CpliExpr::GetLp, &CpliExpr::GetRp}) {
            KeyLex expected = (op->*key)();
            expected.UnTrap();
            ExpectSameKey((copy->*key)(), expected);
        }
        // The copy of a copy reads the same: untrapping twice is once.
        auto* again = static_cast<CpliUnaryOp*>(NodeCopier().Copy(copy));
        EXPECT_EQ(again->seldom_.IsPresent(), c.part);
        ExpectSameKey(again->GetLp(), copy->GetLp());
        // Writing to the copy leaves the original as it was.
        copy->SetRp(Mark(9, 1));
        EXPECT_NE(op->GetRp().Id(), 1);
    }
}

// An absent member is stored as its default, so the stored form does not
// depend on whether the part was ever made; a restored node has a part only
// for a value other than the default.
TEST_F(VAZSeldomMembers, StoredFormIsTheSameWithOrWithoutThePart) {
    auto* absent = new CpliVarDeclare(u"X");
    const std::vector<std::uint8_t> bytes = Store(absent);
    absent->EditKeyStorage();
    absent->EditKeyExternal();
    ASSERT_TRUE(HasPart(absent));
    EXPECT_EQ(Store(absent), bytes);

    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
    auto* back = restore.GetRootAs<CpliVarDeclare>(u"Tree");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(HasPart(back));

    auto* written = new CpliVarDeclare(u"Y");
    written->SetKeyConnected(Mark(5, 11));
    written->Ident = Mark(5, 10);
    const std::vector<std::uint8_t> writtenBytes = Store(written);
    ObjectStore again(ObjectStore::Restoring);
    ASSERT_TRUE(again.Load(writtenBytes)) << again.Error();
    auto* restored = again.GetRootAs<CpliVarDeclare>(u"Tree");
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->seldom_.IsPresent());
    EXPECT_FALSE(restored->CpliDeclare::seldom_.IsPresent());
    ExpectSameKey(restored->GetKeyConnected(), Mark(5, 11));
    ExpectSameKey(restored->Ident, Mark(5, 10));
    EXPECT_EQ(Store(restored), writtenBytes);
}

// IterText hands out every record, absent ones too; what the visitor changes
// is kept, and a part is made only for a change the shared defaults cannot hold.
TEST_F(VAZSeldomMembers, IterTextKeepsWhatTheVisitorChanged) {
    struct Case {
        const char* name;
        std::function<void(KeyLex&)> change;
        bool part;
        int lpId;
        bool lpPresent;
    };
    const Case cases[] = {
        {"reads only", [](KeyLex&) {}, false, 0, false},
        {"touches every record", [](KeyLex& k) { k.Touch(); }, false, 0, false},
        {"un-traps every record", [](KeyLex& k) { k.UnTrap(); }, false, -1, false},
        {"marks the first present",
         [first = true](KeyLex& k) mutable {
             if (std::exchange(first, false)) k.SetPresent(true);
         },
         true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* op = new CpliUnaryOp();
        ChangingIter iter(c.change);
        op->IterText(iter);
        EXPECT_EQ(op->seldom_.IsPresent(), c.part);
        EXPECT_EQ(op->GetLp().Id(), c.lpId);
        EXPECT_EQ(op->GetLp().Present(), c.lpPresent);
        EXPECT_EQ(op->GetRp().Id(), c.lpId);
        EXPECT_FALSE(op->GetRp().Present());
    }

    // With a part, the visitor works on the part itself.
    auto* op = new CpliUnaryOp();
    op->SetLp(Mark(1, 4));
    ChangingIter untrap([](KeyLex& k) { k.UnTrap(); });
    op->IterText(untrap);
    EXPECT_EQ(op->GetLp().Id(), -1);
    EXPECT_EQ(op->GetLp().Start(), Mark(1, 4).Start());
    EXPECT_EQ(op->GetRp().Id(), -1);
}

// The member table reaches a seldom-set member through its part, so tools that
// write members by address keep working.
TEST_F(VAZSeldomMembers, MemberTableWritesLandInThePart) {
    auto* var = new CpliVarDeclare(u"X");
    const NodeClassInfo& info = Info("CpliVarDeclare");
    for (int k = 0; k < info.memberCount; ++k) {
        if (std::string(info.members[k].name) != "KeyStorage") continue;
        *info.members[k].key(var) = Mark(6, 3);
        *static_cast<KeyLex*>(info.members[k].field(var)) = Mark(6, 4);
    }
    ExpectSameKey(var->GetKeyStorage(), Mark(6, 4));
}

// Seldom-set son slots: an attribute set chains its dimensions, string bound
// and INITIAL; its other slots join the chain when their part is made.

std::vector<CNode*> Chain(const CNode* node) {
    std::vector<CNode*> sons;
    for (NodeRef* r = node->FirstSon(); r; r = r->Next()) sons.push_back(r->Get());
    return sons;
}

// The son members of every level of `info`'s class, bases first.
std::vector<const NodeMemberInfo*> SonMembers(const NodeClassInfo* info) {
    std::vector<const NodeMemberInfo*> sons;
    if (!info) return sons;
    sons = SonMembers(NodeBaseClass(*info));
    for (int k = 0; k < info->memberCount; ++k)
        if (info->members[k].kind == NodeMemberKind::Son) sons.push_back(&info->members[k]);
    return sons;
}

// Written in reverse declaration order, so the part is made after the slots
// on both sides of its own are filled: every class with seldom-set sons ends
// with its chain in declaration order, and an absent slot written empty makes
// no part.
TEST_F(VAZSeldomMembers, ASonWrittenLateJoinsTheChainInDeclarationOrder) {
    ReportRecorder checksOff(true);
    int classesWithSeldomSons = 0;
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& info = NodeClasses()[i];
        const std::vector<const NodeMemberInfo*> slots = SonMembers(&info);
        if (std::none_of(slots.begin(), slots.end(), [](auto* m) { return m->seldom; })) continue;
        ++classesWithSeldomSons;
        SCOPED_TRACE(info.name);
        CNode* node = info.make();
        const int chained = node->SonCount();
        for (const NodeMemberInfo* m : slots)
            if (m->seldom) m->setSon(node, nullptr);
        EXPECT_EQ(node->SonCount(), chained);

        std::vector<CNode*> sons;
        for (std::size_t k = 0; k < slots.size(); ++k) sons.push_back(new CpliAsterisk());
        for (std::size_t k = slots.size(); k-- > 0;) slots[k]->setSon(node, sons[k]);
        EXPECT_EQ(Chain(node), sons);
        for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k]->getSon(node), sons[k]) << slots[k]->name;
    }
    EXPECT_GT(classesWithSeldomSons, 0);
}

// An absent part's slots are stored as empty slots with their own numbers, so
// the stored form is the same with or without the part, slot numbers after
// them included; a restored set reads its sons back in their chain places.
TEST_F(VAZSeldomMembers, SeldomSonsStoreAsIfTheyWereMembers) {
    auto* set = new CpliAttrBase();
    set->SetInitial(new CSequence());
    auto* holder = new CSequence(set);
    auto* link = new CpliExpr();
    link->EditProsynthesis() = &set->Initial;  // a slot numbered after the seldom-set ones
    holder->AddNext(link);
    const std::vector<std::uint8_t> absent = Store(holder);
    set->EditLike();
    ASSERT_TRUE(set->seldom_.IsPresent());
    EXPECT_EQ(Store(holder), absent);

    set->SetLike(new CpliIdentifier());
    set->SetIn(new CpliIdentifier());
    const std::vector<std::uint8_t> written = Store(holder);
    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(written)) << restore.Error();
    auto* back = restore.GetRootAs<CSequence>(u"Tree");
    ASSERT_NE(back, nullptr);
    auto* backSet = NodeAs<CpliAttrBase>(back->First()->Get());
    ASSERT_NE(backSet->GetLike(), nullptr);
    ASSERT_NE(backSet->GetIn(), nullptr);
    EXPECT_EQ(Chain(backSet).size(), 33u);
    EXPECT_EQ(Chain(backSet)[26], backSet->GetLike());
    EXPECT_EQ(Chain(backSet).back(), backSet->GetIn());
    EXPECT_EQ(NodeAs<CpliExpr>(back->At(1)->Get())->ReadProsynthesis(), &backSet->Initial);
    EXPECT_EQ(Store(back), written);
}

// A copy has a part only when its source has one; its chain holds the same
// slots in the same order, and writing a son of the copy leaves the source's.
TEST_F(VAZSeldomMembers, ACopyOfASetCopiesThePartOnlyWhenThereIsOne) {
    auto* plain = new CpliAttrBase();
    plain->SetDims(new CSequence());
    auto* plainCopy = NodeAs<CpliAttrBase>(NodeCopier().Copy(plain));
    EXPECT_FALSE(plainCopy->seldom_.IsPresent());
    EXPECT_EQ(plainCopy->SonCount(), 3);
    ASSERT_NE(plainCopy->GetDims(), nullptr);
    EXPECT_NE(plainCopy->GetDims(), plain->GetDims());

    auto* full = new CpliAttrBase();
    full->SetBased(new CpliIdentifier());
    full->Setpicture(u"'99'");
    full->Setinitialto(CpliAttrBase::iVARYING);
    auto* copy = NodeAs<CpliAttrBase>(NodeCopier().Copy(full));
    ASSERT_TRUE(copy->seldom_.IsPresent());
    EXPECT_EQ(copy->SonCount(), 33);
    ASSERT_NE(copy->GetBased(), nullptr);
    EXPECT_NE(copy->GetBased(), full->GetBased());
    EXPECT_EQ(Chain(copy)[17], copy->GetBased());
    EXPECT_EQ(copy->Getpicture(), String(u"'99'"));
    EXPECT_EQ(copy->Getinitialto(), CpliAttrBase::iVARYING);
    copy->SetBased(nullptr);
    EXPECT_NE(full->GetBased(), nullptr);
}

// The written sons of `node`, in declaration order.
std::vector<CNode*> WrittenSons(CNode* node) {
    std::vector<CNode*> sons;
    for (const NodeMemberInfo* m : SonMembers(NodeClassOf(node)))
        if (CNode* son = m->getSon(node)) sons.push_back(son);
    return sons;
}

std::vector<CNode*> NonEmpty(std::vector<CNode*> sons) {
    sons.erase(std::remove(sons.begin(), sons.end(), nullptr), sons.end());
    return sons;
}

// Which slots of a chain hold a son.
std::vector<bool> Filled(const std::vector<CNode*>& sons) {
    std::vector<bool> filled;
    for (CNode* son : sons) filled.push_back(son != nullptr);
    return filled;
}

// An attribute set keeps its rare attributes in a part of their own: a write
// makes only the part of its member, whichever part is made first the chain
// holds the sons in declaration order, a copy has the parts its source has,
// and the stored form does not depend on which parts are there.
TEST_F(VAZSeldomMembers, CommonAndRareAttributeSonsMakeOnlyTheirOwnPart) {
    struct Case {
        std::vector<const char*> writes;  // member names, in write order
        bool common, rare;                // the parts expected
    };
    const Case cases[] = {
        {{"Like"}, true, false},
        {{"In"}, false, true},
        {{"Based", "Pattern", "Initial"}, true, true},  // the rare part made second, its slots on both sides
        {{"TypeOf", "Value", "Dims"}, true, true},     // the common part made second
        {{"Values", "Keyloc", "Params", "Regional"}, true, true},
        {{"Regional", "Like"}, true, true},  // a common slot goes behind a rare one
    };
    // Sons of the class each slot takes, so that the stored set restores.
    const std::set<std::string> sequences = {"Dims", "Initial", "Params", "Values"};
    const NodeClassInfo& info = Info("CpliAttrBase");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes.front());
        auto* set = new CpliAttrBase();
        for (const char* name : c.writes) {
            const NodeMemberInfo* m = nullptr;
            for (int k = 0; k < info.memberCount; ++k)
                if (std::string(info.members[k].name) == name) m = &info.members[k];
            ASSERT_NE(m, nullptr) << name;
            m->setSon(set, sequences.count(name) ? static_cast<CNode*>(new CSequence()) : new CpliIdentifier(u"A"));
        }
        EXPECT_EQ(set->seldom_.IsPresent(), c.common);
        EXPECT_EQ(set->rare_.IsPresent(), c.rare);
        ASSERT_EQ(WrittenSons(set).size(), c.writes.size());
        EXPECT_EQ(NonEmpty(Chain(set)), WrittenSons(set));

        auto* copy = NodeAs<CpliAttrBase>(NodeCopier().Copy(set));
        EXPECT_EQ(copy->seldom_.IsPresent(), c.common);
        EXPECT_EQ(copy->rare_.IsPresent(), c.rare);
        // The copier chains every slot of a part in member order: the same
        // slots, empty and filled, as the parts' own splicing.
        EXPECT_EQ(Filled(Chain(copy)), Filled(Chain(set)));
        EXPECT_EQ(NonEmpty(Chain(copy)), WrittenSons(copy));

        const std::vector<std::uint8_t> written = Store(set);
        set->EditIn();
        set->EditLike();
        EXPECT_EQ(Store(set), written);
        ObjectStore restore(ObjectStore::Restoring);
        ASSERT_TRUE(restore.Load(written)) << restore.Error();
        auto* back = restore.GetRootAs<CpliAttrBase>(u"Tree");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(WrittenSons(back).size(), c.writes.size());
        EXPECT_EQ(NonEmpty(Chain(back)), WrittenSons(back));
        EXPECT_EQ(Store(back), written);
    }
}

// A link kept in a part, over classes that inherit it: a null makes no part,
// and a stored, restored or copied link leads to the slot in its new tree
// (the store and the copier fill the part's own slot). The link leads forward,
// to a slot written after the expression.
TEST_F(VAZSeldomMembers, ASeldomLinkIsStoredRestoredAndCopiedIntoItsPart) {
    const std::vector<std::pair<const char*, std::function<CpliExpr*()>>> classes = {
        {"CpliIdentifier", [] { return new CpliIdentifier(u"A"); }},
        {"CpliConst", [] { return new CpliConst(); }},
        {"CpliBinaryOp", [] { return new CpliBinaryOp(); }},
    };
    for (const auto& [name, make] : classes) {
        SCOPED_TRACE(name);
        CpliExpr* expr = make();
        expr->SetProsynthesis(nullptr);
        EXPECT_FALSE(expr->seldom_.IsPresent());
        auto* holder = new CSequence(expr);
        NodeRef* form = holder->AddNext(new CpliProsynthesis());
        const std::vector<std::uint8_t> unlinked = Store(holder);

        expr->SetProsynthesis(form);
        ASSERT_TRUE(expr->seldom_.IsPresent());
        EXPECT_EQ(expr->GetProsynthesis(), form->Get());
        const std::vector<std::uint8_t> linked = Store(holder);
        ObjectStore restore(ObjectStore::Restoring);
        ASSERT_TRUE(restore.Load(linked)) << restore.Error();
        auto* back = restore.GetRootAs<CSequence>(u"Tree");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(NodeAs<CpliExpr>(back->First()->Get())->ReadProsynthesis(), back->Last());
        EXPECT_EQ(Store(back), linked);

        auto* copy = NodeAs<CSequence>(NodeCopier().Copy(holder));
        EXPECT_EQ(NodeAs<CpliExpr>(copy->First()->Get())->ReadProsynthesis(), copy->Last());
        auto* alone = NodeAs<CpliExpr>(NodeCopier().Copy(expr));
        EXPECT_EQ(alone->ReadProsynthesis(), form);  // its target lies outside the copy

        // Emptied, it stores as never set, and restores without a part.
        expr->SetProsynthesis(nullptr);
        EXPECT_EQ(expr->ReadProsynthesis(), nullptr);
        EXPECT_EQ(Store(holder), unlinked);
        ObjectStore restoreEmpty(ObjectStore::Restoring);
        ASSERT_TRUE(restoreEmpty.Load(unlinked)) << restoreEmpty.Error();
        auto* empty = restoreEmpty.GetRootAs<CSequence>(u"Tree");
        ASSERT_NE(empty, nullptr);
        EXPECT_FALSE(NodeAs<CpliExpr>(empty->First()->Get())->seldom_.IsPresent());
    }
}

}  // namespace
