// The editor's commands: the Edit menu, the buttons it puts into the main
// window's Tool band, the one routine that enables them, the host's
// commands, and the edit pane's events.
#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/Expansion.h"
#include "controls/codeeditor/Extraction.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/PaneFind.h"
#include "controls/codeeditor/SourceScanners.h"
#include "controls/codeeditor/ToolbarImages.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "guikit/ToolBand.h"
#include "repository/ObjectModel.h"
#include "workspace/SourceMargins.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>

namespace {
constexpr int kFixedStatementColumns = 72;  // COBOL and MFS: columns 73-80 hold the sequence number

// The Edit menu: item, caption id, submenu it sits in.
enum class MenuPlace { Edit, Errors };
// The item is a pointer to member, so one static table can fill the menu_ of whichever
// EditorControl runs BuildMenu, and ApplyMenuCaptions can find the same actions again through it.
struct MenuItemSpec {
    QAction* EditMenu::*item;
    const char* name;
    int caption;  // 0 for a separator
    MenuPlace place;
    // The state BuildMenu starts with; other methods change it later, so a false here does not
    // mean that the item stays hidden.
    bool visible;
};

// Rows are added in this order, so their sequence is the order on screen. Of the rows that start
// hidden, MergeToolButtons reveals Comment and UnComment once the pane can comment, and
// ShowEditPopup shows Save, Print and s5 while the popup is open.
const MenuItemSpec kMenuItems[] = {
    {&EditMenu::mnuEmulator, "mnuEmulator", 173, MenuPlace::Edit, true},
    {&EditMenu::mnuCopybookExtraction, "mnuCopybookExtraction", 174, MenuPlace::Edit, true},
    {&EditMenu::mnuCopybookExpansion, "mnuCopybookExpansion", 175, MenuPlace::Edit, true},
    {&EditMenu::s1, "s1", 0, MenuPlace::Edit, true},
    {&EditMenu::mnuFind, "mnuFind", 176, MenuPlace::Edit, true},
    {&EditMenu::mnuReplace, "mnuReplace", 177, MenuPlace::Edit, true},
    {&EditMenu::mnuComment, "mnuComment", 178, MenuPlace::Edit, false},
    {&EditMenu::mnuUnComment, "mnuUnComment", 179, MenuPlace::Edit, false},
    {&EditMenu::s2, "s2", 0, MenuPlace::Edit, true},
    {&EditMenu::mnuUndo, "mnuUndo", 180, MenuPlace::Edit, true},
    {&EditMenu::mnuRedo, "mnuRedo", 181, MenuPlace::Edit, true},
    {&EditMenu::s3, "s3", 0, MenuPlace::Edit, true},
    {&EditMenu::mnuCut, "mnuCut", 182, MenuPlace::Edit, true},
    {&EditMenu::mnuCopy, "mnuCopy", 183, MenuPlace::Edit, true},
    {&EditMenu::mnuPaste, "mnuPaste", 184, MenuPlace::Edit, true},
    {&EditMenu::mnuSelectAll, "mnuSelectAll", 185, MenuPlace::Edit, true},
    {&EditMenu::s4, "s4", 0, MenuPlace::Edit, true},
    {&EditMenu::mnuSave, "mnuSave", 186, MenuPlace::Edit, false},
    {&EditMenu::mnuPrint, "mnuPrint", 187, MenuPlace::Edit, false},
    {&EditMenu::s5, "s5", 0, MenuPlace::Edit, false},
    {&EditMenu::mnuErrors, "mnuErrors", 189, MenuPlace::Errors, true},
    {&EditMenu::mnuNextError, "mnuNextError", 190, MenuPlace::Errors, true},
    {&EditMenu::mnuPrevError, "mnuPrevError", 191, MenuPlace::Errors, true},
};

// The editor's tool buttons in the order they are inserted.
enum class Presence { Always, NotView, Comment };
// MergeToolButtons turns a row into an action with the key as its object name. ButtonOf looks
// buttons up by that name and OnToolButton dispatches on it, so a changed key has to change in
// kCommandRows and OnToolButton too.
struct ToolButtonSpec {
    const char* key;
    int tooltip;  // 0 for a separator
    Presence presence;
};

// In a view the five Always rows remain: Print, Sep1, Copy, Sep3 and Find. An editable source
// whose language has no comment support gets 14 of the 17 rows, and one with support gets them
// all.
const ToolButtonSpec kToolButtons[] = {
    {"ZvCodeEditor.Save", 520, Presence::NotView},      {"ZvCodeEditor.Print", 521, Presence::Always},
    {"ZvCodeEditor.Sep1", 0, Presence::Always},         {"ZvCodeEditor.Extraction", 522, Presence::NotView},
    {"ZvCodeEditor.Expansion", 523, Presence::NotView}, {"ZvCodeEditor.Sep2", 0, Presence::NotView},
    {"ZvCodeEditor.Cut", 524, Presence::NotView},       {"ZvCodeEditor.Copy", 525, Presence::Always},
    {"ZvCodeEditor.Paste", 526, Presence::NotView},     {"ZvCodeEditor.Sep3", 0, Presence::Always},
    {"ZvCodeEditor.Undo", 527, Presence::NotView},      {"ZvCodeEditor.Redo", 528, Presence::NotView},
    {"ZvCodeEditor.Sep4", 0, Presence::NotView},        {"ZvCodeEditor.Find", 529, Presence::Always},
    {"ZvCodeEditor.Sep5", 0, Presence::Comment},        {"ZvCodeEditor.Comment", 531, Presence::Comment},
    {"ZvCodeEditor.UnComment", 532, Presence::Comment},
};

// What the enabled states follow.
struct CommandInputs {
    // A snapshot that UpdateCommandStates takes once per run, so that all rows are judged on the
    // same state of the pane.
    bool view = false, selected = false, canUndo = false, canRedo = false, hasText = false, modified = false;
    QString language;
    bool ExtractLanguage() const { return ExtractionKindOf(language) != nullptr; }
    bool expandable = false;  // the type's expansion method is in the registry
};

// Ties a tool button and its menu items to one condition, so the two cannot disagree. The
// condition is a plain function pointer: its lambda can capture nothing and has to take what it
// needs from CommandInputs.
struct CommandRow {
    const char* button;  // null: a menu item only
    std::initializer_list<QAction* EditMenu::*> items;
    // Set for Comment and UnComment: without their buttons on the band the items keep whatever
    // state they had.
    bool itemsNeedButton;  // the items follow only while the button is on the band
    bool (*enabled)(const CommandInputs&);
};

// UpdateCommandStates recognises the Print row by comparing this pointer, not the characters, so
// the row must use this constant and not a second literal with the same text.
constexpr const char* kPrintKey = "ZvCodeEditor.Print";

// With text selected in a view, for example, Copy and Find are enabled while Cut, Paste and
// Extraction are not, because those three also ask for !view. Select All has no button, hence the
// null key in its row.
const CommandRow kCommandRows[] = {
    {"ZvCodeEditor.Cut", {&EditMenu::mnuCut}, false,
     [](const CommandInputs& in) { return in.selected && in.hasText && !in.view; }},
    {"ZvCodeEditor.Copy", {&EditMenu::mnuCopy}, false,
     [](const CommandInputs& in) { return in.selected && in.hasText; }},
    {"ZvCodeEditor.Paste", {&EditMenu::mnuPaste}, false, [](const CommandInputs& in) { return !in.view; }},
    {"ZvCodeEditor.Extraction", {&EditMenu::mnuCopybookExtraction}, false,
     [](const CommandInputs& in) { return in.ExtractLanguage() && in.selected && in.hasText && !in.view; }},
    {"ZvCodeEditor.Expansion", {&EditMenu::mnuCopybookExpansion}, false,
     [](const CommandInputs& in) { return in.expandable && in.hasText && !in.view; }},
    {"ZvCodeEditor.Find", {&EditMenu::mnuFind, &EditMenu::mnuReplace}, false,
     [](const CommandInputs& in) { return in.hasText; }},
    {kPrintKey, {&EditMenu::mnuPrint}, false, [](const CommandInputs& in) { return in.hasText; }},
    {"ZvCodeEditor.Undo", {&EditMenu::mnuUndo}, false,
     [](const CommandInputs& in) { return in.canUndo && !in.view; }},
    {"ZvCodeEditor.Redo", {&EditMenu::mnuRedo}, false,
     [](const CommandInputs& in) { return in.canRedo && !in.view; }},
    {"ZvCodeEditor.Save", {&EditMenu::mnuSave}, false, [](const CommandInputs& in) { return in.modified; }},
    {"ZvCodeEditor.Comment", {&EditMenu::mnuComment}, true, [](const CommandInputs& in) { return in.hasText; }},
    {"ZvCodeEditor.UnComment", {&EditMenu::mnuUnComment}, true, [](const CommandInputs& in) { return in.hasText; }},
    {nullptr, {&EditMenu::mnuSelectAll}, false, [](const CommandInputs& in) { return in.hasText; }},
};

// Takes null, so callers can pass on the result of ButtonOf without testing it.
void SetEnabled(QAction* action, bool enabled) {
    if (action && action->isEnabled() != enabled) action->setEnabled(enabled);
}

// Returns null for a missing toolbar as well as for an absent key. That lets UpdateCommandStates
// run while the editor has no buttons on the band.
QAction* ButtonOf(QToolBar* toolbar, const QString& key) {
    if (!toolbar) return nullptr;
    for (QAction* action : toolbar->actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

// Marks the buttons the editor made (and deletes again).


}  // namespace

// Creates the actions with empty texts; ApplyMenuCaptions fills them in and therefore has to run
// afterwards. The error menu is a child of the Edit menu and the filter menu a child of the error
// menu, so deleting mnuEdit deletes all three.
void EditorControl::BuildMenu() {
    menu_.mnuEdit = new QMenu();
    menu_.mnuEdit->setObjectName("mnuEdit");
    menu_.errorMenu = new QMenu(menu_.mnuEdit);
    menu_.errorMenu->setObjectName("mnuErrorView");
    menu_.filterMenu = new QMenu(menu_.errorMenu);
    menu_.filterMenu->setObjectName("mnuFilter");
    for (const MenuItemSpec& spec : kMenuItems) {
        QMenu* menu = spec.place == MenuPlace::Edit ? menu_.mnuEdit : menu_.errorMenu;
        // Caption 0 marks a separator, which is still stored in menu_ so that it can be shown and
        // hidden like an item.
        QAction* action = spec.caption ? menu->addAction(QString()) : menu->addSeparator();
        action->setObjectName(spec.name);
        action->setVisible(spec.visible);
        menu_.*spec.item = action;
    }
    // The submenus are attached after the table's rows, which puts them last in their parent
    // menus. The action addMenu returns is kept because visibility in the parent is switched on
    // that action.
    menu_.mnuErrorView = menu_.mnuEdit->addMenu(menu_.errorMenu);
    menu_.mnuErrorView->setObjectName("mnuErrorView");
    menu_.mnuFilter = menu_.errorMenu->addMenu(menu_.filterMenu);
    menu_.mnuFilter->setObjectName("mnuFilter");
    // An action has to be checkable before it can be checked. Checking it from code emits toggled
    // and not triggered, so OnEmulatorItem does not run here.
    menu_.mnuEmulator->setCheckable(true);
    menu_.mnuEmulator->setChecked(true);

    // Undo and Redo refresh the command states themselves right after the call. The copybook items
    // are not in this list, although OnToolButton fires them through trigger().
    const std::pair<QAction*, std::function<void()>> handlers[] = {
        {menu_.mnuEmulator, [this] { OnEmulatorItem(); }},
        {menu_.mnuFind, [this] { ShowFindDialog(true); }},
        {menu_.mnuReplace, [this] { ShowFindDialog(false); }},
        {menu_.mnuComment, [this] { zvtEdit_->CommentBlock(true); }},
        {menu_.mnuUnComment, [this] { zvtEdit_->CommentBlock(false); }},
        {menu_.mnuUndo, [this] { zvtEdit_->Undo(); UpdateCommandStates(); }},
        {menu_.mnuRedo, [this] { zvtEdit_->Redo(); UpdateCommandStates(); }},
        {menu_.mnuCut, [this] { zvtEdit_->Cut(); }},
        {menu_.mnuCopy, [this] { zvtEdit_->Copy(); }},
        {menu_.mnuPaste, [this] { zvtEdit_->Paste(); }},
        {menu_.mnuSelectAll, [this] { zvtEdit_->SelectAll(); }},
        {menu_.mnuSave, [this] { SaveDocument(SaveCaller::EditMenu); }},
        {menu_.mnuPrint, [this] { zvtEdit_->PrintText(); }},
        {menu_.mnuNextError, [this] { GoToNextError(); }},
        {menu_.mnuPrevError, [this] { GoToPreviousError(); }},
    };
    for (const auto& [action, handler] : handlers) connect(action, &QAction::triggered, this, handler);
}

namespace {
// The table pads a caption's key with blanks ("&Find      Ctrl+F"); a menu
// item shows it in the key column instead.
QString MenuItemText(QString caption) {
    // Two or more blanks before the last word are taken as padding: "&Find      Ctrl+F" becomes
    // "&Find", a tab and "Ctrl+F". A caption whose words are parted by single blanks does not
    // match and stays as it is.
    static const QRegularExpression paddedKey(QStringLiteral(R"(\s{2,}(\S+)$)"));
    return caption.replace(paddedKey, QStringLiteral("\t\\1"));
}
}  // namespace

void EditorControl::ApplyMenuCaptions() {
    menu_.mnuEdit->setTitle(editor::Text(172));
    for (const MenuItemSpec& spec : kMenuItems)
        if (spec.caption) (menu_.*spec.item)->setText(MenuItemText(editor::Text(spec.caption)));
    menu_.errorMenu->setTitle(editor::Text(188));
    menu_.filterMenu->setTitle(editor::Text(192));
}

// In an errors-only window only the error submenu stays: it is the list's
// context menu.
void EditorControl::ShowErrorsOnlyMenu() {
    for (QAction* EditMenu::*item : {&EditMenu::mnuCopy, &EditMenu::mnuCopybookExpansion,
                                     &EditMenu::mnuCopybookExtraction, &EditMenu::mnuCut})
        (menu_.*item)->setVisible(false);
    for (QAction* EditMenu::*item : {&EditMenu::mnuErrorView, &EditMenu::mnuNextError, &EditMenu::mnuPrevError,
                                     &EditMenu::mnuFilter})
        (menu_.*item)->setVisible(true);
    // The separators s1 to s4 go with the items they divide. s5, Save, Print, Comment and
    // UnComment are not listed because the table already starts them hidden.
    for (QAction* EditMenu::*item : {&EditMenu::mnuErrors, &EditMenu::mnuPaste, &EditMenu::mnuSelectAll,
                                     &EditMenu::mnuRedo, &EditMenu::mnuUndo, &EditMenu::mnuFind,
                                     &EditMenu::mnuReplace, &EditMenu::s1, &EditMenu::s2, &EditMenu::s3,
                                     &EditMenu::s4})
        (menu_.*item)->setVisible(false);
}

void EditorControl::ConnectPane() {
    // A PL/I source's statements end at the project's right margin; COBOL
    // and MFS keep columns 73-80 for the sequence number; other sources
    // have no sequence area.
    zvtEdit_->SetMarginSource([this]() -> int {
        // Worked out inside the callback, so the language and the project's margins are those at
        // the time of the call, not those when the pane was connected. A PL/I source without a
        // front end yields 0, the same value as a source with no sequence area.
        switch (LanguageOfType(zvtEdit_->Language().toStdString())) {
        case SourceLanguage::Pli: return frontEnd_ ? ProjectSourceMargins(*frontEnd_).right : 0;
        case SourceLanguage::Cobol:
        case SourceLanguage::Mfs: return kFixedStatementColumns;
        case SourceLanguage::Plain: return 0;
        }
        return 0;
    });
    connect(zvtEdit_, &ZvtEdit2::SelectionChanged, this, &EditorControl::SelectionChanged);
    connect(zvtEdit_, &ZvtEdit2::TextChanged, this, &EditorControl::UpdateCommandStates);
    // The window's ZOrder() comes before the popup because the menu's exec() does not return until
    // the menu closes.
    connect(zvtEdit_, &ZvtEdit2::MouseButton, this, [this](int button, int, int, int) {
        if (button != 2) return;
        if (refProcess_) refProcess_->ZOrder();
        ShowEditPopup();
    });
    connect(zvtEdit_, &ZvtEdit2::PaneActivated, this, [this] {
        if (refProcess_) refProcess_->ZOrder();
    });
    connect(zvtEdit_, &ZvtEdit2::KeyPressed, this, &EditorControl::OnKeyPressed);
}

QToolBar* EditorControl::ToolBand() const { return refProcess_ ? refProcess_->Host().ToolBar() : nullptr; }

// Deactivate and SelectionChanged use refProcess_ without a test once this has returned true. They
// rely on a missing toolbar, which is what ToolBand() gives without refProcess_, never counting as
// held.
bool EditorControl::OwnsToolBand() const { return toolband::Holds(ToolBand(), this); }

// A non-null toolbar implies a non-null refProcess_, since ToolBand() got it from there.
// controlToolBar_ is cleared in either case, after which UpdateCommandStates finds no buttons and
// leaves File > Save alone.
void EditorControl::ReleaseToolBand() {
    QToolBar* toolbar = ToolBand();
    if (toolbar) toolband::Release(&refProcess_->Host(), *toolbar, this);
    controlToolBar_ = nullptr;
}

// Puts the editor's buttons on the shared band or takes them off. The band has one owner at a
// time, and controlToolBar_ is set while this editor's buttons are on it.
void EditorControl::MergeToolButtons(bool merge) {
    if (!refProcess_ || !refProcess_->refToolControl()) return;
    ToolWindowHost& host = refProcess_->Host();
    QToolBar* toolbar = host.ToolBar();
    if (!toolbar) return;
    if (!merge) {
        // Another window may have taken the band already; its buttons and File commands must then
        // stay untouched.
        if (toolband::Owner(*toolbar) != this) return;
        ReleaseToolBand();
        for (auto command : {ToolControl::kSave, ToolControl::kSaveAs, ToolControl::kPrint})
            host.EnableFileCommand(command, false);
        return;
    }
    // The returned action marks the place in the toolbar where the new buttons go.
    QAction* before = toolband::Take(host, *toolbar);
    // An errors-only window takes the band but adds nothing, so it leaves the band without an
    // owner.
    if (mode_ == EditorMode::ShowErrors) {
        toolband::SetOwner(*toolbar, nullptr);
        controlToolBar_ = nullptr;
        return;
    }
    controlToolBar_ = toolbar;
    const bool canComment = zvtEdit_->CanComment();
    const bool view = mode_ == EditorMode::View;
    for (const ToolButtonSpec& spec : kToolButtons) {
        // Each presence value is spelled out: Always passes in any mode that gets here, NotView
        // needs an editable source, and Comment needs that and a pane that can comment.
        const bool present = spec.presence == Presence::Always ||
                             (spec.presence == Presence::NotView && !view) ||
                             (spec.presence == Presence::Comment && !view && canComment);
        if (!present) continue;
        QAction* action = new QAction(toolbar);
        action->setObjectName(spec.key);
        if (spec.tooltip) {
            action->setIcon(ToolbarImage(spec.key));
            action->setToolTip(editor::Text(spec.tooltip));
            action->setText(editor::Text(spec.tooltip));
            const QString key = spec.key;
            connect(action, &QAction::triggered, this, [this, key] { OnToolButton(key); });
        } else {
            action->setSeparator(true);
        }
        // Inserting in front of the same action each time puts a button after the one inserted
        // before it, which keeps the table's order.
        toolbar->insertAction(before, action);
    }
    if (!view && canComment) {
        menu_.mnuComment->setVisible(true);
        menu_.mnuUnComment->setVisible(true);
    }
    // Runs after the insertions because it finds the buttons on controlToolBar_ by name, and
    // before Show so that their states are already set.
    UpdateCommandStates();
    toolband::Show(host, *toolbar, this, editor::Text(view ? 533 : 534));
}

// Does nothing when the band belongs to another window. Extraction and Expansion go through their
// menu items, so button and menu share whatever is connected there; the other commands call the
// editor or the pane directly.
void EditorControl::OnToolButton(const QString& key) {
    if (!OwnsToolBand()) return;
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"ZvCodeEditor.Save", [this] { SaveDocument(SaveCaller::ToolButton); }},
        {"ZvCodeEditor.Print", [this] { zvtEdit_->PrintText(); }},
        {"ZvCodeEditor.Extraction", [this] { menu_.mnuCopybookExtraction->trigger(); }},
        {"ZvCodeEditor.Expansion", [this] { menu_.mnuCopybookExpansion->trigger(); }},
        {"ZvCodeEditor.Cut", [this] { zvtEdit_->Cut(); }},
        {"ZvCodeEditor.Copy", [this] { zvtEdit_->Copy(); }},
        {"ZvCodeEditor.Paste", [this] { zvtEdit_->Paste(); }},
        {"ZvCodeEditor.Undo", [this] { zvtEdit_->Undo(); UpdateCommandStates(); }},
        {"ZvCodeEditor.Redo", [this] { zvtEdit_->Redo(); UpdateCommandStates(); }},
        {"ZvCodeEditor.Find", [this] { ShowFindDialog(true); }},
        {"ZvCodeEditor.Comment", [this] { zvtEdit_->CommentBlock(true); }},
        {"ZvCodeEditor.UnComment", [this] { zvtEdit_->CommentBlock(false); }},
    };
    for (const auto& [name, action] : actions)
        if (key == QLatin1String(name)) return action();
}

