#include "TestNodes.h"

#include "baselib/Check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

std::vector<int> Values(const CSequence& seq) {
    std::vector<int> values;
    for (CSeqIterator it(&seq); it; ++it) values.push_back(*it ? static_cast<TLeaf*>(*it)->value : -1);
    return values;
}

// Counts failed checks while alive.
class AssertCounter {
public:
    AssertCounter() : previous_(SetAssertSink([this](const char*, int) { ++count; })) {}
    ~AssertCounter() { SetAssertSink(previous_); }
    int count = 0;

private:
    AssertSink previous_;
};

}  // namespace

TEST(BaselibNode, KindTestsWalkTheBasesAndStopAtUnrelatedClasses) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    TLeaf leaf;
    TIntType type;
    CSequence seq;
    TExpr expr;
    struct Case {
        const CNode* node;
        int mark;
        bool kind;
    } cases[] = {
        {&leaf, TLeaf::ClassMark(), true},       {&leaf, TNode::ClassMark(), true},
        {&leaf, CNode::ClassMark(), true},       {&leaf, TPair::ClassMark(), false},
        {&leaf, CSequence::ClassMark(), false},  {&type, TIntType::ClassMark(), true},
        {&type, CType::ClassMark(), true},       {&type, TNode::ClassMark(), false},
        {&type, CExpr::ClassMark(), false},      {&seq, CSequence::ClassMark(), true},
        {&seq, CNode::ClassMark(), true},        {&expr, CExpr::ClassMark(), true},
        {&expr, TNode::ClassMark(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.node->IsKindOf(c.mark), c.kind) << c.node->Name() << " " << c.mark;
}

TEST(BaselibNode, MarksAreFamilyBasePlusIndexAndNameTheRegisteredClass) {
    TLeaf leaf;
    TIntType type;
    CSequence seq;
    CEmpty empty;
    EXPECT_EQ(seq.Mark(), CNode::iFamily + 1);
    EXPECT_EQ(empty.Mark(), CNode::iFamily + 3);
    EXPECT_STREQ(seq.Name(), "CSequence");
    EXPECT_STREQ(leaf.Name(), "tstLeaf");
    for (const CNode* n : {static_cast<const CNode*>(&leaf), static_cast<const CNode*>(&type),
                           static_cast<const CNode*>(&seq)}) {
        EXPECT_EQ(n->Mark() - n->Family(), n->LocalMark());
        EXPECT_EQ(n->GetSerialTag(), n->Mark());
        EXPECT_EQ(FindSerialTag(n->Name()), n->Mark());
    }
}

TEST(BaselibNode, AttributesAreBitsOfOneWord) {
    TLeaf leaf;
    leaf.SetAttribute(2);
    leaf.SetAttribute(7);
    leaf.SetAttribute(31);
    leaf.ResetAttribute(2);
    EXPECT_EQ(leaf.GetAttributes(), (1u << 7) | (1u << 31));
    for (int n : {0, 2, 6}) EXPECT_FALSE(leaf.GetAttribute(n)) << n;
    for (int n : {7, 31}) EXPECT_TRUE(leaf.GetAttribute(n)) << n;
}

// The end and the attributes share a word unless they do not fit it: every
// case reads back exactly, through copies, a store round trip, a moved start
// (the end stays where it was) and set in either order.
TEST(BaselibNode, EndsAndAttributesReadBackWhetherPackedOrKeptBeside) {
    const FileCoordinate start(3, 100, 7);
    struct Case {
        FileCoordinate end;
        unsigned attributes;
    } cases[] = {
        {FileCoordinate(), 0},                        // never set
        {FileCoordinate(3, 100, 9), 0x40},            // same line
        {FileCoordinate(3, 1123, 1020), 0xfff},       // the farthest packed line and column
        {FileCoordinate(3, 1124, 1), 0},              // one line too far
        {FileCoordinate(3, 101, 1021), 0},            // column past the packed range
        {FileCoordinate(3, 100, -1), 0},              // column of an unknown position
        {FileCoordinate(3, 100, -2), 0},              // below it
        {FileCoordinate(3, 99, 30), 0},               // before the start
        {FileCoordinate(4, 100, 9), 0},               // another file
        {FileCoordinate(0, 0, 5), 0},                 // zero but the column
        {FileCoordinate(3, 2147483647, 0), 0},        // the last line
        {FileCoordinate(3, 101, 2), 1u << 12},        // a high attribute bit
        {FileCoordinate(4, 1, 2), (1u << 31) | 1u},  // both wide
    };
    const FileCoordinate moved(3, 50, 2);
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.end.Word()) + ":" + std::to_string(c.end.Line()) + " attributes " +
                                  std::to_string(c.attributes);
        NodeArena arena;
        NodeArena::Scope scope(arena);
        auto* endFirst = new TLeaf;
        endFirst->SetNodeEnd(c.end);
        endFirst->SetAttributes(c.attributes);
        endFirst->SetNodeStart(start);
        auto* startFirst = new TLeaf;
        startFirst->SetNodeStart(start);
        startFirst->SetAttributes(c.attributes);
        startFirst->NodeEnd() = c.end;
        TLeaf copy(*startFirst);
        ObjectStore out(ObjectStore::Storing);
        out.PutRoot("leaf", startFirst);
        ObjectStore in(ObjectStore::Restoring);
        ASSERT_TRUE(in.Load(out.Finish())) << in.Error();
        auto* restored = in.GetRootAs<TLeaf>("leaf");
        ASSERT_NE(restored, nullptr);
        for (const CNode* node : {static_cast<const CNode*>(endFirst), static_cast<const CNode*>(startFirst),
                                  static_cast<const CNode*>(&copy), static_cast<const CNode*>(restored)}) {
            EXPECT_EQ(node->NodeStart(), start) << label;
            EXPECT_EQ(node->NodeEnd(), c.end) << label;
            EXPECT_EQ(node->GetAttributes(), c.attributes) << label;
        }
        startFirst->NodeStart() = moved;
        EXPECT_EQ(startFirst->NodeStart(), moved) << label;
        EXPECT_EQ(std::as_const(*startFirst).NodeEnd(), c.end) << label;
        // Back to a small end and attributes: the word holds them again.
        startFirst->SetNodeEnd(moved);
        startFirst->SetAttributes(1);
        EXPECT_EQ(std::as_const(*startFirst).NodeEnd(), moved) << label;
        EXPECT_EQ(startFirst->GetAttributes(), 1u) << label;
        EXPECT_EQ(copy.NodeEnd(), c.end) << label;
    }
}

