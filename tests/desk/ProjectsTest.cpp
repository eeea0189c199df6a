// Projects in the window: the Select Project dialog in its two modes with
// its return codes, New in it, the list choice, the subtree text, and the
// project commands over a workspace (the combo, New, Delete with the last
// project refused, Include with move, Exclude).
#include "DialogAnswerer.h"
#include "dialogs/ListSelection.h"
#include "frontend/desk/SelectProjectDialog.h"
#include "frontend/desk/SubtreeText.h"
#include "frontend/desk/startup/Desk.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A form to act on, then answer with `button` (empty: closed).
ExpectedDialog Form(const QString& title, std::vector<DialogAction> actions, const QString& button) {
    ExpectedDialog expected;
    expected.match.title = title;
    expected.actions = std::move(actions);
    expected.answer.button = button;
    return expected;
}

void Spin(int milliseconds = 30) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class ProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(desk.Start(error)) << error.toStdString();
        desk.UserOptions().Select("//BOOL[@ID='AutoRegCall']").attribute("VALUE").set_value("false");
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
        ASSERT_TRUE(desk.NewWorkspace(root.filePath("Bank.zvp")));
        Spin();
    }
    void TearDown() override { EXPECT_TRUE(answerer.AllAnswered()); }

    FrontEnd& Front() { return desk.Front(); }
    ObjectModel& Repository() { return *desk.Front().Repository(); }
    std::string Current() { return Front().GetZivoName(FrontEnd::kCurrentProject); }
    QStringList ComboEntries() {
        auto* combo = desk.Window().findChild<QComboBox*>("cbProjectName");
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
        return entries;
    }
    void Choose(const QString& entry) {
        auto* combo = desk.Window().findChild<QComboBox*>("cbProjectName");
        combo->setCurrentIndex(combo->findText(entry));
        emit combo->activated(combo->currentIndex());
    }
    std::string NewSource(const char* type, const char* name) {
        const std::string id = Repository().NewObject(type, name).id;
        Repository().Post(ObjectEdit(id).Set("Source", std::string("Sources/") + name));
        return id;
    }
    std::vector<std::string> Members(const std::string& projectId) {
        std::vector<std::string> ids;
        for (const ObjectRef& object : Repository().ContainedObjects(projectId)) ids.push_back(object.id);
        return ids;
    }
    void ExpectNewProjectName(const QString& name) {
        answerer.Expect(Form("Zivolt Tessaron", {{DialogAction::Type, "InputFld", name}}, "OK"));
    }

    QTemporaryDir root;
    Desk desk{ZIVO_DATA_DIR, "/nonexistent/zvanalyze"};
    DialogAnswerer answerer;
};

TEST_F(ProjectsTest, SelectProjectDialogModesOptionsAndReturnCodes) {
    // Select mode leaving out the current and only project: said at once,
    // OK disabled; Cancel and the close box give 1.
    answerer.Expect({"Zivolt Tessaron", "The Workspace contains only one project Bank", {"OK"}}, "OK");
    SelectProjectDialog select(Front(), desk.Window().Dialogs(), SelectProjectDialog::Mode::Select, true);
    EXPECT_FALSE(select.findChild<QPushButton*>("cmdOK")->isEnabled());
    EXPECT_EQ(select.findChild<QCheckBox*>("chkFillUp0"), nullptr);
    select.reject();
    EXPECT_EQ(select.RetCode(), SelectProjectDialog::kCancelled);
    EXPECT_TRUE(select.ProjectName().isEmpty());

    // Copy mode lists it, selected, with Copy chosen; the two closures
    // exclude each other.
    SelectProjectDialog copy(Front(), desk.Window().Dialogs(), SelectProjectDialog::Mode::Copy, false);
    EXPECT_EQ(copy.ProjectName(), "Bank");
    EXPECT_EQ(copy.ChosenTransfer(), SelectProjectDialog::Transfer::Copy);
    auto* referenced = copy.findChild<QCheckBox*>("chkFillUp0");
    auto* referencing = copy.findChild<QCheckBox*>("chkFillUp1");
    referenced->click();
    referencing->click();
    EXPECT_FALSE(copy.IncludeReferenced());
    EXPECT_TRUE(copy.IncludeReferencing());
    referenced->click();
    EXPECT_TRUE(copy.IncludeReferenced());
    EXPECT_FALSE(copy.IncludeReferencing());
    const std::pair<const char*, SelectProjectDialog::Transfer> options[] = {
        {"optMove", SelectProjectDialog::Transfer::Move},
        {"optMoveFromAll", SelectProjectDialog::Transfer::MoveFromAll},
        {"optCopy", SelectProjectDialog::Transfer::Copy}};
    for (const auto& [name, transfer] : options) {
        copy.findChild<QRadioButton*>(name)->setChecked(true);
        EXPECT_EQ(copy.ChosenTransfer(), transfer) << name;
    }
    copy.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_EQ(copy.RetCode(), SelectProjectDialog::kChosen);
}

