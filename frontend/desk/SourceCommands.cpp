/*
 * Carries out four commands on the selected objects: refreshing their sources from the originals,
 * invalidating them, deleting them from the workspace and exporting their source files to a
 * folder. Install puts the commands into the window's handler table, and each one reads the
 * selection afresh when it runs. The three long loops share a pattern: show the progress, reset
 * the cancel flag, put questions through Ask, and leave by a break so that the closing steps still
 * run. Answers are button captions, compared with the same numbered string after Plain has removed
 * its marks. Deleting first closes the tool windows of the objects, which can shorten the list or
 * stop the command.
 */
#include "frontend/desk/SourceCommands.h"

#include "dialogs/DialogService.h"
#include "services/content/Archivers.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/ToolWindows.h"
#include "repository/ObjectModel.h"
#include "services/content/Registrator.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/WorkspaceFiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <algorithm>

namespace {

const QString kProductName = DialogService::ProductName();
// Used for reading and for writing, so the element that StoreExportFolder makes must match it: a
// FILE with this NAME below the Encoding page.
constexpr const char* kExportFolderOption = "//*[@ID='Encoding']//FILE[@NAME='DefExportDir']";

// A button caption as the dialogs answer it: without its "&" marks.
QString Plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// The type is worked out from the id text alone, so an id whose object is gone can still yield
// one. Callers therefore ask the repository for the object first. Null when the model does not
// know the type.
const ModelEntityType* TypeOf(FrontEnd& front, const std::string& id) {
    return front.Model().Entity(ObjectModel::TypeOfId(id));
}

// The export folder last chosen; stored back under the Encoding page, the
// element made when the workspace's options lack it.
QString ExportFolderOption(FrontEnd& front) {
    OptionsDocument* options = front.WorkspaceOptions();
    return options ? Text(options->Value(kExportFolderOption)) : QString();
}

void StoreExportFolder(FrontEnd& front, const QString& folder) {
    OptionsDocument* options = front.WorkspaceOptions();
    if (!options) return;
    pugi::xml_node element = options->Select(kExportFolderOption);
    if (!element) {
        pugi::xml_node page = options->Select("//CASE[@ID='Encoding']");
        // Without an Encoding page nothing is stored, and the export goes on regardless.
        if (!page) return;
        element = page.append_child("FILE");
        element.append_attribute("NAME") = "DefExportDir";
        element.append_attribute("CAPTION") = "Default folder of exported sources";
    }
    pugi::xml_attribute value = element.attribute("VALUE");
    if (!value) value = element.append_attribute("VALUE");
    value = folder.toStdString().c_str();
    std::string error;
    // A failed save is only logged; the folder chosen still serves for this export.
    if (!options->Save(error)) front.Log().Add("Export sources", 2, {}, error, {});
}

// The exported file replaces an earlier one only when it is whole: it is
// written beside the target first. The reason when it failed.
QString ExportFile(const QString& source, const QString& target) {
    QString error;
    const QByteArray bytes = ReadWorkspaceFile(QFileInfo(source).path(), source, kMaxWorkspaceFileBytes, &error);
    if (!error.isEmpty()) return error;
    // QSaveFile replaces the target only at commit. After a failed open or write the object is
    // destroyed uncommitted, and an earlier file stays untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) < 0 || !out.commit())
        return out.errorString();
    return {};
}

// A target that is the source itself (the type's own source folder chosen).
bool IsTheSource(const QString& source, const QString& target) {
    const QFileInfo from(source), to(target);
    // Canonical paths see through links and "..". The target must exist first, because a missing
    // file has an empty canonical path and two missing files would compare equal.
    return to.exists() && from.canonicalFilePath() == to.canonicalFilePath();
}

}  // namespace

// The window becomes the QObject parent and so deletes this object. The base is initialised before
// the member, so `parts` is still whole when its window is read.
SourceCommands::SourceCommands(Parts parts) : QObject(&parts.window), parts_(std::move(parts)) {}

