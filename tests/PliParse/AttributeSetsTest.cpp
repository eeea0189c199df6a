// Attribute keywords, adding attributes to a set, and the keyword rule.
#include "AttributeSetTestSupport.h"

#include "baselib/NodeCopier.h"

namespace {

using PliParseAttributeSet = AttributeSetTest;

struct LookupCase {
    const char16_t* word;
    Attr full;          // LookupAttributeKeyword
    Attr abbreviation;  // LookupAttributeAbbreviation
};

std::ostream& operator<<(std::ostream& out, const LookupCase& c) {
    return out << "'" << Text(String(c.word)) << "'";
}

class PliParseAttributeKeywords : public AttributeSetTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(PliParseAttributeKeywords, FullThenAbbreviatedTable) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(LookupAttributeKeyword(String(c.word)), c.full);
    EXPECT_EQ(LookupAttributeAbbreviation(String(c.word)), c.abbreviation);
}

INSTANTIATE_TEST_SUITE_P(
    Words, PliParseAttributeKeywords,
    testing::Values(
        LookupCase{u"FIXED", aFIXED, aNONE},  // replaced by its abbreviation there
        LookupCase{u"FIX", aNONE, aFIXED},
        LookupCase{u"VALUE", aVALUE, aVALUE},  // never the second VALUE
        LookupCase{u"GRAPHIC", aGRAPHIC, aNONE}, LookupCase{u"G", aNONE, aGRAPHIC},
        LookupCase{u"SYSTEM", aSYSTEM, aSYSTEM}, LookupCase{u"BYADDR", aBYADDR, aBYADDR},
        LookupCase{u"INITIAL CALL", aINITIAL_CALL, aINITIAL_CALL},
        LookupCase{u"ABNORMAL", aABNORMAL, aABNORMAL}, LookupCase{u"WCHAR", aWCHAR, aWCHAR},
        LookupCase{u"VARZ", aNONE, aVARYINGZ},
        LookupCase{u"NOSUCH", aNONE, aNONE},
        LookupCase{u"fixed", aNONE, aNONE},  // single-byte text is compared as written
        LookupCase{u"\uFF26\uFF29\uFF38\uFF25\uFF24", aFIXED, aNONE},  // full-width FIXED
        LookupCase{u"\uFF46\uFF49\uFF58", aNONE, aFIXED}));  // full-width lower-case fix

// The empty word is no keyword, yet it lands on one of the keyword-less
// entries that sort first: the lowest-numbered of them.
TEST_F(PliParseAttributeSet, EmptyWordFindsAKeywordlessEntry) {
    EXPECT_EQ(LookupAttributeKeyword(String()), aALLOCATE);
    const Attr abbreviated = LookupAttributeAbbreviation(String());
    ASSERT_NE(abbreviated, aNONE);
    EXPECT_EQ(Text(AttrRepr(abbreviated)), "");
}

TEST_F(PliParseAttributeSet, AddAttributeRefusesADuplicate) {
    PliAttr* set = Implied({aFIXED});
    const _int256_ before = set->GetMask();

    EXPECT_TRUE(set->AddAttribute(aBINARY, &at_));
    EXPECT_TRUE(set->Is(aBINARY));
    EXPECT_TRUE(set->GetItems().empty());  // the caller records keywords
    EXPECT_FALSE(set->AddAttribute(aFIXED, &at_));
    EXPECT_FALSE(set->AddAttribute(aFIXED, nullptr));

    EXPECT_EQ(set->GetMask(), before | _int256_::Bit(aBINARY));
    EXPECT_EQ(Messages(), (std::vector<Message>{{5685, {"FIXED"}}}));
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].where, at_.ToFC());
}

TEST_F(PliParseAttributeSet, AddAttributesIsAllOrNothing) {
    PliAttr* set = Implied({aBINARY});
    EXPECT_FALSE(set->AddAttributes(AttrSet({aFIXED, aBINARY}), &at_));
    EXPECT_FALSE(set->Is(aFIXED));
    // The message names every member of the argument, not only the shared one.
    EXPECT_EQ(Messages(), (std::vector<Message>{{5685, {"BINARY, FIXED"}}}));

    EXPECT_FALSE(set->AddAttributes(AttrSet({aBINARY}), nullptr));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(set->AddAttributes(AttrSet({aFIXED, aREAL}), &at_));
    EXPECT_EQ(set->GetMask(), AttrSet({aBINARY, aFIXED, aREAL}));
}

TEST_F(PliParseAttributeSet, KeywordOfTheFirstMatchingItem) {
    PliAttr* set = Written({aBINARY, aFIXED, aDECIMAL});
    const KeyLex fixed = AttributeKeyLex(*set, AttrSet({aDECIMAL, aFIXED}));
    EXPECT_EQ(fixed.Id(), WrittenKey(1).Id());
    EXPECT_TRUE(fixed.Present());
    EXPECT_FALSE(AttributeKeyLex(*set, AttrSet({aREAL})).Present());
}

