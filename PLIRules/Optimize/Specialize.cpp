// The "Domain" run: points and values from the description, propagation,
// pruning, clean-up and the regenerated program.
#include "PLIRules/Optimize/Specialize.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Optimize/BranchPruning.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/ConstantFolding.h"
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/PliFlow.h"
#include "PliFlow/StructQueries.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "servicelib/DataSerializer.h"
#include "servicelib/XMLDocument.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int msgBadDescription = 19202;
constexpr int msgValueNotApplied = 19401;
// Rounds of propagation and pruning with MultiSpec, at most.
constexpr int kMaxRounds = 16;

// One point of the description: where it is, what it names, its values as
// written and as values.
struct Point {
    CNode* node = nullptr;
    CpliDeclare* declaration = nullptr;
    std::vector<String> texts;
    LatticeValue values = LatticeValue::Unreached();
};

String M(int number) { return ErrorTable->GetMessage(number); }
String Switch(bool on) { return M(on ? 19211 : 19212); }

// The "value" attributes of the children's first children of "values".
std::vector<String> ValueTexts(const ZvXML::CXMLNode& values) {
    std::vector<String> texts;
    for (ZvXML::CXMLNode value = values.GetFirstChild(); value; value = value.GetNextSibling()) {
        const String text = value.GetFirstChild().GetAttribute(String("value"));
        if (!text.isEmpty()) texts.push_back(text);
    }
    return texts;
}

// The nodes of the configured node list `name` ("List." + name).
std::vector<CNode*> ConfiguredNodes(const String& name) {
    std::unique_ptr<CSequence> list(SliceCtx->ReadNodeList(SliceContext::GetConfigList(name)));
    std::vector<CNode*> nodes;
    for (NodeRef* slot = list ? list->First() : nullptr; slot; slot = slot->Next())
        if (slot->Get()) nodes.push_back(slot->Get());
    return nodes;
}

// An item's values as written: its "values" (when present, even empty),
// else the constants of the node list its "listname" names (a binary
// constant with its B, which the parser's text lacks).
std::vector<String> ItemValueTexts(const ZvXML::CXMLNode& item) {
    if (const ZvXML::CXMLNode values = item.GetChild(String("values"))) return ValueTexts(values);
    const ZvXML::CXMLNode listName = item.GetChild(String("listname"));
    if (!listName) return {};
    std::vector<String> texts;
    for (CNode* node : ConfiguredNodes(listName.GetAttribute(String("value"))))
        if (auto* constant = NodeIf<CpliConst>(node); constant && !NodeIf<CpliPointerConst>(node))
            texts.push_back(WrittenConstantText(*constant));
    return texts;
}

// Adds the values to the point at `node`; a node named twice holds the
// values of both. A value that is not a literal, or a point that names no
// variable, is reported (19401) and left out.
void AddPoint(std::vector<Point>& points, CNode* node, const std::vector<String>& texts) {
    auto found = std::find_if(points.begin(), points.end(), [&](const Point& p) { return p.node == node; });
    Point& point = found != points.end()
                       ? *found
                       : points.emplace_back(Point{node, DesignatedDeclaration(node), {}, LatticeValue::Unreached()});
    for (const String& text : texts) {
        point.texts.push_back(text);
        ConstValue value;
        if (point.declaration && ParseLiteral(text.ToConstChar(), value)) point.values.Add(value);
        else ErrorTable->Error(node, msgValueNotApplied, text);
    }
}

// The items of a section ("points" or "lists"): from its first "item" on,
// every sibling.
template <class Visit>
void ForEachItem(const ZvXML::CXMLNode& definition, const char* section, Visit visit) {
    const ZvXML::CXMLNode items = definition.GetChild(String(section));
    for (ZvXML::CXMLNode item = items ? items.GetChild(String("item")) : ZvXML::CXMLNode(); item;
         item = item.GetNextSibling())
        visit(item);
}

// The points of the description: by position ("points") and by node list
// ("lists"); false after 19202.
bool ReadSpecializationPoints(CpliProgram* program, const String& description, std::vector<Point>& points) {
    ZvXML::CXMLDocument document;
    std::string path;
    ZvXML::CXMLNode definition;
    if (ConfinePath(ProjectFolder(), description, path) && document.Load(String(path)) &&
        String(document.GetRoot().GetName()) == u"slice")
        definition = document.GetRoot().GetChild(String("definition"));
    if (!definition) {
        ErrorTable->Error(FileCoordinate(), msgBadDescription, description);
        return false;
    }
    ForEachItem(definition, "points", [&](const ZvXML::CXMLNode& item) {
        const ZvXML::CXMLNode position = item.GetChild(String("dataitem"));
        if (!position) return;
        String key = SliceContext::MakeNodeKey(position);
        for (int i = 0; i < key.len(); ++i)
            if (key[i] == u'\\') key[i] = u'/';
        if (CNode* node = key.isEmpty() ? nullptr : SliceContext::FindNodeByKey(program, key))
            AddPoint(points, node, ItemValueTexts(item));
    });
    ForEachItem(definition, "lists", [&](const ZvXML::CXMLNode& item) {
        const ZvXML::CXMLNode listName = item.GetChild(String("itemlistname"));
        if (!listName) return;
        const std::vector<CNode*> nodes = ConfiguredNodes(listName.GetAttribute(String("value")));
        if (nodes.empty()) return;
        const std::vector<String> texts = ItemValueTexts(item);
        for (CNode* node : nodes) AddPoint(points, node, texts);
    });
    return true;
}

