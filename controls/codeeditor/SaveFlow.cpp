#include "controls/codeeditor/SaveFlow.h"

#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/VerifyDialog.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "services/content/Reverify.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <deque>

namespace {

constexpr const char* kEditSource = "EditSource";

// The hourglass for the time of a save.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Runs the verifications of a save one after the other (each starts when
// the one before has ended), then opens the project that was current. It
// lives until the last one ended, also when the editor closed meanwhile.
class VerifyQueue : public std::enable_shared_from_this<VerifyQueue> {
public:
    VerifyQueue(FrontEnd& frontEnd, ToolWindowHost& host) : frontEnd_(frontEnd), host_(host) {}
    void Add(const std::string& project, const std::vector<std::string>& ids) { groups_.push_back({project, ids}); }
    void Start(const std::string& restoreProject) {
        restore_ = restoreProject;
        RunNext();
    }

private:
    void RunNext() {
        if (groups_.empty()) {
            if (!restore_.empty()) frontEnd_.OpenProject(restore_);
            return;
        }
        const reverify::VerifyGroup group = std::move(groups_.front());
        groups_.pop_front();
        frontEnd_.OpenProject(group.project);
        QStringList ids;
        for (const std::string& id : group.ids) ids.append(QString::fromStdString(id));
        auto self = shared_from_this();
        if (!host_.ExecuteAction("VerifyAll", ids, [self](bool) { self->RunNext(); })) RunNext();
    }

    FrontEnd& frontEnd_;
    ToolWindowHost& host_;
    std::deque<reverify::VerifyGroup> groups_;
    std::string restore_;
};

class EditorSaveSteps final : public reverify::SaveSteps {
public:
    EditorSaveSteps(FrontEnd& frontEnd, ToolWindowHost& host)
        : frontEnd_(frontEnd), host_(host), queue_(std::make_shared<VerifyQueue>(frontEnd, host)) {}

    bool AskVerify(const std::vector<std::string>& affected, std::vector<reverify::VerifyItem>& items,
                   bool& doNotAsk) override {
        VerifyDialog dialog(frontEnd_, affected, host_.MainWidget());
        DialogService::ExecModal(dialog);
        doNotAsk = dialog.DoNotAsk();
        if (dialog.OK && dialog.DetailsEnabled()) dialog.Details();
        items = dialog.Items();
        return dialog.OK;
    }
    void Invalidate(const std::string& objectId) override {
        host_.SetFastInvalidation(true);
        RegistrationService().Invalidate(frontEnd_, objectId);
        host_.SetFastInvalidation(false);
    }
    void Verify(const std::string& project, const std::vector<std::string>& ids) override { queue_->Add(project, ids); }
    void RestoreScope(const std::string& project) override { queue_->Start(project); }

private:
    FrontEnd& frontEnd_;
    ToolWindowHost& host_;
    std::shared_ptr<VerifyQueue> queue_;
};

EditorControl* ControlOf(ToolWindow* window) {
    return window ? qobject_cast<EditorControl*>(window->ControlObject()) : nullptr;
}

// The editors that count for a save: this one, and every other Edit Source
// window with unsaved changes.
std::vector<reverify::EditedObject> CountingEditors(ToolWindow& own) {
    std::vector<reverify::EditedObject> editors;
    for (ToolWindow* window : own.Host().ActiveProcessList()) {
        const ToolAction* action = window->refAction();
        EditorControl* control = ControlOf(window);
        if (!action || action->id != QLatin1String(kEditSource) || !control) continue;
        if (window != &own && !control->Modified()) continue;
        editors.push_back({window->refObjectID().toStdString(), control->zvtEditedObjectID().toStdString()});
    }
    return editors;
}

// The name of a source below its type's folder ('/' between folders), or
// empty when it is none: a part that is no plain name, or a character a
// source name never holds.
QString SourceName(const QString& typed) {
    static const QString kForbidden = QStringLiteral(":*?\"<>|");
    const QString name = QString::fromStdString(RegistrationService::ObjectFileName(typed.toStdString()));
    return std::any_of(name.begin(), name.end(), [](QChar c) { return kForbidden.contains(c) || c.unicode() < 32; })
               ? QString()
               : name;
}

}  // namespace

bool SaveFlow::Save(SaveCaller caller) {
    WaitCursor wait;
    const QString keptDate = control_.szSourceDate, keptSize = control_.szSourceSize;
    for (;;) {
        QString error;
        if (control_.WriteSource(error)) break;
        QString text = editor::Text(519, {control_.FullSourcePath()});
        if (!error.isEmpty()) text += "\r\n" + error;
        if (editor::MessageBox(text, {"&Retry", "Cancel"}, DialogIcon::Critical) == "&Retry")
            continue;
        // Cancelled: nothing else happens, and a later change of the file
        // by others is still noticed.
        const bool fromEditor = caller == SaveCaller::EditMenu || caller == SaveCaller::ToolButton;
        if (fromEditor && !(control_.Errors() && control_.Errors()->HasItems())) control_.ZvtEdit().ClearMarks();
        control_.szSourceDate = keptDate;
        control_.szSourceSize = keptSize;
        return false;
    }
    if (ToolWindow* own = control_.refProcess()) own->Host().SourceWritten(control_.FullSourcePath());
    AfterSave();
    control_.ZvtEdit().ClearMarks();
    if (caller != SaveCaller::CloseQuery) control_.UpdateCommandStates();
    return true;
}

