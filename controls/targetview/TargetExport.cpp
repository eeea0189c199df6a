/*
 * Copies the files named in an object's component list into a folder the user picks, and
 * unregisters the object afterwards when it was to be moved. Run resets the batch state and passes
 * the ids one by one to RunOne, which reads the remembered choices, lets ExportObject do the work,
 * then logs the outcome and stores the choices again. An ExportRun carries one object's choices
 * between these steps, while shared_ carries answers over to the next object. The reset has to
 * come before the first object, as ChooseTarget decides by shared_ and batchSize_ whether and how
 * to ask.
 */
#include "controls/targetview/TargetExport.h"

#include "components/Registry.h"
#include "controls/targetview/ComponentList.h"
#include "controls/targetview/TargetTexts.h"
#include "dialogs/DialogService.h"
#include "dialogs/DirectoryChooser.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"
#include "workspace/QtText.h"
#include "workspace/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace targetview {

namespace {

// Registers the class under its ProgID as a side effect of static initialisation.
const bool kRegistered = RegisterComponent<TargetExport>(TargetExport::kProgId);

constexpr const char* kSettingsSection = "Export";
constexpr const char* kSettingsKey = "Directory";
constexpr const char* kMovedNote = "Exported (moved) to ";

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// The export element of the workspace options, made when the document has
// none yet, so a workspace from before keeps working.
pugi::xml_node ExportOptions(OptionsDocument& options) {
    pugi::xml_node element = options.Select(option_queries::kExportOptions);
    if (element) return element;
    pugi::xml_node root = options.Document().document_element();
    if (!root) root = options.Document().append_child("OPTIONS");
    element = root.append_child("CASE");
    element.append_attribute("NAME") = "Export";
    element.append_attribute("ID") = "Export";
    return element;
}

// Finds the option by its query or appends it with an empty VALUE. RunOne reads an empty VALUE as
// no move, or as no folder, and then takes the folder from the user's settings.
pugi::xml_node Item(pugi::xml_node exportOptions, const char* query, const char* tag, const char* name) {
    pugi::xml_node item = exportOptions.select_node(query).node();
    if (item) return item;
    item = exportOptions.append_child(tag);
    item.append_attribute("NAME") = name;
    item.append_attribute("VALUE") = "";
    return item;
}

void SetValue(pugi::xml_node item, const QString& value) {
    // Setting a null pugi attribute has no effect, so an element without VALUE gets the attribute
    // first.
    pugi::xml_attribute attribute = item.attribute("VALUE");
    if (!attribute) attribute = item.append_attribute("VALUE");
    attribute.set_value(value.toUtf8().constData());
}

}  // namespace

// State of one object's export. RunOne fills it from the options, ChooseTarget may change target,
// move and overwriteAll, and ExportEntry sets cancelled; RunOne reads it back for the log and the
// saved options.
struct TargetExport::ExportRun {
    ExportRun(FrontEnd& frontEnd, QString objectId) : frontEnd(frontEnd), objectId(std::move(objectId)) {}
    FrontEnd& frontEnd;
    QString objectId;
    bool move = false;
    QString target;       // ends in '/'
    bool overwriteAll = false;
    bool cancelled = false;
    QString log;
};

bool TargetExport::Run(FrontEnd& frontEnd, const QStringList& objectIds) {
    const MethodsRegistry* methods = frontEnd.Methods();
    const MethodAction* action = methods ? methods->Action(kActionId) : nullptr;
    // Counts the ids the action applies to, or the whole selection when the action is not
    // registered. Above one, ChooseTarget brings up the chooser that can answer for the rest of
    // the batch.
    batchSize_ = 0;
    for (const QString& id : objectIds)
        if (!action || action->AppliesTo(ObjectModel::TypeOfId(id.toStdString()))) ++batchSize_;
    shared_.clear();
    bool all = true;
    for (const QString& id : objectIds) {
        const ExportResult result = RunOne(frontEnd, id);
        all = all && result == kExportDone;
        if (result == kExportCancelled || frontEnd.CancelPressed()) break;
    }
    return all;
}

