// Attribute lists read from real source text through the preprocessor: the
// set's mask, its keyword items in written order, the values stored, the
// messages and the token left for the statement.
#include "AttributeReadTestSupport.h"
#include "ParseTestSupport.h"
#include "PliParse/Block.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace attribute_test;

namespace {

// Compact forms of the value nodes: names and constants as written, "lo:hi"
// dimensions, "n*[items]" iterations, "(n)s" repeated strings, "f(args)" calls.
std::string Print(const CNode* node);

std::string PrintItems(const CSequence* items) {
    std::vector<std::string> parts;
    for (CSeqIterator it(const_cast<CSequence*>(items)); it; ++it) parts.push_back(Print(*it));
    return Join(parts, ",");
}

std::string Print(const CNode* node) {
    if (!node) return "null";
    if (auto* i = dynamic_cast<const CpliIdentifier*>(node)) return Text(i->Repr);
    if (auto* c = dynamic_cast<const CpliConst*>(node)) return Text(c->Value);
    if (auto* t = dynamic_cast<const CpliTypeName*>(node)) return Text(t->Repr);
    if (dynamic_cast<const CpliAsterisk*>(node)) return "*";
    if (auto* b = dynamic_cast<const CpliBinaryOp*>(node))
        return Print(b->GetLeft()) + Text(b->OpName) + Print(b->GetRight());
    if (auto* u = dynamic_cast<const CpliUnaryOp*>(node)) return Text(u->OpName) + Print(u->GetOperand());
    if (auto* b = dynamic_cast<const CpliBound*>(node))
        return Print(b->GetBound()) + (b->GetReferTo() ? " REFER " + Print(b->GetReferTo()) : "");
    if (auto* d = dynamic_cast<const CpliDimension*>(node))
        return Print(d->GetLowerBound()) + ":" + Print(d->GetUpperBound());
    if (auto* d = dynamic_cast<const CpliDupStr*>(node)) return "(" + Print(d->GetCount()) + ")" + Print(d->GetItem());
    if (auto* d = dynamic_cast<const CpliDuplicate*>(node))
        return Print(d->GetCount()) + "*[" + PrintItems(d->GetItems()) + "]";
    if (auto* c = dynamic_cast<const CpliCall*>(node))
        return Print(c->GetValue()) + "(" + PrintItems(c->GetArguments()) + ")";
    if (auto* c = dynamic_cast<const CpliCallOrSlice*>(node))
        return Print(c->GetValue()) + "(" + PrintItems(c->GetArguments()) + ")";
    if (auto* d = dynamic_cast<const CpliDefined*>(node)) return Print(d->GetVariable());
    if (auto* s = dynamic_cast<const CSequence*>(node)) return "[" + PrintItems(s) + "]";
    return "?";
}

// The values a set holds, in a fixed order.
std::string Values(const PliAttr& set) {
    std::vector<std::string> parts;
    auto son = [&](const char* name, const CNode* node) {
        if (node) parts.push_back(std::string(name) + "=" + Print(node));
    };
    son("dims", set.GetDims());
    // The ")" item says that a precision was read whole.
    const auto& items = set.GetItems();
    if (std::any_of(items.begin(), items.end(), [](const AttrItem& i) { return i.attr == aOPTIONSEND; }))
        parts.push_back("precision=" + std::to_string(set.precision) + "," + std::to_string(set.scale));
    son("length", set.GetCharacterBound());
    son("area", set.GetAreaBound());
    son("value", set.GetValue());
    son("based", set.GetBased());
    son("defined", set.GetDefined());
    son("position", set.GetPosition());
    son("offset", set.GetOffsetArea());
    son("in", set.GetIn());
    son("set", set.GetSet());
    son("file", set.GetFileRef());
    son("title", set.GetFileTitleA());
    son("linesize", set.GetFileLinesize());
    son("pagesize", set.GetFilePagesize());
    son("pattern", set.GetPattern());
    son("handle", set.GetHandle());
    son("ordinal", set.GetOrdinal());
    son("like", set.GetLike());
    son("initial", set.GetInitial());
    son("call", set.GetInitialCall());
    if (set.Getinitialto() != CpliAttrBase::iNONE) parts.push_back("to=" + std::to_string(set.Getinitialto()));
    if (!set.Getpicture().isEmpty()) parts.push_back("picture=" + Text(set.Getpicture()));
    if (!set.Getexternalname().isEmpty()) parts.push_back("external=" + Text(set.Getexternalname()));
    return Join(parts, " ");
}

struct Case {
    const char* source;    // the attribute list
    const char* mask;      // attributes present, ascending
    const char* items;     // keyword items in written order
    const char* values;    // Values() of the set
    std::vector<std::string> messages = {};  // "number|arg|..."
    const char* rest = ";";                  // the token left unread ("" for the end)
};

class PliParseAttributeList : public AttributeReadTest {
protected:
    // No block is open while a list is read on its own: a whole parse run
    // before may have left its (freed) blocks behind.
    void SetUp() override {
        AttributeReadTest::SetUp();
        ResetBlocks();
    }

