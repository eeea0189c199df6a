/*
 * Implements the modeless find and replace dialog, which works on one editor pane at a time.
 * SetZvtEdit binds the pane and must run before a search can do anything; Cancel unbinds it.
 * FindNext, Replace and ReplaceAll settle a search region, then search through the FindHost found
 * among the pane's parents, or in the pane itself for a plain-text Replace. The region is kept in
 * range_, and locked_ and replaceAll_ keep SetZvtEdit from overwriting it while a search moves the
 * selection. The histories are read in the constructor and written in the destructor.
 */
#include "controls/codeeditor/FindDialog.h"

#include "baselib/DataPath.h"
#include "components/ToolWindow.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/PaneSearch.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "dialogs/DialogService.h"
#include "dialogs/InputBox.h"
#include "guikit/HelpPage.h"
#include "guikit/TakeKeyboard.h"
#include "workspace/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTimerMs = 100;
constexpr int kNoRoomBeforeSequence = 565;  // a replacement would move a sequence number
constexpr int kHistoryRead = 10;   // entries read back at start
constexpr int kHistoryWrite = 11;  // entries written at the end
// Replace All lets the window handle waiting input (Cancel) this often.
constexpr int kPumpIntervalMs = 100;
const char kFindHistory[] = "Editor\\FindHistory";
const char kReplaceHistory[] = "Editor\\ReplaceHistory";
const char kFindKey[] = "Find";
const char kReplaceKey[] = "Replace";

// A user's click turns the box on or off; only the dialog grays it (a
// search in the selection runs).
class SelectionBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // The ordinary three-state cycle of QCheckBox would let a click reach the gray state. Here a
    // click on a gray box gives unchecked, which ends the search in the selection.
    void nextCheckState() override { setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked); }
};

// The partial (gray) state stands for kSelectionRunning. CheckOf is the inverse, and the two must
// be changed together, because the state travels both ways between the box and the host.
int StateOf(Qt::CheckState state) {
    return state == Qt::Checked ? kSelectionOn : state == Qt::PartiallyChecked ? kSelectionRunning : kSelectionOff;
}

Qt::CheckState CheckOf(int state) {
    return state == kSelectionOn ? Qt::Checked : state == kSelectionRunning ? Qt::PartiallyChecked : Qt::Unchecked;
}

bool ListContains(const QComboBox& box, const QString& text) { return box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0; }

// A text already in the list keeps its place and is not moved to the front. Letter case counts, so
// "abc" and "ABC" are two entries. An empty replacement text can be added too, but
// LoadComboHistory passes over empty values when it reads the list back.
void AddToHistory(QComboBox& box) {
    const QString text = box.currentText();
    if (ListContains(box, text)) return;
    box.insertItem(0, text);
    box.setCurrentIndex(0);
}

// Reads the keys "0" to "9" in order and appends what the box does not hold yet, so the entry
// saved first comes first again and also becomes the box's text.
void LoadComboHistory(QComboBox& box, const char* section) {
    for (int key = 0; key < kHistoryRead; ++key) {
        const QString value = UserSettings::Value(section, QString::number(key));
        if (!value.isEmpty() && !ListContains(box, value)) box.addItem(value);
    }
    if (box.count() > 0) box.setEditText(box.itemText(0));
}

// AddToHistory inserts at the front, so the lowest keys get the newest texts and the oldest ones
// are cut off when the list is longer than the limit.
void SaveComboHistory(const QComboBox& box, const char* section) {
    for (int index = 0; index < std::min(box.count(), kHistoryWrite); ++index)
        UserSettings::SetValue(section, QString::number(index), box.itemText(index));
}

}  // namespace

// One item of a construct menu (a caption of 0 is a separator): the text it
// inserts, where the caret goes (from the start of the text) and how many
// characters it then selects.
struct FindDialog::Construct {
    int caption;
    const char* name;
    const char* text;
    int offset, length;
};

// Offset and length serve to select the part the user is to overwrite. For "[^ - ]" offset 2 and
// length 1 select the blank behind "[^", so the first typed character becomes the start of the
// range. Length 0 just puts the caret behind the inserted text.
static const FindDialog::Construct kRegExpConstructs[] = {
    {121, "mnuAnyCharacter", ".", 1, 0},           {122, "mnuCharacterinRange", "[ - ]", 1, 1},
    {123, "mnuCharacterNotinRange", "[^ - ]", 2, 1}, {0, nullptr, nullptr, 0, 0},
    {124, "mnuGroup", "( )", 1, 1},                {125, "mnuOr", "|", 1, 0},
    {0, nullptr, nullptr, 0, 0},                   {126, "mnu0OrMoreMatches", "*", 1, 0},
    {127, "mnu1OrMoreMatches", "+", 1, 0},         {128, "mnuTaggedExpression", "{ }", 1, 1},
    {0, nullptr, nullptr, 0, 0},                   {129, "mnuBeginningofLine", "^", 1, 0},
    {130, "mnuEndofLine", "$", 1, 0},
};