// Collects the inputs, applies them to the command table, then sets the texts and File commands
// that depend on them. It is run after a merge, on text and selection changes, and after Undo and
// Redo. An errors-only window is left out, as its menu is arranged by ShowErrorsOnlyMenu.
void EditorControl::UpdateCommandStates() {
    if (mode_ == EditorMode::ShowErrors) return;
    CommandInputs in;
    in.view = mode_ == EditorMode::View;
    // The type is upper-cased because it is compared with names such as "MFS" below. Without an
    // object id the language stays empty.
    if (!zvtEditedObjectID_.isEmpty())
        in.language = QString::fromStdString(ObjectModel::TypeOfId(zvtEditedObjectID_.toStdString())).toUpper();
    in.expandable = ExpansionAvailable(frontEnd_, in.language);
    PaneRange selection;
    zvtEdit_->GetSelection(selection);
    in.selected = !selection.Empty();
    in.canUndo = zvtEdit_->CanUndo();
    in.canRedo = zvtEdit_->CanRedo();
    in.hasText = !zvtEdit_->IsEmpty();
    in.modified = Modified();

    QToolBar* toolbar = controlToolBar_.data();
    bool printEnabled = false;
    for (const CommandRow& row : kCommandRows) {
        const bool enabled = row.enabled(in);
        // Remembered here because the File command at the end needs the computed value and not the
        // state the menu item reports.
        if (row.button == kPrintKey) printEnabled = enabled;
        QAction* button = row.button ? ButtonOf(toolbar, row.button) : nullptr;
        SetEnabled(button, enabled);
        // SetEnabled ignores a null button, so the call before this line is harmless; this test
        // concerns the menu items alone.
        if (row.itemsNeedButton && !button) continue;
        for (QAction* EditMenu::*item : row.items) SetEnabled(menu_.*item, enabled);
    }
    // File > Save follows the text while the band is ours.
    if (toolbar && refProcess_) {
        ToolWindowHost& host = refProcess_->Host();
        // The host is called only when its state differs from the text's, as this method runs on
        // every text change.
        if (host.FileCommandEnabled(ToolControl::kSave) != in.modified)
            host.EnableFileCommand(ToolControl::kSave, in.modified);
    }
    // MFS sources get their own wording for extraction and VAZ sources for expansion. The other
    // branch puts the usual texts back, so a changed language does not leave the old wording
    // behind.
    const bool mfs = in.language == "MFS", vaz = in.language == "VAZ";
    if (QAction* button = ButtonOf(toolbar, "ZvCodeEditor.Extraction")) button->setToolTip(editor::Text(mfs ? 535 : 522));
    menu_.mnuCopybookExtraction->setText(editor::Text(mfs ? 536 : 537));
    if (QAction* button = ButtonOf(toolbar, "ZvCodeEditor.Expansion")) button->setToolTip(editor::Text(vaz ? 563 : 523));
    menu_.mnuCopybookExpansion->setText(editor::Text(vaz ? 195 : 175));
    // Hidden outside the popup, Edit > Print reports itself disabled: the
    // File command follows the state computed for it.
    if (refProcess_) refProcess_->Host().EnableFileCommand(ToolControl::kPrint, printEnabled);
}

