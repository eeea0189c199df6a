// Completing a declared item into its declaration node.
#include "AttributeSetTestSupport.h"

namespace {

using Var = CpliVarDeclare;

// Sets built with Written or Implied go through CompleteDeclareAttributes, and the tests look at
// the node that comes back. Most cases take the path through Done, so the default rules cannot add
// attributes and blur what a case wrote. The two tests that are about the defaults themselves call
// CompleteDeclareAttributes directly.
class PliParseCompletion : public AttributeSetTest {
protected:
    // The rules are applied once per set: a set marked as done keeps its own
    // attributes, so each case sees exactly what it wrote.
    static PliAttr* Done(PliAttr* set) {
        set->defaultsApplied = true;
        return set;
    }
    // The name is fixed to "X", and the kind test checks for that text in Repr.
    static CpliDeclare* Complete(PliAttr* set) {
        return Done(set)->CompleteDeclareAttributes(String("X"), nullptr);
    }
    // Only for sets that must complete to a variable. The EXPECT reports another kind but does not
    // stop the cast, so whatever the caller reads next is meaningful only when the mark matched.
    static Var* CompleteVar(PliAttr* set) {
        CpliDeclare* declare = Complete(set);
        EXPECT_TRUE(IsExactly<Var>(declare));
        return static_cast<Var*>(declare);
    }
};

// Written attributes get both a mask bit and a keyword item, implied ones the mask bit alone. The
// mark is kept as a function pointer because it serves twice: called, it gives the expected class,
// and compared by address, it singles out the TYPE case.
struct KindCase {
    const char* name;
    std::vector<Attr> written;
    std::vector<Attr> implied;
    int (*mark)();
};

// Lets a failing case be reported by its name.
std::ostream& operator<<(std::ostream& out, const KindCase& c) { return out << c.name; }

class PliParseCompletionKind : public PliParseCompletion, public testing::WithParamInterface<KindCase> {};

TEST_P(PliParseCompletionKind, ClassifiesTheItem) {
    const KindCase& c = GetParam();
    PliAttr* set = Written(c.written);
    // Set without PushItem, so the attribute is held but has no keyword. This is all that
    // separates the two LABEL cases: with a keyword item the label is a variable, without one it
    // is a constant.
    for (Attr a : c.implied) set->Set(a);
    CpliDeclare* declare = Complete(set);
    ASSERT_NE(declare, nullptr);
    EXPECT_EQ(declare->Mark(), c.mark());
    EXPECT_EQ(Text(declare->Repr), "X");
    // Every kind but TYPE gets its constructor.
    EXPECT_EQ(declare->GetTypeConstructor() != nullptr, c.mark != &CpliTypeOfDeclare::ClassMark);
}

// The vectors are built through L(...) because commas inside bare braces would split the macro
// arguments, while commas inside parentheses do not.
#define KIND(name, written, implied, cls) KindCase{name, written, implied, &cls::ClassMark}
#define L(...) std::vector<Attr>{__VA_ARGS__}
// Neighbouring rows differ by one attribute to show what tips the choice. ENTRY alone is a control
// declaration, but VARIABLE, STATIC or a place in a structure turns it into a variable. VALUE
// makes FIXED a constant, yet ENTRY with VALUE stays a control declaration. TYPE wins over the
// FIXED and STATIC written beside it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PliParseCompletionKind,
    testing::Values(
        KIND("FixedVariable", L(aFIXED, aBINARY), L(), Var),
        KIND("ValueConstant", L(aFIXED, aVALUE), L(), CpliConstantDeclare),
        KIND("ValueEntryIsControl", L(aENTRY, aVALUE), L(), CpliControlDeclare),
        KIND("EntryConstant", L(aENTRY), L(), CpliControlDeclare),
        KIND("EntryVariable", L(aENTRY, aVARIABLE), L(), Var),
        KIND("StaticEntry", L(aENTRY, aSTATIC), L(), Var),
        KIND("Generic", L(aGENERIC), L(), CpliControlDeclare),
        KIND("Builtin", L(aBUILTIN), L(), CpliControlDeclare),
        KIND("WrittenLabelIsVariable", L(aLABEL), L(), Var),
        KIND("ImpliedLabelIsConstant", L(), L(aLABEL), CpliControlDeclare),
        KIND("Area", L(aAREA), L(), CpliACTDeclare),
        KIND("Condition", L(aCONDITION), L(), CpliACTDeclare),
        KIND("Task", L(aTASK), L(), CpliACTDeclare),
        KIND("File", L(aFILE, aSTREAM), L(), CpliFileDeclare),
        KIND("FileWithInitialIsVariable", L(aFILE, aINITIAL), L(), Var),
        KIND("StructureEntryIsVariable", L(aENTRY), L(synm_structure_declaration), Var),
        KIND("FieldFileIsVariable", L(aFILE), L(synm_field_declaration), Var),
        KIND("TypeWithOthers", L(aTYPE, aFIXED, aSTATIC), L(), CpliTypeOfDeclare)));
