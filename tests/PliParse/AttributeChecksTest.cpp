// What each statement admits of the attribute vocabulary, read from source
// text: the declaration check, ALLOCATE items, the PRECISION tail of DEFINE
// ORDINAL, the options of ENTRY, PROCEDURE, BEGIN and PACKAGE with the block
// fields they set, and DEFAULT attribute lists with VALUE.
#include "AttributeReadTestSupport.h"
#include "ParseTestSupport.h"

#include "PliParse/Declarations/AttributeParsing.h"

using namespace attribute_test;

namespace {

class PliParseAttributeChecks : public AttributeReadTest {
protected:
    // The attribute list of a declared name, then the declaration check.
    PliAttr& Declare(const std::string& source) {
        PliParser& parser = Feed(source + ";");
        auto* set = new PliAttr();
        EatAttributeList(parser, *set, false);
        CheckDeclareAttributes(*set);
        return *set;
    }

    // One-based line and column of a keyword mark.
    static std::string Place(const KeyLex& key) {
        const Pos at(key.Start());
        return std::to_string(at.Line()) + ":" + std::to_string(at.Column());
    }
};

}  // namespace

// Conflicts are reported once, at the first of a pair, which is dropped
// (both kept and both reported when parsing is relaxed); POSITION needs
// DEFINED, VARIABLE a locator type (dropped without one); IN and SET are
// dropped.
TEST_F(PliParseAttributeChecks, ChecksDeclarations) {
    struct Case {
        const char* source;
        bool relaxed;
        const char* mask;  // after the check
        std::vector<std::string> messages;
    };
    const std::vector<Case> table = {
        {"FIXED CHARACTER", false, "CHARACTER", {"5711 FIXED CHARACTER"}},
        {"FIXED CHARACTER", true, "CHARACTER FIXED", {"5711 FIXED CHARACTER", "5711 CHARACTER FIXED"}},
        {"FIXED FLOAT BINARY DECIMAL", false, "DECIMAL FLOAT", {"5711 FIXED FLOAT", "5711 BINARY DECIMAL"}},
        {"POSITION(2) CHARACTER(5)", false, "11 CHARACTER POSITION", {"5835 POSITION DEFINED"}},
        // Dropped: kept, the declaration had no type.
        {"VARIABLE", false, "", {"5950 VARIABLE ENTRY, FILE LABEL"}},
        {"VARIABLE ENTRY", false, "ENTRY VARIABLE", {}},
        {"IN(A) SET(P)", false, "", {"5828 IN", "5828 SET"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.source);
        PLICfg->SetRelaxedParsing(c.relaxed);
        const PliAttr& set = Declare(c.source);
        EXPECT_EQ(Mask(set), c.mask);
        EXPECT_EQ(Messages(), c.messages);
    }
}

// The declaration messages stand at the keyword they concern.
TEST_F(PliParseAttributeChecks, ReportsDeclarationsAtTheKeyword) {
    Declare("STATIC FIXED CHARACTER POSITION(1)");
    EXPECT_EQ(Places(), (std::vector<std::string>{"5711 1:9", "5835 1:25"}));
}

// An ALLOCATE item admits bounds, lengths, AREA, INITIAL, IN and SET; the
// others are reported (last written first) and kept.
TEST_F(PliParseAttributeChecks, ChecksAllocateItems) {
    struct Case {
        const char* source;
        const char* mask;
        std::vector<std::string> messages;
    };
    const std::vector<Case> table = {
        {"CHARACTER(10) STATIC", "11 CHARACTER STATIC", {"5837 STATIC"}},
        {"(5) IN(A) SET(P)", "35 IN SET", {}},
        {"STATIC CONTROLLED BIT(1)", "BIT 11 CONTROLLED STATIC", {"5837 CONTROLLED", "5837 STATIC"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.source);
        PliParser& parser = Feed(std::string(c.source) + ";");
        PliAttr set;
        CheckAllocateAttributes(parser, set);
        EXPECT_EQ(Mask(set), c.mask);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Rest(), ";");
    }
}

// PRECISION ( n ), SIGNED and UNSIGNED after an ordinal's values, written
// in full; anything else is left for the statement.
TEST_F(PliParseAttributeChecks, ReadsOrdinalPrecision) {
    struct Case {
        const char* source;
        const char* items;  // in source order
        int precision;
        std::vector<std::string> messages;
        const char* rest;
    };
    const std::vector<Case> table = {
        {"PRECISION(8) UNSIGNED", "PRECISION 113 101 UNSIGNED", 8, {}, ";"},
        {"SIGNED PREC(8)", "SIGNED", 0, {}, "PREC"},
        {"UNSIGNED PRECISION(4)", "UNSIGNED PRECISION 113 101", 4, {}, ";"},
        {"PRECISION 8", "PRECISION", 0, {"5738 PRECISION 8"}, ";"},
        {"PRECISION(-7 UNSIGNED", "PRECISION 113", -7, {"5739 PRECISION UNSIGNED"}, ";"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.source);
        PliParser& parser = Feed(std::string(c.source) + ";");
        PliAttr set;
        EatPrecisionAttributes(parser, set);
        EXPECT_EQ(Items(set), c.items);
        EXPECT_EQ(set.precision, c.precision);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Rest(), c.rest);
    }
}