// The result matters for kQueryClose, where 1 means that the window must stay; the other requests
// return 0. A file command is carried out only if param1 is not 0, and param2 then says which one.
int EditorControl::ExternalCommand(int envId, int param1, int param2, const QVariant&) {
    switch (envId) {
    case kActivate: Activate(); return 0;
    case kDeactivate: Deactivate(); return 0;
    case kFileCommand:
        if (param1 != 0) FileCommand(param2);
        return 0;
    case kQueryClose: return QueryClose();
    default: return 0;
    }
}

// Turns on the File commands the mode allows, then merges the buttons. The UpdateCommandStates run
// inside the merge refines this: with an empty text, for instance, Print is switched off again.
void EditorControl::Activate() {
    if (!refProcess_) return;
    ToolWindowHost& host = refProcess_->Host();
    if (mode_ != EditorMode::ShowErrors) {
        if (mode_ != EditorMode::View) {
            if (Modified()) host.EnableFileCommand(kSave, true);
            host.EnableFileCommand(kSaveAs, true);
        }
        host.EnableFileCommand(kPrint, true);
    }
    SetFocus();
    MergeToolButtons(true);
    // Four times -1 asks SelectionChanged to read the position from the pane. It follows the merge
    // because the status bar is written only while the band is held.
    SelectionChanged(-1, -1, -1, -1);
    // An open Find dialog moves to the window that has just become active; FindIfLoaded avoids
    // creating one for this.
    if (FindDialog* find = editor::FindIfLoaded(); find && find->isVisible()) find->SetZvtEdit(zvtEdit_);
}