// Writes through the non-const accessors edit the node; the column shift of
// a node's range moves each end alone.
TEST(BaselibNode, CoordinateWritesGoThroughToTheNode) {
    TLeaf leaf;
    leaf.NodeStart() = FileCoordinate(2, 10, 5);
    leaf.NodeEnd() = FileCoordinate(2, 12, 9);
    leaf.NodeStart().SetColumn(leaf.NodeStart().Column() + 3);
    leaf.NodeEnd().SetColumn(leaf.NodeEnd().Column() + 3);
    EXPECT_EQ(std::as_const(leaf).NodeStart(), FileCoordinate(2, 10, 8));
    EXPECT_EQ(std::as_const(leaf).NodeEnd(), FileCoordinate(2, 12, 12));
    leaf.NodeEnd().SetFile(5);
    leaf.NodeStart().SetLine(20);
    EXPECT_EQ(std::as_const(leaf).NodeEnd(), FileCoordinate(5, 12, 12));
    leaf.NodeEnd() = leaf.NodeStart();
    EXPECT_EQ(std::as_const(leaf).NodeEnd(), FileCoordinate(2, 20, 8));
}

// A node kept beside that goes takes its entry along: a node made later in
// the same memory, or in an arena that takes the same memory again, starts
// with a zero end and no attributes.
TEST(BaselibNode, RangesKeptBesideGoWithTheirNode) {
    alignas(TLeaf) unsigned char storage[sizeof(TLeaf)];
    auto* first = new (storage) TLeaf;
    first->SetNodeEnd(FileCoordinate(9, 1, 1));
    first->SetAttribute(20);
    first->~TLeaf();
    auto* second = new (storage) TLeaf;
    EXPECT_EQ(std::as_const(*second).NodeEnd(), FileCoordinate());
    EXPECT_EQ(second->GetAttributes(), 0u);
    second->~TLeaf();
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        for (int i = 0; i < 50; ++i) (new TLeaf(i))->SetNodeEnd(FileCoordinate(i + 1, 1, 1));
    }
    NodeArena arena;
    NodeArena::Scope scope(arena);
    for (int i = 0; i < 50; ++i) {
        auto* leaf = new TLeaf(i);
        leaf->SetAttribute(3);
        EXPECT_EQ(std::as_const(*leaf).NodeEnd(), FileCoordinate()) << "node " << i;
    }
}

