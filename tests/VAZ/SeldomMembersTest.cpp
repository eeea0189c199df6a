// Seldom-set members: kept in a part made on the first write that changes one,
// with reads, copies, the store and keyword iteration as for plain members.
#include "NodeTestSupport.h"

#include "baselib/NodeCopier.h"

#include <functional>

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
    EXPECT_EQ(actual.start, expected.start);
    EXPECT_EQ(actual.stop, expected.stop);
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.present, expected.present);
    EXPECT_EQ(actual.changed, expected.changed);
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
    EXPECT_FALSE(var->GetKeyStorage().present);
    EXPECT_TRUE(var->GetKeyStorage().changed);  // a default record counts as changed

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
    var->EditKeyNormal().present = true;
    ExpectSameKey(var->GetKeyExternal(), Mark(4, 9));
    EXPECT_TRUE(var->GetKeyNormal().present);

    // Another node's members are its own.
    auto* other = new CpliVarDeclare(u"Y");
    EXPECT_FALSE(HasPart(other));
    EXPECT_FALSE(other->GetKeyNormal().present);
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
        EXPECT_NE(op->GetRp().id, 1);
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
             if (std::exchange(first, false)) k.present = true;
         },
         true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* op = new CpliUnaryOp();
        ChangingIter iter(c.change);
        op->IterText(iter);
        EXPECT_EQ(op->seldom_.IsPresent(), c.part);
        EXPECT_EQ(op->GetLp().id, c.lpId);
        EXPECT_EQ(op->GetLp().present, c.lpPresent);
        EXPECT_EQ(op->GetRp().id, c.lpId);
        EXPECT_FALSE(op->GetRp().present);
    }

    // With a part, the visitor works on the part itself.
    auto* op = new CpliUnaryOp();
    op->SetLp(Mark(1, 4));
    ChangingIter untrap([](KeyLex& k) { k.UnTrap(); });
    op->IterText(untrap);
    EXPECT_EQ(op->GetLp().id, -1);
    EXPECT_EQ(op->GetLp().start, Mark(1, 4).start);
    EXPECT_EQ(op->GetRp().id, -1);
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

}  // namespace
