// The window's shell: bands, tool bars, menus, the two lists, the panes and
// the texts from the string table.
#include "controls/decisioneditor/DecisionWindow.h"
#include "controls/decisioneditor/DockSplitter.h"
#include "controls/decisioneditor/EditorLayout.h"
#include "controls/decisioneditor/EditorTexts.h"
#include "controls/decisioneditor/ProgressBand.h"
#include "controls/decisioneditor/ToolImages.h"

#include "guikit/ActivityLogView.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/PaneGeometry.h"
#include "workspace/FrontEnd.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace decisioneditor {
namespace {

// Bits that can be combined in MenuItemDef::flags. kChecked includes kCheckable (4 | 2 = 6), so a
// ticked item is checkable as well, and testing for it means comparing the whole mask.
enum ItemFlag : unsigned {
    kHidden = 1,
    kCheckable = 2,
    kChecked = 4 | kCheckable,
    kDisabled = 8,
    kSeparatorBefore = 16,
    kHiddenSeparatorBefore = 32,
};

// One menu entry as data. The shortcut must be an empty string and not null when there is none,
// because BuildMenus looks at its first character.
struct MenuItemDef {
    const char* name;
    int text;  // string id; 0 for `literal`
    const char* shortcut;
    unsigned flags;
    const char* literal = nullptr;
};

// A text of 0 makes the menu a pop-up outside the menu bar; the hidden field is read for menu bar
// entries only.
struct MenuDef {
    const char* name;
    int text;
    bool hidden;
    std::vector<MenuItemDef> items;
};

// The one description of the menus, built on first use and walked by both BuildMenus and
// LoadWindowTexts. The names become the keys of the commands, and other code looks them up as
// strings, such as "mnuEditLinkNew", so a renamed entry must be renamed there too.
const std::vector<MenuDef>& Menus() {
    static const std::vector<MenuDef> menus = {
        {"mnuFile", 118, false,
         {{"mnuFileDelete", 119, "", kHidden},
          {"mnuFileSave", 120, "Ctrl+S", 0},
          {"mnuFileExport", 121, "", kHidden},
          {"mnuFileImport", 122, "", kHidden},
          {"mnuFileClearHistory", 167, "", kSeparatorBefore},
          {"mnuFileClose", 123, "", kHiddenSeparatorBefore}}},
        {"mnuEdit", 124, false,
         {{"mnuEditLinkNew", 125, "Ctrl+N", kDisabled},
          {"mnuEditLink", 126, "Ctrl+I", kDisabled},
          {"mnuEditUnlink", 127, "Ctrl+U", kDisabled},
          {"mnuEditUnlinkAll", 128, "", 0},
          {"mnuEditCopy", 129, "Ctrl+C", kSeparatorBefore | kDisabled},
          {"mnuEditPaste", 130, "Ctrl+V", kDisabled},
          {"mnuEditUndoAll", 131, "Ctrl+Z", kSeparatorBefore | kDisabled}}},
        {"mnuView", 132, false,
         {{"mnuViewProjectRestricted", 133, "", kChecked},
          {"mnuViewDecisions", 134, "F2", kSeparatorBefore},
          {"mnuViewObjects", 135, "F5", 0},
          {"mnuViewSource", 136, "F7", 0},
          {"mnuViewLog", 137, "Ctrl+L", 0},
          {"mnuViewDockedLog", 138, "", kHidden | kCheckable | kHiddenSeparatorBefore},
          {"mnuViewOrphans", 139, "", kHidden | kCheckable},
          {"mnuViewVariable", 0, "", kChecked | kSeparatorBefore, "View &Variable"},
          {"mnuViewUnreachable", 0, "", kChecked, "View &Unreachable"}}},
        {"mnuExecute", 140, false,
         {{"mnuExecuteAutoResolve", 141, "Ctrl+D", 0},
          {"mnuExecuteAutoResolveSel", 142, "", 0},
          {"mnuExecuteAutoResolveNRes", 143, "", 0}}},
        {"mnuTools", 144, true,
         {{"mnuToolsWorkspaceOptions", 145, "", 0},
          {"mnuToolsProjectOptions", 146, "", 0},
          {"mnuToolsUserOptions", 147, "", 0}}},
        {"mnuHelp", 148, false,
         {{"mnuHelpTopics", 149, "", 0},
          {"mnuHelpWindow", 150, "", 0},
          {"mnuHelpAbout", 151, "", kSeparatorBefore}}},
        {"mnuPopupDecision", 0, true,
         {{"mnuEditcompleteOn", 169, "", 0}, {"mnuEditcompleteOff", 168, "", 0}, {"mnuEditProperties", 171, "", 0}}},
        {"mnuPopupObject", 0, true, {{"mnuPropertiesObject", 170, "", 0}}},
    };
    return menus;
}

// One button as data. Separators have tooltip 0, which makes LoadWindowTexts pass over them; they
// have no button to look up.
struct ButtonDef {
    const char* key;  // "-" a separator
    int tooltip;
    bool twoState;
};

const std::vector<ButtonDef>& ViewButtons() {
    static const std::vector<ButtonDef> buttons = {{"Decisions", 107, true}, {"Objects", 108, true},
                                                    {"Source", 109, true},    {"Log", 110, true},
                                                    {"-", 0, false},          {"Target", 111, true}};
    return buttons;
}

// The keys Copy, Link and Unlink also serve to build menu command names: FillTargetList puts
// "mnuEdit" before them.
const std::vector<ButtonDef>& EditButtons() {
    static const std::vector<ButtonDef> buttons = {
        {"Link", 100, false}, {"Unlink", 101, false},      {"-", 0, false},          {"UndoAll", 102, false},
        {"-", 0, false},      {"Copy", 103, false},        {"Paste", 104, false},    {"-", 0, false},
        {"AutoResolve", 105, false}, {"UnlinkAll", 106, false}};
    return buttons;
}

// The picture of a button: "UndoAll" shows "Undo".
QString ImageKey(const QString& key) { return key == QLatin1String("UndoAll") ? QStringLiteral("Undo") : key; }

struct ColumnDef {
    const char* key;
    int header;
    Qt::Alignment alignment;
};

// The order fixes the column numbers used when rows are written: 3 is Completed, 4 is Dead and 5
// is Targets, the same as kTargetColumn. A column inserted here shifts those numbers.
const std::vector<ColumnDef>& DecisionColumns() {
    static const std::vector<ColumnDef> columns = {
        {"Source", 117, Qt::AlignLeft},       {"Type", 166, Qt::AlignLeft},     {"Decision", 113, Qt::AlignLeft},
        {"Completed", 114, Qt::AlignHCenter}, {"Dead", 115, Qt::AlignHCenter}, {"Targets", 116, Qt::AlignLeft}};
    return columns;
}

}  // namespace

