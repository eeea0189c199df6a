/*
 * Lets the user choose which method items appear in menus and toolbars, and hides toolbar
 * separators left without a purpose. The choice lives in one settings value, a "|"-joined list of
 * hidden keys. RestoreHiddenMethodItems reads it back onto the items' actions, while the dialog
 * shows the current visibility as check boxes and writes in Apply. Changing an action's visibility
 * does not update the separators here, so RefreshToolbarSeparators has to run afterwards.
 */
#include "frontend/desk/CustomizeMenu.h"

#include "guikit/MethodsMenu.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Menu");
const QString kHiddenKey = QStringLiteral("Hidden");

QString Bare(QString caption) { return caption.remove(QLatin1Char('&')); }
}  // namespace

// Walks the row once and remembers the first separator after a visible button, showing it only
// when another visible button follows. For button, separator, hidden button, separator, button,
// index 1 is noted, index 3 is ignored because one is already waiting, and the last button turns
// index 1 on. A trailing separator stays noted and is never shown. buttonVisible needs an entry
// for each index of isSeparator; entries at separators are not read.
std::vector<bool> SeparatorVisibility(const std::vector<bool>& isSeparator, const std::vector<bool>& buttonVisible) {
    std::vector<bool> shown(isSeparator.size(), false);
    bool seenVisible = false;
    std::size_t noted = shown.size();  // the separator waiting for a visible button
    for (std::size_t i = 0; i < isSeparator.size(); ++i) {
        if (isSeparator[i]) {
            if (seenVisible && noted == shown.size()) noted = i;
        } else if (buttonVisible[i]) {
            if (noted != shown.size()) shown[noted] = true;
            noted = shown.size();
            seenVisible = true;
        }
    }
    return shown;
}

void RefreshToolbarSeparators(QToolBar& toolbar) {
    const QList<QAction*> actions = toolbar.actions();
    std::vector<bool> isSeparator, visible;
    for (QAction* action : actions) {
        isSeparator.push_back(action->isSeparator());
        visible.push_back(action->isVisible());
    }
    // The separators' own visibility is collected but not used in the decision, so repeated calls
    // give the same result.
    const std::vector<bool> shown = SeparatorVisibility(isSeparator, visible);
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (isSeparator[std::size_t(i)]) actions[i]->setVisible(shown[std::size_t(i)]);
}

void RestoreHiddenMethodItems(const std::vector<std::unique_ptr<MethodItem>>& items) {
    // Empty parts are skipped, so a setting that was never stored yields no hidden keys and the
    // items are shown. Since "|" divides the list, a key must not contain it.
    const QStringList hidden = UserSettings::Value(kSection, kHiddenKey).split(u'|', Qt::SkipEmptyParts);
    for (const auto& item : items)
        if (item->qaction) item->qaction->setVisible(!hidden.contains(item->key));
}

CustomizeMenuDialog::CustomizeMenuDialog(const std::vector<std::unique_ptr<MethodItem>>& items, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CustomizeMenuDialog"));
    setWindowTitle(tr("Customize Menu"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Show these commands in the menus and toolbars:"), this));
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    for (const auto& item : items) {
        // Items without an action, separators and items without a caption get no box, so Apply
        // leaves their visibility and stored keys alone.
        if (!item->qaction || item->qaction->isSeparator() || item->caption.isEmpty()) continue;
        auto* box = new QCheckBox(Bare(item->caption), list);
        box->setObjectName(item->key);
        box->setChecked(item->qaction->isVisible());
        listLayout->addWidget(box);
        // Only a raw pointer to the item is kept, so the items must outlive the dialog.
        boxes_.emplace_back(item.get(), box);
    }
    listLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CustomizeMenuDialog::Apply() {
    bool changed = false;
    // Starts from the stored list so that hidden keys without a box here survive. With "a|b|x"
    // stored, a checked, b unchecked and x not in the dialog, the result is "x|b".
    QStringList hidden = UserSettings::Value(kSection, kHiddenKey).split(u'|', Qt::SkipEmptyParts);
    for (auto& [item, box] : boxes_) {
        const bool shown = box->isChecked();
        changed |= item->qaction->isVisible() != shown;
        item->qaction->setVisible(shown);
        // Removing the key first keeps it from being listed twice when the item was already
        // hidden.
        hidden.removeAll(item->key);
        if (!shown) hidden.append(item->key);
    }
    UserSettings::SetValue(kSection, kHiddenKey, hidden.join(u'|'));
    return changed;
}