static const FindDialog::Construct kWildcardConstructs[] = {
    {143, "mnuWildAnySingleCharacter", "?", 1, 0},    {144, "mnuWildAnySequence", "*", 1, 0},
    {145, "mnuWildCharacterInRange", "[ - ]", 1, 1},  {146, "mnuWildCharacterNotInRange", "[! - ]", 2, 1},
    {0, nullptr, nullptr, 0, 0},                      {147, "mnuWildAlphabeticCharacter", "[A-Z]", 5, 0},
    {148, "mnuWildDecimalDigit", "#", 1, 0},          {0, nullptr, nullptr, 0, 0},
    {149, "mnuWildLeftBracket", "[[]", 3, 0},         {150, "mnuWildQuestionMark", "[?]", 3, 0},
    {151, "mnuWildNumberSign", "[#]", 3, 0},          {152, "mnuWildAsterisk", "[*]", 3, 0},
};

// "\0" the whole match, "\1" to "\9" the groups; the caret goes behind.
static const FindDialog::Construct kReplaceConstructs[] = {
    {132, "mnuFindWhatText", "\\0", 2, 0},       {133, "mnuTaggedExpression1", "\\1", 2, 0},
    {134, "mnuTaggedExpression2", "\\2", 2, 0},  {135, "mnuTaggedExpression3", "\\3", 2, 0},
    {136, "mnuTaggedExpression4", "\\4", 2, 0},  {137, "mnuTaggedExpression5", "\\5", 2, 0},
    {138, "mnuTaggedExpression6", "\\6", 2, 0},  {139, "mnuTaggedExpression7", "\\7", 2, 0},
    {140, "mnuTaggedExpression8", "\\8", 2, 0},  {141, "mnuTaggedExpression9", "\\9", 2, 0},
};