TEST_F(ProjectsTest, NewInTheDialogAddsAndSelectsTheProjectAndEnablesOk) {
    answerer.Expect({"Zivolt Tessaron", "only one project", {}}, "OK");
    SelectProjectDialog dialog(Front(), desk.Window().Dialogs(), SelectProjectDialog::Mode::Select, true);
    // Insert, on its release, runs New; a cancelled name changes nothing.
    answerer.Expect(Form("Zivolt Tessaron", {}, {}));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &release);
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("tvProjects")->topLevelItemCount(), 0);
    ExpectNewProjectName("Loans");
    EXPECT_TRUE(dialog.NewProject());
    EXPECT_EQ(dialog.ProjectName(), "Loans");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cmdOK")->isEnabled());
    EXPECT_TRUE(Repository().ObjectExists("FOLDER", "Loans"));
}

TEST(ListSelection, AnswersTheEntrysPositionWhateverTheSort) {
    const QStringList entries = {"Zeta\tB\tPL/I Program", "Alpha\tA", "Mid\tC\tPL/I Include\textra"};
    ListSelectionDialog dialog(entries, "List\tCategory\tType");
    auto* list = dialog.findChild<QTreeWidget*>("lvList");
    ASSERT_EQ(list->columnCount(), 3);
    // Sorted by the first column, the first shown row current: Alpha, entry 2.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Alpha");
    EXPECT_EQ(dialog.ChosenPosition(), 2);
    list->sortByColumn(1, Qt::DescendingOrder);
    list->setCurrentItem(list->topLevelItem(0));  // Mid, C
    EXPECT_EQ(dialog.ChosenPosition(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "PL/I Include");
    ListSelectionDialog empty({}, {});
    EXPECT_EQ(empty.ChosenPosition(), 0);
}

TEST(SubtreeText, MarksSiblingsLastChildrenAndCollapsedNodes) {
    QStandardItemModel model;
    auto* top = new QStandardItem("Bank");
    model.appendRow(top);
    auto* programs = new QStandardItem("PL/I Program");
    auto* includes = new QStandardItem("PL/I Include");
    top->appendRow(programs);
    top->appendRow(includes);
    programs->appendRow(new QStandardItem("BILLING.pli"));
    programs->appendRow(new QStandardItem("PAYROLL.pli"));
    programs->child(0)->appendRow(new QStandardItem("Program"));  // collapsed below
    includes->appendRow(new QStandardItem("EMPREC.pli"));
    QTreeView view;
    view.setModel(&model);
    EXPECT_EQ(SubtreeLines(view, top->index()), QStringList{"Bank"});  // collapsed: the node alone
    view.expand(top->index());
    view.expand(programs->index());
    view.expand(includes->index());
    const QStringList expected = {"Bank",
                                  "\u251C\u2500PL/I Program",
                                  "\u2502 +\u2500BILLING.pli",
                                  "\u2502 \u2514\u2500PAYROLL.pli",
                                  "\u2514\u2500PL/I Include",
                                  "  \u2514\u2500EMPREC.pli"};
    EXPECT_EQ(SubtreeLines(view, top->index()), expected);
    EXPECT_TRUE(SubtreeLines(view, {}).isEmpty());
}

TEST_F(ProjectsTest, NewAndDeleteProjectKeepTheComboAndRefuseTheLastOne) {
    MainWindow& window = desk.Window();
    EXPECT_EQ(ComboEntries(), (QStringList{"(none)", "Bank"}));
    answerer.Expect({"Zivolt Tessaron", "You cannot delete the last project", {"OK"}}, "OK");
    ASSERT_TRUE(window.RunCommand("mnuProjectDelete"));
    EXPECT_TRUE(Repository().ObjectExists("FOLDER", "Bank"));

    ExpectNewProjectName("Loans");
    ASSERT_TRUE(window.RunCommand("mnuProjectNew"));
    EXPECT_EQ(Current(), "Loans");
    EXPECT_EQ(ComboEntries(), (QStringList{"(none)", "Bank", "Loans"}));

    // Answered No: nothing goes. Yes: the neighbour becomes current.
    answerer.Expect({"Zivolt Tessaron", "delete current project", {"Yes", "No"}}, "No");
    ASSERT_TRUE(window.RunCommand("mnuProjectDelete"));
    EXPECT_TRUE(Repository().ObjectExists("FOLDER", "Loans"));
    answerer.Expect({"Zivolt Tessaron", "delete current project", {"Yes", "No"}}, "Yes");
    ASSERT_TRUE(window.RunCommand("mnuProjectDelete"));
    EXPECT_FALSE(Repository().ObjectExists("FOLDER", "Loans"));
    EXPECT_EQ(Current(), "Bank");
    EXPECT_EQ(ComboEntries(), (QStringList{"(none)", "Bank"}));
}

TEST_F(ProjectsTest, TheComboSwitchesTheScopeOfTheTreeAndTheQueries) {
    const std::string bank = Front().CurrentProjectId();
    ASSERT_TRUE(Front().CreateProject("Loans"));
    desk.Window().RunCommand("mnuViewTreeBrowser");
    Spin();
    auto* tree = desk.Window().findChild<QTreeView*>("ZvBrowser");
    Choose("Bank");
    EXPECT_EQ(Current(), "Bank");
    EXPECT_EQ(Front().QueryScope(), bank);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), "Bank");
    Choose("(none)");
    EXPECT_EQ(Front().State(), 2);
    EXPECT_EQ(Front().QueryScope(), "");
    EXPECT_TRUE(desk.Window().Command("mnuViewWorkspace")->isChecked());
    EXPECT_FALSE(desk.Window().Command("mnuProjectExcludeFrom")->isEnabled());
    // The same project again brings its scope back.
    Choose("Bank");
    EXPECT_EQ(Front().State(), 1);
    EXPECT_FALSE(desk.Window().Command("mnuViewWorkspace")->isChecked());
}