TEST_F(PliParseAttributeSet, KeywordRuleNeedsTheAttributeAndASourcePosition) {
    PliAttr* set = Written({aFIXED});
    set->Set(aBINARY);  // held, but without a keyword item
    KeyLex present;
    CopyAttributeKey(present, *set, aFIXED);
    EXPECT_TRUE(present.Present());
    EXPECT_EQ(present.Start(), WrittenKey(0).Start());

    KeyLex implied;
    CopyAttributeKey(implied, *set, aBINARY);
    EXPECT_FALSE(implied.Present());

    // An item whose token has no source position.
    auto* generated = new PliAttr();
    KeyLex nowhere(FileCoordinate::None(), FileCoordinate::None(), 7);
    nowhere.SetPresent(false);
    generated->Set(aREAL);
    generated->PushItem(nowhere, aREAL);
    KeyLex field;
    CopyAttributeKey(field, *generated, aREAL);
    EXPECT_FALSE(field.Present());
    EXPECT_EQ(field.Id(), 7);

    // A keyword merged from elsewhere (not present) counts again once its
    // attribute is held here.
    auto* merged = new PliAttr();
    KeyLex elsewhere = WrittenKey(5);
    elsewhere.SetPresent(false);
    merged->Set(aCOMPLEX);
    merged->PushItem(elsewhere, aCOMPLEX);
    KeyLex again;
    CopyAttributeKey(again, *merged, aCOMPLEX);
    EXPECT_TRUE(again.Present());
    EXPECT_EQ(again.Id(), elsewhere.Id());
}

TEST_F(PliParseAttributeSet, VariableMaskHoldsTheVariableKinds) {
    const _int256_ expected =
        AttrSet({aALIGNED, aUNALIGNED, aAUTOMATIC, aBASED, aCONTROLLED, aDEFINED, aPARAMETER,
                 synm_return_value, aSTATIC, aINITIAL, aINITIAL_CALL, aINITIAL_TO, aVARIABLE,
                 aABNORMAL, aNORMAL, aASSIGNABLE, aNONASSIGNABLE});
    EXPECT_EQ(VariableAttributeMask(), expected);
}

TEST_F(PliParseAttributeSet, CopyIsAPliAttrWithItsFlag) {
    PliAttr* set = Written({aCHARACTER, aVARYING});
    set->defaultsApplied = true;
    set->Setpicture(String("'99'"));
    NodeCopier copier;
    auto* copy = dynamic_cast<PliAttr*>(set->Copy(&copier));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->defaultsApplied);
    EXPECT_EQ(copy->GetMask(), set->GetMask());
    EXPECT_EQ(ItemAttrs(*copy), (std::vector<Attr>{aCHARACTER, aVARYING}));
    EXPECT_EQ(Text(copy->Getpicture()), "'99'");
}

// The copy a declared name gets (CopySetIn) is the copier's copy, whether the
// set holds sons or values only: the same stored form, flag and number of
// nodes made (the numbers of all later nodes depend on it), also for a second
// name copied by the same copier; and the copy's own node is in the arena
// asked for.
TEST_F(PliParseAttributeSet, CopyForANameIsTheCopiersCopy) {
    struct Case {
        const char* name;
        PliAttr* (*make)();
    } cases[] = {
        {"values only",
         [] {
             PliAttr* set = Written({aFIXED, aBINARY, aSTATIC});
             set->precision = 31;
             set->scale = 2;
             set->defaultsApplied = true;
             set->SetstartID(4);
             set->AddComment(new CComment(String("/* c */"), FileCoordinate(0, 1, 1), FileCoordinate(0, 1, 7)));
             return set;
         }},
        {"seldom-set values",
         [] {
             PliAttr* set = Written({aPICTURE, aEXTERNAL});
             set->Setpicture(String("'99V9'"));
             set->Setexternalname(String("XN"));
             return set;
         }},
        {"a length",
         [] {
             PliAttr* set = Written({aCHARACTER, aVARYING});
             set->SetCharacterBound(new CpliBound());
             return set;
         }},
        {"initial values and a seldom son",
         [] {
             PliAttr* set = Written({aFIXED, aINITIAL, aBASED});
             set->SetInitial(new CSequence(new CpliAsterisk()));
             set->SetBased(new CpliAsterisk());
             return set;
         }},
    };
    const auto nextNumber = [] { return (new CpliBound())->ID(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PliAttr* set = c.make();

        NodeCopier reference;
        unsigned before = nextNumber();
        auto* expected = static_cast<PliAttr*>(reference.Copy(set));
        auto* expectedAgain = static_cast<PliAttr*>(reference.Copy(set));
        const unsigned expectedNodes = nextNumber() - before;

        NodeArena names;
        NodeCopier copier;
        before = nextNumber();
        PliAttr* copy = CopySetIn(&names, *set, copier);
        PliAttr* again = CopySetIn(&names, *set, copier);
        EXPECT_EQ(nextNumber() - before, expectedNodes);

        EXPECT_TRUE(names.Contains(copy));
        EXPECT_TRUE(names.Contains(again));
        EXPECT_EQ(copy->defaultsApplied, set->defaultsApplied);
        EXPECT_EQ(copy->SonCount(), expected->SonCount());
        EXPECT_EQ(Store(copy), Store(expected));
        EXPECT_EQ(Store(again), Store(expectedAgain));
    }
}

}  // namespace
