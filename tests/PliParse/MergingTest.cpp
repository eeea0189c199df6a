// Merging one attribute set into another: conflicts, duplicates, keywords and
// the value parts that travel with their attribute.
#include "AttributeSetTestSupport.h"

namespace {

using PliParseMerging = AttributeSetTest;

TEST_F(PliParseMerging, ConflictSkipsTheAttributeUnlessForced) {
    PliAttr* source = Written({aFIXED});
    PliAttr* target = Written({aCHARACTER});
    target->MergeAttributes(source, AttrSet({aFIXED}), &at_, false);
    EXPECT_FALSE(target->Is(aFIXED));
    EXPECT_EQ(Messages(), (std::vector<Message>{{5711, {"FIXED", "CHARACTER"}}}));
    EXPECT_EQ(ItemAttrs(*target), (std::vector<Attr>{aCHARACTER}));

    ErrorTable->Reset();
    target->MergeAttributes(source, AttrSet({aFIXED}), &at_, true);
    EXPECT_TRUE(target->Is(aFIXED));
    EXPECT_TRUE(target->Is(aCHARACTER));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PliParseMerging, ConflictsAreCheckedAgainstTheGrowingTarget) {
    // BINARY (9) is taken first and then excludes CHARACTER (22).
    PliAttr* source = Implied({aCHARACTER, aBINARY});
    auto* target = new PliAttr();
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_EQ(target->GetMask(), AttrSet({aBINARY}));
    EXPECT_TRUE(Messages().empty());  // no position, no message
}

TEST_F(PliParseMerging, OnlySelectedAttributesMove) {
    PliAttr* source = Implied({aFIXED, aBINARY, aREAL});
    auto* target = new PliAttr();
    target->MergeAttributes(source, AttrSet({aBINARY, aREAL, aCOMPLEX}), nullptr, false);
    EXPECT_EQ(target->GetMask(), AttrSet({aBINARY, aREAL}));
}

TEST_F(PliParseMerging, DuplicateKeepsTheTargetValueButGainsTheKeyword) {
    PliAttr* source = Written({aBASED});
    source->SetBased(new CpliExpr());
    PliAttr* target = Implied({aBASED});
    auto* own = new CpliExpr();
    target->SetBased(own);

    target->MergeAttributes(source, AttrSet({aBASED}), &at_, false);
    EXPECT_EQ(Messages(), (std::vector<Message>{{5685, {"BASED"}}}));
    EXPECT_EQ(target->GetBased(), own);
    ASSERT_EQ(ItemAttrs(*target), (std::vector<Attr>{aBASED}));
    const KeyLex& key = target->GetItems().Head().key;
    EXPECT_EQ(key.id, WrittenKey(0).id);
    EXPECT_FALSE(key.present);  // not written at this place
    EXPECT_TRUE(key.changed);
}

TEST_F(PliParseMerging, MergedKeywordsGoToTheFrontAndOnlyWrittenOnesMove) {
    PliAttr* source = Written({aFIXED});
    source->Set(aBINARY);  // no keyword item
    PliAttr* target = Written({aREAL});
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_EQ(ItemAttrs(*target), (std::vector<Attr>{aFIXED, aREAL}));
    EXPECT_TRUE(target->Is(aBINARY));
}

// Each attribute's value part, read through the getter the set's readers use.
struct ValueCase {
    Attr attr;
    NodeRef CpliAttrBase::*slot;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.name; }

class PliParseMergingValues : public AttributeSetTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(PliParseMergingValues, ValueIsSharedWithItsAttribute) {
    const ValueCase& c = GetParam();
    auto* source = new PliAttr();
    source->Set(c.attr);
    CNode* value = new CSequence();
    (source->*c.slot).Set(value);
    auto* target = new PliAttr();
    target->MergeAttributes(source, _int256_::Bit(c.attr), nullptr, true);
    EXPECT_EQ((target->*c.slot).Get(), value);

