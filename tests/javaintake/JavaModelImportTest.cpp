// The import of a verified Java source's parse tree: its types, members,
// calls and decisions as records of the source, the names kept apart by
// letter case, long signatures shortened.
#include "JavaIntakeTestKit.h"

#include "services/javaintake/JavaImport.h"
#include "services/javaintake/JavaModelImport.h"
#include "services/javaintake/JavaRegistration.h"
#include "services/javaintake/Verify.h"
#include "workspace/Options.h"

#include <algorithm>

namespace javaintake_test {
namespace {

using namespace javaintake;

TEST(JavaSignatures, LongSignaturesAreShortenedBelowTheNameLimit) {
    const std::string pkg = "org.example.very.long.package.name.that.goes.on.and.on.";
    std::string params, simple;
    for (int i = 0; i < 5; ++i) {
        params += (i ? "," : "") + pkg + "Parameter" + std::to_string(i);
        simple += (i ? ", " : "") + std::string("Parameter") + std::to_string(i);
    }
    // This signature has 396 characters: five parameters of 65 with four commas, and the owner
    // part. Dropping the package names brings it to 70, so the parameter names themselves can stay
    // whole.
    const std::string longOne = pkg + "Owner.call(" + params + ")";
    ASSERT_GE(longOne.size(), 220u);
    std::string many;
    for (int i = 0; i < 40; ++i) many += pkg + "Parameter,";
    // Here dropping the packages is not enough, as 40 times "Parameter, " alone is 440 characters.
    // The parameter names are therefore also cut to three letters, which gives 11 + 40 * 5 + 4 =
    // 215, below 220. "int" has three letters and stays as it is.
    const std::string veryLong = "Owner.call(" + many + "int)";

    EXPECT_EQ(ShortenSignature("com.acme.Foo.bar(int)"), "com.acme.Foo.bar(int)");
    EXPECT_EQ(ShortenSignature(longOne), "Owner.call(" + simple + ")");
    std::string three;
    for (int i = 0; i < 40; ++i) three += "Par, ";
    EXPECT_EQ(ShortenSignature(veryLong), "Owner.call(" + three + "int)");
    // There is no package to drop and the one parameter is already short, so the name cannot get
    // below the limit and is refused.
    const std::string unqualified = std::string(230, 'x') + "(int)";
    EXPECT_THROW(ShortenSignature(unqualified), ModelImportError);
    EXPECT_THROW(ShortenSignature("no.parenthesis"), ModelImportError);
}

TEST(JavaSignatures, CaseTwinsArePrefixedByTheirCharacterSum) {
    // The prefix is the sum of the character codes: 97 + 98 + 99 = 294 for "abc". Capitals have
    // other codes than small letters, so "com.acme.FOO" gets a sum of its own, 1045.
    EXPECT_EQ(PrefixCharSum("abc"), "294abc");
    EXPECT_EQ(PrefixCharSum("com.acme.FOO"), "1045com.acme.FOO");
    EXPECT_THROW(PrefixCharSum(std::string(400, 'z')), ModelImportError);
}

TEST(JavaSignatures, LikeComparison) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // In a pattern "*" stands for any run of characters, also an empty one, "?" for one character,
    // "#" for one digit, and brackets for one character of a set, or outside it after "!". So
    // "a*b*c*" fits "abc" with three empty runs, but not "ab", where the c is missing.
    const Case cases[] = {
        {"com.acme.Bar.run(int)", "com.acme.Bar.run*", true},
        {"com.acme.Bar.run(int)", "com.acme.bar.run*", false},  // letter case counts
        {"com.acme.Bar.run(int)", "com.acme.Ba?.run(*", true},
        {"com.acme.Bar2.x()", "com.acme.Bar#.*", true},
        {"com.acme.BarX.x()", "com.acme.Bar#.*", false},
        {"com.acme.Bar.x()", "com.acme.[A-C]ar.*", true},
        {"com.acme.Bar.x()", "com.acme.[!B]ar.*", false},
        {"com.acme.Bar.x()", "*.x()", true},
        {"abc", "a*b*c*", true},
        {"ab", "a*b*c*", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LikeMatch(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;
}

// Starts each test with one registered source, Foo.java, and the metrics fixture loaded. Tests
// hand in a parse tree as text through Verify and read the resulting objects and relations back
// from the repository by name.
class JavaModelImportTest : public JavaWorkspaceTest {
protected:
    void SetUp() override {
        JavaWorkspaceTest::SetUp();
        foo = AddJavaSource("Foo.java", "package com.acme;\npublic class Foo {}\n");
        JavaImport import;
        QString id = QString::fromStdString(foo);
        // Registration has to come before a verify. The source is added as "Foo.java", and the
        // tests find it afterwards as "com.acme.Foo.java".
        ASSERT_TRUE(import.OnObjectRegister(frontEnd, id));
        ASSERT_TRUE(metrics.load_file(ZIVO_FIXTURES_DIR "/java/metrics.xml"));
    }
    // Verifies `file` with the unit of a parse-tree text.
    bool Verify(const std::string& file, const std::string& tree, std::string& error) {
        // The node passed on is only a handle into this document, so the document must live until
        // StoreVerifyResults has returned.
        pugi::xml_document document;
        if (!document.load_string(tree.c_str())) return ADD_FAILURE() << "tree", false;
        return StoreVerifyResults(frontEnd, file, {metrics.child("metric-result-set"), document.child("unit"), 1}, error);
    }
    void VerifyFixture() {
        std::string error;
        ASSERT_TRUE(Verify(foo, ReadFile(ZIVO_FIXTURES_DIR "/java/com.acme.Foo.java.xml"), error)) << error;
    }
    std::string Id(const std::string& type, const std::string& name) {
        const auto object = Repository().FindObject(type, name);
        // The found name is compared once more with its letter case, so an object whose name is
        // written differently counts as not found.
        return object && object->name == name ? object->id : std::string("<none>");
    }
    std::vector<std::string> Related(const std::string& type, const std::string& name, const std::string& relation) {
        std::vector<std::string> names;
        for (const ObjectRef& object : Repository().RelatedBy(Id(type, name), relation, true))
            names.push_back(object.name);
        // Sorted, so that the expected lists do not depend on the order in which the repository
        // returns the relations.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Replaces the decision options of the workspace. Two seeds are checked, one for calls and one
    // for creations, and a third is left unchecked to show that it has no effect.
    void SetDecisionOptions(bool enabled) {
        pugi::xml_document& options = frontEnd.WorkspaceOptions()->Document();
        // Every older Source list has to go, otherwise a query could still find the old switch.
        // The node is selected afresh after each removal because the removed one is no longer
        // valid.
        for (pugi::xml_node old = options.select_node("//LIST[@NAME='Source']").node(); old;
             old = options.select_node("//LIST[@NAME='Source']").node())
            old.parent().remove_child(old);
        pugi::xml_document block;
        // The seeds work as beginnings of a signature: "com.acme.Bar.r" finds
        // com.acme.Bar.run(java.util.List). The bracket in the second is a pattern set, so it
        // finds the constructor that takes a java.lang.String but not the one without parameters.
        block.load_string(
            "<LIST NAME='Source'><CASE NAME='JAVAFILE'><BOOL NAME='ENDEC' VALUE='X'/><LIST NAME='SEEDLIST'>"
            "<CASE NAME='Service'><STRINGS><STRING CHECKED='true' VALUE='com.acme.Bar.r'/>"
            "<STRING CHECKED='false' VALUE='com.acme.Baz'/></STRINGS></CASE>"
            "<CASE NAME='Factory'><STRINGS><STRING CHECKED='true' VALUE='com.acme.Bar.Bar(java.lang.[S]'/>"
            "</STRINGS></CASE></LIST></CASE></LIST>");
        block.select_node("//BOOL").node().attribute("VALUE").set_value(enabled ? "true" : "false");
        options.document_element().append_copy(block.document_element());
    }

    std::string foo;
    pugi::xml_document metrics;
};

TEST_F(JavaModelImportTest, TypesMembersAndCallsOfASource) {
    VerifyFixture();
    EXPECT_EQ(Attribute(foo, "ParseStatus"), "1");
    // A nested type is related twice, to the source that defines it and, below, to the class
    // around it.
    EXPECT_EQ(Related("JAVAFILE", "com.acme.Foo.java", "DefinesJavaClass"),
              (std::vector<std::string>{"com.acme.Foo", "com.acme.Foo.Inner", "com.acme.Helper"}));
    EXPECT_EQ(Related("JAVAFILE", "com.acme.Foo.java", "DefinesJavaInterface"),
              std::vector<std::string>{"com.acme.Foo.Listener"});
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "HasJavaClass"), std::vector<std::string>{"com.acme.Foo.Inner"});
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "HasJavaInterface"),
              std::vector<std::string>{"com.acme.Foo.Listener"});