// Each point's values hold where the point is: at its reference, or on
// entry for a declaration; the propagation kills them where the program
// changes the variable afterwards.
std::vector<ProgCPInfo::PointValue> PointValues(const std::vector<Point>& points) {
    std::vector<ProgCPInfo::PointValue> values;
    for (const Point& point : points)
        if (point.declaration && !point.values.IsUnreached())
            values.push_back({point.node, point.declaration, point.values});
    return values;
}

// The link that holds `node` in its parent; null for none.
NodeRef* LinkOf(CNode* node) {
    CNode* parent = TreeInfo::GetParent(node);
    for (NodeRef* son = parent ? parent->FirstSon() : nullptr; son; son = son->Next())
        if (son->Get() == node) return son;
    return nullptr;
}

// Statements that are not executed in place stay even where no path goes:
// declarations, entries, formats, a procedure's END.
bool Removable(CNode* statement) {
    return NodeIf<CpliStatement>(statement) && !NodeIf<CpliDeclareStatement>(statement) &&
           !NodeIf<CpliEntry>(statement) && !NodeIf<CpliFormat>(statement) && !NodeIf<CpliEnd>(statement) &&
           !NodeIf<CpliBlock>(statement);
}

void RemoveUnreachableNodes(CpliProgram* program) {
    PliFlow(program);
    ProgDFAInfo info(program);
    ProgCFGBuilder* graph = info.BuildProgCFG();
    if (!graph) return;
    for (CNode* unit : graph->Units())
        for (CNode* statement : graph->GetUnreachable(unit))
            if (Removable(statement))
                if (NodeRef* link = LinkOf(statement)) link->Set(nullptr);
}

// What folding changed, for the regeneration's invalidator: the changed
// statements are written anew, the removed ones take their comments along.
struct FoldedStatements {
    std::vector<CNode*> changed;
    std::vector<CNode*> removed;
};

// One round: propagation with the points' values, folding and pruning; true
// when the tree changed.
bool SpecializeOnce(CpliProgram* program, const std::vector<ProgCPInfo::PointValue>& values,
                    FoldedStatements& folded) {
    const RunSettings& run = *RunCfg;
    PliFlow(program);
    ProgDFAInfo info(program);
    ProgCFGBuilder* graph = info.BuildProgCFG();
    if (!graph) return false;
    ProgCPInfo propagation(*graph);
    propagation.SetPointValues(values);
    propagation.PropagateConstants();
    ProgConstantFolding folding(program, *graph, propagation);
    bool changed = false;
    if (run.ReplaceUsages) changed |= folding.ReplaceExprs();
    if (run.ReplaceProcedureCalls) changed |= folding.ReplaceProcByRetValues();
    if (run.PredictBranches) changed |= PruneBranches(program->FirstSon(), &propagation, nullptr);
    if (run.RemoveUnusedAssignments) changed |= folding.RemoveUnusedAssignments();
    if (run.RemoveUnusedProcedures) changed |= folding.RemoveUnusedProcedures();
    folded.changed.insert(folded.changed.end(), folding.ChangedStatements().begin(),
                          folding.ChangedStatements().end());
    folded.removed.insert(folded.removed.end(), folding.RemovedStatements().begin(),
                          folding.RemovedStatements().end());
    return changed;
}

// The written form a statement shares with the others the parser made of
// one statement (a multiple assignment, in a THEN its DO too); null for none.
NodeRef* WrittenFormOf(CNode* node) {
    auto* statement = NodeIf<CpliStatement>(node);
    return statement && statement->Prosynthesis && statement->Prosynthesis->Get() ? statement->Prosynthesis : nullptr;
}

