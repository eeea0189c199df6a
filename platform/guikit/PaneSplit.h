#pragma once
// A layout of named panes in nested splits of two, and its text: the
// version, ":", then a pane's name or "(" h|v SHARE " " FIRST " " SECOND ")"
// where h splits side by side, v one above the other, and SHARE is the
// first part's share in thousandths, e.g. "1:(h333 Folders (v667 List
// Preview))". Windows keep the text in the user settings and build their
// splitters from it.
#include "guikit/Export.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct GUIKIT_API PaneSplit {
    static constexpr int kVersion = 1;

    QString name;                 // a pane; empty for a split
    Qt::Orientation orientation = Qt::Horizontal;
    int share = 500;              // the first part's thousandths, 1 to 999
    std::vector<PaneSplit> parts;  // a split's two parts; none for a pane

    static PaneSplit Pane(const QString& name) { return {name, Qt::Horizontal, 500, {}}; }
    static PaneSplit Split(Qt::Orientation orientation, int share, PaneSplit first, PaneSplit second);
    bool IsPane() const { return parts.empty(); }
    QStringList PaneNames() const;  // in order
    bool operator==(const PaneSplit&) const = default;
};

GUIKIT_API QString WritePaneSplit(const PaneSplit& layout);
// The layout of a text of this version whose panes are exactly `panes`
// (each once, in any order); nullopt with `error` saying why otherwise (an
// older or newer version, a malformed text, other panes).
GUIKIT_API std::optional<PaneSplit> ReadPaneSplit(const QString& text, const QStringList& panes, QString& error);