    const std::string type = Id("JAVACLASS", "com.acme.Foo");
    EXPECT_EQ(Attribute(type, "AKA"), "com.acme.Foo");
    EXPECT_EQ(Attribute(type, "Source"), "n/a");
    EXPECT_EQ(Attribute(type, "Sid"), foo);
    EXPECT_EQ(Attribute(type, "ClassName"), "Foo.java");
    EXPECT_EQ(Attribute(type, "ClassPath"), "Sources/JavaFile/com/acme");
    EXPECT_EQ(Attribute(type, "Modifiers"), "public");
    // A nested class has the folder of its source as its path, without a step for the outer class.
    EXPECT_EQ(Attribute(Id("JAVACLASS", "com.acme.Foo.Inner"), "ClassPath"), "Sources/JavaFile/com/acme");

    // The private check() is no object; its call into another class is kept.
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "HasMethod"),
              std::vector<std::string>{"com.acme.Foo.bar(java.lang.String,int)"});
    EXPECT_EQ(Id("METHOD", "com.acme.Foo.check()"), "<none>");
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "InvokesMethod"),
              (std::vector<std::string>{"com.acme.Bar.run(java.util.List)", "com.acme.Baz.go()"}));
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Helper", "InvokesMethod"), std::vector<std::string>{});
    EXPECT_EQ(Related("JAVAINTERFACE", "com.acme.Foo.Listener", "InterfaceHasMethod"),
              std::vector<std::string>{"com.acme.Foo.Listener.heard(com.acme.Bar)"});

    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "HasConstructor"), std::vector<std::string>{"com.acme.Foo.Foo(int)"});
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "CallsConstructor"), std::vector<std::string>{"com.acme.Bar.Bar()"});
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo.Inner", "CallsConstructor"),
              std::vector<std::string>{"com.acme.Bar.Bar(java.lang.String)"});
    const std::string declared = Id("METHOD", "com.acme.Foo.bar(java.lang.String,int)");
    // "n/a" in CWID marks a member whose declaration is known. A member known only from a call has
    // no CWID.
    EXPECT_EQ(Attribute(declared, "CWID"), "n/a");
    EXPECT_EQ(Attribute(declared, "Sid"), foo);
    EXPECT_EQ(Attribute(declared, "Modifiers"), "public static");
    EXPECT_EQ(Attribute(Id("CONSTRUCTOR", "com.acme.Foo.Foo(int)"), "CWID"), "n/a");
    // Bar's class is not known yet: its constructor stays an open reference.
    EXPECT_EQ(Attribute(Id("CONSTRUCTOR", "com.acme.Bar.Bar()"), "CWID"), "<unset>");
    // The same tree does give this decision once the options ask for it, so the absence here comes
    // from the options.
    EXPECT_EQ(Id("DECISION", "com.acme.Foo.0.42.17"), "<none>");
}