// A working arena that goes leaves the wide nodes of the arena around it
// alone, one made wide while the working arena was the current one too.
TEST(BaselibNode, RangesKeptBesideOutliveAnInnerArena) {
    NodeArena outer;
    NodeArena::Scope outerScope(outer);
    auto* kept = new TLeaf;
    auto* late = new TLeaf;
    kept->SetNodeEnd(FileCoordinate(7, 1, 1));
    {
        NodeArena inner;
        NodeArena::Scope innerScope(inner);
        (new TLeaf)->SetNodeEnd(FileCoordinate(8, 1, 1));
        late->SetNodeEnd(FileCoordinate(9, 2, 2));
        (new TLeaf)->SetNodeEnd(FileCoordinate(8, 3, 1));
    }
    EXPECT_EQ(std::as_const(*kept).NodeEnd(), FileCoordinate(7, 1, 1));
    EXPECT_EQ(std::as_const(*late).NodeEnd(), FileCoordinate(9, 2, 2));
}

TEST(BaselibNode, SonChainListsSlotsInDeclarationOrderAndCopiesAreNotChained) {
    TPair pair(new TLeaf(1), nullptr);
    EXPECT_EQ(Chain(&pair), (std::vector<NodeRef*>{&pair.Left, &pair.Right}));
    EXPECT_EQ(TLeaf().FirstSon(), nullptr);

    TPair copy(pair);  // member-wise: same sons, no chain
    EXPECT_EQ(copy.Left.Get(), pair.Left.Get());
    EXPECT_EQ(copy.FirstSon(), nullptr);
    EXPECT_EQ(copy.ID(), pair.ID());
}

TEST(BaselibNode, NewNodesHaveDistinctIds) {
    TLeaf a, b;
    EXPECT_NE(a.ID(), b.ID());
    EXPECT_EQ(GetUID(&a), a.ID());
    EXPECT_EQ(GetUID(nullptr), 0u);
}

TEST(BaselibNode, CommentsAppendAndInsertInOrder) {
    TLeaf leaf;
    leaf.AddComment(new CComment("b", FileCoordinate::None(), FileCoordinate::None()));
    leaf.AddComment(new CComment("c", FileCoordinate::None(), FileCoordinate::None(), false));
    leaf.InsertComment(new CComment("a", FileCoordinate::None(), FileCoordinate::None()));
    std::vector<std::string> texts;
    for (CComment* c = leaf.Comments(); c; c = c->next) texts.push_back(c->text.ToConstChar());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
}

// Comments are kept beside the nodes: each node sees only its own, a node
// that goes takes its comments along, and a node made later in the same
// memory starts without any. InsertComment on a node without comments, and
// ClearComments, leave the others alone.
TEST(BaselibNode, CommentsBelongToTheirNodeOnly) {
    alignas(TLeaf) unsigned char storage[sizeof(TLeaf)];
    TLeaf other;
    other.InsertComment(new CComment("kept", FileCoordinate::None(), FileCoordinate::None()));
    auto* first = new (storage) TLeaf;
    first->AddComment(new CComment("gone", FileCoordinate(0, 1, 2), FileCoordinate(0, 1, 8)));
    EXPECT_EQ(first->Comments()->text, String("gone"));
    first->~TLeaf();

    auto* second = new (storage) TLeaf;
    EXPECT_EQ(second->Comments(), nullptr);
    second->AddComment(new CComment("new", FileCoordinate::None(), FileCoordinate::None()));
    second->ClearComments();
    EXPECT_EQ(second->Comments(), nullptr);
    second->~TLeaf();

    ASSERT_NE(other.Comments(), nullptr);
    EXPECT_EQ(other.Comments()->text, String("kept"));
    EXPECT_EQ(other.Comments()->next, nullptr);
}

// The nodes of an arena release their comments when it goes (the leak
// checker sees any left); an arena that takes the same memory again starts
// with nodes without comments.
TEST(BaselibNode, CommentsOfArenaNodesGoWithTheArena) {
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        for (int i = 0; i < 50; ++i) {
            auto* leaf = new TLeaf(i);
            if (i % 3 == 0) leaf->AddComment(new CComment("c", FileCoordinate::None(), FileCoordinate::None()));
        }
    }
    NodeArena arena;
    NodeArena::Scope scope(arena);
    for (int i = 0; i < 50; ++i) {
        auto* leaf = new TLeaf(i);
        EXPECT_EQ(leaf->Comments(), nullptr) << "node " << i;
    }
}

