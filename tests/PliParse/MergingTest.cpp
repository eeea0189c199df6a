// Merging one attribute set into another: conflicts, duplicates, keywords and
// the value parts that travel with their attribute.
#include "AttributeSetTestSupport.h"

namespace {

using PliParseMerging = AttributeSetTest;

// Exercises MergeAttributes, which copies the selected attributes of a source set into a target
// set. Four things are observed: the target's attribute bits, its list of keyword items, the
// messages reported, and the values belonging to the attributes. The selection mask limits what
// may move, the position decides whether messages appear, and the last argument forces conflicting
// attributes in. The single tests settle conflicts, duplicates and keyword order; a parameterised
// suite then checks each node-valued attribute, and the closing tests cover scalar values and
// values whose attribute is absent.
TEST_F(PliParseMerging, ConflictSkipsTheAttributeUnlessForced) {
    PliAttr* source = Written({aFIXED});
    PliAttr* target = Written({aCHARACTER});
    // Without force the conflicting attribute is dropped together with its keyword item, and the
    // message names the newcomer first, then the attribute already present.
    target->MergeAttributes(source, AttrSet({aFIXED}), &at_, false);
    EXPECT_FALSE(target->Is(aFIXED));
    EXPECT_EQ(Messages(), (std::vector<Message>{{5711, {"FIXED", "CHARACTER"}}}));
    EXPECT_EQ(ItemAttrs(*target), (std::vector<Attr>{aCHARACTER}));

    // The table is emptied so that the next check sees only what the forced merge reports, which
    // must be nothing.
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
    // Inverting an empty mask sets every bit, which selects whatever the source holds.
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_EQ(target->GetMask(), AttrSet({aBINARY}));
    EXPECT_TRUE(Messages().empty());  // no position, no message
}

TEST_F(PliParseMerging, OnlySelectedAttributesMove) {
    PliAttr* source = Implied({aFIXED, aBINARY, aREAL});
    auto* target = new PliAttr();
    // What moves is the overlap of source and selection: FIXED is not selected, and COMPLEX is
    // selected but the source lacks it.
    target->MergeAttributes(source, AttrSet({aBINARY, aREAL, aCOMPLEX}), nullptr, false);
    EXPECT_EQ(target->GetMask(), AttrSet({aBINARY, aREAL}));
}

TEST_F(PliParseMerging, DuplicateKeepsTheTargetValueButGainsTheKeyword) {
    PliAttr* source = Written({aBASED});
    source->SetBased(new CpliExpr());
    PliAttr* target = Implied({aBASED});
    // A separate node lets the pointer comparison below tell the target's own value from the
    // source's.
    auto* own = new CpliExpr();
    target->SetBased(own);

    target->MergeAttributes(source, AttrSet({aBASED}), &at_, false);
    EXPECT_EQ(Messages(), (std::vector<Message>{{5685, {"BASED"}}}));
    EXPECT_EQ(target->GetBased(), own);
    ASSERT_EQ(ItemAttrs(*target), (std::vector<Attr>{aBASED}));
    // The item comes from the source's keyword, so its identifier matches the first written key,
    // but it is marked as changed and not present because the word does not stand at this place in
    // the text.
    const KeyLex& key = target->GetItems().Head().key;
    EXPECT_EQ(key.Id(), WrittenKey(0).Id());
    EXPECT_FALSE(key.Present());  // not written at this place
    EXPECT_TRUE(key.Changed());
}

TEST_F(PliParseMerging, MergedKeywordsGoToTheFrontAndOnlyWrittenOnesMove) {
    PliAttr* source = Written({aFIXED});
    // BINARY therefore arrives as a bit alone, leaving just FIXED to be placed ahead of REAL in
    // the item list.
    source->Set(aBINARY);  // no keyword item
    PliAttr* target = Written({aREAL});
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_EQ(ItemAttrs(*target), (std::vector<Attr>{aFIXED, aREAL}));
    EXPECT_TRUE(target->Is(aBINARY));
}

// Each attribute's value part, read through the getter the set's readers use.
struct ValueCase {
    Attr attr;
    // Both accessors return the reference itself, so the test can plant a node through one and
    // compare node identity through the other.
    const NodeRef& (*read)(const CpliAttrBase&);
    NodeRef& (*edit)(CpliAttrBase&);
    const char* name;
};

// The test framework prints parameters with this operator, so a failing case shows its attribute
// name.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.name; }

class PliParseMergingValues : public AttributeSetTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(PliParseMergingValues, ValueIsSharedWithItsAttribute) {
    const ValueCase& c = GetParam();
    auto* source = new PliAttr();
    source->Set(c.attr);
    // Any node type will do, since only the pointer is compared and never the contents.
    CNode* value = new CSequence();
    c.edit(*source).Set(value);
    auto* target = new PliAttr();
    // Exactly one bit is selected, so the value can only have arrived along with this attribute.
    // The merge must hand over the same node, not a copy.
    target->MergeAttributes(source, _int256_::Bit(c.attr), nullptr, true);
    EXPECT_EQ(c.read(*target).Get(), value);