TEST_F(JavaModelImportTest, AClassVerifiedLaterClosesTheOpenConstructorReferences) {
    VerifyFixture();
    const std::string bar = AddJavaSource("Bar.java", "package com.acme;\nclass Bar {}\n");
    JavaImport import;
    QString id = QString::fromStdString(bar);
    ASSERT_TRUE(import.OnObjectRegister(frontEnd, id));
    std::string error;
    // The unit of Bar lists no constructor at all. That the class is now known is enough to close
    // both references that the verify of Foo left open.
    ASSERT_TRUE(Verify(bar, "<unit name='com.acme.Bar.java'><class name='com.acme.Bar'/></unit>", error)) << error;
    EXPECT_EQ(Attribute(Id("CONSTRUCTOR", "com.acme.Bar.Bar()"), "CWID"), "n/a");
    EXPECT_EQ(Attribute(Id("CONSTRUCTOR", "com.acme.Bar.Bar(java.lang.String)"), "CWID"), "n/a");
}

TEST_F(JavaModelImportTest, NamesThatDifferOnlyInCaseAreKeptApart) {
    std::string error;
    ASSERT_TRUE(Verify(foo,
                       "<unit name='com.acme.Foo.java'><class name='com.acme.Foo'/>"
                       "<class name='com.acme.FOO' modifiers='final'/></unit>",
                       error))
        << error;
    // The first spelling keeps its plain name and the second gets the character sum in front, here
    // "1045com.acme.FOO". The spelling in the source is kept in AKA, so readers should take the
    // name from there.
    const std::string twin = Id("JAVACLASS", PrefixCharSum("com.acme.FOO"));
    EXPECT_EQ(Attribute(twin, "AKA"), "com.acme.FOO");
    EXPECT_EQ(Attribute(twin, "Modifiers"), "final");
    EXPECT_EQ(Attribute(Id("JAVACLASS", "com.acme.Foo"), "AKA"), "com.acme.Foo");
    // A second verify gives the same names, not new ones.
    ASSERT_TRUE(Verify(foo,
                       "<unit name='com.acme.Foo.java'><class name='com.acme.Foo'/>"
                       "<class name='com.acme.FOO' modifiers='final'/></unit>",
                       error))
        << error;
    // Two classes after two verifies: a twin that was prefixed again or added anew would raise the
    // count.
    EXPECT_EQ(Repository().CountObjects("JAVACLASS"), 2);
}

