/*
 * Checks that an object graph written by ObjectStore comes back with its values, shared objects
 * and slot links intact, and that broken containers are refused with a stated reason. Record
 * classes register a tag and a factory, and one Serialize method streams them both ways, so a
 * round trip runs from PutRoot through Finish to Load and GetRootAs. Hand-built byte strings,
 * first in the fixed form and later in the compact one, bring the reader to input the writer does
 * not give. The fixture keeps an arena current for the nodes made with plain new, while restored
 * roots that are not nodes belong to the test and are deleted there. Some records pick their way
 * of writing by a static switch, which has to be set before storing.
 */
#include "TestNodes.h"

#include "baselib/Configuration.h"
#include "baselib/FileTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <unistd.h>

namespace {

// A record with one member of every plain kind.
enum class Colour { Red, Green, Blue };

class TRecord : public Persistent {
public:
    // The class is registered on the first call, when the static is initialised, and later calls
    // return the same tag. A container names its classes by text, so this must have run before one
    // holding a tstRecord is read; in these tests storing a record comes first.
    static int Tag() {
        // The factory gives a default-made object without any values; the reader then fills it
        // through Serialize.
        static const int tag = RegisterPersistent(
            "tests", SerialInfo{"tstRecord", [](ObjectStore&) -> Persistent* { return new TRecord; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& s) override {
        // One chain serves both directions: a storing store takes the values, a restoring one
        // overwrites them. The order here is the layout of the body, so moving, adding or dropping
        // a member changes what older bytes mean.
        s << i << u << sh << ll << d << b << c << wc << text << pos << colour;
    }

    int i = 0;
    unsigned u = 0;
    short sh = 0;
    long long ll = 0;
    double d = 0;
    bool b = false;
    char c = 0;
    char16_t wc = 0;
    String text;
    FileCoordinate pos;
    Colour colour = Colour::Red;
};

// Roots are written in the order given, and object, class and slot numbers are handed out along
// the way, so two calls give equal bytes only for the same graph with its roots in the same order.
// A null root is allowed and is stored under its name.
std::vector<std::uint8_t> StoreRoots(const std::vector<std::pair<const char*, Persistent*>>& roots) {
    ObjectStore store(ObjectStore::Storing);
    for (auto& [name, root] : roots) store.PutRoot(name, root);
    return store.Finish();
}

// The rich tree of the round trip:
//   R (TPair)  Left: S   Right: L4   Partner -> P2.Left   Type: int 4
//   S (CSequence) [L1, P2, null]
//   P2 (TPair) Left: L1 (shared)  Right: E  Partner -> R.Right (stored later)
//              Refs [S's first slot, a free slot holding R, null]  Type: int 3
//   E (TExpr)  Operand: L3   ExprType: int 3 (the same slot as P2's)
struct Tree {
    TPair* r;
    CSequence* s;
    TLeaf* l1;
    TPair* p2;
    TExpr* e;
    TLeaf* l4;
    // These two are plain members, so they go with the Tree, while the nodes stay in the arena
    // that was current when the constructor ran. A Tree therefore has to be made inside an arena
    // scope and not be used after that arena.
    LNodeIDPList ids;
    CTypeTable types;

    Tree() {
        l1 = new TLeaf(1, "one");
        e = new TExpr;
        // The text mixes units below and above 0xFF (U+00FC and U+2713), so the restore test
        // notices a store that keeps a single byte of each unit.
        e->Operand.Set(new TLeaf(3, "three \u00fc\u2713"));
        p2 = new TPair(l1, e);
        s = new CSequence(l1);
        s->AddNext(p2);
        s->AddNext(nullptr);
        l4 = new TLeaf(-4, "four");
        r = new TPair(s, l4);
        // A pair streams Left, Right and then Partner, so by the time R's link is written P2's
        // Left slot is already out: this is the backward case, a link to a slot that has a place
        // in the container.
        r->Partner = &p2->Left;
        // The forward case: P2 is stored inside R's Left, before R's Right is reached, so the
        // reader meets the link before the slot it leads to and has to fill it in later.
        p2->Partner = &r->Right;
        p2->Refs->AddToTail(s->First());
        // This slot belongs to no node, so nothing but the list leads to it, and it holds R, whose
        // body is still being written at that point. The reader must accept such a link although R
        // is not complete yet.
        p2->Refs->AddToTail(new NodeRef(r));
        p2->Refs->AddToTail(nullptr);
        // Two separate int 3 types are registered, yet both references must end up at one slot;
        // the restore test compares the slots, not only the values. The int 4 below needs a slot
        // of its own.
        e->ExprType = types.Register(new TIntType(3));
        p2->Type = types.Register(new TIntType(3));
        r->Type = types.Register(new TIntType(4));
        // The argument is a bit number, not a mask: the restore test expects GetAttributes to be
        // 1u << 7, that is 128.
        l4->SetAttribute(7);
        l4->NodeStart() = FileCoordinate(1, 20, -3);
        l4->NodeEnd() = FileCoordinate(1, 21, 8);
        p2->AddComment(new CComment("why", FileCoordinate(0, 3, 4), FileCoordinate(0, 3, 9), false));
        // The ids are given in the reverse of the order in which the nodes are stored, and the
        // list refers to nodes it does not own. Stored after the tree, it has to lead back to the
        // tree's nodes and not to copies.
        ids.Add(l4, 44);
        ids.Add(p2, 22);
    }
};

class BaselibObjectStore : public ::testing::Test {
protected:
    // The arena and its scope are set up before this body runs, so TestFamily is called with the
    // fixture's arena current.
    BaselibObjectStore() { TestFamily(); }
    NodeArena arena;
    // Must stay declared after the arena: members are destroyed in reverse order, so the scope
    // ends first and never outlasts the arena it made current.
    NodeArena::Scope scope{arena};
};

}  // namespace

TEST_F(BaselibObjectStore, RestoreKeepsIdentityLinksAndChainsAndStoresTheSameBytesAgain) {
    Tree t;
    auto bytes = StoreRoots({{"DefaultTree:Tree", t.r}, {"DefaultTree:IDs", &t.ids}, {"Nothing", nullptr}});

    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    auto* r = in.GetRootAs<TPair>("DefaultTree:Tree");
    // The id list is not a node, so no arena frees it and the test has to own it. The tree root
    // needs no such holder.
    std::unique_ptr<LNodeIDPList> ids(in.GetRootAs<LNodeIDPList>("DefaultTree:IDs"));
    ASSERT_TRUE(r && ids);
    EXPECT_EQ(in.GetRoot("Nothing"), nullptr);
    // The null root counts as well: its name is kept although GetRoot gives a null pointer, which
    // is also why a null result alone does not tell a missing root from an empty one.
    EXPECT_EQ(in.RootNames().size(), 3u);

    auto* s = ToCSequence(r->Left.Get());
    ASSERT_EQ(s->Count(), 3);
    auto* l1 = static_cast<TLeaf*>(s->First()->Get());
    auto* p2 = static_cast<TPair*>(s->At(1)->Get());
    auto* l4 = static_cast<TLeaf*>(r->Right.Get());
    auto* e = static_cast<TExpr*>(p2->Right.Get());
    // The static casts above check nothing, so the class marks are tested before the members of
    // these nodes are used.
    ASSERT_TRUE(p2->IsKindOf(TPair::ClassMark()) && e->IsKindOf(TExpr::ClassMark()));
    EXPECT_EQ(s->At(2)->Get(), nullptr);

    EXPECT_EQ(p2->Left.Get(), l1) << "a shared son stays shared";
    // Links are compared by address: they must lead to the restored node's own slot, not to
    // another slot that happens to hold the same son.
    EXPECT_EQ(r->Partner, &p2->Left);
    EXPECT_EQ(p2->Partner, &r->Right) << "a forward link leads to the slot stored later";
    ASSERT_EQ(p2->Refs->Count(), 3);
    EXPECT_EQ(p2->Refs->First()->GetItem(), s->First());
    EXPECT_EQ(p2->Refs->First()->Next()->GetItem()->Get(), r);
    EXPECT_EQ(p2->Refs->Last()->GetItem(), nullptr);
    EXPECT_EQ(e->ExprType.GetRef(), p2->Type.GetRef()) << "one type slot stays one";
    EXPECT_EQ(static_cast<TIntType*>(e->ExprType.Get())->Int, 3);
    EXPECT_EQ(static_cast<TIntType*>(r->Type.Get())->Int, 4);

    // The chain of a node's slots is not part of the bytes. It has to be built again while
    // reading, with the slots in member order and without the detached slots or links mixed in.
    EXPECT_EQ(Chain(r), (std::vector<NodeRef*>{&r->Left, &r->Right}));
    EXPECT_EQ(Chain(p2), (std::vector<NodeRef*>{&p2->Left, &p2->Right}));
    EXPECT_EQ(Chain(e), (std::vector<NodeRef*>{&e->Operand}));

    EXPECT_EQ(l1->name, String("one"));
    EXPECT_EQ(static_cast<TLeaf*>(e->Operand.Get())->name, String("three \u00fc\u2713"));
    EXPECT_EQ(l4->value, -4);
    EXPECT_EQ(l4->GetAttributes(), 1u << 7);
    EXPECT_EQ(l4->NodeStart(), t.l4->NodeStart());
    EXPECT_EQ(l4->NodeStart().Column(), -3);
    EXPECT_EQ(l4->NodeEnd(), t.l4->NodeEnd());
    EXPECT_EQ(l4->ID(), t.l4->ID());
    ASSERT_NE(p2->Comments(), nullptr);
    EXPECT_EQ(p2->Comments()->text, String("why"));
    EXPECT_FALSE(p2->Comments()->output);
    EXPECT_EQ(p2->Comments()->end, FileCoordinate(0, 3, 9));

    EXPECT_EQ(ids->Find(l4)->id, 44u);
    EXPECT_EQ(ids->FindID(22)->node, p2);

    // Storing the restored graph again catches what the checks above do not name: a lost link, a
    // duplicated object or another numbering would change the bytes. The roots must be given in
    // the same order as the first time.
    auto again = StoreRoots({{"DefaultTree:Tree", r}, {"DefaultTree:IDs", ids.get()}, {"Nothing", nullptr}});
    EXPECT_EQ(again, bytes);
}

TEST_F(BaselibObjectStore, ASavedTreeKeepsItsConfigurationFilesAndIdsInOneContainer) {
    Tree t;
    CFileTable files;
    files.Register("main.pli", "VAZ");
    files.Register("inc.pli", "PLIINCLUDE");
    // The configuration is a global shared with other tests, so its project name is put back as
    // soon as the bytes exist. No assertion that could leave the function stands between the
    // change and the reset.
    const String project = cfg->GetProjectName();
    cfg->SetProjectName("saved");
    auto bytes = StoreRoots({{"DefaultTree:Tree", t.r},
                             {"DefaultTree:Config", cfg},
                             {"DefaultTree:Files", &files},
                             {"DefaultTree:IDs", &t.ids}});
    cfg->SetProjectName(project);

    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    std::unique_ptr<KernelConfiguration> config(in.GetRootAs<KernelConfiguration>("DefaultTree:Config"));
    std::unique_ptr<CFileTable> table(in.GetRootAs<CFileTable>("DefaultTree:Files"));
    std::unique_ptr<LNodeIDPList> ids(in.GetRootAs<LNodeIDPList>("DefaultTree:IDs"));
    auto* tree = in.GetRootAs<TPair>("DefaultTree:Tree");
    ASSERT_TRUE(config && table && ids && tree);
    EXPECT_EQ(config->GetProjectName(), String("saved"));
    EXPECT_EQ(table->Count(), 2);
    // The list and the tree were separate roots, read apart from each other. Finding 44 under the
    // restored node's address shows that both roots refer to one object and that the container has
    // a single numbering for all roots.
    EXPECT_EQ(ids->Find(tree->Right.Get())->id, 44u) << "ids lead to the nodes of the tree root";
}

TEST_F(BaselibObjectStore, FilesRoundTrip) {
    Tree t;
    char path[] = "/tmp/zvosXXXXXX";
    // mkstemp creates the file and replaces the X letters in the array, which is why path is a
    // writable array and not a pointer to a literal. The descriptor is closed at once since
    // WriteFile works by name.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ObjectStore out(ObjectStore::Storing);
    out.PutRoot("Tree", t.r);
    ASSERT_TRUE(out.WriteFile(path));
    ObjectStore in(ObjectStore::Restoring);
    EXPECT_TRUE(in.LoadFile(path)) << in.Error();
    EXPECT_NE(in.GetRootAs<TPair>("Tree"), nullptr);
    std::remove(path);
    // The file was removed just above, so the same path now serves as one that cannot be opened;
    // LoadFile must report this by its result.
    ObjectStore missing(ObjectStore::Restoring);
    EXPECT_FALSE(missing.LoadFile(path));
}

TEST_F(BaselibObjectStore, PlainMembersRoundTripAndANeutralStoreTouchesNothing) {
    TRecord rec;
    rec.i = -123456;
    rec.u = 0xFFFFFFFFu;
    rec.sh = -7;
    // Minus 2 to the power 40 does not fit 32 bits, so a store that cut the long long down would
    // be noticed.
    rec.ll = -(1LL << 40);
    rec.d = 2.5e-300;
    rec.b = true;
    rec.c = 'x';
    rec.wc = u'\u20AC';
    rec.text = String(u"Gr\u00fc\u00dfe \u2713");
    // 262143 is 2^18 - 1 and -8192 is -2^13, the same outer values for file and column that the
    // compact test uses, here together with an ordinary line.
    rec.pos = FileCoordinate(262143, 99999, -8192);
    rec.colour = Colour::Blue;

    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(StoreRoots({{"R", &rec}}))) << in.Error();
    std::unique_ptr<TRecord> back(in.GetRootAs<TRecord>("R"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->i, rec.i);
    EXPECT_EQ(back->u, rec.u);
    EXPECT_EQ(back->sh, rec.sh);
    EXPECT_EQ(back->ll, rec.ll);
    EXPECT_EQ(back->d, rec.d);
    EXPECT_EQ(back->b, rec.b);
    EXPECT_EQ(back->c, rec.c);
    EXPECT_EQ(back->wc, rec.wc);
    EXPECT_EQ(back->text, rec.text);
    EXPECT_EQ(back->pos, rec.pos);
    EXPECT_EQ(back->colour, rec.colour);

    // Without a mode the store neither writes nor reads, so streaming through it has to leave the
    // members alone. The copy is taken before the call to have something to compare with.
    ObjectStore neutral;
    EXPECT_FALSE(neutral.IsStoring() || neutral.IsRestoring());
    TRecord copy = *back;
    back->Serialize(neutral);
    EXPECT_EQ(back->text, copy.text);
    EXPECT_EQ(back->i, copy.i);
}

// A record that counts its live objects; while `starved` its restoring
// factory runs out of memory, as an allocation deep in a large model's load would.
class TCounted : public Persistent {
public:
    static inline int live = 0;
    static inline bool starved = false;
    static int Tag() {
        static const int tag = RegisterPersistent("tests", SerialInfo{"tstCounted", [](ObjectStore&) -> Persistent* {
                                                      // The test on live lets the first object through and
                                                      // fails the second: at 0 the factory makes an
                                                      // object, at 1 it throws. So at the moment of
                                                      // failure one object has been made that the load
                                                      // must destroy.
                                                      if (starved && live > 0) throw std::bad_alloc();
                                                      return new TCounted;
                                                  }, 0, 0});
        return tag;
    }
    TCounted() { ++live; }
    // Paired with the default constructor's increment, so live is 0 again exactly when the objects
    // made by the factory or by the test have all been destroyed.
    ~TCounted() override { --live; }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& s) override { s << text; }
    String text = String(u"kept");
};

// Memory running out while a container is read is no fault of the container:
// the load passes std::bad_alloc on (the host ends with "out of memory", exit 2)
// after destroying what it had read, instead of failing the file with the
// text "std::bad_alloc" as if the saved model were damaged.
TEST_F(BaselibObjectStore, OutOfMemoryWhileReadingPassesOnAndLeavesNothing) {
    std::vector<std::uint8_t> bytes;
    {
        // The inner block ends the lives of both originals before the load. Were they still
        // counted, the very first factory call would throw and nothing read so far would be left
        // to clean up.
        TCounted first, second;
        bytes = StoreRoots({{"A", &first}, {"B", &second}});
    }
    ASSERT_EQ(TCounted::live, 0);
    // The switch is static and would starve later tests too, so a guard object turns it off on
    // every way out of the function, including a failed assertion or an exception.
    struct Starve {
        Starve() { TCounted::starved = true; }
        ~Starve() { TCounted::starved = false; }
    } starve;
    ObjectStore in(ObjectStore::Restoring);
    EXPECT_THROW(in.Load(bytes), std::bad_alloc) << in.Error();
    // Checked while the store is still alive: the half-read objects must be gone when Load throws,
    // not only when the store is destroyed. For the same reason the root already read, A, may no
    // longer be found.
    EXPECT_EQ(TCounted::live, 0);
    EXPECT_EQ(in.GetRoot(String(u"A")), nullptr);
}

TEST(BaselibPersistentRegistry, TablesTakeConsecutiveTagsAndNamesResolve) {
    static const SerialInfo table[] = {
        {"tstRegA", [](ObjectStore&) -> Persistent* { return new TRecord; }, 0, 0},
        {"tstRegB", [](ObjectStore&) -> Persistent* { return new TRecord; }, 0, 0},
        {"tstRegC", [](ObjectStore&) -> Persistent* { return new TRecord; }, 0, 0},
    };
    int single = RegisterPersistent("tests", SerialInfo{"tstRegSingle", table[0].factory, 0, 0});
    // Registering a table returns the tag of its first entry, and entry k has the tag first + k.
    // The tag 0 is kept for no class, as the look-ups of an unknown name and of tag 0 below show.
    int first = RegisterPersistent("tests", table, 3);
    EXPECT_NE(single, first);
    EXPECT_NE(single, 0);
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(FindSerialInfo(first + k), nullptr);
        EXPECT_STREQ(FindSerialInfo(first + k)->name, table[k].name);
        EXPECT_EQ(FindSerialTag(table[k].name), first + k);
    }
    EXPECT_EQ(FindSerialTag("tstNoSuchClass"), 0);
    EXPECT_EQ(FindSerialInfo(0), nullptr);
    // A name registered after a look-up resolves, and a later registration of
    // a name wins over the earlier one.
    const int late = RegisterPersistent("tests", SerialInfo{"tstRegLate", table[0].factory, 0, 0});
    // The name tstRegB now has two tags. The look-up by name must give the new one, while its
    // neighbour tstRegA keeps the tag it got from the table.
    const int again = RegisterPersistent("tests", SerialInfo{"tstRegB", table[1].factory, 0, 0});
    EXPECT_EQ(FindSerialTag("tstRegLate"), late);
    EXPECT_EQ(FindSerialTag("tstRegB"), again);
    EXPECT_EQ(FindSerialTag("tstRegA"), first);
    // The base library's family and lists have fixed tags.
    EXPECT_STREQ(FindSerialInfo(CNode::iFamily)->name, "CNode");
    EXPECT_STREQ(FindSerialInfo(CSequence::ClassMark())->name, "CSequence");
    EXPECT_STREQ(FindSerialInfo(CType::ClassMark())->name, "CType");
    EXPECT_STREQ(FindSerialInfo(NodeRefPList::kSerialTag)->name, "NodeRefPList");
    EXPECT_STREQ(FindSerialInfo(LNodeIDPList::kSerialTag)->name, "LNodeIDPList");
}

TEST_F(BaselibObjectStore, WriterRefusesTooDeepTreesAndUnregisteredObjects) {
    CNode* chain = new TLeaf(0);
    // Each turn wraps the chain as the Left son of a new pair, so the leaf ends up below 300
    // pairs. That is beyond the limit of 100 set in this test but within the default limit, with
    // which the second store writes it.
    for (int i = 0; i < 300; ++i) chain = new TPair(chain, nullptr);
    ObjectStore shallow(ObjectStore::Storing);
    shallow.SetMaxDepth(100);
    EXPECT_THROW(shallow.PutRoot("Deep", chain), StoreError);

    ObjectStore deep(ObjectStore::Storing);
    deep.PutRoot("Deep", chain);
    ObjectStore reader(ObjectStore::Restoring);
    // The limit belongs to the store object and is not carried by the container: bytes written
    // under the default limit are refused by a reader with a lower one. Writing throws StoreError,
    // whereas reading returns false and keeps the reason in Error.
    reader.SetMaxDepth(100);
    EXPECT_FALSE(reader.Load(deep.Finish()));
    EXPECT_EQ(reader.Error(), "nesting too deep");

    // A plain Persistent has no registered class, so there is no name the container could give for
    // it, and storing must fail instead of writing something that cannot be read.
    Persistent unregistered;
    ObjectStore out(ObjectStore::Storing);
    EXPECT_THROW(out.PutRoot("X", &unregistered), StoreError);
    EXPECT_TRUE(out.Finish().empty()) << "an incomplete container gives no bytes";
}

// --- Damaged input ------------------------------------------------------------

namespace {

// Hand-made containers, laid out as the store writes them.
class Bytes {
public:
    std::vector<std::uint8_t> b;

