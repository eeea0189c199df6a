// ENVIRONMENT, ENTRY, GENERIC, WHEN, RETURNS and OPTIONS read as attribute
// lists from source text: the set's mask, its keyword items in written order,
// the values stored, the messages and the token left for the statement.
#include "AttributeReadTestSupport.h"

#include "PliParse/Declarations/AttributeParsing.h"

#include <algorithm>

using namespace attribute_test;

namespace {

std::string Expression(const CNode* node) {
    if (auto* c = dynamic_cast<const CpliConst*>(node)) return Text(c->Value);
    if (auto* i = dynamic_cast<const CpliIdentifier*>(node)) return Text(i->Repr);
    return node ? "?" : "null";
}

// A completed declaration of a descriptor list: its kind and whether it
// is a parameter.
std::string Declaration(const CNode* node) {
    auto* d = dynamic_cast<const CpliDeclare*>(node);
    if (!d) return "?";
    return std::string(dynamic_cast<const CpliVarDeclare*>(d) ? "var" : "decl") + (d->parameter ? "+param" : "");
}

std::string Declarations(const CSequence* list) {
    std::vector<std::string> parts;
    for (CSeqIterator it(list); it; ++it) parts.push_back(Declaration(*it));
    return "[" + Join(parts, "|") + "]";
}

std::string Nomaps(const CSequence* list) {
    std::vector<std::string> parts;
    for (CSeqIterator it(list); it; ++it) parts.push_back(std::to_string(static_cast<CpliNomap*>(*it)->Index));
    return Join(parts, ",");
}

// What the readers of this file store, in a fixed order.
std::string Values(const PliAttr& set) {
    std::vector<std::string> parts;
    auto expression = [&](const char* name, const CNode* node) {
        if (node) parts.push_back(std::string(name) + "=" + Expression(node));
    };
    expression("keylength", set.GetKeylength());
    expression("keyloc", set.GetKeyloc());
    expression("recsize", set.GetRecsize());
    expression("regional", set.GetRegional());
    if (set.Is(aORGANIZATION)) parts.push_back("organization=" + std::to_string(set.Getorganization()));
    if (set.GetParams()) parts.push_back("params=" + Declarations(set.GetParams()));
    if (set.GetGenericParams()) parts.push_back("generic=" + Declarations(set.GetGenericParams()));
    if (set.GetWhenParams()) parts.push_back("when=" + Declarations(set.GetWhenParams()));
    if (set.GetReturns()) parts.push_back("returns=" + Declaration(set.GetReturns()));
    if (set.GetNomap()) parts.push_back("nomap=" + Nomaps(set.GetNomap()));
    if (set.GetNomapIn()) parts.push_back("nomapin=" + Nomaps(set.GetNomapIn()));
    // Kept option texts, one a line: "|" between them.
    if (std::string kept = set.Getenvironmentoptions().ToConstChar(); !kept.empty()) {
        kept.pop_back();
        std::replace(kept.begin(), kept.end(), '\n', '|');
        parts.push_back("kept=" + kept);
    }
    return Join(parts);
}

struct Case {
    const char* source;  // an attribute list; ";" is appended
    const char* mask;
    const char* items;
    const char* values;
    std::vector<std::string> messages = {};  // "number arg ..."
    const char* rest = ";";
};

class PliParseEntryAttributes : public AttributeReadTest {
protected:
    void Check(const std::vector<Case>& table) {
        for (const Case& c : table) {
            SCOPED_TRACE(c.source);
            PliParser& parser = Feed(std::string(c.source) + ";");
            auto* set = new PliAttr();
            EatAttributeList(parser, *set, false);
            EXPECT_EQ(Mask(*set), c.mask);
            EXPECT_EQ(Items(*set), c.items);
            EXPECT_EQ(Values(*set), c.values);
            EXPECT_EQ(Messages(), c.messages);
            EXPECT_EQ(Rest(), c.rest);
        }
    }
};

}  // namespace