TEST_F(JavaModelImportTest, DecisionsAtTheCallsTheOptionsName) {
    // Row 42 has two records on purpose. The decision below gets X42, so the first record of a row
    // wins.
    WriteFile(workspace / "Extracts/Program/JAVAFILE/com.acme.Foo.java.cw.ctb", "41 X41\n42 X42\n42 X42b\n");
    // The table and the seeds are both in place for this run, so only the switch can be what keeps
    // decisions from being made.
    SetDecisionOptions(false);
    VerifyFixture();
    EXPECT_EQ(Repository().CountObjects("DECISION"), 0);

    SetDecisionOptions(true);
    VerifyFixture();
    // A decision is named by its class, a 0, and the row and column of the call, here row 42 and
    // column 17. The name has to be unique per call, since one class can call the same method many
    // times.
    const std::string invoked = Id("DECISION", "com.acme.Foo.0.42.17");
    EXPECT_EQ(Attribute(invoked, "AKA"), "Decision Foo->com.acme.Bar.run(java.util.List)");
    EXPECT_EQ(Attribute(invoked, "DecisionType"), "Service");
    EXPECT_EQ(Attribute(invoked, "Sid"), foo);
    EXPECT_EQ(Attribute(invoked, "CWID"), "X42");
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo", "InvokesDecision"), std::vector<std::string>{"com.acme.Foo.0.42.17"});
    // The creation in the nested class, with no cross-reference record at its row.
    const std::string made = Id("DECISION", "com.acme.Foo.Inner.0.60.13");
    EXPECT_EQ(Attribute(made, "DecisionType"), "Factory");
    EXPECT_EQ(Attribute(made, "CWID"), "<unset>");
    EXPECT_EQ(Related("JAVACLASS", "com.acme.Foo.Inner", "ConstructsDecision"),
              std::vector<std::string>{"com.acme.Foo.Inner.0.60.13"});
    EXPECT_EQ(Repository().CountObjects("DECISION"), 2);  // the unchecked seed makes none
}