#undef KIND
#undef L

// Done is left out on purpose: the flag still being false afterwards shows that a TYPE item is
// completed without running the default rules. The declaration refers to the very set and target
// given here, not to copies.
TEST_F(PliParseCompletion, TypeDeclarationTakesNoDefaults) {
    PliAttr* set = Written({aTYPE, aSTATIC});
    auto* target = new CpliExpr();
    set->SetTypeOf(target);
    auto* declare = static_cast<CpliTypeOfDeclare*>(set->CompleteDeclareAttributes(String("T"), nullptr));
    ASSERT_TRUE(IsExactly<CpliTypeOfDeclare>(declare));
    EXPECT_FALSE(set->defaultsApplied);
    EXPECT_EQ(declare->GetAttrs(), set);
    EXPECT_EQ(declare->GetTypeOf(), target);
    EXPECT_EQ(Text(declare->Repr), "T");
    EXPECT_EQ(declare->GetTypeConstructor(), nullptr);
}

// Starts with the flag unset, so completion runs the rules and then sets it. That flag is what
// keeps a later completion of the same set from applying them again.
TEST_F(PliParseCompletion, DefaultsAreAppliedOnce) {
    PliAttr* set = Written({aFIXED, aBINARY});
    CpliDeclare* declare = set->CompleteDeclareAttributes(String("I"), nullptr);
    EXPECT_TRUE(set->defaultsApplied);
    EXPECT_TRUE(IsExactly<Var>(declare));
}

// The node takes over the same value expression, and its VALUE key is present because the
// attribute was written with a keyword.
TEST_F(PliParseCompletion, ConstantKeepsItsValue) {
    PliAttr* set = Written({aFIXED, aVALUE});
    auto* value = new CpliExpr();
    set->SetValue(value);
    auto* constant = static_cast<CpliConstantDeclare*>(Complete(set));
    EXPECT_EQ(constant->GetValue(), value);
    EXPECT_TRUE(constant->KeyValue.Present());
}

// The file attributes end up in the description node: RECORD becomes the usage and KEYED a flag.
TEST_F(PliParseCompletion, FileDeclarationHasItsDescription) {
    auto* file = static_cast<CpliFileDeclare*>(Complete(Written({aFILE, aRECORD, aKEYED})));
    ASSERT_NE(file->GetDescr(), nullptr);
    EXPECT_EQ(file->GetDescr()->usage, CpliFileDescr::uRECORD);
    EXPECT_TRUE(file->GetDescr()->keyed);
}

// The first attribute also labels the trace, so the list must not be empty.
struct StorageCase {
    std::vector<Attr> attrs;
    Var::StorageType storage;
    Attr keyword;  // aNONE: no storage keyword
};

// BASED wins when DEFINED is held too, and OFFSET wins over a storage class such as STATIC. With
// none of them the variable stays AUTOMATIC and has no storage key.
TEST_F(PliParseCompletion, StorageClassFirstMatchThenOffset) {
    const StorageCase cases[] = {
        {{aAUTOMATIC}, Var::sAUTOMATIC, aAUTOMATIC},
        {{aCONTROLLED}, Var::sCONTROLLED, aCONTROLLED},
        {{aSTATIC}, Var::sSTATIC, aSTATIC},
        {{aBASED}, Var::sBASED, aBASED},
        {{aDEFINED}, Var::sDEFINED, aDEFINED},
        {{aBASED, aDEFINED}, Var::sBASED, aBASED},
        {{aOFFSET, aSTATIC}, Var::sOFFSET, aOFFSET},
        {{aFIXED}, Var::sAUTOMATIC, aNONE},  // the node's start value
    };
    for (const StorageCase& c : cases) {
        PliAttr* set = Written(c.attrs);
        // Every case gets all three sons, whatever its attributes, so the checks below can show
        // that only the son belonging to the chosen storage class reaches the variable. With BASED
        // and DEFINED together, for example, GetDefined() must be null.
        set->SetBased(new CpliExpr());
        set->SetDefined(new CpliDefined());
        set->SetOffsetArea(new CpliExpr());
        Var* var = CompleteVar(set);
        SCOPED_TRACE(Text(AttrRepr(c.attrs[0])));
        EXPECT_EQ(var->storage, c.storage);
        EXPECT_EQ(var->GetKeyStorage().Present(), c.keyword != aNONE);
        if (c.keyword != aNONE) {
            // The id tells which keyword was taken. For OFFSET, STATIC the items have ids 100 and
            // 101, and the variable must carry 100.
            EXPECT_EQ(var->GetKeyStorage().Id(), AttributeKeyLex(*set, _int256_::Bit(c.keyword)).Id());
        }
        EXPECT_EQ(var->GetBased(), c.storage == Var::sBASED ? set->GetBased() : nullptr);
        EXPECT_EQ(var->GetDefined(), c.storage == Var::sDEFINED ? set->GetDefined() : nullptr);
        EXPECT_EQ(var->GetArea(), c.storage == Var::sOFFSET ? set->GetOffsetArea() : nullptr);
    }
}