ExportResult TargetExport::RunOne(FrontEnd& frontEnd, const QString& objectId) {
    LoadTexts(frontEnd);
    ExportRun run{frontEnd, objectId};
    OptionsDocument* options = frontEnd.WorkspaceOptions();
    ObjectModel* repository = frontEnd.Repository();
    if (!options || !repository) return kExportFailed;
    pugi::xml_node exportOptions = ExportOptions(*options);
    pugi::xml_node moveItem = Item(exportOptions, option_queries::kExportMoveFiles, "BOOL", "MoveFiles");
    pugi::xml_node folderItem = Item(exportOptions, option_queries::kExportTargetDirectory, "FILE", "TargetDirectory");
    run.move = std::string_view(moveItem.attribute("VALUE").value()) == "true";
    run.target = QString::fromUtf8(folderItem.attribute("VALUE").value());
    // The workspace's own folder wins, then the user's last folder, then the home folder.
    if (run.target.isEmpty()) run.target = UserSettings::Value(kSettingsSection, kSettingsKey, QDir::homePath());
    run.target = WithSlash(run.target);

    const ExportResult result = ExportObject(run);
    if (result == kExportDone) {
        QString folder = run.target;
        folder.chop(1);
        run.log = Text(run.move ? 500 : 501, {folder});
    }
    const int kind = result == kExportDone ? 0 : result == kExportCancelled ? -3 : 2;
    frontEnd.Log().Add(kActionId, kind, objectId.toStdString(), run.log.toStdString(), {});
    // Comes after the copying, as the list and its files are the source of the export.
    if (result == kExportDone && run.move) RegistrationService().Unregister(frontEnd, objectId.toStdString());

    // Stored whatever the outcome, so the next export starts from the last choices. A run
    // cancelled during copying stores false for move, since ExportObject clears it.
    SetValue(moveItem, QString::fromLatin1(run.move ? "true" : "false"));
    SetValue(folderItem, run.target);
    UserSettings::SetValue(kSettingsSection, kSettingsKey, run.target);
    std::string error;
    if (!options->Save(error)) frontEnd.Log().Add(kActionId, 1, objectId.toStdString(), error, {});
    return result;
}

ExportResult TargetExport::ExportObject(ExportRun& run) {
    const std::string id = run.objectId.toStdString();
    ObjectModel& repository = *run.frontEnd.Repository();
    const std::string type = ObjectModel::TypeOfId(id);
    const ModelEntityType* entity = run.frontEnd.Model().Entity(type);
    const std::string attribute = entity ? ListAttribute(*entity) : std::string();
    // An unknown object, a type without a list attribute and an unset value all give an empty
    // path, which leads to text 502 below when no list can be read.
    const std::string relative =
        repository.Object(id) && !attribute.empty() ? repository.Attribute(id, attribute).value_or("") : "";
    QString error;
    const std::optional<ComponentList> list =
        ReadComponentList(run.frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder), relative, error);
    if (!list) {
        run.log = relative.empty() || error.startsWith(QLatin1String("Cannot find file"))
                      ? Text(502, {::Text(relative)})
                      : error;
        return kExportFailed;
    }
    if (!ChooseTarget(run)) return kExportCancelled;
    // False stands both for a No and for a folder that could not be made. The log is written only
    // in the second case, which is how the two are told apart.
    if (!EnsureTargetFolder(run)) return run.log.isEmpty() ? kExportCancelled : kExportFailed;
    for (const ComponentEntry& entry : list->entries) {
        if (entry.IsNote()) {
            if (entry.text.startsWith(QLatin1String(kMovedNote))) {
                run.log = Text(507);
                return kExportFailed;
            }
            continue;
        }
        ExportEntry(run, entry.path, entry.relative);
        if (run.cancelled) {
            run.move = false;
            break;
        }
        // Carries Yes to All to the next object while keeping a shared folder: an empty string
        // becomes "T", and "FT/out/" becomes "TT/out/".
        if (run.overwriteAll) shared_ = shared_.isEmpty() ? QStringLiteral("T") : u'T' + shared_.mid(1);
    }
    return run.cancelled ? kExportCancelled : kExportDone;
}

