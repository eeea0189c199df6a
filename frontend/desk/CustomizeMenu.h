#pragma once
// Tools > Customize Menu: which method items the menus (and with them the
// toolbars, whose buttons are the same actions) show. The choice is the
// user's, kept in the settings ("Menu", "Hidden": the keys of the hidden
// items). After a change the toolbars show a separator only between two
// visible buttons.
#include "frontend/desk/Export.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QToolBar;
struct MethodItem;

// Which separators of a row of buttons show: one for a run of them, and
// only between two visible buttons (never leading or trailing).
ZIVODESK_API std::vector<bool> SeparatorVisibility(const std::vector<bool>& isSeparator,
                                                   const std::vector<bool>& buttonVisible);
// Applies that to a toolbar's separators.
ZIVODESK_API void RefreshToolbarSeparators(QToolBar& toolbar);

// The stored choice applied to the items at start.
ZIVODESK_API void RestoreHiddenMethodItems(const std::vector<std::unique_ptr<MethodItem>>& items);

// The dialog: one check box per method item (object name: the item's key),
// checked while the item is shown.
class ZIVODESK_API CustomizeMenuDialog final : public QDialog {
    Q_OBJECT
public:
    CustomizeMenuDialog(const std::vector<std::unique_ptr<MethodItem>>& items, QWidget* parent = nullptr);
    // Shows and hides the items as checked and stores the choice; true when
    // an item changed.
    bool Apply();

private:
    std::vector<std::pair<MethodItem*, QCheckBox*>> boxes_;
};
