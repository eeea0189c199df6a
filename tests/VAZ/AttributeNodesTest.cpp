// The attribute node classes: mask and keyword list, conflicts, the checked
// son setters, and their store, restore, copy and dump.
#include "NodeTestSupport.h"

#include "VAZ/Debug/DebugStore.h"
#include "baselib/NodeCopier.h"

#include <functional>

namespace {

class VAZAttributeNodes : public NodeTest {
protected:
    // Fixes the root name, so every restore below has to ask GetRootAs for the same u"Attrs".
    static std::vector<std::uint8_t> Store(Persistent* root) { return NodeTest::Store(root, u"Attrs"); }

    // Items pushed newest first and reversed, as builders do.
    static void Write(CpliAttribute& node, std::initializer_list<std::pair<Attr, int>> items) {
        for (auto [attr, id] : items) {
            node.Set(attr);
            // The id doubles as the last start coordinate, so item 4 runs from 4 to 8 and two
            // items differ in position as well as in id.
            node.PushItem(KeyLex(FileCoordinate(1, 3, id), FileCoordinate(1, 3, id + 4), id), attr);
        }
        // PushItem adds at the front: FIXED 1 and BINARY 2 lie as 2, 1 until this call turns them
        // into 1, 2. Without it Items would report them backwards.
        node.ReverseItems();
    }

