#pragma once
// What the driver does with the workbench's modeless windows (the Find and
// Replace dialog) and what it tells of the active edit pane.
#include <QString>
#include <QStringList>

class QsciScintilla;

// Acts on the visible window titled `words[0]`, in the order written:
//   type NAME TEXT        the text of a field or an editable combo box
//   check NAME on|off     a check box
//   choose NAME           a radio button
//   press NAME            a button, by object name or caption ('&' ignored)
//   shot FILE             a PNG of the window (FILE relative to `work`)
// False with `error` when the window or a target is missing.
bool ActOnModelessWindow(const QStringList& words, const QString& work, QString& error);

// "selection": the selection's ends (line and column from 1) and its text;
// "text": the lines of the pane;
// "colours": the colour of each text class and the font's size and style.
QStringList DescribePane(QsciScintilla& pane, const QString& part);
