// The flow database as a stable text.
#include "FlowRecords.h"

#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

#include <unordered_map>

namespace {

std::string Id(unsigned id) { return crossweb::CWIDToString(id).ToConstChar(); }

std::string KindName(int kind) {
    return std::string(gdf::RelationKindName(kind)) + '(' + std::to_string(kind) + ')';
}

class Printer {
public:
    explicit Printer(const FlowRecords& flow) : flow_(flow) {
        for (const FlowNodeRecord& node : flow.nodes) labels_[node.id] = &node;
    }

    std::string Text(const std::string& source, int table) {
        out_ = "flow " + QuotedText(source) + '\n';
        if (table < 0 || table == 0) Constructs();
        if (table < 0 || table == 1) Relations();
        if (table < 0 || table == 5) ExternalRelations();
        return out_;
    }

private:
    // "ID Kind "text"", or "-" for no node.
    std::string Node(unsigned id) const {
        if (!id) return "-";
        const auto found = labels_.find(id);
        if (found == labels_.end()) return Id(id);
        return Id(id) + ' ' + found->second->kind + ' ' + QuotedText(found->second->text);
    }

    static std::string At(long long location, long long size) {
        return " at " + std::to_string(location) + " size " + std::to_string(size);
    }

    void Constructs() {
        out_ += "table 0 constructs\n";
        for (const FlowConstructRecord& c : flow_.constructs) {
            out_ += "construct " + std::to_string(c.number) + ' ' + QuotedText(c.name) + At(c.location, c.size) +
                    " node " + Id(c.node);
            if (c.parent) out_ += " parent " + Id(c.parent);
            if (c.several) out_ += " several";
            out_ += '\n';
        }
    }

    void Relations() {
        out_ += "table 1 relations\n";
        for (const FlowRelationRecord& r : flow_.relations) {
            out_ += "relation " + KindName(r.kind) + '\n';
            out_ += "  from " + Node(r.from) + At(r.fromLocation, r.fromSize) + '\n';
            if (r.fromExpr != r.from) out_ += "    in " + Node(r.fromExpr) + '\n';
            out_ += "  to " + Node(r.to) + At(r.toLocation, r.toSize) + '\n';
            if (r.toExpr != r.to) out_ += "    in " + Node(r.toExpr) + '\n';
        }
    }

    void ExternalRelations() {
        out_ += "table 5 external relations\n";
        for (const FlowExtRelationRecord& e : flow_.extRelations) {
            out_ += "port " + e.portKind + ' ' + QuotedText(e.portName) + (e.dynamic ? " dynamic" : "") + ' ' +
                    (e.entity.empty() ? "-" : e.entity) + ' ' + e.direction + " position " +
                    std::to_string(e.position) + " program " + QuotedText(e.program) + At(e.location, e.size) + '\n';
            out_ += "  port node " + Node(e.port) + '\n';
            out_ += "  declaration " + Node(e.declaration) + '\n';
            out_ += "  data " + Node(e.data) + '\n';
        }
    }

    const FlowRecords& flow_;
    std::unordered_map<unsigned, const FlowNodeRecord*> labels_;
    std::string out_;
};

}  // namespace

std::string FlowText(const std::string& source, const FlowRecords& flow, int table) {
    return Printer(flow).Text(source, table);
}