    // Without the attribute in the selection the value stays behind.
    auto* other = new PliAttr();
    other->MergeAttributes(source, _int256_(), nullptr, true);
    EXPECT_EQ((other->*c.slot).Get(), nullptr);
}

#define VALUE_CASE(attr, slot) ValueCase{attr, &CpliAttrBase::slot, #attr}
INSTANTIATE_TEST_SUITE_P(
    Parts, PliParseMergingValues,
    testing::Values(VALUE_CASE(aAREA, AreaBound), VALUE_CASE(aBASED, Based),
                    VALUE_CASE(aBOUND, CharacterBound), VALUE_CASE(aDATE, Pattern),
                    VALUE_CASE(aDEFINED, Defined), VALUE_CASE(synm_dimension_attribute, Dims),
                    VALUE_CASE(aENTRY, Params), VALUE_CASE(aFILE, FileRef),
                    VALUE_CASE(aHANDLE, Handle), VALUE_CASE(aINITIAL, Initial),
                    VALUE_CASE(aINITIAL_CALL, InitialCall), VALUE_CASE(aKEYLENGTH, Keylength),
                    VALUE_CASE(aKEYLOC, Keyloc), VALUE_CASE(aLIKE, Like),
                    VALUE_CASE(aLINESIZE, FileLinesize), VALUE_CASE(aNOMAP, Nomap),
                    VALUE_CASE(aNOMAPIN, NomapIn), VALUE_CASE(aNOMAPOUT, NomapOut),
                    VALUE_CASE(aOFFSET, OffsetArea), VALUE_CASE(aORDINAL, Ordinal),
                    VALUE_CASE(aPAGESIZE, FilePagesize), VALUE_CASE(aPOSITION, Position),
                    VALUE_CASE(aRECSIZE, Recsize), VALUE_CASE(aREGIONAL, Regional),
                    VALUE_CASE(aRETURNS, Returns), VALUE_CASE(aTITLE, FileTitle),
                    VALUE_CASE(aTYPE, TypeOf), VALUE_CASE(aVALUE, Value),
                    VALUE_CASE(aVALUE_OTHER, Values)));
#undef VALUE_CASE

TEST_F(PliParseMerging, ScalarValuesTravelWithTheirAttributes) {
    PliAttr* source = Implied({synm_precision_attribute, synm_scale_attribute, aPICTURE,
                               aORGANIZATION, aEXTERNAL_NAME, aINITIAL_TO});
    source->precision = 31;
    source->scale = -2;
    source->picture = String("'9V9'");
    source->organization = CpliAttrBase::oRELATIVE;
    source->externalname = String("EXT");
    source->initialto = CpliAttrBase::iVARYING;
    auto* target = new PliAttr();
    // Forced: PICTURE, ORGANIZATION and the precision belong to three domains.
    target->MergeAttributes(source, ~_int256_(), nullptr, true);
    EXPECT_EQ(target->precision, 31);
    EXPECT_EQ(target->scale, -2);
    EXPECT_EQ(Text(target->picture), "'9V9'");
    EXPECT_EQ(target->organization, CpliAttrBase::oRELATIVE);
    // These two move as their bit only.
    EXPECT_TRUE(target->Is(aEXTERNAL_NAME));
    EXPECT_EQ(Text(target->externalname), "");
    EXPECT_TRUE(target->Is(aINITIAL_TO));
    EXPECT_EQ(target->initialto, CpliAttrBase::iNONE);
}

TEST_F(PliParseMerging, DimensionKeywordAloneCarriesNoBounds) {
    PliAttr* source = Implied({aDIMENSION});
    source->SetDims(new CSequence());
    auto* target = new PliAttr();
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_TRUE(target->Is(aDIMENSION));
    EXPECT_EQ(target->GetDims(), nullptr);
}

TEST_F(PliParseMerging, LineSizeLeavesThePageSize) {
    PliAttr* source = Implied({aLINESIZE});
    auto* lines = new CpliExpr();
    source->SetFileLinesize(lines);
    source->SetFilePagesize(new CpliExpr());
    PliAttr* target = Implied({});
    auto* pages = new CpliExpr();
    target->SetFilePagesize(pages);
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_EQ(target->GetFileLinesize(), lines);
    EXPECT_EQ(target->GetFilePagesize(), pages);
}

}  // namespace