void EditorControl::Deactivate() {
    // Has to come before the merge is undone: afterwards the band is no longer held and the
    // position would stay in the status bar.
    if (OwnsToolBand()) refProcess_->Host().UpdateStatusBar(QString(), 2);
    MergeToolButtons(false);
    // The dialog is detached only if it still points at this pane, since a window activated in the
    // meantime may have set its own.
    if (FindDialog* find = editor::FindIfLoaded(); find && find->isVisible() && find->GetZvtEdit() == zvtEdit_)
        find->SetZvtEdit(nullptr);
    // Needed when MergeToolButtons returned early because another window owns the band, in which
    // case ReleaseToolBand did not run.
    controlToolBar_ = nullptr;
}

void EditorControl::FileCommand(int command) {
    switch (command) {
    case kSave: SaveDocument(SaveCaller::FileCommand); break;
    case kSaveAs: saving_->SaveAs(); break;
    case kPrint: zvtEdit_->PrintText(); break;
    default: break;
    }
}

// Returns 0 when the window may close and 1 when it must stay. ClosePath runs only on the way to
// 0, so a cancelled close leaves the band and the dialog as they were.
int EditorControl::QueryClose() {
    // While a message box is up the close is refused, so a second question cannot open over the
    // first.
    if (editor::MessageShown()) return 1;
    if (modStatusOnCloseCheck_ && Modified()) {
        const QString text = editor::Text(550, {FullSourcePath()}) + "\r\n" + editor::Text(551);
        const QString answer = editor::MessageBox(text, {"&Yes", "&No", "Cancel"}, DialogIcon::Question, editor::Text(558));
        if (answer == "&Yes") {
            // A save that does not succeed keeps the window open, so the changes are not lost.
            if (!SaveDocument(SaveCaller::CloseQuery)) return 1;
        } else if (answer != "&No") {
            // Any answer other than Yes or No, Cancel included, counts as a refusal to close.
            return 1;
        }
    }
    ClosePath();
    return 0;
}

