// The package clause of a Java source, its package folder and package
// object, the reload question of a second registration and what an
// invalidation does to a source whose package changed.
#include "JavaIntakeTestKit.h"

#include "services/javaintake/JavaImport.h"
#include "services/javaintake/JavaModelImport.h"
#include "services/javaintake/JavaRegistration.h"

namespace javaintake_test {
namespace {

using namespace javaintake;

// The scanner is called on bare text here, with no workspace or object. It has to give the same
// result for an absent clause and for a malformed one: an empty optional.
TEST(JavaPackageClause, ReadAsTheCompilerReadsIt) {
    struct Case {
        const char* what;
        const char* text;
        std::optional<std::string> package;
    };
    const Case cases[] = {
        {"after a licence block and a line comment",
         "/* Licence: package x.y; */\n// package z;\npackage com.acme;\nclass Foo {}\n", "com.acme"},
        {"a blank before the semicolon", "package com.acme ;", "com.acme"},
        {"blanks and a line break between the tokens", "package com. acme\r\n.util;", "com.acme.util"},
        {"a tab after the keyword", "package\tcom.acme;", "com.acme"},
        {"a comment inside the name", "package com./* here */acme;", "com.acme"},
        {"a slash right after the comment's opening", "/*/ package a.b; */ package c.d;", "c.d"},
        {"an annotation before the clause", "@Deprecated\n@SuppressWarnings(\"x\")\npackage com.acme;", "com.acme"},
        {"an annotation text that looks like a clause or a comment",
         "@Note(\"package evil; /* \") package com.acme;", "com.acme"},
        {"unicode escapes", "package com.\\u0061cme;", "com.acme"},
        {"a unicode escape made of several u", "\\uuu0070ackage com.acme;", "com.acme"},
        {"no clause", "public class Foo { int subpackage ; }\n", std::nullopt},
        {"no semicolon", "package com.acme\n", std::nullopt},
        {"a keyword as a segment", "package com.class;", std::nullopt},
        {"a path that climbs out", "package ../../etc;", std::nullopt},
        {"a path with slashes", "package com/acme;", std::nullopt},
        {"an empty segment", "package com..acme;", std::nullopt},
        {"the clause inside a comment only", "/* package com.acme; */ class Foo {}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanPackageClause(c.text), c.package) << c.what;
}

class JavaRegistrationTest : public JavaWorkspaceTest {
protected:
    // Each call makes a new JavaImport, so whatever must last between calls has to live in the
    // front end or its repository. A change to objectId would be lost here; callers go on using
    // the id they passed. False means that the source was not taken in as an object of its own,
    // which includes a successful reload.
    bool Register(const std::string& id) {
        JavaImport import;
        QString objectId = QString::fromStdString(id);
        return import.OnObjectRegister(frontEnd, objectId);
    }
    bool Invalidate(const std::string& id) {
        JavaImport import;
        return import.OnObjectInvalidate(frontEnd, QString::fromStdString(id));
    }
    std::optional<ObjectRef> Find(const std::string& type, const std::string& name) {
        return Repository().FindObject(type, name);
    }
    // The names keep the order of ObjectsOfType. Tests compare the whole list, so a leftover or
    // doubled package fails them as surely as a missing one.
    std::vector<std::string> Packages() {
        std::vector<std::string> names;
        for (const ObjectRef& package : Repository().ObjectsOfType("JAVAPACKAGE")) names.push_back(package.name);
        return names;
    }
};

TEST_F(JavaRegistrationTest, ASourceMovesIntoItsPackageFolderAndJoinsItsPackage) {
    const std::string id = AddJavaSource("Foo.java", "package a.b;\npublic class Foo {}\n");
    // Later lines dereference the object and its package, so a failed registration has to end the
    // test here.
    ASSERT_TRUE(Register(id));
    EXPECT_TRUE(fs::is_regular_file(workspace / "Sources/JavaFile/a/b/Foo.java"));
    EXPECT_FALSE(fs::exists(workspace / "Sources/JavaFile/Foo.java"));
    // The object name is the package, a dot and the file name. ClassName holds the file name with
    // its extension, ClassPath the folder relative to the workspace, and Source the two joined by
    // a slash.
    EXPECT_EQ(Repository().Object(id)->name, "a.b.Foo.java");
    EXPECT_EQ(Attribute(id, "ClassName"), "Foo.java");
    EXPECT_EQ(Attribute(id, "ClassPath"), "Sources/JavaFile/a/b");
    EXPECT_EQ(Attribute(id, "Source"), "Sources/JavaFile/a/b/Foo.java");
    const auto package = LinkedPackage(frontEnd, id);
    ASSERT_TRUE(package);
    EXPECT_EQ(Repository().Object(*package)->name, "a.b");
    // The new package must also be contained in the current project, besides being linked to the
    // source.
    const auto members = Repository().ContainedObjects(frontEnd.CurrentProjectId());
    EXPECT_TRUE(std::find(members.begin(), members.end(), *Repository().Object(*package)) != members.end());
    EXPECT_TRUE(boxes.empty());
}

// The extension is added before the names are built, so it shows in the ClassName, the object name
// and the file on disk alike.
TEST_F(JavaRegistrationTest, ASourceWithoutExtensionGetsOne) {
    const std::string id = AddJavaSource("Foo", "package a.b;\nclass Foo {}\n");
    ASSERT_TRUE(Register(id));
    EXPECT_EQ(Attribute(id, "ClassName"), "Foo.java");
    EXPECT_EQ(Repository().Object(id)->name, "a.b.Foo.java");
    EXPECT_TRUE(fs::is_regular_file(workspace / "Sources/JavaFile/a/b/Foo.java"));
}

// File > New names a source by its qualified name; only the qualifier of its
// own package is taken off the file name.
TEST_F(JavaRegistrationTest, ASourceNamedByItsPackageKeepsItsSimpleFileName) {
    // Taking "com.acme." off the first name leaves Orders.java. The third name starts with the
    // same text, but the rest would be util.Orders.java, which is no simple file name, so it stays
    // whole and its object is called com.acme.com.acme.util.Orders.java. The three results differ,
    // so the rows can share one workspace without a reload question.
    const struct {
        const char* file;
        const char* className;
    } cases[] = {
        {"com.acme.Orders.java", "Orders.java"},
        {"org.other.Orders.java", "org.other.Orders.java"},  // another package's qualifier stays
        {"com.acme.util.Orders.java", "com.acme.util.Orders.java"},
    };
    for (const auto& c : cases) {
        const std::string id = AddJavaSource(c.file, "package com.acme;\npublic class Orders {}\n");
        ASSERT_TRUE(Register(id)) << c.file;
        EXPECT_EQ(Attribute(id, "ClassName"), c.className);
        EXPECT_EQ(Repository().Object(id)->name, std::string("com.acme.") + c.className);
        EXPECT_TRUE(fs::is_regular_file(workspace / "Sources/JavaFile/com/acme" / c.className)) << c.file;
    }
}

// A clause that is there but climbs out of the source folder is treated just like none: one
// warning, then registration succeeds under the package "unreferenced".
TEST_F(JavaRegistrationTest, WithoutAUsableClauseTheSourceIsUnreferencedAfterAWarning) {
    const std::pair<const char*, const char*> sources[] = {{"Foo.java", "class Foo {}\n"},
                                                           {"Bar.java", "package ../../../outside;\nclass Bar {}\n"}};
    for (const auto& [file, text] : sources) {
        // The boxes of the previous round are dropped, so that the count of one below belongs to
        // this source alone.
        boxes.clear();
        Answer("OK");
        const std::string id = AddJavaSource(file, text);
        ASSERT_TRUE(Register(id)) << text;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, DialogIcon::Warning);
        EXPECT_EQ(boxes[0].text.toStdString(), "Java package clause cannot be found in " + std::string(file) +
                                                   ". It will be stored as Unreferenced package in repository.");
        EXPECT_EQ(Repository().Object(id)->name, "unreferenced." + std::string(file));
        EXPECT_TRUE(fs::is_regular_file(workspace / "Sources/JavaFile/unreferenced" / file));
    }
    // Three steps up from Sources/JavaFile lead to the folder above the workspace, so a clause
    // used unchecked as a path would show up there.
    EXPECT_FALSE(fs::exists(root / "outside"));
    EXPECT_FALSE(fs::exists(workspace / "outside"));
    // Both sources share a single package object; the second registration finds the one that the
    // first made.
    EXPECT_EQ(Packages(), std::vector<std::string>{"unreferenced"});
}

// A second Foo.java of the package a.b, registered after the first.
class JavaReloadTest : public JavaRegistrationTest {
protected:
    // Registering moves the first file to a/b, which frees Sources/JavaFile/Foo.java for the
    // second source. A fatal failure in here keeps the test body from running.
    void SetUp() override {
        JavaRegistrationTest::SetUp();
        first = AddJavaSource("Foo.java", "package a.b;\nclass Foo { int one; }\n");
        ASSERT_TRUE(Register(first));
    }
    // This only adds the source; the caller registers it. The default text differs from the first
    // in one field name, so the file's content tells which of the two survived.
    std::string Second(const std::string& text = "package a.b;\nclass Foo { int two; }\n") {
        return AddJavaSource("Foo.java", text);
    }
    std::string first;
};

TEST_F(JavaReloadTest, TheAnswersToTheReloadQuestion) {
    struct Case {
        const char* answer;
        bool reloaded;        // the first object has the new text
        // The letter that the answer leaves in the front end's tool data. Yes and No count for one
        // source and leave it empty; the two "to All" answers and Cancel leave a letter behind.
        std::string toolData;
        bool cancelled;
    };
    const Case cases[] = {
        {"Yes", true, "", false},
        {"Yes to All", true, "Y", false},
        {"No", false, "", false},
        {"No to All", false, "N", false},
        {"Cancel", false, "C", true},
    };
    for (const Case& c : cases) {
        // The rounds share one front end. A "Y" or "N" left from the round before would answer the
        // question silently, and no box would appear.
        frontEnd.SetToolData({});
        frontEnd.SetCancelPressed(false);
        // The attribute and the file go back to their starting values together. After a Yes the
        // file holds "int two", and the No rounds would otherwise read that text.
        Repository().Post(ObjectEdit(first).Set("Source", "Sources/JavaFile/a/b/Foo.java"));
        WriteFile(workspace / "Sources/JavaFile/a/b/Foo.java", "package a.b;\nclass Foo { int one; }\n");
        boxes.clear();
        Answer(c.answer);
        const std::string second = Second();
        // Even Yes returns false: the new text goes into the first object, and the second never
        // becomes a registered source.
        EXPECT_FALSE(Register(second)) << c.answer;
        ASSERT_EQ(boxes.size(), 1u) << c.answer;
        // The whole text is compared, with each line break as a line feed followed by a carriage
        // return.
        EXPECT_EQ(boxes[0].text.toStdString(),
                  "Object a.b.Foo.java of type JAVAFILE already exists.\n\rDo you wish to reload its sources from\n\r"
                  "/originals/Foo.java");
        EXPECT_EQ(ReadFile(workspace / "Sources/JavaFile/a/b/Foo.java"),
                  c.reloaded ? "package a.b;\nclass Foo { int two; }\n" : "package a.b;\nclass Foo { int one; }\n")
            << c.answer;
        // A reload removes the second object itself; after the other answers it is still there.
        EXPECT_EQ(Repository().Object(second).has_value(), !c.reloaded) << c.answer;
        EXPECT_EQ(frontEnd.ToolData(), c.toolData) << c.answer;
        EXPECT_EQ(frontEnd.CancelPressed(), c.cancelled) << c.answer;
        if (!c.reloaded) Repository().DeleteObjects({second});  // as the registration service does
        // Removing a file that is not there is no error, so this line serves the rounds with and
        // without a leftover file.
        fs::remove(workspace / "Sources/JavaFile/Foo.java");
    }
}

TEST_F(JavaReloadTest, AReloadWithChangedTextMakesTheObjectUnverified) {
    std::string error;
    // A status is stored first, so that the reload has something to clear. "3" becoming "<unset>"
    // shows that results for the old text are not kept for the new one.
    ASSERT_TRUE(StoreVerifyResults(frontEnd, first, {{}, {}, 3}, error)) << error;
    ASSERT_EQ(Attribute(first, "ParseStatus"), "3");
    Answer("Yes");
    Register(Second());
    EXPECT_EQ(Attribute(first, "ParseStatus"), "<unset>");
    EXPECT_EQ(Attribute(first, "OriginalSource"), "/originals/Foo.java");
    // The reload must leave the package link of the first object in place.
    EXPECT_EQ(LinkedPackage(frontEnd, first).has_value(), true);
}

TEST_F(JavaReloadTest, AStandingAnswerIsGivenWithoutAsking) {
    // The letter is put in directly, as if an earlier source had been answered with "No to All".
    // No answer is prepared, since no box may open.
    frontEnd.SetToolData("N");
    EXPECT_FALSE(Register(Second()));
    EXPECT_EQ(ReadFile(workspace / "Sources/JavaFile/a/b/Foo.java"), "package a.b;\nclass Foo { int one; }\n");
    frontEnd.SetToolData("Y");
    fs::remove(workspace / "Sources/JavaFile/Foo.java");
    // The refused source still has its plain name Foo.java, while the registered one is called
    // a.b.Foo.java, so this lookup can only hit the refused one. Its file and object go before the
    // next source of that name is added.
    Repository().DeleteObjects({Find("JAVAFILE", "Foo.java")->id});
    EXPECT_FALSE(Register(Second()));
    EXPECT_EQ(ReadFile(workspace / "Sources/JavaFile/a/b/Foo.java"), "package a.b;\nclass Foo { int two; }\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(JavaRegistrationTest, AChangedPackageMovesTheSourceOnInvalidation) {
    const std::string foo = AddJavaSource("Foo.java", "package a.b;\nclass Foo {}\n");
    ASSERT_TRUE(Register(foo));
    // Only the file on disk changes here. The object keeps its old name and folder until the
    // invalidation reads the clause again.
    WriteFile(workspace / "Sources/JavaFile/a/b/Foo.java", "package a.c;\nclass Foo {}\n");
    EXPECT_TRUE(Invalidate(foo));
    EXPECT_EQ(Repository().Object(foo)->name, "a.c.Foo.java");
    EXPECT_TRUE(fs::is_regular_file(workspace / "Sources/JavaFile/a/c/Foo.java"));
    EXPECT_FALSE(fs::exists(workspace / "Sources/JavaFile/a/b/Foo.java"));
    EXPECT_TRUE(fs::is_directory(workspace / "Sources/JavaFile/a/b"));  // the old folders stay
    EXPECT_EQ(Packages(), std::vector<std::string>{"a.c"});              // a.b had no other source
}

TEST_F(JavaRegistrationTest, APackageStaysWhileASourceIsInIt) {
    const std::string foo = AddJavaSource("Foo.java", "package a.b;\nclass Foo {}\n");
    const std::string bar = AddJavaSource("Bar.java", "package a.b;\nclass Bar {}\n");
    // Two sources in a.b are the point of this test: when Foo moves to a.c, Bar still holds the
    // old package.
    ASSERT_TRUE(Register(foo) && Register(bar));
    WriteFile(workspace / "Sources/JavaFile/a/b/Foo.java", "package a.c;\nclass Foo {}\n");
    Invalidate(foo);
    EXPECT_EQ(Packages(), (std::vector<std::string>{"a.b", "a.c"}));
    // Bar's clause has not changed, so its invalidation must neither add nor drop a package, and
    // its link still leads to the same a.b object.
    Invalidate(bar);
    EXPECT_EQ(Packages(), (std::vector<std::string>{"a.b", "a.c"}));
    EXPECT_EQ(*LinkedPackage(frontEnd, bar), Find("JAVAPACKAGE", "a.b")->id);
}

TEST_F(JavaRegistrationTest, AnUnregisteredSourceLeavesItsPackage) {
    const std::string foo = AddJavaSource("Foo.java", "package a.b;\nclass Foo {}\n");
    const std::string bar = AddJavaSource("Bar.java", "package a.b;\nclass Bar {}\n");
    ASSERT_TRUE(Register(foo) && Register(bar));
    JavaImport import;
    // Foo leaves first and a.b stays because of Bar; when Bar leaves too, the package has no
    // source and goes with it.
    EXPECT_TRUE(import.OnObjectDelete(frontEnd, QString::fromStdString(foo)));
    EXPECT_EQ(Packages(), std::vector<std::string>{"a.b"});
    EXPECT_TRUE(import.OnObjectDelete(frontEnd, QString::fromStdString(bar)));
    EXPECT_TRUE(Packages().empty());
}

TEST_F(JavaRegistrationTest, DuringAJavaVerifyBatchAnInvalidationChangesNothing) {
    const std::string foo = AddJavaSource("Foo.java", "package a.b;\nclass Foo {}\n");
    ASSERT_TRUE(Register(foo));
    WriteFile(workspace / "Temp/a.b.Foo.java.xml", "<unit/>");
    // The clause is changed on purpose: an invalidation that did its usual work would move and
    // rename the source, so an unchanged name proves that it held back.
    WriteFile(workspace / "Sources/JavaFile/a/b/Foo.java", "package a.c;\nclass Foo {}\n");
    // The time is taken after the test's own write, so a difference later could only come from the
    // invalidation.
    const auto before = fs::last_write_time(workspace / "Sources/JavaFile/a/b/Foo.java");
    // The batch marker sits in the same tool data that carries the Y, N and C answers, so the two
    // uses replace each other.
    frontEnd.SetToolData("JavaPassed");
    EXPECT_TRUE(Invalidate(foo));
    EXPECT_EQ(Repository().Object(foo)->name, "a.b.Foo.java");
    EXPECT_TRUE(fs::exists(workspace / "Temp/a.b.Foo.java.xml"));
    EXPECT_EQ(fs::last_write_time(workspace / "Sources/JavaFile/a/b/Foo.java"), before);
    // With the marker gone the same call deletes the unit's XML file, which shows that the marker
    // alone had protected it.
    frontEnd.SetToolData({});
    Invalidate(foo);
    EXPECT_FALSE(fs::exists(workspace / "Temp/a.b.Foo.java.xml"));
}

TEST_F(JavaRegistrationTest, ASourceThatNowClashesWithAnotherStaysWhereItIs) {
    const std::string one = AddJavaSource("Foo.java", "package a.b;\nclass Foo {}\n");
    ASSERT_TRUE(Register(one));
    const std::string two = AddJavaSource("Foo.java", "package a.c;\nclass Foo {}\n");
    ASSERT_TRUE(Register(two));
    // Source two now claims a.b, where source one already has a Foo.java. Moving it would
    // overwrite that file.
    WriteFile(workspace / "Sources/JavaFile/a/c/Foo.java", "package a.b;\nclass Foo { int moved; }\n");
    Answer("OK");
    Invalidate(two);
    ASSERT_EQ(boxes.size(), 1u);
    // Unlike a second registration, this clash offers no reload: one critical box, then source one
    // keeps its text and source two its name.
    EXPECT_EQ(boxes[0].icon, DialogIcon::Critical);
    EXPECT_EQ(ReadFile(workspace / "Sources/JavaFile/a/b/Foo.java"), "package a.b;\nclass Foo {}\n");
    EXPECT_EQ(Repository().Object(two)->name, "a.c.Foo.java");
}

TEST_F(JavaRegistrationTest, AVerifyFindsOrMakesThePackageOfAnUnlinkedSource) {
    const std::string foo = AddJavaSource("Foo.java", "package a.b;\nclass Foo {}\n");
    ASSERT_TRUE(Register(foo));
    const std::string package = *LinkedPackage(frontEnd, foo);
    // Only the link is cut; the package object remains. The lookup therefore has to return the
    // same id instead of making a second a.b, and has to set the link again.
    Repository().Unlink(foo, "IsContainedInJavaPackage", package);
    EXPECT_EQ(PackageOfJavaFile(frontEnd, foo), package);
    EXPECT_EQ(LinkedPackage(frontEnd, foo), package);
}

}  // namespace
}  // namespace javaintake_test
