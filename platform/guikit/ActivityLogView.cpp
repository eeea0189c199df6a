/*
 * Keeps a two-level log in a tree: groups at the top, their entries below. Open starts a group,
 * Add files entries under it until Close gives it its final kind, and with no group open entries
 * go to the top level. Rows are made by NewItem, for live calls and for Load alike, and carry
 * kind, object id and detail as data on the first column. Save and the double click take the id
 * from that data, so a display name never stands in for it.
 */
#include "guikit/ActivityLogView.h"

#include "workspace/WorkspaceFiles.h"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QStyle>
#include <QTextStream>

namespace {
enum Column { kOperationColumn, kObjectColumn, kTextColumn };
enum Role { kKindRole = Qt::UserRole, kObjectIdRole, kDetailRole };

QIcon KindIcon(int kind) {
    QStyle* style = QApplication::style();
    switch (kind) {
    case 0: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case 1: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 2: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case -3: return style->standardIcon(QStyle::SP_DialogCancelButton);
    default: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}

// The backslash goes first; later it would double the ones put in for tabs and line ends. A tab
// comes out as a backslash and a t, so no field can break the tab-split lines of Save.
QString Escape(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

// Reads left to right in one pass, so an escaped backslash followed by t stays a backslash and a
// t, where successive replacements could make a tab of it. A lone backslash at the end is kept.
QString Unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            QChar next = text[++i];
            out += next == QLatin1Char('t') ? QChar('\t') : next == QLatin1Char('n') ? QChar('\n')
                 : next == QLatin1Char('r') ? QChar('\r') : next;
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

ActivityLogView::ActivityLogView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("Log"));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Activity"), QStringLiteral("Object"), QStringLiteral("Message")});
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setStretchLastSection(true);
    // The activity and the object show whole; the message takes the rest.
    header()->setSectionResizeMode(kOperationColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(kObjectColumn, QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        QString id = item->data(kOperationColumn, kObjectIdRole).toString();
        // A detail that is a number names one diagnostic of the object.
        const int errorIndex = item->data(kOperationColumn, kDetailRole).toString().toInt();
        // toInt gives 0 for an empty or non-numeric detail, and a negative number is raised to 0.
        // Rows without an object id, such as the groups made by Open, send nothing.
        if (!id.isEmpty())
            emit showErrors(id, std::max(errorIndex, 0));
    });
}

QTreeWidgetItem* ActivityLogView::NewItem(int kind, const QString& operation, const QString& objectId,
                                          const QString& text, const QString& detail) {
    auto* item = new QTreeWidgetItem;
    item->setText(kOperationColumn, operation);
    item->setIcon(kOperationColumn, KindIcon(kind));
    item->setText(kTextColumn, text);
    item->setToolTip(kTextColumn, detail.isEmpty() ? text : detail);
    item->setData(kOperationColumn, kKindRole, kind);
    item->setData(kOperationColumn, kObjectIdRole, objectId);
    item->setData(kOperationColumn, kDetailRole, detail);
    // The namer runs once, when the row is made: set it before Load or Add, as existing rows keep
    // their text.
    item->setText(kObjectColumn, namer_ && !objectId.isEmpty() ? namer_(objectId) : objectId);
    return item;
}

void ActivityLogView::Open(const std::string& title) {
    // Kind 4 has no case in KindIcon, so the group shows the default icon until Close sets the
    // outcome.
    openGroup_ = NewItem(4, QString::fromStdString(title), {}, {}, {});
    addTopLevelItem(openGroup_);
    openGroup_->setExpanded(true);
    scrollToItem(openGroup_);
}

void ActivityLogView::Add(const std::string& operation, int kind, const std::string& objectId, const std::string& text,
                          const std::string& detail) {
    QTreeWidgetItem* item = NewItem(kind, QString::fromStdString(operation), QString::fromStdString(objectId),
                                    QString::fromStdString(text), QString::fromStdString(detail));
    if (openGroup_) {
        openGroup_->addChild(item);
        openGroup_->setExpanded(true);
    } else {
        addTopLevelItem(item);
    }
    scrollToItem(item);
}

void ActivityLogView::Close(int kind) {
    if (!openGroup_)
        return;
    openGroup_->setIcon(kOperationColumn, KindIcon(kind));
    // The icon is what the user sees, the role is what Save writes, so both change together.
    openGroup_->setData(kOperationColumn, kKindRole, kind);
    openGroup_ = nullptr;
}

bool ActivityLogView::Save(const QString& path, QString& error) const {
    // QSaveFile replaces the old log only in commit, so a failure before that leaves the old one
    // in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    auto write = [&](const QTreeWidgetItem* item, int depth) {
        out << depth << '\t' << item->data(kOperationColumn, kKindRole).toInt();
        // An empty detail still writes its tab, which keeps the line at the six fields Load
        // insists on.
        for (const QString& field : {item->text(kOperationColumn), item->data(kOperationColumn, kObjectIdRole).toString(),
                                     item->text(kTextColumn), item->data(kOperationColumn, kDetailRole).toString()})
            out << '\t' << Escape(field);
        out << '\n';
    };
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = topLevelItem(i);
        write(group, 0);
        for (int c = 0; c < group->childCount(); ++c)
            write(group->child(c), 1);
    }
    // The stream buffers its text; without the flush, commit could finish a file that lacks its
    // end.
    out.flush();
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool ActivityLogView::Load(const QString& path, QString& error) {
    clear();
    // clear() has deleted the items, the open group among them; a pointer left behind would dangle
    // in the next Add.
    openGroup_ = nullptr;
    if (!QFile::exists(path))
        return true;
    const QByteArray bytes = ReadWorkspaceFile(QFileInfo(path).path(), path, kMaxWorkspaceFileBytes, &error);
    if (!error.isEmpty())
        return false;
    QTextStream in(bytes);
    QTreeWidgetItem* group = nullptr;
    for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        bool depthOk = false, kindOk = false;
        // value() gives an empty string for a missing field, so a short line fails the check below
        // instead of reading past the list.
        int depth = fields.value(0).toInt(&depthOk);
        int kind = fields.value(1).toInt(&kindOk);
        if (fields.size() != 6 || !depthOk || !kindOk || depth < 0 || depth > 1 || (depth == 1 && !group)) {
            clear();
            error = QStringLiteral("%1:%2: not a line of the activity log").arg(path).arg(lineNumber);
            return false;
        }
        QTreeWidgetItem* item = NewItem(kind, Unescape(fields[2]), Unescape(fields[3]), Unescape(fields[4]), Unescape(fields[5]));
        if (depth == 0) {
            addTopLevelItem(item);
            // Only the local group is set, so entries added after a load don't end up in a group
            // from the file.
            group = item;
        } else {
            group->addChild(item);
        }
    }
    expandAll();
    return true;
}

// Uses the columns as shown, so an object appears under its name; an empty object or message
// leaves no gap.
QStringList ActivityLogView::Lines() const {
    QStringList lines;
    auto line = [](const QTreeWidgetItem* item, const QString& indent) {
        QStringList parts{item->text(kOperationColumn)};
        for (int column : {kObjectColumn, kTextColumn})
            if (!item->text(column).isEmpty())
                parts.append(item->text(column));
        return indent + parts.join(QLatin1String("  "));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) {
        lines.append(line(topLevelItem(i), {}));
        for (int c = 0; c < topLevelItem(i)->childCount(); ++c)
            lines.append(line(topLevelItem(i)->child(c), QStringLiteral("  ")));
    }
    return lines;
}