// The editor lets its window go: the shared Find dialog goes with the last
// source window, the Tool band is given up.
void EditorControl::ClosePath() {
    if (!refProcess_) return;
    int sourceWindows = 0;
    for (ToolWindow* window : refProcess_->Host().ActiveProcessList()) {
        const ToolAction* action = window->refAction();
        // A window without an action is counted as a source window too, which errs towards keeping
        // the dialog.
        if (!action || action->id == "EditSource" || action->id == "ViewSource" || action->id == "ViewTargetModel")
            ++sourceWindows;
    }
    // A count of 1 or less means that no further source window needs the dialog. With two open it
    // stays loaded, and the check below merely detaches it from this pane.
    if (sourceWindows <= 1) editor::UnloadFindDialog();
    ReleaseToolBand();
    refProcess_->Host().UpdateStatusBar(QString(), 2);
    if (FindDialog* find = editor::FindIfLoaded(); find && find->GetZvtEdit() == zvtEdit_) find->SetZvtEdit(nullptr);
    const QList<QAction*> filters = menu_.filterMenu->actions();
    // Starts at 1 to keep the first filter entry, which is made visible again afterwards. Deleting
    // an action removes it from the menu, and the loop is not disturbed because it walks a copy of
    // the list.
    for (qsizetype i = 1; i < filters.size(); ++i) delete filters[i];
    if (!filters.isEmpty()) filters[0]->setVisible(true);
}

