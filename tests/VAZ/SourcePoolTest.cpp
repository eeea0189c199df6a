/*
 * Checks how a tree of source items is flattened into a SourcePool and how that pool then answers
 * look-ups, dumps, copies and storage. A test builds an ItemTree with Node, links nodes through
 * Deep and Wide, and hands the root to SourcePool::CreatePool; nested includes are then reached
 * through an entry's subPool. The tests on plain memory come first, and those that need the
 * ProjectFolder fixture follow. The last test gives pools broken ownership on purpose and has to
 * mend them before they are freed.
 */
#include "VAZ/Layout/SourceItem.h"

#include "LayoutTestSupport.h"
#include "baselib/Check.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using layout_test::ProjectFolder;

struct Range {
    unsigned first;
    unsigned last;
};

// A null name yields a plain ItemDescr, any other name an IncludeDescr. The node comes back as a
// raw pointer: callers put a root into a unique_ptr and pass other nodes to Deep or Wide.
ItemTree* Node(const char* includeName, Range ids, FileCoordinate start = FileCoordinate(),
               FileCoordinate stop = FileCoordinate::None()) {
    ItemDescr* descr = includeName ? new IncludeDescr(String(includeName)) : new ItemDescr;
    return new ItemTree(SourceItem(descr, ids.first, ids.last, start, stop));
}

// Falls back to "main" whenever the cast fails, so a plain descriptor and a null one give the same
// name.
String NameOf(const SourcePoolItem& entry) {
    auto* include = dynamic_cast<IncludeDescr*>(entry.item.descr);
    return include ? include->name : String("main");
}

// The pool of a main file that includes A, B (which includes B1) and C, in
// that order, built the way the parse driver builds it.
std::unique_ptr<SourcePool> ReadingOrderPool() {
    std::unique_ptr<ItemTree> root(Node(nullptr, {1, 100}));
    root->Deep(Node("A", {2, 10}));
    // B stays at hand as a raw pointer so that B1 can be hung below it after the root has taken B.
    ItemTree* b = Node("B", {11, 30});
    root->Deep(b);
    b->Deep(Node("B1", {12, 20}));
    root->Deep(Node("C", {31, 40}));
    // The tree dies on return while callers go on reading the pool's descriptors, so these must
    // outlive the tree.
    return std::unique_ptr<SourcePool>(SourcePool::CreatePool(root.get()));
}

TEST(VAZSourcePool, FlatteningKeepsTheOrderOfReadingOnEveryLevel) {
    // No tree gives no pool at all, not an empty one.
    EXPECT_EQ(SourcePool::CreatePool(nullptr), nullptr);

    std::unique_ptr<ItemTree> single(Node(nullptr, {1, 5}));
    std::unique_ptr<SourcePool> one(SourcePool::CreatePool(single.get()));
    ASSERT_EQ(one->Count(), 1);
    EXPECT_EQ((*one)[0].subPool, nullptr);

    const auto pool = ReadingOrderPool();
    // The top pool holds the main file alone; its includes sit one level down, in subPool.
    ASSERT_EQ(pool->Count(), 1);
    const SourcePool* includes = (*pool)[0].subPool;
    ASSERT_NE(includes, nullptr);
    ASSERT_EQ(includes->Count(), 3);
    const char* const expected[] = {"A", "B", "C"};
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(NameOf((*includes)[i]), expected[i]) << i;
    ASSERT_NE((*includes)[1].subPool, nullptr);
    // B1 belongs to B's own sub-pool, which is why the level above counts three entries and not
    // four.
    EXPECT_EQ(NameOf((*(*includes)[1].subPool)[0]), "B1");
    EXPECT_EQ((*includes)[0].subPool, nullptr);
}

