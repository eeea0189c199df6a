#include "controls/diagramview/core/Placement.h"

#include "controls/diagramview/core/Expansion.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <memory>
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

struct ContextDeleter {
    void operator()(GVC_t* context) const { gvFreeContext(context); }
};
struct GraphDeleter {
    void operator()(Agraph_t* graph) const { agclose(graph); }
};

void Set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

std::string Number(double value) { return std::to_string(value); }

}  // namespace

bool AutoPlace(Diagram& diagram, QString& error) {
    if (diagram.BoxCount() == 0) return true;
    agseterr(AGMAX);  // reported through the result, not on the terminal
    std::unique_ptr<GVC_t, ContextDeleter> context(gvContextPlugins(kBuiltins, 0));
    if (!context) {
        error = QStringLiteral("the layout engine could not start");
        return false;
    }
    std::unique_ptr<Agraph_t, GraphDeleter> graph(agopen(const_cast<char*>("diagram"), Agdirected, nullptr));
    Set(graph.get(), "rankdir", "LR");
    Set(graph.get(), "nodesep", Number(0.25));
    Set(graph.get(), "ranksep", Number(0.6));

    std::unordered_map<Box*, Agnode_t*> nodes;
    std::unordered_map<QString, Agnode_t*> nodeOfKey;
    int number = 0;
    for (Box& box : diagram.Boxes()) {
        if (box.width <= 0 || box.height <= 0) SizeBoxForText(box);
        std::string name = "n" + std::to_string(number++);
        Agnode_t* node = agnode(graph.get(), name.data(), 1);
        Set(node, "shape", "box");
        Set(node, "fixedsize", "true");
        Set(node, "label", "");
        Set(node, "width", Number(box.width / kUnitsPerInch));
        Set(node, "height", Number(box.height / kUnitsPerInch));
        nodes.emplace(&box, node);
        nodeOfKey.emplace(box.key.toCaseFolded(), node);
    }
    for (const Edge& edge : diagram.Edges())
        agedge(graph.get(), nodeOfKey.at(edge.from.toCaseFolded()), nodeOfKey.at(edge.to.toCaseFolded()), nullptr, 1);

    if (gvLayout(context.get(), graph.get(), "dot") != 0) {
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
    gvFreeLayout(context.get(), graph.get());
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
