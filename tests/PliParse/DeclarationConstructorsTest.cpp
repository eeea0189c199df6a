// The type-constructor tree built from a completed attribute set.
#include "AttributeSetTestSupport.h"

namespace {

using PliParseConstructors = AttributeSetTest;
using Entry = CpliEntryConstructor;

// Collects the slots a pointer list refers to, in list order. A null list gives an empty vector,
// so a missing list and an empty one compare alike.
std::vector<NodeRef*> Links(const NodeRefPList* list) {
    std::vector<NodeRef*> links;
    if (list)
        for (NodeRefPEntry* e = list->First(); e; e = e->Next()) links.push_back(e->GetItem());
    return links;
}

// Returns the sequence's own slots, not the nodes in them. Comparing this with Links therefore
// checks that a parameter list points at the very slots of the sequence, in the same order; a copy
// with equal names would fail.
std::vector<NodeRef*> Slots(const CSequence* sequence) {
    std::vector<NodeRef*> slots;
    for (NodeRef* s = sequence->First(); s; s = s->Next()) slots.push_back(s);
    return slots;
}

CSequence* TwoDeclares() {
    auto* sequence = new CSequence(new CpliVarDeclare(String("A")));
    sequence->AddNext(new CpliVarDeclare(String("B")));
    return sequence;
}

// Either attribute leads to a structure constructor, so the content tells them apart: with the
// structure attribute present the LIKE reference is left out and an empty field list is made,
// while LIKE alone keeps its reference and keyword.
TEST_F(PliParseConstructors, StructureLevelComesBeforeLike) {
    PliAttr* set = Written({synm_structure_declaration, aLIKE});
    set->SetLike(new CpliExpr());
    auto* structure = set->MakeConstructor();
    ASSERT_TRUE(IsExactly<CpliStructureConstructor>(structure));
    auto* s = static_cast<CpliStructureConstructor*>(structure);
    EXPECT_EQ(s->GetLike(), nullptr);
    ASSERT_NE(s->GetFields(), nullptr);
    EXPECT_TRUE(s->GetFields()->IsEmpty());

    PliAttr* like = Written({aLIKE});
    auto* reference = new CpliExpr();
    like->SetLike(reference);
    auto* l = static_cast<CpliStructureConstructor*>(like->MakeConstructor());
    ASSERT_TRUE(IsExactly<CpliStructureConstructor>(l));
    EXPECT_EQ(l->GetLike(), reference);
    EXPECT_TRUE(l->KeyLike.Present());
}

TEST_F(PliParseConstructors, CharacterLengthGoesToTheStringConstructor) {
    PliAttr* set = Written({aCHARACTER, aBOUND});
    auto* bound = new CpliBound();
    set->SetCharacterBound(bound);
    auto* string = set->MakeConstructor();
    ASSERT_TRUE(IsExactly<CpliStringConstructor>(string));
    auto* s = static_cast<CpliStringConstructor*>(string);
    EXPECT_EQ(s->GetBound(), bound);
    EXPECT_TRUE(IsExactly<CpliString>(s->GetType()));
}

// DATE changes the shape even though a character bound is set: the result is a simple constructor
// of type CpliDate, and the character type sits one step deeper, in the date's Type.
TEST_F(PliParseConstructors, DatedCharacterIsASimpleConstructor) {
    PliAttr* set = Written({aCHARACTER, aDATE, aBOUND});
    set->SetCharacterBound(new CpliBound());
    auto* simple = set->MakeConstructor();
    ASSERT_TRUE(IsExactly<CpliSimpleConstructor>(simple));
    auto* date = static_cast<CpliSimpleConstructor*>(simple)->GetType();
    ASSERT_TRUE(IsExactly<CpliDate>(date));
    EXPECT_TRUE(IsExactly<CpliString>(static_cast<CpliDate*>(date)->Type.Get()));
}

// The result has two layers, an array constructor with the dimensions and an item constructor for
// FIXED. The initial values belong to the outer layer alone, so the item's own must be null.
TEST_F(PliParseConstructors, DimensionsWrapAndCarryTheInitialValues) {
    PliAttr* set = Written({synm_dimension_attribute, aFIXED, aINITIAL});
    auto* dims = new CSequence();
    auto* initial = new CSequence();
    set->SetDims(dims);
    set->SetInitial(initial);
    auto* array = set->MakeConstructor();
    ASSERT_TRUE(IsExactly<CpliArrayConstructor>(array));
    auto* a = static_cast<CpliArrayConstructor*>(array);
    EXPECT_EQ(a->GetDimensions(), dims);
    EXPECT_EQ(a->GetInitial(), initial);
    // WrittenKey counts from zero in the order passed to Written, so index 2 is INITIAL here.
    EXPECT_EQ(a->GetKeyInitial().Id(), WrittenKey(2).Id());
    ASSERT_TRUE(IsExactly<CpliSimpleConstructor>(a->GetItem()));
    EXPECT_EQ(a->GetItem()->GetInitial(), nullptr);
    EXPECT_TRUE(IsExactly<CpliArithmetic>(static_cast<CpliSimpleConstructor*>(a->GetItem())->GetType()));
}

TEST_F(PliParseConstructors, InitialCallAndInitialTo) {
    PliAttr* set = Written({aCHARACTER, aINITIAL, aINITIAL_CALL, aINITIAL_TO});
    auto* call = new CpliCall();
    set->SetInitialCall(call);
    // The attribute set and the constructor each have their own enum for this, so the check below
    // shows that iVARYING of one arrives as iVARYING of the other.
    set->Setinitialto(CpliAttrBase::iVARYING);
    CpliConstructor* c = set->MakeConstructor();
    EXPECT_EQ(c->GetInitialCall(), call);
    EXPECT_EQ(c->GetKeyInitial().Id(), WrittenKey(2).Id());  // INITIAL CALL replaces INITIAL's keyword
    EXPECT_EQ(c->initialto, CpliConstructor::iVARYING);

    PliAttr* none = Written({aCHARACTER, aINITIAL_TO});  // set value iNONE: unchanged
    EXPECT_EQ(none->MakeConstructor()->initialto, CpliConstructor::iNONE);
}

// The native flag is true just for a written NATIVE. No attribute and NONNATIVE both give false,
// and the keyword tells them apart: it is present in the last two cases, whose lists hold two
// attributes.
TEST_F(PliParseConstructors, AreaFollowsNativeItself) {
    const std::pair<std::vector<Attr>, bool> cases[] = {
        {{aAREA}, false}, {{aAREA, aNATIVE}, true}, {{aAREA, aNONNATIVE}, false}};
    for (const auto& [attrs, native] : cases) {
        PliAttr* set = Written(attrs);
        auto* bound = new CpliBound();
        set->SetAreaBound(bound);
        auto* area = static_cast<CpliAreaConstructor*>(set->MakeConstructor());
        ASSERT_TRUE(IsExactly<CpliAreaConstructor>(area));
        EXPECT_EQ(area->native, native);
        EXPECT_EQ(area->GetBound(), bound);
        EXPECT_TRUE(area->KeyArea.Present());
        EXPECT_EQ(area->GetKeyNative().Present(), attrs.size() > 1);
    }
}

struct EntryCase {
    std::vector<Attr> attrs;
    Entry::Caller caller;
    Entry::Linkage linkage;
};

// Caller and linkage are chosen separately, so a row may set either, both or neither. The last row
// shows that written order does not decide between two linkages: FASTCALL16 is listed first, yet
// CDECL16 is expected.
TEST_F(PliParseConstructors, EntryCallerAndLinkage) {
    // Without an option the field keeps the node's zero start.
    const EntryCase cases[] = {
        {{aENTRY}, Entry::cASSEMBLER, Entry::lCDECL},
        {{aENTRY, aCOBOL}, Entry::cCOBOL, Entry::lCDECL},
        {{aENTRY, aRPG, aSTDCALL}, Entry::cRPG, Entry::lSTDCALL},
        {{aENTRY, aFORTRAN, aPASCAL16}, Entry::cFORTRAN, Entry::lPASCAL16},
        {{aENTRY, aSYSTEM}, Entry::cASSEMBLER, Entry::lSYSTEM},
        {{aENTRY, aLINKAGE, aSYSTEM_LINKAGE}, Entry::cASSEMBLER, Entry::lSYSTEM},  // LINKAGE(SYSTEM)
        {{aENTRY, aLINKAGE, aOPTLINK}, Entry::cASSEMBLER, Entry::lOPTLINK},
        {{aENTRY, aFASTCALL16, aCDECL16}, Entry::cASSEMBLER, Entry::lCDECL16},  // first match
    };
    for (const EntryCase& c : cases) {
        auto* entry = static_cast<Entry*>(Written(c.attrs)->MakeConstructor());
        ASSERT_TRUE(IsExactly<Entry>(entry));
        EXPECT_EQ(entry->caller, c.caller) << c.attrs.size();
        EXPECT_EQ(entry->linkage, c.linkage) << c.attrs.size();
    }
}

TEST_F(PliParseConstructors, EntryFlagsAndKeywords) {
    auto* byOption = static_cast<Entry*>(Written({aENTRY, aOPTIONS, aBYADDR_OPTION})->MakeConstructor());
    EXPECT_TRUE(byOption->ByAddr);  // OPTIONS(BYADDR) passes by address too
    EXPECT_TRUE(byOption->GetKeyByAddr().Present());
    auto* byValue = static_cast<Entry*>(Written({aENTRY, aOPTIONS, aBYVALUE_OPTION})->MakeConstructor());
    // Both options leave their keyword in the same field, so its presence does not tell how
    // arguments are passed; ByAddr does.
    EXPECT_FALSE(byValue->ByAddr);
    EXPECT_TRUE(byValue->GetKeyByAddr().Present());

    PliAttr* set = Written({aENTRY, aBYADDR, aFETCHABLE, aRETCODE, aDESCRIPTOR, aIRREDUCIBLE,
                            aINTER, aRETURNS, aLINKAGE, aCOBOL});
    auto* entry = static_cast<Entry*>(set->MakeConstructor());
    EXPECT_TRUE(entry->ByAddr);
    EXPECT_FALSE(entry->GetKeyByAddr().Present());  // BYADDR itself is no OPTIONS keyword
    EXPECT_TRUE(entry->Fetchable && entry->Retcode && entry->Descriptor && entry->Inter);
    // IRREDUCIBLE clears the flag, yet its keyword is kept under the reducible key, which the loop
    // below expects to be present.
    EXPECT_FALSE(entry->Reducible);
    const KeyLex* written[] = {&entry->KeyEntry,           &entry->GetKeyFetchable(), &entry->GetKeyRetcode(),
                               &entry->GetKeyDescriptor(), &entry->GetKeyReducible(), &entry->GetKeyInter(),
                               &entry->KeyReturns,         &entry->GetKeyLinkage(),   &entry->GetKeyCaller()};
    for (const KeyLex* key : written)
        EXPECT_TRUE(key->Present());
}

// Pointer equality is what counts here: the constructor refers to the same sequences and
// declaration that were set, so a later change to one of them shows through the entry too.
// Parameters is a second view of params, linking to its slots.
TEST_F(PliParseConstructors, EntryPartsAreShared) {
    PliAttr* set = Written({aENTRY, aRETURNS, aNOMAP});
    CSequence* params = TwoDeclares();
    auto* returns = new CpliVarDeclare(String(""));
    auto* nomap = new CSequence();
    set->SetParams(params);
    set->SetReturns(returns);
    set->SetNomap(nomap);
    auto* entry = static_cast<Entry*>(set->MakeConstructor());
    EXPECT_EQ(entry->GetSubDeclares(), params);
    EXPECT_EQ(entry->GetReturns(), returns);
    EXPECT_EQ(entry->GetNomap(), nomap);
    EXPECT_EQ(Links(entry->Parameters), Slots(params));
}

TEST_F(PliParseConstructors, GenericAndWhenLists) {
    CSequence* generic = TwoDeclares();
    CSequence* when = TwoDeclares();

    PliAttr* onlyGeneric = Written({aGENERIC});
    onlyGeneric->SetGenericParams(generic);
    auto* g = static_cast<CpliGenericConstructor*>(onlyGeneric->MakeConstructor());
    ASSERT_TRUE(IsExactly<CpliGenericConstructor>(g));
    EXPECT_EQ(g->GetSubDeclares(), generic);
    EXPECT_EQ(Links(g->Parameters), Slots(generic));

    PliAttr* both = Written({aWHEN});
    both->SetGenericParams(generic);
    both->SetWhenParams(when);
    // With both lists set, WHEN takes the when list as its declarations and leaves Parameters
    // without links, unlike the GENERIC constructor above.
    auto* w = static_cast<CpliWhenConstructor*>(both->MakeConstructor());
    ASSERT_TRUE(IsExactly<CpliWhenConstructor>(w));
    EXPECT_EQ(w->GetSubDeclares(), when);
    EXPECT_TRUE(Links(w->Parameters).empty());
}

// STATIC says how a variable is stored, not what it holds, so there is no type to choose. A
// constructor is still returned, and code that reads its type must allow for null.
TEST_F(PliParseConstructors, WithoutDataAttributesASimpleConstructorWithoutType) {
    auto* simple = Written({aSTATIC})->MakeConstructor();
    ASSERT_TRUE(IsExactly<CpliSimpleConstructor>(simple));
    EXPECT_EQ(static_cast<CpliSimpleConstructor*>(simple)->GetType(), nullptr);
}

}  // namespace
