// The type node built for each combination of data attributes.
#include "AttributeSetTestSupport.h"

#include "VAZ/Nodes/TypeRefPList.h"

namespace {

using PliParseTypeNodes = AttributeSetTest;

// Checks the type node that a set of data attributes produces. A set comes from Written, which
// stands for attributes with source keywords, or from Implied; fields may then be filled in by
// hand, and MakeType turns the set into a node whose class, flags, values and keyword positions
// are compared. The parameterised cases settle only which class is chosen, while the later tests
// cast to that class and look inside it. A case here pairs an attribute list with the mark
// function of the expected class.
struct DomainCase {
    std::vector<Attr> attrs;
    int (*mark)();  // null: no type node
    const char* name;
};

// Cases get no name generator, so test names carry only an index; this output is what tells a
// reader which case failed.
std::ostream& operator<<(std::ostream& out, const DomainCase& c) { return out << c.name; }

class PliParseTypeNodeClass : public AttributeSetTest, public testing::WithParamInterface<DomainCase> {};

// FixedAndCharacter lists CHARACTER first yet expects CpliArithmetic, so the choice must not
// follow the order in which attributes were written. DATE needs a data type to wrap: with
// CHARACTER it gives CpliDate, alone it gives no node.
TEST_P(PliParseTypeNodeClass, DomainChoosesTheClass) {
    const DomainCase& c = GetParam();
    CpliType* type = Written(c.attrs)->MakeType();
    // The return keeps a case without a node away from the dereferences below.
    if (!c.mark) {
        EXPECT_EQ(type, nullptr);
        return;
    }
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Mark(), c.mark());
}

// The trailing arguments become the braced attribute list, so a case can name one attribute or
// several. The mark function is stored uncalled and runs only in the test body.
#define TYPE_CASE(name, cls, ...) DomainCase{{__VA_ARGS__}, &cls::ClassMark, name}
#define NO_TYPE(name, ...) DomainCase{{__VA_ARGS__}, nullptr, name}
INSTANTIATE_TEST_SUITE_P(
    Domains, PliParseTypeNodeClass,
    testing::Values(
        TYPE_CASE("FixedBinary", CpliArithmetic, aFIXED, aBINARY),
        TYPE_CASE("Character", CpliString, aCHARACTER), TYPE_CASE("Bound", CpliString, aBOUND),
        TYPE_CASE("Entry", CpliEntryType, aENTRY), TYPE_CASE("Returns", CpliEntryType, aRETURNS),
        TYPE_CASE("Area", CpliArea, aAREA), TYPE_CASE("Asterisk", CpliAnyType, synm_asterisk_decl),
        TYPE_CASE("Pointer", CpliPointer, aPOINTER), TYPE_CASE("Offset", CpliOffset, aOFFSET),
        TYPE_CASE("File", CpliFile, aFILE), TYPE_CASE("Stream", CpliFile, aSTREAM),
        TYPE_CASE("Format", CpliFormatType, aFORMAT), TYPE_CASE("Label", CpliLabelType, aLABEL),
        TYPE_CASE("Event", CpliEvent, aEVENT), TYPE_CASE("Task", CpliTask, aTASK),
        TYPE_CASE("Condition", CpliConditionType, aCONDITION),
        TYPE_CASE("Structure", CpliStructure, synm_structure_declaration),
        TYPE_CASE("Builtin", CpliBuiltin, aBUILTIN), TYPE_CASE("Ordinal", CpliOrdinalType, aORDINAL),
        TYPE_CASE("Handle", CpliHandleType, aHANDLE),
        TYPE_CASE("DatedCharacter", CpliDate, aCHARACTER, aDATE),
        // The lowest domain wins when a (reported) conflict left two.
        TYPE_CASE("FixedAndCharacter", CpliArithmetic, aCHARACTER, aFIXED),
        NO_TYPE("Generic", aGENERIC), NO_TYPE("When", aWHEN), NO_TYPE("Like", aLIKE),
        NO_TYPE("NoDataAttribute", aSTATIC, aALIGNED), NO_TYPE("DateAlone", aDATE)));
#undef TYPE_CASE
#undef NO_TYPE