// File options: with or without commas, arguments stored, the ENVIRONMENT
// form of GRAPHIC, the end mark at the keyword; unknown words are kept as
// written with their argument, a keyword that is no file option ends the list.
TEST_F(PliParseEntryAttributes, ReadsEnvironmentOptions) {
    Check({
        {"ENV(CONSECUTIVE RECSIZE(80))", "CONSECUTIVE ENVIRONMENT RECSIZE", "ENVIRONMENT CONSECUTIVE RECSIZE 101",
         "recsize=80"},
        {"ENV()", "ENVIRONMENT", "ENVIRONMENT 101", ""},
        {"ENVIRONMENT(ORGANIZATION(INDEXED), KEYLENGTH(8) KEYLOC(1))", "ENVIRONMENT KEYLENGTH KEYLOC ORGANIZATION",
         "ENVIRONMENT ORGANIZATION KEYLENGTH KEYLOC 101", "keylength=8 keyloc=1 organization=1"},
        {"ENV(REGIONAL(1) VSAM)", "ENVIRONMENT REGIONAL VSAM", "ENVIRONMENT REGIONAL VSAM 101", "regional=1"},
        {"ENV(GRAPHIC)", "ENVIRONMENT 58", "ENVIRONMENT 58 101", ""},
        // Other systems' options are kept as written, each an item of its own (161).
        {"ENV(FB RECSIZE(80))", "ENVIRONMENT RECSIZE", "ENVIRONMENT 161 RECSIZE 101", "recsize=80 kept=FB", {"5832 FB"}},
        {"ENV(BLKSIZE((8)*100) VSAM)", "ENVIRONMENT VSAM", "ENVIRONMENT 161 VSAM 101", "kept=BLKSIZE((8)*100)",
         {"5832 BLKSIZE"}},
        {"ENV(FB PASSWORD('A B') CTLASA)", "CTLASA ENVIRONMENT", "ENVIRONMENT 161 161 CTLASA 101",
         "kept=FB|PASSWORD('A B')", {"5832 FB", "5832 PASSWORD"}},
        // Failures: the option's message, then the list's own at the token
        // read last, and the attribute list ends.
        {"ENV(ORGANIZATION(KEYED))", "ENVIRONMENT ORGANIZATION", "ENVIRONMENT ORGANIZATION", "organization=0",
         {"5716 KEYED", "5725 ENVIRONMENT ("}, ")"},
        {"ENV(VSAM, G) STATIC", "ENVIRONMENT VSAM", "ENVIRONMENT VSAM", "", {"5747 G", "5725 ENVIRONMENT ,"},
         "STATIC"},
        {"ENV(STATIC)", "ENVIRONMENT", "ENVIRONMENT", "", {"5747 STATIC", "5725 ENVIRONMENT ("}},
        {"ENV(REGIONAL 1)", "ENVIRONMENT REGIONAL", "ENVIRONMENT REGIONAL", "",
         {"5723 REGIONAL 1", "5725 ENVIRONMENT ("}},
        {"ENV CONSECUTIVE", "ENVIRONMENT", "ENVIRONMENT", "", {"5723 ENVIRONMENT CONSECUTIVE"}},
    });
}

// An unknown option whose argument runs to the end of input stops there.
TEST_F(PliParseEntryAttributes, UnknownOptionStopsAtTheEndOfInput) {
    PliParser& parser = Feed("ENV(BLKSIZE(800");
    auto* set = new PliAttr();
    EatAttributeList(parser, *set, false);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().front(), "5832 BLKSIZE");
    EXPECT_EQ(parser.Next().kind, ltEOF);
}

