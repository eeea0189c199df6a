/*
 * Checks source positions, tokens, marks, the token-skipping helpers and the shared array.
 * Persistence is tested by pairing a mark with a helper object that writes the same nine integers
 * by hand, storing both under one root name and comparing bytes or reading one back as the other.
 * The skip helpers run against a scripted token source whose leftover kinds show exactly where
 * they stopped. Misuse is observed through CheckRecorder, which has to be alive before the faulty
 * call is made.
 */
#include "VAZ/Common/Lex.h"

#include "baselib/Check.h"
#include "baselib/FileTable.h"
#include "baselib/ObjectStore.h"

#include "support/CheckRecorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a position from the parts the tests compare; the first and last Coord arguments stay
// zero.
Pos At(int file, unsigned line, unsigned column) { return Pos(file, Coord(0, line, column, 0)); }

TEST(VAZLex, PositionsConvertToAndFromFileCoordinates) {
    struct Case {
        int file;
        unsigned line;
        unsigned column;
        unsigned columnBack;  // what the signed 14-bit field gives back
    };
    // ToFC lowers the column by one and keeps it in 14 signed bits, -8192 to 8191. Column 8193
    // becomes 8192, wraps to -8192 and comes back as -8191, which is 8193 - 16384 in unsigned
    // arithmetic. Column 16384 becomes 16383, wraps to -1 and comes back as 0. File 262144 is the
    // largest whose lowered number, 262143, fits the 18-bit mask.
    const Case cases[] = {
        {1, 1, 1, 1}, {3, 10, 5, 5}, {262144, 7, 8192, 8192}, {2, 4, 8193, 8193u - 16384u}, {2, 4, 16384, 0},
    };
    for (const auto& c : cases) {
        const Pos p = At(c.file, c.line, c.column);
        const FileCoordinate fc = p.ToFC();
        EXPECT_EQ(fc.File(), (c.file - 1) & 0x3FFFF);
        EXPECT_EQ(fc.Line(), int(c.line) - 1);
        const Pos back(fc);
        EXPECT_EQ(back.Filenum(), c.file) << c.column;
        EXPECT_EQ(back.coord.line, c.line);
        EXPECT_EQ(back.coord.column, c.columnBack) << c.column;
        // The margin is filled from the column on the way back, although At passed zero for it.
        EXPECT_EQ(back.coord.margin, c.columnBack);
        EXPECT_EQ(back.coord.offset, 0);
    }
    // The implicit conversion keeps line and column one-based.
    const FileCoordinate plain = At(1, 10, 5);
    EXPECT_EQ(plain.File(), 0);
    EXPECT_EQ(plain.Line(), 10);
    EXPECT_EQ(plain.Column(), 5);

    const Pos none;
    // A position without a file is marked by -1, not by 0, and its line is 0, below the first real
    // line.
    EXPECT_EQ(none.Filenum(), -1);
    EXPECT_EQ(none.coord.line, 0u);
}

TEST(VAZLex, FilenameComesFromTheFileTable) {
    // The file table is global, so its content is saved and put back at the end. The checks in
    // between are EXPECT ones, which do not leave the test early and so cannot skip the restore.
    const CFileTable saved = *FileTable;
    FileTable->Reset();
    // After a reset, numbers are given from 1 in order of registration: main.pli is file 1 and
    // COPY1 is file 2.
    FileTable->Register(String("main.pli"), String("VAZ"));
    FileTable->Register(String("inc/COPY1.pli"), String("PLIINCLUDE"));
    EXPECT_EQ(At(2, 1, 1).Filename(), "inc/COPY1.pli");
    EXPECT_EQ(At(1, 1, 1).Filename(), "main.pli");

    // The recorder starts only after the two good lookups, so the single report belongs to file 3,
    // which was not registered. That lookup still returns, with an empty name.
    CheckRecorder recorder;
    EXPECT_TRUE(At(3, 1, 1).Filename().isEmpty());
    EXPECT_EQ(recorder.reports.size(), 1u);
    *FileTable = saved;
}

