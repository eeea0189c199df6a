#pragma once
// The screen area of the map canvas: a grid of character cells on the
// screen's near-black background, every field drawn at its row and column
// in its colours and highlight, the current field framed and marked by a red triangle one
// cell to its left. A click on a field reports it.
#include "controls/bmsview/Export.h"
#include "controls/bmsview/core/FieldFile.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace bmsview {

class ZVBMSEDIT_API ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget* parent = nullptr);

    // The screen to draw; the view keeps the pointer (the canvas owns it).
    void SetScreen(const bms::FieldFile* screen);
    void SetCurrentField(int field);
    int CurrentField() const { return current_; }

    QSize CellSize() const { return cell_; }
    // Field `field`'s rectangle in pixels; empty when there is no such field
    // or it lies outside the screen.
    QRect FieldRect(int field) const;
    // The topmost field under `point`; 0 when none.
    int FieldAt(const QPoint& point) const;

signals:
    void fieldClicked(int field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect CellsToPixels(int x, int y, int width, int height) const;
    void DrawField(QPainter& painter, int field) const;
    void DrawUnderline(QPainter& painter, const QRect& field, const QColor& colour) const;
    void DrawCurrentMark(QPainter& painter) const;

    const bms::FieldFile* screen_ = nullptr;
    int current_ = 0;
    QFont font_;
    QFont italicFont_;  // blinking fields
    QSize cell_;
};

}  // namespace bmsview
