// Customize Toolbars over the Repository Browser window's toolbars. The
// toolbar list shows the toolbar's actions in their order, so a position in
// the list is the button's position on the toolbar.
#include "frontend/desk/ExplorerWindow.h"
#include "guikit/KeyedToolBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral("Separator");
const QString kHidden = QStringLiteral(" (hidden)");

// The key travels in the entry's user data; an empty key marks a separator, which is how Add tells
// it from a button.
QListWidgetItem* Entry(const QString& key, const QString& text, const QIcon& icon = {}) {
    auto* item = new QListWidgetItem(icon, text);
    item->setData(Qt::UserRole, key);
    return item;
}

// A null item and a separator both give an empty key, so callers that must tell them apart check
// the pointer first.
QString KeyOf(const QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toString() : QString(); }

// Separators are made on demand with the toolbar as parent and deleted when taken off. Buttons
// belong to the window and are only moved on and off toolbars.
QAction* NewSeparator(QObject* parent) {
    auto* separator = new QAction(parent);
    separator->setSeparator(true);
    return separator;
}

}  // namespace

// Keeps the on-toolbar list and the live toolbar in step: row i of the list stands for action i of
// the toolbar. Add, Remove and Move change both sides by the same position, while Fill rebuilds
// the lists from the toolbar. The widgets are children of the dialog; the pointers here do not own
// them and are null until the dialog's constructor sets them.
struct CustomizeToolbarsDialog::Impl {
    ExplorerWindow& window;
    QTabBar* tabs = nullptr;
    QListWidget* available = nullptr;
    QListWidget* onToolbar = nullptr;
    QPushButton *add = nullptr, *remove = nullptr, *up = nullptr, *down = nullptr;

    explicit Impl(ExplorerWindow& w) : window(w) {}
    // The toolbar is looked up anew from the current tab's data on each use, so switching tabs
    // needs no state beyond a refill of the lists.
    QString Key() const { return tabs->tabData(tabs->currentIndex()).toString(); }
    KeyedToolBar* Toolbar() const { return window.Toolbar(Key()); }

    ToolbarCommand Command(const QString& key) const {
        for (const ToolbarCommand& command : window.ToolbarCommands(Key()))
            if (command.key == key) return command;
        // A button that the toolbar's menu does not offer is still listed, with its key as the
        // caption and no icon.
        return {key, key, {}};
    }

    void Fill() {
        available->clear();
        onToolbar->clear();
        KeyedToolBar* toolbar = Toolbar();
        if (!toolbar) return UpdateButtons();
        const QList<QAction*> actions = toolbar->actions();
        // A command is available when its button is not on the toolbar now, so Fill needs no
        // record of earlier additions and removals.
        for (const ToolbarCommand& command : window.ToolbarCommands(Key()))
            if (!actions.contains(window.Button(command.key))) available->addItem(Entry(command.key, command.caption, command.icon));
        // The separator entry is offered whatever the toolbar holds, since any number of
        // separators may be added.
        available->addItem(Entry({}, kSeparator));
        for (QAction* action : actions) {
            if (action->isSeparator()) {
                onToolbar->addItem(Entry({}, kSeparator));
                continue;
            }
            const ToolbarCommand command = Command(action->objectName());
            onToolbar->addItem(Entry(command.key, command.caption, command.icon));
        }
        UpdateButtons();
    }

    // A list can have a current row that is not selected, so both are checked. The row test comes
    // first because currentItem() is null when there is no current row. With three entries, row 0
    // allows only Move Down and row 2 only Move Up.
    void UpdateButtons() {
        const int a = available->currentRow(), b = onToolbar->currentRow(), n = onToolbar->count();
        add->setEnabled(a >= 0 && available->currentItem()->isSelected());
        const bool selected = b >= 0 && onToolbar->currentItem()->isSelected();
        remove->setEnabled(selected);
        up->setEnabled(selected && b > 0);
        down->setEnabled(selected && b < n - 1);
    }

    // Inserts an action at a toolbar position (the end when past it).
    void Insert(KeyedToolBar& toolbar, QAction* action, int position) {
        // value() gives null for a position past the last action, and insertAction appends when
        // the action to insert before is null. With three actions, position 3 therefore adds at
        // the end.
        toolbar.insertAction(toolbar.actions().value(position), action);
    }

