/*
 * Answers dialog requests from a queue of expectations. The constructor hooks Answer into the
 * dialog service; Answer compares a request with the front expectation only, applies that
 * expectation's actions to the form through Apply, and returns the prepared answer. A mismatch or
 * a failed action is reported through onUnexpected and gets a default answer. Expectations must
 * therefore be queued in the order in which the dialogs will appear.
 */
#include "DialogAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// The caption is taken by value, so the caller's string keeps its mnemonic marks.
QString Bare(QString caption) { return caption.remove(u'&'); }

const char* KindName(DialogRequest::Kind kind) {
    switch (kind) {
    case DialogRequest::Kind::Message: return "box";
    case DialogRequest::Kind::File: return "file";
    case DialogRequest::Kind::MultiFile: return "files";
    case DialogRequest::Kind::Directory: return "folder";
    case DialogRequest::Kind::Input: return "input";
    case DialogRequest::Kind::Form: return "form";
    }
    return "?";
}

}  // namespace

// Buttons are compared by count and position: {"Yes", "No"} matches "&Yes", "&No" but not "No",
// "Yes", nor a box that also has "Cancel".
bool DialogMatcher::Matches(const DialogRequest& request) const {
    if (!title.isEmpty() && !request.title.contains(title, Qt::CaseInsensitive)) return false;
    if (!text.isEmpty() && !request.text.contains(text, Qt::CaseInsensitive)) return false;
    if (buttons.isEmpty()) return true;
    if (buttons.size() != request.buttons.size()) return false;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (Bare(buttons[i]).compare(Bare(request.buttons[i]), Qt::CaseInsensitive) != 0) return false;
    return true;
}

DialogAnswerer::DialogAnswerer() {
    // The hook captures this, which is why the class cannot be copied and the destructor must
    // clear the hook.
    DialogService::SetHook([this](const DialogRequest& request) { return Answer(request); });
}

DialogAnswerer::~DialogAnswerer() { DialogService::SetHook({}); }

DialogAnswerer& DialogAnswerer::Expect(ExpectedDialog expected) {
    expected_.push_back(std::move(expected));
    return *this;
}

DialogAnswerer& DialogAnswerer::Expect(const DialogMatcher& match, const QString& button) {
    ExpectedDialog expected{match, {}, {}};
    expected.answer.button = button;
    return Expect(std::move(expected));
}

// Puts a request on one line: a message titled Save with the text "Changed.\r\nSave it?" and the
// buttons &Yes and &No becomes: box "Save": Changed. / Save it? [Yes] [No]
QString DialogAnswerer::Describe(const DialogRequest& request) {
    QString text = request.text;
    // The pair "\r\n" is replaced first; otherwise one line end would turn into two separators.
    text.replace("\r\n", "\n").replace(u'\r', u'\n').replace(u'\n', " / ");
    QStringList buttons;
    for (const QString& b : request.buttons) buttons << "[" + Bare(b) + "]";
    QStringList parts{QString("%1 \"%2\":").arg(KindName(request.kind), request.title)};
    if (!text.isEmpty()) parts << text;
    if (!buttons.isEmpty()) parts << buttons.join(u' ');
    return parts.join(u' ');
}

// Key and Shot concern the dialog as a whole and are handled before the lookup, since they name no
// target. For the others the widget's class decides what the action does.
bool DialogAnswerer::Apply(QDialog& dialog, const DialogAction& action, QString& error) {
    if (action.kind == DialogAction::Key) {
        const QKeySequence sequence(action.value);
        if (sequence.isEmpty()) {
            error = "no key " + action.value;
            return false;
        }
        // Only the first combination of a sequence is sent, so "Ctrl+K, Ctrl+C" would press just
        // Ctrl+K.
        const QKeyCombination combination = sequence[0];
        // Keys go to the dialog itself, as its key preview sees them first.
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), action.value.left(1));
        QApplication::sendEvent(&dialog, &press);
        return true;
    }
    if (action.kind == DialogAction::Shot) {
        // A hooked dialog is never shown: give it the size it would open with.
        if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
        if (dialog.grab().save(action.value, "PNG")) return true;
        error = "cannot write " + action.value;
        return false;
    }
    QWidget* widget = dialog.findChild<QWidget*>(action.target);
    if (!widget) {
        error = QString("the dialog \"%1\" has no %2").arg(dialog.windowTitle(), action.target);
        return false;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && action.kind == DialogAction::Type) {
        edit->setText(action.value);
        return true;
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget); box && action.kind == DialogAction::Check) {
        // click() is used because, unlike setChecked, it also emits clicked, as a user's click
        // does. A box already in the wanted state is left alone, as a click would toggle it away.
        // A value other than "on" means off.
        if (box->isChecked() != (action.value == "on")) box->click();
        return true;
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        radio->setChecked(true);
        return true;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        // Items are searched at every depth by the exact text of their first column; among equal
        // texts the first one found is selected.
        const QList<QTreeWidgetItem*> items = tree->findItems(action.value, Qt::MatchExactly | Qt::MatchRecursive);
        if (items.isEmpty()) {
            error = QString("%1 has no item %2").arg(action.target, action.value);
            return false;
        }
        tree->setCurrentItem(items.front());
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int index = combo->findText(action.value);
        if (index < 0) {
            error = QString("%1 has no item %2").arg(action.target, action.value);
            return false;
        }
        combo->setCurrentIndex(index);
        return true;
    }
    error = QString("cannot act on %1 that way").arg(action.target);
    return false;
}

DialogAnswer DialogAnswerer::Answer(const DialogRequest& request) {
    if (onRequest) onRequest(request);
    const QString description = Describe(request);
    // A mismatch leaves the front expectation in the queue, so a later dialog can still meet it.
    if (expected_.empty() || !expected_.front().match.Matches(request)) {
        seen_ << description + " -> UNEXPECTED, closed";
        if (onSeen) onSeen(seen_.back());
        if (onUnexpected) onUnexpected(description);
        return {};
    }
    // The expectation is taken off the queue before its actions run, because an action may open
    // another dialog and so enter Answer again; that call must find the next expectation at the
    // front.
    ExpectedDialog expected = std::move(expected_.front());
    expected_.pop_front();
    for (const DialogAction& action : expected.actions) {
        if (action.kind == DialogAction::Show && request.dialog) {
            if (onShow) onShow(*request.dialog);
            continue;
        }
        QString error;
        // The first action that fails ends the sequence: the remaining ones are skipped and the
        // dialog gets a default answer, although its expectation is already used up.
        if (!request.dialog || !Apply(*request.dialog, action, error)) {
            if (onUnexpected) onUnexpected(description + ": " + (error.isEmpty() ? "no form to act on" : error));
            return {};
        }
    }
    QString answered = expected.answer.button.isEmpty() ? "closed" : "[" + Bare(expected.answer.button) + "]";
    // Values take precedence over the button in the log: the values a.txt and b.txt are logged as
    // "-> a.txt, b.txt".
    if (!expected.answer.values.isEmpty()) answered = expected.answer.values.join(", ");
    seen_ << description + " -> " + answered;
    if (onSeen) onSeen(seen_.back());
    return expected.answer;
}
