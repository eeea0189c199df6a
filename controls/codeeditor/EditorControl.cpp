/*
 * Builds the editor around an edit pane in a vertical splitter, starts it on one repository object
 * and writes the text back. InitControl picks the mode, then loads the source with its errors or
 * shows the error list alone. An object id leads through the repository to a relative source path,
 * and from there to a file in the workspace folder. Saving runs the plugged-in sequence or
 * PlainSaving, which calls back into WriteSource. Loading and writing both record the file's size
 * and time as stamps. Until InitControl has set the front end, every path look-up gives an empty
 * string.
 */
#include "controls/codeeditor/EditorControl.h"

#include "components/Registry.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/EditorTools.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "workspace/FrontEnd.h"
#include "workspace/Settings.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QSplitter>

namespace {

// Initialising this constant is what registers the control under its ProgID; the value itself is
// not read here.
const bool kRegistered = RegisterComponent<EditorControl>(EditorControl::kProgId);

constexpr int kMinimumSize = 60;  // pixels below which a resize keeps the splitter's size
// Share of the control's height given to the upper pane while the user has no stored rate.
constexpr double kDefaultSplitterRate = 0.7;

// Default colours of the pane's classes: red + 256 * green + 65536 * blue.
// Builtins, numbers and preprocessor text have colours of their own too, so
// that a %INCLUDE or a builtin call stands out before any user option.
constexpr std::pair<int, int> kDefaultColours[] = {
    {kNormalText, 0},   {kComments, 0x00FF00},   {kKeywords, 0xFF0000},       {kLiterals, 0x00FF00},
    {kErrorLine, 0xFF}, {kGuideLines, 0},        {kShiftCharacters, 0xFF},    {kFunctions, 0x808000},
    {kNumbers, 0x000080}, {kPreprocessor, 0x800080},
};

// A plain save while no save sequence is plugged in: write, and offer
// Retry and Cancel when the write fails.
class PlainSaving final : public EditorSaving {
public:
    // Holds a plain reference, so it must not outlive the control; the control owns it through
    // saving_.
    explicit PlainSaving(EditorControl& control) : control_(control) {}
    bool Save(SaveCaller caller) override {
        for (;;) {
            QString error;
            if (control_.WriteSource(error)) {
                if (caller != SaveCaller::CloseQuery) control_.UpdateCommandStates();
                return true;
            }
            QString text = editor::Text(519, {control_.FullSourcePath()});
            // WriteSource leaves the error empty when the source has no path, and then only the
            // general text is shown.
            if (!error.isEmpty()) text += "\n" + error;
            // The answer is compared with the button's label, ampersand included, so both strings
            // must change together. Any other answer ends the loop as a failed save.
            if (editor::MessageBox(text, {"&Retry", "Cancel"}, DialogIcon::Critical) != "&Retry") return false;
        }
    }
    void SaveAs() override {}

private:
    EditorControl& control_;
};

}  // namespace

// The text is compared whole. An empty one gives Edit, which InitControl relies on for a window
// without an action.
EditorMode ModeFromParam(const QString& param) {
    const QString mode = param.toUpper();
    if (mode == QLatin1String("VIEW")) return EditorMode::View;
    if (mode == QLatin1String("SHOWERRORS")) return EditorMode::ShowErrors;
    return EditorMode::Edit;
}

// The order matters: the pane must exist before its colours are set and the factories run. The
// factories receive a control whose tools_ is still null. errors_ may stay null, so its users test
// it, while saving_ is always filled.
EditorControl::EditorControl(QWidget* parent) : QWidget(parent) {
    setObjectName("EditorControl");
    setFocusPolicy(Qt::StrongFocus);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("Splitter");
    splitter_->setChildrenCollapsible(false);
    zvtEdit_ = new ZvtEdit2(splitter_);
    zvtEdit_->setObjectName("ZvtEdit");
    zvtEdit_->hide();
    splitter_->addWidget(zvtEdit_);
    // The signal comes from moving the handle, not from setSizes, so restoring a rate does not
    // store it again.
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int, int) { SaveSplitterRate(); });
    ApplyDefaultColours();
    BuildMenu();
    ConnectPane();
    errors_ = editor::MakeErrors(*this);
    saving_ = editor::MakeSaving(*this);
    if (!saving_) saving_ = std::make_unique<PlainSaving>(*this);
    tools_ = std::make_unique<EditorTools>(*this);
}