// The precision attribute is set directly instead of through Written, which lets the test tell a
// precision value from a precision keyword: 15 arrives in the node while its Precision position
// stays absent.
TEST_F(PliParseTypeNodes, FixedBinaryWithoutModeSignOrMapping) {
    PliAttr* set = Written({aFIXED, aBINARY});
    set->Set(synm_precision_attribute);
    set->precision = 15;
    set->scale = 0;
    // The cast is unchecked and relies on FIXED BINARY giving a CpliArithmetic, which the
    // FixedBinary case above establishes.
    auto* type = static_cast<CpliArithmetic*>(set->MakeType());
    EXPECT_TRUE(type->fixed);
    EXPECT_FALSE(type->decimal);
    EXPECT_FALSE(type->sign);
    EXPECT_TRUE(type->IEEE);
    EXPECT_TRUE(type->native);
    EXPECT_FALSE(type->real);  // follows REAL alone
    EXPECT_EQ(type->precision, 15);
    EXPECT_EQ(type->scale, 0u);
    EXPECT_TRUE(type->Fixed.Present());
    // WrittenKey takes the index in the list given to Written: 0 is FIXED, 1 is BINARY. One
    // keyword slot serves both bases, so the Decimal position is filled even though the decimal
    // flag is false.
    EXPECT_EQ(type->Fixed.Id(), WrittenKey(0).Id());
    EXPECT_EQ(type->Decimal.Id(), WrittenKey(1).Id());  // BINARY's keyword
    EXPECT_FALSE(type->Precision.Present());          // the precision was not written as a keyword
    EXPECT_FALSE(type->GetReal().Present());
}

// Counterpart of the previous test, with the opposite attributes. HEXADEC and NONNATIVE clear
// flags that are true by default, yet their keywords must still be recorded, so a false flag does
// not mean that nothing was written.
TEST_F(PliParseTypeNodes, ArithmeticFlagsFollowTheirAttributes) {
    PliAttr* set = Written({aFLOAT, aDECIMAL, aREAL, aSIGNED, aHEXADEC, aNONNATIVE});
    set->scale = -3;
    auto* type = static_cast<CpliArithmetic*>(set->MakeType());
    EXPECT_FALSE(type->fixed);
    EXPECT_TRUE(type->decimal);
    EXPECT_TRUE(type->real);
    EXPECT_TRUE(type->sign);
    EXPECT_FALSE(type->IEEE);
    EXPECT_FALSE(type->native);
    EXPECT_EQ(int(type->scale), -3);  // the signed scale factor, unchanged
    EXPECT_TRUE(type->GetKeyIEEE().Present());
    EXPECT_TRUE(type->GetKeyNative().Present());
}

// Expected fields of one string node. native is false only where NONNATIVE is listed, so WCHAR
// with NATIVE expects the same value as CHARACTER with neither.
struct StringCase {
    std::vector<Attr> attrs;
    CpliString::Kind kind;
    CpliString::Varying varying;
    bool native;
};

TEST_F(PliParseTypeNodes, StringKindAndVarying) {
    const StringCase cases[] = {
        {{aCHARACTER}, CpliString::CHAR, CpliString::VARYING, true},  // zero: the node's start
        {{aBIT, aNONVARYING}, CpliString::BIT, CpliString::NONVARYING, true},
        {{aGRAPHIC, aVARYINGZ, aNONNATIVE}, CpliString::GRAPHIC, CpliString::VARYINGZ, false},
        {{aWCHAR, aNATIVE}, CpliString::WCHAR, CpliString::VARYING, true},
        // VARYING is tested first when a conflict left it beside NONVARYING.
        {{aCHARACTER, aNONVARYING, aVARYING}, CpliString::CHAR, CpliString::VARYING, true},
    };
    for (const StringCase& c : cases) {
        auto* type = static_cast<CpliString*>(Written(c.attrs)->MakeType());
        EXPECT_EQ(type->kind, c.kind);
        EXPECT_EQ(type->varying, c.varying);
        EXPECT_EQ(type->native, c.native);
        EXPECT_TRUE(type->KeyType.Present());
    }
}

TEST_F(PliParseTypeNodes, NativeFollowsTheAbsenceOfNonnative) {
    for (Attr a : {aAREA, aPOINTER, aOFFSET}) {
        auto* plain = Written({a})->MakeType();
        auto* nonnative = Written({a, aNONNATIVE})->MakeType();
        // Each of the three classes is cast to before its own native member is read. CpliOffset is
        // the fall-through, so another attribute in the loop needs its own branch here, or its
        // node would be read as an offset.
        auto native = [](CpliType* t) {
            if (t->IsKindOf(CpliArea::ClassMark())) return static_cast<CpliArea*>(t)->native;
            if (t->IsKindOf(CpliPointer::ClassMark())) return static_cast<CpliPointer*>(t)->native;
            return static_cast<CpliOffset*>(t)->native;
        };
        EXPECT_TRUE(native(plain)) << AttrRepr(a).ToConstChar();
        EXPECT_FALSE(native(nonnative)) << AttrRepr(a).ToConstChar();
    }
    auto* pointer = static_cast<CpliPointer*>(Written({aPOINTER})->MakeType());
    EXPECT_TRUE(pointer->Pointer.Present());
}

