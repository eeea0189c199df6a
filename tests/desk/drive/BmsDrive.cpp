/*
 * Prints the active BMS map view as text and compares workspace files with golden files, for
 * scenario scripts. The dump goes from the tool window to its inner view, reads screen, field
 * order and property grid from there, and hands each line to the caller's print callback. The
 * comparison works on files alone and needs no window. Neither keeps state between calls.
 */
#include "BmsDrive.h"

#include "components/ToolWindow.h"
#include "controls/bmsview/BMSEditControl.h"
#include "controls/bmsview/BmsViewControl.h"
#include "controls/bmsview/core/FieldLook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

#include <algorithm>

using bmsview::BMSEditControl;
using bmsview::BmsViewControl;

namespace {

// Null both when no window is active and when the active one hosts some other control, so callers
// need only one test.
BmsViewControl* Canvas(ToolWindow* active) {
    auto* control = active ? qobject_cast<BMSEditControl*>(active->ControlObject()) : nullptr;
    return control ? control->InnerView() : nullptr;
}

// The screen as rows of text: field texts at their cells, the empty cells
// of input fields as "_", the current field's marker as ">".
QStringList ScreenText(const BmsViewControl& canvas) {
    const bms::FieldFile& screen = canvas.Screen();
    // One column more than the screen is wide: Left counts from 1, so it indexes the row directly
    // and column 0 stays free for the marker of a field at Left 1.
    QStringList rows(screen.height, QString(screen.width + 1, u' '));
    for (int number = 1; number <= canvas.MaxField(); ++number) {
        // The row index below has no bounds check of its own and relies on this test.
        if (!screen.Inside(number)) continue;
        const bms::BmsField& field = screen.Field(number);
        const QString caption = bms::FieldCaption(field);
        const QChar pad = field.Attributes & bms::kProtected ? u' ' : u'_';
        QString& row = rows[field.Top - 1];
        // Clips at the row's end: on an 80-wide screen a field at Left 78 with Length 5 fills only
        // columns 78 to 80.
        for (int i = 0; i < field.Length && field.Left + i < row.size(); ++i)
            row[field.Left + i] = i < caption.size() ? caption[i] : pad;
        if (number == canvas.CurrField()) row[field.Left - 1] = u'>';
    }
    for (QString& row : rows) row = "  |" + row + "|";
    return rows;
}

}  // namespace

void DumpBmsView(ToolWindow* active, const DrivePrint& print) {
    BmsViewControl* canvas = Canvas(active);
    if (!canvas) {
        print("! no active map view");
        return;
    }
    const bms::FieldFile& screen = canvas->Screen();
    const int current = canvas->CurrField();
    print(QString("bms \"%1\" %2x%3, %4 fields, current %5 %6, goal column %7")
              .arg(active->Caption())
              .arg(screen.width)
              .arg(screen.height)
              .arg(canvas->MaxField())
              .arg(current)
              .arg(current > 0 ? screen.Field(current).Name : QString())
              .arg(canvas->GoalColumn()));
    QStringList order;
    for (const bms::OrderItem& item : canvas->Order().Items()) order << screen.Field(item.field).Name;
    print("  order: " + order.join(u' '));
    const QTableWidget& grid = canvas->PropertyGrid();
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row) rows << grid.item(row, 0)->text() + "=" + grid.item(row, 1)->text();
    print("  properties: " + rows.join(" | "));
    for (const QString& row : ScreenText(*canvas)) print(row);
}

// False means only that a file could not be read; a difference is printed and still returns true.
bool CompareCommand(const QString& workspaceFolder, const QString& relative, const QString& golden,
                    const DrivePrint& print) {
    QFile actualFile(QDir(workspaceFolder).filePath(relative)), goldenFile(golden);
    if (!actualFile.open(QIODevice::ReadOnly) || !goldenFile.open(QIODevice::ReadOnly)) {
        // The golden file is opened only after the workspace file succeeded, so an open workspace
        // file means the golden one failed.
        print("compare " + relative + ": cannot read " + (actualFile.isOpen() ? QFileInfo(golden).fileName() : relative));
        return false;
    }
    const QList<QByteArray> actual = actualFile.readAll().split('\n'), expected = goldenFile.readAll().split('\n');
    for (qsizetype line = 0; line < std::max(actual.size(), expected.size()); ++line) {
        if (actual.value(line) == expected.value(line)) continue;
        print(QString("compare %1: line %2 differs from %3").arg(relative).arg(line + 1).arg(QFileInfo(golden).fileName()));
        return true;
    }
    print("compare " + relative + ": equal to " + QFileInfo(golden).fileName());
    return true;
}
