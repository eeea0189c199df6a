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

// The gap between two ranks: wide enough for the widest edge caption, which
// the view draws halfway along its edge, so that no caption covers a box.
double RankGap(const Diagram& diagram) {
    // An estimate of the caption face (a little smaller than the boxes').
    constexpr double kCaptionCharWidth = 5.6, kCaptionPadding = 24, kMinimumGap = 43;
    qsizetype widest = 0;
    for (const Edge& edge : diagram.Edges()) widest = std::max(widest, edge.Caption().size());
    return std::max(kMinimumGap, double(widest) * kCaptionCharWidth + kCaptionPadding);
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
    Set(graph.get(), "ranksep", Number(RankGap(diagram) / kUnitsPerInch));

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
    // Self loops do not move a box and are left out.
    std::vector<std::pair<int, int>> links;
    for (const Edge& edge : diagram.Edges()) {
        const int from = indexOfKey.at(edge.from.toCaseFolded()), to = indexOfKey.at(edge.to.toCaseFolded());
        if (from != to) links.push_back({from, to});
    }
    const std::vector<bool> back = BackEdges(static_cast<int>(nodes.size()), links);
    for (std::size_t e = 0; e < links.size(); ++e) {
        const auto [from, to] = back[e] ? std::pair{links[e].second, links[e].first} : links[e];
        agedge(graph.get(), nodes[static_cast<std::size_t>(from)].second, nodes[static_cast<std::size_t>(to)].second,
               nullptr, 1);
    }

    if (gvLayout(context, graph.get(), "dot") != 0) {
        error = QStringLiteral("the layout engine failed: %1").arg(QString::fromUtf8(aglasterr() ? aglasterr() : ""));
        return false;
    }
    const boxf bounds = GD_bb(graph.get());
    for (auto& [box, node] : nodes) {
        const pointf centre = ND_coord(node);
        box->left = kMargin + centre.x - bounds.LL.x - box->width / 2;
        box->top = kMargin + bounds.UR.y - centre.y - box->height / 2;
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