TEST(VAZLex, CoordEqualityLooksAtLineAndColumnOnly) {
    // The first and fourth arguments differ here and are ignored; code that needs them compared
    // has to do so itself.
    EXPECT_EQ(Coord(7, 3, 4, 9), Coord(0, 3, 4, 0));
    EXPECT_FALSE(Coord(0, 3, 4, 0) == Coord(0, 3, 5, 0));
    EXPECT_FALSE(Coord(0, 2, 4, 0) == Coord(0, 3, 4, 0));
}

TEST(VAZLex, TokensConstructCopyAndTurnFictive) {
    const lex plain;
    EXPECT_EQ(plain.kind, 0);
    EXPECT_EQ(plain.GetID(), 0);
    EXPECT_FALSE(plain.Expanded());

    lex token(ltIdent, String("DCL"), At(1, 3, 2), At(1, 3, 4));
    // A token built from kind, text and extent starts with id -1, while a default one has id 0, so
    // 0 does not mean "no id given" for both.
    EXPECT_EQ(token.GetID(), -1);
    token.SetID(17);
    token.expanded = true;
    token.lineBreak = true;
    const lex copy = token;
    EXPECT_EQ(copy.text, "DCL");
    EXPECT_EQ(copy.GetID(), 17);
    EXPECT_TRUE(copy.Expanded());
    EXPECT_TRUE(copy.lineBreak);
    EXPECT_EQ(token.ToString(), "Coords:(0,2,1)-(0,2,3),Repr:DCL,Id:17");

    lex single(ltSemicolon, At(1, 3, 9), At(1, 3, 9));
    EXPECT_FALSE(single.IsFictive());
    // Fictive means an empty extent: the stop goes to the column just before the start, here from
    // 9 to 8.
    single.MakeFictive();
    EXPECT_TRUE(single.IsFictive());
    EXPECT_EQ(single.stop.coord.column, 8u);
    // Column 8 is again one before column 9, but on the next line, so the columns alone do not
    // make a token fictive.
    lex otherLine(ltSemicolon, At(1, 3, 9), At(1, 4, 8));
    EXPECT_FALSE(otherLine.IsFictive());
}

TEST(VAZLex, KeyLexStatesAndText) {
    KeyLex absent;
    EXPECT_EQ(absent.Id(), 0);
    EXPECT_FALSE(absent.Present());
    // A default mark counts as changed although it is not present; being changed is no sign that a
    // mark exists.
    EXPECT_TRUE(absent.Changed());
    EXPECT_FALSE(absent.IsPatched());
    absent.UnTrap();
    EXPECT_TRUE(absent.IsPatched());

    KeyLex key(FileCoordinate(2, 9, 4), FileCoordinate(2, 9, 6), 12);
    // The constructor with an extent gives the opposite flags of a default mark: present and
    // unchanged.
    EXPECT_TRUE(key.Present());
    EXPECT_FALSE(key.Changed());
    EXPECT_EQ(key.ToString(), "Coords:(2,9,4)-(2,9,6),id:12,present:1,changed:0");
    KeyLex copy;
    copy = key;
    // Touch sets only the changed flag; extent, id and presence stay as copied.
    copy.Touch();
    EXPECT_EQ(copy.ToString(), "Coords:(2,9,4)-(2,9,6),id:12,present:1,changed:1");
}

void RegisterKeyLex() {
    // A nonzero tag means that the class is already registered. Registering again would replace a
    // tag that stored objects and other tests rely on.
    if (KeyLexRecord::SerialTag == 0) {
        KeyLexRecord::SerialTag = RegisterPersistent("VAZ.dll", SerialInfo{"KeyLex", CreateKeyLex, 0, 0});
    }
}