// The widgets come first, then captions and menus, then the signal connections, and the starting
// state last. That order matters: setting the history texts and the search mode at the end fires
// the connected slots, which enable the buttons and options to match. No pane is bound yet, so the
// slots that look for a host find none.
FindDialog::FindDialog(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmFind");
    SetHelpTopic(*this, "find-replace");
    setModal(false);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("DlgTabStrip");
    tabs_->addTab(QString());
    // The tabs are recognised by this key and not by caption or position, since captions come from
    // the text table and the Replace tab can be removed and added again.
    tabs_->setTabData(0, QString::fromLatin1(kFindKey));
    tabs_->addTab(QString());
    tabs_->setTabData(1, QString::fromLatin1(kReplaceKey));

    const auto combo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        // The box must not add entries on Enter by itself; AddToHistory does that after a search
        // and keeps duplicates out.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(28);
        InstallSosiKeyFilter(*box);  // mainframe text: Ctrl+Shift types shift-out and shift-in
        return box;
    };
    const auto construct = [this](const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(QStringLiteral("\u25B8"));
        button->setFocusPolicy(Qt::NoFocus);  // the box keeps its caret and selection
        return button;
    };
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
        // would then take the Enter key from Find Next.
        b->setAutoDefault(false);
        return b;
    };
    const auto check = [this](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(name);
        return box;
    };
    findWhat_ = combo("FindWhatCombo");
    replaceWith_ = combo("ReplaceWithCombo");
    findWhatLabel_ = new QLabel(this);
    findWhatLabel_->setObjectName("FindWhatLabel");
    findWhatLabel_->setBuddy(findWhat_);
    replaceWithLabel_ = new QLabel(this);
    replaceWithLabel_->setObjectName("ReplaceWithLabel");
    replaceWithLabel_->setBuddy(replaceWith_);
    findConstruct_ = construct("cmdFindConstruct");
    replaceConstruct_ = construct("cmdReplaceConstruct");
    findNext_ = button("FindNextButton");
    findNext_->setDefault(true);
    replace_ = button("ReplaceButton");
    replaceAllButton_ = button("ReplaceAllButton");
    cancel_ = button("CancelButton");
    help_ = button("HelpButton");
    wholeWord_ = check("MatchWholeWordCheck");
    matchCase_ = check("MatchCaseCheck");
    selectionCheck_ = new SelectionBox(this);
    selectionCheck_->setObjectName("SelectionCheck");
    selectionCheck_->setTristate(true);
    wrap_ = check("WrapCheck");
    modeFrame_ = new QGroupBox(this);
    modeFrame_->setObjectName("ModeFrame");
    auto* modeLayout = new QVBoxLayout(modeFrame_);
    // The index of a radio button is the search mode itself: GetSearchMode returns it and
    // kPlainText is used as an index below. The order here and the values of the mode constants
    // must therefore agree.
    for (int mode = 0; mode < 3; ++mode) {
        modes_[mode] = new QRadioButton(modeFrame_);
        modes_[mode]->setObjectName(QStringLiteral("OptionMode%1").arg(mode));
        modeLayout->addWidget(modes_[mode]);
    }
    directionFrame_ = new QGroupBox(this);
    directionFrame_->setObjectName("DirectionFrame");
    auto* directionLayout = new QHBoxLayout(directionFrame_);
    up_ = new QRadioButton(directionFrame_);
    up_->setObjectName("UpOption");
    down_ = new QRadioButton(directionFrame_);
    down_->setObjectName("DownOption");
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    auto* rows = new QGridLayout;
    rows->addWidget(findWhatLabel_, 0, 0);
    rows->addWidget(findWhat_, 0, 1);
    rows->addWidget(findConstruct_, 0, 2);
    rows->addWidget(findNext_, 0, 3);
    rows->addWidget(replaceWithLabel_, 1, 0);
    rows->addWidget(replaceWith_, 1, 1);
    rows->addWidget(replaceConstruct_, 1, 2);
    rows->addWidget(replace_, 1, 3);
    rows->setColumnStretch(1, 1);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {wholeWord_, matchCase_, selectionCheck_, wrap_}) checks->addWidget(box);
    checks->addStretch();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {replaceAllButton_, cancel_, help_}) buttons->addWidget(b);
    buttons->addStretch();
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    auto* frames = new QVBoxLayout;
    frames->addWidget(modeFrame_);
    frames->addWidget(directionFrame_);
    frames->addStretch();
    options->addLayout(frames);
    options->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    // The dialog follows its size hint, so it shrinks and grows when ApplyTabLayout hides or shows
    // the replace row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(tabs_);
    layout->addLayout(rows);
    layout->addLayout(options);

    popupFind_ = new QMenu(this);
    popupFind_->setObjectName("mnuFindConstruct");
    popupFindWild_ = new QMenu(this);
    popupFindWild_->setObjectName("mnuFindConstructWild");
    popupReplace_ = new QMenu(this);
    popupReplace_->setObjectName("mnuReplaceConstruct");
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);

    LoadCaptions();
    BuildConstructMenus();
    connect(tabs_, &QTabBar::currentChanged, this, [this] { ApplyTabLayout(); });
    connect(findNext_, &QPushButton::clicked, this, &FindDialog::FindNext);
    connect(replace_, &QPushButton::clicked, this, &FindDialog::Replace);
    connect(replaceAllButton_, &QPushButton::clicked, this, &FindDialog::ReplaceAll);
    connect(cancel_, &QPushButton::clicked, this, &FindDialog::Cancel);
    connect(help_, &QPushButton::clicked, this, &FindDialog::ShowHelp);
    connect(findWhat_, &QComboBox::editTextChanged, this, &FindDialog::UpdateButtons);
    // stateChanged also fires when the code sets the box, so SetSelectionState reaches the host
    // and the Wrap box by this path. Setting the state it already has fires nothing.
    connect(selectionCheck_, &QCheckBox::stateChanged, this, [this](int state) { OnSelectionState(StateOf(Qt::CheckState(state))); });
    // Wrapping and searching in the selection exclude each other. Ticking Wrap drops the range,
    // and OnSelectionState unticks Wrap; unticking does nothing here, so the two slots cannot call
    // each other endlessly.
    connect(wrap_, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) ResetRange();
    });
    // A change of direction toggles both radio buttons. Acting only on the one that was turned on
    // resets the host's search once.
    for (QRadioButton* direction : {up_, down_})
        connect(direction, &QRadioButton::toggled, this, [this](bool on) {
            if (FindHost* host = Host(); host && on) host->ResetSearch();
        });
    for (QRadioButton* mode : modes_)
        connect(mode, &QRadioButton::toggled, this, [this](bool on) {
            if (on) ApplySearchMode();
        });
    // The caret is remembered before the menu opens, because the item chosen in it is inserted at
    // that place. In plain-text mode there is no menu to show.
    connect(findConstruct_, &QToolButton::clicked, this, [this] {
        const int mode = GetSearchMode();
        if (mode != kRegularExpression && mode != kWildcards) return;
        RememberCaret(*findWhat_);
        FindConstructMenu(mode).exec(QCursor::pos());
    });
    connect(replaceConstruct_, &QToolButton::clicked, this, [this] {
        RememberCaret(*replaceWith_);
        popupReplace_->exec(QCursor::pos());
    });
    connect(timer_, &QTimer::timeout, this, &FindDialog::OnTimer);

    tabs_->setCurrentIndex(0);
    ApplyTabLayout();
    down_->setChecked(true);
    UpdateButtons();
    LoadComboHistory(*findWhat_, kFindHistory);
    LoadComboHistory(*replaceWith_, kReplaceHistory);
    modes_[kPlainText]->setChecked(true);
    ApplySearchMode();
    timer_->start();
}

// The destructor's body runs before Qt deletes the child widgets, so the boxes can still be read
// here.
FindDialog::~FindDialog() { SaveFindReplaceHistory(); }

void FindDialog::SetToolHost(ToolWindowHost* host) {
    toolHost_ = host;
    toolHostWindow_ = host ? host->MainWidget() : nullptr;
}

// Addresses the tabs by position, so it relies on Find being at 0 and Replace at 1, as they are
// when the constructor calls it.
void FindDialog::LoadCaptions() {
    const std::pair<QAbstractButton*, int> buttons[] = {
        {replace_, 100}, {findNext_, 101}, {modes_[2], 105}, {modes_[1], 106}, {modes_[0], 107},
        {help_, 108},    {cancel_, 109},   {replaceAllButton_, 110}, {selectionCheck_, 111}, {wrap_, 112},
        {matchCase_, 113}, {wholeWord_, 114}, {up_, 116}, {down_, 117},
    };
    for (const auto& [button, id] : buttons) button->setText(editor::Text(id));
    replaceWithLabel_->setText(editor::Text(102));
    findWhatLabel_->setText(editor::Text(103));
    modeFrame_->setTitle(editor::Text(104));
    directionFrame_->setTitle(editor::Text(115));
    tabs_->setTabText(0, editor::Text(118));
    tabs_->setTabText(1, editor::Text(119));
    popupFind_->setTitle(editor::Text(120));
    popupReplace_->setTitle(editor::Text(131));
    popupFindWild_->setTitle(editor::Text(142));
    setWindowTitle(editor::Text(193));
}

