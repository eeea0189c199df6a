/*
 * Keeps the state that diagram views have in common and brackets a running expansion with an
 * object whose lifetime marks it as busy. Views report their start and end, and the last end drops
 * the cached pictures. A caller builds an ExpansionScope, may announce a number of steps, and
 * hands its observer to the expander, which calls back as it takes up roots and asks whether to go
 * on. The busy mark and the scope document live in the single ViewShared, while progress and
 * cancel go through the front end.
 */
#include "controls/diagramview/ViewShared.h"

#include "components/ToolWindow.h"
#include "controls/diagramview/DiagramFiles.h"
#include "controls/diagramview/DiagramViewControl.h"
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/Strings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace diagramview {
namespace {

const StringTable& Texts() { return ShippedStringTable("diagramview.txt"); }

constexpr int kYieldMilliseconds = 50;

}  // namespace

// A null value leaves %1 standing in the text, while an empty but non-null one replaces it with
// nothing.
QString ViewText(int id, const QString& value) {
    QString text = QString::fromStdString(Texts().Text(id));
    return value.isNull() ? text : text.replace(QLatin1String("%1"), value);
}

diagram::BatchTexts BatchTexts() { return diagram::BatchTextsFrom(Texts()); }

// The filter alternates texts and patterns, so entry 1 has its pattern at part 1 and entry 2 at
// part 3. An index below 1 counts as 1, and one past the end gives the diagram extension. The cut
// is at the first dot, so "*.dgm.xml" gives "dgm.xml".
QString FilterExtension(int index) {
    const QStringList parts = DiagramFileFilter().split(u'|');
    const qsizetype pattern = 2 * (std::max(index, 1) - 1) + 1;
    return pattern < parts.size() ? parts[pattern].section(u'.', 1) : QString(kDiagramExtension);
}

ViewShared& ViewShared::Instance() {
    static ViewShared shared;
    return shared;
}

// Scopes() dereferences scopes_ without a check, so an empty document is put there before the
// first ReloadScopes.
ViewShared::ViewShared() {
    QString error;
    scopes_ = diagram::ScopeDocument::Parse("<SCOPES><SCOPELIST/></SCOPES>", error);
}

void ViewShared::ViewStarted(FrontEnd&) { ++liveViews_; }

// The count is held at zero, so a surplus call cannot make it negative. Diagram numbering and the
// scopes outlive the last view.
void ViewShared::ViewEnded() {
    if (--liveViews_ > 0) return;
    liveViews_ = 0;
    icons_.clear();
}

void ViewShared::ReloadScopes(FrontEnd& frontEnd) {
    QString error;
    const QString workspace = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder));
    const QString data = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kDataFolder));
    if (auto scopes = diagram::ScopeDocument::LoadForWorkspace(workspace, data, error)) {
        scopes_ = std::move(scopes);
        return;
    }
    // Logged before the Parse below, which is handed the same error string.
    frontEnd.Log().Add(ViewText(110).remove(u'&').toStdString(), 2, {}, error.toStdString(), {});
    scopes_ = diagram::ScopeDocument::Parse("<SCOPES><SCOPELIST/></SCOPES>", error);
}

QIcon ViewShared::EntityIcon(FrontEnd& frontEnd, const QString& entity) {
    if (const auto found = icons_.constFind(entity); found != icons_.constEnd()) return *found;
    QIcon icon;
    if (const ModelEntityType* type = frontEnd.Model().Entity(entity.toStdString()); type && !type->icon.empty()) {
        const QString path = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kIconFolder) + "/" + type->icon);
        if (QFileInfo(path).isFile()) icon = QIcon(path);
    }
    // A null icon is stored too, so an entity without a picture costs one look-up until the cache
    // is cleared.
    icons_.insert(entity, icon);
    return icon;
}

