#include "controls/bmsview/BMSEditControl.h"

#include "components/Registry.h"
#include "components/ToolWindow.h"
#include "controls/bmsview/BmsTexts.h"
#include "controls/bmsview/BmsViewControl.h"
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"

#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace bmsview {
namespace {

const bool kRegistered = RegisterComponent<BMSEditControl>(BMSEditControl::kProgId);

}  // namespace

BMSEditControl::BMSEditControl(QWidget* parent) : QWidget(parent) {
    setObjectName("BMSEditControl");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mnuBMSView_ = new QMenu(Text(100), this);
    mnuBMSView_->setObjectName("mnuBMSView");
    QAction* save = mnuBMSView_->addAction(Text(101));
    save->setObjectName("mnuSave");
    connect(save, &QAction::triggered, this, [this] {
        if (inner_) inner_->SaveAsRTF();
    });
}

BMSEditControl::~BMSEditControl() { Unwatch(); }

// A box with the OK button and no title of its own; the start failed.
int BMSEditControl::Fail(const QString& text) {
    DialogService::MessageBox(text, DialogService::ProductName(), {"OK"}, DialogIcon::Critical);
    return -1;
}

int BMSEditControl::InitControl(ToolWindow& process) {
    process_ = &process;
    frontEnd_ = &process.refFrontEnd();
    process.SetContent(this);
    std::unique_ptr<QObject> created = ComponentRegistry::Instance().Create(BmsViewControl::kProgId);
    auto* canvas = qobject_cast<BmsViewControl*>(created.get());
    if (!canvas) return Fail(Text(500));
    created.release();
    canvas->setObjectName("BMS");
    layout()->addWidget(canvas);
    inner_ = canvas;
    canvas->show();
    // The tool window hands its focus to the canvas.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(canvas);

    ObjectModel* repository = frontEnd_->Repository();
    const std::string id = process.refObjectID().toStdString();
    const auto object = repository ? repository->Object(id) : std::nullopt;
    if (!object) return Fail(Text(501) + "\n" + Text(502, process.refObjectID()));
    process.SetCaption(Text(571) + " (" + ::Text(object->name) + ")");
    WatchObject();

    // The path is taken from the repository, so it must stay inside the workspace.
    const ModelEntityType* type = repository->Model().Entity(object->type);
    const std::string relative = type && !type->sourceAttribute.empty()
                                     ? repository->Attribute(id, type->sourceAttribute).value_or(std::string())
                                     : std::string();
    const auto path = relative.empty() ? std::nullopt : frontEnd_->WorkspacePath(relative);
    const QString fileName = path ? ::Text(*path) : ::Text(relative);
    if (!path || !QFileInfo(fileName).isFile()) return Fail(Text(503) + "\n" + Text(504, fileName));
    QString error;
    if (!canvas->LoadFromFile(fileName, &error))
        return Fail(Text(503) + "\n" + Text(505, fileName) + (error.isEmpty() ? QString() : "\n" + error));
    return 0;
}

int BMSEditControl::ExternalCommand(int envId, int, int, const QVariant&) {
    switch (envId) {
    case kActivate:
        if (!inner_) return 1;
        inner_->Activate();
        inner_->setFocus(Qt::ActiveWindowFocusReason);
        return 0;
    case kQueryClose:
        delete inner_.data();  // a second close finds nothing to remove
        return 0;
    default:
        return 0;
    }
}

// A deleted or changed object closes its view (it is not reloaded); the
// window is unloaded after the event, outside the repository's call.
void BMSEditControl::WatchObject() {
    ObjectModel* repository = frontEnd_->Repository();
    if (subscription_ || !repository) return;
    watched_ = repository;
    subscription_ = repository->Subscribe([this](const RepositoryEvent& event) {
        if (event.kind != RepositoryEventKind::Deleted && event.kind != RepositoryEventKind::Modified) return;
        if (!process_ || ::Text(event.objectId) != process_->refObjectID()) return;
        QTimer::singleShot(0, this, [this] {
            if (process_) process_->Unload();
        });
    });
}

// Only from the repository watched: a workspace opened since has its own.
void BMSEditControl::Unwatch() {
    if (subscription_ && frontEnd_ && frontEnd_->Repository() == watched_) watched_->Unsubscribe(subscription_);
    subscription_ = 0;
}

}  // namespace bmsview
