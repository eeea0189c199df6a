// Dead-code statistics: what the dead internal procedures of each outermost
// procedure hold, counted once per statement, declaration and source line.
#include "PLIRules/Driver.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Erd.h"
#include "servicelib/Crossweb.h"

#include <set>
#include <utility>
#include <vector>

namespace {

const String kDead(u"Dead");

constexpr int kSyntheticMark = 6;

// A node made by a transformation has no position: never counted. Nor is a
// base list, or a node whose position was never set (it reads as line 1,
// column 1 of the main source, outside the procedure that holds it): what a
// procedure's source holds lies inside its range, or in an include file.
bool HasKnownPosition(const CNode* node, const CNode* dead) {
    const FileCoordinate& start = node->NodeStart();
    if (start.Line() == -1 || start.Column() == -1 || node->Family() != CpliNode::iFamily) return false;
    const FileCoordinate& from = dead->NodeStart();
    return start.File() != from.File() || (!(start < from) && !(dead->NodeEnd() < start));
}

// What the parser made itself (a declaration at line 1, column 1 with its
// type, say) was never written: neither it nor what it holds is counted.
bool IsSynthetic(const CNode* node) { return node->GetAttribute(kSyntheticMark); }

bool InInclude(const CNode* node) { return node->NodeStart().File() != 0 || node->NodeEnd().File() != 0; }

void MarkDead(CNode* node) { crossweb::Crossweb.GenAttr(node, kDead, true); }

// Calls `visit` on `root` and, while it says so, on the sons below, in
// pre-order with the sons in chain order.
template <class Visit>
void WalkDeadCode(CNode* root, Visit&& visit) {
    std::vector<CNode*> pending{root};
    std::vector<CNode*> sons;
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!visit(node)) continue;
        sons.clear();
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) sons.push_back(son->Get());
        pending.insert(pending.end(), sons.rbegin(), sons.rend());
    }
}

// One count in total and in include files.
struct Count {
    int all = 0;
    int inIncludes = 0;

    void Add(const CNode* node) {
        ++all;
        if (InInclude(node)) ++inIncludes;
    }
};

// The counts of one outermost procedure. A nested procedure met inside a
// dead one is not entered: it is counted through its own entry when it is
// dead itself.
struct DeadCounts {
    String program;
    Count statements, dataElements, lines;
    std::set<std::pair<int, int>> countedLines;  // (file, line): a line shared by two dead procedures counts once

    void CountStatements(CNode* dead) {
        WalkDeadCode(dead, [&](CNode* node) {
            if (node != dead && (NodeIf<CpliProcedure>(node) || IsSynthetic(node))) return false;
            if (HasKnownPosition(node, dead) && NodeIf<CpliStatement>(node) && !NodeIf<CpliProcedure>(node)) {
                statements.Add(node);
                if (!NodeIf<CpliCompound>(node)) MarkVariablesBelow(node);
                MarkDeadStatement(static_cast<CpliStatement*>(node));
            }
            return !NodeIf<CpliAssignment>(node);
        });
    }

    void CountDataElements(CNode* dead) {
        WalkDeadCode(dead, [&](CNode* node) {
            if (node != dead && (NodeIf<CpliProcedure>(node) || IsSynthetic(node))) return false;
            if (HasKnownPosition(node, dead) && NodeIf<CpliDeclare>(node)) {
                // A label or entry constant declared by its own occurrence is no data element.
                const auto* control = NodeIf<CpliControlDeclare>(node);
                if (!control || !control->from_implementation) {
                    dataElements.Add(node);
                    MarkDead(node);
                }
            }
            return true;
        });
    }

    void CountLines(CNode* dead) {
        WalkDeadCode(dead, [&](CNode* node) {
            if (node != dead && (NodeIf<CpliProcedure>(node) || IsSynthetic(node))) return false;
            if (!HasKnownPosition(node, dead)) return true;
            const FileCoordinate& start = node->NodeStart();
            if (countedLines.emplace(start.File(), start.Line()).second) lines.Add(node);
            return true;
        });
    }

private:
    static void MarkVariablesBelow(CNode* statement) {
        WalkDeadCode(statement, [](CNode* node) {
            if (NodeIf<CpliVar>(node)) MarkDead(node);
            return true;
        });
    }

    // A statement rewritten by a later phase stands for its source form.
    static void MarkDeadStatement(CpliStatement* statement) {
        CNode* prosynthesis = statement->GetProsynthesis();
        MarkDead(prosynthesis ? prosynthesis : statement);
    }
};

void WriteCounts(const DeadCounts& counts) {
    CErdEntity& program = Erd->Entities.Add(String(u"Program"), counts.program);
    program << Attr(u"DeadStatementsNum", counts.statements.all, CErdAttr::Integer)
            << Attr(u"DeadStatementsInIncludesNum", counts.statements.inIncludes, CErdAttr::Integer)
            << Attr(u"DeadDataElementsNum", counts.dataElements.all, CErdAttr::Integer)
            << Attr(u"DeadDataElementsInIncludesNum", counts.dataElements.inIncludes, CErdAttr::Integer)
            << Attr(u"DeadLinesNum", counts.lines.all, CErdAttr::Integer)
            << Attr(u"DeadLinesInIncludesNum", counts.lines.inIncludes, CErdAttr::Integer);
}

}  // namespace

extern "C" CpliProgram* DeadCodeStatistics(CpliProgram* program) {
    if (!dce_info || !dce_info->dceFlags || !dce_info->dceLinks) return program;
    // The dead procedures in tree order (the procedure table's), so the
    // records come in the same order on every run.
    std::vector<DeadCounts> counts;
    std::vector<const CNode*> owners;
    for (CpliProcedure* dead : GetProcedures()) {
        const auto* flag = dce_info->dceFlags->Find(dead);
        const auto* link = flag && flag->value ? dce_info->dceLinks->Find(dead) : nullptr;
        if (!link || !link->value) continue;
        const CNode* owner = link->value;
        std::size_t at = 0;
        while (at < owners.size() && owners[at] != owner) ++at;
        if (at == owners.size()) {
            owners.push_back(owner);
            counts.push_back({GetProcedureEntryName(owner), {}, {}, {}, {}});
        }
        MarkDead(dead);
        counts[at].CountStatements(dead);
        counts[at].CountDataElements(dead);
        counts[at].CountLines(dead);
    }
    for (const DeadCounts& c : counts) WriteCounts(c);
    return program;
}