    template <class T>
    Bytes& put(T v) {
        // Copies the value as it lies in memory, so the width follows from the type T and the byte
        // order is the machine's. Callers cast to the exact type, for a plain int or char would
        // change the layout without a warning.
        auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        return *this;
    }
    Bytes& u8(std::uint8_t v) { return put(v); }
    Bytes& u32(std::uint32_t v) { return put(v); }
    Bytes& i32(std::int32_t v) { return put(v); }
    Bytes& text(const char* s) {
        // The length counts units, not bytes, and each char is widened on its own to a two-byte
        // unit. For "T" this gives six bytes: the length 1 in four and the unit in two. The text
        // should therefore be plain ASCII.
        u32(std::uint32_t(std::strlen(s)));
        for (const char* p = s; *p; ++p) put(char16_t(*p));
        return *this;
    }
    Bytes& header(std::uint32_t version = 1) {
        b.insert(b.end(), {'Z', 'V', 'O', 'S'});
        return u32(version);
    }
    Bytes& root(const char* name) { return u8('R').text(name); }
    Bytes& end() { return u8('E'); }
    Bytes& null() { return u8(0); }
    // Object ids count the objects in the order in which their records begin, from 0, so a parent
    // has a lower id than its sons; null records take no id.
    Bytes& backref(std::uint32_t id) { return u8(1).u32(id); }
    Bytes& object(const char* cls, const std::function<void(Bytes&)>& body) {
        // Mark 3 introduces a class by name, with a two-byte length and one byte per character,
        // unlike text(). The class then has an index for known(), counted from 0 in the order in
        // which the names appear.
        u8(3).put(std::uint16_t(std::strlen(cls)));
        b.insert(b.end(), cls, cls + std::strlen(cls));
        return Body(body);
    }
    Bytes& known(std::uint32_t index, const std::function<void(Bytes&)>& body) { return u8(2).u32(index).Body(body); }
    // The CNode part: coordinates, attributes, id, comments.
    Bytes& nodePart(int comments = 0, std::uint8_t flag = 1) {
        // The first four words are the start and end coordinates, two words for each with the line
        // in the second. The last one is the comment count; each comment then brings its text, two
        // coordinates and a flag byte, where a flag of 2 makes a bad truth value.
        u32(0).i32(-1).u32(0).i32(-1).u32(0).u32(0).i32(comments);
        for (int i = 0; i < comments; ++i) text("c").u32(0).i32(0).u32(0).i32(0).u8(flag);
        return *this;
    }
    Bytes& leaf(int value = 1) { return object("tstLeaf", [=](Bytes& x) { x.nodePart().i32(value).text("n"); }); }
    Bytes& son(std::uint32_t slot, const std::function<void(Bytes&)>& node) {
        u32(slot);
        node(*this);
        return *this;
    }

private:
    Bytes& Body(const std::function<void(Bytes&)>& body) {
        // The place of the length is kept as an index, since appending the body may move the
        // vector's storage and leave a pointer dangling. Bodies nest, because each call remembers
        // its own place.
        std::size_t at = b.size();
        u32(0);
        body(*this);
        // The four bytes of the length field do not count: a body of 8 bytes started at index 20
        // ends at 32, and 32 - 20 - 4 is 8.
        std::uint32_t len = std::uint32_t(b.size() - at - 4);
        std::memcpy(b.data() + at, &len, 4);
        return *this;
    }
};

// A TPair body with its members given.
std::function<void(Bytes&)> Pair(std::function<void(Bytes&)> left, std::function<void(Bytes&)> right,
                                 std::uint32_t partner = 0, std::function<void(Bytes&)> refs = nullptr,
                                 std::uint32_t type = 0, std::uint32_t leftSlot = 0, std::uint32_t rightSlot = 1) {
    // Captures by value, since the returned function runs long after the arguments of Pair are
    // gone. Slot ids count from 0, while a link is written as the slot id plus 1, with 0 for no
    // link: partner 1 leads to slot 0, the default Left.
    return [=](Bytes& x) {
        x.nodePart().son(leftSlot, left).son(rightSlot, right).u32(partner);
        if (refs)
            refs(x);
        else
            x.null();
        x.u32(type);
    };
}

auto Leaf(int v = 1) {
    return [v](Bytes& x) { x.leaf(v); };
}
auto Null() {
    return [](Bytes& x) { x.null(); };
}

// A chain of pairs nested through Left; slot ids in the order the writer
// hands them out.
void Nest(Bytes& x, int depth, std::uint32_t& nextSlot) {
    if (depth == 0) {
        x.leaf();
        return;
    }
    // The counter can be captured by reference because object() runs the body before it returns.
    // Left takes its number before the nested pair and Right after it, so at depth 2 the outer
    // slots are 0 and 3 and the inner ones 1 and 2.
    x.object("tstPair", [depth, &nextSlot](Bytes& y) {
        y.nodePart().u32(nextSlot++);
        Nest(y, depth - 1, nextSlot);
        y.u32(nextSlot++).null().u32(0).null().u32(0);
    });
}

}  // namespace

TEST_F(BaselibObjectStore, HandMadeContainerMatchesTheWriter) {
    Bytes x;
    // The partner value 1 names slot 0, the pair's own Left, which is why the link is expected at
    // that address. This test shows that the hand-made layout is a valid one, without which the
    // rejections below would prove little.
    x.header().root("T").object("tstPair", Pair(Leaf(5), Null(), 1)).end();
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(x.b)) << in.Error();
    auto* pair = in.GetRootAs<TPair>("T");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->Partner, &pair->Left);
    EXPECT_EQ(static_cast<TLeaf*>(pair->Left.Get())->value, 5);

    Bytes nested;
    std::uint32_t slots = 0;
    nested.header().root("T");
    // The class name is spelled out at each of the 50 levels instead of being referred to by
    // known(), and the reader has to accept the repetition.
    Nest(nested, 50, slots);
    ObjectStore deep(ObjectStore::Restoring);
    EXPECT_TRUE(deep.Load(nested.end().b)) << deep.Error();
}

