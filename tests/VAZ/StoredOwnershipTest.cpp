// Stored trees whose owned objects have two owners, or own one of their
// owners, written by the project's own writer: the reader refuses each with
// the store's one ownership check, so no restored object is freed twice and
// no destructor walks a cycle. A restored program's layout is owned like a
// parsed one's.
#include "LayoutTestSupport.h"
#include "NodeTestSupport.h"

#include "VAZ/Nodes/TypeRefPList.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

class VAZStoredOwnership : public NodeTest {
public:
    static void SetUpTestSuite() {
        NodeTest::SetUpTestSuite();
        layout_test::RegisterLayoutClasses();
    }

    TextLayout shared_;  // a layout the test's programs point at
};

std::vector<std::uint8_t> StoreRoots(const std::vector<std::pair<const char*, Persistent*>>& roots) {
    ObjectStore store(ObjectStore::Storing);
    for (auto& [name, root] : roots) store.PutRoot(name, root);
    return store.Finish();
}

// Why the container is refused (empty when it loads; what it made is then
// freed as its owners would).
std::string LoadError(const std::vector<std::uint8_t>& bytes) {
    ObjectStore in(ObjectStore::Restoring);
    if (in.Load(bytes)) {
        for (const String& name : in.RootNames())
            if (Persistent* root = in.GetRoot(name); !root->AsNode()) delete root;
        return {};
    }
    EXPECT_TRUE(in.RootNames().empty());
    return in.Error();
}

// A pool of `files` sibling files, the first including one member; the pool
// owns every descriptor.
std::unique_ptr<SourcePool> Pool(int files) {
    ItemTree root{SourceItem(FileCoordinate(0, 0, 0))};
    root.Deep(new ItemTree(SourceItem(new IncludeDescr(u"MEMBER", 2), 5, 6, FileCoordinate(), FileCoordinate())));
    for (int i = 1; i < files; ++i) root.Wide(new ItemTree(SourceItem(FileCoordinate(i, 0, 0))));
    return std::unique_ptr<SourcePool>(SourcePool::CreatePool(&root));
}

constexpr const char* kTwoOwners = "object with two owners";
constexpr const char* kOwnsItsOwner = "owned object refers back to an object being read";

