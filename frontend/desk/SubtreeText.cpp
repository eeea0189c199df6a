/*
 * Turns the expanded part of a tree view into lines of text and writes such lines to a file.
 * SubtreeLines starts with the node's own text and lets WriteChildren descend through column 0,
 * each level handing its children a longer prefix.
 */
#include "frontend/desk/SubtreeText.h"

#include <QSaveFile>
#include <QTreeView>

namespace {
const QString kTee = QStringLiteral("\u251C"), kCorner = QStringLiteral("\u2514"), kHorizontal = QStringLiteral("\u2500"),
              kVertical = QStringLiteral("\u2502"), kPad = QStringLiteral(" "), kPlus = QStringLiteral("+");

// With A expanded over B, and C after A, the lines are "├─A", "│ └─B" and "└─C": the vertical bar
// continues only below a node that has a later sibling.
void WriteChildren(const QTreeView& view, const QModelIndex& parent, const QString& prefix, QStringList& lines) {
    const QAbstractItemModel& model = *view.model();
    const int count = model.rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        const bool last = row + 1 == count;
        const bool collapsed = !view.isExpanded(child);
        // A leaf also counts as not expanded, so hasChildren decides whether the plus is due.
        const QString mark = model.hasChildren(child) && collapsed ? kPlus + kHorizontal
                             : last                               ? kCorner + kHorizontal
                                                                  : kTee + kHorizontal;
        lines << prefix + mark + child.data().toString();
        if (!collapsed) WriteChildren(view, child, prefix + (last ? kPad + kPad : kVertical + kPad), lines);
    }
}
}  // namespace

QStringList SubtreeLines(const QTreeView& view, const QModelIndex& node) {
    if (!node.isValid() || !view.model()) return {};
    QStringList lines{node.data().toString()};
    if (view.isExpanded(node)) WriteChildren(view, node, {}, lines);
    return lines;
}

bool WriteSubtreeFile(const QString& path, const QStringList& lines, QString& error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an existing file as it was. commit also reports earlier write errors, which is why
    // the single writes are not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    for (const QString& line : lines) file.write((line + QStringLiteral("\r\n")).toUtf8());
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