void EditorControl::HideEditorDialogs() {
    if (FindDialog* find = editor::FindIfLoaded(); find && find->isVisible()) find->hide();
}

void EditorControl::ShowFindDialog(bool find) {
    // Find() hands out a reference, so there is always a dialog to show; the places that merely
    // adjust an open dialog use FindIfLoaded and test for null. The flag chooses between finding
    // (true) and replacing (false).
    FindDialog& dialog = editor::Find();
    if (refProcess_) dialog.SetToolHost(&refProcess_->Host());
    panefind::ShowFindDialog(dialog, *zvtEdit_, find);
}

// Refreshes the commands, shows the position, then decides whether the search starts afresh. A
// selection the user makes resets the search unless the dialog is locked; one made by the search
// itself must not, or the next search would lose its state.
void EditorControl::SelectionChanged(int startX, int startY, int stopX, int stopY) {
    FindDialog* find = editor::FindIfLoaded();
    // Replace All moves the selection again and again; those notices are dropped, command states
    // included.
    if (find && find->ReplaceAllRunning()) return;
    // The stop values are not filled in because nothing below reads them.
    if (startX == -1 && startY == -1 && stopX == -1 && stopY == -1) {
        PaneRange range;
        zvtEdit_->GetSelection(range);
        startX = range.startX;
        startY = range.startY;
    }
    UpdateCommandStates();
    // Positions count from 0 and are shown from 1: startY 4 and startX 9 appear as 5 and 10. A
    // window that is hidden or does not hold the band must not write into the shared status bar.
    if (OwnsToolBand() && refProcess_->Widget() && refProcess_->Widget()->isVisible())
        refProcess_->Host().UpdateStatusBar(editor::Text(504) + QString::number(startY + 1) + ", " + editor::Text(505) +
                                                QString::number(startX + 1),
                                            2);
    // The late notice of a search's own selection leaves the search state alone.
    if (zvtEdit_->SelectionIsSearchResult()) return;
    if (find && find->isVisible()) find->SetZvtEdit(zvtEdit_);
    if (!find || !find->Locked()) ResetSearch();
}

