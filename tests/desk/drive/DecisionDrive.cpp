/*
 * Drives the decision editor's window from scenario commands and prints what it shows. The command
 * finds the current window itself, takes the first argument as the verb and the rest as its value,
 * and with no verb dumps the whole editor. Actions go through the window's own widgets and menu
 * actions, so the editor reacts through its own handlers. The boolean result tells the scenario
 * whether the command could be carried out.
 */
#include "DecisionDrive.h"

#include "controls/decisioneditor/DecisionWindow.h"
#include "controls/decisioneditor/DockSplitter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using decisioneditor::DecisionWindow;

namespace {

QString Cells(const QTreeWidgetItem* item, int columns) {
    QStringList cells;
    for (int c = 0; c < columns; ++c) cells << item->text(c);
    return cells.join(" | ");
}

void Dump(DecisionWindow& window, const DrivePrint& print) {
    print("editor \"" + window.windowTitle() + "\"");
    QStringList types;
    for (int i = 0; i < window.DecisionTypeCombo()->count(); ++i)
        types << (i == window.DecisionTypeCombo()->currentIndex() ? "*" : "") + window.DecisionTypeCombo()->itemText(i).trimmed();
    print("  types: " + types.join(", "));
    // Hidden panes are left out, so the dump also shows which panes are open.
    for (const char* pane : {"Decisions", "Objects", "Source", "Log"})
        if (window.Splitter()->PaneVisible(pane))
            print(QString("  pane %1 \"%2\"").arg(pane, window.Splitter()->Pane(pane)->Caption()));
    QTreeWidget* decisions = window.DecisionList();
    // A shown column narrower than its header's text cuts the header.
    QStringList cut;
    // Hidden and zero-width columns are passed over, since they show no header that could be cut.
    for (int c = 0; c < decisions->columnCount(); ++c)
        if (!decisions->isColumnHidden(c) && decisions->columnWidth(c) > 0 &&
            decisions->columnWidth(c) < decisions->header()->sectionSizeHint(c))
            cut << decisions->headerItem()->text(c);
    if (!cut.isEmpty()) print("  headers cut: " + cut.join(", "));
    // Rows are numbered from 1, the same numbers that the select verb takes; "*" marks a selected
    // row.
    for (int i = 0; i < decisions->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = decisions->topLevelItem(i);
        print(QString("  decision %1%2: %3").arg(i + 1).arg(row->isSelected() ? "*" : "").arg(Cells(row, decisions->columnCount())));
    }
    QTreeWidget* targets = window.TargetList();
    for (int i = 0; i < targets->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = targets->topLevelItem(i);
        print(QString("  target [%1] %2").arg(row->checkState(0) == Qt::Checked ? "x" : " ", row->text(0)));
    }
    print(QString("  undo all %1").arg(window.Command("mnuEditUndoAll")->isEnabled() ? "offered" : "not offered"));
}

// Finds the first target whose first column equals the name exactly, case included; null when
// there is none.
QTreeWidgetItem* Target(DecisionWindow& window, const QString& name) {
    for (int i = 0; i < window.TargetList()->topLevelItemCount(); ++i)
        if (window.TargetList()->topLevelItem(i)->text(0) == name) return window.TargetList()->topLevelItem(i);
    return nullptr;
}

}  // namespace

bool DecisionCommand(const QStringList& args, const QString& work, const DrivePrint& print) {
    DecisionWindow* window = DecisionWindow::Current();
    const QString verb = args.value(0);
    // Dumping without an editor is a valid result, so a scenario can show that the window has
    // gone; any verb without a window fails below.
    if (!window && verb.isEmpty()) {
        print("no decision editor");  // closed, as its workspace was
        return true;
    }
    if (!window) {
        print("! no decision editor is open");
        return false;
    }
    // Joins the remaining words again with single spaces, so type texts and target names may
    // contain spaces without quoting.
    const QString value = args.mid(1).join(' ');
    if (verb.isEmpty()) {
        Dump(*window, print);
        return true;
    }
    if (verb == "source") {
        // The source pane's text as it shows, line by line, the decision's
        // line marked "*", under the bar that names the decision.
        print("  \"" + window->SourceBar() + "\"");
        const QList<QTextEdit::ExtraSelection> marks = window->SourceView()->extraSelections();
        // The first extra selection stands for the decision's line. Block numbers count from 0
        // like the loop index, and -1 matches no line.
        const int marked = marks.isEmpty() ? -1 : marks.front().cursor.blockNumber();
        QStringList lines = window->SourceView()->toPlainText().split(u'\n');
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the last line's end
        for (int i = 0; i < lines.size(); ++i)
            print(QString("  %1%2| %3").arg(i + 1, 3).arg(i == marked ? "*" : " ").arg(lines[i]));
        return true;
    }
    if (verb == "log") {
        // The editor's own activity log, a row a line, its entries indented.
        const auto* log = window->findChild<QTreeWidget*>("Log");
        if (!log) return false;
        // The iterator visits a parent before its children, which keeps entries under their
        // heading. It takes only a non-const tree, hence the cast; nothing is changed through it.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(log)); *it; ++it) {
            QStringList cells;
            for (int column = 0; column < log->columnCount(); ++column) cells << (*it)->text(column);
            print(QString((*it)->parent() ? "    " : "  ") + cells.join(" | "));
        }
        return true;
    }
    if (verb == "type") {
        window->ChooseDecisionType(value);
        // Success is judged by what the combo shows afterwards, so a text that was not taken up
        // fails. Both sides are trimmed because item texts may carry padding.
        return window->DecisionTypeCombo()->currentText().trimmed() == value.trimmed();
    }
    if (verb == "select") {
        // Text that is no number converts to 0 and asks for row -1, which gives null like a number
        // past the end.
        QTreeWidgetItem* row = window->DecisionList()->topLevelItem(value.toInt() - 1);
        if (!row) return false;
        window->DecisionList()->clearSelection();
        row->setSelected(true);
        window->DecisionList()->setCurrentItem(row);
        // Called last, so that the editor finds the row already both selected and current.
        window->SelectDecision();
        return true;
    }
    if (verb == "check" || verb == "uncheck") {
        QTreeWidgetItem* row = Target(*window, value);
        if (!row) return false;
        row->setCheckState(0, verb == "check" ? Qt::Checked : Qt::Unchecked);  // as a click on its box
        // A box that already had the wanted state counts as success too.
        return true;
    }
    if (verb == "command") {
        QAction* command = window->Command(value);
        // An unknown name and a disabled command give the same message and fail the step.
        if (!command || !command->isEnabled()) {
            print("! " + value + " is not offered");
            return false;
        }
        command->trigger();
        return true;
    }
    // A relative file name lands in the work folder; a failed save fails the command.
    if (verb == "shot") return window->grab().save(QDir(work).absoluteFilePath(value), "PNG");
    return false;
}