void FindDialog::BuildConstructMenus() {
    AddConstructs(*popupFind_, std::begin(kRegExpConstructs), std::end(kRegExpConstructs), *findWhat_);
    AddConstructs(*popupFindWild_, std::begin(kWildcardConstructs), std::end(kWildcardConstructs), *findWhat_);
    AddConstructs(*popupReplace_, std::begin(kReplaceConstructs), std::end(kReplaceConstructs), *replaceWith_);
}

// The slots keep the address of the box and of the table entry. Both last long enough: the tables
// are static, and the boxes belong to the dialog, as the menus do. A table made on the stack would
// leave dangling pointers here.
void FindDialog::AddConstructs(QMenu& menu, const Construct* first, const Construct* last, QComboBox& box) {
    for (const Construct* c = first; c != last; ++c) {
        if (c->caption == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(editor::Text(c->caption));
        item->setObjectName(c->name);
        connect(item, &QAction::triggered, this, [this, &box, c] { InsertConstruct(box, *c); });
    }
}

QMenu& FindDialog::FindConstructMenu(int mode) { return mode == kWildcards ? *popupFindWild_ : *popupFind_; }
QMenu& FindDialog::ReplaceConstructMenu() { return *popupReplace_; }

// Each box has its own memory. A selection is stored as its start and length, so the construct
// replaces it; without one the length is 0 and the construct is inserted at the caret.
void FindDialog::RememberCaret(QComboBox& box) {
    QLineEdit* edit = box.lineEdit();
    CaretMemory& memory = &box == findWhat_ ? findCaret_ : replaceCaret_;
    memory = edit->hasSelectedText() ? CaretMemory{int(edit->selectionStart()), int(edit->selectedText().size())}
                                     : CaretMemory{edit->cursorPosition(), 0};
}

// With "AB" in the box and the caret remembered at 1, inserting "[^ - ]" gives "A[^ - ]B", and the
// selection starts at 1 + 2 = 3, the first blank, with length 1. The remembered place is clamped
// to the present text, so a text that has become shorter cannot put it out of range.
void FindDialog::InsertConstruct(QComboBox& box, const Construct& construct) {
    const CaretMemory& memory = &box == findWhat_ ? findCaret_ : replaceCaret_;
    QLineEdit* edit = box.lineEdit();
    QString text = edit->text();
    const int start = std::clamp(memory.start, 0, int(text.size()));
    text.replace(start, std::clamp(memory.length, 0, int(text.size()) - start), QString::fromLatin1(construct.text));
    edit->setText(text);
    box.setFocus();
    edit->setSelection(start + construct.offset, construct.length);
    if (construct.length == 0) edit->setCursorPosition(start + construct.offset);
}

QString FindDialog::CurrentTabKey() const { return tabs_->tabData(tabs_->currentIndex()).toString(); }

// A key that no tab has leaves the current tab as it is, for instance Replace while a read-only
// pane is bound. The layout is applied again in either case.
void FindDialog::SelectTab(const QString& key) {
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toString() == key) tabs_->setCurrentIndex(i);
    ApplyTabLayout();
}

// Hiding Wrap and the direction does not reset them. FindNext reads both whichever tab is shown,
// and Replace still reads Wrap.
void FindDialog::ApplyTabLayout() {
    const bool find = CurrentTabKey() == QLatin1String(kFindKey);
    for (QWidget* w : std::initializer_list<QWidget*>{replaceWithLabel_, replaceWith_, replaceConstruct_, replace_,
                                                      replaceAllButton_})
        w->setVisible(!find);
    for (QWidget* w : std::initializer_list<QWidget*>{wrap_, directionFrame_}) w->setVisible(find);
}

// Gives -1 as long as no mode is checked, which ApplySearchMode takes as nothing to do.
int FindDialog::GetSearchMode() const {
    for (int mode = 0; mode < 3; ++mode)
        if (modes_[mode]->isChecked()) return mode;
    return -1;
}

// Whole-word matching goes with plain text only. The tick is removed, not just disabled, because
// WholeWord is passed on with every search; going back to plain text does not bring it back. The
// replacement constructs name groups of an expression, so they are offered for regular expressions
// alone.
void FindDialog::ApplySearchMode() {
    const int mode = GetSearchMode();
    if (mode < 0) return;
    if (mode != kPlainText) wholeWord_->setChecked(false);
    wholeWord_->setEnabled(mode == kPlainText);
    findConstruct_->setEnabled(mode != kPlainText);
    replaceConstruct_->setEnabled(mode == kRegularExpression);
}

// An empty search text turns the three search buttons off, so the search methods do not have to
// check for one when started by a click.
void FindDialog::UpdateButtons() {
    const bool any = !findWhat_->currentText().isEmpty();
    for (QPushButton* b : {findNext_, replace_, replaceAllButton_})
        if (b->isEnabled() != any) b->setEnabled(any);
}

QString FindDialog::FindWhat() const { return findWhat_->currentText(); }
void FindDialog::SetFindWhat(const QString& text) { findWhat_->setEditText(text); }

