#pragma once
// The drawing of a diagram view: boxes (one a repository object, its key
// "ENTITY|Name") and the edges between them on a QGraphicsScene, shown in a
// QGraphicsView. The canvas keeps the order in which the boxes and edges were
// given (the diagram model's keyed order), so everything it reports back is
// in that order. Labels are plain text. The user selects, moves, zooms and
// scrolls; the view hears of it through the signals.
#include "controls/diagramview/Export.h"

#include <QGraphicsView>
#include <QHash>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLineEdit;

namespace diagram {
class Diagram;
}

namespace diagramview {

class BoxItem;
class EdgeItem;

class ZVDIAGRAMVIEW_API DiagramCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit DiagramCanvas(QWidget* parent = nullptr);
    ~DiagramCanvas() override;

    // Shows `model` (which must outlive the canvas or the next Show/Detach);
    // the user's moves and selection are written back into it. `icon` gives
    // an entity's picture (may be empty).
    void Show(diagram::Diagram& model, const std::function<QIcon(const QString& entity)>& icon = {});
    // Shows a drawing that the canvas never changes (pictures for files).
    void ShowReadOnly(const diagram::Diagram& model);
    // Draws the model again after it changed (boxes or edges removed or added).
    void Refresh();
    void Detach();
    diagram::Diagram* Model() const { return editable_; }

    QStringList SelectedKeys() const;
    bool HasSelection() const;
    void SelectKeys(const QStringList& keys);
    void SelectAll();
    void UnselectAll();
    // The focused box ("" when none).
    QString CurrentKey() const { return current_; }
    void SetCurrentKey(const QString& key);

    // Zoom in whole per cent; 100 is the unscaled drawing.
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    void FitToWindow();
    // The drawing's extent in scene units, and the part now visible.
    QRectF DrawingRect() const;
    QRectF VisibleRect() const;
    // Scrolls so that the visible part begins at `topLeft` (scene units).
    void ScrollTo(const QPointF& topLeft);

    // The canvas's own quick search: while it is on, a search field in a
    // strip above the drawing selects the boxes whose text holds what is
    // typed (any letter case) and brings the first into view; Return moves
    // on to the next one, Escape switches the search off.
    bool QuickSearch() const;
    void SetQuickSearch(bool on);
    QLineEdit* QuickSearchField() const { return search_; }

    // Renders the drawing (its scene rectangle: the drawing and a margin)
    // onto `painter` within `target`, without the selection.
    void RenderDrawing(QPainter& painter, const QRectF& target);

signals:
    void selectionChanged();
    // A box was moved by the user.
    void changed();
    void viewChanged();
    // The context menu was asked for at `globalPos` (a right click on a box
    // outside the selection selects that box first).
    void contextMenuRequested(const QPoint& globalPos);
    // The quick search was switched on or off (also by Escape in its field).
    void quickSearchChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class BoxItem;
    void BoxMoved(BoxItem& box);
    static QString SplitEntity(const QString& key);
    void ClearScene();
    void SyncSelection();
    void UpdateSceneRect();
    void SelectItems(const std::vector<BoxItem*>& items);
    void Search(bool next);

    QGraphicsScene scene_;
    const diagram::Diagram* model_ = nullptr;
    diagram::Diagram* editable_ = nullptr;  // null while a drawing is shown read-only
    std::function<QIcon(const QString&)> icon_;
    std::vector<BoxItem*> boxes_;
    QHash<QString, BoxItem*> byKey_;
    std::vector<EdgeItem*> edges_;
    QString current_;
    int zoom_ = 100;
    bool filling_ = false;
    QLineEdit* search_ = nullptr;
    int searchHit_ = 0;  // the match brought into view last
};

}  // namespace diagramview
