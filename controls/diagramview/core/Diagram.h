#pragma once
// The drawing as plain data: boxes and edges in a stable order (the order in
// which they were added; removal keeps the order of the rest), found by key
// without regard to letter case. The canvas shows it, the document format
// stores it, the expansion and the collapse change it. No widgets here.
#include "controls/diagramview/core/Export.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace diagram {

// A colour in the stored encoding: red in the low byte, then green, then
// blue; with the top bit set it names a system colour.
using Colour = std::int32_t;
inline constexpr Colour kWhite = 0x00FFFFFF;
inline constexpr Colour kBlack = 0;
inline constexpr Colour kSystemWindowText = static_cast<Colour>(0x80000008u);
inline constexpr Colour kSystemWindowBackground = static_cast<Colour>(0x80000005u);

// The most boxes and edges a build draws; a relation that would pass it
// stops the expansion with the too-complex message.
inline constexpr int kDiagramLimit = 3000;

// "ENTITY|Name": the key and tag of a box.
ZVDIAGRAMCORE_API QString BoxKey(const QString& entity, const QString& name);
// The two parts of a box key; false when it holds no "|".
ZVDIAGRAMCORE_API bool SplitBoxKey(const QString& key, QString& entity, QString& name);
// Left box key, CR, relation name, CR, right box key.
ZVDIAGRAMCORE_API QString EdgeKey(const QString& leftKey, const QString& relation, const QString& rightKey);

// Document units are pixels at zoom 100.
struct Box {
    QString key{};  // never changed through a found box: the diagram indexes it
    QString text{}, icon{}, toolTip{}, tag{};
    Colour color = kWhite, borderColor = kBlack, textColor = kBlack;
    double left = 0, top = 0, width = 0, height = 0;
    int borderWidth = 1;
    bool shadow = false;
    QString shape = QStringLiteral("rounded");
    bool visible = true;
    bool selected = false;  // the canvas's selection; not stored in documents
};

struct EdgeEnd {
    QString style = QStringLiteral("none");  // "none" or "arrow"
    double attachX = 0, attachY = 0;
    QString text{};  // end 0 carries the relation's caption
};

// An edge runs from the box `from` (its end 0) to the box `to` (end 1);
// both are box keys of the same diagram.
struct Edge {
    QString key{};
    QString from{}, to{};
    Colour color = kBlack;
    QString path{}, tag{};
    bool visible = true;
    EdgeEnd ends[2]{};
    // Where the last automatic placement led the edge round the boxes: the
    // points of cubic Bézier pieces from its start, then the arrow's tip;
    // and its caption's centre. Empty when it was not placed (a loaded
    // file, an edge added since); not stored, as the boxes' places are.
    std::vector<QPointF> route{};
    QPointF captionAt{};
    const QString& Caption() const { return ends[0].text; }
};

// Drawing-wide settings, as the document stores them.
struct DiagramSettings {
    QString dragAction = QStringLiteral("move");
    Colour defaultBoxColor = kWhite;
    Colour backColor = kSystemWindowBackground;
    QString borderStyle = QStringLiteral("none");
    Colour defaultBorderColor = kBlack;
    int defaultBorderWidth = 1;
    QString defaultShape = QStringLiteral("rounded");
    Colour defaultTextColor = kBlack;
    QString edgeStyle = QStringLiteral("straight");
    bool enabled = true;
    QString fontName = QStringLiteral("Arial");
    double fontSize = 8.25;
    int fontCharset = 0;
    bool fontItalic = false, fontBold = false;
    int lineWidth = 1;
    double scaleX = 1, scaleY = 1, pixelsPerX = 1, pixelsPerY = 1;
    double width = 0, height = 0;  // extent of the drawing, set by placement
    QString selectionMode = QStringLiteral("multi");
    int zoom = 100;
};

// One end of an edge at a box: `index` 0 when the edge leaves the box, 1
// when it arrives there.
struct Connector {
    const Edge* edge;
    int index;
    const QString& OtherBox() const { return index == 0 ? edge->to : edge->from; }
};

class ZVDIAGRAMCORE_API Diagram {
public:
    Diagram();
    ~Diagram();
    Diagram(const Diagram&) = delete;
    Diagram& operator=(const Diagram&) = delete;

    DiagramSettings& Settings() { return settings_; }
    const DiagramSettings& Settings() const { return settings_; }

    void Clear();
    int BoxCount() const { return static_cast<int>(boxes_.size()); }
    int EdgeCount() const { return static_cast<int>(edges_.size()); }
    const std::list<Box>& Boxes() const { return boxes_; }
    const std::list<Edge>& Edges() const { return edges_; }
    std::list<Box>& Boxes() { return boxes_; }  // for positions and selection; keys stay
    std::list<Edge>& Edges() { return edges_; }  // for routes; keys and ends stay

    Box* FindBox(const QString& key);
    const Box* FindBox(const QString& key) const;
    Edge* FindEdge(const QString& key);
    const Edge* FindEdge(const QString& key) const;

    // Appends a box; null when its key (letter case ignored) is taken.
    Box* AddBox(Box box);
    // Appends an edge between two boxes of the diagram; null when its key
    // is taken or an end names no box.
    Edge* AddEdge(Edge edge);
    // Removes a box with every edge at it; false when there is none.
    bool RemoveBox(const QString& key);
    bool RemoveEdge(const QString& key);

    // The edge ends at a box, in the order the edges were added.
    std::vector<Connector> Connectors(const QString& boxKey) const;
    // The keys of the selected boxes, in box order.
    QStringList SelectedKeys() const;

private:
    struct Index;
    DiagramSettings settings_;
    std::list<Box> boxes_;
    std::list<Edge> edges_;
    std::unique_ptr<Index> index_;
};

// An ordered list of keys, each at most once (letter case ignored): the
// roots of a build and every key that has been a root.
class ZVDIAGRAMCORE_API KeyList {
public:
    // Appends the key; false when it is there already.
    bool Add(const QString& key);
    bool Remove(const QString& key);
    bool Contains(const QString& key) const;
    void Clear() { keys_.clear(); }
    const QStringList& Keys() const { return keys_; }
    bool IsEmpty() const { return keys_.isEmpty(); }
    int Size() const { return static_cast<int>(keys_.size()); }

private:
    QStringList keys_;
};

}  // namespace diagram
