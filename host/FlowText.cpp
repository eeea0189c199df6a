// The flow database as a stable text.
#include "FlowRecords.h"

#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

#include <unordered_map>

namespace {

std::string Id(unsigned id) { return crossweb::CWIDToString(id).ToConstChar(); }

// The number follows the name, as in "name(3)", so the kind can be told by its code as well.
std::string KindName(int kind) {
    return std::string(gdf::RelationKindName(kind)) + '(' + std::to_string(kind) + ')';
}

// Prints one run's records by walking `kTables`, each row's method appending to `out_`. It holds a
// reference to the records and pointers into their node list, so they must outlive the printer and
// stay unchanged while it is in use.
class Printer {
public:
    explicit Printer(const FlowRecords& flow) : flow_(flow) {
        for (const FlowNodeRecord& node : flow.nodes) labels_[node.id] = &node;
    }

    // The tables the mode writes: all of them, or `table` when it is one.
    std::string Tables(const std::string& mode, int table) {
        out_.clear();
        // The row order, not the table number, sets the order of the text. Mode "paths" with table
        // -1 prints table 2 and then table 4; mode "ims" with table 5 prints only the external
        // relations of that run.
        for (const TableRow& row : kTables)
            if (mode == row.mode && (table < 0 || table == row.table)) (this->*row.print)();
        return out_;
    }

private:
    // "ID Kind "text"", or "-" for no node.
    std::string Node(unsigned id) const {
        // Id 0 prints as "-", which keeps the line in place for fields that name no node.
        if (!id) return "-";
        const auto found = labels_.find(id);
        // An id that has no label prints alone, without kind or text.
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
            // Optional parts are left out altogether rather than printed as "-", so a construct
            // without a parent has a shorter line.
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
            // The enclosing expression gets a line only where it differs from the node itself,
            // here and for the target below.
            if (r.fromExpr != r.from) out_ += "    in " + Node(r.fromExpr) + '\n';
            out_ += "  to " + Node(r.to) + At(r.toLocation, r.toSize) + '\n';
            if (r.toExpr != r.to) out_ += "    in " + Node(r.toExpr) + '\n';
        }
    }

    void ExternalRelations() {
        out_ += "table 5 external relations\n";
        for (const FlowExtRelationRecord& e : flow_.extRelations) {
            // An empty entity prints as "-", so the direction after it keeps its place in the
            // line.
            out_ += "port " + e.portKind + ' ' + QuotedText(e.portName) + (e.dynamic ? " dynamic" : "") + ' ' +
                    (e.entity.empty() ? "-" : e.entity) + ' ' + e.direction + " position " +
                    std::to_string(e.position) + " program " + QuotedText(e.program) + At(e.location, e.size) + '\n';
            out_ += "  port node " + Node(e.port) + '\n';
            out_ += "  declaration " + Node(e.declaration) + '\n';
            out_ += "  data " + Node(e.data) + '\n';
        }
    }

    void ControlFlow() {
        out_ += "table 2 control flow\n";
        for (const FlowControlRecord& c : flow_.controlFlow) {
            out_ += "arc " + std::string(gdf::FlowKindName(c.kind)) + '(' + std::to_string(c.kind) + ")\n";
            out_ += "  from " + Node(c.from) + '\n';
            out_ += "  to " + Node(c.to) + '\n';
        }
    }

    void Dependencies() {
        out_ += "table 3 dependencies\n";
        for (const FlowDependencyRecord& d : flow_.dependencies) {
            // The type is printed as a bare number, unlike the kinds of relations and arcs, which
            // also carry a name.
            out_ += "dependency type " + std::to_string(d.type) + '\n';
            out_ += "  left " + Node(d.left) + At(d.leftLocation, d.leftSize) + '\n';
            out_ += "    declaration " + Node(d.leftDeclaration) + '\n';
            out_ += "  right " + Node(d.right) + At(d.rightLocation, d.rightSize) + '\n';
            out_ += "    declaration " + Node(d.rightDeclaration) + '\n';
        }
    }

    void ControlDependences() {
        out_ += "table 4 control dependences\n";
        for (const FlowControlDepRecord& c : flow_.controlDependences) {
            out_ += "dependent " + Node(c.dependent) + '\n';
            out_ += "  branch " + Node(c.branch) + '\n';
            out_ += "  condition " + Node(c.condition) + '\n';
        }
    }

    void PortValues() {
        out_ += "table 6 port values\n";
        for (const FlowPortValueRecord& v : flow_.portValues) {
            out_ += "value " + QuotedText(v.kind) + ' ' + QuotedText(v.value) + ' ' + v.direction + " argument " +
                    std::to_string(v.index) + " in " + QuotedText(v.procedure);
            // The third value is printed only when there is one, so most readers of the line
            // should look for the word "third" rather than a position.
            if (!v.third.empty()) out_ += " third " + QuotedText(v.third);
            out_ += '\n';
            // What a program stored for another's entry names no call of its own.
            if (v.call) out_ += "  call " + Node(v.call) + '\n';
            out_ += "  argument " + Node(v.argument) + '\n';
        }
    }

    // Held by reference, not copied; `FlowText` satisfies this by using each printer within a
    // single expression over its caller's records.
    const FlowRecords& flow_;
    std::unordered_map<unsigned, const FlowNodeRecord*> labels_;
    std::string out_;

public:
    // Ties a table number and the mode that writes it to the private method that prints it. It is
    // public so that the lookups outside the class can walk the same rows, which keeps printing
    // and lookup in agreement. A new table needs a row here and the array's size raised.
    struct TableRow {
        int table;
        const char* mode;
        void (Printer::*print)();
    };
    static const TableRow kTables[8];
};

// In the order `flow` prints them; table 5 comes from two modes (the ports
// of the program's statements and those of its DL/I calls).
const Printer::TableRow Printer::kTables[8] = {
    {0, kFlowMode, &Printer::Constructs},         {1, kFlowMode, &Printer::Relations},
    {5, kFlowMode, &Printer::ExternalRelations},  {2, kPathsMode, &Printer::ControlFlow},
    {3, kImpactMode, &Printer::Dependencies},     {4, kPathsMode, &Printer::ControlDependences},
    {5, kImsMode, &Printer::ExternalRelations},   {6, kImsMode, &Printer::PortValues},
};

}  // namespace

std::string FlowText(const std::string& source, const std::vector<std::pair<std::string, FlowRecords>>& owners,
                     int table) {
    // The heading is printed even when no owner has a matching table, so a table number outside 0
    // to 6 gives this line alone.
    std::string text = "flow " + QuotedText(source) + '\n';
    // Text follows the order of `owners` first and the order of the rows within each. A mode that
    // no row names adds nothing.
    for (const auto& [mode, flow] : owners) text += Printer(flow).Tables(mode, table);
    return text;
}

// The first matching row wins, so table 5 gives "gdf" although "ims" writes it too; use
// `WritesFlowTable` to test for either. Numbers such as -1 or 7 match no row and give null.
const char* FlowTableMode(int table) {
    for (const Printer::TableRow& row : Printer::kTables)
        if (row.table == table) return row.mode;
    return nullptr;
}

// Looks at both the number and the mode, so table 5 is true for "gdf" and for "ims". The -1 that
// means all tables elsewhere is false here for every mode.
bool WritesFlowTable(const std::string& mode, int table) {
    for (const Printer::TableRow& row : Printer::kTables)
        if (row.table == table && mode == row.mode) return true;
    return false;
}
