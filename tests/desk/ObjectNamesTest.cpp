// Names of new objects and projects, and a new object made from its
// template.
#include "frontend/desk/ObjectNames.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Follows a name from its check to the object it creates. names::Check judges the text and asks a
// callback whether the name is in use; CreateNewObject then makes the object in a real workspace,
// where its repository entry leads to the source file filled from the template. ObjectNameDialog
// shows the same verdicts as a message and through its OK button. The tests with a workspace start
// the front end first and create the workspace after it.
TEST(ObjectNamesTest, NamesAreCheckedForCharactersReservedWordsDotsAndUse) {
    using names::Verdict;
    // As the rows show, the first flag lets a name contain dots and the second lets it contain
    // folder parts.
    const names::Rules object{true, false}, project{false, false}, folders{true, true};
    const struct {
        const char* name;
        names::Rules rules;
        Verdict verdict;
    } cases[] = {
        {"  ", object, Verdict::Empty},
        {"PAYROLL.pli", object, Verdict::Free},
        {"PAYROLL.pli.", object, Verdict::Free},  // one final dot is dropped
        {"PAY..pli", object, Verdict::Refused},
        {"Loans.2", project, Verdict::Refused},   // no dot in a project name
        {"CON", object, Verdict::Refused},
        {"com1", object, Verdict::Refused},
        {"COM1.pli", object, Verdict::Free},      // with an extension it is no device
        {"COM0", object, Verdict::Free},
        {"A=B", object, Verdict::Refused},
        {"A[1]", object, Verdict::Refused},
        {"Wow!", object, Verdict::Refused},
        {"a/b", object, Verdict::Refused},
        {"a,b", object, Verdict::Refused},
        {"tab\there", object, Verdict::Refused},
        {"sub\\PAY.pli", object, Verdict::Refused},
        {"sub\\PAY.pli", folders, Verdict::Free},
        {"sub/a/PAY.pli", folders, Verdict::Free},
        {"sub\\\\PAY.pli", folders, Verdict::Refused},  // an empty folder part
        {"sub/./PAY.pli", folders, Verdict::Refused},
        {"/PAY.pli", folders, Verdict::Refused},
        {"sub\\USED.pli", folders, Verdict::Used},  // looked up in the "/" form
        {"USED.pli", object, Verdict::Used},
    };
    // The second comparison is exact and knows only the "/" form, so the row "sub\USED.pli" is
    // found in use only if Check converts the backslash before it asks.
    auto used = [](const QString& name) {
        return name.compare("used.pli", Qt::CaseInsensitive) == 0 || name == QLatin1String("sub/USED.pli");
    };
    for (const auto& c : cases)
        EXPECT_EQ(names::Check(QString::fromUtf8(c.name), c.rules, used), c.verdict) << c.name;
    // The limit counts bytes of the workspace locale's code page, not of UTF-8.
    const QString kanji(25, QChar(0x6F22));
    // The limit is 48 bytes: 25 kanji at two bytes are 50, so 24 stay, while 50 one-byte letters
    // keep 48. Counted in UTF-8, with three bytes for the kanji and two for the letter, only 16
    // and 24 would stay.
    const struct {
        int32_t locale;
        QString name;
        qsizetype kept;
    } limits[] = {
        {1041, kanji, 24},                   // Shift-JIS: two bytes each
        {1042, kanji, 24},                   // Korean: two bytes each
        {1033, QString(50, QChar(0x00e9)), 48},  // Windows-1252: one byte each
        {0, kanji, 24},                      // no locale: the input box's count
    };
    for (const auto& l : limits) EXPECT_EQ(names::CutToLimit(l.name, names::NameBytesIn(l.locale)).size(), l.kept) << l.locale;
}