// Writes nine raw words where a KeyLex is read back, to see how the words
// are taken; with `storeKey` it writes its embedded mark instead.
struct RawKeyLex : Persistent {
    int words[9] = {};
    KeyLex key;
    // Selects what is written; reading goes into the key in either case.
    bool storeKey = false;
    static int Tag() {
        // The static is initialised on the first call, so the class is registered once and its
        // objects share one tag. The factory ignores the store and makes an empty object for
        // Serialize to fill.
        static const int tag = RegisterPersistent(
            "VAZ.test", SerialInfo{"VAZTestRawKeyLex", [](ObjectStore&) -> Persistent* { return new RawKeyLex; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& store) override {
        // Hand-written words are sent only while storing. On restore the else branch runs whatever
        // storeKey says, so the nine integers are consumed by the key and the words array of the
        // restored object stays zero.
        if (store.IsStoring() && !storeKey) {
            for (int& w : words) store << w;
        } else {
            store << key;
        }
    }
};

// The root name is the same for each object, so two objects of one class give equal bytes exactly
// when their Serialize calls write the same.
std::vector<std::uint8_t> Stored(Persistent& object) {
    ObjectStore out(ObjectStore::Storing);
    out.PutRoot("k", &object);
    return out.Finish();
}

// Stores the object, loads the bytes into a second store and takes the root out as a T. The result
// is owned by the caller, who should check it for null before use, as the tests here do.
template <class T>
std::unique_ptr<T> RoundTrip(Persistent& object) {
    ObjectStore in(ObjectStore::Restoring);
    EXPECT_TRUE(in.Load(Stored(object))) << in.Error();
    return std::unique_ptr<T>(in.GetRootAs<T>("k"));
}

TEST(VAZLex, KeyLexPersistsNineWords) {
    RegisterKeyLex();
    struct Case {
        FileCoordinate start, stop;
        int id;
        bool present, changed;
    };
    // The second row holds the largest 18-bit file number and both ends of the signed 14-bit
    // column; the third holds -1 for line and column.
    const Case cases[] = {
        {FileCoordinate(0, 0, 0), FileCoordinate(0, 0, 2), 5, true, false},
        {FileCoordinate(262143, 99999, 8191), FileCoordinate(3, 1, -8192), -1, false, true},
        {FileCoordinate(7, -1, -1), FileCoordinate(7, -1, -1), 0, false, false},
    };
    for (const auto& c : cases) {
        KeyLexRecord record(KeyLex(c.start, c.stop, c.id));
        // The flags are set afterwards because the constructor makes each mark present and
        // unchanged.
        record.key.SetPresent(c.present);
        record.key.SetChanged(c.changed);
        auto back = RoundTrip<KeyLexRecord>(record);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->key.Start(), c.start);
        EXPECT_EQ(back->key.Stop(), c.stop);
        EXPECT_EQ(back->key.Id(), c.id);
        EXPECT_EQ(back->key.Present(), c.present);
        EXPECT_EQ(back->key.Changed(), c.changed);
    }

    RawKeyLex raw;
    // The order is start file, line and column, stop file, line and column, id, present, changed.
    // The flag words 7 and -2 show that a nonzero word other than 1 is also read as true.
    const int words[9] = {4, 20, 3, 4, 20, 7, 33, 7, -2};
    std::copy(std::begin(words), std::end(words), raw.words);
    auto read = RoundTrip<RawKeyLex>(raw);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->key.ToString(), "Coords:(4,20,3)-(4,20,7),id:33,present:1,changed:1");

    // Embedded in a node, a mark writes exactly its nine words.
    const int canonical[9] = {4, 20, 3, 4, 20, 7, 33, 1, 1};
    // The flags are written as 1 and 1 here: a mark does not remember that it was read from 7 and
    // -2, so comparing with the earlier words would fail.
    std::copy(std::begin(canonical), std::end(canonical), raw.words);
    RawKeyLex embedded;
    embedded.storeKey = true;
    embedded.key = read->key;
    EXPECT_EQ(Stored(embedded), Stored(raw));
}

// A mark keeps most stops beside its flags, relative to its start, and the
// rest in a table of its own; every extent reads back, compares and stores as
// its fields, whichever form it takes.
TEST(VAZLex, KeyLexKeepsEveryExtentExactly) {
    // The largest line distance between start and stop that still fits beside the flags; the table
    // below tests this distance and the one after it.
    const int span = int(KeyLex::kMaxLineSpan);
    struct Case {
        FileCoordinate start, stop;
        int id;
        bool present, changed;
    };
    const Case cases[] = {
        {FileCoordinate(1, 10, 5), FileCoordinate(1, 10, 9), 7, true, false},             // one line
        {FileCoordinate(1, 10, 5), FileCoordinate(1, 10, 4), 7, true, true},              // empty extent
        {FileCoordinate(1, 10, 5), FileCoordinate(1, 10 + span, 0), 1, true, false},      // farthest near
        {FileCoordinate(1, 10, 5), FileCoordinate(1, 11 + span, 0), 1, true, false},      // one line beyond
        {FileCoordinate(1, 10, 5), FileCoordinate(1, 9, 3), INT_MIN, false, true},        // stop above start
        {FileCoordinate(1, 10, 5), FileCoordinate(2, 10, 9), INT_MAX, true, true},       // another file
        {FileCoordinate(0, -1, -1), FileCoordinate(0, -1, -1), -1, false, false},         // no position
        {FileCoordinate(262143, -1, -1), FileCoordinate(0, -1, -1), 0, false, true},
        {FileCoordinate(3, INT_MIN, 0), FileCoordinate(3, INT_MAX, 8191), 2, true, false},
        {FileCoordinate(3, INT_MAX, -8192), FileCoordinate(3, INT_MIN, 0), 2, false, false},
        {FileCoordinate(3, INT_MAX - 5, 8191), FileCoordinate(3, INT_MAX, -8192), 3, true, true},
        {FileCoordinate(3, -5, 0), FileCoordinate(3, 3, -1), 4, true, false},
        {FileCoordinate(0, 0, 0), FileCoordinate(0, 3, 2), 5, true, false},               // a stop only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KeyLex(c.start, c.stop, c.id).ToString().ToConstChar());
        KeyLex key(c.start, c.stop, c.id);
        key.SetPresent(c.present);
        key.SetChanged(c.changed);
        EXPECT_EQ(key.Start(), c.start);
        EXPECT_EQ(key.Stop(), c.stop);
        EXPECT_EQ(key.Id(), c.id);
        EXPECT_EQ(key.Present(), c.present);
        EXPECT_EQ(key.Changed(), c.changed);

        // Equal fields, equal marks; one field apart, unequal.
        KeyLex same;
        // This mark gets its values through setters, the other one through the constructor.
        // Equality must depend on the fields and not on the way they were set.
        same.SetExtent(c.start, c.stop);
        same.SetId(c.id);
        same.SetPresent(c.present);
        same.SetChanged(c.changed);
        EXPECT_EQ(same, key);
        KeyLex moved = key;
        // Changes the stop column alone: 0 becomes 1 and any other value becomes 0, so the result
        // differs from each row's own stop.
        moved.SetStop(FileCoordinate(c.stop.File(), c.stop.Line(), c.stop.Column() == 0 ? 1 : 0));
        EXPECT_FALSE(moved == key);
        // A new start leaves the stop as it was.
        moved = key;
        // No row uses file 9, so start and stop now lie in different files. A stop kept relative
        // to the old start would move along with it unless SetStart works it out again.
        moved.SetStart(FileCoordinate(9, 1, 1));
        EXPECT_EQ(moved.Stop(), c.stop);

        // Stored as the nine words of the fields, restored as the same mark.
        RawKeyLex words;
        const int expected[9] = {c.start.File(), c.start.Line(), c.start.Column(), c.stop.File(), c.stop.Line(),
                                 c.stop.Column(), c.id, c.present ? 1 : 0, c.changed ? 1 : 0};
        std::copy(std::begin(expected), std::end(expected), words.words);
        RawKeyLex embedded;
        embedded.storeKey = true;
        embedded.key = key;
        EXPECT_EQ(Stored(embedded), Stored(words));
        auto back = RoundTrip<RawKeyLex>(words);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->key, key);

        // The compact form a model is saved in restores the same mark.
        ObjectStore compact(ObjectStore::Storing, ObjectStore::Wire::Compact);
        compact.PutRoot("k", &embedded);
        // The reading store is not told the wire form; it is made just as in RoundTrip.
        ObjectStore in(ObjectStore::Restoring);
        ASSERT_TRUE(in.Load(compact.Finish())) << in.Error();
        std::unique_ptr<RawKeyLex> fromCompact(in.GetRootAs<RawKeyLex>("k"));
        ASSERT_NE(fromCompact, nullptr);
        EXPECT_EQ(fromCompact->key, key);
    }
}