// The observer: yields to the event loop now and then (so the progress
// band's Cancel can be pressed), steps the progress and shows the
// too-complex box.
class ExpansionScope::Watch : public diagram::ExpansionObserver {
public:
    // Quiet drops the host, which switches off the status text through the null checks; showBoxes
    // is independent of it.
    Watch(FrontEnd& frontEnd, bool quiet, bool showBoxes, ToolWindowHost* host)
        : frontEnd_(frontEnd), host_(quiet ? nullptr : host), quiet_(quiet), showBoxes_(showBoxes) {
        clock_.start();
    }
    // Takes back only what this run displayed. saidAdding_ is set only where host_ is not null, so
    // the call needs no check.
    ~Watch() override {
        if (shown_) frontEnd_.Progress().Hide();
        if (saidAdding_) host_->UpdateStatusBar(QString(), kStatusPanel);
    }
    // Has to come before the first RootsStarted to take effect, since a band already shown is
    // kept. After Show(5), each RootsStarted steps the band once and RootReached adds nothing;
    // without it, RootsStarted(3, true) opens a band of 3 that RootReached steps.
    void Show(int steps) {
        if (quiet_ || shown_) return;
        frontEnd_.Progress().Show(steps);
        shown_ = perObject_ = true;
    }
    void RootsStarted(int roots, bool withScope) override {
        if (host_ && roots > 0 && !saidAdding_) {
            host_->UpdateStatusBar(ViewText(562), kStatusPanel);
            saidAdding_ = true;
        }
        if (perObject_) {
            frontEnd_.Progress().Increase(1);
            return;
        }
        if (withScope && !quiet_ && !shown_) {
            frontEnd_.Progress().Show(roots);
            shown_ = true;
        }
    }
    void RootReached(bool withScope) override {
        if (withScope && shown_ && !perObject_) frontEnd_.Progress().Increase(1);
    }
    // Events are processed at most once in 50 ms to keep frequent calls cheap, but the cancel mark
    // is read on every call. Handlers run from here can reach the views again, and Expanding()
    // tells them that an expansion is under way.
    bool Yield() override {
        if (clock_.elapsed() >= kYieldMilliseconds) {
            QCoreApplication::processEvents();
            clock_.restart();
        }
        return !frontEnd_.CancelPressed();
    }
    void TooComplex(const QString& message) override {
        if (showBoxes_) DialogService::MessageBox(message, DialogService::ProductName(), {"OK"}, DialogIcon::Critical);
        else frontEnd_.Log().Add("Diagram", 1, {}, message.toStdString(), {});
    }

private:
    static constexpr int kStatusPanel = 2;
    FrontEnd& frontEnd_;
    ToolWindowHost* host_;
    bool quiet_, showBoxes_;
    bool shown_ = false, perObject_ = false, saidAdding_ = false;
    QElapsedTimer clock_;
};

// Clearing the cancel mark keeps an earlier press from stopping this run at its first Yield. The
// busy mark is a plain bool, so scopes must not nest: the inner one's end would clear it for the
// outer.
ExpansionScope::ExpansionScope(FrontEnd& frontEnd, bool quiet, bool showBoxes, ToolWindowHost* host)
    : observer_(std::make_unique<Watch>(frontEnd, quiet, showBoxes, host)) {
    ViewShared::Instance().expanding_ = true;
    frontEnd.SetCancelPressed(false);
}

ExpansionScope::~ExpansionScope() {
    // Reset by hand so that the progress and status text are gone before the busy mark falls; as a
    // member it would be destroyed only after this body.
    observer_.reset();
    ViewShared::Instance().expanding_ = false;
}

void ExpansionScope::ShowProgress(int steps) { observer_->Show(steps); }

diagram::ExpansionObserver& ExpansionScope::Observer() { return *observer_; }

void RefreshAllScopeLists(ToolWindowHost* host) {
    if (!host) return;
    for (ToolWindow* window : host->ActiveProcessList())
        if (auto* view = qobject_cast<DiagramViewControl*>(window->ControlObject())) view->RefreshScopeList();
}

}  // namespace diagramview