// Each statement reads its own option words and reports the written
// attributes it does not admit, last written first.
TEST_F(PliParseAttributeChecks, ChecksStatementOptions) {
    enum Statement { kEntry, kProcedure, kBegin, kPackage };
    struct Case {
        Statement statement;
        const char* source;
        std::vector<std::string> messages;
        const char* rest = ";";
    };
    const std::vector<Case> table = {
        {kEntry, "RETURNS(FIXED) OPTIONS(REENTRANT ASM) REDUCIBLE", {}},
        {kEntry, "OPTIONS(MAIN FETCHABLE) RECURSIVE", {"5867 FETCHABLE", "5867 MAIN"}, "RECURSIVE"},
        {kProcedure, "OPTIONS(FETCHABLE) RECURSIVE REORDER RETURNS(CHAR(8)) IRREDUCIBLE", {}},
        {kProcedure, "REDUCIBLE IRRED", {}, "IRRED"},  // option words are written in full
        {kProcedure, "ORDER OPTIONS(INTER)", {"5865 INTER"}},
        {kProcedure, "RETURNS FIXED", {"5723 RETURNS FIXED"}},
        {kBegin, "ORDER OPTIONS(INLINE NOCHARGRAPHIC)", {}},
        {kBegin, "OPTIONS(MAIN BYVALUE) REORDER", {"5866 BYVALUE", "5866 MAIN"}},
        {kBegin, "RETURNS(FIXED)", {}, "RETURNS"},
        {kPackage, "EXPORTS(*) RESERVES(A, B) OPTIONS(REENTRANT) REORDER", {}},
        {kPackage, "OPTIONS(INLINE)", {"5868 INLINE"}},
        {kPackage, "EXPORTS A", {"5738 EXPORTS A"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.source);
        PliParser& parser = Feed(std::string(c.source) + ";");
        PliAttr set;
        switch (c.statement) {
        case kEntry: CheckEntryStatementAttributes(parser, set); break;
        case kProcedure: CheckProcedureAttributes(parser, set, nullptr, new CpliProcedure()); break;
        case kBegin: CheckBeginOptions(parser, new CpliBlock()); break;
        case kPackage: CheckPackageOptions(parser, new CpliPackage()); break;
        }
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Rest(), c.rest);
    }
}

// PROCEDURE: RECURSIVE, MAIN and REORDER reach the procedure with their
// keyword marks; options not written leave their marks unset.
TEST_F(PliParseAttributeChecks, StoresProcedureOptions) {
    PliParser& parser = Feed("OPTIONS(MAIN) RECURSIVE REORDER;");
    PliAttr set;
    auto* procedure = new CpliProcedure();
    CheckProcedureAttributes(parser, set, nullptr, procedure);
    EXPECT_TRUE(procedure->Recursive);
    EXPECT_TRUE(procedure->Main);
    EXPECT_FALSE(procedure->Order);
    EXPECT_FALSE(procedure->Noexecops);
    EXPECT_EQ(Place(procedure->KeyMain), "1:10");
    EXPECT_EQ(Place(procedure->GetKeyRecursive()), "1:16");
    EXPECT_EQ(Place(procedure->GetKeyOrder()), "1:26");
    EXPECT_FALSE(procedure->GetKeyNoexecops().Present());
    EXPECT_FALSE(procedure->GetKeyInline().Present());
    EXPECT_EQ(Mask(set), "MAIN OPTIONS REORDER");
}

// BEGIN: the block options replace the node's defaults; without options
// ORDER is off and no mark is set.
TEST_F(PliParseAttributeChecks, StoresBeginOptions) {
    struct Case {
        const char* source;
        bool order, inline_, chargraphic;
        bool orderMark, inlineMark, chargraphicMark;
    };
    const std::vector<Case> table = {
        {";", false, false, false, false, false, false},
        {"ORDER OPTIONS(INLINE CHARGRAPHIC);", true, true, true, true, true, true},
        {"OPTIONS(NOINLINE) REORDER;", false, false, false, true, true, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.source);
        PliParser& parser = Feed(c.source);
        auto* block = new CpliBlock();
        CheckBeginOptions(parser, block);
        EXPECT_EQ(block->Order, c.order);
        EXPECT_EQ(block->Inline, c.inline_);
        EXPECT_EQ(block->Chargraphic, c.chargraphic);
        EXPECT_EQ(block->GetKeyOrder().Present(), c.orderMark);
        EXPECT_EQ(block->GetKeyInline().Present(), c.inlineMark);
        EXPECT_EQ(block->GetKeyChargraphic().Present(), c.chargraphicMark);
    }
}