// Writes its mark the way a node does (`store << key`) or straight through
// the mark's Serialize.
struct MarkWriter : Persistent {
    KeyLex key;
    bool direct = false;
    static int Tag() {
        static const int tag = RegisterPersistent(
            "VAZ.test", SerialInfo{"VAZTestMarkWriter", [](ObjectStore&) -> Persistent* { return new MarkWriter; }, 0, 0});
        return tag;
    }
    int GetSerialTag() const override { return Tag(); }
    void Serialize(ObjectStore& store) override {
        // Calls the mark directly and thereby passes by whatever the stream operator does first,
        // which gives the reference bytes for the comparison.
        if (direct) key.Serialize(store);
        else store << key;
    }
};

std::vector<std::uint8_t> StoredCompact(MarkWriter& writer, int maxDepth = ObjectStore::kDefaultMaxDepth) {
    ObjectStore out(ObjectStore::Storing, ObjectStore::Wire::Compact);
    // The limit is set before the object is handed over, so that it applies to the nesting of this
    // very save.
    out.SetMaxDepth(maxDepth);
    out.PutRoot("k", &writer);
    return out.Finish();
}

// A node's marks are mostly bare (no extent, no id) and a compact save writes
// those inline: the bytes are the mark's own, and the nesting limit holds.
TEST(VAZLex, KeyLexStoresCompactAsItsSerializeWrites) {
    struct Case {
        const char* what;
        FileCoordinate start, stop;
        int id;
        bool present, changed;
    };
    // The first four rows are bare marks with each combination of the two flags. The others depart
    // from bare by a small value in one place, so a test for bareness that overlooks a field would
    // lose that value and change the bytes.
    const Case cases[] = {
        {"bare", FileCoordinate(), FileCoordinate(), 0, false, false},
        {"bare present", FileCoordinate(), FileCoordinate(), 0, true, false},
        {"bare changed", FileCoordinate(), FileCoordinate(), 0, false, true},
        {"bare both", FileCoordinate(), FileCoordinate(), 0, true, true},
        {"a stop column", FileCoordinate(), FileCoordinate(0, 0, 1), 0, true, false},
        {"a stop line", FileCoordinate(), FileCoordinate(0, 1, 0), 0, true, false},
        {"an id", FileCoordinate(), FileCoordinate(), -1, true, false},
        {"a start file", FileCoordinate(1, 0, 0), FileCoordinate(1, 0, 0), 0, true, false},
        {"a start line", FileCoordinate(0, 4, 0), FileCoordinate(0, 4, 0), 0, true, false},
        {"a start column", FileCoordinate(0, 0, 2), FileCoordinate(0, 0, 2), 0, true, false},
        {"a far stop", FileCoordinate(), FileCoordinate(2, 0, -1), 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MarkWriter streamed, direct;
        KeyLex key;
        key.SetExtent(c.start, c.stop);
        key.SetId(c.id);
        key.SetPresent(c.present);
        key.SetChanged(c.changed);
        streamed.key = direct.key = key;
        direct.direct = true;
        EXPECT_EQ(StoredCompact(streamed), StoredCompact(direct));
        // The record is one level, its mark a second.
        EXPECT_THROW(StoredCompact(streamed, 1), StoreError);
    }
}

TEST(VAZLex, KeyLexInANeutralStoreTransfersNothing) {
    CheckRecorder recorder;
    // A store made without a direction neither stores nor restores. Serialize then reports once
    // and leaves the mark alone, so the id is still 8.
    ObjectStore neutral;
    KeyLex key(FileCoordinate(1, 2, 3), FileCoordinate(1, 2, 4), 8);
    key.Serialize(neutral);
    EXPECT_EQ(key.Id(), 8);
    EXPECT_EQ(recorder.reports, std::vector<std::string>{"VAZ\\Common\\KeyLex:94"});
}

// A token source that plays a script of kinds ("END" where the kind is 18
// and the text says so) and records what it hands out.
class ScriptedLexer : public AbsLexer {
public:
    explicit ScriptedLexer(std::vector<std::pair<int, const char*>> script) {
        for (auto [kind, text] : script) input_.push_back(lex(lextype(kind), String(text), Pos(), Pos()));
        // The script is closed by an end-of-input token, which is why kind 49 ends most of the
        // expected leftovers.
        input_.push_back(lex(ltEOF, String("EOF"), Pos(), Pos()));
    }
    lex Next() override {
        // Reading on after the end token is counted rather than failed, so a test can tell a clean
        // stop from one read too many.
        if (input_.empty()) {
            ++readsPastEnd;
            return lex(ltEOF);
        }
        lex t = input_.front();
        input_.pop_front();
        return t;
    }
    // A token put back goes to the front, so it is read next and shows up again in Rest.
    void Unget(lex& token) override { input_.push_front(token); }
    // Kinds still to be read.
    std::vector<int> Rest() const {
        std::vector<int> kinds;
        for (const auto& t : input_) kinds.push_back(t.kind);
        return kinds;
    }
    int readsPastEnd = 0;

private:
    std::deque<lex> input_;
};

TEST(VAZLex, SkipStopsBeforeOrAfter) {
    using Script = std::vector<std::pair<int, const char*>>;
    struct Case {
        const char* name;
        Script script;
        VAZ::array<lextype> before, after;
        std::vector<int> rest;
    };
    // In the first row A and the comma are consumed, leaving B and the end token. In the second
    // the closing parenthesis is in the before set, so it stays unread and the semicolon is not
    // reached.
    const Case cases[] = {
        {"stop after", {{18, "A"}, {37, ","}, {18, "B"}}, {}, {ltComma}, {18, 49}},
        {"stop before", {{18, "A"}, {36, ")"}, {40, ";"}}, {ltRParen}, {ltSemicolon}, {36, 40, 49}},
        {"both sets: before wins", {{18, "A"}, {40, ";"}}, {ltSemicolon}, {ltSemicolon}, {40, 49}},
        {"end of input stays", {{18, "A"}, {18, "B"}}, {ltRParen}, {}, {49}},
        {"end of input with empty sets", {}, {}, {}, {49}},
    };
    for (const auto& c : cases) {
        ScriptedLexer lexer(c.script);
        Skip(lexer, c.before, c.after);
        EXPECT_EQ(lexer.Rest(), c.rest) << c.name;
    }
}

TEST(VAZLex, SkipToEndSkipsStatementsUpToEnd) {
    using Script = std::vector<std::pair<int, const char*>>;
    struct Case {
        const char* name;
        Script script;
        std::vector<int> rest;
    };
    // In the first row everything up to the semicolon after END is consumed, including the name L,
    // and only Z and the end token remain. Without END the end token is consumed too, unlike in
    // Skip, which leaves it.
    const Case cases[] = {
        {"END after statements",
         {{18, "X"}, {39, "%"}, {18, "Y"}, {39, "%"}, {18, "END"}, {18, "L"}, {40, ";"}, {18, "Z"}},
         {18, 49}},
        {"no END: end of input consumed", {{18, "X"}, {39, "%"}, {18, "Y"}}, {}},
        {"END right away", {{39, "%"}, {18, "END"}, {40, ";"}, {35, "("}}, {35, 49}},
        {"lower-case end is no END", {{39, "%"}, {18, "end"}, {39, "%"}}, {}},
    };
    for (const auto& c : cases) {
        ScriptedLexer lexer(c.script);
        SkipToEnd(lexer);
        EXPECT_EQ(lexer.Rest(), c.rest) << c.name;
        // The end token may be taken, but nothing may be read after it.
        EXPECT_EQ(lexer.readsPastEnd, 0) << c.name;
    }
}

TEST(VAZLex, ArraysShareTheirElements) {
    const lextype kinds[] = {ltComma, ltSemicolon};
    VAZ::array<lextype> a(2, kinds);
    {
        VAZ::array<lextype> b = a;
        b[0] = ltColon;
        EXPECT_EQ(a[0], ltColon);  // one block, shared
    }
    EXPECT_EQ(a.Count(), 2);
    EXPECT_TRUE(a.Contains(ltSemicolon));
    // An array made without elements contains nothing, not even the value zero.
    EXPECT_FALSE(VAZ::array<lextype>().Contains(lextype(0)));

    // An index equal to the count and a negative one are both reported, each once and by the same
    // check.
    CheckRecorder recorder;
    (void)a[2];
    (void)a[-1];
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{"VAZ\\Common\\list:378", "VAZ\\Common\\list:378"}));
}

}  // namespace
