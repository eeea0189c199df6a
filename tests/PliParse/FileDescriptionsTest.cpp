// File descriptions built from the written file attributes.
#include "AttributeSetTestSupport.h"

namespace {

using PliParseFileDescription = AttributeSetTest;
using Descr = CpliFileDescr;

// One written attribute with the expected value of all four enumerated fields. A row names the
// three fields it does not set as well, so an attribute that spills into another field fails.
struct EnumCase {
    Attr attr;
    Descr::Usage usage;
    Descr::Function function;
    Descr::Access access;
    Descr::Buffering buffering;
    // Reads the keyword member the attribute must fill. Rows for one field share it: aINPUT,
    // aOUTPUT and aUPDATE all lead to KeyFunction.
    KeyAccess<Descr> key;
};

TEST_F(PliParseFileDescription, EnumeratedFieldsWithTheirKeywords) {
    const EnumCase cases[] = {
        {aSTREAM, Descr::uSTREAM, Descr::fNONE, Descr::aNONE, Descr::bNONE, &KeyOf<Descr, &Descr::KeyUsage>},
        {aRECORD, Descr::uRECORD, Descr::fNONE, Descr::aNONE, Descr::bNONE, &KeyOf<Descr, &Descr::KeyUsage>},
        {aINPUT, Descr::uNONE, Descr::fINPUT, Descr::aNONE, Descr::bNONE, &KeyOf<Descr, &Descr::KeyFunction>},
        {aOUTPUT, Descr::uNONE, Descr::fOUTPUT, Descr::aNONE, Descr::bNONE, &KeyOf<Descr, &Descr::KeyFunction>},
        {aUPDATE, Descr::uNONE, Descr::fUPDATE, Descr::aNONE, Descr::bNONE, &KeyOf<Descr, &Descr::KeyFunction>},
        {aSEQUENTIAL, Descr::uNONE, Descr::fNONE, Descr::aSEQUENTIAL, Descr::bNONE,
         &KeyOf<Descr, &Descr::EditKeyAccess>},
        {aDIRECT, Descr::uNONE, Descr::fNONE, Descr::aDIRECT, Descr::bNONE, &KeyOf<Descr, &Descr::EditKeyAccess>},
        {aTRANSIENT, Descr::uNONE, Descr::fNONE, Descr::aTRANSIENT, Descr::bNONE, &KeyOf<Descr, &Descr::EditKeyAccess>},
        {aBUFFERED, Descr::uNONE, Descr::fNONE, Descr::aNONE, Descr::bBUFFERED,
         &KeyOf<Descr, &Descr::EditKeyBuffering>},
        {aUNBUFFERED, Descr::uNONE, Descr::fNONE, Descr::aNONE, Descr::bUNBUFFERED,
         &KeyOf<Descr, &Descr::EditKeyBuffering>},
    };
    for (const EnumCase& c : cases) {
        // aFILE is item 0 and the attribute under test is item 1, which is why the keyword is
        // compared with WrittenKey(1) below.
        Descr* d = Written({aFILE, c.attr})->MakeFileDescr();
        SCOPED_TRACE(Text(AttrRepr(c.attr)));
        EXPECT_EQ(d->usage, c.usage);
        EXPECT_EQ(d->function, c.function);
        EXPECT_EQ(d->access, c.access);
        EXPECT_EQ(d->buffering, c.buffering);
        // The id tells which written item the keyword came from. A keyword taken from aFILE would
        // carry the id of WrittenKey(0) instead.
        EXPECT_EQ(c.key(*d).Id(), WrittenKey(1).Id());
        EXPECT_TRUE(c.key(*d).Present());
    }
}

struct FlagCase {
    Attr attr;
    // A pointer to member, so that one loop can read a different flag of the same description for
    // each row.
    bool Descr::*flag;
    KeyAccess<Descr> key;
};

TEST_F(PliParseFileDescription, FlagsWithTheirKeywords) {
    const FlagCase cases[] = {
        {aEXCLUSIVE, &Descr::exclusive, &KeyOf<Descr, &Descr::EditKeyExclusive>},
        {aKEYED, &Descr::keyed, &KeyOf<Descr, &Descr::KeyKeyed>},
        {aPRINT, &Descr::print, &KeyOf<Descr, &Descr::EditKeyPrint>},
        {aBACKWARDS, &Descr::backwards, &KeyOf<Descr, &Descr::EditKeyBackwards>},
        {aBKWD, &Descr::bkwd, &KeyOf<Descr, &Descr::EditKeyBkwd>},
        {aCONSECUTIVE, &Descr::consecutive, &KeyOf<Descr, &Descr::EditKeyConsecutive>},
        {aCTLASA, &Descr::ctlasa, &KeyOf<Descr, &Descr::EditKeyCtlasa>},
        {aGENKEY, &Descr::genkey, &KeyOf<Descr, &Descr::EditKeyGenkey>},
        {aGRAPHIC_ENV, &Descr::graphic, &KeyOf<Descr, &Descr::EditKeyGraphic>},
        {aSCALARVARYING, &Descr::scalarvarying, &KeyOf<Descr, &Descr::EditKeyScalarvarying>},
        {aVSAM, &Descr::vsam, &KeyOf<Descr, &Descr::KeyVsam>},
    };
    for (const FlagCase& c : cases) {
        // The attribute stands alone here, without aFILE, so its keyword is item 0.
        Descr* d = Written({c.attr})->MakeFileDescr();
        SCOPED_TRACE(int(c.attr));
        EXPECT_TRUE(d->*c.flag);
        EXPECT_EQ(c.key(*d).Id(), WrittenKey(0).Id());
        // No other flag is touched.
        for (const FlagCase& other : cases) {
            // Comparing the member pointers skips only the row's own flag. For aKEYED, keyed must
            // be true and the ten others false; aBACKWARDS and aBKWD must not set each other's
            // flag either.
            if (other.flag != c.flag) {
                EXPECT_FALSE(d->*other.flag);
            }
        }
    }
    // The string attribute GRAPHIC is no ENVIRONMENT option.
    EXPECT_FALSE(Written({aGRAPHIC})->MakeFileDescr()->graphic);
}

TEST_F(PliParseFileDescription, OnlyWrittenAttributesCount) {
    // The attributes are in the set but not as written items. The description must keep its
    // defaults for them.
    PliAttr* set = Implied({aFILE, aSTREAM, aKEYLENGTH});
    // With an expression in place, the null keylength below shows that the value was left out, not
    // that there was none to take.
    set->SetKeylength(new CpliExpr());
    Descr* d = set->MakeFileDescr();
    EXPECT_EQ(d->usage, Descr::uNONE);
    EXPECT_EQ(d->keylength.Get(), nullptr);
}

TEST_F(PliParseFileDescription, LaterItemDecides) {
    // Both attributes decide the same field. Value and keyword must come from the same item:
    // aOUTPUT at index 1 replaces what aINPUT at index 0 gave, in function and in KeyFunction.
    Descr* d = Written({aINPUT, aOUTPUT})->MakeFileDescr();
    EXPECT_EQ(d->function, Descr::fOUTPUT);
    EXPECT_EQ(d->KeyFunction.Id(), WrittenKey(1).Id());
}

TEST_F(PliParseFileDescription, KeywordIsCopiedAsWritten) {
    // A merged keyword (not present) stays not present: no presence rule here.
    auto* set = new PliAttr();
    KeyLex merged = WrittenKey(3);
    merged.SetPresent(false);
    set->PushItem(merged, aPRINT);  // not even in the mask: the mask is not consulted
    Descr* d = set->MakeFileDescr();
    EXPECT_TRUE(d->print);
    EXPECT_FALSE(d->GetKeyPrint().Present());
    // The id shows that this is the pushed keyword itself. Without this check an empty keyword,
    // which is not present either, might pass for it.
    EXPECT_EQ(d->GetKeyPrint().Id(), merged.Id());
}

TEST_F(PliParseFileDescription, OrganizationCountsFromNone) {
    // Value 0 of the attribute set is already an organization, oCONSECUTIVE, so it must not be
    // read as none. A value beyond the known ones, here 5, gives oNONE.
    const std::pair<int, Descr::Organization> cases[] = {
        {0, Descr::oCONSECUTIVE}, {1, Descr::oINDEXED}, {2, Descr::oRELATIVE}, {5, Descr::oNONE}};
    for (const auto& [value, expected] : cases) {
        // Written supplies the item and Setorganization its value; the description needs both.
        PliAttr* set = Written({aORGANIZATION});
        set->Setorganization(CpliAttrBase::Organization(value));
        EXPECT_EQ(set->MakeFileDescr()->organization, expected) << value;
    }
}

TEST_F(PliParseFileDescription, OptionExpressionsAreShared) {
    PliAttr* set = Written({aKEYLENGTH, aKEYLOC, aRECSIZE, aREGIONAL});
    // Four separate expressions, so that two options swapped on the way are noticed.
    CpliExpr* values[] = {new CpliExpr(), new CpliExpr(), new CpliExpr(), new CpliExpr()};
    set->SetKeylength(values[0]);
    set->SetKeyloc(values[1]);
    set->SetRecsize(values[2]);
    set->SetRegional(values[3]);
    Descr* d = set->MakeFileDescr();
    // The pointers themselves are compared: the description refers to the very nodes of the
    // attribute set, and a copy would fail.
    EXPECT_EQ(d->keylength.Get(), values[0]);
    EXPECT_EQ(d->keyloc.Get(), values[1]);
    EXPECT_EQ(d->recsize.Get(), values[2]);
    EXPECT_EQ(d->regional.Get(), values[3]);
    // aREGIONAL is the fourth written item, hence index 3.
    EXPECT_EQ(d->GetKeyRegional().Id(), WrittenKey(3).Id());
}

}  // namespace
