/*
 * Takes destination paths apart and keeps the one table of writable file types, from which both
 * the dialog filter and the extension check are made, so that a type added there reaches both.
 */
#include "controls/diagramview/DiagramFiles.h"

#include <QFileInfo>

namespace diagramview {
namespace {

struct FileType {
    const char* text;
    const char* extension;
};
constexpr FileType kFileTypes[] = {
    {"Diagram", kDiagramExtension},
    {"SVG Picture", "svg"},
    {"PNG Picture", "png"},
    {"PDF Document", "pdf"},
};

}  // namespace

Destination SplitDestination(const QString& path) {
    const QFileInfo info(path);
    Destination destination;
    destination.folder = info.path();
    QString name = info.fileName();
    const QString diagram = QLatin1Char('.') + QLatin1String(kDiagramExtension);
    if (name.endsWith(diagram, Qt::CaseInsensitive)) {
        // For "BANK.dgm.xml" the suffix with its dot has 8 characters, so the last 7 give
        // "dgm.xml" and the first 4 "BANK"; the path's own letter case is kept.
        destination.extension = name.right(diagram.size() - 1);
        destination.baseName = name.left(name.size() - diagram.size());
        return destination;
    }
    // Only the last dot counts here: "a.b.svg" gives "a.b" and "svg".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        destination.baseName = name;
        return destination;
    }
    destination.baseName = name.left(dot);
    destination.extension = name.mid(dot + 1);
    return destination;
}

QString DiagramFileFilter() {
    QStringList entries;
    for (const FileType& type : kFileTypes)
        entries << QStringLiteral("%1 (*.%2)|*.%2").arg(QLatin1String(type.text), QLatin1String(type.extension));
    return entries.join(u'|');
}

bool KnownExtension(const QString& extension) {
    for (const FileType& type : kFileTypes)
        if (extension.compare(QLatin1String(type.extension), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace diagramview