EditorControl::~EditorControl() {
    // A window closed without the close question leaves no dead buttons behind.
    ReleaseToolBand();
    // The pane is destroyed later, as a child widget; the dialog must let go of it first or it
    // would keep a dangling pointer.
    if (FindDialog* find = editor::FindIfLoaded(); find && find->GetZvtEdit() == zvtEdit_) find->SetZvtEdit(nullptr);
    delete menu_.mnuEdit;
}

// kUserWords has no entry in the table, so that class keeps the pane's own colour until a user
// option sets it.
void EditorControl::ApplyDefaultColours() {
    for (const auto& [colourClass, colour] : kDefaultColours) zvtEdit_->SetColor(colourClass, colour);
}

// Returns 0 when started, or the non-zero result of the failing init step, which skips the
// splitter, options and caption below. An empty object id is no failure: the control starts
// without loading anything and leaves the caption alone.
int EditorControl::InitControl(ToolWindow& process) {
    // The first start puts the control into its window; Save As and a
    // reload start it again in the same one.
    if (refProcess_ != &process) process.SetContent(this);
    frontEnd_ = &process.refFrontEnd();
    refProcess_ = &process;
    editor::LoadTexts(*frontEnd_);
    ApplyMenuCaptions();
    const ToolAction* action = process.refAction();
    mode_ = ModeFromParam(action ? action->param : QString());
    // Set before InitSource loads the file, so that the text is read under this code page.
    zvtEdit_->SetCodePage(WorkspaceCodePage());
    const QString objectId = process.refObjectID();
    if (mode_ == EditorMode::ShowErrors) {
        ShowErrorsOnlyMenu();
        if (!objectId.isEmpty())
            if (const int result = InitErrorsOnly(objectId); result != 0) return result;
    } else {
        zvtEdit_->show();
        if (!objectId.isEmpty())
            if (const int result = InitSource(objectId); result != 0) return result;
        // Set on every start, so a control started again in Edit mode after View becomes writable.
        zvtEdit_->SetReadOnly(mode_ == EditorMode::View);
    }
    // Comes after the init steps because it does nothing until the splitter holds two panes.
    RestoreSplitterRate();
    ApplyColourOptions();
    if (!objectId.isEmpty()) process.SetCaption(ModeWord() + " (" + ObjectName(objectId) + ")");
    return 0;
}

QString EditorControl::ModeWord() const {
    switch (mode_) {
    case EditorMode::View: return editor::Text(559);
    case EditorMode::ShowErrors: return editor::Text(560);
    case EditorMode::Edit: break;
    }
    return editor::Text(558);
}

// The repository is used without a null test: InitControl comes here only after KnownObject has
// found the same id.
QString EditorControl::ObjectName(const QString& objectId) const {
    const auto object = frontEnd_->Repository()->Object(objectId.toStdString());
    return object ? QString::fromStdString(object->name) : QString();
}

// The workspace's sources are read by the analyser's rule (UTF-8 when
// valid, else Windows-1252); the editor reads them alike so that lines and
// columns of the diagnostics agree, and writes each back in its encoding.
QString EditorControl::WorkspaceCodePage() const { return QStringLiteral("Auto"); }

bool EditorControl::KnownObject(const QString& objectId) const {
    ObjectModel* repository = frontEnd_->Repository();
    return repository && repository->Object(objectId.toStdString()).has_value();
}