// Words kept beside: an unset pair reads 0 and a 0 written to it keeps it
// unset; set words belong to their member only, a copy getting its own; an
// arena that takes the same memory again starts with unset pairs, and setting
// one word there leaves the other 0.
TEST(BaselibNode, BesideWordsBelongToTheirMemberOnly) {
    BesideWords a;
    a.Set(0, 0);
    EXPECT_FALSE(a.IsPresent());
    a.Set(1, 9);
    BesideWords b(a);
    b.Set(0, 4);
    EXPECT_EQ(a.Get(0), 0u);
    EXPECT_EQ(a.Get(1), 9u);
    EXPECT_EQ(b.Get(0), 4u);
    EXPECT_EQ(b.Get(1), 9u);
    b = BesideWords();
    EXPECT_EQ(b.Get(0), 0u);
    EXPECT_EQ(b.Get(1), 0u);
    a = b;
    EXPECT_EQ(a.Get(1), 0u);
    b.Edit(1) = 0xffffffffu;
    EXPECT_EQ(b.Get(1), 0xffffffffu);

    const auto fill = [](NodeArena& arena, bool set) {
        std::vector<BesideWords*> words;
        for (int i = 0; i < 50; ++i) words.push_back(new (arena.Allocate(8)) BesideWords());
        for (int i = 0; i < 50; ++i) {
            if (set) {
                words[i]->Set(0, 100 + i);
                words[i]->Set(1, 200 + i);
            } else {
                EXPECT_EQ(words[i]->Get(0), 0u) << i;
                words[i]->Set(1, 7);
                EXPECT_EQ(words[i]->Get(0), 0u) << i;
            }
        }
    };
    {
        NodeArena arena;
        fill(arena, true);
    }
    NodeArena arena;
    fill(arena, false);
}

TEST(BaselibNode, SequenceEditsKeepOrderCountAndChain) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    CSequence seq(new TLeaf(1));
    NodeRef* two = seq.AddNext(new TLeaf(2));
    EXPECT_EQ(two->Get(), seq.Last()->Get());
    seq.AddNext(new TLeaf(4));
    seq.InsertAfter(two, new TLeaf(3));
    auto* zero = new TLeaf(0);
    seq.Inject(zero, seq.First()->Get());
    EXPECT_EQ(Values(seq), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seq.Count(), 5);

    EXPECT_TRUE(seq.Remove(two));
    EXPECT_FALSE(seq.Remove(two));
    EXPECT_TRUE(seq.RemoveNode(zero));
    seq.AddNext(nullptr);
    seq.InsertAfter(nullptr, nullptr);
    EXPECT_EQ(Values(seq), (std::vector<int>{-1, 1, 3, 4, -1}));
    seq.Compact();
    EXPECT_EQ(Values(seq), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(seq.Count(), 3);
    EXPECT_EQ(seq.Last()->Get(), seq.At(2)->Get());
    EXPECT_EQ(seq.SonCount(), 3);

    CSequence more(new TLeaf(5));
    seq.Insert(&more);
    EXPECT_EQ(Values(seq), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(Values(more), (std::vector<int>{5}));

    seq.Reset();
    EXPECT_TRUE(seq.IsEmpty());
    EXPECT_EQ(seq.First(), nullptr);
    seq.AddNext(new TLeaf(9));
    EXPECT_EQ(Values(seq), (std::vector<int>{9}));
}

TEST(BaselibNode, NestedSequencesDumpAsATree) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    auto* inner = new CSequence(new TLeaf(1));
    CSequence outer(inner);
    outer.AddNext(nullptr);
    std::ostringstream out;
    NodeRef(&outer).Dump(out);
    std::istringstream lines(out.str());
    std::vector<std::string> heads;
    for (std::string line; std::getline(lines, line);) heads.push_back(line.substr(0, line.find(" id=")));
    EXPECT_EQ(heads, (std::vector<std::string>{"CSequence", "  CSequence", "    tstLeaf", "  <null>"}));
}

TEST(BaselibNode, SequenceDowncastChecksTheKind) {
    TLeaf leaf;
    CSequence seq;
    AssertCounter asserts;
    EXPECT_EQ(ToCSequence(nullptr), nullptr);
    EXPECT_EQ(ToCSequence(&seq), &seq);
    EXPECT_EQ(asserts.count, 0);
    EXPECT_EQ(CheckCSequence(&leaf), &leaf);
    EXPECT_EQ(asserts.count, 1);
}