void SourceCommands::Install(std::map<QString, std::function<void()>>& handlers, QMenu& browserPopup) {
    handlers[QStringLiteral("mnuFileReloadSources")] = [this] { ReloadSources(); };
    handlers[QStringLiteral("mnuFileInvalidate")] = [this] { InvalidateSelected(); };
    handlers[QStringLiteral("mnuFileDeleteFromWorkspace")] = [this] { DeleteSelected(); };
    handlers[QStringLiteral("mnuFileExportSources")] = [this] { ExportSources(); };
    // The pop-up shows them after Add Files to Workspace.
    QAction* addFiles = parts_.window.Command(QStringLiteral("mnuFileAddToWorkspace"));
    const QList<QAction*> items = browserPopup.actions();
    // value() gives null past the end, and inserting before null appends. If Add Files is not in
    // the pop-up, indexOf gives -1 and the commands go before item 0. Both use the same `before`,
    // so Reload comes ahead of Delete.
    QAction* before = items.value(items.indexOf(addFiles) + 1);
    for (const char* name : {"mnuFileReloadSources", "mnuFileDeleteFromWorkspace"})
        browserPopup.insertAction(before, parts_.window.Command(QLatin1String(name)));
}

QString SourceCommands::String(int id, const QStringList& values) const {
    return Text(parts_.window.Front().Strings().Fill(id, Utf8List(values)));
}

// Returns the caption of the button chosen. The callers treat an empty answer like a refusal or a
// cancel.
QString SourceCommands::Ask(int icon, const QString& title, const QString& text, const QStringList& buttons) {
    return parts_.window.Dialogs().Message(&parts_.window, QMessageBox::Icon(icon), title, text, buttons);
}

// The selection without the current project standing for itself.
QStringList SourceCommands::SelectionWithoutProject() const {
    QStringList ids = parts_.window.SelectedObjects();
    FrontEnd& front = parts_.window.Front();
    // Only the first id is looked at, and only the current project is dropped; other projects in
    // the selection stay.
    if (front.State() == 1 && !ids.isEmpty() && ids.front() == Text(front.CurrentProjectId())) ids.removeFirst();
    return ids;
}

// A source registered from an archive keeps "ARCHIVE\nMEMBER" as its origin
// (an archive within an archive one line more for each level): the member
// is unpacked, level by level, into private folders for the copy, the
// origin points there only while the copy runs and always gets its lines
// back. When the member cannot be unpacked the copy runs against the lines
// and reports the unknown original itself.
unsigned SourceCommands::RefreshFromOrigin(const std::string& id, int& copied) {
    FrontEnd& front = parts_.window.Front();
    ObjectModel& repository = *front.Repository();
    const std::string origin = repository.Attribute(id, "OriginalSource").value_or("");
    const QStringList lines = Text(origin).split(u'\n');
    OptionsDocument* userOptions = parts_.window.UserOptions();
    // An origin of a single line is no archive member, and without user options there are no
    // archivers to ask: both go straight to the plain refresh.
    if (lines.size() < 2 || !userOptions) return RegistrationService().RefreshSource(front, id, copied);
    const Archivers archivers(*userOptions);
    // One budget for all levels, so nested archives draw on the same allowance and do not get a
    // new one each.
    ExtractionBudget budget;
    std::vector<ArchiveExtraction> levels;  // each folder kept until the copy is done
    QString unpacked = lines.front();
    // For the lines "a.zip", "b.zip", "c.txt", level 1 takes b.zip out of a.zip and level 2 takes
    // c.txt out of the unpacked b.zip. A level that yields no folder empties `unpacked` and ends
    // the loop.
    for (qsizetype level = 1; level < lines.size() && !unpacked.isEmpty(); ++level) {
        levels.push_back(archivers.Extract(unpacked, lines[level], &budget));
        unpacked = levels.back().folder ? levels.back().folder->Path() + u'/' + lines[level] : QString();
    }
    // An extractor's command line that does not start is the user's to mend
    // in the preferences: said before the copy reports the original missing.
    if (!levels.empty() && levels.back().notStarted)
        Ask(QMessageBox::Critical, kProductName, String(528) + "\r\n" + levels.back().commandLine + "\r\n" + String(529),
            {QStringLiteral("OK")});
    // From here until the second Post the object names a temporary path. A return added in between
    // would leave it there, pointing into a folder kept only as long as `levels`.
    if (!unpacked.isEmpty()) repository.Post(ObjectEdit(id).Set("OriginalSource", unpacked.toStdString()));
    const unsigned result = RegistrationService().RefreshSource(front, id, copied);
    if (!unpacked.isEmpty()) repository.Post(ObjectEdit(id).Set("OriginalSource", origin));
    return result;
}