    // Reads `source` (one source line, followed by ";") as the attributes of
    // a declared name; `preset` goes into the set first (the OPEN attribute).
    PliAttr& Read(const std::string& source, bool isParameter = false, Attr preset = aNONE) {
        PliParser& parser = Feed(source + ";");
        set_ = new PliAttr();
        if (preset != aNONE) set_->Set(preset);
        EatAttributeList(parser, *set_, isParameter);
        rest_ = Rest();
        return *set_;
    }

    // Messages as "number: text". Queued messages keep only their text, so
    // the expected ones ("number|arg|...") are formatted for the comparison.
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const ReportedMessage& m : ErrorTable->Messages())
            out.push_back(std::to_string(m.number) + ": " + Text(m.text));
        return out;
    }
    static std::vector<std::string> Formatted(const std::vector<std::string>& expected) {
        std::vector<std::string> out;
        for (const std::string& e : expected) {
            std::vector<String> parts;
            for (std::size_t from = 0, bar = 0; bar != std::string::npos; from = bar + 1) {
                bar = e.find('|', from);
                parts.push_back(String(e.substr(from, bar - from)));
            }
            const int number = std::stoi(Text(parts[0]));
            parts.erase(parts.begin());
            out.push_back(std::to_string(number) + ": " + Text(ErrorTable->vFormatMessage(number, parts)));
        }
        return out;
    }
    const AttrItem& Item(int k) {
        auto it = set_->GetItems().begin();
        for (int i = 0; i < k; ++i) ++it;
        return *it;
    }

    void Check(const std::vector<Case>& table, Attr preset = aNONE) {
        for (const Case& c : table) {
            SCOPED_TRACE(c.source);
            const PliAttr& set = Read(c.source, false, preset);
            EXPECT_EQ(Mask(set), c.mask);
            EXPECT_EQ(Items(set), c.items);
            EXPECT_EQ(Values(set), c.values);
            EXPECT_EQ(Texts(), Formatted(c.messages));
            EXPECT_EQ(rest_, c.rest);
        }
    }

    PliAttr* set_ = nullptr;
    std::string rest_;
};

}  // namespace

