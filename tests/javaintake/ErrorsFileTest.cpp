/*
 * Checks the .errors file of a Java source: how a message is brought onto one line, which line
 * each problem element gives, and when the file is removed or replaced. The tests compare the
 * whole file text, so quoting, field order and the closing CR LF are all part of what is fixed
 * here.
 */
#include "services/javaintake/ErrorsFile.h"

#include "VerifySupport.h"

namespace javaintake_test {
namespace {

TEST(JavaErrorsFile, LineBreaksOfAMessageBecomeOneBlankEach) {
    // CR LF counts as one break. In the first case that one blank and the two blanks of
    // indentation make three.
    const struct {
        const char* message;
        const char* expected;
    } cases[] = {
        {"cannot find symbol\r\n  symbol: x", "cannot find symbol   symbol: x"},
        {"a\rb\nc", "a b c"},
        {"a\n\rb", "a  b"},  // LF then CR: two breaks
        {"a\r\n\r\nb", "a  b"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(OneLine(c.message), c.expected) << c.message;
}

TEST(JavaErrorsFile, WritesOneLinePerProblemAndNoFileForACleanSource) {
    const fs::path folder = MakeTempFolder("zvjavaerr");
    const std::string path = (folder / "Foo.java.errors").string();
    pugi::xml_document tree;
    // The line break is written as &#10; because a raw one in an attribute would already be turned
    // into a blank by the XML parser. The row "x1" and the empty column are no numbers and come
    // out as 0 0.
    ASSERT_TRUE(tree.load_string(R"(<unit name="com.acme.Foo.java">
        <problem message="cannot find symbol&#10;  symbol: Bar" fromRow="12" fromCol="5"/>
        <class name="com.acme.Foo"/>
        <problem message="';' expected" fromRow="x1" fromCol=""/>
      </unit>)"));
    EXPECT_TRUE(WriteErrorsFile(tree.child("unit"), "com.acme.Foo.java", path));
    EXPECT_EQ(ReadFile(path),
              "\"JAVAFILE\" \"com.acme.Foo.java\" 12 5 Warning Compilation Error - cannot find symbol   symbol: Bar\r\n"
              "\"JAVAFILE\" \"com.acme.Foo.java\" 0 0 Warning Compilation Error - ';' expected\r\n");

    pugi::xml_document clean;
    ASSERT_TRUE(clean.load_string(R"(<unit name="com.acme.Foo.java"><class name="com.acme.Foo"/></unit>)"));
    EXPECT_FALSE(WriteErrorsFile(clean.child("unit"), "com.acme.Foo.java", path));
    EXPECT_FALSE(fs::exists(path)) << "an earlier verify's problems must go";
    fs::remove_all(folder);
}

TEST(JavaErrorsFile, SettingsLineReplacesTheFileAtLineAndColumnZero) {
    const fs::path folder = MakeTempFolder("zvjavaerr");
    const std::string path = (folder / "Foo.java.errors").string();
    // With a line already in the file, appending instead of replacing would fail the comparison.
    WriteFile(path, "old line\r\n");
    WriteSettingsErrorsFile("com.acme.Foo.java", "Please specify\npath", path);
    EXPECT_EQ(ReadFile(path), "\"JAVAFILE\" \"com.acme.Foo.java\" 0 0 Error Change Settings - Please specify path\r\n");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace javaintake_test