void SourceCommands::ReloadSources() {
    FrontEnd& front = parts_.window.Front();
    ObjectModel* repository = front.Repository();
    const QStringList ids = SelectionWithoutProject();
    if (!repository || ids.isEmpty()) return;
    const bool several = ids.size() > 1;
    // By their effect below, 534 goes ahead, 537 goes ahead for all the rest, 535 skips the object
    // and 536 stops the run. A single object needs neither 537 nor 536.
    const QStringList buttons = several ? QStringList{String(534), String(537), String(535), String(536)}
                                        : QStringList{String(534), String(535)};
    ProgressSink& progress = front.Progress();
    if (several) progress.Show(int(ids.size()));
    front.SetCancelPressed(false);
    ActivityLog& log = front.Log();
    log.Open(String(644).toStdString());
    bool toAll = false, errors = false;
    int updated = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const std::string id = ids[i].toStdString();
        const auto object = repository->Object(id);
        const ModelEntityType* type = object ? TypeOf(front, id) : nullptr;
        if (type && type->Has(kLegacy)) {
            // Starts as the go-ahead answer, so once `toAll` is set the question is passed over
            // and the refresh still runs.
            QString answer = Plain(String(534));
            if (!toAll) {
                const QString original = ShownOriginalSource(Text(repository->Attribute(id, "OriginalSource").value_or("")));
                // An object verify made names no original source: no empty brackets.
                QString from = String(646, {original});
                if (original.isEmpty()) from.replace(QStringLiteral(" ()"), QString());
                const QString text = String(645, {Text(type->caption), Text(object->name)}) + "\n" + from;
                answer = Ask(QMessageBox::Question, String(644), text, buttons);
                if (answer == Plain(String(537))) {
                    toAll = true;
                    // "All" is turned into the plain go-ahead, so the tests below need to know
                    // only one form of it.
                    answer = Plain(String(534));
                }
            }
            if (answer.isEmpty() || answer == Plain(String(536))) break;
            if (answer == Plain(String(534))) {
                int copied = 0;
                const unsigned result = RefreshFromOrigin(id, copied);
                updated += copied;
                // Any result above rOK marks the whole run as having errors, but only the
                // unexpected registration error, tested as a bit, ends it.
                errors |= result > rOK;
                if (result & rUnexpectedRegistrationError) break;
            }
        }
        if (several) progress.Increase(1);
        // Not asked after the last object, when nothing is left to cancel.
        if (i + 1 < ids.size() && front.CancelPressed()) break;
    }
    // The singular string 650 is used for exactly one file; zero takes 649 as well.
    const QString files = String(648, {QString::number(updated), String(updated == 1 ? 650 : 649)});
    log.Add(String(647).toStdString(), errors ? 1 : 0, {}, files.toStdString(), {});
    log.Close(errors ? 1 : 0);
    if (several) progress.Hide();
    // Reached after a break too, since objects handled before it may have changed.
    parts_.window.RefreshBrowsers();
    parts_.window.UpdateCommandStates();
}