    void Add() {
        KeyedToolBar* toolbar = Toolbar();
        QListWidgetItem* chosen = available->currentItem();
        if (!toolbar || !chosen || !chosen->isSelected()) return;
        // The new entry goes right after the selected one, or to the front when none is selected:
        // selected row 2 gives position 3.
        const int position = onToolbar->currentItem() && onToolbar->currentItem()->isSelected() ? onToolbar->currentRow() + 1 : 0;
        const QString key = KeyOf(chosen);
        if (key.isEmpty()) {
            Insert(*toolbar, NewSeparator(toolbar), position);
            onToolbar->insertItem(position, Entry({}, kSeparator));
        } else {
            Insert(*toolbar, window.Button(key), position);
            onToolbar->insertItem(position, Entry(key, chosen->text(), chosen->icon()));
            // The button can be on the toolbar once, so its entry leaves the available list. This
            // has to come after the caption and icon were copied from it.
            delete available->takeItem(available->row(chosen));
        }
        // Selecting the new entry makes the next Add continue behind it, so several buttons added
        // in turn keep their order.
        onToolbar->setCurrentRow(position);
        UpdateButtons();
    }

    void Remove() {
        KeyedToolBar* toolbar = Toolbar();
        const int row = onToolbar->currentRow();
        if (!toolbar || row < 0 || !onToolbar->currentItem()->isSelected()) return;
        // The row is used directly as the action's index, which holds only while list and toolbar
        // match.
        QAction* action = toolbar->actions().value(row);
        toolbar->removeAction(action);
        // takeItem hands over ownership, so the entry is held here until its key, text and icon
        // have been copied.
        std::unique_ptr<QListWidgetItem> entry(onToolbar->takeItem(row));
        // A separator has no further use once off the toolbar. A button stays with the window and
        // is offered again at the end of the available list, behind the separator entry, until the
        // next Fill restores the menu order.
        if (action && action->isSeparator()) delete action;
        else available->addItem(Entry(KeyOf(entry.get()), entry->text(), entry->icon()));
        // Clearing the current row means that another Remove needs a new selection.
        onToolbar->setCurrentRow(-1);
        UpdateButtons();
    }

    // The action is removed before it is inserted, so the target counts in the shortened row.
    // Moving A down in A, B, C leaves B, C; inserting at 1 gives B, A, C. Moving B to 2 leaves A,
    // C, where position 2 is past the end and appends.
    void Move(int delta) {
        KeyedToolBar* toolbar = Toolbar();
        const int from = onToolbar->currentRow(), to = from + delta;
        if (!toolbar || from < 0 || to < 0 || to >= onToolbar->count()) return;
        QAction* action = toolbar->actions().value(from);
        toolbar->removeAction(action);
        Insert(*toolbar, action, to);
        // The argument is evaluated before insertItem runs, so the list too is shortened first and
        // uses the same target index as the toolbar.
        onToolbar->insertItem(to, onToolbar->takeItem(from));
        onToolbar->setCurrentRow(to);
        UpdateButtons();
    }

    // The buttons the configuration gives the toolbar, again.
    void Reset() {
        KeyedToolBar* toolbar = Toolbar();
        if (!toolbar) return;
        // actions() returns a list of its own, so removing actions from the toolbar does not
        // disturb the loop.
        for (QAction* action : toolbar->actions()) {
            toolbar->removeAction(action);
            if (action->isSeparator()) delete action;
        }
        // "-" in the defaults stands for a separator and gets a fresh one; the other keys reuse
        // the window's existing buttons. Fill then brings both lists in line with the rebuilt
        // toolbar.
        for (const QString& key : window.DefaultButtons(Key()))
            toolbar->addAction(key == QLatin1String("-") ? NewSeparator(toolbar) : window.Button(key));
        Fill();
    }

    // The window changes the toolbar, its check item and the stored setting; here only the tab
    // text has to follow with its "(hidden)" mark.
    void SetShown(int tab, bool shown) {
        const QString key = tabs->tabData(tab).toString();
        window.ShowToolbar(key, shown);
        tabs->setTabText(tab, window.ToolbarCaption(key) + (shown ? QString() : kHidden));
    }

    void TabMenu(const QPoint& at) {
        const int tab = tabs->tabAt(at);
        if (tab < 0) return;
        // Makes the clicked tab the current one, which refills the lists through currentChanged
        // when the tab differs.
        tabs->setCurrentIndex(tab);
        const bool shown = window.ToolbarShown(tabs->tabData(tab).toString());
        QMenu menu;
        QAction* hide = menu.addAction(QStringLiteral("&Hide"));
        hide->setObjectName(QStringLiteral("mnuPopUpHide"));
        hide->setVisible(shown);
        QAction* show = menu.addAction(QStringLiteral("&Show"));
        show->setObjectName(QStringLiteral("mnuPopUpShow"));
        show->setVisible(!shown);
        // Below the middle of the tab, at the pointer's height.
        const QPoint place(tabs->tabRect(tab).center().x(), at.y());
        // exec returns null when the menu is dismissed, and then nothing changes. Only one of the
        // two items is visible, so comparing with Show is enough to tell them apart.
        if (QAction* chosen = menu.exec(tabs->mapToGlobal(place))) SetShown(tab, chosen == show);
    }
};