// The old text is selected as a whole so that typing replaces it at once.
void FindDialog::ShowWithKeyboard() {
    TakeKeyboard(*this, findWhat_);
    findWhat_->lineEdit()->selectAll();
}
QString FindDialog::ReplaceWith() const { return replaceWith_->currentText(); }
bool FindDialog::MatchCase() const { return matchCase_->isChecked(); }
bool FindDialog::WholeWord() const { return wholeWord_->isChecked(); }
bool FindDialog::SearchDown() const { return down_->isChecked(); }

QStringList FindDialog::FindHistory() const {
    QStringList items;
    for (int i = 0; i < findWhat_->count(); ++i) items << findWhat_->itemText(i);
    return items;
}

QStringList FindDialog::ReplaceHistory() const {
    QStringList items;
    for (int i = 0; i < replaceWith_->count(); ++i) items << replaceWith_->itemText(i);
    return items;
}

// The boxes are emptied first because loading only appends missing entries and would keep the old
// order.
void FindDialog::LoadFindReplaceHistory() {
    findWhat_->clear();
    replaceWith_->clear();
    LoadComboHistory(*findWhat_, kFindHistory);
    LoadComboHistory(*replaceWith_, kReplaceHistory);
}

void FindDialog::SaveFindReplaceHistory() const {
    SaveComboHistory(*findWhat_, kFindHistory);
    SaveComboHistory(*replaceWith_, kReplaceHistory);
}

void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    findWhat_->setFocus();
}

// Climbs from the pane's parent to the nearest widget that is also a FindHost. The result is
// looked up on each use and not stored, so it follows the pane when another one is bound. Null
// means no pane or no such parent, and callers must allow for it.
FindHost* FindDialog::Host() const {
    for (QWidget* w = pane_ ? pane_->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* host = dynamic_cast<FindHost*>(w)) return host;
    return nullptr;
}

// Runs on each change of the box, by click or by code. While a search in the selection is wanted
// or running, Wrap is unticked and disabled.
void FindDialog::OnSelectionState(int state) {
    if (FindHost* host = Host()) host->SetSelCheckState(state);
    if (state != kSelectionOff) wrap_->setChecked(false);
    wrap_->setEnabled(state == kSelectionOff);
}

void FindDialog::SetSelectionState(int state) { selectionCheck_->setCheckState(CheckOf(state)); }

// The default PaneRange stands for "no range yet"; TakeSearchRange tests for exactly that value.
void FindDialog::ResetRange() {
    range_ = {};
    SetSelectionState(kSelectionOff);
}

// Binds the dialog to a pane and brings the tabs, the selection box and the stored range in line
// with it. A null or a widget of another class unbinds it. Calls that arrive while a search of
// this dialog runs are expected: replaceAll_ then stops before the box is touched, and locked_
// stops before the range is.
void FindDialog::SetZvtEdit(QWidget* pane) {
    pane_ = qobject_cast<ZvtEdit2*>(pane);
    if (!pane_) return;
    // The host's state is taken over first, so the box shows the state of the editor now bound and
    // not that of the previous one.
    if (FindHost* host = Host()) SetSelectionState(host->GetSelCheckState());
    int replaceTab = -1;
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toString() == QLatin1String(kReplaceKey)) replaceTab = i;
    // A read-only pane gets no Replace tab. Find is selected before the removal so that the
    // current tab is not the one that goes; the tab comes back when a writable pane is bound.
    if (pane_->ReadOnly() && replaceTab >= 0) {
        SelectTab(QString::fromLatin1(kFindKey));
        tabs_->removeTab(replaceTab);
    } else if (!pane_->ReadOnly() && replaceTab < 0) {
        tabs_->setTabData(tabs_->addTab(editor::Text(500)), QString::fromLatin1(kReplaceKey));
    }
    PaneRange selection;
    if (!pane_->GetSelection(selection)) {
        SetSelectionState(kSelectionOff);
        selectionCheck_->setEnabled(false);
        return;
    }
    if (replaceAll_) return;
    if (selection.Empty()) {
        // A running search in the selection may leave just a caret, so an empty selection does not
        // end it at this point. Without a lock the ResetRange below does end it.
        if (StateOf(selectionCheck_->checkState()) != kSelectionRunning) {
            SetSelectionState(kSelectionOff);
            selectionCheck_->setEnabled(false);
        }
    } else {
        selectionCheck_->setEnabled(true);
    }
    // Past this line the selection counts as the user's own and becomes the range for the next
    // search. Without the lock, a match selected by the search would replace the range being
    // searched.
    if (locked_) return;
    if (selection.Empty())
        ResetRange();
    else
        range_ = selection;
}

// Puts the caret at the end of the selection where the search is to begin: the start when
// searching down, the end when searching up. Otherwise the search would begin behind the text it
// should cover.
void FindDialog::CollapseSelection(const PaneRange& selection, bool toStart) {
    const int x = toStart ? selection.startX : selection.stopX;
    const int y = toStart ? selection.startY : selection.stopY;
    pane_->SetSelection({x, y, x, y});
    pane_->GotoPosition(x, y, false);
}

