// Deep copy and persistence bodies generated from the member tables.
#include "NodeTestSupport.h"

#include "baselib/NodeCopier.h"

namespace {

class VAZNodeCopyStore : public NodeTest {
protected:
    static void SetUpTestSuite() {
        NodeTest::SetUpTestSuite();
        // The library's load routine registers these; the tests run without it.
        if (!TypeRefPList::SerialTag) {
            TypeRefPEntry::SerialTag = RegisterPersistent("VAZ.dll", {"TypeRefPEntry", &CreateTypeRefPEntry, 0, 0});
            TypeRefPList::SerialTag = RegisterPersistent("VAZ.dll", {"TypeRefPList", &CreateTypeRefPList, 0, 0});
        }
    }

    static std::vector<std::uint8_t> Store(Persistent* root) {
        ObjectStore store(ObjectStore::Storing);
        store.PutRoot(u"Tree", root);
        return store.Finish();
    }
};

KeyLex Keyword(int line, int id) { return KeyLex(FileCoordinate(1, line, 2), FileCoordinate(1, line, 9), id); }

TEST_F(VAZNodeCopyStore, CopySharesASharedSonAndUntrapsKeywords) {
    auto* shared = new CpliCompExpr(new CpliAsterisk());
    auto* display = new CpliDisplay(shared);
    display->SetEvent(shared);
    display->Key = Keyword(4, 17);
    display->startID = 3;
    NodeRef outside(new CpliExprProsynthesis());
    display->SetProsynthesis(&outside);

    NodeCopier copier;
    auto* copy = static_cast<CpliDisplay*>(copier.Copy(display));
    ASSERT_NE(copy, display);
    EXPECT_EQ(copy->Mark(), display->Mark());
    EXPECT_NE(copy->GetMessage(), shared);
    EXPECT_EQ(copy->GetMessage(), copy->GetEvent());
    EXPECT_NE(static_cast<CpliCompExpr*>(copy->GetMessage())->GetValue(), shared->GetValue());
    EXPECT_EQ(copy->Key.id, -1);
    EXPECT_EQ(copy->Key.start, display->Key.start);
    EXPECT_TRUE(copy->Key.present);
    EXPECT_EQ(copy->startID, 3u);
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
    display->startID = 5;
    display->stopID = 9;
    display->genMark = 555;
    std::vector<std::uint8_t> bytes = Store(display);

    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
    auto* back = restore.GetRootAs<CpliDisplay>(u"Tree");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Key.id, 21);
    EXPECT_EQ(back->Key.start, display->Key.start);
    EXPECT_EQ(back->Semicolon.id, 22);
    EXPECT_EQ(back->startID, 5u);
    EXPECT_EQ(back->stopID, 9u);
    EXPECT_EQ(back->genMark, 0);  // not stored
    ASSERT_NE(back->GetMessage(), nullptr);
    EXPECT_EQ(back->GetMessage()->Mark(), CpliAsterisk::ClassMark());
    EXPECT_EQ(back->GetEvent(), nullptr);
    EXPECT_EQ(back->SonCount(), 4);
    EXPECT_EQ(back->FirstSon()->Next()->Get(), back->GetMessage());
    EXPECT_EQ(Store(back), bytes);
}

TEST_F(VAZNodeCopyStore, RestoredTypesHaveNoTag) {
    CTypeTable table;
    CpliArithmetic* type = CpliArithmetic::CpliDecFixed(7, 2);
    type->native = true;
    auto* structure = new CpliStructure();
    structure->Fields->AddToTail(table.Register(type));
    structure->Fields->AddToTail(table.Register(new CpliInt(3)));
    auto* holder = new CpliCompExpr();
    holder->SetList(new CSequence(type));
    holder->GetList()->AddNext(structure);
    std::vector<std::uint8_t> bytes = Store(holder);

    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
    auto* back = restore.GetRootAs<CpliCompExpr>(u"Tree");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetList()->Count(), 2);
    auto* arithmetic = ToCpliArithmetic(back->GetList()->At(0)->Get());
    EXPECT_EQ(arithmetic->Tag(), CpliType::tNONE);
    EXPECT_TRUE(arithmetic->decimal && arithmetic->fixed && arithmetic->native);
    EXPECT_EQ(arithmetic->precision, 7);
    auto* fields = ToCpliStructure(back->GetList()->At(1)->Get())->Fields;
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->Count(), 2);
    EXPECT_EQ(Store(back), bytes);
}

}  // namespace
