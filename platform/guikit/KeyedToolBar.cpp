/*
 * Fills the top tool area of a main window with bands of buttons that are found by key. CoolBar
 * finds or makes a band, and AddToolbarButtons turns a list of keys into actions through the
 * caller's lookup and puts them on it. The map from key to action serves the lookup and the
 * duplicate check; the order of the buttons is read back from the widget's own action list.
 */
#include "guikit/KeyedToolBar.h"

#include <QMainWindow>

KeyedToolBar::KeyedToolBar(const QString& key, const QString& caption, QWidget* parent)
    : QToolBar(caption, parent), key_(key) {
    setObjectName(QStringLiteral("tb") + key);
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);
    setIconSize(QSize(20, 20));
}

bool KeyedToolBar::AddButton(const QString& key, QAction* action) {
    if (buttons_.count(key))
        return false;
    buttons_[key] = action;
    addAction(action);
    return true;
}

QAction* KeyedToolBar::Button(const QString& key) const {
    auto found = buttons_.find(key);
    return found == buttons_.end() ? nullptr : found->second;
}

QStringList KeyedToolBar::Keys() const {
    QStringList keys;
    for (QAction* action : actions()) {
        if (action->isSeparator()) {
            keys.append(QStringLiteral("-"));
            continue;
        }
        for (const auto& [key, button] : buttons_)
            if (button == action)
                keys.append(key);
    }
    return keys;
}

void AddToolbarButtons(KeyedToolBar& toolbar, const QStringList& values,
                       const std::function<ToolbarEntry(const QString& key)>& lookup) {
    // Held back until a button really follows: "a", "-", "x", "-", "b", where x has no picture,
    // gives a, one separator, b.
    bool separatorPending = false;
    for (const QString& value : values) {
        if (value == QLatin1String("-")) {
            separatorPending = true;
            continue;
        }
        ToolbarEntry entry = lookup(value);
        if (!entry.action || !entry.hasPicture)
            continue;
        if (separatorPending) {
            toolbar.addSeparator();
            separatorPending = false;
        }
        toolbar.AddButton(value, entry.action);
    }
}

KeyedToolBar& CoolBar::Band(const QString& key, const QString& caption, bool newRow) {
    // Keys match without regard to letter case, and a band that exists is returned as it is:
    // `caption` and `newRow` count only when it is made.
    if (KeyedToolBar* band = Find(key))
        return *band;
    QString title = caption;
    if (!title.isEmpty() && !title.endsWith(QLatin1Char(':')))
        title += QLatin1Char(':');
    auto* band = new KeyedToolBar(key, title, &window_);
    // The break must come before the band is added, as it starts the row for what follows; the
    // first band needs none.
    if (newRow && !bands_.empty())
        window_.addToolBarBreak(Qt::TopToolBarArea);
    window_.addToolBar(Qt::TopToolBarArea, band);
    bands_.push_back(band);
    return *band;
}

KeyedToolBar* CoolBar::Find(const QString& key) const {
    for (KeyedToolBar* band : bands_)
        if (band->Key().compare(key, Qt::CaseInsensitive) == 0)
            return band;
    return nullptr;
}