TEST_F(ProjectsTest, IncludeMovesAndExcludeAsksThenCounts) {
    const std::string bank = Front().CurrentProjectId();
    const std::string a = NewSource("VAZ", "A.pli"), b = NewSource("VAZ", "B.pli");
    Repository().IncludeInFolder(bank, {a, b});
    ASSERT_TRUE(Front().CreateProject("Loans"));
    const std::string loans = Front().CurrentProjectId();
    ASSERT_TRUE(Front().OpenProject("Bank"));
    MainWindow& window = desk.Window();

    // Move from the current project into Loans: the dialog lists both.
    answerer.Expect(Form("Select Project",
                         {{DialogAction::Choose, "tvProjects", "Loans"}, {DialogAction::Choose, "optMove", {}}}, "OK"));
    window.CopyObjectsToProject({QString::fromStdString(a)});
    EXPECT_EQ(Members(bank), std::vector<std::string>{b});
    EXPECT_EQ(Members(loans), std::vector<std::string>{a});
    EXPECT_EQ(Current(), "Loans");

    // Cancelled: nothing changes, the project stays.
    answerer.Expect({"Select Project", {}, {}}, "Cancel");
    window.CopyObjectsToProject({QString::fromStdString(b)});
    EXPECT_EQ(Members(loans), std::vector<std::string>{a});

    // Exclusion asks first; No keeps the member.
    answerer.Expect({"Zivolt Tessaron", "exclude 1 object(s) from the current project 'Loans'", {"Yes", "No"}}, "No");
    window.ExcludeObjectsFromProject({QString::fromStdString(a)});
    EXPECT_EQ(Members(loans), std::vector<std::string>{a});
    answerer.Expect({"Zivolt Tessaron", "exclude 1 object(s)", {"Yes", "No"}}, "Yes");
    window.ExcludeObjectsFromProject({QString::fromStdString(a)});
    EXPECT_TRUE(Members(loans).empty());
}

}  // namespace
