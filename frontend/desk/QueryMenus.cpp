/*
 * Hangs a submenu of repository queries into up to three menus of the main window and rebuilds it
 * each time it is about to open. A rebuild reloads the query set file, keeps the queries that
 * apply to at least one selected entity type, and ties each item to the query's position in that
 * set. A click takes the position back to the set loaded last, reads the query text and hands it
 * by name to the control of a newly opened tool window.
 */
#include "frontend/desk/QueryMenus.h"

#include "components/Registry.h"
#include "components/ToolWindow.h"
#include "frontend/desk/MainWindow.h"
#include "guikit/MenuText.h"
#include "repository/QueryApplicability.h"
#include "repository/QuerySet.h"
#include "workspace/FrontEnd.h"

#include <QMenu>
#include <QMenuBar>

#include <QMessageBox>

#include <algorithm>

struct QueryMenus::State {
    // As loaded when a Query Repository menu last opened: its positions are the items' tags.
    std::unique_ptr<repository_query::QuerySet> querySet;
};

QueryMenus::QueryMenus(MainWindow& window)
    : QObject(&window), state_(std::make_unique<State>()), window_(window) {}

QueryMenus::~QueryMenus() = default;

QueryMenus* QueryMenus::Install(MainWindow& window) {
    auto* menus = new QueryMenus(window);
    const std::pair<const char*, const char*> places[] = {
        {"mnuEdit", "mnuEditQueryRep"}, {"mnuControlsBrowser", "mnuBrowserQueryRep"}, {"mnuTools", "mnuToolsQueryRep"}};
    for (const auto& [parentName, name] : places) {
        QMenu* parent = window.findChild<QMenu*>(QLatin1String(parentName));
        if (!parent) continue;
        parent->addSeparator();
        QMenu* submenu = parent->addMenu(QObject::tr("&Query Repository"));
        submenu->setObjectName(QLatin1String(name));
        // Filled once now so the submenu has an item before its first opening; later fills follow
        // the selection of that moment.
        menus->Fill(*submenu);
        connect(submenu, &QMenu::aboutToShow, menus, [menus, submenu] { menus->Fill(*submenu); });
    }
    return menus;
}

void QueryMenus::Fill(QMenu& menu) {
    menu.clear();
    // Added before the early returns, so a missing repository or a failed load still leaves one
    // disabled item.
    QAction* none = menu.addAction(QObject::tr("(none)"));
    none->setEnabled(false);
    FrontEnd& frontEnd = window_.Front();
    if (!frontEnd.Repository()) return;
    std::string error;
    // All submenus share this one set, and a failed load leaves it null, which RunRepositoryQuery
    // checks.
    state_->querySet = repository_query::QuerySet::Load(
        frontEnd.GetZivoName(FrontEnd::kTemplatesFolder) + "/" + repository_query::kQuerySetFile, error);
    if (!state_->querySet) {
        window_.Dialogs().Message(&window_, QMessageBox::Critical, QStringLiteral("XML error"),
                                  QString::fromStdString(error), {QStringLiteral("OK")});
        return;
    }
    const QStringList types = window_.SelectedEntityNames();
    for (std::size_t position = 0; position < state_->querySet->Size(); ++position) {
        const pugi::xml_node query = state_->querySet->Query(position);
        const bool applies = std::any_of(types.begin(), types.end(), [&](const QString& type) {
            return repository_query::QueryAppliesToType(query, type.toStdString(), frontEnd.Model());
        });
        if (!applies) continue;
        none->setVisible(false);
        QAction* item = menu.addAction(MenuItemText(QString::fromStdString(state_->querySet->Name(position))));
        // The position counts in the whole set, not in the menu: if only queries 0 and 4 apply,
        // the second item carries 4.
        connect(item, &QAction::triggered, this, [this, position] { RunRepositoryQuery(static_cast<int>(position)); });
    }
}

void QueryMenus::RunRepositoryQuery(int position) {
    if (!state_->querySet || position < 0 || static_cast<std::size_t>(position) >= state_->querySet->Size()) return;
    const QString text = QString::fromStdString(state_->querySet->Text(static_cast<std::size_t>(position)));
    ToolWindow* tool = window_.OpenToolWindow(QString(), QStringLiteral("QueryRep"), QString());
    if (!tool || !tool->ControlObject()) return;
    QString error;
    QVariant accepted;
    // The query is refreshed only after the control has both taken the call and answered true.
    if (!InvokeByName(tool->ControlObject(), QStringLiteral("SetRXP"), {text}, &accepted, error) || !accepted.toBool())
        return;
    InvokeByName(tool->ControlObject(), QStringLiteral("RefreshQuery"), {}, nullptr, error);
    tool->Activate();
}