// Settles the region for a search that is not a fresh Search in Selection. A stored range is used
// only if it spans more than one line and the box is not off; in all other cases the range is
// dropped and the region is the whole text. For ten lines with a last line of 12 characters that
// is {0, 0, 12, 9}, as columns and lines count from 0.
PaneRange FindDialog::TakeSearchRange(PaneRange selection) {
    if (range_ == PaneRange{}) range_ = selection;
    if (!range_.Empty()) {
        pane_->GetSelection(selection);
        if (range_.startY != range_.stopY && StateOf(selectionCheck_->checkState()) != kSelectionOff) {
            // The selection still being the whole range means no match has been visited yet, so
            // the caret goes to the edge. After a hit the selection differs, and the search goes
            // on from there.
            if (selection == range_) CollapseSelection(range_, SearchDown());
            return range_;
        }
    }
    const int last = pane_->LineCount() - 1;
    ResetRange();
    return {0, 0, pane_->GetLineLength(last), last};
}

// Without a host the result is false, which callers treat like a text that was not found.
bool FindDialog::SearchThroughHost(bool down, bool scroll, bool wrap, PaneRange& region) {
    FindHost* host = Host();
    if (!host) return false;
    return host->FindTextInEditor(FindWhat(), down, MatchCase(), WholeWord(), scroll, wrap, region.startX,
                                  region.startY, region.stopX, region.stopY, GetSearchMode());
}

void FindDialog::ShowInformation(const QString& text, const QString& title) {
    editor::MessageBox(text, {QStringLiteral("OK")}, DialogIcon::Information, title);
}

PaneRange FindDialog::SearchRegion(PaneRange selection, bool down) {
    // A fresh Search in Selection starts in the selection and keeps it as
    // the range of the searches that follow.
    if (StateOf(selectionCheck_->checkState()) != kSelectionOn) return TakeSearchRange(selection);
    // On becomes running here, so only the first search starts at the edge of the selection; the
    // next call goes through TakeSearchRange and continues. Callers set locked_ beforehand, which
    // keeps the collapsed selection from becoming the new range.
    SetSelectionState(kSelectionRunning);
    CollapseSelection(selection, down);
    range_ = selection;
    return selection;
}

void FindDialog::FindNext() {
    if (!pane_) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    PaneRange selection;
    if (pane_->GetSelection(selection)) {
        // The lock stays on while the message is shown and is released only after range and
        // history are settled. Each path out of this block must clear it, or later selections of
        // the user would be ignored.
        locked_ = true;
        PaneRange region = SearchRegion(selection, SearchDown());
        if (!SearchThroughHost(SearchDown(), true, wrap_->isChecked(), region)) {
            ShowInformation(editor::Text(501, {FindWhat()}), editor::Text(502));
            // A failed search forgets the range and the host's search state, so the next click
            // starts afresh.
            ResetRange();
            if (FindHost* host = Host()) host->ResetSearch();
        } else {
            KeepClearOfMatch();
        }
        AddToHistory(*findWhat_);
        locked_ = false;
    }
    // Override cursors are stacked by Qt, so the one call above needs exactly one restore on both
    // paths.
    QGuiApplication::restoreOverrideCursor();
}

// A match under the dialog is brought clear of it by scrolling the text
// (the match's line above the dialog, else below it), so the dialog and the
// button under the pointer stay where they are and the next click finds
// them. Only when the text cannot scroll far enough does the dialog move:
// below the line when there is room on the screen, else above it.
void FindDialog::KeepClearOfMatch() {
    if (!pane_ || !isVisible()) return;
    constexpr int kGap = 8;
    // At least 1, because the scroll distance is divided by it below.
    const int lineHeight = std::max(1, int(pane_->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL)));
    // The rectangle is the caret's line across the width of the view, in screen coordinates to
    // compare with the dialog's frame. It must be computed again after every scroll, since the
    // line has moved.
    const auto matchRect = [&] {
        const long position = pane_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        const int x = int(pane_->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position));
        const int y = int(pane_->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position));
        const QPoint top = pane_->viewport()->mapToGlobal(QPoint(0, y));
        return QRect(top.x(), top.y(), pane_->viewport()->width() + std::max(0, x), lineHeight);
    };
    QRect frame = frameGeometry();
    QRect match = matchRect();
    if (!frame.intersects(match)) return;
    const QRect view(pane_->viewport()->mapToGlobal(QPoint(0, 0)), pane_->viewport()->size());
    // Lines to scroll so that the match's top lands at `y` (positive: the
    // text moves up).
    const auto scrollTo = [&](int y) {
        const int pixels = match.top() - y;
        const int lines = pixels > 0 ? (pixels + lineHeight - 1) / lineHeight : -((-pixels + lineHeight - 1) / lineHeight);
        pane_->SendScintilla(QsciScintilla::SCI_LINESCROLL, 0UL, long(lines));
        match = matchRect();
    };
    // Tried only when a full line and the gap fit between the top of the view and the dialog. Near
    // the start or end of the text the pane may scroll less than asked, so the rectangle is tested
    // again before the place below is tried.
    if (frame.top() - kGap - lineHeight >= view.top()) scrollTo(frame.top() - kGap - lineHeight);
    if (frame.intersects(match) && frame.bottom() + kGap + lineHeight <= view.bottom())
        scrollTo(frame.bottom() + kGap);
    if (!frame.intersects(match) && view.contains(match.topLeft())) return;
    const QScreen* screen = pane_->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // With no screen known the dialog simply goes below the line.
    if (room.isNull() || match.bottom() + kGap + frame.height() <= room.bottom())
        frame.moveTop(match.bottom() + kGap);
    else
        frame.moveBottom(match.top() - kGap);
    // frameGeometry includes the title bar, and so does the position that move takes, so the
    // frame's corner can be passed on unchanged.
    move(frame.topLeft());
}