void EditorControl::ShowEditPopup() {
    const bool view = mode_ == EditorMode::View;
    // Save, Print and their separator belong to the popup alone, so they are shown before exec(),
    // which blocks, and hidden again after it. A view offers neither Save nor Replace.
    menu_.mnuSave->setVisible(!view);
    menu_.mnuReplace->setVisible(!view);
    menu_.mnuPrint->setVisible(true);
    menu_.s5->setVisible(true);
    menu_.mnuEdit->exec(QCursor::pos());
    menu_.mnuSave->setVisible(false);
    menu_.mnuPrint->setVisible(false);
    menu_.s5->setVisible(false);
}

void EditorControl::ShowErrorListMenu() {
    QPointer<EditorControl> self(this);
    // The earlier visibility is put back instead of a plain true, because ShowErrorsOnlyMenu may
    // have hidden the item for good.
    const bool viewErrorsShown = menu_.mnuErrors->isVisible();
    menu_.mnuErrors->setVisible(false);
    menu_.errorMenu->exec(QCursor::pos());
    if (!self) return;  // a chosen item closed the window
    menu_.mnuErrors->setVisible(viewErrorsShown);
    if (errors_ && errors_->View()) errors_->View()->setFocus();
}

void EditorControl::FindAgain(bool selectedText) { panefind::FindAgain(editor::Find(), *zvtEdit_, *this, selectedText); }

void EditorControl::OnKeyPressed(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Two widgets in the splitter mean that the error list stands beside the pane. Without it
    // Ctrl+E, Ctrl+Period and Ctrl+Comma do nothing.
    const bool errorsShown = splitter_->count() == 2;
    if (ctrl && key == Qt::Key_E) {
        if (errorsShown && errors_) errors_->View()->setFocus();
    } else if (ctrl && key == Qt::Key_F) {
        ShowFindDialog(true);
    } else if (ctrl && key == Qt::Key_H) {
        ShowFindDialog(false);
    } else if (key == Qt::Key_F3) {
        // F3 is tested without regard to Ctrl, which is passed on instead: plain F3 repeats the
        // search, Ctrl+F3 searches with selectedText set.
        FindAgain(ctrl);
    } else if (ctrl && key == Qt::Key_Period) {
        if (errorsShown) GoToNextError();
    } else if (ctrl && key == Qt::Key_Comma) {
        if (errorsShown) GoToPreviousError();
    } else if ((modifiers & Qt::ShiftModifier) && key == Qt::Key_F10) {
        ShowEditPopup();
    }
}