// The error file lies beside the source: "src/a.cbl" has "src/a.cbl.errors". Members change only
// after all checks have passed, so a -1 leaves the control's ids and paths as they were.
int EditorControl::InitErrorsOnly(const QString& objectId) {
    if (!KnownObject(objectId)) return -1;
    const QString source = SourcePathOf(objectId);
    const auto errorFile = frontEnd_->WorkspacePath((source + ".errors").toStdString());
    if (source.isEmpty() || !errorFile || !QFileInfo(QString::fromStdString(*errorFile)).isFile()) return -1;
    zvtErrorObjectID_ = objectId;
    szErrorSourceFile = source;
    // Nothing is edited in this mode. With szSourceFile empty, FullSourcePath gives no path and
    // WriteSource refuses to write.
    zvtEditedObjectID_.clear();
    szSourceFile.clear();
    menu_.mnuEdit->menuAction()->setVisible(false);
    zvtEdit_->hide();
    if (!errors_) return 0;
    errors_->LoadErrorFile(objectId);
    QWidget* list = errors_->View();
    // Index 0 puts the list ahead of the hidden edit pane.
    splitter_->insertWidget(0, list);
    list->show();
    if (errors_->HasItems()) errors_->SelectFirst();
    return 0;
}

int EditorControl::InitSource(const QString& objectId) {
    if (!KnownObject(objectId)) return -1;
    zvtEditedObjectID_ = objectId;
    // Stored before the file checks because FullSourcePath works from szSourceFile.
    szSourceFile = SourcePathOf(objectId);
    zvtErrorObjectID_ = objectId;
    szErrorSourceFile = szSourceFile;
    const QString path = FullSourcePath();
    if (szSourceFile.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) return -1;
    // Taken before the load: if the file changes while it is being read, the stamps are the older
    // ones and a later comparison still finds the difference.
    TakeSourceStamps();
    const QString type = QString::fromStdString(ObjectModel::TypeOfId(objectId.toStdString()));
    if (!zvtEdit_->LoadFile(path, type)) {
        editor::MessageBox("Unable to load file " + path + " incorrect encoding.", {"OK"}, DialogIcon::Critical,
                           DialogService::ProductName());
        return -1;
    }
    ResetSearch();
    tools_->WatchEditedSource();
    ShowErrors(zvtErrorObjectID_, true, 1, false);
    // One pane means that no error list is in the splitter, so there is nothing to switch on or
    // off.
    menu_.mnuErrorView->setEnabled(splitter_->count() == 2);
    return 0;
}

// The path is relative to the workspace. It is empty without a front end or repository, for an
// unknown type, for a type without a source attribute and for an object without a value there.
QString EditorControl::SourcePathOf(const QString& objectId) const {
    if (!frontEnd_ || !frontEnd_->Repository()) return {};
    const std::string id = objectId.toStdString();
    const ModelEntityType* type = frontEnd_->Model().Entity(ObjectModel::TypeOfId(id));
    if (!type || type->sourceAttribute.empty()) return {};
    const auto value = frontEnd_->Repository()->Attribute(id, type->sourceAttribute);
    return value ? QString::fromStdString(*value) : QString();
}

// Inside the workspace folder only: a stored path that leads out of it
// gives no path.
QString EditorControl::FullSourcePath() const {
    if (!frontEnd_ || szSourceFile.isEmpty()) return {};
    const auto path = frontEnd_->WorkspacePath(szSourceFile.toStdString());
    return path ? QString::fromStdString(*path) : QString();
}

void EditorControl::TakeSourceStamps() {
    const QFileInfo file(FullSourcePath());
    // A missing file leaves the stamps as they are; after WriteSource has cleared them, they stay
    // empty.
    if (!file.exists()) return;
    szSourceSize = QString::number(file.size());
    szSourceDate = SourceStampDate(file);
}

// To the millisecond: a change within the same minute is a change.
QString EditorControl::SourceStampDate(const QFileInfo& file) {
    return file.lastModified().toString(Qt::ISODateWithMs);
}

// Copybooks are linked only once the text is written; a failed or cancelled save leaves them for
// the next one.
bool EditorControl::SaveDocument(SaveCaller caller) {
    if (!saving_->Save(caller)) return false;
    tools_->GetExtraction().LinkDerivedCopybook();
    return true;
}