// Tells Replace whether the selection is something to replace or whether it must search first. The
// regular expression is tested before the check for an empty selection, because an expression such
// as "^" can match without any characters. The other modes need a selection within one line.
bool FindDialog::IsCurrentMatch(int mode) {
    PaneRange s;
    if (!pane_->GetSelection(s)) return false;
    if (mode == kRegularExpression) return pane_->MatchRegExp(FindWhat(), MatchCase(), s);
    if (s.Empty() || s.startY != s.stopY) return false;
    const QString text = pane_->GetTextRange(s).left(s.stopX - s.startX).toUpper();
    if (mode == kPlainText) return text == FindWhat().toUpper();
    // A pattern that cannot be applied counts as a match.
    return pane_search::WildcardMatchesWhole(FindWhat().toUpper(), text, true).value_or(true);
}

void FindDialog::AdjustRegion(PaneRange& region, int line, int lengthBefore) const {
    // A replacement on the region's last line moves the region's end with
    // the text behind it, so that a longer replacement does not push the
    // last matches out of the region.
    if (line == region.stopY) region.stopX += pane_->GetLineLength(line) - lengthBefore;
    // The columns are then held within their lines, since a replacement may have shortened the
    // line the region starts or ends on.
    region.startX = std::min(region.startX, pane_->GetLineLength(region.startY));
    region.stopX = std::clamp(region.stopX, 0, pane_->GetLineLength(region.stopY));
}

// The line's length has to be taken before the replacement, as AdjustRegion works from the
// difference. False means the pane refused; the region is then unchanged and the match is still in
// the text.
bool FindDialog::ReplaceMatch(int mode, PaneRange& region) {
    PaneRange match;
    pane_->GetSelection(match);
    const int lengthBefore = pane_->GetLineLength(match.startY);
    const bool replaced = mode == kRegularExpression ? pane_->ReplaceRegExp(FindWhat(), ReplaceWith(), MatchCase())
                                                     : pane_->ReplaceSelection(ReplaceWith());
    if (replaced) AdjustRegion(region, match.startY, lengthBefore);
    return replaced;
}

void FindDialog::ShowNoRoomBeforeSequence() {
    ShowInformation(editor::Text(kNoRoomBeforeSequence, {QString::number(pane_ ? pane_->RightMargin() : 0)}),
                    editor::Text(502));
}

void FindDialog::AddHistories() {
    AddToHistory(*replaceWith_);
    AddToHistory(*findWhat_);
}

// Replaces the selection if it is a match and moves on to the next one; otherwise it only finds
// the next match, so the user sees it before a further click replaces it. It searches downwards
// whatever direction is set for Find.
void FindDialog::Replace() {
    if (!pane_) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    pane_->TakeMargins();
    PaneRange selection;
    if (pane_->GetSelection(selection)) {
        locked_ = true;
        PaneRange region = SearchRegion(selection, true);
        const int mode = GetSearchMode();
        // Plain text goes to the pane directly, the patterns through the host.
        const auto forward = [&] {
            if (mode == kPlainText)
                return pane_->FindText(FindWhat(), true, MatchCase(), WholeWord(), true, wrap_->isChecked(), region);
            return SearchThroughHost(true, true, wrap_->isChecked(), region);
        };
        // Read again because SearchRegion may have collapsed the selection. A fresh Search in
        // Selection therefore normally begins by finding its first match.
        PaneRange current;
        if (pane_->GetSelection(current)) {
            if (!IsCurrentMatch(mode)) {
                if (!forward()) {
                    ShowInformation(editor::Text(501, {FindWhat()}), editor::Text(502));
                    ResetRange();
                }
            } else {
                // The replacement and the step to the next match form one update. The message
                // about a refusal waits until the update has ended, so it does not hold it open.
                // That no further match follows is not reported here.
                pane_->BeginUpdate(false);
                const bool replaced = ReplaceMatch(mode, region);
                if (replaced) forward();
                pane_->EndUpdate();
                if (!replaced) ShowNoRoomBeforeSequence();
            }
            AddHistories();
        }
        locked_ = false;
    }
    QGuiApplication::restoreOverrideCursor();
}

// Switches everything off for the length of a Replace All, except Cancel, which is left out of the
// lists so that the user can stop the run. Switching on again respects the search mode: whole word
// and the construct buttons come back only where the mode allows them.
void FindDialog::EnableControls(bool enabled) {
    const int mode = GetSearchMode();
    for (QWidget* w : std::initializer_list<QWidget*>{findNext_, findWhat_, findWhatLabel_, help_, matchCase_})
        w->setEnabled(enabled);
    wholeWord_->setEnabled(enabled && mode == kPlainText);
    for (QRadioButton* m : modes_) m->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{replaceAllButton_, replace_, replaceWith_, replaceWithLabel_, wrap_,
                                                      up_, down_, directionFrame_, selectionCheck_, tabs_})
        w->setEnabled(enabled);
    findConstruct_->setEnabled(enabled && (mode == kRegularExpression || mode == kWildcards));
    replaceConstruct_->setEnabled(enabled && mode == kRegularExpression);
    // The main window's own content, not the window: this dialog is its child.
    if (QWidget* main = ToolHost() ? ToolHost()->MainWidget() : nullptr)
        for (QWidget* child : main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) child->setEnabled(enabled);
}