// Each new object is followed from the returned id to its repository entry, from there to its
// source attribute, and on to the first line of the file that this names.
TEST(ObjectNamesTest, ANewObjectComesFromItsTemplateAndJoinsTheProject) {
    FrontEnd front(ZIVO_DATA_DIR);
    std::string error;
    ASSERT_TRUE(front.Start(error)) << error;
    QTemporaryDir folder;
    ASSERT_TRUE(front.CreateWorkspace(folder.path().toStdString(), "Bank", error)) << error;
    QString failure;
    // The expected first lines depend on the name: folder and extension drop out, so
    // sub\a\DEEP.pli gives DEEP, and com.acme.Orders.java gives the package com.acme.
    const struct {
        const char* type;
        const char* name;
        bool projectView;
        const char* firstLine;  // of the file; "" for an empty one
    } cases[] = {
        {"VAZ", "NEWPROG.pli", true, " /* NEWPROG: a new program. */"},
        {"VAZ", "sub\\a\\DEEP.pli", true, " /* DEEP: a new program. */"},  // named sub/a/DEEP.pli
        {"PROGRAM", "NOTEMPLATE", false, ""},
        {"JAVAFILE", "com.acme.Orders.java", false, "package com.acme;"},
    };
    for (const auto& c : cases) {
        const QString id = CreateNewObject(front, c.type, c.name, c.projectView, failure);
        ASSERT_FALSE(id.isEmpty()) << failure.toStdString();
        ObjectModel& repository = *front.Repository();
        const auto object = repository.Object(id.toStdString());
        ASSERT_TRUE(object);
        // The repository keeps the "/" form, whichever separator the caller used.
        EXPECT_EQ(QString::fromStdString(object->name), QString::fromUtf8(c.name).replace(u'\\', u'/'));
        const ModelEntityType* type = front.Model().Entity(c.type);
        // A type without a source attribute has no file to read, so its row ends with the check of
        // the name.
        if (type->sourceAttribute.empty())
            continue;
        const auto source = repository.Attribute(id.toStdString(), type->sourceAttribute);
        ASSERT_TRUE(source);
        QFile file(QString::fromStdString(*front.WorkspacePath(*source)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << *source;
        // readLine keeps the newline, so one character is dropped unless the read has reached the
        // end of the file; an empty file compares as "".
        EXPECT_EQ(QString::fromUtf8(file.readLine()).chopped(file.atEnd() ? 0 : 1).toStdString(), c.firstLine);
    }
    EXPECT_EQ(front.Repository()->ObjectsOfType("VAZ").size(), 2u);
    // A name in use, in either form, is refused and its source left alone.
    QFile deep(QString::fromStdString(*front.WorkspacePath("Sources/VAZ/sub/a/DEEP.pli")));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.write("kept");
    deep.close();
    for (const char* name : {"sub/a/DEEP.pli", "sub\\a\\DEEP.pli"}) {
        EXPECT_TRUE(CreateNewObject(front, "VAZ", name, true, failure).isEmpty()) << name;
        EXPECT_TRUE(failure.contains(QStringLiteral("already used"))) << failure.toStdString();
    }
    ASSERT_TRUE(deep.open(QIODevice::ReadOnly));
    EXPECT_EQ(deep.readAll(), QByteArray("kept"));
    // An empty id means failure: here for a name that climbs out of its folder with "..", then for
    // a type the model does not know.
    EXPECT_TRUE(CreateNewObject(front, "VAZ", "..\\..\\escape.pli", false, failure).isEmpty());
    EXPECT_TRUE(CreateNewObject(front, "NOSUCHTYPE", "X", false, failure).isEmpty());
}

// The save-as mode starts with the object's own name: the warning shows and
// OK stays enabled; asking for a new object refuses the same name.
TEST(ObjectNamesTest, SaveAsModeLetsAUsedNameThroughAfterTheWarning) {
    FrontEnd front(ZIVO_DATA_DIR);
    std::string error;
    ASSERT_TRUE(front.Start(error)) << error;
    QTemporaryDir folder;
    ASSERT_TRUE(front.CreateWorkspace(folder.path().toStdString(), "Bank", error)) << error;
    QString failure;
    // This object makes the name a used one for both dialogs below.
    ASSERT_FALSE(CreateNewObject(front, "VAZ", "PAYROLL.pli", true, failure).isEmpty()) << failure.toStdString();
    // Each mode has its own dialog and meets the used name in its own way: typed into the field
    // for a new object, preset by SetSaveAs for a copy. Since the warning shows in both, OK alone
    // tells them apart, and its expected state equals saveAs.
    for (const bool saveAs : {false, true}) {
        ObjectNameDialog dialog(front, QStringLiteral("VAZ"), false);
        auto* input = dialog.findChild<QLineEdit*>(QStringLiteral("InputFld"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        auto* message = dialog.findChild<QLabel*>(QStringLiteral("Msg"));
        ASSERT_TRUE(input && ok && message);
        if (saveAs)
            dialog.SetSaveAs(QStringLiteral("PAYROLL.pli"));
        else
            input->setText(QStringLiteral("PAYROLL.pli"));
        EXPECT_EQ(input->text(), QStringLiteral("PAYROLL.pli"));
        EXPECT_EQ(ok->isEnabled(), saveAs) << saveAs;
        EXPECT_TRUE(message->text().contains(QStringLiteral("already used"))) << message->text().toStdString();
        // Save-as waives only the verdict about use; a forbidden character still turns OK off in
        // both modes.
        input->setText(QStringLiteral("PAY=ROLL.pli"));
        EXPECT_FALSE(ok->isEnabled()) << "a refused name never passes";
        input->setText(QStringLiteral("PAYCOPY.pli"));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(message->text().isEmpty());
    }
}

}  // namespace