bool EditorControl::WriteSource(QString& error) {
    const QString path = FullSourcePath();
    if (path.isEmpty()) {
        error.clear();
        return false;
    }
    // The old stamps no longer hold once writing starts, and after a failed write they stay empty
    // instead of describing the earlier file.
    szSourceDate.clear();
    szSourceSize.clear();
    const int code = zvtEdit_->SaveFile(path, true);
    // The kept flag takes over the pane's state after the attempt, so a mark left by an expansion
    // goes once the pane counts as unmodified.
    bKeepModified = zvtEdit_->Modified();
    if (code != 0) {
        error = zvtEdit_->GetErrorText(code);
        return false;
    }
    TakeSourceStamps();
    return true;
}

bool EditorControl::Modified() const { return zvtEdit_->Modified() || bKeepModified; }
// Changes the pane's flag alone: while bKeepModified is true, Modified() stays true even after
// SetModified(false).
void EditorControl::SetModified(bool modified) { zvtEdit_->SetModified(modified); }

// The error list may turn its reference argument false when nothing is listed; here that reaches
// only the local copy, so callers do not learn of it.
void EditorControl::ShowErrors(const QString& objectId, bool show, int selLine, bool stealth) {
    if (errors_) errors_->ShowErrors(objectId, show, selLine, stealth);
}
void EditorControl::CheckErrorList2(const QString& objectId) {
    if (errors_) errors_->CheckErrorList2(objectId);
}
void EditorControl::DisplayErrorIndex(int index) {
    if (errors_) errors_->DisplayErrorIndex(index);
}
void EditorControl::LocateError(int index) {
    if (errors_) errors_->LocateError(index);
}
// The focus goes to the pane even when there is no error list to step through.
void EditorControl::GoToNextError() {
    if (errors_) errors_->GoToNextError();
    zvtEdit_->setFocus();
}
void EditorControl::GoToPreviousError() {
    if (errors_) errors_->GoToPreviousError();
    zvtEdit_->setFocus();
}

// Forgets where the search cycle began, as after loading another text, whose positions have
// nothing to do with the old anchor.
void EditorControl::ResetSearch() { nAnchorStartX = nAnchorStartY = nAnchorStopX = nAnchorStopY = 0; }

void EditorControl::RestoreSplitterRate() {
    bool isNumber = false;
    const double rate = UserSettings::Value("Editor", "SplitterRate", QString::number(kDefaultSplitterRate))
                            .toDouble(&isNumber);
    // A rate is a fraction from 0 to 1; anything else leaves the sizes alone.
    if (!isNumber || splitter_->count() != 2 || rate < 0 || rate > 1) return;
    const int total = height();
    // The fraction is cut off and the rest goes to the lower pane: 0.25 of 401 pixels gives 100
    // and 301.
    const int top = int(rate * total);
    splitter_->setSizes({top, std::max(0, total - top)});
}

void EditorControl::SaveSplitterRate() {
    // The height is the divisor below, and with a single pane there is no division worth storing.
    if (!frontEnd_ || splitter_->count() != 2 || height() <= 0) return;
    const double rate = double(splitter_->sizes().value(0)) / height();
    UserSettings::SetValue("Editor", "SplitterRate", QString::number(rate));
}

void EditorControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QRect geometry = splitter_->geometry();
    geometry.moveTopLeft({0, 0});
    // Each side is judged alone: a resize to 800 by 40 sets the width to 800 and keeps the
    // splitter's height.
    if (width() > kMinimumSize) geometry.setWidth(width());
    if (height() > kMinimumSize) geometry.setHeight(height());
    splitter_->setGeometry(geometry);
}

// The pane comes first; the list gets the focus when the pane is hidden, as in ShowErrors mode.
// With neither visible the focus stays where it is.
void EditorControl::SetFocus() {
    if (zvtEdit_->isVisible())
        zvtEdit_->setFocus();
    else if (errors_ && errors_->View()->isVisible())
        errors_->View()->setFocus();
}

void EditorControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    SetFocus();
}

bool EditorControl::MessageShown() { return editor::MessageShown(); }
