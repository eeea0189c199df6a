#include "frontend/desk/BrowserKeys.h"

#include "frontend/desk/MainWindow.h"
#include "workspace/FrontEnd.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {
// What a row asks of the modifiers (Shift, Ctrl and Alt; the keypad flag
// does not count).
enum class Mods { Any, None, ExactlyCtrl, WithShift, WithCtrl, WithAlt };

// What a row runs: a command of the window by name, or one of these.
constexpr const char* kContextMenu = "#popup";
constexpr const char* kShowErrors = "#errors";
constexpr const char* kPaste = "#paste";
constexpr const char* kListDelete = "#list-delete";

struct KeyRow {
    int key;
    Mods mods;
    const char* tree;  // nullptr: no row in that browser
    const char* list;
};

// In the order they are tested; the first row that matches acts.
constexpr KeyRow kRows[] = {
    {Qt::Key_F10, Mods::WithShift, kContextMenu, kContextMenu},
    {Qt::Key_Return, Mods::WithAlt, "mnuViewProperties", "mnuViewProperties"},
    {Qt::Key_Enter, Mods::WithAlt, "mnuViewProperties", "mnuViewProperties"},
    {Qt::Key_F2, Mods::None, "mnuViewObjectInformation", "mnuViewObjectInformation"},
    {Qt::Key_F4, Mods::None, "mnuViewProperties", "mnuViewProperties"},
    // Expand Subtree stops where a relation leads back to an object open
    // above, and after a bounded number of nodes.
    {Qt::Key_Asterisk, Mods::Any, "mnuBrowserExpandSubtree", nullptr},
    {Qt::Key_A, Mods::ExactlyCtrl, "mnuEditSelectAll", "mnuEditSelectAll"},
    {Qt::Key_U, Mods::ExactlyCtrl, "mnuEditUnselectAll", "mnuEditUnselectAll"},
    {Qt::Key_E, Mods::ExactlyCtrl, kShowErrors, kShowErrors},
    {Qt::Key_Delete, Mods::Any, "DeleteObject", kListDelete},
    {Qt::Key_V, Mods::WithCtrl, kPaste, kPaste},
    {Qt::Key_Insert, Mods::WithShift, kPaste, kPaste},
};

bool Matches(Mods rule, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (rule) {
    case Mods::Any: return true;
    case Mods::None: return held == Qt::NoModifier;
    case Mods::ExactlyCtrl: return held == Qt::ControlModifier;
    case Mods::WithShift: return held.testFlag(Qt::ShiftModifier);
    case Mods::WithCtrl: return held.testFlag(Qt::ControlModifier);
    case Mods::WithAlt: return held.testFlag(Qt::AltModifier);
    }
    return false;
}

const KeyRow* RowFor(int key, Qt::KeyboardModifiers modifiers) {
    for (const KeyRow& row : kRows)
        if (row.key == key && Matches(row.mods, modifiers))
            return &row;
    return nullptr;
}
}  // namespace

BrowserKeys::BrowserKeys(Parts parts) : QObject(&parts.window), parts_(std::move(parts)) {
    parts_.tree.installEventFilter(this);
    parts_.list.installEventFilter(this);
}

bool BrowserKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* view = watched == &parts_.tree ? &parts_.tree : watched == &parts_.list ? &parts_.list : nullptr;
    auto& key = static_cast<QKeyEvent&>(*event);
    const KeyRow* row = view ? RowFor(key.key(), key.modifiers()) : nullptr;
    if (!row || !(view == &parts_.tree ? row->tree : row->list))
        return false;
    // The browser keeps its keys from the window's shortcuts.
    if (type == QEvent::ShortcutOverride) {
        key.accept();
        return true;
    }
    return Press(*view, key.key(), key.modifiers());
}

bool BrowserKeys::Press(QAbstractItemView& view, int key, Qt::KeyboardModifiers modifiers) {
    const bool tree = &view == &parts_.tree;
    const KeyRow* row = RowFor(key, modifiers);
    const char* command = row ? (tree ? row->tree : row->list) : nullptr;
    if (!command)
        return false;
    const QString name = QLatin1String(command);
    if (name == QLatin1String(kContextMenu)) {
        parts_.contextMenu(view);
    } else if (name == QLatin1String(kShowErrors)) {
        return parts_.showErrors();
    } else if (name == QLatin1String(kPaste)) {
        parts_.paste(tree);
    } else if (name == QLatin1String(kListDelete)) {
        // A project's objects leave the project; over the whole workspace
        // they leave the workspace. Each only while its command is enabled.
        switch (parts_.window.Front().State()) {
        case 1: parts_.window.RunCommand(QStringLiteral("mnuProjectExcludeFrom")); break;
        case 2: parts_.window.RunCommand(QStringLiteral("mnuFileDeleteFromWorkspace")); break;
        default: break;
        }
    } else {
        parts_.window.RunCommand(name);
    }
    return true;
}
