// The error file beside a source: its line fields as the error list reads
// them, the file's lines, and the watcher that reports changed sources and
// error files.
#include "workspace/ErrorFile.h"
#include "workspace/FileWatcher.h"

#include "WorkbenchSupport.h"

#include <QEventLoop>
#include <QTimer>

namespace {

using namespace workbench_test;

TEST(ErrorFileTest, FieldsOfALineAndOfLinesThatDoNotParse) {
    const QString good = QStringLiteral("\"VAZ\" \"MAIN\" 12 5 Warning SYNTAX the \"END\" is  missing");
    const struct {
        int which;
        QString field;
    } fields[] = {
        {1, "VAZ"}, {2, "MAIN"}, {3, " 12"}, {4, " 5"}, {0, " Warning"}, {6, "SYNTAX"},
        {5, "the \"END\" is  missing"}, {7, ""}, {-1, ""},
    };
    for (const auto& f : fields) EXPECT_EQ(GetErrorField(good, f.which), f.field) << f.which;

    // Each of these lacks a part of the shape: every field is empty.
    const QString broken[] = {
        "\"VAZ\" \"MAIN\" 12 5 Warning SYNTAX ",  // no message
        "\"VAZ\" \"MAIN\" 12 5 Warning SYNTAX",   // ends with the category
        "\"VAZ\" \"MAIN 12 5 Warning SYNTAX text",  // a quote missing
        "VAZ MAIN 12 5 Warning SYNTAX text",
        "   ",
    };
    for (const QString& line : broken)
        for (int which : {0, 1, 2, 3, 4, 5, 6}) EXPECT_EQ(GetErrorField(line, which), "") << line.toStdString();

    // Two blanks in a row make an empty token: the rest shifts right and the
    // category's word falls into the message.
    const QString shifted = QStringLiteral("\"VAZ\" \"MAIN\"  12 5 error Verify text");
    EXPECT_EQ(GetErrorField(shifted, 3), " ");
    EXPECT_EQ(GetErrorField(shifted, 6), "error");
    EXPECT_EQ(GetErrorField(shifted, 5), "Verify text");

    // Shift-out and shift-in become blanks in the message only.
    const QString dbcs = QStringLiteral("\"VAZ\" \"A\x0e" "B\" 1 0 note Verify x\x0e" "ab\x0f" "y");
    EXPECT_EQ(GetErrorField(dbcs, 2), QStringLiteral("A\x0e" "B"));
    EXPECT_EQ(GetErrorField(dbcs, 5), "x ab y");
}

TEST(ErrorFileTest, NumbersOfTheLineAndColumnFields) {
    EXPECT_EQ(ErrorNumber(" 12"), 12);
    EXPECT_EQ(ErrorNumber(" 0"), 0);
    EXPECT_EQ(ErrorNumber(" x1"), std::nullopt);
    EXPECT_EQ(ErrorNumber(" "), std::nullopt);
}

class ErrorFileFolderTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeTempFolder("zverrors"); }
    void TearDown() override { fs::remove_all(folder); }
    QString Path(const char* name) const { return QString::fromStdString((folder / name).string()); }
    fs::path folder;
};

TEST_F(ErrorFileFolderTest, TheFileGivesItsLinesWithoutLineEndsAndSkipsEmptyOnes) {
    WriteFile(folder / "a.pli.errors", "\"VAZ\" \"a.pli\" 1 1 error Verify one\r\n\r\n  \r\nlast\xe9 line");
    EXPECT_EQ(ReadErrorFile(Path("a.pli.errors")),
              (QStringList{"\"VAZ\" \"a.pli\" 1 1 error Verify one", "  ", QStringLiteral("last\u00e9 line")}));
    WriteFile(folder / "b.pli.errors", "\"VAZ\" \"b\xc3\xa9\" 1 1 error Verify two\n");
    EXPECT_EQ(ReadErrorFile(Path("b.pli.errors")), QStringList{QStringLiteral("\"VAZ\" \"b\u00e9\" 1 1 error Verify two")});
    EXPECT_TRUE(ReadErrorFile(Path("missing.errors")).isEmpty());
}

TEST_F(ErrorFileFolderTest, TheWatcherReportsChangedSourcesAndErrorFilesOnce) {
    WriteFile(folder / "a.pli", "x = 1;\n");
    FileWatcher watcher;
    QStringList seen;
    QEventLoop loop;
    QObject::connect(&watcher, &FileWatcher::resourceModified, [&](const QString& resource) {
        seen.append(resource);
        loop.quit();
    });
    const QString source = Path("a.pli");
    watcher.Watch("VAZ#1", source);
    watcher.Watch("VAZ#1", source);

    watcher.Check();
    EXPECT_TRUE(seen.isEmpty()) << "nothing changed";

    WriteFile(folder / "a.pli.errors", "\"VAZ\" \"a.pli\" 1 1 error Verify one\r\n");
    WriteFile(folder / "a.pli", "x = 1;\ny = 2;\n");
    watcher.Check();
    watcher.Check();
    EXPECT_EQ(seen, (QStringList{"file:" + source, "errfile:VAZ#1"}));

    // The system's notice arrives by itself.
    seen.clear();
    fs::remove(folder / "a.pli.errors");
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(seen, QStringList{"errfile:VAZ#1"});

    // One Unwatch of two keeps watching; the second ends it.
    watcher.Unwatch("VAZ#1");
    WriteFile(folder / "a.pli", "changed at last, and longer\n");
    watcher.Check();
    EXPECT_EQ(seen.size(), 2);
    watcher.Unwatch("VAZ#1");
    WriteFile(folder / "a.pli.errors", "x\r\n");
    watcher.Check();
    EXPECT_EQ(seen.size(), 2);
}

}  // namespace
