#pragma once
// The keys of the repository browsers. Each key runs one command of the
// window (a table row: the key, the modifiers it takes, the command in the
// tree and in the list); a key that matches no row stays with the browser.
// The browsers' shortcuts are taken here before the window's own, so a key
// does the same whatever the menu bar holds.
#include "frontend/desk/Export.h"

#include <QObject>

#include <functional>

class MainWindow;
class QAbstractItemView;
class QKeyEvent;

class ZIVODESK_API BrowserKeys final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        QAbstractItemView& tree;
        QAbstractItemView& list;
        // The browser's pop-up for the selection of `view`, at its current item.
        std::function<void(QAbstractItemView& view)> contextMenu;
        // Show Errors of the selection: true when it opened a window.
        std::function<bool()> showErrors;
        // Paste of the clipboard's object list into the tree (true) or the list.
        std::function<void(bool tree)> paste;
    };
    explicit BrowserKeys(Parts parts);

    // Runs the key's row; false when no row takes it (or Ctrl+E opened nothing).
    bool Press(QAbstractItemView& view, int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Parts parts_;
};