// Creates the four bands and their contents. Buttons get no texts yet; LoadWindowTexts adds their
// tooltips later, finding each button by the key registered here.
void DecisionWindow::BuildBands() {
    CoolBar bands(*this);
    const auto addCaption = [this](KeyedToolBar& band, int text) {
        auto* caption = new QLabel(DeText(text), &band);
        // Plain text keeps a caption that contains markup characters from being read as rich text.
        caption->setTextFormat(Qt::PlainText);
        caption->setObjectName(band.Key() + QStringLiteral("Caption"));
        band.addWidget(caption);
        bandCaptions_[band.Key()] = caption;
    };
    const auto addButtons = [this](KeyedToolBar& band, const std::vector<ButtonDef>& buttons) {
        for (const ButtonDef& def : buttons) {
            if (QLatin1String(def.key) == QLatin1String("-")) {
                band.addSeparator();
                continue;
            }
            auto* action = new QAction(ToolImage(ImageKey(QLatin1String(def.key))), QString(), &band);
            action->setObjectName(band.Key() + QLatin1Char('.') + QLatin1String(def.key));
            action->setCheckable(def.twoState);
            // AddButton registers the action under its key for later lookup, while addAction
            // places it on the bar.
            band.AddButton(QLatin1String(def.key), action);
            band.addAction(action);
        }
    };
    tbView_ = &bands.Band(QStringLiteral("View"), QStringLiteral("View"));
    addCaption(*tbView_, 162);
    addButtons(*tbView_, ViewButtons());
    tbEdit_ = &bands.Band(QStringLiteral("Edit"), QStringLiteral("Edit"));
    addCaption(*tbEdit_, 163);
    addButtons(*tbEdit_, EditButtons());
    bandType_ = &bands.Band(QStringLiteral("DecisionType"), QStringLiteral("Decision Type"));
    addCaption(*bandType_, 164);
    cbxEntities_ = new QComboBox(bandType_);
    cbxEntities_->setObjectName(QStringLiteral("cbxEntities"));
    cbxEntities_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const PaneGeometry geometry(logicalDpiX());
    // Widths are given in twips, 1440 to the inch. At 96 dots per inch 2010 twips are 134 pixels,
    // which leaves a minimum of 94 after the 40 are taken off.
    cbxEntities_->setMinimumWidth(geometry.ToPixels(2010) - 40);
    cbxEntities_->setMaximumWidth(geometry.ToPixels(ComboWidth(kMaxComboTwips)));
    bandType_->addWidget(cbxEntities_);
    bandProgress_ = &bands.Band(QStringLiteral("Progress"), QStringLiteral("Progress"));
    addCaption(*bandProgress_, 517);
    progress_ = new ProgressBand(bandProgress_);
    progress_->setMinimumWidth(geometry.ToPixels(3000));
    bandProgress_->addWidget(progress_);
    bandProgress_->hide();
    for (KeyedToolBar* band : {tbView_, tbEdit_, bandType_, bandProgress_}) band->setMovable(false);
    // Must agree with the kChecked flag of mnuViewProjectRestricted in Menus. The target list
    // follows the menu item, so a different start value here would show the wrong state until the
    // first toggle.
    tbView_->Button(QStringLiteral("Target"))->setChecked(true);  // restricted as designed
}

