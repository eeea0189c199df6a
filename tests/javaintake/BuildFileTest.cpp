/*
 * Checks the Ant build text that BuildFileText makes from a JRE folder, a workspace folder, source
 * names and class path entries. Each test loads the text back with pugixml and reads attributes
 * through XPath, so the values compared are those after XML unescaping, as a reader of the file
 * would get them. The first test covers the layout and the choice of class path entries, the
 * second covers special characters.
 */
#include "services/javaintake/BuildFile.h"

#include "VerifySupport.h"

namespace javaintake_test {
namespace {

// Returns one value per node found. A node without the attribute gives an empty string, so it
// still shows up in the comparison.
std::vector<std::string> Values(pugi::xml_node task, const char* xpath, const char* attribute) {
    std::vector<std::string> values;
    for (const pugi::xpath_node& found : task.select_nodes(xpath)) values.emplace_back(found.node().attribute(attribute).value());
    return values;
}

TEST(JavaBuildFile, ListsTheBatchAndTheUsableClassPathEntries) {
    const fs::path folder = MakeTempFolder("zvjavabuild");
    fs::create_directories(folder / "src");
    fs::create_directories(folder / "classes.jar");  // a folder named like a library
    WriteFile(folder / "lib" / "x.jar", "");
    const std::string src = (folder / "src").string(), jar = (folder / "lib" / "x.jar").string();

    // Of the six class path entries two survive: the folder src becomes a second fileList, and the
    // jar, its blanks trimmed, becomes a pathElement. The "...", the two paths that do not exist
    // and the folder classes.jar appear in neither list.
    BuildFileInput input{"/opt/jre", "/ws/Shop", {"com.acme.Foo.java", "com.acme.util.Bar.java"},
                         {src, "...", "  " + jar + "  ", (folder / "missing").string(), (folder / "gone.jar").string(),
                          (folder / "classes.jar").string()}};
    pugi::xml_document build;
    ASSERT_TRUE(build.load_string(BuildFileText(input).c_str()));
    const pugi::xml_node target = build.select_node("/project[@name='VerifyJava'][@default='build']/target[@name='build']").node();
    ASSERT_TRUE(target);
    EXPECT_EQ(std::string(target.child("taskdef").attribute("classname").value()), kParseTaskClass);
    EXPECT_EQ(std::string(target.find_child_by_attribute("property", "name", "jreDir").attribute("location").value()), "/opt/jre");
    const pugi::xml_node task = target.child(kParseTaskName);
    EXPECT_EQ(std::string(task.attribute("metricsFile").value()), "/ws/Shop/Temp/metrics.xml");
    EXPECT_EQ(std::string(task.attribute("parsedTreeFile").value()), "/ws/Shop/Temp/");
    EXPECT_EQ(std::string(task.attribute("crossReferenceFolder").value()), "/ws/Shop/Extracts/Program/JAVAFILE/");
    EXPECT_EQ(Values(task, "fileList", "dir"), (std::vector<std::string>{"/ws/Shop/Sources/JavaFile/", src}));
    EXPECT_EQ(Values(task, "fileList/file", "name"),
              (std::vector<std::string>{"com.acme.Foo.java", "com.acme.util.Bar.java"}));
    // ${jreDir} is compared as written, because loading the XML expands no Ant property. The
    // jreDir property checked above gives it its value in a run.
    EXPECT_EQ(Values(task, "classpath/pathElement", "location"),
              (std::vector<std::string>{"${jreDir}/lib/rt.jar", jar}));
    fs::remove_all(folder);
}

TEST(JavaBuildFile, PathsWithQuotesAmpersandsAndDollarsStayOneValue) {
    BuildFileInput input{"/opt/j're", "/ws/A&B's $HOME", {"com.o'neil.Foo.java"}, {}};
    pugi::xml_document build;
    ASSERT_TRUE(build.load_string(BuildFileText(input).c_str()));
    const pugi::xml_node task = build.select_node("//kelmora.parseJava").node();
    // Ant reads "$$" as one "$", so no property of the run can be named from a path.
    EXPECT_EQ(std::string(task.attribute("metricsFile").value()), "/ws/A&B's $$HOME/Temp/metrics.xml");
    EXPECT_EQ(std::string(task.child("fileList").child("file").attribute("name").value()), "com.o'neil.Foo.java");
    EXPECT_EQ(std::string(build.select_node("//property").node().attribute("location").value()), "/opt/j're");
}

}  // namespace
}  // namespace javaintake_test
