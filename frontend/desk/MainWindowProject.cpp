// The Project menu: the project list and objects included into or excluded
// from a project.
#include "frontend/desk/MainWindowImpl.h"

void MainWindow::Impl::FillProjects() { projects->UpdateProjectList(); }

void MainWindow::CopyObjectsToProject(const QStringList& objectIds) { d_->projects->CopyObjectsToProject(objectIds); }

void MainWindow::ExcludeObjectsFromProject(const QStringList& objectIds) {
    d_->projects->ExcludeObjectsFromProject(objectIds);
}

void MainWindow::Impl::IncludeObjects(const QStringList& objectIds) {
    if (objectIds.isEmpty() || Front().State() != 1)
        return;
    std::vector<std::string> ids;
    for (const QString& id : objectIds)
        ids.push_back(id.toStdString());
    Registrator(Front()).IncludeIntoProject(Front().CurrentProjectId(), ids, false, {});
    window.BrowserControl(QStringLiteral("Reset"));
    window.UpdateCommandStates();
}

// Objects dragged onto the tree join the current project (the tree's root);
// the node dropped on becomes the only one selected.
void MainWindow::Impl::ObjectsDropped(const QStringList& objectIds, const QModelIndex& node) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (node.isValid()) {
        Tree().selectionModel()->select(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Tree().setCurrentIndex(node);
    }
    IncludeObjects(objectIds);
}