void SourceCommands::InvalidateSelected() {
    FrontEnd& front = parts_.window.Front();
    std::vector<std::string> ids;
    // Takes the selection as it stands, the current project included, unlike reloading and
    // exporting.
    for (const QString& id : parts_.window.SelectedObjects()) ids.push_back(id.toStdString());
    parts_.window.LockUserInterface(true);
    parts_.holdBrowsers(true);
    Registrator(front).InvalidateSelectedObjects(ids);
    // The lock and the hold are both given back before the browsers are refreshed; a return added
    // above would have to do the same.
    parts_.window.LockUserInterface(false);
    parts_.holdBrowsers(false);
    parts_.window.RefreshBrowsers();
    parts_.window.UpdateCommandStates();
}

void SourceCommands::DeleteSelected() {
    FrontEnd& front = parts_.window.Front();
    // A copy of its own, because DeleteFromWorkspace removes ids from the list it is given.
    QStringList ids = parts_.window.SelectedObjects();
    if (ids.isEmpty()) return;
    // The project itself selected at the top of its tree: the project goes.
    if (front.State() == 1 && parts_.window.ActiveBrowser() == QLatin1String("Tree") && parts_.rootIsCurrent()) {
        parts_.window.RunCommand(QStringLiteral("mnuProjectDelete"));
        return;
    }
    DeleteFromWorkspace(ids);
}

void SourceCommands::DeleteFromWorkspace(QStringList& objectIds) {
    FrontEnd& front = parts_.window.Front();
    ObjectModel* repository = front.Repository();
    if (!repository || objectIds.isEmpty()) return;
    constexpr unsigned kMask = kSeed | kGenerated;
    const QString title = parts_.window.Command(QStringLiteral("mnuFileDeleteFromWorkspace"))->text().remove(
        QLatin1Char('&'));
    int count = 0;
    // Runs from the end so that removeAt does not shift ids still to be visited: for three ids, i
    // is 2, 1, 0. Projects leave the list, while other objects outside the mask stay in it but are
    // not counted.
    for (qsizetype i = objectIds.size(); i-- > 0;) {
        const std::string type = ObjectModel::TypeOfId(objectIds[i].toStdString());
        if (type == "FOLDER") {
            objectIds.removeAt(i);
        } else if (const ModelEntityType* entity = front.Model().Entity(type); entity && entity->Has(kMask)) {
            ++count;
        }
    }
    const QString question = String(635, {QString::number(count)}) + "\n\n" + String(636);
    // Anything but OK, a closed box included, ends here before a window is closed or an object
    // deleted.
    if (Ask(QMessageBox::Warning, String(637) + title, question, {QStringLiteral("OK"), String(536)}) != QLatin1String("OK"))
        return;
    // Has to come before the progress is set up, as it may take objects out of the list whose size
    // is shown there.
    if (!CloseWindowsOf(objectIds, kMask)) return;

    ProgressSink& progress = front.Progress();
    progress.Show(int(objectIds.size()));
    parts_.holdBrowsers(true);
    front.SetCancelPressed(false);
    RegistrationService service;
    int deleted = 0;
    QStringList failed;
    for (const QString& id : objectIds) {
        // Looked at before each object; those already deleted stay deleted.
        if (front.CancelPressed()) break;
        const std::string objectId = id.toStdString();
        // Looked up anew for each id, so an object that has gone in the meantime is passed over
        // and not reported as a failure.
        const ModelEntityType* entity = repository->Object(objectId) ? TypeOf(front, objectId) : nullptr;
        if (entity && ObjectModel::TypeOfId(objectId) != "FOLDER" && entity->Has(kMask)) {
            if (service.Unregister(front, objectId)) ++deleted;
            else failed.append(id);
        }
        progress.Increase(1);
    }
    progress.Hide();
    parts_.holdBrowsers(false);
    front.Log().Add(String(671).toStdString(), front.CancelPressed() ? -3 : 0, {},
                    String(670, {QString::number(deleted)}).toStdString(), {});
    // One message at most: the first failed object that still exists is reported. It is named if
    // the list held a single object; otherwise the general text 643 is shown.
    for (const QString& id : failed) {
        const auto object = repository->Object(id.toStdString());
        if (!object) continue;
        const QString text = objectIds.size() == 1
                                 ? String(642, {Text(object->name), Text(TypeOf(front, object->id)->caption)})
                                 : String(643);
        Ask(QMessageBox::Warning, title, text, {QStringLiteral("OK")});
        break;
    }
    parts_.window.RefreshBrowsers();
    parts_.window.UpdateCommandStates();
}