TEST(BaselibNode, LinkListsKeepOrderAndCount) {
    NodeRef a, b, c;
    NodeRefPList list;
    list.AddToTail(&b);
    list.AddToTail(&c);
    list.Add(&a);
    std::vector<NodeRef*> items;
    for (NodeRefPEntry* e = list.First(); e; e = e->Next()) items.push_back(e->GetItem());
    EXPECT_EQ(items, (std::vector<NodeRef*>{&a, &b, &c}));
    EXPECT_EQ(list.Last()->GetItem(), &c);
    EXPECT_TRUE(list.Remove(&c));
    EXPECT_EQ(list.Last()->GetItem(), &b);
    EXPECT_EQ(list.Count(), 2);
    list.Reset();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 0);
    list.AddToTail(&a);
    EXPECT_EQ(list.First(), list.Last());
}

TEST(BaselibNode, LinkListEntriesLiveInTheListsArenaNotTheCurrentOne) {
    NodeArena outer;
    NodeArena::Scope outerScope(outer);
    auto* list = new NodeRefPList;
    NodeRef a, b;
    list->AddToTail(&a);
    {
        NodeArena inner;  // a working arena, released before the list
        NodeArena::Scope innerScope(inner);
        list->AddToTail(&b);
        EXPECT_FALSE(inner.Contains(list->Last()));
    }
    EXPECT_TRUE(outer.Contains(list->First()));
    EXPECT_TRUE(outer.Contains(list->Last()));
    EXPECT_EQ(list->Last()->GetItem(), &b);
}

TEST(BaselibNode, NodeIdListsFindByNodeAndNumber) {
    TLeaf a, b;
    LNodeIDPList ids;
    ids.Add(&a, 10);
    ids.Add(&b, 20);  // at the head
    EXPECT_EQ(ids.First()->node, &b);
    EXPECT_EQ(ids.Find(&a)->id, 10u);
    EXPECT_EQ(ids.FindID(20)->node, &b);
    EXPECT_EQ(ids.FindID(30), nullptr);
    EXPECT_EQ(ids.Count(), 2);
}

// Sequences and empty nodes keep no destructor record (their destructors do
// nothing beyond the node's): the arena holds their bytes and nothing more,
// and still drops the comments of those it holds when it goes. An arena that
// takes the same memory again starts with nodes without comments.
TEST(BaselibNode, NodesWithoutDestructorRecordsLoseTheirCommentsWithTheArena) {
    std::vector<const void*> commented;
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        for (int i = 0; i < 300; ++i) {
            CNode* node = i % 2 ? static_cast<CNode*>(new CSequence) : new CEmpty;
            if (i % 3 == 0) {
                node->AddComment(new CComment("c", FileCoordinate::None(), FileCoordinate::None()));
                commented.push_back(node);
            }
        }
        EXPECT_EQ(arena.BytesAllocated(), 150 * (sizeof(CSequence) + sizeof(CEmpty)));
        delete new CSequence;  // released early: its own destructor drops nothing twice
        auto* released = new CEmpty;
        released->AddComment(new CComment("r", FileCoordinate::None(), FileCoordinate::None()));
        delete released;
    }
    NodeArena arena;
    NodeArena::Scope scope(arena);
    int reused = 0;
    for (int i = 0; i < 300; ++i) {
        CNode* node = i % 2 ? static_cast<CNode*>(new CSequence) : new CEmpty;
        EXPECT_EQ(node->Comments(), nullptr) << "node " << i;
        reused += std::count(commented.begin(), commented.end(), node) > 0;
    }
    EXPECT_GT(reused, 0) << "the second arena was to take the first one's memory";
}

// --- Arena ------------------------------------------------------------------

namespace {

int gDestroyed = 0;

class Counted : public TNode {
public:
    ~Counted() override { ++gDestroyed; }
    int unset;  // left to the allocator
    char bytes[40];
};

}  // namespace

TEST(BaselibNode, ArenaMemoryReadsZeroAndDestructorsRunOnceWhenTheArenaGoes) {
    gDestroyed = 0;
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        for (int i = 0; i < 1000; ++i) {
            auto* n = new Counted;
            ASSERT_EQ(n->unset, 0);
            for (char b : n->bytes) ASSERT_EQ(b, 0);
        }
        delete new Counted;  // destroyed now, not again later
        EXPECT_EQ(gDestroyed, 1);
        EXPECT_EQ(&NodeArena::Current(), &arena);
    }
    EXPECT_EQ(gDestroyed, 1001);
    EXPECT_EQ(&NodeArena::Current(), &NodeArena::Default());
}

