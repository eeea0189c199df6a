#include "frontend/desk/QueryMenus.h"

#include "components/Registry.h"
#include "components/ToolWindow.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/QuerySetAccess.h"
#include "workspace/FrontEnd.h"

#include <QMenu>
#include <QMenuBar>

#include <sstream>

#include <pugixml.hpp>

struct QueryMenus::State {
    pugi::xml_document querySet;  // as loaded when a Query Repository menu last opened
    bool loaded = false;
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
        menus->Fill(*submenu);
        connect(submenu, &QMenu::aboutToShow, menus, [menus, submenu] { menus->Fill(*submenu); });
    }
    return menus;
}

void QueryMenus::Fill(QMenu& menu) {
    menu.clear();
    QAction* none = menu.addAction(QObject::tr("(none)"));
    none->setEnabled(false);
    FrontEnd& frontEnd = window_.Front();
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) return;
    state_->loaded = desk::LoadQuerySet(frontEnd, state_->querySet);
    if (!state_->loaded) return;
    const QStringList types = window_.SelectedEntityNames();
    int position = 0;
    for (const pugi::xpath_node& found : state_->querySet.select_nodes("//query")) {
        const pugi::xml_node query = found.node();
        const bool applies = std::any_of(types.begin(), types.end(), [&](const QString& type) {
            return desk::QueryAppliesToType(*repository, query, type.toStdString());
        });
        if (applies) {
            none->setVisible(false);
            QAction* item = menu.addAction(QString::fromUtf8(query.attribute("name").value()));
            connect(item, &QAction::triggered, this, [this, position] { RunRepositoryQuery(position); });
        }
        ++position;
    }
}

void QueryMenus::RunRepositoryQuery(int position) {
    if (!state_->loaded || position < 0) return;
    const pugi::xpath_node_set queries = state_->querySet.select_nodes("//query");
    if (static_cast<std::size_t>(position) >= queries.size()) return;
    std::ostringstream text;
    queries[position].node().print(text, "", pugi::format_raw);
    ToolWindow* tool = window_.OpenToolWindow(QString(), QStringLiteral("QueryRep"), QString());
    if (!tool || !tool->ControlObject()) return;
    QString error;
    QVariant accepted;
    if (!InvokeByName(tool->ControlObject(), QStringLiteral("SetRXP"), {QString::fromStdString(text.str())}, &accepted,
                      error) ||
        !accepted.toBool())
        return;
    InvokeByName(tool->ControlObject(), QStringLiteral("RefreshQuery"), {}, nullptr, error);
    tool->Activate();
}

namespace desk {
bool LoadQuerySet(FrontEnd& frontEnd, pugi::xml_document& querySet) {
    const std::string path = frontEnd.GetZivoName(FrontEnd::kTemplatesFolder) + "/RepositoryQueries.rxp.xml";
    return bool(querySet.load_file(path.c_str()));
}
bool QueryAppliesToType(ObjectModel&, const pugi::xml_node&, const std::string&) { return true; }
}  // namespace desk