TEST_F(BaselibObjectStore, DamagedContainersAreRejected) {
    struct Case {
        const char* error;  // the reason the reader gives
        std::function<void(Bytes&)> build;
    } cases[] = {
        {"not an object store container", [](Bytes& x) { x.u32(0).u32(1).end(); }},
        {"unsupported container version", [](Bytes& x) { x.header(2).end(); }},
        {"bad record", [](Bytes& x) { x.header().u8('X'); }},
        {"truncated data", [](Bytes& x) { x.header().root("T").leaf(); }},
        {"data after the end record", [](Bytes& x) { x.header().end().u8(0); }},
        {"unknown class tstNope", [](Bytes& x) { x.header().root("T").object("tstNope", [](Bytes&) {}).end(); }},
        {"bad class name", [](Bytes& x) { x.header().root("T").object("", [](Bytes&) {}).end(); }},
        {"bad class index", [](Bytes& x) { x.header().root("T").known(3, [](Bytes&) {}).end(); }},
        {"bad object id", [](Bytes& x) { x.header().root("A").leaf().root("B").backref(5).end(); }},
        {"bad object reference", [](Bytes& x) { x.header().root("T").u8(9).end(); }},
        {"son is not a node",
         [](Bytes& x) {
             // LNodeIDPList is a registered class and its empty body is well formed, so the reader
             // gets as far as finding that the object cannot stand in a son slot.
             x.header().root("T").object("tstPair",
                                         Pair([](Bytes& y) { y.object("LNodeIDPList", [](Bytes& z) { z.i32(0); }); },
                                              Null()));
             x.end();
         }},
        {"object of the wrong kind",
         [](Bytes& x) { x.header().root("T").object("tstPair", Pair(Null(), Null(), 0, Leaf())).end(); }},
        {"link of the wrong kind",
         [](Bytes& x) { x.header().root("T").object("tstPair", Pair(Leaf(), Null(), 0, nullptr, 1)).end(); }},
        {"bad link id",
         [](Bytes& x) { x.header().root("T").object("tstPair", Pair(Null(), Null(), 1000)).end(); }},
        {"link to a slot that is not stored",
         [](Bytes& x) { x.header().root("T").object("tstPair", Pair(Null(), Null(), 3)).end(); }},
        {"slot defined twice",
         [](Bytes& x) {
             // Left and Right are both given slot 0. The links are numbered by slot, so a link to
             // 0 would have two possible targets.
             x.header().root("T").object("tstPair", Pair(Null(), Null(), 0, nullptr, 0, 0, 0)).end();
         }},
        {"bad detached slot", [](Bytes& x) { x.header().u8('F').u32(0).leaf().end(); }},
        // Slot 2 is linked by T, then written on its own holding object 1;
        // U's son may claim it only with that very node, and only once.
        {"slot defined twice",
         [](Bytes& x) {
             // Partner 3 asks for slot 2, which makes the record on its own valid. Its leaf is
             // object 1, because T is object 0 and its null sons have no ids; U then brings a new
             // leaf for slot 2 instead of referring to that object.
             x.header().root("T").object("tstPair", Pair(Null(), Null(), 3)).u8('F').u32(2).leaf(7);
             x.root("U").object("tstPair", Pair(Leaf(8), Null(), 0, nullptr, 0, 2, 3)).end();
         }},
        {"slot defined twice",
         [](Bytes& x) {
             // Here both sons refer to the right object. The first may take slot 2 over, the
             // second comes to a slot that has already been claimed.
             auto same = [](Bytes& y) { y.backref(1); };
             x.header().root("T").object("tstPair", Pair(Null(), Null(), 3)).u8('F').u32(2).leaf(7);
             x.root("U").object("tstPair", Pair(same, same, 0, nullptr, 0, 2, 2)).end();
         }},
        // A detached slot cannot be claimed inside its own node.
        {"slot defined twice",
         [](Bytes& x) {
             x.header().root("T").object("tstPair", Pair(Null(), Null(), 3)).u8('F').u32(2);
             x.object("tstPair", Pair(Null(), Null(), 0, nullptr, 0, 2, 3)).end();
         }},

        {"root stored twice", [](Bytes& x) { x.header().root("T").null().root("T").null().end(); }},
        {"absurd count",
         [](Bytes& x) {
             // The count is refused as such, before elements are read or room is made for them;
             // the body holds no element at all. The negative count in the next case is to be
             // refused with the same reason.
             x.header().root("T").object("CSequence", [](Bytes& y) { y.nodePart().i32(0x7fffffff); }).end();
         }},
        {"absurd count",
         [](Bytes& x) { x.header().root("T").object("CSequence", [](Bytes& y) { y.nodePart().i32(-1); }).end(); }},
        {"absurd text length",
         [](Bytes& x) {
             x.header().root("T").object("tstLeaf", [](Bytes& y) { y.nodePart().i32(1).u32(0x40000000); }).end();
         }},
        {"bad truth value",
         [](Bytes& x) {
             x.header().root("T").object("tstLeaf", [](Bytes& y) { y.nodePart(1, 2).i32(1).text(""); }).end();
         }},
        {"body length mismatch in tstLeaf",
         [](Bytes& x) {
             // The extra byte lies inside the body, so the length field covers one byte more than
             // Serialize reads. The reader compares both and names the class in its reason.
             x.header().root("T").object("tstLeaf", [](Bytes& y) { y.nodePart().i32(1).text("").u8(0); }).end();
         }},
        {"truncated data",
         [](Bytes& x) { x.header().root("T").object("tstLeaf", [](Bytes& y) { y.nodePart().i32(1); }).end(); }},
        {"nesting too deep",
         [](Bytes& x) {
             x.header().root("T");
             std::uint32_t slots = 0;
             // Ten levels past the default limit, so the case stays too deep if that constant is
             // changed.
             Nest(x, ObjectStore::kDefaultMaxDepth + 10, slots);
             x.end();
         }},
    };
    for (const Case& c : cases) {
        Bytes x;
        c.build(x);
        ObjectStore in(ObjectStore::Restoring);
        EXPECT_FALSE(in.Load(x.b)) << c.error;
        EXPECT_EQ(in.Error(), c.error);
        // A failed load must offer no roots, not even those read completely before the damage, as
        // in the cases where root A or T is sound.
        EXPECT_TRUE(in.RootNames().empty()) << c.error;
    }
}

