#include "controls/diagramview/DiagramCanvas.h"

#include "controls/diagramview/core/Diagram.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineF>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace diagramview {

namespace {

constexpr qreal kMargin = 20;
constexpr qreal kArrow = 7;
constexpr int kIconSize = 16;
constexpr int kMinZoom = 5, kMaxZoom = 800;

// A stored colour: red in the low byte; the top bit names a system colour.
QColor ToColor(diagram::Colour colour, const QPalette& palette) {
    if (colour < 0) return (colour & 0xFF) == 8 ? palette.text().color() : palette.base().color();
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace

// A box: a rounded frame, the entity's picture and the object's name as
// plain text. Its place is written back into the model at every move.
class BoxItem : public QGraphicsRectItem {
public:
    BoxItem(DiagramCanvas& canvas, const diagram::Box& box, const QIcon& icon)
        : QGraphicsRectItem(0, 0, box.width, box.height), canvas_(canvas), key_(box.key), text_(box.text),
          icon_(icon), root_(box.borderWidth >= 3) {
        const QPalette palette = canvas.palette();
        fill_ = ToColor(box.color, palette);
        border_ = ToColor(box.borderColor, palette);
        textColour_ = ToColor(box.textColor, palette);
        setPos(box.left, box.top);
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
        setToolTip(box.toolTip);
        setData(0, box.key);
    }
    const QString& Key() const { return key_; }
    const QString& Text() const { return text_; }
    QPointF RightMid() const { return mapToScene(QPointF(rect().right(), rect().center().y())); }
    QPointF LeftMid() const { return mapToScene(QPointF(rect().left(), rect().center().y())); }
    std::vector<EdgeItem*> edges;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const bool selected = isSelected();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(selected ? QColor(0, 90, 200) : border_, root_ ? 3 : 1));
        painter->setBrush(selected ? QColor(220, 234, 252) : fill_);
        painter->drawRoundedRect(rect().adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        qreal left = rect().left() + 6;
        if (!icon_.isNull()) {
            icon_.paint(painter, QRect(int(left), int(rect().center().y() - kIconSize / 2.0), kIconSize, kIconSize));
            left += kIconSize + 4;
        }
        painter->setPen(textColour_);
        const QRectF textRect(left, rect().top(), rect().right() - left - 4, rect().height());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(text_, Qt::ElideRight, int(textRect.width())));
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (change == ItemPositionHasChanged) canvas_.BoxMoved(*this);
        return QGraphicsRectItem::itemChange(change, value);
    }

private:
    DiagramCanvas& canvas_;
    QString key_, text_;
    QIcon icon_;
    QColor fill_, border_, textColour_;
    bool root_;
};

