// The dialog service: how boxes answer keys and the close button, the file
// choosers' name check, and the hook that answers in place of a person.
#include "DialogAnswerer.h"
#include "dialogs/DialogService.h"
#include "dialogs/FileNameCheck.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTreeView>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Shows a real box (no hook) and does `act` to it once it is up.
QString ShowBoxAndDo(const QStringList& captions, const std::function<void(QDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible()) return act(*box);
    });
    return DialogService::MessageBox("Continue?", "Question", captions);
}

void PressKey(QDialog& box, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &press);
}

TEST(DialogServiceTest, EscPressesCancelOrElseTheLastButtonAndEnterTheOkButtonOrElseTheFirst) {
    const struct {
        QStringList captions;
        int key;
        const char* answer;
    } cases[] = {
        {{"Yes", "No", "Cancel"}, Qt::Key_Escape, "Cancel"},
        {{"Yes", "No"}, Qt::Key_Escape, "No"},            // no cancel button: the last one
        {{"OK", "cancel"}, Qt::Key_Escape, "cancel"},     // any letter case
        {{"&Yes", "Cancel", "&No"}, Qt::Key_Escape, "Cancel"},
        {{"OK", "Cancel"}, Qt::Key_Return, "OK"},
        {{"Cancel", "OK"}, Qt::Key_Return, "OK"},
        {{"&Yes", "&No"}, Qt::Key_Return, "&Yes"},         // the history question
        {{"&Yes", "&No", "Cancel"}, Qt::Key_Enter, "&Yes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowBoxAndDo(c.captions, [&](QDialog& box) { PressKey(box, c.key); }), c.answer)
            << c.captions.join(",").toStdString();
}

TEST(DialogServiceTest, ClosingABoxAnswersNothingWhateverItsButtons) {
    EXPECT_EQ(ShowBoxAndDo({"Yes", "No", "Cancel"}, [](QDialog& box) { box.close(); }), "");
    EXPECT_EQ(ShowBoxAndDo({"OK"}, [](QDialog& box) { box.close(); }), "");
}

TEST(DialogServiceTest, NamesAndPathsInABoxAreShownAsPlainText) {
    DialogAnswerer answerer;
    QString shown;
    answerer.onRequest = [&](const DialogRequest& request) {
        for (auto* label : request.dialog->findChildren<QLabel*>("Prompt"))
            shown = label->textFormat() == Qt::PlainText ? label->text() : "rich";
    };
    answerer.Expect({"Box", {}, {}}, "OK");
    DialogService::MessageBox("<b>A&B</b>", "Box", {"OK"});
    EXPECT_EQ(shown, "<b>A&B</b>");
}

// The chooser's columns follow the folder shown: entering a folder whose
// names are longer than those of the folder it opened in widens the name
// and size columns to them, also when that folder was read already (the
// parent, read for the way to the folder it opened in) and its sizes come
// after its names.
TEST(DialogServiceTest, TheFileChooserFitsItsColumnsToEachFolderEntered) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("short");
    const QString longName = "ACCOUNTS_RECEIVABLE_NIGHTLY_RECONCILIATION_MEMBER.pli";
    QFile(dir.filePath("short/A.pli")).open(QIODevice::WriteOnly);
    QFile big(dir.filePath(longName));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(7200, 'X'));
    big.close();
    bool fitted = false;
    QTimer poll;
    int rounds = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* view = dialog->findChild<QTreeView*>("treeView");
        if (rounds++ == 0) {
            dialog->setDirectory(dir.path());
            return;
        }
        // The name and the size (which the model reads after the names) whole.
        QModelIndex row;
        for (int r = 0; view && r < view->model()->rowCount(view->rootIndex()); ++r)
            if (const QModelIndex name = view->model()->index(r, 0, view->rootIndex()); name.data().toString() == longName) row = name;
        const QString size = row.siblingAtColumn(1).data().toString();
        fitted = view && !size.isEmpty() && view->columnWidth(0) >= view->fontMetrics().horizontalAdvance(longName) &&
                 view->columnWidth(1) >= view->fontMetrics().horizontalAdvance(size);
        if (fitted || rounds > 250) dialog->reject();
    });
    poll.start(20);
    QStringList files;
    int index = 1;
    QString folder = dir.filePath("short");
    EXPECT_FALSE(DialogService::MultiFileDialog("Add Files", "PL/I (pli)|*.pli", files, index, folder));
    EXPECT_TRUE(fitted);
}

TEST(DialogServiceTest, TheFilterDecidesTheDefaultExtension) {
    const QString filter = "PL/I (pli)|*.pli|All|*.*|Copy|*.c?y;*.cpy|None|noext";
    const struct {
        int entry;
        const char* extension;
        bool matches;
    } matches[] = {
        {1, "pli", true}, {1, "PLI", true}, {1, "txt", false}, {1, "", false},
        {2, "txt", true}, {2, "", true},  // "*.*" accepts names without an extension
        {3, "cpy", true}, {3, "c1y", true}, {4, "x", false}, {9, "pli", false},
    };
    for (const auto& m : matches)
        EXPECT_EQ(file_check::FilterMatchesExtension(filter, m.entry, m.extension), m.matches)
            << m.entry << " " << m.extension;
    EXPECT_EQ(file_check::FilterDefaultExtension(filter, 1), ".pli");
    EXPECT_EQ(file_check::FilterDefaultExtension(filter, 2), "");  // a wildcard after the dot
    EXPECT_EQ(file_check::FilterDefaultExtension(filter, 3), "");
    EXPECT_EQ(file_check::FilterDefaultExtension(filter, 4), "");  // no dot
    EXPECT_TRUE(file_check::FilterMatchesExtension("D|*.[!x]#", 1, "a1"));
    EXPECT_FALSE(file_check::FilterMatchesExtension("D|*.[!x]#", 1, "x1"));
}