// Takes folder and move from the batch's shared choice if there is one, and asks the user
// otherwise. With "TF/out/" the run overwrites, does not move and goes to /out/ without a dialog.
bool TargetExport::ChooseTarget(ExportRun& run) {
    // A lone "T" settles overwriting but not the folder, so the question still comes. The string
    // is cleared to make room for a batch choice below; ExportObject puts the "T" back.
    if (shared_ == QLatin1String("T")) {
        run.overwriteAll = true;
        shared_.clear();
    } else if (!shared_.isEmpty()) {
        run.overwriteAll = shared_[0] == u'T';
        run.move = shared_.size() > 1 && shared_[1] == u'T';
        run.target = WithSlash(shared_.mid(2));
        return true;
    }
    const std::string id = run.objectId.toStdString();
    const auto object = run.frontEnd.Repository()->Object(id);
    const ModelEntityType* entity = run.frontEnd.Model().Entity(ObjectModel::TypeOfId(id));
    const QString caption = Text(503, {object ? ::Text(object->name) : run.objectId,
                                       entity ? ::Text(entity->caption) : QString()});
    // The folder question comes in the middle of the batch's run, whose
    // progress waits (and lets the window answer) while it is open.
    struct ProgressHold {
        explicit ProgressHold(ProgressSink& progress) : progress(progress) { progress.Hold(); }
        ~ProgressHold() { progress.Release(); }
        ProgressSink& progress;
    } hold{run.frontEnd.Progress()};
    if (batchSize_ <= 1) return ChooseDir(caption, run.target, true, &run.move);
    bool all = false;
    if (!ChooseExportDir(caption, run.target, run.move, all)) return false;
    // The first letter is F even if overwriteAll is set; ExportObject turns it into T after the
    // next entry.
    if (all) shared_ = QStringLiteral("F") + (run.move ? u'T' : u'F') + run.target;
    return true;
}

bool TargetExport::EnsureTargetFolder(ExportRun& run) {
    if (QFileInfo(run.target).isDir()) return true;
    const QString yes = Text(513), no = Text(515);
    if (DialogService::MessageBox(Text(505, {run.target}), Text(512), {yes, no}, DialogIcon::Information) != yes)
        return false;
    if (QDir().mkpath(run.target)) return true;
    run.log = Text(506, {run.target});
    return false;
}

// Copies one entry to the same relative place under the target: "src/a.pli" with "/out/" goes to
// /out/src/a.pli, and /out/src is made if needed. For a source that is a folder just the folder is
// made, without its contents; a path that is neither file nor folder is passed over.
bool TargetExport::ExportEntry(ExportRun& run, const QString& source, const QString& relative) {
    const QString target = QDir::cleanPath(run.target + relative);
    const QString targetFolder = QFileInfo(target).path();
    // Loops until the folder exists or the user gives up on it. After that, Yes skips this entry
    // and goes on with the list, and another answer cancels the run.
    while (!QFileInfo(targetFolder).isDir() && !QDir().mkpath(targetFolder)) {
        const QString retry = QStringLiteral("&Retry"), cancel = Text(516);
        if (DialogService::MessageBox(Text(506, {targetFolder}), Text(512), {retry, cancel}, DialogIcon::Critical) ==
            retry)
            continue;
        const QString yes = Text(513), no = Text(515);
        if (DialogService::QuestionBox(Text(510), Text(512), {yes, no}) != yes) run.cancelled = true;
        return false;
    }
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isDir()) {
        QDir().mkpath(target);
    } else if (sourceInfo.isFile()) {
        if (QFileInfo::exists(target) && !run.overwriteAll) {
            const QString yes = Text(513), yesToAll = Text(514), no = Text(515), cancel = Text(516);
            const QString answer = DialogService::MessageBox(Text(511, {target}), Text(512),
                                                             {yes, yesToAll, no, cancel}, DialogIcon::Question);
            if (answer == no) return true;
            if (answer != yes && answer != yesToAll) {
                run.cancelled = true;
                return true;
            }
            run.overwriteAll = answer == yesToAll;
        }
        CopyTargetFile(source, target);
    }
    return true;
}

void TargetExport::CopyTargetFile(const QString& source, const QString& target) {
    // Copied beside the target first: a failed copy leaves the old file.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover from an earlier attempt would make it fail.
    QFile::remove(partial);
    QFile input(source);
    QString error;
    // A step runs only if the ones before it succeeded. The old target has to go before the
    // rename, since QFile::rename does not overwrite either.
    if (!input.copy(partial)) {
        error = input.errorString();
    } else if (QFile::exists(target) && !QFile::remove(target)) {
        error = QStringLiteral("%1 cannot be replaced").arg(target);
        QFile::remove(partial);
    } else if (!QFile::rename(partial, target)) {
        error = QStringLiteral("%1 cannot be written").arg(target);
        QFile::remove(partial);
    }
    if (!error.isEmpty()) DialogService::ErrorBox(Text(508), source + QStringLiteral(" - ") + error);
}

}  // namespace targetview