// Plain keywords, unknown words, keywords that belong in option lists, and
// what a bare "(" means after the last data-type keyword.
TEST_F(PliParseAttributeList, ReadsKeywordsAndBareParentheses) {
    Check({
        {"STATIC BIN", "BINARY STATIC", "STATIC BINARY", ""},
        {"FIXED(5,2)", "FIXED 113 132", "FIXED 113 132 101", "precision=5,2"},
        {"FIXED STATIC (5)", "FIXED 113 STATIC", "FIXED STATIC 113 101", "precision=5,0"},
        {"CHAR(10) VARYING", "11 CHARACTER VARYING", "CHARACTER 11 VARYING", "length=10"},
        {"STATIC (5) FIXED", "FIXED STATIC", "STATIC FIXED", "", {"5686|("}},
        {"FILE (X) INPUT", "FILE INPUT", "FILE INPUT", "", {"5686|("}},
        {"FOO FIXED", "FIXED", "FIXED", "", {"5688|FOO"}},
        {"LINKAGE STATIC", "STATIC", "STATIC", "", {"5689|LINKAGE"}},
        {"CONSECUTIVE", "", "", "", {"5689|CONSECUTIVE"}},
        {"EXPORTS ORDER REENTRANT", "", "", "", {"5689|EXPORTS", "5689|ORDER", "5689|REENTRANT"}},
        {"FIXED FIXED", "FIXED", "FIXED FIXED", "", {"5685|FIXED"}},
        {"PIC '99V9' STATIC", "PICTURE STATIC", "PICTURE STATIC", "picture='99V9'"},
        {"PIC X STATIC", "PICTURE", "PICTURE", "", {"5797|X"}, "STATIC"},
        {"ALIGNED, B", "ALIGNED", "ALIGNED", "", {}, ","},
        // A skipped group never swallows the statement's end.
        {"STATIC (5", "STATIC", "STATIC", "", {"5686|("}},
        {"VALUE(3) STATIC", "STATIC VALUE", "VALUE STATIC", "value=3"},
        {"VALUE X", "", "", "", {"5723|VALUE|X", "5688|X"}},
    });
}

TEST_F(PliParseAttributeList, ReadsBoundsPrecisionsAndLengths) {
    Check({
        {"(10) FIXED", "35 FIXED", "35 FIXED", "dims=[1:10]"},
        {"DIM(2:5, *)", "35", "DIMENSION 35", "dims=[2:5,1:*]"},
        {"DIM 5", "", "", "", {"5875|5"}},
        {"(3 STATIC", "35", "35", "dims=[1:3]", {"5932|("}},
        {"FIXED BIN(31)", "BINARY FIXED 113", "FIXED BINARY 113 101", "precision=31,0"},
        {"DEC FIXED(7,2)", "DECIMAL FIXED 113 132", "DECIMAL FIXED 113 132 101", "precision=7,2"},
        {"FIXED(-3)", "FIXED 113", "FIXED 113 101", "precision=-3,0"},
        {"FLOAT PREC(+6)", "FLOAT 113", "FLOAT PRECISION 113 101", "precision=6,0"},
        {"FIXED(5 2)", "FIXED 113", "FIXED 113", "", {"5684|2"}},
        {"FIXED(5,2 3)", "FIXED 113 132", "FIXED 113 132", "", {"5684"}},
        {"FIXED(X)", "FIXED 113", "FIXED 113 101", "precision=0,0", {"5682|X"}},
        {"PREC 5", "", "", "", {"5876"}},
        {"CHAR(*)", "11 CHARACTER", "CHARACTER 11", "length=*"},
        {"BIT(N+1) ALIGNED", "ALIGNED BIT 11", "BIT 11 ALIGNED", "length=N+1"},
        {"CHAR(10", "11 CHARACTER", "CHARACTER 11", "length=10", {"5676|;"}, ";"},  // ";" stays
    });
}