// An edge: along the route the placement gave it, round the boxes, with
// the caption where the placement put it; without one (a loaded file, a
// box moved by hand) a curve from the right side of its box to the left
// side of the other, the caption halfway. An arrow head at the end.
class EdgeItem : public QGraphicsPathItem {
public:
    EdgeItem(const BoxItem& from, const BoxItem& to, const diagram::Edge& edge, const QColor& colour)
        : from_(from), to_(to), route_(edge.route), captionAt_(edge.captionAt) {
        setPen(QPen(colour, 1));
        // Above the boxes, so a caption wider than the gap stays readable.
        setZValue(1);
        if (!edge.Caption().isEmpty()) {
            label_ = new QGraphicsSimpleTextItem(edge.Caption(), this);
            label_->setBrush(QColor(90, 90, 90));
            QFont font = label_->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            label_->setFont(font);
            backing_ = new QGraphicsRectItem(this);
            backing_->setPen(Qt::NoPen);
            backing_->setBrush(QColor(255, 255, 255, 210));
            label_->setParentItem(backing_);
        }
        Update();
    }
    // A box of the edge was moved by hand: the placed route no longer fits.
    void DropRoute() { route_.clear(); }
    void Update() {
        QPainterPath path;
        QPointF tip, towards;
        QPointF caption;
        if (route_.size() >= 5) {
            path.moveTo(route_.front());
            std::size_t i = 1;
            for (; i + 3 < route_.size(); i += 3) path.cubicTo(route_[i], route_[i + 1], route_[i + 2]);
            tip = route_.back();
            const QPointF last = route_[route_.size() - 2];
            path.lineTo(tip);
            towards = tip != last ? last : route_[route_.size() - 3];
            caption = captionAt_.isNull() ? path.pointAtPercent(0.5) : captionAt_;
        } else {
            tip = FallbackCurve(path);
            towards = path.pointAtPercent(0.97);
            caption = path.pointAtPercent(0.5);
        }
        AddArrowHead(path, tip, towards);
        setPath(path);
        if (label_) {
            const QRectF bounds = label_->boundingRect();
            backing_->setRect(bounds);
            const bool placed = route_.size() >= 5 && !captionAt_.isNull();
            backing_->setPos(caption.x() - bounds.width() / 2, caption.y() - (placed ? bounds.height() / 2 : bounds.height()));
        }
    }

private:
    // Returns the tip. A box related to itself gets a loop out of its right
    // side, into the gap before the next column, not over the boxes above.
    QPointF FallbackCurve(QPainterPath& path) const {
        if (&from_ == &to_) {
            const QPointF side = from_.RightMid();
            const qreal half = from_.rect().height() / 4;
            const QPointF out = side - QPointF(0, half), in = side + QPointF(0, half);
            path.moveTo(out);
            path.cubicTo(out + QPointF(40, -2 * half), in + QPointF(40, 2 * half), in);
            return in;
        }
        const QPointF start = from_.RightMid(), end = to_.LeftMid();
        const qreal dx = std::max<qreal>(20, std::abs(end.x() - start.x()) / 2);
        path.moveTo(start);
        path.cubicTo(start + QPointF(dx, 0), end - QPointF(dx, 0), end);
        return end;
    }
    static void AddArrowHead(QPainterPath& path, QPointF tip, QPointF towards) {
        QLineF back(tip, towards);
        if (back.length() < 0.01) back = QLineF(tip, tip - QPointF(1, 0));
        back.setLength(kArrow);
        for (const qreal turn : {-25.0, 25.0}) {
            QLineF wing = back;
            wing.setAngle(back.angle() + turn);
            path.moveTo(tip);
            path.lineTo(wing.p2());
        }
    }

    const BoxItem& from_;
    const BoxItem& to_;
    std::vector<QPointF> route_;
    QPointF captionAt_;
    QGraphicsSimpleTextItem* label_ = nullptr;
    QGraphicsRectItem* backing_ = nullptr;
};

DiagramCanvas::DiagramCanvas(QWidget* parent) : QGraphicsView(parent) {
    setObjectName("dgrDiagram");
    setScene(&scene_);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::RubberBandDrag);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(palette().base());
    setFocusPolicy(Qt::StrongFocus);
    connect(&scene_, &QGraphicsScene::selectionChanged, this, [this] {
        if (filling_) return;
        SyncSelection();
        emit selectionChanged();
    });
    connect(&scene_, &QGraphicsScene::focusItemChanged, this, [this](QGraphicsItem* item) {
        if (item) current_ = item->data(0).toString();
    });
    search_ = new QLineEdit(this);
    search_->setObjectName("QuickSearch");
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(200);
    search_->move(6, 4);
    search_->hide();
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textEdited, this, [this] { Search(false); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { Search(true); });
}

DiagramCanvas::~DiagramCanvas() { ClearScene(); }

void DiagramCanvas::ClearScene() {
    filling_ = true;
    scene_.clear();
    boxes_.clear();
    byKey_.clear();
    edges_.clear();
    filling_ = false;
}

void DiagramCanvas::Detach() {
    ClearScene();
    model_ = nullptr;
    editable_ = nullptr;
    current_.clear();
    UpdateSceneRect();
}

void DiagramCanvas::Show(diagram::Diagram& model, const std::function<QIcon(const QString&)>& icon) {
    model_ = &model;
    editable_ = &model;
    icon_ = icon;
    Refresh();
}

void DiagramCanvas::ShowReadOnly(const diagram::Diagram& model) {
    model_ = &model;
    editable_ = nullptr;
    icon_ = {};
    Refresh();
}

