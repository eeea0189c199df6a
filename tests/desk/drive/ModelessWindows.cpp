/*
 * Carries out a scripted line on one window found by its title, and renders an editor pane as text
 * lines. ActOnModelessWindow finds the window once, then walks the words from left to right and
 * hands each verb with its operands to Act, which stops the walk at the first failure; what
 * earlier verbs did stays done. DescribePane stands apart from this and only reads the pane it is
 * given.
 */
#include "ModelessWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

namespace {

QWidget* VisibleWindow(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

// Hidden buttons are passed over, and the first match wins. text() returns a copy, so stripping
// '&' leaves the shown caption alone.
QAbstractButton* Button(QWidget& window, const QString& name) {
    for (auto* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->objectName() == name || button->text().remove(u'&') == name)) return button;
    return nullptr;
}

bool Act(QWidget& window, const QString& verb, const QString& target, const QString& value, const QString& work,
         QString& error) {
    if (verb == "shot") {
        if (window.grab().save(QDir(work).absoluteFilePath(target), "PNG")) return true;
        error = "cannot write " + target;
        return false;
    }
    if (verb == "press") {
        QAbstractButton* button = Button(window, target);
        if (!button || !button->isEnabled()) {
            error = "no enabled button " + target;
            return false;
        }
        button->click();
        return true;
    }
    // Null when nothing has that name. The casts below then give null too, so a missing widget,
    // one of the wrong kind and an unknown verb all end in the same error.
    QWidget* widget = window.findChild<QWidget*>(target);
    if (verb == "type") {
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
            combo->setEditText(value);
            return true;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
            return true;
        }
    } else if (verb == "check") {
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // A click toggles the box, so it is made only when the state differs. It also emits
            // clicked(), which setChecked() would not.
            if (box->isChecked() != (value == "on")) box->click();
            return true;
        }
    } else if (verb == "choose") {
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            radio->click();
            return true;
        }
    }
    error = QString("cannot %1 %2").arg(verb, target);
    return false;
}

QString Colour(const QColor& colour) { return colour.name().toUpper(); }

}  // namespace

bool ActOnModelessWindow(const QStringList& words, const QString& work, QString& error) {
    QWidget* window = words.isEmpty() ? nullptr : VisibleWindow(words[0]);
    if (!window) {
        error = "no visible window " + words.value(0);
        return false;
    }
    for (qsizetype i = 1; i < words.size();) {
        const QString verb = words[i];
        // An unknown verb counts as having one operand, so it gets as far as Act, which refuses
        // it.
        const int operands = verb == "type" || verb == "check" ? 2 : 1;
        // With six words, `press` at index 5 gives 5 + 1 >= 6: its operand is missing. At index 4
        // it passes, and i moves on to 6, the end.
        if (i + operands >= words.size()) {
            error = "missing operand of " + verb;
            return false;
        }
        if (!Act(*window, verb, words.value(i + 1), operands == 2 ? words.value(i + 2) : QString(), work, error))
            return false;
        i += 1 + operands;
    }
    return true;
}

QStringList DescribePane(QsciScintilla& pane, const QString& part) {
    if (part == "selection") {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        pane.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        // QScintilla sets all four numbers to -1 when nothing is selected.
        if (lineFrom < 0) return {"selection: (none)"};
        return {QString("selection: %1,%2 - %3,%4 \"%5\"")
                    .arg(lineFrom + 1)
                    .arg(indexFrom + 1)
                    .arg(lineTo + 1)
                    .arg(indexTo + 1)
                    .arg(pane.selectedText())};
    }
    if (part == "text") {
        QStringList lines{"text:"};
        // The line's text is filled in last, so a "%1" inside it is not taken for a placeholder.
        for (int line = 0; line < pane.lines(); ++line)
            lines << QString("  %1 %2").arg(line + 1, 3).arg(pane.text(line).remove(u'\n').remove(u'\r'));
        return lines;
    }
    // Reached for each part name other than the two above.
    QsciLexer* lexer = pane.lexer();
    if (!lexer) return {"colours: (no lexer)"};
    QStringList classes;
    for (int style = 1; style <= 8; ++style) classes << lexer->description(style) + " " + Colour(lexer->color(style));
    const QFont font = lexer->font(1);
    return {"colours: " + classes.join(", "),
            QString("font: %1 pt%2%3").arg(font.pointSize()).arg(font.bold() ? " bold" : "").arg(font.italic() ? " italic" : "")};
}