// The real run writes each source's cross-reference table (a record per line
// that holds calls), so a decision at a seed call carries the id of its line.
TEST_F(JavaModelImportTest, TheRealRunGivesADecisionTheIdOfItsCallLine) {
    const std::string jdk = "/usr/lib/jvm/java-17-openjdk-amd64";
    if (!fs::exists(jdk + "/bin/javac")) GTEST_SKIP() << "no JDK 17 at " << jdk << " (scripts/setup.sh installs it)";
    OptionsDocument user;
    std::string error;
    ASSERT_TRUE(user.Load(ZIVO_DATA_DIR "/options/Options.User.xml", error)) << error;
    // The run takes its JDK from the user options, so the path is put there before the verifier
    // starts.
    user.Select("//CASE[@NAME='Environment']/FILE").attribute("VALUE").set_value(jdk.c_str());
    frontEnd.SetUserOptions(&user);
    SetDecisionOptions(true);
    const fs::path table = workspace / "Extracts/Program/JAVAFILE/com.acme.Foo.java.cw.ctb";
    WriteFile(table, "8 STALE\n");  // a table of an earlier text goes with the next run
    // Bar is declared in the same source, so the compiler can resolve both seed calls without a
    // class path entry. The blank line before bar.run is needed too: it makes row numbers and
    // record numbers drift apart.
    WriteFile(workspace / Attribute(foo, "Source"), R"(package com.acme;

public class Foo {
    void go() {
        Bar bar = new Bar("x");
        System.out.println(bar);

        bar.run(java.util.List.of());
    }
}

class Bar {
    Bar(String name) {}
    void run(java.util.List<?> items) {}
}
)");
    frontEnd.SetSelectedObjects({foo});
    JavaVerify verifier;
    ASSERT_EQ(verifier.VerifySource(frontEnd, foo), java_verify::kVerified) << ReadFile(workspace / "Temp" / "VerifyJava.log");
    // The front end was given the address of a local variable, which has to be withdrawn before
    // this function ends.
    frontEnd.SetUserOptions(nullptr);
    // Rows 5, 6 and 8 hold calls and are numbered in order; the empty row 7 gets no record and
    // uses up no number. The STALE record is gone, though it was for a row that has a call again.
    EXPECT_EQ(ReadFile(table), "5 00000001\n6 00000002\n8 00000003\n");
    // Column 19 of row 5 is where "new" begins. For the call in row 8 the column is that of the
    // method name: "bar" begins at 9, so "run" is at 13.
    EXPECT_EQ(Attribute(Id("DECISION", "com.acme.Foo.0.5.19"), "CWID"), "00000001");
    EXPECT_EQ(Attribute(Id("DECISION", "com.acme.Foo.0.8.13"), "CWID"), "00000003");
    // The println in row 6 has a record in the table but fits no seed, so it makes no decision.
    EXPECT_EQ(Repository().CountObjects("DECISION"), 2);
}

