#pragma once
// Toolbars whose buttons are found by key, and the bands of the window's
// tool area ("Workspace", "Inventory", "Project", "Tool", ...) found by key.
#include "guikit/Export.h"

#include <QToolBar>

#include <functional>
#include <map>

class QMainWindow;

class GUIKIT_API KeyedToolBar : public QToolBar {
    Q_OBJECT
public:
    KeyedToolBar(const QString& key, const QString& caption, QWidget* parent = nullptr);
    const QString& Key() const { return key_; }
    // False when the key is on this toolbar already (the first stays).
    bool AddButton(const QString& key, QAction* action);
    QAction* Button(const QString& key) const;
    QStringList Keys() const;  // in order, "-" for separators

private:
    QString key_;
    std::map<QString, QAction*> buttons_;
};

// What a toolbar entry of a description refers to.
struct ToolbarEntry {
    QAction* action = nullptr;
    bool hasPicture = false;
};

// Appends the described buttons: "-" notes a separator that is added before
// the next button that is added (so leading, repeated and trailing ones
// collapse); an entry without a picture adds nothing; `lookup` gives null
// for an unknown key.
GUIKIT_API void AddToolbarButtons(KeyedToolBar& toolbar, const QStringList& values,
                                  const std::function<ToolbarEntry(const QString& key)>& lookup);

// The bands of a main window's tool area, by key, in the order added.
class GUIKIT_API CoolBar {
public:
    explicit CoolBar(QMainWindow& window) : window_(window) {}
    // The band with this key, made at the end (on a new row when asked)
    // when there is none.
    KeyedToolBar& Band(const QString& key, const QString& caption, bool newRow = false);
    KeyedToolBar* Find(const QString& key) const;
    const std::vector<KeyedToolBar*>& Bands() const { return bands_; }

private:
    QMainWindow& window_;
    std::vector<KeyedToolBar*> bands_;
};