void DiagramCanvas::Refresh() {
    ClearScene();
    if (!model_) return;
    filling_ = true;
    boxes_.reserve(model_->Boxes().size());
    for (const diagram::Box& box : model_->Boxes()) {
        if (!box.visible) continue;
        auto* item = new BoxItem(*this, box, icon_ ? icon_(SplitEntity(box.key)) : QIcon());
        scene_.addItem(item);
        item->setSelected(box.selected);
        boxes_.push_back(item);
        byKey_.insert(box.key.toUpper(), item);
    }
    for (const diagram::Edge& edge : model_->Edges()) {
        BoxItem* from = byKey_.value(edge.from.toUpper());
        BoxItem* to = byKey_.value(edge.to.toUpper());
        if (!edge.visible || !from || !to) continue;
        auto* item = new EdgeItem(*from, *to, edge, ToColor(edge.color, palette()));
        scene_.addItem(item);
        from->edges.push_back(item);
        if (to != from) to->edges.push_back(item);
        edges_.push_back(item);
    }
    if (!byKey_.contains(current_.toUpper())) current_.clear();
    filling_ = false;
    UpdateSceneRect();
    emit selectionChanged();
}

QString DiagramCanvas::SplitEntity(const QString& key) { return key.section(u'|', 0, 0); }

void DiagramCanvas::SyncSelection() {
    if (!editable_) return;
    for (diagram::Box& box : editable_->Boxes()) {
        const BoxItem* item = byKey_.value(box.key.toUpper());
        box.selected = item && item->isSelected();
    }
}

QStringList DiagramCanvas::SelectedKeys() const { return model_ ? model_->SelectedKeys() : QStringList(); }

bool DiagramCanvas::HasSelection() const {
    return std::any_of(boxes_.begin(), boxes_.end(), [](const BoxItem* box) { return box->isSelected(); });
}

void DiagramCanvas::SelectKeys(const QStringList& keys) {
    filling_ = true;
    for (BoxItem* box : boxes_) box->setSelected(keys.contains(box->Key(), Qt::CaseInsensitive));
    filling_ = false;
    SyncSelection();
    emit selectionChanged();
}

void DiagramCanvas::SelectItems(const std::vector<BoxItem*>& items) {
    filling_ = true;
    scene_.clearSelection();
    for (BoxItem* box : items) box->setSelected(true);
    filling_ = false;
    SyncSelection();
    emit selectionChanged();
}

bool DiagramCanvas::QuickSearch() const { return !search_->isHidden(); }

void DiagramCanvas::SetQuickSearch(bool on) {
    if (on == QuickSearch()) return;
    // The field takes a strip above the drawing, so it never hides a box.
    search_->setVisible(on);
    setViewportMargins(0, on ? search_->sizeHint().height() + 8 : 0, 0, 0);
    if (on) {
        search_->raise();
        search_->setFocus();
        search_->selectAll();
    } else {
        setFocus();
    }
    emit quickSearchChanged(on);
}

// The boxes whose text holds the search text, in the drawing's order; the
// first (or, with `next`, the one after the last shown) becomes current.
void DiagramCanvas::Search(bool next) {
    const QString text = search_->text();
    if (text.isEmpty()) return;
    std::vector<BoxItem*> hits;
    for (BoxItem* box : boxes_)
        if (box->Text().contains(text, Qt::CaseInsensitive)) hits.push_back(box);
    searchHit_ = next && !hits.empty() ? (searchHit_ + 1) % int(hits.size()) : 0;
    SelectItems(hits);
    if (hits.empty()) return;
    BoxItem* shown = hits[std::size_t(searchHit_)];
    SetCurrentKey(shown->Key());
    ensureVisible(shown);
}

bool DiagramCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        SetQuickSearch(false);
        return true;
    }
    return QGraphicsView::eventFilter(watched, event);
}

void DiagramCanvas::SelectAll() {
    filling_ = true;
    for (BoxItem* box : boxes_) box->setSelected(true);
    filling_ = false;
    SyncSelection();
    emit selectionChanged();
}