// OPTIONS items with their option forms (BYVALUE, TASK, LINKAGE SYSTEM),
// what NOEXECOPS and RETCODE imply, NOMAP lists, and the failures.
TEST_F(PliParseEntryAttributes, ReadsOptions) {
    Check({
        {"OPTIONS(MAIN NOEXECOPS)", "MAIN NOEXECOPS OPTIONS", "OPTIONS MAIN NOEXECOPS 101", ""},
        {"OPTIONS(NOEXECOPS)", "MAIN NOEXECOPS OPTIONS", "OPTIONS NOEXECOPS 101", ""},
        {"OPTIONS(BYVALUE, TASK)", "19 OPTIONS 144", "OPTIONS 19 144 101", ""},
        {"OPTIONS(LINKAGE(SYSTEM) REORDER)", "LINKAGE OPTIONS REORDER 142", "OPTIONS LINKAGE 142 REORDER 101", ""},
        {"OPTIONS()", "OPTIONS", "OPTIONS 101", ""},
        // A return code comes from another language: assembler unless one
        // is named.
        {"OPTIONS(RETCODE)", "ASSEMBLER OPTIONS RETCODE", "OPTIONS RETCODE 101", ""},
        {"OPTIONS(COBOL RETCODE MAIN)", "COBOL MAIN OPTIONS RETCODE", "OPTIONS COBOL RETCODE MAIN 101", ""},
        {"OPTIONS(NOMAP(ARG1, ARG3) NOMAPIN)", "NOMAP NOMAPIN OPTIONS", "OPTIONS NOMAP NOMAPIN 101",
         "nomap=1,3 nomapin="},
        // A wrong word is dropped and the list goes on.
        {"OPTIONS(FOO, MAIN)", "MAIN OPTIONS", "OPTIONS MAIN 101", "", {"5722 FOO"}},
        {"OPTIONS(LINKAGE(FOO), MAIN)", "LINKAGE MAIN OPTIONS", "OPTIONS LINKAGE MAIN 101", "", {"5870 FOO"}},
        // Failures end the attribute list.
        {"OPTIONS MAIN", "OPTIONS", "OPTIONS", "", {"5723 OPTIONS MAIN"}},
        {"OPTIONS(LINKAGE SYSTEM) STATIC", "LINKAGE OPTIONS", "OPTIONS LINKAGE", "", {"5738 LINKAGE SYSTEM"},
         "STATIC"},
        {"OPTIONS(NOMAP(ARG01))", "NOMAP OPTIONS", "OPTIONS NOMAP", "", {"5720 ARG01"}, ")"},
        {"OPTIONS(NOMAP(ARG))", "NOMAP OPTIONS", "OPTIONS NOMAP", "", {"5720 ARG"}, ")"},
        {"OPTIONS(NOMAP(ARG1 ARG2))", "NOMAP OPTIONS", "OPTIONS NOMAP", "", {"5721 ARG2"}, ")"},
        // A list cut short by ";" stops there.
        {"OPTIONS(MAIN", "MAIN OPTIONS", "OPTIONS MAIN", "", {"5739 OPTIONS ;"}},
    });
}

// Descriptor lists: every descriptor is a parameter; structures nest; a
// list or RETURNS that is not closed fails. The returned value's set holds
// the return-value attribute (so a storage class conflicts) and is checked
// as a declaration.
TEST_F(PliParseEntryAttributes, ReadsDescriptorsAndReturns) {
    Check({
        {"ENTRY", "ENTRY", "ENTRY", ""},
        {"ENTRY(FIXED BIN, CHAR(*))", "ENTRY", "ENTRY", "params=[var+param|var+param]"},
        {"ENTRY(1, 2 FIXED, 2 FLOAT)", "ENTRY", "ENTRY", "params=[var+param]"},
        {"ENTRY(FIXED", "ENTRY", "ENTRY", "", {"5718 ;"}, ";"},  // ";" stays for the statement
        {"WHEN(FIXED)", "WHEN", "WHEN", "when=[var+param]"},
        {"ENTRY RETURNS(FIXED BIN(31))", "ENTRY RETURNS", "ENTRY RETURNS", "returns=var"},
        {"RETURNS FIXED", "RETURNS", "RETURNS", "", {"5723 RETURNS FIXED"}},
        {"RETURNS(FIXED, CHAR) STATIC", "RETURNS", "RETURNS", "returns=var", {"5815 RETURNS"}, "STATIC"},
        {"RETURNS(FIXED CHAR)", "RETURNS", "RETURNS", "returns=var", {"5711 FIXED CHARACTER"}},
        {"RETURNS(FIXED STATIC)", "RETURNS", "RETURNS", "returns=var", {"5711 STATIC return value"}},
        {"RETURNS(FIXED STATIC", "RETURNS", "RETURNS", "", {"5725 RETURNS ;"}, ";"},
    });
}
