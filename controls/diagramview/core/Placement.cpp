#include "controls/diagramview/core/Placement.h"

#include "controls/diagramview/core/Expansion.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The dot layout plugin, linked in: Graphviz then needs neither its plugin
// configuration file nor to find the plugin at run time.
extern "C" gvplugin_library_t gvplugin_dot_layout_LTX_library;

namespace diagram {

namespace {

// A box of 72 document units is one inch to Graphviz.
constexpr double kUnitsPerInch = 72;
constexpr double kMargin = 20;

const lt_symlist_t kBuiltins[] = {
    {"gvplugin_dot_layout_LTX_library", &gvplugin_dot_layout_LTX_library},
    {nullptr, nullptr},
};

// One layout context for the process: a context allocates on creation what
// freeing it does not give back, so it is made once and kept. Layouts take
// turns on it.
GVC_t* LayoutContext(std::unique_lock<std::mutex>& turn) {
    static std::mutex mutex;
    static GVC_t* const context = gvContextPlugins(kBuiltins, 0);
    turn = std::unique_lock<std::mutex>(mutex);
    return context;
}

struct GraphDeleter {
    void operator()(Agraph_t* graph) const { agclose(graph); }
};

void Set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

std::string Number(double value) { return std::to_string(value); }

// The edges (by index, as pairs of box indexes) that close a cycle, found by
// a depth-first walk in box order. Laid out turned round, they leave dot a
// graph without cycles: dot's own cycle breaking leaks what it allocates.
std::vector<bool> BackEdges(int boxes, const std::vector<std::pair<int, int>>& edges) {
    std::vector<std::vector<int>> out(static_cast<std::size_t>(boxes));
    for (std::size_t e = 0; e < edges.size(); ++e) out[static_cast<std::size_t>(edges[e].first)].push_back(static_cast<int>(e));
    enum : char { kUnseen, kOnPath, kDone };
    std::vector<char> state(static_cast<std::size_t>(boxes), kUnseen);
    std::vector<bool> back(edges.size(), false);
    std::vector<std::pair<int, std::size_t>> path;  // box, next outgoing edge
    for (int root = 0; root < boxes; ++root) {
        if (state[static_cast<std::size_t>(root)] != kUnseen) continue;
        state[static_cast<std::size_t>(root)] = kOnPath;
        path.push_back({root, 0});
        while (!path.empty()) {
            auto& [box, next] = path.back();
            const std::vector<int>& leaving = out[static_cast<std::size_t>(box)];
            if (next == leaving.size()) {
                state[static_cast<std::size_t>(box)] = kDone;
                path.pop_back();
                continue;
            }
            const int edge = leaving[next++];
            const int to = edges[static_cast<std::size_t>(edge)].second;
            if (state[static_cast<std::size_t>(to)] == kOnPath) {
                back[static_cast<std::size_t>(edge)] = true;
            } else if (state[static_cast<std::size_t>(to)] == kUnseen) {
                state[static_cast<std::size_t>(to)] = kOnPath;
                path.push_back({to, 0});
            }
        }
    }
    return back;
}

// The placed points in document units: Graphviz counts y upwards from the
// bottom of its bounding box.
struct PointMapper {
    boxf bounds;
    QPointF operator()(pointf point) const {
        return {kMargin + point.x - bounds.LL.x, kMargin + bounds.UR.y - point.y};
    }
};

// The route of an edge as Graphviz drew it: its first Bézier piece and
// the arrow's tip. An edge laid out turned round (`reversed`, drawn with
// dir=back) is read backwards, its tip at Graphviz's start.
std::vector<QPointF> RouteOf(Agedge_t* edge, bool reversed, const PointMapper& map) {
    const splines* drawn = ED_spl(edge);
    if (!drawn || drawn->size == 0 || drawn->list[0].size < 4) return {};
    const bezier& piece = drawn->list[0];
    std::vector<QPointF> route;
    route.reserve(std::size_t(piece.size) + 1);
    for (int i = 0; i < piece.size; ++i) route.push_back(map(piece.list[i]));
    if (reversed) std::reverse(route.begin(), route.end());
    const bool tipped = reversed ? piece.sflag : piece.eflag;
    const QPointF tip = tipped ? map(reversed ? piece.sp : piece.ep) : route.back();
    route.push_back(tip);
    return route;
}

}  // namespace

bool AutoPlace(Diagram& diagram, QString& error) {
    if (diagram.BoxCount() == 0) return true;
    std::unique_lock<std::mutex> turn;
    GVC_t* const context = LayoutContext(turn);
    agseterr(AGMAX);  // reported through the result, not on the terminal
    if (!context) {
        error = QStringLiteral("the layout engine could not start");
        return false;
    }
    std::unique_ptr<Agraph_t, GraphDeleter> graph(agopen(const_cast<char*>("diagram"), Agdirected, nullptr));
    Set(graph.get(), "rankdir", "LR");
    Set(graph.get(), "nodesep", Number(0.25));
    Set(graph.get(), "ranksep", Number(0.3));
    // Edges go round the boxes, and each caption gets a place of its own
    // (dot ranks captions like boxes), so none covers a box or another.
    Set(graph.get(), "splines", "true");
    Set(graph.get(), "forcelabels", "true");

    std::vector<std::pair<Box*, Agnode_t*>> nodes;
    std::unordered_map<QString, int> indexOfKey;
    for (Box& box : diagram.Boxes()) {
        if (box.width <= 0 || box.height <= 0) SizeBoxForText(box);
        std::string name = "n" + std::to_string(nodes.size());
        Agnode_t* node = agnode(graph.get(), name.data(), 1);
        Set(node, "shape", "box");
        Set(node, "fixedsize", "true");
        Set(node, "label", "");
        Set(node, "width", Number(box.width / kUnitsPerInch));
        Set(node, "height", Number(box.height / kUnitsPerInch));
        indexOfKey.emplace(box.key.toCaseFolded(), static_cast<int>(nodes.size()));
        nodes.push_back({&box, node});
    }
    std::vector<std::pair<int, int>> links;
    for (const Edge& edge : diagram.Edges())
        links.push_back({indexOfKey.at(edge.from.toCaseFolded()), indexOfKey.at(edge.to.toCaseFolded())});
    const std::vector<bool> back = BackEdges(static_cast<int>(nodes.size()), links);
    std::vector<Agedge_t*> placed;
    placed.reserve(links.size());
    std::size_t e = 0;
    for (const Edge& edge : diagram.Edges()) {
        const auto [from, to] = back[e] ? std::pair{links[e].second, links[e].first} : links[e];
        Agedge_t* laid = agedge(graph.get(), nodes[static_cast<std::size_t>(from)].second,
                                nodes[static_cast<std::size_t>(to)].second, nullptr, 1);
        if (back[e]) Set(laid, "dir", "back");
        if (!edge.Caption().isEmpty()) {
            // An estimate of the caption face the view draws (a little smaller than the boxes').
            Set(laid, "label", edge.Caption().toStdString());
            Set(laid, "fontname", "Helvetica");
            Set(laid, "fontsize", Number(8));
        }
        placed.push_back(laid);
        ++e;
    }

    if (gvLayout(context, graph.get(), "dot") != 0) {
        error = QStringLiteral("the layout engine failed: %1").arg(QString::fromUtf8(aglasterr() ? aglasterr() : ""));
        return false;
    }
    const boxf bounds = GD_bb(graph.get());
    const PointMapper map{bounds};
    for (auto& [box, node] : nodes) {
        const QPointF centre = map(ND_coord(node));
        box->left = centre.x() - box->width / 2;
        box->top = centre.y() - box->height / 2;
    }
    e = 0;
    for (Edge& edge : diagram.Edges()) {
        edge.route = RouteOf(placed[e], back[e], map);
        const textlabel_t* caption = ED_label(placed[e]);
        edge.captionAt = caption && caption->set ? map(caption->pos) : QPointF();
        ++e;
    }
    diagram.Settings().width = bounds.UR.x - bounds.LL.x + 2 * kMargin;
    diagram.Settings().height = bounds.UR.y - bounds.LL.y + 2 * kMargin;
    gvFreeLayout(context, graph.get());
    return true;
}

bool LayoutEngineWorks(QString& error) {
    Diagram probe;
    probe.AddBox(Box{.key = QStringLiteral("A|a"), .text = QStringLiteral("a")});
    probe.AddBox(Box{.key = QStringLiteral("A|b"), .text = QStringLiteral("b")});
    Edge edge;
    edge.key = EdgeKey(QStringLiteral("A|a"), QStringLiteral("r"), QStringLiteral("A|b"));
    edge.from = QStringLiteral("A|a");
    edge.to = QStringLiteral("A|b");
    probe.AddEdge(edge);
    if (!AutoPlace(probe, error)) return false;
    const Box* a = probe.FindBox(QStringLiteral("A|a"));
    const Box* b = probe.FindBox(QStringLiteral("A|b"));
    if (a->left + a->width > b->left) {
        error = QStringLiteral("the layout engine did not rank left to right");
        return false;
    }
    return true;
}

}  // namespace diagram