// Turns the menu table into actions and registers each under its name in commands_, the menus' own
// actions included. Apart from the literal ones the entries have no text until LoadWindowTexts
// runs.
void DecisionWindow::BuildMenus() {
    for (const MenuDef& def : Menus()) {
        QMenu* menu = nullptr;
        if (def.text) {
            menu = menuBar()->addMenu(QString());
            menu->menuAction()->setVisible(!def.hidden);
        } else {
            menu = new QMenu(this);  // a pop-up
        }
        menu->setObjectName(QLatin1String(def.name));
        commands_[QLatin1String(def.name)] = menu->menuAction();
        for (const MenuItemDef& item : def.items) {
            // Either flag adds a separator, but the second one leaves it invisible. mnuFileClose,
            // for example, has a separator above it that does not show.
            if (item.flags & (kSeparatorBefore | kHiddenSeparatorBefore))
                menu->addSeparator()->setVisible(!(item.flags & kHiddenSeparatorBefore));
            QAction* action = menu->addAction(item.literal ? QString::fromUtf8(item.literal) : QString());
            action->setObjectName(QLatin1String(item.name));
            if (*item.shortcut) {
                action->setShortcut(QKeySequence(QLatin1String(item.shortcut)));
                addAction(action);  // hidden menus' shortcuts still reach the window
            }
            action->setVisible(!(item.flags & kHidden));
            action->setCheckable(item.flags & kCheckable);
            // kCheckable alone shares a bit with kChecked. For mnuViewOrphans the flags are 3, and
            // 3 & 6 gives 2: not zero, yet not ticked. For mnuViewVariable 22 & 6 gives 6, so that
            // one starts ticked.
            action->setChecked((item.flags & kChecked) == kChecked);
            action->setEnabled(!(item.flags & kDisabled));
            commands_[QLatin1String(item.name)] = action;
        }
        if (QLatin1String(def.name) == QLatin1String("mnuPopupDecision")) popupDecision_ = menu;
        if (QLatin1String(def.name) == QLatin1String("mnuPopupObject")) popupObject_ = menu;
    }
}