// Folding changes expressions in place, where a statement's written form
// reads them too (`M, N = K + J` reads the literal put for K): the statement
// is written anew and keeps its written form, and so do the statements in
// it (a THEN's multiple assignment). Touching alone would detach those
// forms, and the parser's statements would be written with their
// undeclared temporary.
void TouchKeepingWrittenForms(Invalidator& invalidator, CpliNode* statement) {
    std::vector<std::pair<NodeRef*, CNode*>> forms;
    if (NodeRef* own = WrittenFormOf(statement)) forms.emplace_back(own, own->Get());
    for (NodeRef* son = statement->FirstSon(); son; son = son->Next())
        if (NodeRef* inner = WrittenFormOf(son->Get())) forms.emplace_back(inner, inner->Get());
    invalidator.Invalidate(statement, Invalidator::Touch);
    for (const auto& [form, node] : forms) form->Set(node);
}

void MarkFolded(Invalidator& invalidator, const FoldedStatements& folded) {
    for (CNode* statement : folded.changed)
        if (auto* node = NodeIf<CpliNode>(statement)) TouchKeepingWrittenForms(invalidator, node);
    for (CNode* statement : folded.removed)
        if (auto* node = NodeIf<CpliNode>(statement)) invalidator.Invalidate(node, Invalidator::Delete);
}

String FirstSourceName() { return FileTable->IsEmpty() ? String() : (*FileTable)[0].GetName(); }

String Whole(int number) { return String(std::to_string(number)); }

String BuildSpecializationHeader(const std::vector<Point>& points) {
    const RunSettings& run = *RunCfg;
    std::vector<String> lines = {
        M(19203) + u": " + FirstSourceName(),
        M(19204) + u": " + M(19402),
        String(),
        M(19403) + u" = " + Switch(run.ReplaceUsages),
        M(19404) + u" = " + Switch(run.ReplaceProcedureCalls),
        M(19405) + u" = " + Switch(run.RemoveUnusedAssignments),
        M(19406) + u" = " + Switch(run.RemoveUnusedProcedures),
        M(19407) + u" : " + M(run.MultiSpec ? 19408 : 19409),
        String(),
    };
    if (points.empty()) {
        lines.push_back(M(19411));
        lines.push_back(String());
    } else {
        lines.push_back(M(19410) + u":");
        lines.push_back(String());
        for (const Point& point : points) {
            if (!point.declaration || point.texts.empty()) continue;
            const FileCoordinate& at = point.node->NodeStart();
            String line = u" " + String(point.declaration->Repr) + u"[" + Whole(at.Line() + 1) + u":" +
                          Whole(at.Column() + 1) + u"] = ";
            for (std::size_t i = 0; i < point.texts.size(); ++i) line += (i ? u", " : u"") + point.texts[i];
            lines.push_back(line);
        }
    }
    String text(u"\n");
    for (const String& line : lines) text += line + u"\n";
    return text;
}

String WithoutExtension(const String& path) {
    const CSplitedSpec spec(path);
    return path.Substr(0, path.len() - spec.Ext().len());
}

}  // namespace

CpliProgram* Specialize(CpliProgram* program, const String& description) {
    if (!program) return nullptr;
    std::vector<Point> points;
    if (!ReadSpecializationPoints(program, description, points)) return nullptr;
    std::fputs("Domain Started\n", stdout);
    const RunSettings& run = *RunCfg;
    const auto values = PointValues(points);
    FoldedStatements folded;
    // Made before folding and pruning, so that what they make (a literal, the
    // empty statement that keeps a pruned statement's labels) counts as the
    // run's new text, which the writers write rather than look for in the
    // source.
    auto invalidator = std::make_unique<Invalidator>(program);
    for (int round = 0; round < kMaxRounds && SpecializeOnce(program, values, folded) && run.MultiSpec; ++round) {
    }
    if (run.RemoveUnreachableCode) RemoveUnreachableNodes(program);
    PliFlow(program);
    SliceContext& context = *SliceCtx;
    MarkFolded(*invalidator, folded);
    NameSet entries;
    for (CpliProcedure* procedure : GetProcedures())
        if (!GetParentProcedure(procedure)) entries.insert(SliceContext::GetProcedureName(procedure));
    context.RenameEntries(program, run.SliceName, spec_info, &entries, false, invalidator.get(), true, nullptr);
    SliceContext::AddComment(program, BuildSpecializationHeader(points));
    PLICfg->SetCMPFileName(context.SliceListName);
    const bool deletions = run.RemoveUnusedAssignments || run.RemoveUnusedProcedures;
    if (!context.Generate(program, WithoutExtension(context.ContainerList) + u".pli", invalidator.get(),
                          kGenerateSpecialization, false, !deletions, false))
        return program;
    Erd->Entities.Add(String("SLICE"), context.SliceName)
        << Attr(u"Components", context.SliceList, CErdAttr::Text)
        << Attr(u"DerivedVia", run.DerivedVia, CErdAttr::Text);
    return program;
}