TEST(DialogServiceTest, TheNameCheckAtOk) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    QDir(folder).mkdir("sub");
    QFile(folder + "/A.pli").open(QIODevice::WriteOnly);
    QFile(folder + "/sub/B.pli").open(QIODevice::WriteOnly);
    const QString filter = "PL/I|*.pli|All|*.*";
    const auto never = [](const QString&) {
        ADD_FAILURE() << "no replace question expected";
        return false;
    };
    const struct {
        int style, index;
        QString typed, path, message;
    } cases[] = {
        {kOpenDialog, 1, "A", folder + "/A.pli", ""},                     // the entry's extension appended
        {kOpenDialog, 1, "\"A.pli\"", folder + "/A.pli", ""},             // one quoted name
        {kOpenDialog, 1, "sub/B", folder + "/sub/B.pli", ""},             // relative to the current folder
        {kOpenDialog, 1, folder + "/sub/B.pli", folder + "/sub/B.pli", ""},  // a full path
        {kOpenDialog, 1, "A.txt", "", "File name " + folder + "/A.txt.pli is too long or invalid"},
        {kOpenDialog, 2, "A", "", "File name " + folder + "/A is too long or invalid"},  // stays as typed
        {kOpenDialog, 1, "", "", "File name is too long or invalid"},
        {kOpenDialog, 1, "/no/such/folder/X.pli", "", "Folder path is too long or invalid"},
        {kSaveAsDialog, 1, "New", folder + "/New.pli", ""},
        {0, 1, "anything", folder + "/anything.pli", ""},
    };
    for (const auto& c : cases) {
        const auto outcome = file_check::CheckName(c.style, false, filter, c.index, c.typed, folder, never);
        EXPECT_EQ(outcome.accepted, c.message.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(outcome.message, c.message) << c.typed.toStdString();
        if (outcome.accepted) {
            EXPECT_EQ(outcome.selection.path, c.path) << c.typed.toStdString();
        }
    }
    // A pattern of two parts keeps a name that has them, and completes one that has not.
    for (const auto& [typed, path] : {std::pair{"D.dgm.xml", "/D.dgm.xml"}, std::pair{"D", "/D.dgm.xml"},
                                      std::pair{"D.xml", "/D.xml.dgm.xml"}}) {
        const auto outcome = file_check::CheckName(kSaveAsDialog, false, "Diagram|*.dgm.xml", 1, typed, folder, never);
        EXPECT_EQ(outcome.selection.path, folder + path) << typed;
    }
    // Replacing an existing file asks; No keeps the dialog open without a message.
    int asked = 0;
    const auto no = [&](const QString&) { return ++asked, false; };
    const auto refused = file_check::CheckName(kSaveAsDialog, false, filter, 1, "A.pli", folder, no);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.message, "");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFile::exists(folder + "/A.pli"));  // never emptied by the check
}

TEST(DialogServiceTest, AHookedChooserIsAskedAgainWhileItsNameIsRefused) {
    QTemporaryDir dir;
    QFile(dir.filePath("A.pli")).open(QIODevice::WriteOnly);
    DialogAnswerer answerer;
    ExpectedDialog wrong{{"Open", {}, {}}, {}, {}};
    wrong.answer.values = {"Missing.pli"};
    ExpectedDialog right{{"Open", {}, {}}, {}, {}};
    right.answer.values = {"A"};
    answerer.Expect(wrong).Expect({"Open", "Missing.pli is too long", {"OK"}}, "OK").Expect(right);
    QString name, folder = dir.path();
    int index = 0;
    ASSERT_TRUE(DialogService::FileDialog("Open", kOpenDialog, "PL/I|*.pli", name, index, folder));
    EXPECT_EQ(name, dir.filePath("A.pli"));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(answerer.AllAnswered());
    // A style with neither open nor save shows nothing and changes nothing.
    QString unchanged = "x";
    EXPECT_FALSE(DialogService::FileDialog("Open", kDisableFileName, "", unchanged, index, folder));
    EXPECT_EQ(unchanged, "x");
}

TEST(DialogServiceTest, AnUnexpectedDialogIsReportedAndClosed) {
    DialogAnswerer answerer;
    QStringList unexpected;
    answerer.onUnexpected = [&](const QString& what) { unexpected << what; };
    answerer.Expect({"Other", {}, {}}, "OK");
    EXPECT_EQ(DialogService::MessageBox("Go on?", "Registration Error", {"Yes", "No"}), "");
    ASSERT_EQ(unexpected.size(), 1);
    EXPECT_EQ(unexpected.front(), "box \"Registration Error\": Go on? [Yes] [No]");
    EXPECT_EQ(answerer.Pending(), 1u);
}

}  // namespace
