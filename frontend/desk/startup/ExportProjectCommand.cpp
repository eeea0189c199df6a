/*
 * Adds a menu item that copies the open project into a workspace file the user picks, and runs
 * that copy. Control goes from the menu handler, which does nothing while the window is busy,
 * through the file dialog and the check of the target to the clearing of what stands at that
 * place, and then to the exporter. Nothing is deleted before the target has passed its check. The
 * outcome goes to the activity log, and a failure is shown in a box as well.
 */
#include "frontend/desk/startup/ExportProjectCommand.h"

#include "dialogs/DialogService.h"
#include "frontend/desk/MainWindow.h"
#include "guikit/ProgressControl.h"
#include "services/content/ExportToWorkspace.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kTitle = QStringLiteral("Export Project to New Workspace");

// A folder in the way of the new workspace goes only when the user agrees
// (silently when it is empty); false when it stays.
bool ClearTargetFolder(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) return true;
    // Hidden and system entries count, so a folder holding just ".config" still brings the
    // question. An answer other than "Yes" keeps the folder and makes the caller stop.
    if (!dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
        DialogService::MessageBox(QStringLiteral("The folder %1 exists and is not empty.\nDelete it with everything it holds?")
                                      .arg(QDir::toNativeSeparators(folder)),
                                  kTitle, {"Yes", "No"}, DialogIcon::Warning) != "Yes")
        return false;
    // A failed removal may already have deleted part of the contents, as removeRecursively goes on
    // past entries it cannot delete.
    if (QDir(folder).removeRecursively()) return true;
    DialogService::ErrorBox(kTitle, QStringLiteral("Cannot delete the folder %1").arg(folder));
    return false;
}

}  // namespace

void ExportProjectToNewWorkspace(FrontEnd& frontEnd) {
    if (frontEnd.State() == 0 || frontEnd.CurrentProjectId().empty()) return;
    const QString openFolder = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder));
    QString path, folder = QFileInfo(openFolder).absolutePath();
    int filterIndex = 0;
    if (!DialogService::FileDialog(kTitle, kSaveAsDialog, QStringLiteral("Workspace files (*.zvp)|*.zvp"), path,
                                   filterIndex, folder))
        return;
    // The absolute, cleaned form serves the check, the deletion and the export alike:
    // "/work/a/../New.zvp" is judged and used as "/work/New.zvp".
    path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const std::string problem = ExportTargetProblem(openFolder.toStdString(), path.toStdString()); !problem.empty()) {
        DialogService::ErrorBox(kTitle, QString::fromStdString(problem));
        return;
    }
    const QFileInfo file(path);
    // Cuts the four characters of ".zvp": "/work/New.zvp" gives "New", and the folder to clear is
    // "/work/New" beside the file.
    const QString name = file.fileName().chopped(4);
    // The folder comes first, so a "No" returns with the old workspace file still in place.
    if (!ClearTargetFolder(file.absoluteDir().filePath(name))) return;
    if (file.exists()) QFile::remove(path);  // the save dialog asked before replacing it

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A cancel left from an earlier run must not end this one before it starts.
    frontEnd.SetCancelPressed(false);
    ProjectExport exporter(frontEnd);
    const ExportOutcome outcome = exporter.Export(ProjectExport::ProjectSeeds(frontEnd),
                                                  file.absolutePath().toStdString(), name.toStdString());
    // Restored before the outcome is reported, so the error box does not open under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    ActivityLog& log = frontEnd.Log();
    log.Open(kTitle.toStdString());
    switch (outcome.kind) {
    case ExportOutcome::Done:
        log.Add("Export", 0, {}, std::to_string(outcome.objects) + " object(s) exported to " + path.toStdString(), {});
        log.Close(0);
        break;
    case ExportOutcome::Cancelled:
        log.Add("Export", -3, {}, "Cancelled; " + path.toStdString() + " was not made", {});
        log.Close(-3);
        break;
    case ExportOutcome::Failed:
        log.Add("Export", 2, {}, outcome.error, {});
        log.Close(2);
        DialogService::ErrorBox(kTitle, QString::fromStdString(outcome.error));
        break;
    }
}

void AddExportProjectCommand(MainWindow& window, FrontEnd& frontEnd) {
    // Found by object name, so the menu must exist by now; without it no item is added.
    QMenu* project = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuProject"));
    if (!project) return;
    project->addSeparator();
    QAction* item = project->addAction(QStringLiteral("&Export Project to New Workspace..."));
    item->setObjectName(QStringLiteral("mnuProjectExport"));
    // Off while a run or a method holds the window, as every command of the
    // window is: run inside a registration's step it would end that run.
    auto* progress = window.findChild<ProgressControl*>(QStringLiteral("Progress"));
    const auto busy = [&window, progress] { return window.ProgressWorking() || (progress && progress->Active()); };
    const auto update = [item, &frontEnd, busy] {
        item->setEnabled(frontEnd.State() != 0 && !frontEnd.CurrentProjectId().empty() && !busy());
    };
    // Busy is asked again at the click, since the enabled state may be older than the run that has
    // begun.
    QObject::connect(item, &QAction::triggered, &window, [&frontEnd, busy] {
        if (!busy()) ExportProjectToNewWorkspace(frontEnd);
    });
    QObject::connect(project, &QMenu::aboutToShow, item, update);
    // Looks at the busy state alone; the workspace and project are judged again when the menu
    // opens and when the export starts.
    const auto follow = [item, busy] { item->setEnabled(!busy()); };
    if (progress) {
        QObject::connect(progress, &ProgressControl::started, item, follow);
        QObject::connect(progress, &ProgressControl::ended, item, follow);
    }
    QObject::connect(&window, &MainWindow::methodStarted, item, follow);
    QObject::connect(&window, &MainWindow::methodFinished, item, follow);
}