// Creates the widgets that BuildPanes then puts into the panes, so it has to run first.
void DecisionWindow::BuildLists() {
    lvDecisions_ = new QTreeWidget(this);
    lvDecisions_->setObjectName(QStringLiteral("lvDecisions"));
    lvDecisions_->setRootIsDecorated(false);
    lvDecisions_->setUniformRowHeights(true);
    // Several decisions can be selected at once, and CheckTargetId then sets or removes a link for
    // all of them.
    lvDecisions_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvDecisions_->setAllColumnsShowFocus(true);
    lvDecisions_->setColumnCount(static_cast<int>(DecisionColumns().size()));
    lvDecisions_->header()->setSectionsClickable(true);
    // A stretched last section would take its width from the view and override what
    // AutoSizeColumns sets for the Targets column.
    lvDecisions_->header()->setStretchLastSection(false);
    // The view then emits customContextMenuRequested instead of handling a context menu itself.
    lvDecisions_->setContextMenuPolicy(Qt::CustomContextMenu);
    lvObjects_ = new QTreeWidget(this);
    lvObjects_->setObjectName(QStringLiteral("lvObjects"));
    lvObjects_->setRootIsDecorated(false);
    lvObjects_->setUniformRowHeights(true);
    lvObjects_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvObjects_->setColumnCount(1);
    lvObjects_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The cross-reference bar over the source view names the element shown.
    cwWorkspace_ = new QLabel(this);
    cwWorkspace_->setObjectName(QStringLiteral("CWWS"));
    cwWorkspace_->setTextFormat(Qt::PlainText);
    cwWorkspace_->setFrameShape(QFrame::StyledPanel);
    cwSource_ = new QPlainTextEdit(this);
    cwSource_->setObjectName(QStringLiteral("CWSource"));
    cwSource_->setReadOnly(true);
    // Without wrapping each line of the source takes one row, so the mark of a decision's line
    // covers exactly one row.
    cwSource_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    // If the named font is not installed, the hint leads Qt to another fixed-width font, so the
    // columns of the source stay aligned.
    fixed.setStyleHint(QFont::Monospace);
    cwSource_->setFont(fixed);
    logView_ = new ActivityLogView(this);
    logView_->setObjectName(QStringLiteral("Log"));
}

void DecisionWindow::BuildPanes() {
    splitter_ = new DockSplitter(PaneKeys(), this);
    splitter_->Pane(QStringLiteral("Decisions"))->SetContent(lvDecisions_);
    splitter_->Pane(QStringLiteral("Objects"))->SetContent(lvObjects_);
    // The label and the text view share one pane. Adding them to the layout moves them from the
    // window to this widget, and the stretch of 1 gives spare height to the text and none to the
    // label.
    auto* source = new QWidget;
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->setSpacing(0);
    sourceLayout->addWidget(cwWorkspace_);
    sourceLayout->addWidget(cwSource_, 1);
    splitter_->Pane(QStringLiteral("Source"))->SetContent(source);
    splitter_->Pane(QStringLiteral("Log"))->SetContent(logView_);
    setCentralWidget(splitter_);
}