TEST(VAZSourcePool, FindIdAnswersInsideRangesAndCountOutside) {
    // Ranges 10-19, 20-29 and 40-49: a gap between the second and the third.
    std::unique_ptr<ItemTree> root(Node(nullptr, {10, 19}));
    // This child covers id 0, so the case {0, 3} below would fail if FindID went down into
    // sub-pools.
    root->Deep(Node(nullptr, {0, 0}));  // children are not searched
    ItemTree* second = Node(nullptr, {20, 29});
    ItemTree* third = Node(nullptr, {40, 49});
    root->Wide(second);  // Wide puts each node directly behind the root,
    root->Wide(third);   // and the chain fills the pool from its end
    std::unique_ptr<SourcePool> pool(SourcePool::CreatePool(root.get()));
    ASSERT_EQ(pool->Count(), 3);

    struct Case {
        unsigned id;
        unsigned index;
    };
    // Both ends of a range belong to it: 10 and 19 give index 0. Ids in the gap, such as 30 and
    // 39, and ids beyond the last range give 3, the pool's count.
    static const Case kCases[] = {
        {0, 3}, {9, 3}, {10, 0}, {15, 0}, {19, 0}, {20, 1}, {29, 1}, {30, 3},
        {39, 3}, {40, 2}, {49, 2}, {50, 3}, {0xFFFFFFFFu, 3},
    };
    for (const Case& c : kCases) EXPECT_EQ(pool->FindID(c.id), c.index) << "id " << c.id;

    SourcePool empty(0);
    // With no entries the count is 0, so 0 means "not found" here. A caller has to compare the
    // result with Count() before using it as an index.
    EXPECT_EQ(empty.FindID(10), 0u);
}

TEST(VAZSourcePool, IndexOutOfRangeIsReportedAndYieldsABlankItem) {
    long reported = 0;
    // The sink holds a reference to the local counter, so it must be replaced again before this
    // test ends.
    AssertSink previous = SetAssertSink([&](const char*, int) { ++reported; });
    const auto pool = ReadingOrderPool();
    // The pool has one entry, so 1 is the first index out of range. Access still returns a
    // reference, to an item without descriptor or sub-pool.
    SourcePoolItem& blank = (*pool)[1];
    SetAssertSink(previous);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(blank.item.descr, nullptr);
    EXPECT_EQ(blank.subPool, nullptr);
}

TEST(VAZSourcePool, CopiedIncludeStartsUnopenedWhileAssignmentCopiesAll) {
    IncludeDescr original(String("COPY1"), 4);
    original.predefined = original.inMacro = original.viaParser = true;

    const IncludeDescr copied(original);
    EXPECT_EQ(copied.name, "COPY1");
    // Copy construction keeps the name and predefined but drops the file number 4 and the two
    // flags about how the include was met.
    EXPECT_EQ(copied.file, IncludeDescr::EmptyFileNum);
    EXPECT_TRUE(copied.predefined);
    EXPECT_FALSE(copied.inMacro);
    EXPECT_FALSE(copied.viaParser);

    IncludeDescr assigned;
    // Assignment, unlike the copy constructor, takes over the file number and all three flags.
    assigned = original;
    EXPECT_EQ(assigned.file, 4);
    EXPECT_TRUE(assigned.inMacro && assigned.viaParser && assigned.predefined);
    EXPECT_EQ(assigned.tag, ItemDescr::tgInclude);

    std::unique_ptr<IncludeDescr> prelude(IncludeDescr::Predef(String("PRELUDE")));
    EXPECT_TRUE(prelude->predefined);
    EXPECT_EQ(prelude->file, -1);
}

class VAZSourcePoolFiles : public ProjectFolder {};

TEST_F(VAZSourcePoolFiles, DumpsTreeAndPoolWithIndentedIncludes) {
    std::unique_ptr<ItemTree> root(Node(nullptr, {1, 100}, FileCoordinate(0, 0, 0), FileCoordinate::None()));
    auto* prelude = IncludeDescr::Predef(String("PRELUDE"));
    root->Deep(new ItemTree(SourceItem(prelude, 2, 3, FileCoordinate(0, 0, 0), FileCoordinate::None())));
    auto* copy = new IncludeDescr(String("COPY1"), 2);
    root->Deep(new ItemTree(SourceItem(copy, 4, 9, FileCoordinate(0, 3, 8), FileCoordinate(0, 3, 22))));

    // Each line gives the kind, for includes also name, file number and flags, then the id range,
    // start and stop. Every level indents by two spaces, and a None coordinate prints as <0, -1,
    // -1>.
    const std::string expected =
        "SOURCE, (1, 100), <0, 0, 0>, <0, -1, -1>\n"
        "  INCLUDE PRELUDE -1 PREDEFINED , (2, 3), <0, 0, 0>, <0, -1, -1>\n"
        "  INCLUDE COPY1 2 , (4, 9), <0, 3, 8>, <0, 3, 22>\n";
    EXPECT_EQ(Capture([&](TextFile& f) { root->Dump(f, 0); }), expected);

    std::unique_ptr<SourcePool> pool(SourcePool::CreatePool(root.get()));
    EXPECT_EQ(Capture([&](TextFile& f) { pool->Dump(f, 0); }), expected);

    // The switched-off case has to run first: once the file has been written, its absence proves
    // nothing.
    cfg->SetDump(false);
    pool->DumpToFile();
    EXPECT_FALSE(std::filesystem::exists(dir / "SourcePool.dmp"));
    cfg->SetDump(true);
    pool->DumpToFile();
    EXPECT_EQ(layout_test::ReadAll(dir / "SourcePool.dmp"), expected);
}