TEST_F(JavaModelImportTest, AVerifyReplacesTheLastOneAndAnInvalidationRemovesIt) {
    VerifyFixture();
    std::string error;
    // The second tree has only the outer class, so what the first verify stored for the nested
    // class and the method has to disappear.
    ASSERT_TRUE(Verify(foo, "<unit name='com.acme.Foo.java'><class name='com.acme.Foo'/></unit>", error)) << error;
    EXPECT_EQ(Id("JAVACLASS", "com.acme.Foo.Inner"), "<none>");
    EXPECT_EQ(Id("METHOD", "com.acme.Foo.bar(java.lang.String,int)"), "<none>");
    EXPECT_NE(Id("JAVACLASS", "com.acme.Foo"), "<none>");
    // Compiled with problems: the metrics stay, the model goes.
    pugi::xml_document tree;
    ASSERT_TRUE(tree.load_file(ZIVO_FIXTURES_DIR "/java/com.acme.Foo.java.xml"));
    // Status 3 is passed with the full tree, which shows that the status and not a missing tree is
    // what keeps the types out.
    ASSERT_TRUE(StoreVerifyResults(frontEnd, foo, {metrics.child("metric-result-set"), tree.child("unit"), 3}, error))
        << error;
    EXPECT_EQ(Attribute(foo, "ParseStatus"), "3");
    EXPECT_EQ(Attribute(foo, "LinesofCode"), "40");
    EXPECT_EQ(Repository().CountObjects("JAVACLASS"), 0);
    // The model was just removed, so it is built again. Otherwise the check after Invalidate would
    // pass with nothing to remove.
    VerifyFixture();
    Repository().Invalidate(foo);
    EXPECT_EQ(Id("JAVACLASS", "com.acme.Foo"), "<none>");
    EXPECT_EQ(Attribute(foo, "ParseStatus"), "<unset>");
    EXPECT_NE(Id("JAVAFILE", "com.acme.Foo.java"), "<none>");  // the user's object stays
}

TEST_F(JavaModelImportTest, AMalformedTreeFailsTheSourceWithAClearMessage) {
    struct Case {
        const char* tree;
        const char* message;
    };
    // An empty message marks a tree that must be stored. The second tree names a valid class
    // before its bad call, so the count of zero classes further down also shows that nothing of a
    // failed tree is left behind.
    const Case cases[] = {
        {"<unit><class modifiers='public'/></unit>", "A \"class\" element of the parse tree has no \"name\"."},
        {"<unit><class name='a.B'><method description='a.B.m()'><invocation description='noparen'/></method></class>"
         "</unit>",
         "The call \"noparen\" of the parse tree has no \"(\"."},
        {"<unit><class name='a.B'><method description='a.B.m()'><invocation description='x.Y.z()' fromRow='99999'/>"
         "</method></class></unit>",
         ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool stored = Verify(foo, c.tree, error);
        if (!*c.message) {
            EXPECT_TRUE(stored) << error;  // without decisions the row is not read
            continue;
        }
        EXPECT_FALSE(stored) << c.tree;
        EXPECT_EQ(error, c.message);
        // A tree that cannot be read gives the source the status of a failed verify, although
        // Verify passed in a 1.
        EXPECT_EQ(Attribute(foo, "ParseStatus"), "2");
        EXPECT_EQ(Repository().CountObjects("JAVACLASS"), 0);
    }
    // With decisions on, the row becomes part of a decision's name and is checked. The call is one
    // that the seed "com.acme.Bar.r" finds, and 99999 is refused although it consists of digits.
    SetDecisionOptions(true);
    std::string error;
    EXPECT_FALSE(Verify(foo,
                        "<unit><class name='a.B'><method description='a.B.m()'>"
                        "<invocation description='com.acme.Bar.run()' fromRow='99999' fromCol='1'/></method></class>"
                        "</unit>",
                        error));
    EXPECT_EQ(error, "The row of the call com.acme.Bar.run() \"99999\" is not a line number.");
}

TEST(JavaCrossReferences, TheTableIsReadOrRejected) {
    // A record is a row number, a blank or a tab, and an id that runs to the end of the line, so
    // "B C" stays one id. CR LF endings and empty lines are accepted, while a row without an id or
    // with letters for a number throws.
    EXPECT_EQ(ParseCrossReferenceTable("12 A\r\n\n13\tB C\n", "t.ctb"),
              (CrossReferenceTable{{12, "A"}, {13, "B C"}}));
    EXPECT_THROW(ParseCrossReferenceTable("12\n", "t.ctb"), ModelImportError);
    EXPECT_THROW(ParseCrossReferenceTable("x A\n", "t.ctb"), ModelImportError);
}

}  // namespace
}  // namespace javaintake_test