TEST_F(PliParseAttributeList, ReadsAttributeArguments) {
    Check({
        {"BASED(P)", "BASED", "BASED", "based=P"},
        {"BASED STATIC", "BASED STATIC", "BASED STATIC", ""},
        {"BASED(P", "BASED", "BASED", "based=P", {"5725|BASED|;"}, ""},
        {"EXTERNAL('ENTRYNAME')", "EXTERNAL 45", "EXTERNAL 45", "external='ENTRYNAME'"},
        {"EXT STATIC", "EXTERNAL STATIC", "EXTERNAL STATIC", ""},
        {"EXTERNAL(NAME)", "EXTERNAL", "EXTERNAL", "", {"5924|NAME"}, ")"},
        {"DEFINED Y", "DEFINED", "DEFINED", "defined=Y"},
        {"DEF(Y(1)) POS(3)", "DEFINED POSITION", "DEFINED POSITION", "defined=Y(1) position=3"},
        {"POSITION 3", "POSITION", "POSITION", "", {"5723|POSITION|3"}},
        {"AREA(100) OFFSET(A)", "AREA OFFSET", "AREA OFFSET", "area=100 offset=A"},
        {"AREA OFFSET", "AREA OFFSET", "AREA OFFSET", ""},
        {"VALUE(3", "", "", "value=3", {"5725|VALUE|;"}, ";"},
        {"HANDLE T", "HANDLE", "HANDLE", "handle=T"},
        {"HANDLE(T)", "HANDLE", "HANDLE", "handle=T"},
        {"ORDINAL(1) STATIC", "ORDINAL", "ORDINAL", "", {"5766|1"}, "STATIC"},
        {"ORDINAL(T", "ORDINAL", "ORDINAL", "", {"5739|ORDINAL|;"}, ""},
        {"RESERVED(IMPORTED)", "IMPORTED RESERVED", "RESERVED IMPORTED", ""},
        {"RESERVED(X)", "RESERVED", "RESERVED", "", {"5898|X"}, ")"},
        {"LIKE S", "LIKE", "LIKE", "like=S"},
        {"IN(A) SET(P)", "IN SET", "IN SET", "in=A set=P"},
        {"IN A", "IN", "IN", "", {"5738|IN|A"}},
        {"DATE('YYMMDD') CHAR(6)", "11 CHARACTER DATE", "DATE CHARACTER 11", "length=6 pattern='YYMMDD'"},
        {"DATE CHAR(6)", "11 CHARACTER DATE", "DATE CHARACTER 11", "length=6"},
        {"LINESIZE(80) PAGESIZE(60) TITLE('X')", "LINESIZE PAGESIZE TITLE", "LINESIZE PAGESIZE TITLE",
         "title='X' linesize=80 pagesize=60"},
    });
}

// Among the options of OPEN, FILE takes the file's name.
TEST_F(PliParseAttributeList, ReadsTheFileOfOpenOptions) {
    Check({{"FILE(F) TITLE('X')", "FILE 50 TITLE", "FILE TITLE", "file=F title='X'"},
           {"FILE F", "FILE 50", "FILE", "", {"5738|FILE|F"}}},
          synm_OPEN_statement);
}

TEST_F(PliParseAttributeList, ReadsInitialValues) {
    Check({
        {"INIT(1, 2, 3)", "INITIAL", "INITIAL", "initial=[1,2,3]"},
        {"INIT((3)0)", "INITIAL", "INITIAL", "initial=[3*[0]]"},
        {"INIT((3)'AB')", "INITIAL", "INITIAL", "initial=[(3)'AB']"},
        {"INIT((2)(1, 2))", "INITIAL", "INITIAL", "initial=[2*[1,2]]"},
        {"INIT((2)((3)'A'))", "INITIAL", "INITIAL", "initial=[2*[(3)'A']]"},
        {"INIT((A+B), 5)", "INITIAL", "INITIAL", "initial=[A+B,5]"},
        {"INIT((N)-1, (*)0, *)", "INITIAL", "INITIAL", "initial=[N*[-1],**[0],*]"},
        {"INIT((3)0", "", "", "", {"5739|INITIAL|;"}, ""},
        {"INIT((2)(1, 2", "", "", "", {"5691|;"}, ""},
        {"INIT((2 0)", "", "", "", {"5691|0"}, ")"},
        {"INITIAL X", "", "", "", {"5749|INITIAL|X"}},
        {"INITIAL CALL P(1, X)", "INITIAL CALL", "INITIAL CALL", "call=P(1,X)"},
        {"INITIAL CALL P STATIC", "INITIAL CALL STATIC", "INITIAL CALL STATIC", "call=P()"},
        {"INITIAL CALL 5", "", "", "", {"5744|INITIAL CALL|5"}},
        {"INITIAL TO(VARYING)('A', (2)'B')", "INITIAL TO", "INITIAL TO", "initial=['A',(2)'B'] to=1"},
        {"INITIAL TO(VARZ)('A')", "INITIAL TO", "INITIAL TO", "initial=['A'] to=0"},
        {"INITIAL TO(VARYING)(5)", "", "", "to=1", {"5938|INITIAL TO"}},
        {"INITIAL TO(FIXED)('A')", "", "", "", {"5937|INITIAL TO|FIXED"}, ")"},
        {"INITIAL TO VARYING", "", "", "", {"5738|INITIAL TO|VARYING"}},
    });
}