// A keyword position exists only for attributes that were written: FILE from Written has one,
// LABEL from Implied has none. For ORDINAL the type name must be the very expression given to the
// set, compared by pointer.
TEST_F(PliParseTypeNodes, KeywordTypesCarryTheirKeyword) {
    auto* file = static_cast<CpliFile*>(Written({aFILE})->MakeType());
    EXPECT_TRUE(file->File.Present());
    auto* label = static_cast<CpliLabelType*>(Implied({aLABEL})->MakeType());
    EXPECT_FALSE(label->Label.Present());
    PliAttr* ordinal = Written({aORDINAL});
    auto* name = new CpliExpr();
    ordinal->SetOrdinal(name);
    auto* type = static_cast<CpliOrdinalType*>(ordinal->MakeType());
    EXPECT_EQ(type->GetTypeName(), name);
    EXPECT_TRUE(type->KeyOrdinal.Present());
}

// The picture text keeps its quotes on the way from the set to the node. The exact class is
// asserted first because the casts after it are unchecked.
TEST_F(PliParseTypeNodes, PictureCarriesItsKeyword) {
    PliAttr* set = Written({aPICTURE});
    set->Setpicture(String("'99V9'"));
    auto* picture = set->MakeType();
    ASSERT_TRUE(IsExactly<CpliPicture>(picture));
    EXPECT_EQ(Text(static_cast<CpliPicture*>(picture)->Repr), "'99V9'");
    EXPECT_TRUE(static_cast<CpliPicture*>(picture)->Picture.Present());
}

// DATE adds an outer node instead of replacing the data type: the pattern and the DATE keyword sit
// on CpliDate, and its Type leads to the CpliString made for CHARACTER.
TEST_F(PliParseTypeNodes, DateWrapsTheDataType) {
    PliAttr* set = Written({aCHARACTER, aDATE});
    auto* pattern = new CpliExpr();
    set->SetPattern(pattern);
    auto* date = static_cast<CpliDate*>(set->MakeType());
    ASSERT_TRUE(IsExactly<CpliDate>(date));
    EXPECT_EQ(date->GetPattern(), pattern);
    EXPECT_TRUE(date->KeyDate.Present());
    EXPECT_TRUE(IsExactly<CpliString>(date->Type.Get()));
}

TEST_F(PliParseTypeNodes, EntryTypeFromReturnsAndParameters) {
    PliAttr* bare = Written({aENTRY});
    auto* noReturns = static_cast<CpliEntryType*>(bare->MakeType());
    EXPECT_TRUE(noReturns->Returns.IsEmpty());

    CTypeTable table;
    // Registering the type yields the reference a declaration holds; the entry type is later
    // compared against these references, not against the nodes.
    auto typed = [&](CType* type) {
        auto* declare = new CpliVarDeclare(String("P"));
        declare->Type = table.Register(type);
        return declare;
    };
    CpliVarDeclare* returns = typed(new CpliFile());
    CpliVarDeclare* first = typed(new CpliPointer());
    CpliVarDeclare* second = typed(new CpliEvent());
    auto* params = new CSequence(first);
    params->AddNext(new CpliExpr());  // an element without a declaration
    params->AddNext(second);
    // Both ENTRY and RETURNS are given, along with the declarations they need; the bare ENTRY
    // above shows that Returns stays empty otherwise.
    PliAttr* set = Written({aENTRY, aRETURNS});
    set->SetReturns(returns);
    set->SetParams(params);

    auto* type = static_cast<CpliEntryType*>(set->MakeType());
    EXPECT_EQ(type->Returns, returns->Type);
    ASSERT_NE(type->Params, nullptr);
    std::vector<TypeRef> listed;
    for (TypeRefPEntry* e = type->Params->First(); e; e = e->next) listed.push_back(e->GetItem());
    // Added at the head: reverse parameter order.
    ASSERT_EQ(listed.size(), 3u);
    // Parameters pointer, untyped expression, event come back as event, empty, pointer. The
    // untyped element keeps a place with an empty reference, so the positions of its neighbours
    // still match the parameter list.
    EXPECT_EQ(listed[0], second->Type);
    EXPECT_TRUE(listed[1].IsEmpty());
    EXPECT_EQ(listed[2], first->Type);
}

}  // namespace