void DiagramCanvas::UnselectAll() {
    filling_ = true;
    for (BoxItem* box : boxes_) box->setSelected(false);
    scene_.setFocusItem(nullptr);
    current_.clear();
    filling_ = false;
    SyncSelection();
    emit selectionChanged();
}

void DiagramCanvas::SetCurrentKey(const QString& key) {
    if (BoxItem* box = byKey_.value(key.toUpper())) {
        scene_.setFocusItem(box);
        current_ = box->Key();
    }
}

void DiagramCanvas::BoxMoved(BoxItem& item) {
    if (!filling_)
        for (EdgeItem* edge : item.edges) edge->DropRoute();
    for (EdgeItem* edge : item.edges) edge->Update();
    if (filling_) return;
    if (diagram::Box* box = editable_ ? editable_->FindBox(item.Key()) : nullptr) {
        box->left = item.pos().x();
        box->top = item.pos().y();
        for (diagram::Edge& edge : editable_->Edges())
            if (edge.from.compare(box->key, Qt::CaseInsensitive) == 0 || edge.to.compare(box->key, Qt::CaseInsensitive) == 0)
                edge.route.clear();
    }
    UpdateSceneRect();
    emit changed();
}

QRectF DiagramCanvas::DrawingRect() const {
    QRectF rect;
    for (const BoxItem* box : boxes_) rect |= box->sceneBoundingRect();
    for (const EdgeItem* edge : edges_) rect |= edge->sceneBoundingRect();
    return rect;
}

void DiagramCanvas::UpdateSceneRect() {
    const QRectF drawing = DrawingRect();
    scene_.setSceneRect(drawing.isNull() ? QRectF(0, 0, 1, 1)
                                         : drawing.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

QRectF DiagramCanvas::VisibleRect() const { return mapToScene(viewport()->rect()).boundingRect(); }

void DiagramCanvas::ScrollTo(const QPointF& topLeft) {
    const QRectF visible = VisibleRect();
    centerOn(topLeft + QPointF(visible.width() / 2, visible.height() / 2));
}

void DiagramCanvas::SetZoom(int percent) {
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    setTransform(QTransform::fromScale(zoom_ / 100.0, zoom_ / 100.0));
    emit viewChanged();
}

void DiagramCanvas::FitToWindow() {
    if (boxes_.empty()) return;
    fitInView(scene_.sceneRect(), Qt::KeepAspectRatio);
    SetZoom(int(std::lround(transform().m11() * 100)));
}

void DiagramCanvas::RenderDrawing(QPainter& painter, const QRectF& target) {
    const QList<QGraphicsItem*> selected = scene_.selectedItems();
    filling_ = true;
    for (QGraphicsItem* item : selected) item->setSelected(false);
    scene_.render(&painter, target, scene_.sceneRect());
    for (QGraphicsItem* item : selected) item->setSelected(true);
    filling_ = false;
}

// A right click acts as a left click first: on a box outside the selection
// it selects that box alone, on empty ground it clears the selection, so
// the menu's commands never reach boxes the user did not click. On a box of
// the selection the whole selection stays. From the keyboard nothing changes.
// The box is looked for under every item at the point: an edge lies above
// the boxes, and a curved edge's shape covers the boxes it bends round.
void DiagramCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        BoxItem* box = nullptr;
        for (QGraphicsItem* item : items(event->pos())) {
            while (item && !dynamic_cast<BoxItem*>(item)) item = item->parentItem();
            if ((box = static_cast<BoxItem*>(item))) break;
        }
        if (!box) {
            if (HasSelection()) SelectItems({});
        } else {
            if (!box->isSelected()) SelectItems({box});
            SetCurrentKey(box->Key());
        }
    }
    emit contextMenuRequested(event->globalPos());
}

// Shift+F10 asks for the pop-up at the pointer with the selection as it
// stands (the system gives no context-menu event for it here); F10 alone
// is left to the view.
void DiagramCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        emit contextMenuRequested(QCursor::pos());
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void DiagramCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;  // the context menu event decides
    QGraphicsView::mousePressEvent(event);
}

void DiagramCanvas::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        SetZoom(zoom_ + (event->angleDelta().y() > 0 ? 10 : -10));
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DiagramCanvas::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    emit viewChanged();
}

}  // namespace diagramview