// A parameter gets PARAMETER without a keyword of its own.
TEST_F(PliParseAttributeList, AddsParameterToParameters) {
    for (const char* source : {"FIXED", "PARAMETER FIXED"}) {
        SCOPED_TRACE(source);
        const PliAttr& set = Read(source, true);
        EXPECT_EQ(Mask(set), "FIXED PARAMETER");
        EXPECT_TRUE(Texts().empty());
    }
    EXPECT_EQ(Items(Read("FIXED", true)), "FIXED");
}

// Keyword items and nodes carry the coordinates of the tokens they came from.
TEST_F(PliParseAttributeList, RecordsWhereKeywordsAndValuesWereWritten) {
    // Columns (one-based): F2 B8 (11 3 12 ,13 1 14 )15
    Read("FIXED BIN(3,1)");
    const int columns[] = {2, 8, 12, 14, 15};  // FIXED BINARY 113 132 101
    for (int k = 0; k < 5; ++k) {
        const KeyLex& key = Item(k).key;
        EXPECT_EQ(key.Start().Column() + 1, columns[k]) << k;
        EXPECT_EQ(key.Start().Line(), 0);
        EXPECT_TRUE(key.Present());
        EXPECT_FALSE(key.Changed());
    }
    EXPECT_EQ(Item(1).key.Stop().Column() + 1, 10);  // BIN ends at its last character

    // "(" at column 9 is reported there (stored zero-based).
    Read("STATIC (5)");
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].where.Column() + 1, 9);

    // DEFINED spans its keyword, and the ")" when the base is parenthesised.
    Read("DEFINED Y");
    EXPECT_EQ(set_->GetDefined()->NodeStart().Column() + 1, 2);
    EXPECT_EQ(set_->GetDefined()->NodeEnd().Column() + 1, 8);
    Read("DEFINED(Y)");
    EXPECT_EQ(set_->GetDefined()->NodeEnd().Column() + 1, 11);

    // An iteration starts at its factor: INIT((3)0) with "3" at column 8.
    Read("INIT((3)0)");
    const auto* iterated = static_cast<const CpliDuplicate*>(set_->GetInitial()->First()->Get());
    EXPECT_EQ(iterated->NodeStart().Column() + 1, 8);
    EXPECT_EQ(iterated->NodeEnd().Column() + 1, 10);

    // RESERVED(IMPORTED): both items stand at RESERVED.
    Read("RESERVED(IMPORTED)");
    EXPECT_EQ(Item(0).key.Start().Column(), Item(1).key.Start().Column());

    // EXTERNAL name stands at the ")".
    Read("EXT('X')");
    EXPECT_EQ(Item(1).key.Start().Column() + 1, 9);
}

// Arguments that name a pointer, area, file or entry declare an undeclared
// name from that use.
class PliParseAttributeUses : public ParseTest {};

TEST_F(PliParseAttributeUses, DeclareNamesFromTheirUse) {
    struct Row {
        const char* dialect;
        const char* statement;
        const char* name;
        const char* attributes;  // as the completed declaration lists them
    };
    const Row table[] = {
        {"IBM_VISUAL_AGE_20", "DCL X BASED(Q);", "Q", "AUTOMATIC POINTER"},
        {"IBM_VISUAL_AGE_20", "DCL Y OFFSET(A) BASED;", "A", "AREA"},
        {"IBM_VISUAL_AGE_20", "DCL Z FIXED INIT CALL G(1);", "G", "ENTRY EXTERNAL"},
        {"IBM_VISUAL_AGE_32", "DCL Z FIXED INIT CALL G;", "G", "BUILTIN INTERNAL"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.statement);
        PLICfg->SetDialect(String(row.dialect));
        Parse(std::string("T: PROC;\n") + row.statement + "\nEND;\n");
        std::vector<std::string> declared;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == 5934) declared.push_back(Text(m.text));
        EXPECT_EQ(declared, std::vector<std::string>{Text(ErrorTable->FormatMessage(5934, row.attributes, row.name))});
    }
}