// Closes the tool windows of the objects to delete; a source edited and
// not saved is asked about first, and an object whose changes the user keeps
// leaves the list. False when the user cancelled.
bool SourceCommands::CloseWindowsOf(QStringList& objectIds, unsigned mask) {
    FrontEnd& front = parts_.window.Front();
    auto isUnsavedEditor = [](ToolWindow& window) {
        const ToolAction* action = window.refAction();
        ToolControl* control = window.refToolControl();
        return action && action->id == QLatin1String("EditSource") && control && control->Modified();
    };
    const QList<ToolWindow*> windows = parts_.window.ActiveProcessList();
    const auto editors = std::count_if(windows.begin(), windows.end(), [&](ToolWindow* w) { return isUnsavedEditor(*w); });
    // With exactly one unsaved editor the two answers for all the rest, 641 and 538, would have no
    // use.
    const QStringList buttons = editors == 1
                                    ? QStringList{String(534), String(535), String(536)}
                                    : QStringList{String(534), String(641), String(535), String(538), String(536)};
    bool toAll = false;
    QString remembered;
    for (ToolWindow* window : windows) {
        const QString id = window->refObjectID();
        // The list shrinks as the user keeps changes, so a further window on an object kept
        // earlier is skipped here and stays open.
        if (id.isEmpty() || !objectIds.contains(id)) continue;
        const auto object = front.Repository()->Object(id.toStdString());
        const ModelEntityType* entity = object ? TypeOf(front, object->id) : nullptr;
        if (!entity || !entity->Has(mask)) continue;
        if (isUnsavedEditor(*window)) {
            if (!toAll) {
                const QString text = String(638, {Text(object->name), Text(entity->caption)}) + "\n" + String(639);
                remembered = Ask(QMessageBox::Question, String(640, {kProductName}), text, buttons);
                // Nothing has been deleted yet, but windows unloaded earlier in this loop stay
                // closed.
                if (remembered.isEmpty() || remembered == Plain(String(536))) return false;
                if (remembered == Plain(String(641)) || remembered == Plain(String(538))) {
                    toAll = true;
                    // Reduces an answer for all to its single form: 641 becomes 534 (close and
                    // delete) and 538 becomes 535 (keep the object). Later unsaved editors reuse
                    // `remembered` without a question.
                    remembered = Plain(String(remembered == Plain(String(641)) ? 534 : 535));
                }
            }
            if (remembered != Plain(String(534))) {
                // Keeping the changes means keeping the object, so it leaves the caller's list and
                // its window stays open.
                objectIds.removeAll(id);
                continue;
            }
            // Done before Unload because the question about the unsaved text has already been
            // answered here.
            window->refToolControl()->SetModStatusOnCloseCheck(false);
        }
        window->Unload();
        QCoreApplication::processEvents();
    }
    return true;
}

