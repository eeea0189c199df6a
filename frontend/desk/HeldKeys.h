#pragma once
// The keys held down at this moment, as the application's key presses and
// releases tell them: the toolkit can say which modifiers are down but not
// whether a letter key is. A key released while the application was not
// active is not seen, so leaving the application forgets every key.
#include "frontend/desk/Export.h"

#include <QObject>

#include <initializer_list>
#include <set>

class ZIVODESK_API HeldKeys final : public QObject {
    Q_OBJECT
public:
    // Watches the whole application while it lives. Filters installed on
    // the application later see the keys first and may take them.
    explicit HeldKeys(QObject* parent = nullptr);
    // True when every one of `keys` (Qt::Key values) is down.
    bool AllHeld(std::initializer_list<int> keys) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::set<int> held_;
};