std::vector<std::string> SaveFlow::AfterSave() {
    FrontEnd* frontEnd = control_.frontEnd();
    ToolWindow* own = control_.refProcess();
    if (!frontEnd || !frontEnd->Repository() || !own) return {};
    // The program's own user options, so that an answer stored here is the
    // one the options dialog shows and saves later; without them (a control
    // outside the workbench) the file as it is on disk. A missing file or
    // option neither collects nor asks.
    OptionsDocument* userOptions = own->Host().UserOptions();
    OptionsDocument fromDisk;
    if (!userOptions) {
        std::string error;
        if (fromDisk.Load(frontEnd->GetZivoName(FrontEnd::kUserFolder) + "/Options.User.xml", error))
            userOptions = &fromDisk;
    }
    EditorSaveSteps steps(*frontEnd, own->Host());
    // The current project takes an object of its own only while it is the
    // scope; in the whole workspace's view the object's projects decide. It
    // is opened again at the end either way (it stays named in that view).
    const std::string scopeProject = frontEnd->State() == 1 ? frontEnd->CurrentProjectId() : std::string();
    return reverify::AfterSave(*frontEnd->Repository(), userOptions, CountingEditors(*own),
                               control_.zvtEditedObjectID().toStdString(),
                               frontEnd->GetZivoName(FrontEnd::kCurrentProject), scopeProject, steps);
}

void SaveFlow::SaveAs() {
    FrontEnd* frontEnd = control_.frontEnd();
    ToolWindow* own = control_.refProcess();
    if (!frontEnd || !frontEnd->Repository() || !own || control_.zvtEditedObjectID().isEmpty()) return;
    ObjectModel& repository = *frontEnd->Repository();
    const std::string type = ObjectModel::TypeOfId(control_.zvtEditedObjectID().toStdString());
    const ModelEntityType* entity = repository.Model().Entity(type);
    if (!entity || entity->sourceAttribute.empty()) return;
    // The host's name dialog checks the name as it is typed; without one a
    // plain input box asks and a refused name is said so.
    QString name;
    if (const std::optional<QString> chosen = own->Host().GetSaveAsObjectName(control_.zvtEditedObjectID())) {
        name = *chosen;
    } else {
        const auto current = repository.Object(control_.zvtEditedObjectID().toStdString());
        name = current ? QString::fromStdString(current->name) : QString();
        if (!DialogService::InputBox(editor::Text(156), editor::Text(554), name)) return;
    }
    name = name.trimmed();
    if (name.endsWith('.')) name.chop(1);
    if (name.isEmpty()) return;
    // The name in the form registration gives it: a file name, or folders
    // and a file name joined by '/' for a type that keeps folders; the new
    // source goes into those folders below the type's folder.
    const QString typed = name;
    name = SourceName(name);
    const std::string source = frontEnd->SourceDirectory(type) + "/" + name.toStdString();
    const std::optional<std::string> target = name.isEmpty() ? std::nullopt : frontEnd->WorkspacePath(source);
    if (!target || !QDir().mkpath(QFileInfo(QString::fromStdString(*target)).absolutePath())) {
        editor::MessageBox(QStringLiteral("'%1' cannot be the name of a source").arg(typed), {"OK"}, DialogIcon::Warning,
                           editor::Text(554));
        return;
    }
    std::optional<ObjectRef> object;
    try {
        if (repository.ObjectExists(type, name.toStdString())) {
            const QString question = editor::Text(552, {QString::fromStdString(type), name}) + "\r\n" + editor::Text(553);
            if (editor::MessageBox(question, {"&Yes", "&No"}, DialogIcon::Question, editor::Text(554)) != "&Yes") return;
            object = repository.FindObject(type, name.toStdString());
            if (object && repository.Attribute(object->id, entity->sourceAttribute).value_or("").empty())
                repository.Post(ObjectEdit(object->id).Set(entity->sourceAttribute, source));
        } else {
            object = repository.NewObject(type, name.toStdString());
            repository.Post(ObjectEdit(object->id).Set(entity->sourceAttribute, source));
            const std::string title = editor::Text(555).toStdString();
            frontEnd->Log().Add(title, 0, object->id, editor::Text(556).toStdString(), {});
            // Only the project shown gets it: the whole workspace's view has none.
            if (frontEnd->State() == 1 && !frontEnd->CurrentProjectId().empty()) {
                repository.Link(object->id, "BelongsTo", frontEnd->CurrentProjectId());
                frontEnd->Log().Add(title, 0, object->id,
                                    editor::Text(557, {QString::fromStdString(frontEnd->GetZivoName(
                                                          FrontEnd::kCurrentProject))})
                                        .toStdString(),
                                    {});
            }
        }
    } catch (const RepositoryError& e) {
        editor::MessageBox(QString::fromStdString(e.what()), {"OK"}, DialogIcon::Critical, editor::Text(554));
        return;
    }
    if (!object) return;
    const QString id = QString::fromStdString(object->id);
    control_.SetEditedObjectID(id);
    control_.szSourceFile = control_.SourcePathOf(id);
    own->SetRefObjectID(id);
    if (Save(SaveCaller::EditMenu)) control_.InitControl(*own);
}

void SaveFlow::Install() {
    SetEditorSavingFactory([](EditorControl& control) { return std::make_unique<SaveFlow>(control); });
}

namespace {
const bool kInstalled = (SaveFlow::Install(), true);
}  // namespace