// A class derived from one that keeps no destructor record is larger, so it
// gets its record and its destructor runs, once, also when released early;
// objects with and without records mix in one arena.
namespace {

class CountedSequence : public CSequence {
public:
    ~CountedSequence() override { ++gDestroyed; }
    String label = u"a label longer than the inline buffer of a string";
};

}  // namespace

TEST(BaselibNode, AClassDerivedFromOneWithoutRecordsKeepsItsDestructor) {
    gDestroyed = 0;
    int released = 0;
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        CSequence outer;  // not in the arena
        for (int i = 0; i < 100; ++i) {
            CSequence* element = i % 4 ? new CountedSequence : new CSequence;
            if (i % 10 == 0) {
                released += i % 4 != 0;
                delete element;
                continue;
            }
            outer.AddNext(element);
        }
        ASSERT_EQ(gDestroyed, released);
    }
    EXPECT_EQ(gDestroyed, 75);
}

// Past the first few megabytes blocks are mapped directly: their memory
// reads zero too, also a large request's, and every block is returned.
TEST(BaselibNode, ArenaMemoryReadsZeroInLargeBlocks) {
    NodeArena arena;
    std::size_t total = 0;
    while (total < 40u * 1024 * 1024) {
        auto* p = static_cast<unsigned char*>(arena.Allocate(4096));
        ASSERT_EQ(p[0] | p[2048] | p[4095], 0);
        p[0] = p[4095] = 0xFF;
        total += 4096;
    }
    auto* big = static_cast<unsigned char*>(arena.Allocate(5 * 1024 * 1024 + 3));
    EXPECT_EQ(big[0] | big[5 * 1024 * 1024 + 2], 0);
    EXPECT_GE(arena.BytesAllocated(), total);
}

// A request larger than the block the arena would open next (but not large
// enough for a block of its own) fits in the block it is given: writing all
// of it leaves the memory handed out next untouched.
TEST(BaselibNode, ARequestLargerThanTheNextBlockFitsInItsBlock) {
    NodeArena arena;
    arena.Allocate(16);
    auto* p = static_cast<unsigned char*>(arena.Allocate(300000));
    std::memset(p, 0xA5, 300000);
    auto* next = static_cast<unsigned char*>(arena.Allocate(1024 * 1024));
    EXPECT_TRUE(next >= p + 300000 || next + 1024 * 1024 <= p);
    for (std::size_t at = 0; at < 1024 * 1024; ++at) ASSERT_EQ(next[at], 0) << "byte " << at;
}

// An arena takes the blocks of arenas that went before it: every byte it
// hands out reads zero, whatever the earlier arena wrote, in full blocks,
// in the block left part-used and in the one a large request passed over.
TEST(BaselibNode, ArenaMemoryReadsZeroInBlocksOfAnEarlierArena) {
    const std::size_t sizes[] = {48, 4096, 20000, 300000};
    for (int round = 0; round < 3; ++round) {
        NodeArena arena;
        for (int i = 0; i < 200; ++i) {
            const std::size_t size = sizes[std::size_t(i) % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(arena.Allocate(size));
            for (std::size_t at = 0; at < size; ++at) ASSERT_EQ(p[at], 0) << "round " << round << ", byte " << at;
            std::memset(p, 0xA5, size);
        }
    }
}

// A kept block is cleared exactly as far as its arena used it, to the last
// word: each arena here uses one word more than the one before, so a block
// that comes back was last used short of where its new arena reads.
TEST(BaselibNode, ArenaMemoryReadsZeroToTheLastWordOfAnEarlierArenasUse) {
    for (std::size_t words = 1; words <= 600; ++words) {
        NodeArena arena;
        auto* p = static_cast<unsigned char*>(arena.Allocate(words * 8, 8));
        for (std::size_t at = 0; at < words * 8; ++at) ASSERT_EQ(p[at], 0) << words << " words, byte " << at;
        std::memset(p, 0xA5, words * 8);
    }
}

// The arena's destructor records: each object's own function, newest first,
// across record chunks and changes of function, released objects skipped.
namespace {

std::vector<std::pair<char, std::size_t>> gRecordLog;

// The first word holds the object's number plus one: non-null while alive.
template <char Tag>
void LogDestroy(void* p) {
    gRecordLog.emplace_back(Tag, *static_cast<std::size_t*>(p) - 1);
}

}  // namespace

TEST(BaselibNode, ArenaRunsEachObjectsDestroyFunctionNewestFirstAndSkipsReleasedOnes) {
    gRecordLog.clear();
    std::vector<std::pair<char, std::size_t>> expected;
    {
        NodeArena arena;
        for (std::size_t i = 0; i < 1000; ++i) {
            // Runs of one function of lengths 1, 2, 3, ... so that changes
            // fall on every position of a record chunk.
            const bool b = (i * 8 + 1) % 17 < 8;
            void* p = arena.AllocateObject(24, b ? &LogDestroy<'b'> : &LogDestroy<'a'>, 8);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
            *static_cast<std::size_t*>(p) = i + 1;
            if (i % 7 == 3) {
                NodeArena::Released(p);
                continue;
            }
            expected.emplace_back(b ? 'b' : 'a', i);
            if (i % 5 == 0) arena.Allocate(40);  // plain memory in between has no record
        }
        void* untracked = arena.AllocateObject(16, nullptr, 8);
        *static_cast<std::size_t*>(untracked) = 5000;
    }
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(gRecordLog, expected);
}

// Objects that ask for 8-byte alignment are packed: no header beside them
// and no rounding to 16 bytes.
TEST(BaselibNode, ArenaObjectsAskingForWordAlignmentArePacked) {
    NodeArena arena;
    auto* first = static_cast<char*>(arena.AllocateObject(24, nullptr, 8));
    auto* second = static_cast<char*>(arena.AllocateObject(40, nullptr, 8));
    auto* third = static_cast<char*>(arena.Allocate(8, 8));
    EXPECT_EQ(second, first + 24);
    EXPECT_EQ(third, second + 40);
    auto* aligned = static_cast<char*>(arena.Allocate(8));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 16, 0u);
}

