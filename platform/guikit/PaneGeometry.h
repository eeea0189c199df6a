#pragma once
// The one adapter between the pane layout in twips and widgets in pixels.
#include "guikit/Export.h"
#include "guikit/PaneLayout.h"

#include <QRect>

class QWidget;

class GUIKIT_API PaneGeometry {
public:
    // 1440 twips an inch: 15 a pixel at 96 dpi.
    explicit PaneGeometry(double logicalDpi = 96.0) : twipsPerPixel_(1440.0 / logicalDpi) {}
    int ToPixels(int twips) const;
    int ToTwips(int pixels) const;
    QRect ToPixels(const TwipsRect& rect) const;
    // Places the widget at the rectangle (relative to its parent) and hides
    // it when the rectangle is empty.
    void Place(QWidget* widget, const TwipsRect& rect) const;

private:
    double twipsPerPixel_;
};