// The writer stores a tree that contains itself as it stands (a back
// reference to the node); the reader refuses a son that leads back to a node
// whose body is still being read, since every walk of the restored tree
// (dump, copy) would never end. A son shared by two parents still loads.
TEST_F(BaselibObjectStore, ASonLeadingBackToANodeBeingReadIsRejected) {
    struct Case {
        const char* what;
        CNode* (*build)();
    } cases[] = {
        {"its own son",
         [] {
             auto* pair = new TPair(new TLeaf(1), nullptr);
             // The pair can only be put into its own slot once it exists, hence Set after the
             // constructor. When the reader comes to this reference, the pair's body has not
             // ended.
             pair->Right.Set(pair);
             return static_cast<CNode*>(pair);
         }},
        {"the son of its son",
         [] {
             auto* pair = new TPair;
             pair->Left.Set(new CSequence(new TLeaf(2)));
             // The way back runs through a sequence element here, so the reader has to refuse a
             // node still being read in the slots of a list as well as in a pair's own.
             static_cast<CSequence*>(pair->Left.Get())->AddNext(pair);
             return static_cast<CNode*>(pair);
         }},
        {"an expression's operand",
         [] {
             auto* expr = new TExpr;
             expr->Operand.Set(new TPair(new TLeaf(3), expr));
             return static_cast<CNode*>(expr);
         }},
    };
    for (const Case& c : cases) {
        ObjectStore in(ObjectStore::Restoring);
        EXPECT_FALSE(in.Load(StoreRoots({{"T", c.build()}}))) << c.what;
        EXPECT_EQ(in.Error(), "son refers back to a node being read") << c.what;
        EXPECT_TRUE(in.RootNames().empty()) << c.what;
    }

    // The contrast to the cases above: the leaf's body is complete when the inner pair refers to
    // it, so the back reference is an ordinary shared son and both slots must hold the same node.
    auto* leaf = new TLeaf(4);
    auto* shared = new TPair(leaf, new TPair(leaf, nullptr));
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(StoreRoots({{"T", shared}}))) << in.Error();
    auto* back = in.GetRootAs<TPair>("T");
    EXPECT_EQ(static_cast<TPair*>(back->Right.Get())->Left.Get(), back->Left.Get());
}

