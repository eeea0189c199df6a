/*
 * Checks TypeRefPList, a linked list of type handles with a head, a tail and a separate count
 * field. The fixture's table registers small integer types and hands out their handles, and Items
 * walks a list from its head so that order and tail are compared together. The tests cover adding
 * at both ends, clearing, the refused Remove, entry comparison, and a trip through ObjectStore
 * inside a CpliStructure.
 */
#include "NodeTestSupport.h"

#include <vector>

namespace {

class VAZTypeRefPList : public NodeTest {
protected:
    TypeRef Int(int n) { return table_.Register(new CpliInt(n)); }

    // The items from head to tail; also checks that tail ends the chain.
    static std::vector<TypeRef> Items(const TypeRefPList& list) {
        std::vector<TypeRef> items;
        // Stays null for an empty chain, so the check below then demands a null tail as well.
        const TypeRefPEntry* last = nullptr;
        for (const TypeRefPEntry* e = list.First(); e; e = e->next) {
            items.push_back(e->item);
            last = e;
        }
        EXPECT_EQ(list.Last(), last);
        return items;
    }

    CTypeTable table_;
};

TEST_F(VAZTypeRefPList, AddPutsAtTheHeadAndAddToTailAtTheEnd) {
    TypeRefPList list;
    const TypeRef a = Int(1), b = Int(2), c = Int(3), d = Int(4);
    TypeRefPEntry* first = list.Add(a);
    EXPECT_EQ(list.First(), first);
    EXPECT_EQ(list.Last(), first);
    list.Add(b);  // head only
    EXPECT_EQ(list.Last(), first);
    list.AddToTail(c);
    EXPECT_EQ(Items(list), (std::vector<TypeRef>{b, a, c}));
    EXPECT_EQ(list.Count(), 3);

    // Reset has to clear both ends: with a stale tail, the next AddToTail would hang d behind the
    // old c, where a walk from First() would not find it.
    list.Reset();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 0);
    list.AddToTail(d);
    EXPECT_EQ(Items(list), std::vector<TypeRef>{d});
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(VAZTypeRefPList, RemoveIsReportedAndChangesNothing) {
    TypeRefPList list;
    const TypeRef a = Int(1);
    list.AddToTail(a);
    ReportRecorder recorder;
    list.Remove(a);
    EXPECT_EQ(recorder.Take(), (std::vector<Report>{{"VAZ\\Common\\TypeRefPColl", 100}}));
    EXPECT_EQ(Items(list), std::vector<TypeRef>{a});
}

TEST_F(VAZTypeRefPList, NotMatchesComparesTheTypeHandleOnly) {
    const TypeRef a = Int(1);
    const TypeRefPEntry entry(a);
    EXPECT_FALSE(entry.NotMatches(TypeRef(a.GetRef())));
    EXPECT_FALSE(entry.NotMatches(Int(1)));  // an equal type interns to the same handle
    EXPECT_TRUE(entry.NotMatches(Int(2)));
}

// The stored form keeps the chain's length and the count field apart.
TEST_F(VAZTypeRefPList, StoreAndRestoreKeepChainAndCount) {
    struct Case {
        int entries;
        int count;
    };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{2, 5}}) {
        auto* holder = new CpliStructure();  // holds the list so its types are stored with it
        // Clears whatever the constructor put in, so the chain holds just the entries added below.
        holder->Fields->Reset();
        for (int i = 0; i < c.entries; ++i) holder->Fields->AddToTail(Int(10 + i));
        // Set after the adds, because AddToTail raises the count itself. In the case {2, 5} two
        // entries are stored beside a count of 5, and both numbers must come back as they were.
        holder->Fields->count = c.count;

        ObjectStore store(ObjectStore::Storing);
        store.PutRoot(u"Tree", holder);
        const std::vector<std::uint8_t> bytes = store.Finish();
        ObjectStore restore(ObjectStore::Restoring);
        ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
        const TypeRefPList* back = restore.GetRootAs<CpliStructure>(u"Tree")->Fields;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Items(*back).size(), std::size_t(c.entries)) << c.entries << '/' << c.count;
        EXPECT_EQ(back->Count(), c.count);
        for (const TypeRefPEntry* e = back->First(); e; e = e->next) EXPECT_FALSE(e->item.IsEmpty());
    }
}

}  // namespace