    // Without the attribute in the selection the value stays behind.
    auto* other = new PliAttr();
    // Even a forced merge moves nothing when the selection is empty; force overrides conflicts,
    // not the mask.
    other->MergeAttributes(source, _int256_(), nullptr, true);
    EXPECT_EQ(c.read(*other).Get(), nullptr);
}

// For slots reached through one member, used for both reading and editing. The name is the
// attribute as spelled in the table.
#define VALUE_CASE(attr, slot)                                                                        \
    ValueCase{attr, &FieldOf<const CpliAttrBase, &CpliAttrBase::slot>, &FieldOf<CpliAttrBase, &CpliAttrBase::slot>, \
              #attr}
// For slots with a separate Read and Edit member; the prefix is pasted onto the slot name, so both
// members must exist for each slot listed.
#define SELDOM_CASE(attr, slot)                                                               \
    ValueCase{attr, &FieldOf<const CpliAttrBase, &CpliAttrBase::Read##slot>,                 \
              &FieldOf<CpliAttrBase, &CpliAttrBase::Edit##slot>, #attr}
// An attribute that gains a node value needs a row here, with the macro that fits how its slot is
// accessed. Note that the bounds are tied to synm_dimension_attribute, not to aDIMENSION.
INSTANTIATE_TEST_SUITE_P(
    ValueParts, PliParseMergingValues,
    testing::Values(SELDOM_CASE(aAREA, AreaBound), SELDOM_CASE(aBASED, Based),
                    VALUE_CASE(aBOUND, CharacterBound), SELDOM_CASE(aDATE, Pattern),
                    SELDOM_CASE(aDEFINED, Defined), VALUE_CASE(synm_dimension_attribute, Dims),
                    SELDOM_CASE(aENTRY, Params), SELDOM_CASE(aFILE, FileRef),
                    SELDOM_CASE(aHANDLE, Handle), VALUE_CASE(aINITIAL, Initial),
                    SELDOM_CASE(aINITIAL_CALL, InitialCall), SELDOM_CASE(aKEYLENGTH, Keylength),
                    SELDOM_CASE(aKEYLOC, Keyloc), SELDOM_CASE(aLIKE, Like),
                    SELDOM_CASE(aLINESIZE, FileLinesize), SELDOM_CASE(aNOMAP, Nomap),
                    SELDOM_CASE(aNOMAPIN, NomapIn), SELDOM_CASE(aNOMAPOUT, NomapOut),
                    SELDOM_CASE(aOFFSET, OffsetArea), SELDOM_CASE(aORDINAL, Ordinal),
                    SELDOM_CASE(aPAGESIZE, FilePagesize), SELDOM_CASE(aPOSITION, Position),
                    SELDOM_CASE(aRECSIZE, Recsize), SELDOM_CASE(aREGIONAL, Regional),
                    SELDOM_CASE(aRETURNS, Returns), SELDOM_CASE(aTITLE, FileTitle),
                    SELDOM_CASE(aTYPE, TypeOf), SELDOM_CASE(aVALUE, Value),
                    SELDOM_CASE(aVALUE_OTHER, Values)));
#undef VALUE_CASE
#undef SELDOM_CASE

TEST_F(PliParseMerging, ScalarValuesTravelWithTheirAttributes) {
    // These values are numbers, strings and enumerators instead of nodes, so they do not fit the
    // table above and are checked together.
    PliAttr* source = Implied({synm_precision_attribute, synm_scale_attribute, aPICTURE,
                               aORGANIZATION, aEXTERNAL_NAME, aINITIAL_TO});
    source->precision = 31;
    source->scale = -2;
    source->Setpicture(String("'9V9'"));
    source->Setorganization(CpliAttrBase::oRELATIVE);
    source->Setexternalname(String("EXT"));
    source->Setinitialto(CpliAttrBase::iVARYING);
    auto* target = new PliAttr();
    // Forced: PICTURE, ORGANIZATION and the precision belong to three domains.
    target->MergeAttributes(source, ~_int256_(), nullptr, true);
    EXPECT_EQ(target->precision, 31);
    EXPECT_EQ(target->scale, -2);
    EXPECT_EQ(Text(target->Getpicture()), "'9V9'");
    EXPECT_EQ(target->Getorganization(), CpliAttrBase::oRELATIVE);
    // These two move as their bit only.
    EXPECT_TRUE(target->Is(aEXTERNAL_NAME));
    // The source holds "EXT", yet the target's name stays empty: having the bit does not imply
    // having the value.
    EXPECT_EQ(Text(target->Getexternalname()), "");
    EXPECT_TRUE(target->Is(aINITIAL_TO));
    EXPECT_EQ(target->Getinitialto(), CpliAttrBase::iNONE);
}

TEST_F(PliParseMerging, DimensionKeywordAloneCarriesNoBounds) {
    PliAttr* source = Implied({aDIMENSION});
    // The bounds are planted in the source although only the keyword attribute is set, so finding
    // none in the target shows that aDIMENSION does not bring them along.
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
    // The source's page size has no aPAGESIZE to go with it, so it must not overwrite the target's
    // own node, even though the mask selects everything.
    source->SetFilePagesize(new CpliExpr());
    PliAttr* target = Implied({});
    auto* pages = new CpliExpr();
    target->SetFilePagesize(pages);
    target->MergeAttributes(source, ~_int256_(), nullptr, false);
    EXPECT_EQ(target->GetFileLinesize(), lines);
    EXPECT_EQ(target->GetFilePagesize(), pages);
}

}  // namespace