// A slot reached first through a link and written on its own may turn out to
// be a son slot of a node that a later detached slot leads to. Here R links
// to a detached slot holding F; F links to H's Left slot first and to a
// detached slot holding H after it, so H's Left is written on its own before
// H is. H's son then claims that slot: one node, one slot, links to it.
TEST_F(BaselibObjectStore, ADetachedSlotLaterFoundAsASonIsOneSlot) {
    auto* h = new TPair(new TLeaf(7, "seven"), nullptr);
    auto* f = new TPair;
    f->Partner = &h->Left;
    // A free slot holding H, so that H is reached through a link and not as a son. The list is
    // streamed after Partner, which is what puts the link to H's Left ahead of H itself.
    f->Refs->AddToTail(new NodeRef(h));
    auto* r = new TPair(new TLeaf(1), nullptr);
    r->Partner = new NodeRef(f);

    const auto bytes = StoreRoots({{"T", r}});
    ASSERT_FALSE(bytes.empty());
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    auto* back = in.GetRootAs<TPair>("T");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Partner, nullptr);
    auto* backF = static_cast<TPair*>(back->Partner->Get());
    ASSERT_EQ(backF->Refs->Count(), 1);
    auto* backH = static_cast<TPair*>(backF->Refs->First()->GetItem()->Get());
    ASSERT_NE(backH, nullptr);
    EXPECT_EQ(backF->Partner, &backH->Left) << "the link leads to the son slot itself";
    EXPECT_EQ(static_cast<TLeaf*>(backH->Left.Get())->value, 7);
    // The slot was first made on its own and then taken over as a son slot; it must appear in H's
    // chain once and in its proper place before Right.
    EXPECT_EQ(Chain(backH), (std::vector<NodeRef*>{&backH->Left, &backH->Right}));
    EXPECT_EQ(StoreRoots({{"T", back}}), bytes);
}