    static std::vector<std::pair<Attr, int>> Items(const CpliAttribute& node) {
        std::vector<std::pair<Attr, int>> out;
        for (const AttrItem& item : node.GetItems()) out.emplace_back(item.attr, item.key.Id());
        return out;
    }
};

using ItemList = std::vector<std::pair<Attr, int>>;

// Empty slots are kept as null pointers, so the size of the result counts slots, not the sons that
// are set.
std::vector<CNode*> Sons(CNode* node) {
    std::vector<CNode*> sons;
    for (NodeRef* r = node->FirstSon(); r; r = r->Next()) sons.push_back(r->Get());
    return sons;
}

TEST_F(VAZAttributeNodes, NewNodesAreEmpty) {
    CpliAttribute attribute;
    EXPECT_TRUE(attribute.GetMask().IsNull());
    EXPECT_TRUE(attribute.GetItems().empty());
    EXPECT_EQ(attribute.Info().ToConstChar(), "AttrList:; ");
    EXPECT_EQ(NodeXMLText(&attribute), "\n<pliAttribute AttrList = \"\"></pliAttribute>");

    auto* base = new CpliAttrBase();
    EXPECT_EQ(base->Getinitialto(), CpliAttrBase::iNONE);
    EXPECT_EQ(base->precision, 0);
    EXPECT_EQ(base->Getorganization(), CpliAttrBase::oCONSECUTIVE);
    // Dimensions, the string bound and INITIAL; the other 30 slots wait in
    // the part made on first write.
    EXPECT_EQ(Sons(base), std::vector<CNode*>(3, nullptr));
    // This slot belongs to the part that has not been made yet, and reading it answers null.
    EXPECT_EQ(base->GetFileTitleA(), nullptr);
}

TEST_F(VAZAttributeNodes, SetAddsTheBitButNoItem) {
    CpliAttribute attribute;
    Write(attribute, {{aFIXED, 4}});
    attribute.Set(aSTATIC);
    EXPECT_TRUE(attribute.Is(aSTATIC));
    EXPECT_TRUE(attribute.GetMask().Is(aSTATIC));
    EXPECT_EQ(Items(attribute), (ItemList{{aFIXED, 4}}));
    // SetMask replaces the whole mask and leaves the items alone. The FIXED bit is gone while the
    // FIXED item stays, and Info then prints BINARY, so its text follows the mask and not the
    // list.
    attribute.SetMask(_int256_::Bit(aBINARY));
    EXPECT_FALSE(attribute.Is(aFIXED));
    EXPECT_EQ(Items(attribute), (ItemList{{aFIXED, 4}}));
    EXPECT_EQ(attribute.Info().ToConstChar(), "AttrList:BINARY; ");
}

// The answer is limited to bits that are in the node's mask. The one-sided pair follows the
// attribute table, where the set of CONTROLLED holds AUTOMATIC but the set of AUTOMATIC does not
// hold CONTROLLED.
TEST_F(VAZAttributeNodes, ConflictsAreThePresentAttributesThatClash) {
    struct Case {
        std::vector<Attr> mask;
        Attr query;
        std::vector<Attr> expected;
    } cases[] = {
        {{aFIXED, aCHARACTER}, aFIXED, {aCHARACTER}},
        {{aFIXED, aCHARACTER}, aCHARACTER, {aFIXED}},
        {{aAUTOMATIC, aCONTROLLED}, aCONTROLLED, {aAUTOMATIC}},
        {{aAUTOMATIC, aCONTROLLED}, aAUTOMATIC, {}},  // not symmetric
        {{aFIXED, aBINARY, aREAL}, aFIXED, {}},
        {{aBINARY}, aDECIMAL, {aBINARY}},  // the query need not be present
    };
    for (const Case& c : cases) {
        CpliAttribute attribute;
        for (Attr a : c.mask) attribute.Set(a);
        _int256_ expected;
        for (Attr a : c.expected) expected.Set(a);
        EXPECT_EQ(attribute.Conflicts(c.query), expected) << c.query;
    }
}

TEST_F(VAZAttributeNodes, SettersCheckTheSonClassButStoreAnyway) {
    struct Case {
        std::function<void(CpliAttrBase&, CNode*)> set;
        std::function<CNode*(CpliAttrBase&)> get;
        CNode* wrong;
        // The number the setter's class check reports. It is compared exactly, so a check that
        // moves in its source needs a new number here.
        int line;
    } cases[] = {
        {&CpliAttrBase::SetBased, [](CpliAttrBase& b) { return b.GetBased(); }, new CSequence(), 84},
        {&CpliAttrBase::SetDims, [](CpliAttrBase& b) { return b.Dims.Get(); }, new CpliIdentifier(), 29},
        {&CpliAttrBase::SetReturns, [](CpliAttrBase& b) { return b.GetReturns(); }, new CpliIdentifier(), 51},
        {&CpliAttrBase::SetFileTitle, [](CpliAttrBase& b) { return b.GetFileTitleA(); }, new CSequence(), 66},
        {&CpliAttrBase::SetSet, [](CpliAttrBase& b) { return b.GetSet(); }, new CSequence(), 115},
        {&CpliAttrBase::SetIn, [](CpliAttrBase& b) { return b.GetIn(); }, new CSequence(), 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto* base = new CpliAttrBase();
        ReportRecorder checks;
        c.set(*base, c.wrong);
        EXPECT_EQ(c.get(*base), c.wrong);
        // Take hands over the reports and empties the recorder. That is why the second Take, after
        // the null son, can expect nothing: null passes the check without a report.
        EXPECT_EQ(checks.Take(), (std::vector<Report>{{"VAZ\\Nodes\\AttrBase", c.line}}));
        c.set(*base, nullptr);
        EXPECT_EQ(c.get(*base), nullptr);
        EXPECT_TRUE(checks.Take().empty());
    }
    auto* base = new CpliAttrBase();
    // With true the recorder sees no report for the same wrong son that gave one above.
    ReportRecorder skipped(true);
    base->SetBased(new CSequence());
    EXPECT_TRUE(skipped.Take().empty());
}

// A filled attribute set: mask bits with and without items (one above the
// attributes), scalars and a few sons.
CpliAttrBase* FilledAttrBase() {
    auto* base = new CpliAttrBase();
    base->Set(aSTATIC);
    // Bit 200 goes in through a copy of the mask. SetMask overwrites everything, so the copy must
    // already carry STATIC or that bit would be lost.
    _int256_ mask = base->GetMask();
    mask.Set(200);
    base->SetMask(mask);
    base->PushItem(KeyLex(FileCoordinate(1, 2, 5), FileCoordinate(1, 2, 10), 11), aFIXED);
    base->PushItem(KeyLex(FileCoordinate(1, 2, 12), FileCoordinate(1, 2, 15), 12), aDECIMAL);
    // This item gets no Set call of its own, while STATIC has a bit but no item. Mask and list
    // therefore differ in both directions, and neither can be rebuilt from the other unnoticed.
    base->PushItem(KeyLex(FileCoordinate(1, 2, 17), FileCoordinate(1, 2, 19), 13), aBYADDR_OPTION);
    base->ReverseItems();
    base->Set(aFIXED);
    base->Set(aDECIMAL);
    base->precision = 7;
    base->scale = -2;
    base->Setexternalname(u"EXT");
    base->Setpicture(u"99V9");
    base->Setinitialto(CpliAttrBase::iVARYING);
    base->Setorganization(CpliAttrBase::oRELATIVE);
    base->SetBased(new CpliIdentifier(String("P")));
    base->SetDims(new CSequence());
    // SET, like BASED, lies in the part that is made on first write, so the filled node has that
    // part as well as the three slots a new node starts with.
    base->SetSet(new CpliIdentifier(String("Q")));
    return base;
}

// Serves both the restored and the copied node. The scalars are compared with the literals of
// FilledAttrBase, so a value changed there has to be changed here too.
void ExpectSameAttributes(CpliAttrBase* back, CpliAttrBase* base) {
    EXPECT_EQ(back->GetMask(), base->GetMask());
    std::vector<std::tuple<Attr, int, int, bool>> items, expected;
    // One tuple per item lets a single comparison cover the number of items, their order, the ids
    // and the positions.
    for (const AttrItem& i : back->GetItems()) items.emplace_back(i.attr, i.key.Id(), i.key.Start().Column(), i.key.Present());
    for (const AttrItem& i : base->GetItems()) expected.emplace_back(i.attr, i.key.Id(), i.key.Start().Column(), i.key.Present());
    EXPECT_EQ(items, expected);
    EXPECT_EQ(back->precision, 7);
    EXPECT_EQ(back->scale, -2);
    EXPECT_EQ(back->Getexternalname(), String("EXT"));
    EXPECT_EQ(back->Getpicture(), String("99V9"));
    EXPECT_EQ(back->Getinitialto(), CpliAttrBase::iVARYING);
    EXPECT_EQ(back->Getorganization(), CpliAttrBase::oRELATIVE);
    // A failed ASSERT leaves only this helper, and the calling test goes on. It still keeps the
    // next lines from reading through a null pointer.
    ASSERT_NE(back->GetBased(), nullptr);
    EXPECT_NE(back->GetBased(), base->GetBased());
    EXPECT_EQ(back->GetBased()->Mark(), CpliIdentifier::ClassMark());
    ASSERT_NE(back->GetSet(), nullptr);
    EXPECT_NE(back->GetDims(), nullptr);
    EXPECT_EQ(back->GetIn(), nullptr);
    // Three slots of a new node plus the 30 of the later part. The count shows that the part came
    // across, although most of its slots are null.
    EXPECT_EQ(Sons(back).size(), 33u);
}

TEST_F(VAZAttributeNodes, StoredNodesRestoreMaskItemsAndMembers) {
    CpliAttrBase* base = FilledAttrBase();
    std::vector<std::uint8_t> bytes = Store(base);
    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
    auto* back = restore.GetRootAs<CpliAttrBase>(u"Attrs");
    ASSERT_NE(back, nullptr);
    ExpectSameAttributes(back, base);
    EXPECT_EQ(Items(*back), (ItemList{{aFIXED, 11}, {aDECIMAL, 12}, {aBYADDR_OPTION, 13}}));
    // Storing the restored node again must give the same bytes, which also covers stored content
    // that the comparisons above do not look at.
    EXPECT_EQ(Store(back), bytes);

    // A plain attribute node with no items stores its count 0 and comes back empty.
    auto* empty = new CpliAttribute();
    empty->Set(aBIT);
    std::vector<std::uint8_t> emptyBytes = Store(empty);
    ObjectStore again(ObjectStore::Restoring);
    ASSERT_TRUE(again.Load(emptyBytes)) << again.Error();
    auto* emptyBack = again.GetRootAs<CpliAttribute>(u"Attrs");
    ASSERT_NE(emptyBack, nullptr);
    EXPECT_EQ(emptyBack->GetMask(), _int256_::Bit(aBIT));
    EXPECT_TRUE(emptyBack->GetItems().empty());
    EXPECT_EQ(Store(emptyBack), emptyBytes);
}

TEST_F(VAZAttributeNodes, CopyKeepsMaskItemsAndCopiesSons) {
    CpliAttrBase* base = FilledAttrBase();
    NodeCopier copier;
    auto* copy = static_cast<CpliAttrBase*>(copier.Copy(base));
    ASSERT_NE(copy, base);
    // The static_cast above relies on the copier making a node of the same class, and equal marks
    // confirm it.
    EXPECT_EQ(copy->Mark(), base->Mark());
    ExpectSameAttributes(copy, base);
    // The copy's keyword list has cells of its own.
    copy->PushItem(KeyLex(), aBIT);
    EXPECT_EQ(base->GetItems().Count(), 3);

    CpliAttribute plain;
    Write(plain, {{aCHARACTER, 1}, {aVARYING, 2}});
    auto* plainCopy = static_cast<CpliAttribute*>(copier.Copy(&plain));
    EXPECT_EQ(plainCopy->Mark(), plain.Mark());
    EXPECT_EQ(plainCopy->GetMask(), plain.GetMask());
    EXPECT_EQ(Items(*plainCopy), (ItemList{{aCHARACTER, 1}, {aVARYING, 2}}));
}

TEST_F(VAZAttributeNodes, IterTextVisitsTheKeywordsInListOrder) {
    struct Recorder : Iter {
        std::vector<int> ids;
        void Visit(KeyLex& key) override {
            ids.push_back(key.Id());
            // Marks the key in place. The Changed check at the end succeeds only if Visit was
            // given the list's own key and not a temporary copy.
            key.Touch();
        }
    } recorder;
    CpliAttrBase* base = FilledAttrBase();
    base->IterText(recorder);
    EXPECT_EQ(recorder.ids, (std::vector<int>{11, 12, 13}));
    for (const AttrItem& item : base->GetItems()) EXPECT_TRUE(item.key.Changed());
}

// A copy shares the keyword list with its source; keywords changed in place
// through either of them (regeneration un-traps a copy's keywords) must not
// show through the other, nor must keywords pushed onto either.
TEST_F(VAZAttributeNodes, KeywordsChangedThroughACopyOrItsSourceStayApart) {
    struct UnTrapper : Iter {
        // UnTrap sets the key's id to -1, which makes a visited key easy to tell from an unvisited
        // one.
        void Visit(KeyLex& key) override { key.UnTrap(); }
    };
    // Both directions are needed: changing the copy must not reach the source, and changing the
    // source must not reach the copy.
    for (bool visitCopy : {true, false}) {
        SCOPED_TRACE(visitCopy ? "copy visited" : "source visited");
        CpliAttribute source;
        Write(source, {{aFIXED, 1}, {aBINARY, 2}, {aSTATIC, 3}});
        NodeCopier copier;
        auto* copy = static_cast<CpliAttribute*>(copier.Copy(&source));
        CpliAttribute& visited = visitCopy ? *copy : source;
        CpliAttribute& other = visitCopy ? source : *copy;
        UnTrapper untrap;
        visited.IterText(untrap);
        EXPECT_EQ(Items(visited), (ItemList{{aFIXED, -1}, {aBINARY, -1}, {aSTATIC, -1}}));
        EXPECT_EQ(Items(other), (ItemList{{aFIXED, 1}, {aBINARY, 2}, {aSTATIC, 3}}));
        // Pushed and reversed after the copy: each keeps its own order.
        visited.PushItem(KeyLex(), aALIGNED);
        visited.ReverseItems();
        // ALIGNED was pushed to the front, giving ALIGNED, FIXED, BINARY, STATIC, and the reversal
        // puts it last. Its id 0 is that of a default KeyLex.
        EXPECT_EQ(Items(visited), (ItemList{{aSTATIC, -1}, {aBINARY, -1}, {aFIXED, -1}, {aALIGNED, 0}}));
        EXPECT_EQ(Items(other), (ItemList{{aFIXED, 1}, {aBINARY, 2}, {aSTATIC, 3}}));
    }
}

TEST_F(VAZAttributeNodes, DumpWritesTheAttributeListFirst) {
    CpliAttrBase* base = FilledAttrBase();
    const std::string xml = NodeXMLText(base);
    // Looking for the text at position 0 only makes this a prefix test. The keywords come from the
    // mask in ascending order: STATIC appears without an item, and DECIMAL precedes FIXED although
    // the list has them the other way round. Bit 200 adds no text.
    EXPECT_EQ(xml.rfind("\n<pliAttrBase AttrList = \"DECIMAL, FIXED, STATIC\" externalname", 0), 0u) << xml;
    EXPECT_NE(xml.find("initialto=\"iVARYING\" organization=\"oRELATIVE\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Set>"), std::string::npos) << xml;
}

}  // namespace