// Adding, removing, moving, resetting, hiding and showing act on the window's toolbars at once, so
// there is no OK or Cancel and closing has nothing left to apply.
CustomizeToolbarsDialog::CustomizeToolbarsDialog(ExplorerWindow& window)
    : QDialog(&window, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), d_(std::make_unique<Impl>(window)) {
    setObjectName(QStringLiteral("frmCustomTB"));
    setWindowTitle(QStringLiteral("Customize Toolbars"));
    auto* tabs = d_->tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("tsToolbars"));
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    for (KeyedToolBar* toolbar : window.Toolbars()) {
        const int tab = tabs->addTab(window.ToolbarCaption(toolbar->Key()) + (window.ToolbarShown(toolbar->Key()) ? QString() : kHidden));
        // The tab carries the toolbar's key, because its text may end in the hidden mark and is
        // not fit for lookups.
        tabs->setTabData(tab, toolbar->Key());
    }
    const auto list = [this](const char* name) {
        auto* view = new QListWidget(this);
        view->setObjectName(QLatin1String(name));
        view->setIconSize(QSize(16, 16));
        view->setMinimumSize(180, 220);
        return view;
    };
    d_->available = list("lvAvail");
    d_->onToolbar = list("lvButtons");
    const auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Keeps Enter in the dialog from clicking a push button that merely has the focus.
        b->setAutoDefault(false);
        return b;
    };
    d_->add = button(QStringLiteral("&Add ->"), "cmdAdd");
    d_->remove = button(QStringLiteral("<- &Remove"), "cmdRemove");
    QPushButton* close = button(QStringLiteral("&Close"), "cmdClose");
    QPushButton* reset = button(QStringLiteral("R&eset"), "cmdReset");
    QPushButton* help = button(QStringLiteral("&Help"), "cmdHelp");
    help->setEnabled(false);  // there is no help for it
    d_->up = button(QStringLiteral("Move &Up"), "cmdUp");
    d_->down = button(QStringLiteral("Move &Down"), "cmdDown");

    auto* availableLabel = new QLabel(QStringLiteral("A&vailable buttons:"), this);
    availableLabel->setBuddy(d_->available);
    auto* toolbarLabel = new QLabel(QStringLiteral("&Toolbar buttons:"), this);
    toolbarLabel->setBuddy(d_->onToolbar);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(d_->add);
    middle->addWidget(d_->remove);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {close, reset, help}) right->addWidget(b);
    right->addSpacing(16);
    right->addWidget(d_->up);
    right->addWidget(d_->down);
    right->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(tabs, 0, 0, 1, 4);
    grid->addWidget(availableLabel, 1, 0);
    grid->addWidget(toolbarLabel, 1, 2);
    grid->addWidget(d_->available, 2, 0);
    grid->addLayout(middle, 2, 1);
    grid->addWidget(d_->onToolbar, 2, 2);
    grid->addLayout(right, 1, 3, 2, 1);

    connect(tabs, &QTabBar::currentChanged, this, [this] { d_->Fill(); });
    connect(tabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) { d_->TabMenu(at); });
    connect(d_->available, &QListWidget::itemSelectionChanged, this, [this] { d_->UpdateButtons(); });
    connect(d_->onToolbar, &QListWidget::itemSelectionChanged, this, [this] { d_->UpdateButtons(); });
    connect(d_->add, &QPushButton::clicked, this, [this] { d_->Add(); });
    connect(d_->remove, &QPushButton::clicked, this, [this] { d_->Remove(); });
    connect(d_->up, &QPushButton::clicked, this, [this] { d_->Move(-1); });
    connect(d_->down, &QPushButton::clicked, this, [this] { d_->Move(1); });
    connect(reset, &QPushButton::clicked, this, [this] { d_->Reset(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);  // Esc closes too
    // The first tab became current before currentChanged was connected, so the lists have to be
    // filled once by hand.
    d_->Fill();
    // Fixes the size only after the layout holds its widgets, since the hint is computed from
    // them.
    setFixedSize(sizeHint());
}

// Defined here, where Impl is a complete type, as destroying the pointer to it requires.
CustomizeToolbarsDialog::~CustomizeToolbarsDialog() = default;
