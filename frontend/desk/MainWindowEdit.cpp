// The Edit menu: copy and paste of objects, the selections by verification and
// the list browser's searches.
#include "frontend/desk/MainWindowImpl.h"
#include "workspace/Options.h"

// Edit > Search Criteria, New Criteria and Replace: the list browser's
// searches, at the end of the Edit menu.
void MainWindow::Impl::AddListSearchCommands() {
    QMenu* edit = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    const std::tuple<const char*, const char*, ListSearchMode> items[] = {
        {"mnuEditSearch", "&Search Criteria...", ListSearchMode::Narrow},
        {"mnuEditNewSearch", "Ne&w Criteria...", ListSearchMode::Add},
        {"mnuEditReplace", "&Replace...", ListSearchMode::Replace}};
    for (const auto& [name, caption, mode] : items) {
        QAction* item = edit->addAction(tr(caption));
        item->setObjectName(QLatin1String(name));
        QObject::connect(item, &QAction::triggered, &window,
                         [this, item, mode] { SearchList(mode, QString(item->text()).remove(QLatin1Char('&')).remove(QLatin1String("..."))); });
    }
}

void MainWindow::Impl::SearchList(ListSearchMode mode, const QString& title) {
    if (!Repository())
        return;
    const RepositoryModel& model = Repository()->Model();
    std::vector<std::pair<QString, QString>> types;
    std::vector<ObjectRef> candidates;
    const std::string scope = window.Command(QStringLiteral("mnuViewWorkspace"))->isChecked() ? std::string() : Front().CurrentProjectId();
    for (const std::string& type : model.EntityOrder())
        if (const ModelEntityType* entity = model.Entity(type); entity->Has(kSeed)) {
            types.emplace_back(Text(type), Text(entity->caption));
            for (ObjectRef& object : Repository()->ObjectsOfType(type, scope))
                candidates.push_back(std::move(object));
        }
    ListCriteriaDialog dialog(title, types, mode == ListSearchMode::Add ? ListCriteria{} : listCriteria, &window);
    if (dialogs->Exec(dialog) != QDialog::Accepted)
        return;
    listCriteria = dialog.Criteria();
    std::vector<std::string> listed;
    const QStandardItemModel& rows = List().Items();
    for (int row = 0; row < rows.rowCount(); ++row)
        listed.push_back(rows.index(row, 0).data(browser::kObjectIdRole).toString().toStdString());
    List().Show(Repository(), ::SearchList(mode, listed, candidates, listCriteria));
    ShowBrowser(QStringLiteral("List"));
    window.UpdateCommandStates();
}

void MainWindow::Impl::CopySelection() {
    QStringList ids = window.SelectedObjects();
    if (!ids.isEmpty() && ids.front() == Text(Front().CurrentProjectId()))
        ids.removeFirst();
    if (ids.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(ObjectListMimeData(MakeObjectList({}, ids)));
}

void MainWindow::Impl::ToggleBrowserOption(const char* item, const char* option) {
    // The check mark has turned already (the item is checkable).
    const bool checked = window.Command(QLatin1String(item))->isChecked();
    OptionsDocument* options = Front().WorkspaceOptions();
    if (!options)
        return;
    const std::string path = std::string("//OPTIONS/CASE[@NAME='Zivolt']/LIST[@NAME='Zv']/CASE[@NAME='General']"
                                         "/GROUP[@NAME='Browser']/BOOL[@NAME='") + option + "']";
    pugi::xml_node element = options->Select(path);
    if (!element)
        return;
    pugi::xml_attribute value = element.attribute("VALUE");
    if (!value)
        value = element.append_attribute("VALUE");
    value = checked ? "true" : "false";
    std::string error;
    options->Save(error);  // not reported: these hidden items ask nothing of the user
}

void MainWindow::Impl::SelectByVerification(browser::Verification verification) {
    if (TreeActive())
        Tree().SelectObjects(verification);
    else
        List().SelectObjects(verification);
}

// The clipboard's object list: files register into the workspace; objects
// join the project of the tree's root node (the tree) or the current
// project (the list), never over the whole workspace.
void MainWindow::Impl::PasteObjects(bool tree) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ObjectModel* repository = Repository();
    if (!data || !repository)
        return;
    const QStringList entries =
        ReadObjectList(*data, [repository](const QString& id) { return repository->Object(id.toStdString()).has_value(); });
    const qsizetype separator = entries.indexOf(kObjectListSeparator);
    if (entries.isEmpty())
        return;
    if (separator != 0) {
        shell->RegisterDroppedFiles(entries.mid(0, separator));
        return;
    }
    if (Front().State() == 2)
        return;
    if (tree && Tree().currentIndex().siblingAtColumn(0).data(browser::kSortRole).toInt() != browser::kRoot)
        return;
    IncludeObjects(entries.mid(1));
}
