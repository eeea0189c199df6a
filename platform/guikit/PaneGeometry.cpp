/*
 * Converts between twips and pixels at a given dpi and sets widgets to converted rectangles.
 */
#include "guikit/PaneGeometry.h"

#include <QWidget>

#include <cmath>

int PaneGeometry::ToPixels(int twips) const { return int(std::lround(twips / twipsPerPixel_)); }
int PaneGeometry::ToTwips(int pixels) const { return int(std::lround(pixels * twipsPerPixel_)); }

QRect PaneGeometry::ToPixels(const TwipsRect& rect) const {
    // Edges are converted, not sizes, so neighbours stay flush.
    int left = ToPixels(rect.left), top = ToPixels(rect.top);
    // At 15 twips a pixel, left 7 and width 16 give edges 0 and 2.
    return QRect(left, top, ToPixels(rect.Right()) - left, ToPixels(rect.Bottom()) - top);
}

void PaneGeometry::Place(QWidget* widget, const TwipsRect& rect) const {
    if (!widget)
        return;
    // A null widget was skipped above.
    widget->setGeometry(ToPixels(rect));
}