// Sizes are counted in whole words, an empty request taking one; a request
// too large for the bump block's share gets a block of its own even where
// the bump block has room, so small requests stay packed around it.
TEST(BaselibNode, ArenaRequestsTakeWholeWordsAndLargeOnesABlockOfTheirOwn) {
    NodeArena arena;
    auto* odd = static_cast<char*>(arena.Allocate(3, 8));
    auto* empty = static_cast<char*>(arena.Allocate(0, 8));
    auto* after = static_cast<char*>(arena.Allocate(8, 8));
    EXPECT_EQ(empty, odd + 8);
    EXPECT_EQ(after, empty + 8);
    // Blocks grow to 8 MiB: the last of these opens one, which keeps room
    // for a large request.
    for (int i = 0; i < 14; ++i) arena.Allocate(1024 * 1024, 8);
    auto* before = static_cast<char*>(arena.Allocate(64, 8));
    auto* large = static_cast<char*>(arena.Allocate(NodeArena::kLargeRequest + 8, 8));
    auto* next = static_cast<char*>(arena.Allocate(64, 8));
    EXPECT_EQ(next, before + 64);
    EXPECT_TRUE(large + NodeArena::kLargeRequest + 8 <= before || large >= next + 64);
}

// The bytes an arena reports are what it handed out: whole words, the gaps
// that aligned requests leave, and large requests, over every block it used
// (the room a block has left when the arena opens the next is not counted).
TEST(BaselibNode, ArenaCountsTheBytesItHandsOutOverItsBlocks) {
    NodeArena arena;
    std::size_t expected = 0;
    EXPECT_EQ(arena.BytesAllocated(), 0u);
    arena.Allocate(3, 8);
    arena.Allocate(8, 16);  // after one word: a word of gap
    expected += 8 + 8 + 8;
    EXPECT_EQ(arena.BytesAllocated(), expected);
    for (int i = 0; i < 5000; ++i) arena.Allocate(24, 8);  // several blocks
    expected += 5000 * 24;
    EXPECT_EQ(arena.BytesAllocated(), expected);
    arena.Allocate(NodeArena::kLargeRequest + 8, 8);
    arena.Allocate(40, 8);
    expected += NodeArena::kLargeRequest + 8 + 40;
    EXPECT_EQ(arena.BytesAllocated(), expected);
}

// The default arena is shared: threads allocating objects at once get
// separate, zeroed memory.
TEST(BaselibNode, TheDefaultArenaServesThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kObjects = 20000;
    std::vector<std::vector<std::uint64_t*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kObjects; ++i) {
                auto* p = static_cast<std::uint64_t*>(
                    NodeArena::Current().AllocateObject(24, [](void*) {}, 8));
                if (p[0] | p[1] | p[2]) return;  // reported below: too few objects
                p[0] = p[1] = p[2] = std::uint64_t(t) << 32 | std::uint64_t(i);
                made[std::size_t(t)].push_back(p);
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(made[std::size_t(t)].size(), std::size_t(kObjects)) << "thread " << t;
        for (int i = 0; i < kObjects; ++i) {
            const std::uint64_t* p = made[std::size_t(t)][std::size_t(i)];
            const std::uint64_t mine = std::uint64_t(t) << 32 | std::uint64_t(i);
            ASSERT_TRUE(p[0] == mine && p[1] == mine && p[2] == mine) << "thread " << t << ", object " << i;
        }
    }
}

