// The repository browsers over a workspace verified by the real analysis
// host: what the tree shows, selection by verification state, and what the
// selection hands to the commands.
#include "GuikitSupport.h"

#include "guikit/ObjectDetails.h"
#include "guikit/RepositoryBrowser.h"
#include "guikit/Selection.h"
#include "repository/ObjectModel.h"

#include <QItemSelectionModel>

namespace guikit_test {
namespace {

// One verified workspace serves the whole suite, while each test gets its own tree, reset to that
// workspace's project under a root labelled Bank. Tests address tree items by paths of their
// displayed texts. Select turns such paths into selected rows, and Selected and SelectedNames read
// the selection back as object ids or as texts. TearDown releases the tree before closing the
// workspace whose repository it was given.
class BrowserTest : public ::testing::Test {
protected:
    // The expected names and counts in the tests rest on this shared content, so a test that
    // changed stored objects could upset the ones after it.
    static void SetUpTestSuite() { workspace = new VerifiedWorkspace; }
    static void TearDownTestSuite() { delete workspace; }
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(workspace->Open());
        project = QString::fromStdString(workspace->frontEnd.CurrentProjectId());
        tree.Reset(workspace->frontEnd.Repository(), project, QStringLiteral("Bank"));
    }
    void TearDown() override {
        tree.Release();
        workspace->frontEnd.CloseWorkspace();
    }
    QString Id(const char* type, const char* name) { return QString::fromStdString(workspace->IdOf(type, name)); }
    // A missing path records a failure and yields an invalid index, so the test continues;
    // ASSERT_NE cannot be used in a function that returns a value.
    QModelIndex Node(const QStringList& path) {
        QStandardItem* item = tree.FindPath(path);
        EXPECT_NE(item, nullptr) << path.join(QLatin1Char('/')).toStdString();
        return item ? item->index() : QModelIndex();
    }
    void Select(const std::vector<QStringList>& paths) {
        tree.selectionModel()->clearSelection();
        // Select adds to the selection, so several paths accumulate after the clear above. Rows
        // covers every column, which selectedRows() needs to report the row.
        for (const QStringList& path : paths)
            tree.selectionModel()->select(Node(path), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList Selected(const QString& methodIds = {}) {
        return SelectedObjects(tree, project, ActionTypeFilter(workspace->methods, methodIds));
    }
    QStringList SelectedNames() {
        QStringList names;
        for (const QModelIndex& index : tree.selectionModel()->selectedRows())
            names.append(index.data().toString());
        // Sorting removes the dependence on selection order; expected lists must therefore be
        // written in sorted order.
        names.sort();
        return names;
    }

    static inline VerifiedWorkspace* workspace = nullptr;
    RepositoryTree tree;
    QString project;
};

TEST_F(BrowserTest, TheTreeShowsTypesObjectsAndRelationsDownToCalledPrograms) {
    QStandardItem* root = tree.Items().item(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->data(browser::kSortRole).toInt(), browser::kRoot);
    QStringList types;
    for (int row = 0; row < root->rowCount(); ++row)
        types.append(root->child(row)->text());
    EXPECT_EQ(types, (QStringList{QStringLiteral("PL/I Program"), QStringLiteral("PL/I Include")}));
    // Objects load when their type is expanded.
    QStandardItem* programs = root->child(0);
    EXPECT_FALSE(programs->data(browser::kLoadedRole).toBool());
    // FindPath loads the type on its way to the source, so the check for the unloaded state has to
    // come before it.
    ASSERT_NE(tree.FindPath({QStringLiteral("Bank"), QStringLiteral("PL/I Program"), QStringLiteral("ORDERS.pli")}), nullptr);
    EXPECT_TRUE(programs->data(browser::kLoadedRole).toBool());
    // A source, the program it defines, what that program calls.
    const QStringList billing = {QStringLiteral("Bank"), QStringLiteral("PL/I Program"), QStringLiteral("BILLING.pli"),
                                 QStringLiteral("Program"), QStringLiteral("BILLING")};
    QStandardItem* program = tree.FindPath(billing);
    ASSERT_NE(program, nullptr);
    // The children are loaded explicitly before the rows are counted.
    tree.Populate(program);
    QStringList relations;
    for (int row = 0; row < program->rowCount(); ++row)
        relations.append(program->child(row)->text());
    // Comparing one joined string checks the order of the relations as well as their names.
    EXPECT_EQ(relations.join(QLatin1Char(',')), QStringLiteral("Callee,Decision,Source,Port,Fetched,Entry"));
    EXPECT_NE(tree.FindPath(billing + QStringList{QStringLiteral("Callee"), QStringLiteral("PAYROLL")}), nullptr);
    EXPECT_NE(tree.FindPath({QStringLiteral("Bank"), QStringLiteral("PL/I Program"), QStringLiteral("PAYROLL.pli"),
                             QStringLiteral("Included"), QStringLiteral("EMPREC.pli")}),
              nullptr);
    EXPECT_EQ(tree.FindPath({QStringLiteral("Bank"), QStringLiteral("PL/I Program"), QStringLiteral("NOSUCH.pli")}), nullptr);
}

TEST_F(BrowserTest, SelectionByVerificationState) {
    using browser::Verification;
    // The names add up to the whole project: 3 verified, 1 with errors and 5 unverified make 9,
    // which is 5 program sources and 4 include members.
    struct Case {
        Verification state;
        QStringList names;
    } cases[] = {
        {Verification::Verified, {QStringLiteral("BILLING.pli"), QStringLiteral("ORDERS.pli"), QStringLiteral("PAYROLL.pli")}},
        {Verification::Errors, {QStringLiteral("BROKEN.pli")}},
        {Verification::Relaxed, {}},
        // Include members are not verified on their own; LATER was left out.
        {Verification::Unverified, {QStringLiteral("EMPREC.pli"), QStringLiteral("LATER.pli"), QStringLiteral("ORDMAP.pli"),
                                    QStringLiteral("ORDTAB.pli"), QStringLiteral("SQLCA.pli")}},
    };
    for (const Case& c : cases) {
        // No clearing happens between cases, so each call must replace the previous selection; the
        // empty Relaxed case would otherwise still show BROKEN.pli.
        tree.SelectObjects(c.state);
        EXPECT_EQ(SelectedNames(), c.names) << int(c.state);
    }
}

TEST_F(BrowserTest, SelectedObjectsInTreeOrderEachOnce) {
    const QString orders = Id("VAZ", "ORDERS.pli"), billing = Id("VAZ", "BILLING.pli");
    const QStringList programs = {QStringLiteral("Bank"), QStringLiteral("PL/I Program")};
    // Nothing selected: the project stands for itself.
    EXPECT_EQ(Selected(), QStringList{project});
    // An object and its loaded type: the object once, at its first place.
    Select({programs + QStringList{QStringLiteral("ORDERS.pli")}, programs});
    QStringList both = Selected();
    // BILLING.pli precedes ORDERS.pli although ORDERS.pli was selected first, and the project id
    // leads although the root is not selected.
    EXPECT_EQ(both.mid(0, 2), (QStringList{project, billing}));
    EXPECT_EQ(both.count(orders), 1);
    // The project id plus the five sources: BILLING, BROKEN, LATER, ORDERS and PAYROLL.
    EXPECT_EQ(both.size(), 1 + 5);
    // The root and a type: every id once; an unknown action filters nothing.
    Select({{QStringLiteral("Bank")}, programs});
    const QStringList all = Selected();
    EXPECT_EQ(all.size(), 1 + 5 + 4);
    // The set drops duplicates, so equal sizes prove that each id occurs once.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(Selected(QStringLiteral("NoSuchAction")), all);
    // An action that does not apply to projects: no project id, only its types.
    const QStringList verifiable = Selected(QStringLiteral("NoSuchAction|VerifyAll"));
    EXPECT_FALSE(verifiable.contains(project));
    // Of the 10 ids above, the project and the 4 include members drop out. The unknown action
    // beside VerifyAll does not widen the filter.
    EXPECT_EQ(verifiable.size(), 5);
    // Projects are never among the entity names; the project scope puts FOLDER first.
    EXPECT_EQ(SelectedEntityNames(tree), (QStringList{QStringLiteral("FOLDER"), QStringLiteral("VAZ"), QStringLiteral("PLIINCLUDE")}));
    // The whole workspace: no project id, an unloaded type queried in scope.
    tree.Reset(workspace->frontEnd.Repository(), {}, QStringLiteral("Bank"));
    // Selected() still passes the fixture's project id, so the empty result comes from the tree
    // having been reset without a project.
    EXPECT_TRUE(Selected().isEmpty());
    Select({programs});
    EXPECT_EQ(Selected().size(), 5);
    EXPECT_EQ(SelectedEntityNames(tree), QStringList{QStringLiteral("VAZ")});
}

TEST_F(BrowserTest, PropertiesShowSourceParseStatusAndMetrics) {
    const PropertyRows rows = ObjectProperties(*workspace->frontEnd.Repository(), workspace->IdOf("VAZ", "ORDERS.pli"));
    // Labels are trimmed before comparison and the first match wins. The marker text tells a
    // missing row from one with an empty value.
    auto value = [&](const QString& label) {
        for (const auto& [name, text] : rows)
            if (name.trimmed() == label)
                return text;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(value(QStringLiteral("Name")), QStringLiteral("ORDERS.pli"));
    EXPECT_EQ(value(QStringLiteral("Source")), QStringLiteral("Sources/VAZ/ORDERS.pli"));
    EXPECT_EQ(value(QStringLiteral("ParseStatus")), QStringLiteral("1 (Verified)"));
    EXPECT_EQ(value(QStringLiteral("Program")), QStringLiteral("ORDERS"));
    // Only the presence of the metric is checked, not its number.
    EXPECT_NE(value(QStringLiteral("StatementsNum")), QStringLiteral("<none>"));
}

}  // namespace
}  // namespace guikit_test