TEST_F(BaselibObjectStore, EveryTruncationAndByteFlipIsHandledWithoutHarm) {
    Tree t;
    const auto bytes = StoreRoots({{"Tree", t.r}, {"IDs", &t.ids}});
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ObjectStore in(ObjectStore::Restoring);
        // The loop stops short of the full size, so each prefix lacks at least the last byte, and
        // none of them may pass as a whole container.
        ASSERT_FALSE(in.Load(bytes.data(), n)) << "prefix of " << n;
    }
    // A flipped byte may still read as a valid container; it must never crash
    // or leak (the sanitizer build checks both).
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto damaged = bytes;
        // An exclusive or with a value other than 0 changes the byte in any case, so the damaged
        // copy is never equal to the original.
        damaged[i] ^= 0x5A;
        ObjectStore in(ObjectStore::Restoring);
        if (!in.Load(damaged)) continue;
        // After a flip two root names may lead to the same object, so a set is used to delete it
        // once. A null root may get in too, and deleting a null pointer does nothing.
        std::set<Persistent*> owned;  // nodes belong to the arena, the rest to us
        for (const String& name : in.RootNames())
            if (Persistent* p = in.GetRoot(name); !dynamic_cast<CNode*>(p)) owned.insert(p);
        for (Persistent* p : owned) delete p;
    }
}