// The position expression is hung on the DEFINED node, while its keyword is kept on the variable.
TEST_F(PliParseCompletion, DefinedTakesThePosition) {
    PliAttr* set = Written({aCHARACTER, aDEFINED, aPOSITION});
    auto* defined = new CpliDefined();
    auto* position = new CpliExpr();
    set->SetDefined(defined);
    set->SetPosition(position);
    Var* var = CompleteVar(set);
    EXPECT_EQ(var->GetDefined(), defined);
    EXPECT_EQ(defined->GetPosition(), position);
    EXPECT_TRUE(var->GetKeyPosition().Present());
}

struct VarFlagCase {
    std::vector<Attr> attrs;
    bool normal, connected, assignable;
};

// The first row shows the values without any keyword: normal, not connected, assignable. The third
// row writes exactly those values out, so only the keys tell the two apart.
TEST_F(PliParseCompletion, NormalConnectedAssignable) {
    const VarFlagCase cases[] = {
        {{aFIXED}, true, false, true},
        {{aFIXED, aABNORMAL, aCONNECTED, aNONASSIGNABLE}, false, true, false},
        {{aFIXED, aNORMAL, aNONCONNECTED, aASSIGNABLE}, true, false, true},
    };
    for (const VarFlagCase& c : cases) {
        Var* var = CompleteVar(Written(c.attrs));
        EXPECT_EQ(var->normal, c.normal);
        EXPECT_EQ(var->connected, c.connected);
        EXPECT_EQ(var->assignable, c.assignable);
        // Works because each longer row names one attribute from all three pairs. A row with only
        // some of them would need its own expectation per key.
        const bool written = c.attrs.size() > 1;
        EXPECT_EQ(var->GetKeyNormal().Present(), written);
        EXPECT_EQ(var->GetKeyConnected().Present(), written);
        EXPECT_EQ(var->GetKeyAssignable().Present(), written);
    }
}

// ALIGNED and UNALIGNED share one key field, so a present key only says that one of them was
// written; the aligned flag says which. With neither, only the missing key is checked.
TEST_F(PliParseCompletion, AlignmentOfStorageDeclarationsOnly) {
    Var* aligned = CompleteVar(Written({aFIXED, aALIGNED}));
    EXPECT_TRUE(aligned->aligned);
    EXPECT_TRUE(aligned->GetAligned().Present());
    Var* unaligned = CompleteVar(Written({aFIXED, aUNALIGNED}));
    EXPECT_FALSE(unaligned->aligned);
    EXPECT_TRUE(unaligned->GetAligned().Present());
    Var* neither = CompleteVar(Written({aFIXED}));
    EXPECT_FALSE(neither->GetAligned().Present());
}

TEST_F(PliParseCompletion, ScopeAndPassingFlagsWithKeywords) {
    PliAttr* set = Written({aFIXED, aINTERNAL, aRESERVED, aIMPORTED, aLIST, aOPTIONAL, aUNION,
                            aPARAMETER, aBYVALUE, aEXTERNAL_NAME});
    set->Setexternalname(String("ext_x"));
    CpliDeclare* d = Complete(set);
    EXPECT_FALSE(d->external);  // the named constructor's EXTERNAL is replaced
    EXPECT_TRUE(d->reserved && d->imported && d->list && d->optional && d->isunion &&
                d->parameter && d->byvalue);
    EXPECT_EQ(Text(d->GetExternalName()), "ext_x");
    // The scope key is present although external is false, so a present key must not be read as
    // the flag being on.
    for (const KeyLex* key : {&d->GetKeyExternal(), &d->GetKeyReserved(), &d->GetKeyImported(),
                              &d->GetKeyList(), &d->GetKeyOptional(), &d->GetKeyUnion(),
                              &d->GetKeyParameter(), &d->GetKeyByValue(), &d->GetKeyExternalName()})
        EXPECT_TRUE(key->Present());

    // ENTRY without VARIABLE completes to a control declaration, so this also shows the common
    // flags being filled on a node that is not a variable.
    CpliDeclare* plain = Complete(Written({aENTRY, aEXTERNAL}));
    EXPECT_TRUE(plain->external);
    EXPECT_FALSE(plain->byvalue);
    EXPECT_FALSE(plain->GetKeyParameter().Present());
}

}  // namespace
