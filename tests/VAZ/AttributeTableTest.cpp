// The 256-bit attribute set and the attribute table's columns, sets and
// conflict rules. The library's load routine has built the tables.
#include "NodeTestSupport.h"

#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "baselib/ErrorTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Takes plain ints, so attributes and bits above the last attribute, such as 200, can be mixed in
// one set.
_int256_ SetOf(std::initializer_list<int> bits) {
    _int256_ s;
    for (int b : bits) s.Set(b);
    return s;
}

// Copies the characters into a std::string, so comparisons go by content and the result does not
// depend on how long the String lives.
std::string Text(const String& s) { return s.ToConstChar(); }

// ---------------------------------------------------------------------------
// The attribute set

TEST(VAZAttributeSet, BitLandsInItsWord) {
    // Bit n belongs in word n / 32 at position n % 32: 160 is 5 * 32 + 0, so word 5, bit 0, and
    // 255 is 7 * 32 + 31, so word 7, bit 31.
    struct Case {
        int n, word;
        std::uint32_t bit;
    } cases[] = {{0, 0, 1u}, {31, 0, 1u << 31}, {32, 1, 1u}, {63, 1, 1u << 31},
                 {64, 2, 1u}, {160, 5, 1u}, {255, 7, 1u << 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const _int256_ s = _int256_::Bit(c.n);
        // Every word is compared, so a bit that also turned up in a wrong word would be noticed.
        for (int w = 0; w < _int256_::kWords; ++w) EXPECT_EQ(s.I()[w], w == c.word ? c.bit : 0u);
        for (int n = 0; n < 256; ++n) EXPECT_EQ(s.Is(n), n == c.n);
    }
    EXPECT_NE(_int256_::Bit(63), _int256_::Bit(64));
}

TEST(VAZAttributeSet, ComplementCoversAllBits) {
    const _int256_ all = ~_int256_();
    EXPECT_FALSE(all.IsNull());
    // The complement fills all 256 bits, including those that stand for no attribute. Conflict
    // sets built with it carry these high bits too.
    for (int w = 0; w < _int256_::kWords; ++w) EXPECT_EQ(all.I()[w], 0xFFFFFFFFu);
    EXPECT_TRUE((~all).IsNull());
    // Sets that differ only above the last attribute are still different.
    EXPECT_NE(SetOf({9, 200}), SetOf({9}));
    EXPECT_NE(SetOf({9, 255}), SetOf({9, 254}));
}

TEST(VAZAttributeSet, OperatorsReturnNewValuesAndKeepOperands) {
    _int256_ a = SetOf({1, 100});
    const _int256_ b = SetOf({100, 200});
    EXPECT_EQ(a | b, SetOf({1, 100, 200}));
    EXPECT_EQ(a & b, SetOf({100}));
    EXPECT_EQ(a, SetOf({1, 100}));  // binary operators leave a alone

    // Kept as a copy, so the value the operator returns and the value it leaves in a are checked
    // separately.
    _int256_ returned = (a |= b);
    EXPECT_EQ(returned, SetOf({1, 100, 200}));
    EXPECT_EQ(a, returned);
    // {1, 100, 200} & {7, 200} leaves 200 alone; 7 is in the right operand only and must not be
    // added.
    returned = (a &= SetOf({200, 7}));
    EXPECT_EQ(a, SetOf({200}));
    EXPECT_EQ(returned, a);
    // The two membership tests agree, above the attributes too.
    for (int n : {0, 1, 100, 161, 200, 255})
        EXPECT_EQ(a.Is(n), (a & _int256_::Bit(n)) != _int256_(0)) << n;
}

TEST(VAZAttributeSet, ConstructionFromIntAcceptsOnlyZero) {
    {
        ReportRecorder checks;
        EXPECT_EQ(_int256_(0), _int256_());
        EXPECT_TRUE(checks.Take().empty());
        // The int is not read as a bit pattern or a bit number: 5 gives an empty set and one
        // report. A set with one member is made with Bit.
        EXPECT_TRUE(_int256_(5).IsNull());
        EXPECT_EQ(checks.Take(), (std::vector<Report>{{"Common\\i256", 41}}));
    }
    // Declared after the block above has closed, so the two recorders are never active together.
    // With true the value is still an empty set, but no report arrives.
    ReportRecorder skipped(true);
    EXPECT_TRUE(_int256_(5).IsNull());
    EXPECT_TRUE(skipped.Take().empty());
}

// ---------------------------------------------------------------------------
// The attribute table

TEST(VAZAttributeTable, ColumnsOfValuesThatShareOrLackAKeyword) {
    struct Case {
        Attr a;
        const char* keyword;
        AttDom dom;
        AttKind kind;
        Attr parent;
    } cases[] = {
        {aNONE, "", dNONE, kOTHER, aNONE},
        {aABNORMAL, "ABNORMAL", dNONE, kNORMALITY, aNONE},
        {aBYADDR, "BYADDR", dNONE, kPASSING, aNONE},
        {aBYADDR_OPTION, "", dENTRY, kDATA, aOPTIONS},
        {aGRAPHIC, "GRAPHIC", dSTRING, kDATA, aNONE},
        {aGRAPHIC_ENV, "", dFILE, kDATA, aENVIRONMENT},
        {aSYSTEM, "SYSTEM", dNONE, kSYSTEM, aNONE},
        {aSYSTEM_LINKAGE, "", dENTRY, kDATA, aLINKAGE},
        {aTASK, "TASK", dTASK, kDATA, aNONE},
        {aTASK_OPTION, "", dENTRY, kDATA, aOPTIONS},
        {aINITIAL_CALL, "INITIAL CALL", dNONE, kINITIAL, aNONE},
        {aLINKAGE, "LINKAGE", dENTRY, kDATA, aOPTIONS},
        {aIMPORTED, "IMPORTED", dNONE, kOTHER, aRESERVED},
        {aVALUE_OTHER, "VALUE", dNONE, kOTHER, aNONE},
        {synm_structure_declaration, "", dSTRUCTURE, kDATA, aNONE},
        {aWCHAR, "WCHAR", dSTRING, kDATA, aNONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        // Several attributes have no keyword of their own and give an empty text. BYADDR_OPTION is
        // one: its parent OPTIONS tells it from BYADDR, which has the keyword and no parent.
        EXPECT_EQ(Text(AttrRepr(c.a)), c.keyword);
        EXPECT_EQ(AttrName(c.a), AttrRepr(c.a));
        EXPECT_EQ(AttrDom(c.a), c.dom);
        EXPECT_EQ(AttrKind(c.a), c.kind);
        EXPECT_EQ(AttrParent(c.a), c.parent);
    }
}

TEST(VAZAttributeTable, DomainAndKindSetsPartitionTheAttributes) {
    int dataCount = 0;
    for (int a = 0; a <= aNONE; ++a) {
        SCOPED_TRACE(a);
        // A data-type attribute is exactly one with a domain.
        EXPECT_EQ(AttrKind(Attr(a)) == kDATA, AttrDom(Attr(a)) != dNONE);
        // aNONE has a kind and a domain to read, but it counts as no attribute, so the loop ends
        // before the membership tests.
        if (a == aNONE) break;
        dataCount += AttrKind(Attr(a)) == kDATA;
        EXPECT_TRUE(DomBits(AttrDom(Attr(a))).Is(a));
        EXPECT_TRUE(KindBits(AttrKind(Attr(a))).Is(a));
    }
    EXPECT_EQ(dataCount, 102);

    _int256_ domains, kinds;
    // The index runs up to aNONE and not just to the last domain, so DomBits has to take numbers
    // without a domain as well. Attributes that have no domain are gathered under dNONE, which is
    // what makes the union complete.
    for (int d = 0; d <= aNONE; ++d) {
        EXPECT_TRUE((domains & DomBits(AttDom(d))).IsNull()) << d;
        domains |= DomBits(AttDom(d));
    }
    for (int k = 0; k <= aNONE; ++k) {
        EXPECT_TRUE((kinds & KindBits(AttKind(k))).IsNull()) << k;
        kinds |= KindBits(AttKind(k));
    }
    _int256_ attributes;
    for (int a = 0; a < kAttrCount; ++a) attributes.Set(a);
    // No two sets overlapped in the loops above, so equality with the full attribute set here
    // means that each attribute is in exactly one domain and one kind.
    EXPECT_EQ(domains, attributes);
    EXPECT_EQ(kinds, attributes);
    EXPECT_TRUE(DomBits(dSPARE19).IsNull());
    EXPECT_TRUE(DomBits(AttDom(24)).IsNull());
    EXPECT_TRUE(KindBits(AttKind(16)).IsNull());
}

// The result reaches up to bit 255, so an expected set made with it also demands the bits above
// the attributes.
_int256_ AllBut(std::initializer_list<int> bits) { return ~SetOf(bits); }

TEST(VAZAttributeTable, ConflictSetsOfSingleAttributes) {
    struct Case {
        Attr a;
        _int256_ expected;
    } cases[] = {
        {aAUTOMATIC, SetOf({aBASED, aDEFINED, synm_field_declaration, aPARAMETER,
                            synm_return_value, aSTATIC})},
        // A controlled parameter is allowed.
        {aCONTROLLED, SetOf({aAUTOMATIC, aBASED, aDEFINED, synm_field_declaration,
                             synm_return_value, aSTATIC})},
        {aPARAMETER, SetOf({aAUTOMATIC, aBASED, aDEFINED, synm_field_declaration,
                            synm_return_value, aSTATIC})},
        {aSYSTEM, AllBut({aSYSTEM})},
        {aNONE, _int256_()},
        {aEXTERNAL, SetOf({aINTERNAL, aBASED, aCONNECTED})},
        {aDEFINED, SetOf({aAUTOMATIC, aBASED, synm_field_declaration, aPARAMETER,
                          synm_return_value, aSTATIC, aINITIAL, aALIGNED})},
        {aOPTIONAL, SetOf({aBYVALUE})},
        {aIN, ~KindBits(kALLOCATION)},  // IN and SET go together
        {synm_OPEN_statement, ~DomBits(dFILE)},
        {aVALUE, ~(DomBits(dARITHMETIC) | DomBits(dSTRING)) & AllBut({aVALUE})},
        {aVALUE_OTHER, _int256_()},
        {aALLOCATE, ~(SetOf({synm_dimension_attribute, aCHARACTER, aBIT, aGRAPHIC, aWCHAR, aAREA,
                             aINITIAL, aINITIAL_CALL, aBOUND}) |
                      KindBits(kALLOCATION)) &
                        AllBut({aALLOCATE})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        // The comparison is exact in all 256 bits. For ALLOCATE, for example, the expected set
        // holds bit 200 because it is built from complements.
        EXPECT_EQ(ConfBits(c.a), c.expected);
        // If an attribute were in its own conflict set, any mask that holds it would clash with
        // itself.
        EXPECT_FALSE(ConfBits(c.a).Is(c.a));
    }
}

TEST(VAZAttributeTable, DataTypesConflictAcrossDomainsOnly) {
    const _int256_ fixed = ConfBits(aFIXED);
    for (int a = 0; a < kAttrCount; ++a) {
        SCOPED_TRACE(a);
        // Worked out from the table's columns, so it follows a changed domain by itself. STATIC is
        // not of the data kind and gives false, CHARACTER lies in the string domain and gives
        // true. FLOAT is the one further attribute FIXED clashes with.
        const bool otherDomainData = AttrKind(Attr(a)) == kDATA && AttrDom(Attr(a)) != dARITHMETIC;
        EXPECT_EQ(fixed.Is(a), otherDomainData || a == aFLOAT);
    }
    // VARIABLE allows the entry attributes, FILE and LABEL and no other data type.
    const _int256_ variable = ConfBits(aVARIABLE);
    for (Attr a : {aENTRY, aRETURNS, aFILE, aLABEL}) EXPECT_FALSE(variable.Is(a)) << a;
    for (Attr a : {aFIXED, aCHARACTER, aPOINTER, aAREA}) EXPECT_TRUE(variable.Is(a)) << a;
    // DATE allows a character date and a fixed decimal one.
    const _int256_ date = ConfBits(aDATE);
    for (Attr a : {aCHARACTER, aPICTURE, aFIXED, aDECIMAL, aNONVARYING}) EXPECT_FALSE(date.Is(a)) << a;
    for (Attr a : {aBINARY, aFLOAT, aBIT, aVARYING}) EXPECT_TRUE(date.Is(a)) << a;
    // PROCEDURE allows the entry-statement options and its own.
    const _int256_ procedure = ConfBits(aPROCEDURE);
    for (Attr a : {aRETURNS, aMAIN, aREORDER, aTASK_OPTION, aSYSTEM_LINKAGE}) EXPECT_FALSE(procedure.Is(a)) << a;
    for (Attr a : {aTASK, aSYSTEM, aFIXED}) EXPECT_TRUE(procedure.Is(a)) << a;
    EXPECT_TRUE(ConfBits(aENTRYSTAT).Is(aMAIN));
    // Bit 200 stands for no attribute and is in the set all the same. Code that reads a conflict
    // set as a list of attributes has to intersect it with a mask of present ones first.
    EXPECT_TRUE(ConfBits(aENTRYSTAT).Is(200));
}

TEST(VAZAttributeTable, ConflictSetOfASetIsTheUnion) {
    EXPECT_EQ(ConfBits(_int256_()), _int256_());
    // The union is taken member by member, so an attribute may be in the result although it is
    // itself in the queried set.
    EXPECT_EQ(ConfBits(SetOf({aBINARY, aALIGNED})), ConfBits(aBINARY) | ConfBits(aALIGNED));
    // Bits above the attributes and "none" have no rules.
    EXPECT_EQ(ConfBits(SetOf({aNONE, 200, 255})), _int256_());
    EXPECT_EQ(ConfBits(SetOf({aOPTIONAL, 200})), SetOf({aBYVALUE}));
    // The table the per-item loops read holds the same sets, "none" included.
    for (int a = 0; a <= aNONE; ++a) EXPECT_EQ(ConfBitsTable()[a], ConfBits(Attr(a))) << a;
}

// Whole-set tests against the member-wise answer, in every word.
TEST(VAZAttributeSet, IntersectsAndEqualityLookAtEveryWord) {
    // First and last bits of words: 31 ends word 0 and 32 starts word 1. Together the numbers
    // touch all eight words, so a loop that stops early or skips a word fails for some pair.
    const int members[] = {0, 31, 32, 63, 64, 127, 128, 160, 191, 192, 255};
    for (int a : members)
        for (int b : members) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            const _int256_ s = SetOf({a}), t = SetOf({b});
            EXPECT_EQ(s.Intersects(t), a == b);
            // Adding a to the second set guarantees a common member, whatever other word b lies
            // in.
            EXPECT_EQ(s.Intersects(t | SetOf({a})), true);
            EXPECT_EQ(s == t, a == b);
            EXPECT_EQ((s | t) == SetOf({a, b}), true);
            EXPECT_FALSE(s.Intersects(~s));
            EXPECT_FALSE(s.IsNull());
        }
    EXPECT_FALSE(_int256_().Intersects(~_int256_()));
}

// Only members of the wanted kind count, and the lowest domain wins: CHARACTER with FIXED gives
// dARITHMETIC, not dSTRING. STATIC beside CHARACTER changes nothing, and neither does bit 255
// beside HANDLE.
TEST(VAZAttributeTable, DomIsTheLowestDomainOfTheKind) {
    struct Case {
        _int256_ s;
        AttKind kind;
        AttDom expected;
    } cases[] = {
        {_int256_(), kDATA, dNONE},
        {SetOf({aCHARACTER, aFIXED}), kDATA, dARITHMETIC},
        {SetOf({aCHARACTER, aVARYING, aSTATIC}), kDATA, dSTRING},
        {SetOf({aFILE, aPOINTER}), kDATA, dPOINTER},
        {SetOf({aSTATIC, aALIGNED}), kDATA, dNONE},
        {SetOf({aSTATIC}), kSTORAGE, dNONE},  // its members lie in no searched domain
        {SetOf({aHANDLE, 255}), kDATA, dHANDLE},
    };
    for (const Case& c : cases) EXPECT_EQ(Dom(c.s, c.kind), c.expected) << Text(AttrList(c.s));
}

TEST(VAZAttributeTable, ListOfASetJoinsInAscendingOrder) {
    // The asterisk has no keyword, and its list text is the text of this message. Reading it from
    // the table keeps the test independent of the wording.
    const std::string asterisk = Text(ErrorTable->FormatMessage(5940));
    // With an empty message text the asterisk case below would pass without showing that the
    // message is used.
    ASSERT_FALSE(asterisk.empty());
    struct Case {
        _int256_ s;
        std::string expected;
    } cases[] = {
        {_int256_(), ""},
        {SetOf({aFIXED, aBINARY}), "BINARY, FIXED"},
        {SetOf({aALLOCATE, aAREA}), "AREA"},  // a leading empty piece is dropped
        {SetOf({aAREA, aBOUND}), "AREA, "},   // a later one leaves the separator
        {SetOf({synm_asterisk_decl}), asterisk},
        {SetOf({aINITIAL_CALL, aNONE, 200}), "INITIAL CALL"},
        {SetOf({synm_structure_declaration, aUNION}),
         Text(ErrorTable->FormatMessage(5658)) + ", UNION"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(AttrList(c.s)), c.expected);
}

TEST(VAZAttributeTable, ListOfItemsKeepsListOrder) {
    struct Case {
        std::vector<Attr> items;  // in list order
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{aFIXED, aBINARY}, "FIXED, BINARY"},
        {{aBYADDR_OPTION, aCOBOL}, "COBOL"},
        {{aCOBOL, aBYADDR_OPTION}, "COBOL, "},
        {{synm_asterisk_decl, aSTATIC}, "STATIC"},  // no message text here: keywords only
    };
    for (const Case& c : cases) {
        VAZ::list<AttrItem> list;
        // Push adds at the front, so the items are pushed from last to first to end up in the
        // order written in the case.
        for (auto it = c.items.rbegin(); it != c.items.rend(); ++it) list.Push(AttrItem{KeyLex(), *it});
        // Order decides what an empty keyword does: BYADDR_OPTION before COBOL gives "COBOL", but
        // after it the separator has already been written and "COBOL, " remains.
        EXPECT_EQ(Text(AttrList(list)), c.expected);
    }
}

TEST(VAZAttributeTable, ExclusiveGroupsConflictWithinThemselves) {
    // Pins the number of groups, so one that is added or lost does not go unnoticed by the loop,
    // which would pass with any number.
    ASSERT_EQ(std::size(AttrGroups::ExclusiveGroups), 26u);
    for (const _int256_& group : AttrGroups::ExclusiveGroups) {
        for (int a = 0; a < kAttrCount; ++a) {
            if (!group.Is(a)) continue;
            // Within a group each member must clash with all the others and not with itself. For a
            // group of A, B and C, the set of B cut down to the group has to be A and C.
            EXPECT_EQ(ConfBits(Attr(a)) & group, group & ~_int256_::Bit(a)) << a;
        }
    }
    EXPECT_TRUE(AttrGroups::StorageGroup.Is(synm_field_declaration));
    EXPECT_TRUE(AttrGroups::MemberGroup.Is(synm_field_declaration));
    // CONTROLLED clashes with AUTOMATIC but not the other way round, while the members of an
    // exclusive group have to clash both ways.
    EXPECT_FALSE(AttrGroups::StorageGroup.Is(aCONTROLLED));
    EXPECT_TRUE(AttrGroups::LinkageGroup.Is(aSYSTEM));
    EXPECT_FALSE(AttrGroups::LinkageGroup.Is(aSYSTEM_LINKAGE));
}

}  // namespace