// Replaces from the start of the region to its end in one update. The loop handles waiting input
// now and then, so Cancel can unbind the pane, or the pane can be destroyed, in the middle of the
// run; what follows the loop must cope with both.
void FindDialog::ReplaceAll() {
    if (!pane_) return;
    // The pane of this run, even when Cancel unbinds the dialog meanwhile.
    const QPointer<ZvtEdit2> pane = pane_;
    setCursor(Qt::BusyCursor);
    pane->TakeMargins();
    if (ToolWindowHost* host = ToolHost()) host->UpdateStatusBar(QString(), 2);
    PaneRange selection;
    if (!pane->GetSelection(selection)) {
        unsetCursor();
        return;
    }
    // Both flags are needed: locked_ protects the range, and replaceAll_ also keeps the selection
    // box from being switched while each match is selected.
    locked_ = true;
    replaceAll_ = true;
    EnableControls(false);
    // The selection box must be read before anything changes it. If it is on, the selection itself
    // is the region and is stored as the range as well.
    PaneRange region = StateOf(selectionCheck_->checkState()) == kSelectionOn ? (range_ = selection)
                                                                              : TakeSearchRange(selection);
    pane->BeginUpdate(false);
    pane->SetSelection({region.startX, region.startY, region.startX, region.startY});
    if (pane->GotoPosition(region.startX, region.startY, false)) {
        const int mode = GetSearchMode();
        int count = 0, refused = 0;
        QElapsedTimer sincePump;
        sincePump.start();
        for (;;) {
            // Every match lies behind the caret, which starts at the region's
            // start: wrapping could only come back to replaced text that
            // matches again, and never end.
            if (!SearchThroughHost(true, false, false, region)) {
                // The outcome is told from the two counters: a number when something was replaced,
                // "not found" only when there was neither a replacement nor a refusal, and the
                // sequence message in addition whenever a match was refused.
                if (count > 0)
                    ShowInformation(editor::Text(503, {QString::number(count)}), editor::Text(502));
                else if (refused == 0)
                    ShowInformation(editor::Text(501, {FindWhat()}), editor::Text(502));
                if (refused > 0) ShowNoRoomBeforeSequence();
                AddHistories();
                break;
            }
            if (!ReplaceMatch(mode, region)) {
                // Refused: step over the match, or the search finds it again.
                ++refused;
                PaneRange match;
                pane->GetSelection(match);
                pane->SetSelection({match.stopX, match.stopY, match.stopX, match.stopY});
                // An empty match that was refused cannot be stepped over, since its start is its
                // end. Going on would find it again without end.
                if (match.Empty()) break;
                continue;
            }
            ++count;
            // Measured in time and not in matches, so the window answers equally often in short
            // and long lines. Input is handled only after a replacement has been completed.
            if (sincePump.elapsed() >= kPumpIntervalMs) {
                QCoreApplication::processEvents();
                sincePump.restart();
            }
            // Tested directly after input was handled, because the next search and replacement use
            // pane_ without checking it.
            if (!pane_ || !pane) break;  // Cancel
        }
    }
    // A cancelled run still has its pane, so the position is shown and the update closed. Only a
    // destroyed pane is passed over. Positions count from 0 and are shown from 1.
    if (pane) {
        PaneRange end;
        pane->GetSelection(end);
        if (ToolWindowHost* host = ToolHost())
            host->UpdateStatusBar(editor::Text(504) + QString::number(end.startY + 1) + ", " + editor::Text(505) +
                                           QString::number(end.startX + 1),
                                       2);
    }
    replaceAll_ = false;
    locked_ = false;
    if (pane) pane->EndUpdate();
    EnableControls(true);
    // When Cancel was pressed, the pane lay in the disabled part of the main window and could not
    // take the focus. It is given to the main window now that its content is enabled again.
    if (!pane_ && ToolHost()) ToolHost()->MainWidget()->setFocus();
    unsetCursor();
    SetSelectionState(kSelectionOff);
}

// Hides the dialog and hands the keyboard back. The pane is released last, as it is needed for the
// focus; this is also the signal that stops a running ReplaceAll. Searching does nothing
// afterwards until SetZvtEdit binds a pane again.
void FindDialog::Cancel() {
    hide();
    if (pane_)
        pane_->setFocus();
    else if (ToolHost())
        ToolHost()->MainWidget()->setFocus();
    pane_ = nullptr;
}

void FindDialog::ShowHelp() { ShowHelpPage(this, QString::fromStdString(DataDirectory()), HelpTopicAt(this)); }

// The dialog is modeless, so it has to watch by itself for a message or a progress display that
// should block it. The comparison is true just when the state is wrong, busy but enabled or idle
// but disabled, so setEnabled is not called on every tick.
void FindDialog::OnTimer() {
    const bool busy = editor::MessageShown() || (ToolHost() && ToolHost()->ProgressWorking());
    if (busy == isEnabled()) setEnabled(!busy);
}