TEST_F(VAZStoredOwnership, EveryOwningClassRefusesASharedOrCyclicOwnedObject) {
    struct Case {
        const char* owner;  // the class whose owning pointer is damaged
        const char* error;
        // Builds the damaged structure, stores it and repairs it in memory.
        std::function<std::vector<std::uint8_t>(VAZStoredOwnership&)> store;
    };
    const Case cases[] = {
        {"Layout (an element in two arrays)", kTwoOwners,
         [](VAZStoredOwnership&) {
             Layout first, second;
             second.head = first.Append(new TextEntry);
             auto bytes = StoreRoots({{"A", &first}, {"B", &second}});
             second.head = nullptr;
             return bytes;
         }},
        {"TextEntry (two entries share a file layout)", kTwoOwners,
         [](VAZStoredOwnership&) {
             Layout files;
             auto* shared = new FileLayout;
             files.Append(new TextEntry(shared));
             TextEntry* second = files.Append(new TextEntry(shared));
             auto bytes = StoreRoots({{"A", &files}});
             second->fileLayout = nullptr;
             return bytes;
         }},
        {"TextLayout (its pool is also a file's sub-pool)", kTwoOwners,
         [](VAZStoredOwnership&) {
             auto other = Pool(1);
             TextLayout text;
             text.SetPool(Pool(1).release());
             SourcePool* own = std::exchange((*other)[0].subPool, text.Pool());
             auto bytes = StoreRoots({{"A", other.get()}, {"B", &text}});
             (*other)[0].subPool = own;
             return bytes;
         }},
        {"SourcePoolItem (two files share a descriptor)", kTwoOwners,
         [](VAZStoredOwnership&) {
             auto pool = Pool(2);
             ItemDescr* own = std::exchange((*pool)[1].item.descr, (*pool)[0].item.descr);
             auto bytes = StoreRoots({{"A", pool.get()}});
             (*pool)[1].item.descr = own;
             return bytes;
         }},
        {"SourcePoolItem (two files share a sub-pool)", kTwoOwners,
         [](VAZStoredOwnership&) {
             auto pool = Pool(2);
             (*pool)[1].subPool = (*pool)[0].subPool;
             auto bytes = StoreRoots({{"A", pool.get()}});
             (*pool)[1].subPool = nullptr;
             return bytes;
         }},
        {"SourcePoolItem (a pool inside itself)", kOwnsItsOwner,
         [](VAZStoredOwnership&) {
             auto pool = Pool(2);
             (*pool)[1].subPool = pool.get();
             auto bytes = StoreRoots({{"A", pool.get()}});
             (*pool)[1].subPool = nullptr;
             return bytes;
         }},
        {"TypeRefPList (two lists share an entry)", kTwoOwners,
         [](VAZStoredOwnership&) {
             CTypeTable types;
             auto* first = new CpliStructure();
             auto* second = new CpliStructure();
             first->Fields->AddToTail(types.Register(new CpliInt(1)));
             second->Fields->head = second->Fields->tail = first->Fields->head;
             auto bytes = StoreRoots({{"A", first}, {"B", second}});
             second->Fields->head = second->Fields->tail = nullptr;
             return bytes;
         }},
        {"CpliProgram (two programs share a layout)", kTwoOwners,
         [](VAZStoredOwnership& test) {
             auto* first = new CpliProgram();
             auto* second = new CpliProgram();
             first->SourceLayout = second->SourceLayout = &test.shared_;
             return StoreRoots({{"A", first}, {"B", second}});
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError(c.store(*this)), c.error) << c.owner;
    }
}

// A restored program's layout goes with the arena that holds its nodes, as a
// parsed program's does: deleted with them, and no longer the layout in force.
TEST_F(VAZStoredOwnership, ARestoredProgramsLayoutGoesWithItsArena) {
    auto* program = new CpliProgram();
    shared_.ChangeMargins(2, 72, 1, 0);
    program->SourceLayout = &shared_;
    const auto bytes = StoreRoots({{"P", program}});
    TextLayout* const before = layout;
    TextLayout* restored = nullptr;
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        ObjectStore in(ObjectStore::Restoring);
        ASSERT_TRUE(in.Load(bytes)) << in.Error();
        restored = in.GetRootAs<CpliProgram>("P")->SourceLayout;
        ASSERT_NE(restored, nullptr);
        EXPECT_NE(restored, &shared_);
        EXPECT_EQ((*restored)[0]->MarginsCount(), 1);
        layout = restored;  // in force, as while a parse runs
    }
    EXPECT_NE(layout, restored);
    if (layout == restored) layout = before;
}

// A damaged container may hold any number where an attribute is stored; only
// the enumeration's own values make an attribute.
TEST_F(VAZStoredOwnership, AStoredAttributeNumberIsRangeChecked) {
    const auto stored = [](Attr a) {
        auto* attributes = new CpliAttribute();
        attributes->SetID(7);
        attributes->PushItem(KeyLex(), a);
        return StoreRoots({{"A", attributes}});
    };
    // The two containers differ in the attribute's number only.
    const auto vsam = stored(aVSAM), wchar = stored(aWCHAR);
    ASSERT_EQ(vsam.size(), wchar.size());
    std::size_t at = 0;
    while (at < vsam.size() && vsam[at] == wchar[at]) ++at;
    ASSERT_LT(at, vsam.size());
    EXPECT_EQ(LoadError(wchar), "");
    for (const std::int32_t number : {-1, int(aNONE) + 1, 100000}) {
        auto damaged = wchar;
        std::memcpy(damaged.data() + at, &number, sizeof number);
        EXPECT_EQ(LoadError(damaged), "attribute number out of range") << number;
    }
}

}  // namespace