// PACKAGE: EXPORTS(*) keeps one asterisk, RESERVES the names; REENTRANT
// reaches the package.
TEST_F(PliParseAttributeChecks, StoresPackageOptions) {
    PliParser& parser = Feed("EXPORTS(*) RESERVES(A, B) OPTIONS(REENTRANT);");
    auto* package = new CpliPackage();
    CheckPackageOptions(parser, package);
    ASSERT_NE(package->GetExports(), nullptr);
    ASSERT_EQ(package->GetExports()->Count(), 1);
    EXPECT_TRUE(package->GetExports()->First()->Get()->IsKindOf(CpliAsterisk::ClassMark()));
    std::vector<std::string> reserved;
    for (CSeqIterator it(package->GetReserves()); it; ++it)
        reserved.push_back(Text(static_cast<CpliIdentifier*>(*it)->Repr));
    EXPECT_EQ(reserved, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Place(package->KeyExports), "1:2");
    EXPECT_EQ(Place(package->KeyReserves), "1:13");
    EXPECT_TRUE(package->Reentrant);
    EXPECT_TRUE(package->KeyReentrant.Present());
    EXPECT_TRUE(Messages().empty());
}

// A DEFAULT list gives no sizes, entry options, SYSTEM, IN or SET outside
// VALUE; a VALUE item gives sizes. Each VALUE item is a set of its own.
TEST_F(PliParseAttributeChecks, ChecksDefaultAttributes) {
    struct Case {
        const char* source;
        const char* mask;
        const char* values;  // each VALUE item: mask;precision,scale
        std::vector<std::string> messages;
        const char* rest = ";";
    };
    const std::vector<Case> table = {
        {"FIXED(5) OPTIONS(ASM)", "ASSEMBLER FIXED OPTIONS 113", "",
         {"5701 precision attribute", "5701 OPTIONS", "5701 ASSEMBLER"}},
        {"CHAR(8) SYSTEM", "11 CHARACTER SYSTEM", "", {"5701 length", "5701 SYSTEM"}},
        {"VALUE(FIXED DECIMAL(7,2)) STATIC", "STATIC VALUE", "DECIMAL FIXED 113 132;7,2", {}},
        {"VALUE(FIXED BIN(15), CHAR(8))", "VALUE", "BINARY FIXED 113;15,0 | 11 CHARACTER;0,0", {}},
        {"VALUE(FIXED OPTIONS(ASM))", "VALUE", "ASSEMBLER FIXED OPTIONS;0,0", {"5829 OPTIONS", "5829 ASSEMBLER"}},
        {"VALUE FIXED", "", "", {"5723 VALUE FIXED"}},
        {"VALUE(FIXED DECIMAL(5)", "", "DECIMAL FIXED 113;5,0", {"5725 VALUE ;"}, ";"},  // ";" stays
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.source);
        PliParser& parser = Feed(std::string(c.source) + ";");
        PliAttr set;
        CheckDefaultAttributes(parser, set);
        EXPECT_EQ(Mask(set), c.mask);
        std::vector<std::string> values;
        for (CSeqIterator it(set.GetValues()); it; ++it) {
            const auto* item = static_cast<const CpliAttrBase*>(*it);
            values.push_back(Mask(*item) + ";" + std::to_string(item->precision) + "," + std::to_string(item->scale));
        }
        EXPECT_EQ(Join(values, " | "), c.values);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Rest(), c.rest);
    }
}

// Whole statements: the checks run where their statements are parsed.
class PliParseAttributeContexts : public ParseTest {};

TEST_F(PliParseAttributeContexts, StatementsCheckTheirAttributes) {
    Parse("P: PROC OPTIONS(MAIN) RECURSIVE;\n"
          "DCL X FIXED CHAR;\n"
          "E: ENTRY OPTIONS(MAIN);\n"
          "BEGIN ORDER;\n"
          "END;\n"
          "END P;\n");
    EXPECT_EQ(messages, (std::vector<std::string>{"5711 2:8", "5867 3:19"}));
    CpliProcedure* procedure = nullptr;
    for (CSeqIterator it(program_->GetProgramBlock()->GetBody()); it && !procedure; ++it)
        procedure = dynamic_cast<CpliProcedure*>(*it);
    ASSERT_NE(procedure, nullptr);
    EXPECT_TRUE(procedure->Main);
    EXPECT_TRUE(procedure->Recursive);
}
