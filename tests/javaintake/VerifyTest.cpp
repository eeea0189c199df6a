/*
 * Exercises the Java verifier over a temporary workspace, mostly with a shell script as the Java
 * runtime and in the last two tests with a real JDK 17. A scripted test puts result files into a
 * folder, the script copies them into the workspace's Temp folder, and the verifier reads them
 * from there. The checks then look at the returned text, the source's status, its errors file and
 * what reached the import double. The selected objects form the batch and must be set before a
 * source is verified. The front end's tool data carries the batch's mark from one source to the
 * next, so a test that wants a fresh run clears it.
 */
#include "services/javaintake/Verify.h"

#include "dialogs/DialogService.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "VerifySupport.h"

#include <sys/stat.h>

namespace javaintake_test {
namespace {

// Runs during static initialization, before the tests start, which is when GoogleTest has to learn
// of an environment. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using namespace java_verify;

// A runtime folder whose bin/java stands in for the build run: it counts its
// runs beside the build file and copies the prepared result files (the
// folder FAKE_JAVA_RESULTS) into the workspace's Temp folder.
fs::path FakeRuntime(const fs::path& under, const std::string& firstLine = "#!/bin/sh") {
    const fs::path java = under / "fakejre" / "bin" / "java";
    // The raw string opens with a line break, so firstLine is alone on line one, where the kernel
    // looks for the interpreter. The loop leaves the last argument in "last"; that argument is the
    // path of the build file, and its folder is the workspace. The results folder is looked up in
    // the environment at run time, so a test may refill it between runs.
    WriteFile(java, firstLine + R"(
for a; do last=$a; done
ws=$(dirname "$last")
echo run >> "$ws/runs.txt"
if [ -d "$FAKE_JAVA_RESULTS" ]; then cp "$FAKE_JAVA_RESULTS"/* "$ws/Temp/"; fi
)");
    // The script is started as a program, which needs the execute bit.
    chmod(java.c_str(), 0755);
    return under / "fakejre";
}

// Scopes are named by package and source file. A has 3 lines and B has 4, so one metrics file
// covers a batch of two sources.
constexpr const char* kMetrics = R"(<metric-result-set>
  <metric-result-scope scope="com.acme.A.java"><metric-result name="Lines of Code" value="3"/></metric-result-scope>
  <metric-result-scope scope="com.acme.B.java"><metric-result name="Lines of Code" value="4"/></metric-result-scope>
</metric-result-set>)";
// Helper comes before A on purpose: the import is expected to hand over the types in the order of
// the tree.
constexpr const char* kCleanTree =
    R"(<unit name="com.acme.A.java"><class name="com.acme.Helper"/><class name="com.acme.A"/></unit>)";
// The tree still holds a class beside the problem, so an empty import shows that the problem held
// the types back and not that there were none.
constexpr const char* kProblemTree =
    R"(<unit name="com.acme.A.java"><problem message="';' expected" fromRow="3" fromCol="9"/><class name="com.acme.A"/></unit>)";

// Fixture of the scripted tests: the results folder is what the next run will leave behind.
class JavaVerifyRun : public VerifyWorkspace {
protected:
    // The base fixture goes first because root comes from it. The script inherits the variable
    // from this process; the value outlives a test, so the overwrite flag 1 is needed to point it
    // at the present folder.
    void SetUp() override {
        VerifyWorkspace::SetUp();
        results = root / "results";
        fs::create_directories(results);
        setenv("FAKE_JAVA_RESULTS", results.c_str(), 1);
        SetRuntime(FakeRuntime(root).string());
    }
    // A null text writes no file, which plays a run that left this result out.
    void Prepare(const char* file, const char* text) {
        if (text) WriteFile(results / file, text);
    }
    // Selects the whole batch and then asks for one source of it. Calling it again with the same
    // ids and another id plays the walk through one batch, since the tool data is left alone
    // between the calls.
    std::string VerifyBatch(const std::vector<std::string>& ids, const std::string& id) {
        frontEnd.SetSelectedObjects(ids);
        return verifier.VerifySource(frontEnd, id);
    }
    JavaVerify verifier;
    fs::path results;
};

// Walks one source through the outcomes of a run and checks the text, the status, the errors file
// and the import together.
TEST_F(JavaVerifyRun, ResultsAndParseStatusFollowWhatTheRunLeft) {
    // A null metrics or tree means that the run leaves no such file. A result between stars needs
    // only to occur in the returned text, while the others must match it in full. The result must
    // not be empty, because the loop looks at its first character.
    const struct {
        const char* what;
        const char* metrics;
        const char* tree;
        bool package;
        std::string result;
        int status;
        bool errorsFile;
    } cases[] = {
        {"clean source", kMetrics, kCleanTree, true, kVerified, kStatusRead, false},
        {"compile problem", kMetrics, kProblemTree, true, kProblems, kStatusProblems, true},
        {"no metrics file", nullptr, kCleanTree, true, "Failed to build call graph", kStatusFailed, false},
        {"no package", kMetrics, kCleanTree, false, kNoPackage, kStatusFailed, false},
        {"damaged metrics", "<metric-result-set>", kCleanTree, true, "*cannot be read*", kStatusFailed, false},
        {"no tree file", kMetrics, nullptr, true, "*cannot be read*", kStatusFailed, false},
    };
    // Results of an earlier run are there at first: a run that leaves none must not be read as a success.
    WriteFile(workspace / "Temp" / "metrics.xml", kMetrics);
    WriteFile(workspace / "Temp" / "com.acme.A.java.xml", kCleanTree);
    const std::string id = AddSource("A.java", "package com.acme;\nclass A {}\n");
    // The cases share one workspace and one verifier, and only the results folder is emptied
    // between them. Temp therefore still holds the files of the case before, which makes "no
    // metrics file" a real test: reading the old file would give a success.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(results);
        fs::create_directories(results);
        Prepare("metrics.xml", c.metrics);
        Prepare("com.acme.A.java.xml", c.tree);
        import.makePackage = c.package;
        import.types.clear();
        // With the mark of the previous case left in place, the source would count as already run
        // and the new result files would not be fetched.
        frontEnd.SetToolData({});
        const std::string result = VerifyBatch({id}, id);
        // Cuts off both stars: "*cannot be read*" has 16 characters, so substr(1, 14) gives
        // "cannot be read".
        if (c.result.front() == '*')
            EXPECT_NE(result.find(c.result.substr(1, c.result.size() - 2)), std::string::npos) << result;
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ(Status(id), c.status);
        // Only the compile problem leaves an errors file. The next row expects none for the same
        // source, so a later run has to take the old one away, even when that run fails.
        EXPECT_EQ(fs::exists(ErrorsFile("A.java")), c.errorsFile);
        if (c.result == kVerified)
            EXPECT_EQ(import.types, (std::vector<std::string>{"class com.acme.Helper", "class com.acme.A"}));
        else
            EXPECT_TRUE(import.types.empty()) << "a source that failed or has problems imports no model";
    }
    EXPECT_EQ(ReadFile(ErrorsFile("A.java")), "");  // the clean runs after the problem removed its lines
}

// Verifies two sources of one batch and proves by the script's run count that the second is served
// from the first one's run.
TEST_F(JavaVerifyRun, OneRunServesTheWholeBatch) {
    Prepare("metrics.xml", kMetrics);
    Prepare("com.acme.A.java.xml", kCleanTree);
    Prepare("com.acme.B.java.xml", R"(<unit name="com.acme.B.java"><interface name="com.acme.B"/></unit>)");
    const std::string a = AddSource("A.java", "package com.acme;\nclass A {}\n");
    const std::string b = AddSource("B.java", "package com.acme;\ninterface B {}\n");
    // Two class-path folders, one of them unchecked by the user.
    fs::create_directories(root / "used");
    // This folder exists too, so its absence from the build file can only come from the CHECKED
    // flag and not from a missing folder.
    fs::create_directories(root / "unchecked");
    // The node is a handle into the live options, so the entries appended below are what the
    // verifier will read.
    pugi::xml_node classPath = frontEnd.WorkspaceOptions()->Select("//CASE[@NAME='JAVAFILE']/STRINGS[@NAME='ClassPath']");
    for (const auto& [folder, checked] : {std::pair{"used", "true"}, std::pair{"unchecked", "false"}}) {
        pugi::xml_node entry = classPath.append_child("STRING");
        entry.append_attribute("CHECKED") = checked;
        // The path is a temporary, which is enough because pugixml copies the attribute's value.
        entry.append_attribute("VALUE") = (root / folder).c_str();
    }
    EXPECT_EQ(VerifyBatch({a, b}, a), kVerified);
    // The first source leaves this mark in the tool data; the next call of the batch finds it and
    // starts no run.
    EXPECT_EQ(frontEnd.ToolData(), kJavaPassed);
    EXPECT_EQ(VerifyBatch({a, b}, b), kVerified);
    // The script adds one line for a run, so a second run would give "run\nrun\n".
    EXPECT_EQ(ReadFile(workspace / "runs.txt"), "run\n");
    // Both sources read the same metrics file, yet each is given just the scope that bears its own
    // name.
    EXPECT_EQ(import.metricScopes, (std::vector<std::string>{a + ":com.acme.A.java", b + ":com.acme.B.java"}));
    EXPECT_EQ(import.types.back(), "interface com.acme.B");
    pugi::xml_document build;
    ASSERT_TRUE(build.load_file((workspace / "VerifyJava.xml").c_str()));
    // Both sources are in the build file although only A was asked for when it was written; that
    // is what lets one run serve the batch.
    EXPECT_EQ(build.select_nodes("//fileList/file").size(), 2u);
    // A fileList without file children names a class-path folder. One is left, the checked one.
    const pugi::xpath_node_set folders = build.select_nodes("//fileList[not(file)]");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(std::string(folders.first().node().attribute("dir").value()), (root / "used").string());
}

// Without a runtime the user is told once for the batch, while each source still gets its own
// result, status, log line and errors file.
TEST_F(JavaVerifyRun, WithoutARuntimeEverySourceSaysSoAndTheBoxShowsOnce) {
    SetRuntime("");
    int boxes = 0;
    // The hook answers in place of the dialog box and counts the calls. It holds a reference to
    // the local counter, so it must be removed before the test returns.
    DialogService::SetHook([&](const DialogRequest&) {
        ++boxes;
        DialogAnswer answer;
        answer.button = QStringLiteral("OK");
        return answer;
    });
    const std::string a = AddSource("A.java", "class A {}");
    const std::string b = AddSource("B.java", "class B {}");
    EXPECT_EQ(VerifyBatch({a, b}, a), kNoRuntime);
    EXPECT_EQ(VerifyBatch({a, b}, b), kNoRuntime);
    // The second source gets the same answer without another box.
    EXPECT_EQ(boxes, 1);
    // Each source's log line says why, not the result's code.
    log.entries.clear();
    // Verify takes the list in one call, unlike VerifySource, and writes one log entry for a
    // source.
    verifier.Verify(frontEnd, {QString::fromStdString(a), QString::fromStdString(b)});
    // Comes before the ASSERT below, which leaves the test on failure and would otherwise leave
    // the hook with a reference to a dead local.
    DialogService::SetHook(nullptr);
    ASSERT_EQ(log.entries.size(), 2u);
    for (const auto& entry : log.entries)
        EXPECT_TRUE(entry.text.starts_with("Please specify path to JRE directory")) << entry.text;
    EXPECT_EQ(Status(b), kStatusFailed);
    const std::string line = ReadFile(ErrorsFile("B.java"));
    // rfind with position 0 tests for a prefix. The two zeros are row and column, as this error
    // belongs to no place in the source. The name has the package com.acme although the text
    // declares none, so it comes from where the source was added and not from its text.
    EXPECT_EQ(line.rfind("\"JAVAFILE\" \"com.acme.B.java\" 0 0 Error Change Settings - Please specify path to JRE", 0), 0u) << line;
    EXPECT_FALSE(fs::exists(workspace / "runs.txt"));
}

// The file bin/java exists and is executable, but its interpreter does not exist, so the failure
// arises only when the process is started. This is a different path from having no runtime set.
TEST_F(JavaVerifyRun, ARunThatCannotStartFailsTheSource) {
    SetRuntime(FakeRuntime(root / "broken", "#!/nonexistent/interpreter").string());
    const std::string a = AddSource("A.java", "class A {}");
    EXPECT_EQ(VerifyBatch({a}, a), "Failed to start verification process");
    EXPECT_EQ(Status(a), kStatusFailed);
}

// A raised CLASSPATH_CHANGED flag must drop what earlier runs kept in the inner workspace folder,
// and must be lowered again so that the next run can keep its state.
TEST_F(JavaVerifyRun, AChangedClassPathStartsTheRunAfresh) {
    Prepare("metrics.xml", kMetrics);
    Prepare("com.acme.A.java.xml", kCleanTree);
    // Plays a leftover of an earlier run; it must be gone after the verification.
    WriteFile(workspace / "workspace" / "stale.index", "x");
    pugi::xml_node flag = frontEnd.WorkspaceOptions()->Select(
        "//LIST[@NAME='Source']/CASE[@NAME='JAVAFILE']/BOOL[@NAME='CLASSPATH_CHANGED']");
    flag.attribute("VALUE").set_value("true");
    const std::string a = AddSource("A.java", "class A {}");
    EXPECT_EQ(VerifyBatch({a}, a), kVerified);
    EXPECT_FALSE(fs::exists(workspace / "workspace" / "stale.index"));
    // The handle still refers to the live options, so this reads the value that the verifier wrote
    // back.
    EXPECT_EQ(std::string(flag.attribute("VALUE").value()), "false");
}

// Runs the method as the executor does and shows that a Java source reaches JavaVerify: it ends
// with a read status although the host program cannot be started.
TEST_F(JavaVerifyRun, VerifyAllHandsJavaSourcesToTheirVerifierNotToTheHost) {
    Prepare("metrics.xml", kMetrics);
    Prepare("com.acme.A.java.xml", kCleanTree);
    MethodsRegistry methods;
    std::string error;
    ASSERT_TRUE(methods.Load(DataFolder() + "/methods.xml", error)) << error;
    frontEnd.SetMethods(&methods);
    const std::string a = AddSource("A.java", "class A {}");
    MethodExecutor executor(QStringLiteral("/nonexistent/zvanalyze"));  // the host would not start
    ASSERT_TRUE(executor.Run(QStringLiteral("VerifyAll"), frontEnd, {QString::fromStdString(a)}));
    EXPECT_EQ(executor.Wait(), 0);
    EXPECT_EQ(Status(a), kStatusRead);
    // Direct calls of VerifySource leave the mark behind, as the batch test shows; the executor
    // has to clear it once the batch is done, or the next batch would take the old results for its
    // own.
    EXPECT_EQ(frontEnd.ToolData(), "") << "the batch's mark must not reach the next batch";
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries.front().objectId, a);
    EXPECT_EQ(log.entries.front().kind, 0);
}

// The real run: the Java runtime of the machine and our parse task, over
// two packages where one source uses the other and that other does not compile.
TEST_F(VerifyWorkspace, TheRealRunFindsACompileErrorAtItsLineAndColumn) {
    const std::string jdk = "/usr/lib/jvm/java-17-openjdk-amd64";
    // GTEST_SKIP returns from the test, so a machine without this JDK reports a skip and not a
    // failure.
    if (!fs::exists(jdk + "/bin/javac")) GTEST_SKIP() << "no JDK 17 at " << jdk << " (scripts/setup.sh installs it)";
    SetRuntime(jdk);
    // The line and column positions and the metrics checked below are counted from this text, so a
    // change of a blank line or an indent changes them.
    const std::string good = AddSource("Good.java",
                                       "package com.acme;\n"
                                       "\n"
                                       "import com.shop.Bad;\n"
                                       "\n"
                                       "/** Sizes. */\n"
                                       "public class Good {\n"
                                       "    int size(int n) {\n"
                                       "        if (n > 0 && n < 9) return 1;\n"
                                       "        return new Bad().count();\n"
                                       "    }\n"
                                       "}\n");
    const std::string bad = AddSource("Bad.java", "package com.shop;\n\npublic class Bad {\n\tpublic int count() { return \"many\"; }\n}\n",
                                      "com.shop");
    frontEnd.SetSelectedObjects({good, bad});
    JavaVerify verifier;
    // Good is verified although the class it uses has an error: a problem is charged to the source
    // it lies in.
    EXPECT_EQ(verifier.VerifySource(frontEnd, good), kVerified) << ReadFile(workspace / "Temp" / "VerifyJava.log");
    EXPECT_EQ(import.types, (std::vector<std::string>{"class com.acme.Good"}));
    EXPECT_EQ(verifier.VerifySource(frontEnd, bad), kProblems);
    EXPECT_EQ(Status(bad), kStatusProblems);
    // The line holds type, name, row, column, severity and text, and ends with CR LF. A compile
    // error is written as a Warning, while the missing runtime above gives an Error.
    EXPECT_EQ(ReadFile(ErrorsFile("Bad.java", "com/shop")),
              "\"JAVAFILE\" \"com.shop.Bad.java\" 4 30 Warning Compilation Error - incompatible types: "
              "java.lang.String cannot be converted to int\r\n");

    pugi::xml_document tree;
    ASSERT_TRUE(tree.load_file((workspace / "Temp" / "com.acme.Good.java.xml").c_str()));
    const pugi::xml_node method = tree.select_node("/unit/class[@name='com.acme.Good']/method").node();
    EXPECT_EQ(std::string(method.attribute("description").value()), "com.acme.Good.size(int)");
    EXPECT_TRUE(method.select_node("invocation[@description='com.shop.Bad.count()'][@fromRow='9'][@fromCol='26']"));
    EXPECT_TRUE(method.select_node("creation[@description='com.shop.Bad.Bad()'][@fromRow='9'][@fromCol='16']"));

    pugi::xml_document metrics;
    ASSERT_TRUE(metrics.load_file((workspace / "Temp" / "metrics.xml").c_str()));
    // Good has 11 lines, 2 blank and 1 comment, which leaves 8 of code and a ratio of 1 / (8 + 1)
    // = 11.11%. Its one method scores 1 + 1 for the if + 1 for the && = 3. The package com.acme
    // uses one package and is used by none, so its instability is 1 / (0 + 1) = 1.00. com.shop is
    // only used and has no abstract type, so its distance is |0 + 0 - 1| = 1.00.
    const struct {
        const char* scope;
        const char* metric;
        const char* value;
    } expected[] = {
        {"com.acme.Good.java", "Lines of Code", "8"},
        {"com.acme.Good.java", "Number of Comments", "1"},
        {"com.acme.Good.java", "CommentsRatio", "11.11%"},
        {"com.acme.Good.java", "Number of Methods", "1"},
        {"com.acme.Good.java", "Average McCabe Cyclomatic Complexity Per Method", "3.00"},
        {"com.acme.Good.java", "Weighted methods per Class", "3"},
        {"com.acme.Good.java", "Average Number of Parameters Per Method", "1.00"},
        {"com.acme", "Efferent Coupling", "1"},
        {"com.acme", "Instability", "1.00"},
        {"com.shop", "Afferent Coupling", "1"},
        {"com.shop", "Normalized Distance", "1.00"},
    };
    for (const auto& e : expected) {
        // The variables must outlive the query that is compiled against them. A metric that is not
        // found gives a null node, whose value reads as an empty string, so it shows up as a
        // mismatch.
        pugi::xpath_variable_set variables;
        variables.set("scope", e.scope);
        variables.set("metric", e.metric);
        const pugi::xpath_query query("/metric-result-set/metric-result-scope[@scope=$scope]/metric-result[@name=$metric]",
                                      &variables);
        EXPECT_EQ(std::string(metrics.select_node(query).node().attribute("value").value()), e.value)
            << e.scope << " " << e.metric;
    }
}

// The parse tree of the real run: what the import reads of nested, local and
// anonymous types, implicit and explicit members, and a listed source that is gone.
TEST_F(VerifyWorkspace, TheRealRunsTreeNamesEveryKindOfTypeAndCall) {
    const std::string jdk = "/usr/lib/jvm/java-17-openjdk-amd64";
    if (!fs::exists(jdk + "/bin/javac")) GTEST_SKIP() << "no JDK 17 at " << jdk << " (scripts/setup.sh installs it)";
    SetRuntime(jdk);
    // Puts one of each kind into a single source: enum, interface, nested, local and anonymous
    // class, field and static initializers, and an explicit super() beside an implicit one.
    const std::string shapes = AddSource("Shapes.java", R"(package com.acme;

public class Shapes {
    enum Kind { ROUND, SQUARE }
    interface Visitor { void visit(Shapes s); }
    static class Inner extends Shapes {
        Inner() { super(); }
    }
    private final java.util.List<String> names = new java.util.ArrayList<>();
    static { System.out.println("x"); }
    void draw() {
        class Local { void go() { helper(); } }
        new Local().go();
        Runnable r = new Runnable() { public void run() { names.clear(); } };
    }
    private void helper() {}
}
)");
    const std::string gone = AddSource("Gone.java", "class Gone {}");
    // The object stays in the repository and in the batch, but its file is gone before the run
    // starts.
    fs::remove(workspace / "Sources/JavaFile/com/acme/Gone.java");
    frontEnd.SetSelectedObjects({shapes, gone});
    JavaVerify verifier;
    // Also shows that the missing file does not spoil the result of the other source. An ASSERT,
    // because the tree read next exists only after a good run.
    ASSERT_EQ(verifier.VerifySource(frontEnd, shapes), kVerified) << ReadFile(workspace / "Temp" / "VerifyJava.log");
    pugi::xml_document tree;
    ASSERT_TRUE(tree.load_file((workspace / "Temp" / "com.acme.Shapes.java.xml").c_str()));
    // A nested type is named through its outer class, and a local class likewise, without the
    // method: Local in draw() is com.acme.Shapes.Local. The anonymous Runnable appears as a
    // creation of Runnable, and the call inside its body counts as a call of draw(), the method
    // around it.
    const char* present[] = {
        "/unit/class[@name='com.acme.Shapes'][@modifiers='public']/class[@name='com.acme.Shapes.Kind']",
        "/unit/class/interface[@name='com.acme.Shapes.Visitor']/method[@description='com.acme.Shapes.Visitor.visit(com.acme.Shapes)']",
        "/unit/class/class[@name='com.acme.Shapes.Inner']/constructor[@description='com.acme.Shapes.Inner.Inner()']"
        "/invocation[@description='com.acme.Shapes.Shapes()']",  // an explicit super() is a call
        "/unit/class/field/creation[@description='java.util.ArrayList.ArrayList()']",
        "/unit/class/initializer/invocation[@description='java.io.PrintStream.println(java.lang.String)']",
        "/unit/class/method[@description='com.acme.Shapes.draw()']/class[@name='com.acme.Shapes.Local']"
        "/method[@description='com.acme.Shapes.Local.go()']/invocation[@description='com.acme.Shapes.helper()']",
        "/unit/class/method[@description='com.acme.Shapes.draw()']/creation[@description='com.acme.Shapes.Local.Local()']",
        "/unit/class/method[@description='com.acme.Shapes.draw()']/creation[@description='java.lang.Runnable.Runnable()']",
        "/unit/class/method[@description='com.acme.Shapes.draw()']/invocation[@description='java.util.List.clear()']",
        "/unit/class/method[@description='com.acme.Shapes.helper()'][@modifiers='private']",
    };
    for (const char* path : present) EXPECT_TRUE(tree.select_node(path)) << path;
    // What the source does not spell out must not be in the tree. The absent "//problem" also
    // shows that the missing Gone.java is not charged to Shapes.
    const char* absent[] = {
        "/unit/class[@name='com.acme.Shapes']/constructor",       // the implicit constructor
        "//invocation[@description='java.lang.Object.Object()']",  // implicit super() calls
        "//class[@name='']",                                      // the anonymous class itself
        "//problem",
    };
    for (const char* path : absent) EXPECT_FALSE(tree.select_node(path)) << path;

    // The missing file is reported as a problem of its own source at 0 0, as there is no text to
    // point into.
    EXPECT_EQ(verifier.VerifySource(frontEnd, gone), kProblems);
    EXPECT_EQ(ReadFile(ErrorsFile("Gone.java")),
              "\"JAVAFILE\" \"com.acme.Gone.java\" 0 0 Warning Compilation Error - The source file com.acme.Gone.java cannot be found\r\n");
}

}  // namespace
}  // namespace javaintake_test