TEST(BaselibNode, ScopesNestAndLargeNodesGetTheirOwnBlock) {
    NodeArena outer, inner;
    NodeArena::Scope a(outer);
    {
        NodeArena::Scope b(inner);
        EXPECT_EQ(&NodeArena::Current(), &inner);
        void* big = inner.Allocate(2 * 1024 * 1024);
        void* small = inner.Allocate(8);
        EXPECT_NE(big, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
    }
    EXPECT_EQ(&NodeArena::Current(), &outer);
}

// A slot names its node and its next slot by number: nodes and slots in an
// arena, in the default arena, on the stack and on the heap all read back,
// whichever holds which.
TEST(BaselibNode, SlotsNameNodesAndNextSlotsWhereverTheyLive) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    TLeaf onStack(1);
    CNode* inArena = new TLeaf(2);
    CNode* inDefault = nullptr;
    {
        NodeArena::Scope fallback(NodeArena::Default());
        inDefault = new TLeaf(3);
    }
    CNode* const nodes[] = {nullptr, &onStack, inArena, inDefault};

    NodeRef stackSlot;
    std::vector<NodeRef> heapSlots(1);
    NodeRef* const slots[] = {&stackSlot, new NodeRef, &heapSlots[0], new NodeRef};
    for (NodeRef* slot : slots) {
        for (CNode* node : nodes) {
            slot->Set(node);
            EXPECT_EQ(slot->Get(), node);
            EXPECT_EQ(slot->IsEmpty(), node == nullptr);
            EXPECT_EQ(NodeRef(*slot).Get(), node);
        }
    }
    for (NodeRef* from : slots) {
        for (NodeRef* to : slots) {
            from->SetNext(to);
            EXPECT_EQ(from->Next(), to);
        }
        from->SetNext(nullptr);
        EXPECT_EQ(from->Next(), nullptr);
    }

    // A chain that runs through every kind of place.
    TPair pair(&onStack, inArena);
    pair.AppendSon(stackSlot);
    pair.AppendSon(heapSlots[0]);
    pair.AppendSon(*slots[1]);
    EXPECT_EQ(Chain(&pair), (std::vector<NodeRef*>{&pair.Left, &pair.Right, &stackSlot, &heapSlots[0], slots[1]}));
    EXPECT_EQ(pair.Left.Get(), &onStack);
    EXPECT_EQ(pair.Right.Get(), inArena);
}

// Huge blocks of an arena that went are taken again, whole or by their
// front, and read zero.
TEST(BaselibNode, HugeBlocksOfAnEarlierArenaReadZero) {
    const std::size_t sizes[] = {9 * 1024 * 1024, 3 * 1024 * 1024, 5 * 1024 * 1024, 9 * 1024 * 1024};
    for (std::size_t size : sizes) {
        NodeArena arena;
        auto* p = static_cast<unsigned char*>(arena.Allocate(size));
        for (std::size_t at = 0; at < size; at += 4096) ASSERT_EQ(p[at], 0) << "size " << size << ", byte " << at;
        ASSERT_EQ(p[size - 1], 0) << "size " << size;
        std::memset(p, 0xA5, size);
    }
}

// Blocks past what the node space keeps committed have their pages dropped:
// an arena that uses more than that leaves every block reading zero for the
// next one, kept and dropped alike.
TEST(BaselibNode, BlocksOfAnArenaLargerThanTheKeptMemoryReadZero) {
    constexpr std::size_t kChunk = 1024 * 1024;
    for (int round = 0; round < 2; ++round) {
        NodeArena arena;
        for (std::size_t used = 0; used < 96 * kChunk; used += kChunk) {
            auto* p = static_cast<unsigned char*>(arena.Allocate(kChunk));
            for (std::size_t at = 0; at < kChunk; at += 4096) ASSERT_EQ(p[at] | p[at + 4095], 0) << "round " << round << ", megabyte " << used / kChunk;
            std::memset(p, 0xA5, kChunk);
        }
    }
}