// Puts the texts from the string table on everything built so far. It finds buttons, commands and
// captions by key and uses them without a null check, so the bands, menus and lists must exist
// before it is called.
void DecisionWindow::LoadWindowTexts() {
    for (const auto& [band, buttons] : {std::pair{tbEdit_, &EditButtons()}, std::pair{tbView_, &ViewButtons()}})
        for (const ButtonDef& def : *buttons)
            if (def.tooltip) band->Button(QLatin1String(def.key))->setToolTip(DeText(def.tooltip));
    QStringList headers;
    for (const ColumnDef& column : DecisionColumns()) headers << DeText(column.header);
    lvDecisions_->setHeaderLabels(headers);
    for (int c = 0; c < static_cast<int>(DecisionColumns().size()); ++c)
        lvDecisions_->headerItem()->setTextAlignment(c, DecisionColumns()[static_cast<std::size_t>(c)].alignment);
    lvObjects_->setHeaderLabels({DeText(117)});
    for (const MenuDef& def : Menus()) {
        if (def.text) commands_[QLatin1String(def.name)]->setText(DeText(def.text));
        for (const MenuItemDef& item : def.items)
            if (item.text) commands_[QLatin1String(item.name)]->setText(DeText(item.text));
    }
    // These two texts take a name as an argument. The loop above has already set them without one,
    // so these lines have to come after it.
    commands_[QStringLiteral("mnuHelpWindow")]->setText(DeText(150, {ToolName()}));
    commands_[QStringLiteral("mnuHelpAbout")]->setText(DeText(151, {ProductName()}));
    for (const auto& [band, text] : {std::pair{"View", 162}, std::pair{"Edit", 163}, std::pair{"DecisionType", 164},
                                     std::pair{"Progress", 517}})
        bandCaptions_[QLatin1String(band)]->setText(DeText(text));
}

// Measures the visible buttons in twips, lets BandWidth work out the width of the whole band and
// sets that as the minimum in pixels. Hidden actions, and those without a widget on the bar, do
// not count. It has to run again after a button's size or visibility changes.
void DecisionWindow::FitBandToToolbar(KeyedToolBar& toolbar) {
    std::vector<int> widths;
    const PaneGeometry geometry(logicalDpiX());
    for (QAction* action : toolbar.actions())
        if (action->isVisible())
            if (QWidget* button = toolbar.widgetForAction(action))
                widths.push_back(geometry.ToTwips(button->sizeHint().width()));
    toolbar.setMinimumWidth(geometry.ToPixels(BandWidth(widths)));
}

// Icons are stored under the type's name, which is what the decision list and the combo box look
// up. They are copied into entries as those are written, so loading has to come before the lists
// are filled.
void DecisionWindow::LoadEntityIcons() {
    // Pictures come from the icon folder by the model's file names; a type
    // without a readable picture simply has none.
    const QString folder = QString::fromStdString(frontEnd_.GetZivoName(FrontEnd::kIconFolder)) + QLatin1Char('/');
    for (const std::string& name : frontEnd_.Model().EntityOrder()) {
        const ModelEntityType* type = frontEnd_.Model().Entity(name);
        if (!type || type->icon.empty()) continue;
        const QString path = folder + QString::fromStdString(type->icon);
        // The file is checked first because a QIcon can be made from a path that does not exist;
        // without the check entityIcons_ would get entries that show nothing.
        if (QFileInfo(path).isFile()) entityIcons_.emplace(QString::fromStdString(name), QIcon(path));
    }
}

// Restores the kept pane layout or falls back to the default one. The default is computed from the
// window's present width and height, so the window should have its size before this runs.
void DecisionWindow::InitialArrangement() {
    const QString kept = ReadSetting(QLatin1String(kSettingsSection), QStringLiteral("DecisionSplitter"));
    const auto layoutText = KeptLayoutText(kept);
    const PaneGeometry geometry(logicalDpiX());
    // The lists cannot be closed, so a kept text that hides one is not taken.
    splitter_->Pane(QStringLiteral("Decisions"))->SetMayClose(false);
    splitter_->Pane(QStringLiteral("Objects"))->SetMayClose(false);
    // Two cases lead to the default: KeptLayoutText finds nothing usable in the setting, or the
    // splitter refuses the text.
    if (!layoutText || !splitter_->ApplyLayoutText(*layoutText))
        splitter_->Arrange(DefaultPanes(geometry.ToTwips(width()), geometry.ToTwips(height())));
    // Starting captions. ReloadDecisions later replaces the one for Decisions and
    // UpdateDecisionPanes the one for Objects, both with the number of rows.
    for (const auto& [key, text] : {std::pair{"Log", 502}, std::pair{"Decisions", 503}, std::pair{"Objects", 504},
                                    std::pair{"Source", 505}})
        splitter_->Pane(QLatin1String(key))->SetCaption(DeText(text));
}

}  // namespace decisioneditor