TEST_F(VAZSourcePoolFiles, StoredPoolRestoresEveryFieldAndNegativeColumns) {
    auto pool = ReadingOrderPool();
    SourcePool& includes = *(*pool)[0].subPool;
    auto& b = dynamic_cast<IncludeDescr&>(*includes[1].item.descr);
    b.file = 3;
    b.inMacro = true;
    b.viaParser = true;
    // Marks this entry alone, so the checks below can tell a restored mark from a default that is
    // the same everywhere.
    includes[1].item.Change();
    // Column -1 must come back negative, not as a large unsigned number.
    includes[2].item.start = FileCoordinate(2, 7, -1);

    auto restored = layout_test::RoundTrip(*pool);
    ASSERT_NE(restored, nullptr);
    const auto dump = [&](const SourcePool& p) { return Capture([&](TextFile& f) { p.Dump(f, 0); }); };
    EXPECT_EQ(dump(*restored), dump(*pool));

    const SourcePool& again = *(*restored)[0].subPool;
    const auto& restoredB = dynamic_cast<const IncludeDescr&>(*again[1].item.descr);
    EXPECT_TRUE(restoredB.inMacro && restoredB.viaParser);
    EXPECT_FALSE(restoredB.predefined);
    EXPECT_TRUE(again[1].item.changed);
    EXPECT_FALSE(again[0].item.changed);
    EXPECT_EQ(again[2].item.start.Column(), -1);
    EXPECT_EQ(again[2].item.start.File(), 2);
    // Id 15 lies in B (11-30) and also in B1 (12-20); the answer is B's index on this level.
    EXPECT_EQ(again.FindID(15), 1u);
}

TEST_F(VAZSourcePoolFiles, ContainerSharingOwnedPartsIsRejected) {
    // Each shape makes one pool own something twice (or nothing); the
    // in-memory pool is repaired before it is freed.
    static ItemDescr* stash = nullptr;
    struct Shape {
        const char* what;
        const char* reason;
        // Plain function pointers accept only lambdas without captures, hence the static stash for
        // what damage must hand to repair.
        void (*damage)(SourcePool& top);
        void (*repair)(SourcePool& top);
    };
    static const Shape kShapes[] = {
        {"shared descriptor", "object with two owners",
         [](SourcePool& top) {
             SourcePool& includes = *top[0].subPool;
             // C's own descriptor goes into the stash while A's takes its place, so two entries
             // now point at one object.
             stash = std::exchange(includes[2].item.descr, includes[0].item.descr);
         },
         [](SourcePool& top) { (*top[0].subPool)[2].item.descr = stash; }},
        {"pool inside itself", "owned object refers back to an object being read",
         [](SourcePool& top) { (*top[0].subPool)[0].subPool = top[0].subPool; },
         [](SourcePool& top) { (*top[0].subPool)[0].subPool = nullptr; }},
        {"missing descriptor", "without descriptor",
         [](SourcePool& top) {
             // Deleted here because the pool loses its only pointer to it; with null in its place,
             // repair has nothing to put back.
             delete (*top[0].subPool)[0].item.descr;
             (*top[0].subPool)[0].item.descr = nullptr;
         },
         [](SourcePool&) {}},
    };
    for (const Shape& shape : kShapes) {
        auto pool = ReadingOrderPool();
        shape.damage(*pool);
        const auto bytes = layout_test::Store(*pool);
        // Mended straight after storing, before the check, so the pool has single owners again
        // when it is freed at the end of the pass.
        shape.repair(*pool);
        EXPECT_NE(layout_test::LoadError(bytes).find(shape.reason), std::string::npos) << shape.what;
    }
}

}  // namespace