void SourceCommands::ExportSources() {
    FrontEnd& front = parts_.window.Front();
    ObjectModel* repository = front.Repository();
    // The hourglass from the start to the end, the questions' time included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A guard, because the method returns from many places and each override cursor set must be
    // restored once.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QStringList ids = SelectionWithoutProject();
    if (!repository || ids.isEmpty()) return;
    QString folder = ExportFolderOption(front);
    if (!DialogService::ChooseDirectory(String(613), folder)) return;
    QCoreApplication::processEvents();
    // Stored with a closing slash but used without one: "/out/" is kept as it is and worked with
    // as "/out", while a bare "/" survives. It is stored before the folder is known to exist, so
    // the choice is remembered even if creating it is declined.
    StoreExportFolder(front, folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (!QFileInfo(folder).isDir()) {
        // The questions about the folder show the plain pointer.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        // Override cursors stack: leaving this block takes off the arrow and brings the hourglass
        // back.
        const auto plain = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        if (Ask(QMessageBox::Question, kProductName, String(615), {String(534), String(535)}) != Plain(String(534)))
            return front.SetCommandResult(FrontEnd::kCommandDeclined);
        // mkpath makes missing parent folders as well.
        if (!QDir().mkpath(folder)) {
            Ask(QMessageBox::NoIcon, kProductName, String(616, {folder}), {QStringLiteral("OK")});
            return front.SetCommandResult(FrontEnd::kCommandFailed);
        }
    }
    // The export copies files from disk, so edited text has to be saved first. Any result other
    // than zero ends the command.
    if (parts_.window.Tools().SaveChangedSources(false) != 0) return;

    const bool several = ids.size() > 1;
    const QStringList buttons = several ? QStringList{String(534), String(537), String(535), String(538), String(536)}
                                        : QStringList{String(534), String(535), String(536)};
    ProgressSink& progress = front.Progress();
    progress.Show(int(ids.size()));
    front.SetCancelPressed(false);
    bool toAll = false, allNo = false;
    for (const QString& id : ids) {
        const std::string objectId = id.toStdString();
        const ModelEntityType* entity = repository->Object(objectId) ? TypeOf(front, objectId) : nullptr;
        const std::string source = entity && entity->Has(kLegacy) && !entity->sourceAttribute.empty()
                                       ? repository->Attribute(objectId, entity->sourceAttribute).value_or("")
                                       : std::string();
        if (!source.empty()) {
            // Every file lands in the folder itself, under its own name.
            const QString target = QDir(folder).filePath(QFileInfo(Text(source)).fileName());
            const auto from = front.WorkspacePath(source);
            // Stays at the go-ahead answer unless an existing target raises the question.
            QString answer = Plain(String(534));
            QString failure;
            if (!from) {
                failure = QStringLiteral("The source lies outside the workspace folder");
            } else if (IsTheSource(Text(*from), target)) {
                failure = QStringLiteral("The file is the workspace's own copy of the source");
            } else if (QFileInfo::exists(target)) {
                // The existing file may come from this very run: two sources named x.cbl in
                // different folders share one target, so the second one meets the first.
                if (toAll) {
                    answer = Plain(String(allNo ? 535 : 534));
                } else {
                    answer = Ask(QMessageBox::Warning, String(619), String(617, {target}) + "\n" + String(618), buttons);
                    if (answer == Plain(String(537)) || answer == Plain(String(538))) {
                        toAll = true;
                        allNo = answer == Plain(String(538));
                        // After 538, this file and later ones whose target exists are skipped,
                        // while sources with a new file name are still exported.
                        answer = Plain(String(allNo ? 535 : 534));
                    }
                }
            }
            if (answer.isEmpty() || answer == Plain(String(536))) break;
            // `from` is set whenever this runs the export, because a missing path has already
            // filled in `failure`.
            if (answer == Plain(String(534)) && failure.isEmpty()) failure = ExportFile(Text(*from), target);
            if (answer == Plain(String(534)) && !failure.isEmpty()) {
                const QString text = String(620) + " '" + target + "'\n" + failure + "\n" + String(621);
                // OK moves on to the next source; any other answer ends the export, and files
                // already written remain.
                if (Ask(QMessageBox::Critical, String(613), text, {QStringLiteral("OK"), String(536)}) != QLatin1String("OK"))
                    break;
            }
        }
        if (front.CancelPressed()) break;
        progress.Increase(1);
    }
    progress.Hide();
}