namespace {

class TEntry : public Persistent {
public:
    static int Tag() {
        static const int tag = RegisterPersistent(
            "tests", SerialInfo{"tstEntry", [](ObjectStore&) -> Persistent* { return new TEntry; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& s) override { s << value; }
    int value = 0;
    TEntry* next = nullptr;
};

class TArray : public PArray<TEntry> {
public:
    static int Tag() {
        static const int tag = RegisterPersistent(
            "tests", SerialInfo{"tstArray", [](ObjectStore&) -> Persistent* { return new TArray; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
};

}  // namespace

TEST_F(BaselibObjectStore, ArraysKeepTheirElementsInOrder) {
    // The class must be known by name before a container with a tstEntry is read, so it is
    // registered here without waiting for an entry to be stored.
    TEntry::Tag();
    TArray array;
    for (int v : {3, 1, 2}) {
        auto* e = new TEntry;
        e->value = v;
        // The array takes the entry over and frees it, which is why the test keeps no pointer for
        // deletion. The values 3, 1, 2 are unsorted, so that an array which sorted its elements
        // would be noticed.
        array.Append(e);
    }
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(StoreRoots({{"A", &array}}))) << in.Error();
    std::unique_ptr<TArray> back(in.GetRootAs<TArray>("A"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*back)[i]->value, array[i]->value);
    // An index just past the last element gives a null pointer instead of reading outside the
    // array.
    EXPECT_EQ((*back)[3], nullptr);

    // A null element is a damaged array; the elements read so far are freed.
    Bytes x;
    x.header().root("A").object("tstArray", [](Bytes& y) {
        // The count promises two elements, but after the entry 5 a null record follows. The entry
        // is already in the reader's hands at that point and must be freed with the failed load.
        y.i32(2).object("tstEntry", [](Bytes& z) { z.i32(5); }).null();
    });
    ObjectStore damaged(ObjectStore::Restoring);
    EXPECT_FALSE(damaged.Load(x.end().b));
    EXPECT_EQ(damaged.Error(), "null element in an array");

    // One element in two arrays would be freed twice.
    Bytes y;
    y.header().root("A").object("tstArray", [](Bytes& z) { z.i32(1).object("tstEntry", [](Bytes& e) { e.i32(5); }); });
    // Class index 0 is tstArray, the first name to appear, and object 1 is the entry inside A, as
    // A itself is object 0. B thus claims an element that A already owns.
    y.root("B").known(0, [](Bytes& z) { z.i32(1).backref(1); });
    ObjectStore shared(ObjectStore::Restoring);
    EXPECT_FALSE(shared.Load(y.end().b));
    EXPECT_EQ(shared.Error(), "object with two owners");
}

// --- Embedded value records ----------------------------------------------------

namespace {

// Two words streamed in place: as a plain value or wrapped in a Persistent.
struct TMark {
    int a = 0;
    int b = 0;
    void Serialize(ObjectStore& s) { s << a << b; }
};

struct TMarkObject : Persistent {
    TMark mark;
    // Has no tag of its own, so it cannot be stored as a separate object; it is streamed in place
    // as part of its holder and adds exactly the two words of the mark.
    void Serialize(ObjectStore& s) override { mark.Serialize(s); }
};

class TMarkHolder : public Persistent {
public:
    static inline bool asValue = true;
    static int Tag() {
        static const int tag = RegisterPersistent(
            "tests", SerialInfo{"tstMarkHolder", [](ObjectStore&) -> Persistent* { return new TMarkHolder; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& s) override {
        // Both branches must give the same bytes and count the same nesting. The switch decides
        // for storing and for restoring, so a test sets it before either.
        if (asValue)
            s.Embed(object.mark);
        else
            s << static_cast<Persistent&>(object);
    }
    TMarkObject object;
};

}  // namespace

TEST_F(BaselibObjectStore, ValueRecordsStreamLikeEmbeddedPersistents) {
    TMarkHolder holder;
    holder.object.mark = {7, -9};
    // The holder's body is one level deep, the embedded mark a second.
    for (int maxDepth : {1, 2}) {
        std::vector<std::string> outcomes;
        std::vector<std::vector<std::uint8_t>> containers;
        for (bool asValue : {false, true}) {
            TMarkHolder::asValue = asValue;
            ObjectStore out(ObjectStore::Storing);
            out.SetMaxDepth(maxDepth);
            std::string outcome = "stored";
            try {
                out.PutRoot("M", &holder);
            } catch (const StoreError& e) {
                outcome = e.what();
            }
            outcomes.push_back(outcome);
            // Taken after a refused root as well: Finish then gives no bytes, so the two
            // containers are compared as empty ones in the round with the limit of 1.
            containers.push_back(out.Finish());
        }
        EXPECT_EQ(outcomes[1], maxDepth == 1 ? "nesting too deep" : "stored");
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_EQ(containers[1], containers[0]);
    }

    TMarkHolder::asValue = true;
    const std::vector<std::uint8_t> bytes = StoreRoots({{"M", &holder}});
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    std::unique_ptr<TMarkHolder> back(in.GetRootAs<TMarkHolder>("M"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->object.mark.a, 7);
    EXPECT_EQ(back->object.mark.b, -9);
    ObjectStore shallow(ObjectStore::Restoring);
    shallow.SetMaxDepth(1);
    EXPECT_FALSE(shallow.Load(bytes));
    EXPECT_EQ(shallow.Error(), "nesting too deep");
}

namespace {

// Numbers a record writes as a run (storing) and reads one by one.
class TNumberRun : public Persistent {
public:
    static inline bool asRun = true;
    static int Tag() {
        static const int tag = RegisterPersistent(
            "tests", SerialInfo{"tstNumberRun", [](ObjectStore&) -> Persistent* { return new TNumberRun; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& s) override {
        if (asRun && s.IsStoringCompact()) {
            // Straight into the buffer, as a record with many numbers does.
            std::uint8_t* at = s.CompactRoom(std::size(numbers) * ObjectStore::kMaxNumberBytes +
                                             std::size(places) * ObjectStore::kMaxCoordinateBytes);
            for (std::int32_t n : numbers) at = ObjectStore::PutCompact(at, n);
            // Goes through the store object and not a static function like PutCompact: a
            // coordinate is written as the difference from the one before, so the store has to
            // follow the sequence and the order of the calls matters.
            for (const FileCoordinate& c : places) at = s.PutCoordinate(at, c);
            // Tells the store where the bytes really end. Most of the room asked for is usually
            // not needed, and without this call the store would not know which part of it holds
            // data.
            s.Written(at);
            return;
        }
        if (asRun && s.IsStoring()) {
            s.StoreInts(numbers, std::size(numbers));
            for (FileCoordinate& c : places) s << c;
            return;
        }
        // The way for restoring, and for storing when asRun is off. It has to name the members in
        // the same order as the two branches above, as this is how their bytes are read back.
        for (std::int32_t& n : numbers) s << n;
        for (FileCoordinate& c : places) s << c;
    }
    std::int32_t numbers[6] = {0, -1, 1, INT_MIN, INT_MAX, 300};
    // Each against the one before: same line, other line, other file, the extremes.
    FileCoordinate places[7] = {FileCoordinate(0, 0, 5),       FileCoordinate(0, 0, 2),
                                FileCoordinate(0, INT_MAX, -8192), FileCoordinate(3, INT_MIN, 8191),
                                FileCoordinate(3, INT_MIN, 0), FileCoordinate(0x3FFFF, INT_MIN, -1),
                                FileCoordinate(0, 0, 0)};
};

}  // namespace

// A run of numbers and coordinates written at once (StoreInts, or straight
// into the buffer) is the very bytes of each written alone, in either form,
// and reads back as them.
TEST_F(BaselibObjectStore, ARunOfNumbersIsWrittenAsEachNumberAlone) {
    TNumberRun run;
    for (ObjectStore::Wire wire : {ObjectStore::Wire::Fixed, ObjectStore::Wire::Compact}) {
        std::vector<std::vector<std::uint8_t>> containers;
        // The number-by-number container comes first and is the measure for the run, so
        // containers[0] is the expected value and containers[1] the one under test.
        for (bool asRun : {false, true}) {
            TNumberRun::asRun = asRun;
            ObjectStore out(ObjectStore::Storing, wire);
            out.PutRoot("N", &run);
            containers.push_back(out.Finish());
        }
        EXPECT_EQ(containers[1], containers[0]);
        // The reader is not told the form; it finds out from the start of the container, so the
        // same constructor serves both rounds.
        ObjectStore in(ObjectStore::Restoring);
        ASSERT_TRUE(in.Load(containers[1])) << in.Error();
        std::unique_ptr<TNumberRun> back(in.GetRootAs<TNumberRun>("N"));
        ASSERT_TRUE(back);
        EXPECT_TRUE(std::equal(std::begin(back->numbers), std::end(back->numbers), std::begin(run.numbers)));
        EXPECT_TRUE(std::equal(std::begin(back->places), std::end(back->places), std::begin(run.places)));
    }
    TNumberRun::asRun = true;
}

// --- The compact form ----------------------------------------------------------

namespace {

std::vector<std::uint8_t> StoreCompact(const std::vector<std::pair<const char*, Persistent*>>& roots) {
    ObjectStore store(ObjectStore::Storing, ObjectStore::Wire::Compact);
    for (auto& [name, root] : roots) store.PutRoot(name, root);
    return store.Finish();
}

// Takes a streamed container's pieces, refusing any past `room` bytes.
class PieceSink : public ByteSink {
public:
    bool Put(const std::uint8_t* data, std::size_t size) override {
        // A piece is refused whole: nothing of it is kept, so the bytes held so far remain a true
        // beginning of the container and never exceed room.
        if (bytes.size() + size > room) return false;
        bytes.insert(bytes.end(), data, data + size);
        ++pieces;
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t pieces = 0;
    std::size_t room = SIZE_MAX;
};

// The hand-made start of a compact container: header and a root's name.
Bytes CompactRoot() {
    Bytes x;
    x.b.insert(x.b.end(), {'Z', 'V', 'O', 'C'});
    // Unlike the rest, the version stays a four-byte word in this form. The root record is left
    // open after the name, so what a case adds first is read as the root's object reference.
    x.u32(1).u8('R').u8(2).u8('T');  // the name: one one-byte unit
    return x;
}

// The head of a new class's object in the compact form.
Bytes& CompactObject(Bytes& x, const char* cls) {
    // An object reference is one number here: the lowest two bits give the kind and the rest its
    // value. For "tstPair" that is 7 * 4 + 3 = 31. Names must stay below 32 characters, or the
    // number would no longer fit one byte. No body length follows.
    x.u8(std::uint8_t(std::strlen(cls) * 4 + 3));
    x.b.insert(x.b.end(), cls, cls + std::strlen(cls));
    // The node part: two coordinates (no change of line or file, column 0),
    // attributes, id, no comments.
    for (int i = 0; i < 7; ++i) x.u8(0);
    return x;
}

}  // namespace

// The compact form holds the same records: what it restores is stored again
// as the very bytes the fixed form gives the original, and it takes far
// fewer bytes.
TEST_F(BaselibObjectStore, TheCompactFormRestoresWhatTheFixedFormDoes) {
    Tree t;
    const auto fixed = StoreRoots({{"Tree", t.r}, {"IDs", &t.ids}, {"Nothing", nullptr}});
    const auto compact = StoreCompact({{"Tree", t.r}, {"IDs", &t.ids}, {"Nothing", nullptr}});
    // Asks for less than half the size, not for an exact one, so the form may change in detail
    // without breaking the test.
    EXPECT_LT(compact.size() * 2, fixed.size());

    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(compact)) << in.Error();
    EXPECT_TRUE(in.IsCompact());
    std::unique_ptr<LNodeIDPList> ids(in.GetRootAs<LNodeIDPList>("IDs"));
    // Comparing in the fixed form puts both graphs to one measure: if the compact form had lost or
    // altered anything that the store writes, the bytes would differ from those of the original
    // tree.
    EXPECT_EQ(StoreRoots({{"Tree", in.GetRoot("Tree")}, {"IDs", ids.get()}, {"Nothing", nullptr}}), fixed);
}

// Numbers are written by their size and coordinates as differences: the
// extremes of every kind come back, one record after another (each
// coordinate a difference from the record's before it).
TEST_F(BaselibObjectStore, CompactNumbersTextsAndCoordinatesKeepTheirExtremes) {
    struct Case {
        const char* what;
        void (*set)(TRecord&);
    } cases[] = {
        {"nothing set", [](TRecord&) {}},
        {"the smallest",
         [](TRecord& r) {
             // The members not named in a case keep their defaults, so a reader that loses its
             // place after a long number is noticed in the members behind it.
             r.i = INT_MIN, r.sh = SHRT_MIN, r.ll = LLONG_MIN, r.c = CHAR_MIN;
             r.pos = FileCoordinate(0, INT_MIN, -8192);
         }},
        {"the largest",
         [](TRecord& r) {
             r.i = INT_MAX, r.u = UINT_MAX, r.sh = SHRT_MAX, r.ll = LLONG_MAX, r.wc = u'\uFFFF';
             r.pos = FileCoordinate(262143, INT_MAX, 8191);
         }},
        {"back to the start of another file", [](TRecord& r) { r.pos = FileCoordinate(3, -1, -1); }},
        {"units of one byte", [](TRecord& r) { r.text = String(u"caf\u00e9 \u00ff"); }},
        {"units of two bytes", [](TRecord& r) { r.text = String(u"Gr\u00fc\u00dfe \u2713"); }},
        {"a long text", [](TRecord& r) { r.text = String(std::u16string(70000, u'x')); }},
        // Units are read four at a time: a two-byte unit in each place of a
        // group, and in the units past the last whole group.
        {"a two-byte unit first in a group", [](TRecord& r) { r.text = String(u"abcd\u0100fgh"); }},
        {"a two-byte unit second in a group", [](TRecord& r) { r.text = String(u"a\u0101cd"); }},
        {"a two-byte unit third in a group", [](TRecord& r) { r.text = String(u"ab\uff00d"); }},
        {"a two-byte unit fourth in a group", [](TRecord& r) { r.text = String(u"abc\u2713e"); }},
        {"a two-byte unit past the groups", [](TRecord& r) { r.text = String(u"abcdefgh\u00ff\u0100"); }},
    };
    // Made at its full size at once, because the roots hold the addresses of the elements and
    // growing the vector would move them.
    std::vector<TRecord> records(std::size(cases));
    std::vector<std::string> names;
    std::vector<std::pair<const char*, Persistent*>> roots;
    for (std::size_t i = 0; i < records.size(); ++i) {
        cases[i].set(records[i]);
        names.push_back("R" + std::to_string(i));
    }
    // A loop of its own, after all names exist: while names still grows its strings may move, and
    // a c_str() pointer taken earlier, above all into a short string, would be left dangling.
    for (std::size_t i = 0; i < records.size(); ++i) roots.emplace_back(names[i].c_str(), &records[i]);

    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(StoreCompact(roots))) << in.Error();
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The restored record belongs to the test and is freed at the end of each turn; the store
        // must not be relied on to do so.
        std::unique_ptr<TRecord> back(in.GetRootAs<TRecord>(String(names[i])));
        ASSERT_TRUE(back);
        const TRecord& rec = records[i];
        EXPECT_EQ(back->i, rec.i);
        EXPECT_EQ(back->u, rec.u);
        EXPECT_EQ(back->sh, rec.sh);
        EXPECT_EQ(back->ll, rec.ll);
        EXPECT_EQ(back->c, rec.c);
        EXPECT_EQ(back->wc, rec.wc);
        EXPECT_EQ(back->text, rec.text);
        EXPECT_EQ(back->pos, rec.pos);
    }
}

TEST_F(BaselibObjectStore, DamagedCompactContainersAreRejected) {
    struct Case {
        const char* error;
        void (*build)(Bytes&);
    } cases[] = {
        {"number out of range",
         [](Bytes& x) {
             // Each byte gives seven bits and its top bit says that another follows. Nine of them
             // fill 63 bits, so the tenth may add just one more; 0x02 sets the bit after that.
             for (int i = 0; i < 9; ++i) x.u8(0xff);
             x.u8(0x02);  // a 65th bit
         }},
        {"truncated data", [](Bytes& x) { x.u8(0x80); }},
        {"number out of range", [](Bytes& x) { x.u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x01); }},
        {"bad object reference", [](Bytes& x) { x.u8(4).u8('E'); }},  // null with a number
        {"bad object id", [](Bytes& x) { x.u8(1 + 4 * 7).u8('E'); }},
        {"bad class index", [](Bytes& x) { x.u8(2 + 4 * 3).u8('E'); }},
        {"bad slot id", [](Bytes& x) { CompactObject(x, "tstPair").u8(5).u8(0).u8('E'); }},
        {"absurd text length",
         [](Bytes& x) { CompactObject(x, "tstLeaf").u8(2).u8(0xd0).u8(0x0f).u8('x').u8('E'); }},
        {"bad coordinate",
         [](Bytes& x) {
             // A line difference that leaves the 32-bit lines.
             x.u8(std::uint8_t(std::strlen("tstLeaf") * 4 + 3));
             // The node part is written by hand instead of by CompactObject, whose zeros mean no
             // change of line. The five bytes below make the number 2^34 - 2, too large for any
             // difference between two 32-bit lines.
             x.b.insert(x.b.end(), {'t', 's', 't', 'L', 'e', 'a', 'f'});
             x.u8(0xfe).u8(0xff).u8(0xff).u8(0xff).u8(0x3f).u8(0).u8('E');
         }},
    };
    for (const Case& c : cases) {
        // A fresh start for each case, since the builders append to it. The header and root name
        // are valid, so the reason reported must come from the bytes the case adds.
        Bytes x = CompactRoot();
        c.build(x);
        ObjectStore in(ObjectStore::Restoring);
        EXPECT_FALSE(in.Load(x.b)) << c.error;
        EXPECT_EQ(in.Error(), c.error);
        EXPECT_TRUE(in.RootNames().empty()) << c.error;
    }
}

TEST_F(BaselibObjectStore, EveryTruncationAndByteFlipOfACompactContainerIsHandledWithoutHarm) {
    Tree t;
    const auto bytes = StoreCompact({{"Tree", t.r}, {"IDs", &t.ids}});
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ObjectStore in(ObjectStore::Restoring);
        ASSERT_FALSE(in.Load(bytes.data(), n)) << "prefix of " << n;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Three patterns, as the bits of a compact byte differ in meaning: 0x80 toggles whether a
        // number goes on into the next byte, 0x01 changes its lowest bit, and 0x5A disturbs
        // several bits at once.
        for (std::uint8_t flip : {std::uint8_t(0x5A), std::uint8_t(0x80), std::uint8_t(0x01)}) {
            auto damaged = bytes;
            damaged[i] ^= flip;
            ObjectStore in(ObjectStore::Restoring);
            if (!in.Load(damaged)) continue;
            // Freed as in the test of the fixed form: once for each object, however many root
            // names lead to it, and leaving the nodes to the arena.
            std::set<Persistent*> owned;
            for (const String& name : in.RootNames())
                if (Persistent* p = in.GetRoot(name); !dynamic_cast<CNode*>(p)) owned.insert(p);
            for (Persistent* p : owned) delete p;
        }
    }
}

// A streamed container reaches its sink in pieces that make the very bytes
// of the container kept whole; a sink that refuses a piece fails the store.
TEST_F(BaselibObjectStore, AStreamedContainerIsTheWholeContainerInPieces) {
    auto* leaves = new CSequence(nullptr);
    // The text makes the container large enough to leave the store's buffer several times while
    // the root is being written, which the count of pieces below relies on.
    for (int i = 0; i < 20000; ++i) leaves->AddNext(new TLeaf(i, "a leaf of the sequence"));
    const auto whole = StoreCompact({{"S", leaves}});

    PieceSink sink;
    ObjectStore out(ObjectStore::Storing, ObjectStore::Wire::Compact);
    // Has to come before the first root. From here on the bytes go to the sink, so the container
    // is ended with FinishInto, which reports success, and not with Finish, which returns the
    // bytes.
    out.StreamTo(sink);
    out.PutRoot("S", leaves);
    ASSERT_TRUE(out.FinishInto());
    EXPECT_GT(sink.pieces, 2u);
    EXPECT_EQ(sink.bytes, whole);

    PieceSink full;
    // Half the size is enough for some pieces and too little for all, so the refusal comes while
    // the root is being written. PutRoot therefore throws, and FinishInto must still report the
    // failure afterwards.
    full.room = whole.size() / 2;
    ObjectStore refused(ObjectStore::Storing, ObjectStore::Wire::Compact);
    refused.StreamTo(full);
    EXPECT_THROW(refused.PutRoot("S", leaves), StoreError);
    EXPECT_FALSE(refused.FinishInto());

    ObjectStore fixed(ObjectStore::Storing);
    // Streaming is refused in the fixed form, where a body is preceded by its length and that
    // length is known only when the body is complete.
    EXPECT_THROW(fixed.StreamTo(sink), StoreError);
    ObjectStore started(ObjectStore::Storing, ObjectStore::Wire::Compact);
    // Even a null root counts as a start: its record is already in the store's own buffer, so
    // changing over to a sink is refused from then on.
    started.PutRoot("S", nullptr);
    EXPECT_THROW(started.StreamTo(sink), StoreError);
}
