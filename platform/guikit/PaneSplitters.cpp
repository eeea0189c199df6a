/*
 * Builds nested QSplitters from a PaneSplit by recursion and reads a layout back from them. Each
 * splitter carries the share it was built with as a property, for when its sizes cannot tell it.
 */
#include "guikit/PaneSplitters.h"

#include <QSplitter>

#include <algorithm>

namespace {
constexpr const char* kShare = "zvShare";
}

QWidget* BuildSplitters(const PaneSplit& layout, const std::function<QWidget*(const QString& name)>& pane) {
    if (layout.IsPane()) return pane(layout.name);
    auto* splitter = new QSplitter(layout.orientation);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(BuildSplitters(layout.parts[0], pane));
    splitter->addWidget(BuildSplitters(layout.parts[1], pane));
    splitter->setStretchFactor(0, layout.share);
    splitter->setStretchFactor(1, 1000 - layout.share);
    // Only the ratio matters, as QSplitter fits the sizes to its real extent: a share of 333 gives
    // 3330 and 6670.
    splitter->setSizes({layout.share * 10, (1000 - layout.share) * 10});
    splitter->setProperty(kShare, layout.share);
    return splitter;
}

PaneSplit ReadSplitters(QWidget* root, const std::function<QString(QWidget* pane)>& name) {
    auto* splitter = qobject_cast<QSplitter*>(root);
    if (!splitter) return PaneSplit::Pane(name(root));
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    int share = splitter->property(kShare).isValid() ? splitter->property(kShare).toInt() : 500;
    // Sizes of 300 and 600 give 333; a part of size 0 leaves the stored share.
    if (sizes.value(0) > 0 && sizes.value(1) > 0 && total > 0) share = std::clamp(sizes[0] * 1000 / total, 1, 999);
    return PaneSplit::Split(splitter->orientation(), share, ReadSplitters(splitter->widget(0), name),
                            ReadSplitters(splitter->widget(1), name));
}
