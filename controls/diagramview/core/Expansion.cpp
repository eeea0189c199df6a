/*
 * Grows a diagram by following a scope's relations through the repository. Each scope entry is
 * resolved to a chain of directed steps, kept together with its mirror image. Expander::Run then
 * walks outwards from roots or chosen boxes, depth first over its own stack, adding boxes and
 * edges until it is done, the diagram is too complex or the observer cancels. Build and
 * ExpandBoxes each wrap one Run and place the boxes when something changed. Collapse goes the
 * other way, removing edges on one side and the boxes left without any.
 */
#include "controls/diagramview/core/Expansion.h"

#include "controls/diagramview/core/Placement.h"
#include "repository/ObjectModel.h"
#include "workspace/QtText.h"


#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace diagram {

namespace {

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// "*" on either side matches whatever stands on the other.
bool EntityAccepts(const QString& endType, const QString& entity) {
    return endType == QStringLiteral("*") || entity == QStringLiteral("*") || SameText(endType, entity);
}

// Scans the relations because the names are compared without letter case. `exactName` receives the
// model's own spelling, which the steps carry to the repository calls, and is left alone when
// nothing matches.
const ModelRelationType* RelationNamed(const RepositoryModel& model, const QString& name, std::string& exactName) {
    for (const auto& [relationName, relation] : model.Relations()) {
        if (SameText(Text(relationName), name)) {
            exactName = relationName;
            return &relation;
        }
    }
    return nullptr;
}

}  // namespace

// Gives the model's own spelling of the entity, or an empty string when it has no such type.
std::string ModelTypeName(const RepositoryModel& model, const QString& entity) {
    for (const std::string& type : model.EntityOrder())
        if (SameText(Text(type), entity)) return type;
    return {};
}

// The name is tried as a relation first and as an end's role second. On false neither `step` nor
// `nextEntity` has been touched.
bool ResolveStep(const ObjectModel& model, const QString& entity, const QString& stepName, RelationStep& step,
                 QString& nextEntity) {
    RelationStep found;
    QString reached;
    std::string exact;
    if (const ModelRelationType* relation = RelationNamed(model.Model(), stepName, exact)) {
        // When both ends accept the entity, as in a relation from a type to itself, forward wins;
        // going backward there needs an end name.
        const bool forward = EntityAccepts(Text(relation->from.type), entity);
        if (!forward && !EntityAccepts(Text(relation->to.type), entity)) return false;
        found = {exact, forward};
        reached = Text(forward ? relation->to.type : relation->from.type);
    } else {
        // An end name: the end reached from `entity`, which must be the only one.
        const std::string role = stepName.toStdString();
        // Counts the matching ends. Roles are compared exactly, letter case included, unlike
        // relation names.
        int ends = 0;
        for (const auto& [relationName, relation] : model.Model().Relations()) {
            if (relation.to.role == role && EntityAccepts(Text(relation.from.type), entity)) {
                found = {relationName, true};
                reached = Text(relation.to.type);
                ++ends;
            }
            if (relation.from.role == role && EntityAccepts(Text(relation.to.type), entity)) {
                found = {relationName, false};
                reached = Text(relation.from.type);
                ++ends;
            }
        }
        // None means an unknown name, two or more an ambiguous one. A relation from a type to
        // itself with the same role at both ends counts twice and so fails too.
        if (ends != 1) return false;
    }
    // Written last: `nextEntity` may be the caller's `entity`.
    step = std::move(found);
    nextEntity = std::move(reached);
    return true;
}

// Failure is not reported apart: an unknown relation, or a step that does not resolve, comes back
// without its path being filled in. LinkLevel asks Usable() before it follows a definition.
RelationDefinition LoadRelationDefinition(const ObjectModel& model, const ScopeDocument& scopes,
                                          const ScopeEntry& entry) {
    RelationDefinition definition;
    definition.name = entry.name;
    definition.composite = entry.composite;
    if (!entry.composite) {
        std::string exact;
        const ModelRelationType* relation = RelationNamed(model.Model(), entry.name, exact);
        if (!relation) return definition;
        definition.leftEntity = Text(relation->from.type);
        definition.rightEntity = Text(relation->to.type);
        definition.caption = Text(exact);
        // A plain relation is a path of one forward step, so Reach treats it just like a
        // composite.
        definition.path = {{exact, true}};
        return definition;
    }
    const std::optional<CompositeRelation> composite = scopes.FindComposite(entry.name);
    if (!composite) return definition;
    definition.leftEntity = composite->left;
    definition.rightEntity = composite->right;
    definition.caption = composite->caption.isEmpty() ? composite->name : composite->caption;
    // The entity reached so far. ResolveStep reads it and overwrites it, so for a path "A|B" the
    // name B is looked up from the entity that A led to.
    QString entity = composite->left;
    std::vector<RelationStep> path;
    for (const QString& stepName : composite->path.split(u'|')) {
        RelationStep step;
        // Leaves before the path is stored, so half a path never gets out.
        if (!ResolveStep(model, entity, stepName, step, entity)) return definition;
        path.push_back(std::move(step));
    }
    definition.path = std::move(path);
    return definition;
}

RelationDefinition Reversed(const RelationDefinition& definition) {
    RelationDefinition reversed = definition;
    std::swap(reversed.leftEntity, reversed.rightEntity);
    std::reverse(reversed.path.begin(), reversed.path.end());
    // Order and direction both turn round: first r1 forward, then r2 backward becomes first r2
    // forward, then r1 backward. Name and caption stay, which lets LinkLevel build the same edge
    // key from either side.
    for (RelationStep& step : reversed.path) step.forward = !step.forward;
    return reversed;
}

bool ScopeLeadsFrom(const ObjectModel& model, const ScopeDocument& scopes, const Scope& scope, const QString& entity) {
    return std::any_of(scope.entries.begin(), scope.entries.end(), [&](const ScopeEntry& entry) {
        // The entries are resolved anew on each call, and only their left side counts: a scope
        // that merely arrives at the entity does not lead from it.
        return SameText(LoadRelationDefinition(model, scopes, entry).leftEntity, entity);
    });
}

QString DisplayNameOf(const ObjectModel& model, const ObjectRef& object) {
    static const std::string kAttributePrefix = "attribute ";
    // A display name "attribute X" asks for the value of the object's attribute X. Any other form,
    // or a value that is absent or empty, falls back to the object's name.
    if (const ModelEntityType* type = model.Model().Entity(object.type);
        type && type->displayName.starts_with(kAttributePrefix)) {
        const auto value = model.Attribute(object.id, type->displayName.substr(kAttributePrefix.size()));
        if (value && !value->empty()) return Text(*value);
    }
    return Text(object.name);
}

EntityColours EntityColoursIn(const pugi::xml_node& options, const QString& entity) {
    pugi::xpath_variable_set variables;
    // Bound as an XPath variable and not pasted into the query, so a quote in an entity's name
    // cannot break the expression.
    variables.set("entity", entity.toStdString().c_str());
    EntityColours colours;
    try {
        const pugi::xml_node font =
            options
                .select_node(pugi::xpath_query(
                    "(//CASE[@NAME='Repository'])[1]/LIST[@NAME='Color']/CASE[@NAME=$entity]/FONT", &variables))
                .node();
        bool foreOk = false, backOk = false;
        const int fore = QString::fromUtf8(font.attribute("FORECOLOR").value()).toInt(&foreOk);
        const int back = QString::fromUtf8(font.attribute("BACKCOLOR").value()).toInt(&backOk);
        // The pair is taken whole or not at all: when either number is missing or malformed, both
        // colours keep their defaults.
        if (font && foreOk && backOk) colours = {fore, back};
    } catch (const pugi::xpath_exception&) {
    }
    return colours;
}

void SizeBoxForText(Box& box) {
    // An estimate of the canvas's 8.25-point face plus the picture and margins.
    constexpr double kCharWidth = 6.5, kPicture = 20, kMargin = 12, kMinWidth = 60, kHeight = 28;
    // Ten characters give 10 * 6.5 + 20 + 24 = 109; two give 57, which is raised to the minimum of
    // 60.
    box.width = std::max(kMinWidth, box.text.size() * kCharWidth + kPicture + 2 * kMargin);
    box.height = kHeight;
}

ExpansionObserver::~ExpansionObserver() = default;
void ExpansionObserver::RootsStarted(int, bool) {}
void ExpansionObserver::RootReached(bool) {}
// An observer that does not override this never cancels.
bool ExpansionObserver::Yield() { return true; }
void ExpansionObserver::TooComplex(const QString&) {}

// One expansion: the scope's definitions made once, the boxes expanded for
// the current root, the too-complex and cancel state, and the work list of
// boxes being expanded.
class Expander::Run {
public:
    Run(const Expander& owner, Diagram& diagram, const std::optional<Scope>& scope, const ExpansionOptions& options,
        ExpansionObserver& observer)
        : owner_(owner), model_(owner.model_), diagram_(diagram), options_(options), observer_(observer) {
        // Without a scope there are no definitions, and ExpandRoots draws just the root boxes.
        if (!scope) return;
        hasScope_ = true;
        for (const ScopeEntry& entry : scope->entries) {
            // Resolving reads the model and the scopes, so it is done once per entry here and not
            // at each box. The left form is derived from the right one.
            RelationDefinition right = LoadRelationDefinition(model_, owner.scopes_, entry);
            RelationDefinition left = Reversed(right);
            definitions_.push_back({std::move(right), std::move(left)});
        }
        if (!options.project.isEmpty())
            for (const ObjectRef& member : model_.ContainedObjects(options.project.toStdString()))
                projectMembers_.insert(member.id);
    }

    bool Stopped() const { return tooComplex_ || cancelled_; }
    bool TooComplex() const { return tooComplex_; }
    bool Cancelled() const { return cancelled_; }

    void ExpandRoots(const QStringList& rootKeys) {
        if (rootKeys.isEmpty()) return;
        observer_.RootsStarted(static_cast<int>(rootKeys.size()), hasScope_);
        for (const QString& key : rootKeys) {
            // Asked before each root, so a cancel between two roots takes effect without starting
            // the next.
            if (!KeepGoing()) return;
            observer_.RootReached(hasScope_);
            const std::optional<ObjectRef> object = FindObject(key);
            // A root that cannot be found is skipped, though the observer has already been told it
            // was reached.
            if (!object) continue;
            Box* box = GetOrCreateBox(*object);
            if (!box) return;
            // Set on a box that was already there as well, so a root first drawn as another root's
            // neighbour still gets its border.
            box->borderWidth = 3;
            if (!hasScope_) continue;
            // Starts afresh for each root: a box passed on the way from an earlier root may have
            // been followed in one direction only, and must still be expandable from here.
            expanded_.clear();
            Expand(box->key, *object, options_.toRight, options_.toLeft, options_.singleLevel);
            if (Stopped()) return;
        }
    }

    void ExpandBoxes(const QStringList& boxKeys) {
        for (const QString& key : boxKeys) {
            const Box* box = diagram_.FindBox(key);
            if (!box) continue;
            const std::optional<ObjectRef> object = FindObject(box->tag);
            if (!object) continue;
            expanded_.clear();
            // `singleLevel` is fixed to false here, so the option of that name has no say when
            // existing boxes are expanded.
            Expand(box->key, *object, options_.toRight, options_.toLeft, false);
            if (Stopped()) return;
        }
    }

private:
    // One scope entry in both reading directions; in each of them `leftEntity` is the side to
    // start from.
    struct Definitions {
        RelationDefinition right, left;
    };

    // One box being expanded: where it stands in the scope's entries and
    // directions, and the boxes it created that are still to be expanded.
    struct Frame {
        QString key;
        ObjectRef object;
        bool toRight, toLeft, singleLevel;
        std::size_t entry = 0;
        int direction = 0;  // the next to try: 0 right, 1 left, 2 none left for this entry
        // The direction Advance chose last. It holds while `pending` is worked off, and the boxes
        // entered from there inherit it.
        bool toLeftNow = false;
        std::vector<ObjectRef> pending{};
        std::size_t next = 0;
    };

    bool KeepGoing() {
        // Once cancelled, the observer is not asked again and the run stays stopped.
        if (!cancelled_ && !observer_.Yield()) cancelled_ = true;
        return !Stopped();
    }

    void ReportTooComplex() {
        // The observer hears of this once per run, however often the limit is met.
        if (!tooComplex_) observer_.TooComplex(owner_.tooComplexText_);
        tooComplex_ = true;
    }

    std::optional<ObjectRef> FindObject(const QString& key) const {
        QString entity, name;
        if (!SplitBoxKey(key, entity, name)) return std::nullopt;
        const std::string type = ModelTypeName(model_.Model(), entity);
        if (type.empty()) return std::nullopt;
        // A repository that fails here counts as not having the object, so the caller skips it and
        // goes on.
        try {
            return model_.FindObject(type, name.toStdString());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    Box* GetOrCreateBox(const ObjectRef& object) {
        // A second result beside the pointer: it tells whether the last call made the box, so it
        // has to be read before the next call.
        newBoxCreated_ = false;
        const QString key = BoxKey(Text(object.type), Text(object.name));
        if (Box* found = diagram_.FindBox(key)) return found;
        // Boxes already drawn are still found past the limit; only new ones are refused. The test
        // is made before adding, so with a limit of N box N + 1 still goes in and the next does
        // not.
        if (diagram_.BoxCount() > kDiagramLimit) ReportTooComplex();
        if (tooComplex_) return nullptr;
        const EntityColours colours = owner_.colours_ ? owner_.colours_(Text(object.type)) : EntityColours{};
        const ModelEntityType* type = model_.Model().Entity(object.type);
        Box box;
        box.key = key;
        // The tag repeats the key because ExpandBoxes finds the object through it, and the report
        // takes the entity's name from it.
        box.tag = key;
        box.text = DisplayNameOf(model_, object);
        box.icon = Text(object.type);
        box.textColor = box.borderColor = colours.fore;
        box.color = colours.back;
        box.toolTip = (type ? Text(type->caption) : Text(object.type)) + QStringLiteral(" \"") + box.text + u'"';
        SizeBoxForText(box);
        newBoxCreated_ = true;
        return diagram_.AddBox(std::move(box));
    }

    const Edge* GetOrCreateEdge(const QString& leftKey, const QString& rightKey, const RelationDefinition& relation) {
        // The key is built from left to right whatever way the walk goes, so a link met again from
        // its other end finds the edge already there.
        const QString key = EdgeKey(leftKey, relation.name, rightKey);
        if (const Edge* found = diagram_.FindEdge(key)) return found;
        if (diagram_.BoxCount() > kDiagramLimit) ReportTooComplex();
        if (tooComplex_) return nullptr;
        Edge edge;
        edge.key = key;
        edge.from = leftKey;
        edge.to = rightKey;
        edge.ends[0].text = relation.caption;
        edge.ends[1].style = QStringLiteral("arrow");
        return diagram_.AddEdge(std::move(edge));
    }

    // The objects the path reaches from `object`, each once, in the order
    // the repository gives them; within the project when restricted. A
    // repository that cannot be read reaches nothing.
    std::vector<ObjectRef> Reach(const ObjectRef& object, const std::vector<RelationStep>& path) {
        std::vector<ObjectRef> frontier{object};
        for (const RelationStep& step : path) {
            std::vector<ObjectRef> reached;
            // New for each step, so duplicates are dropped within a step: when A leads to B and C,
            // and both lead to D, the result holds D once.
            std::unordered_set<std::string> seen;
            try {
                for (const ObjectRef& from : frontier)
                    for (ObjectRef& to : model_.RelatedBy(from.id, step.relation, step.forward))
                        if (seen.insert(to.id).second) reached.push_back(std::move(to));
            } catch (const RepositoryError&) {
                return {};
            }
            frontier = std::move(reached);
        }
        // Only the objects at the end of the path are filtered; those passed in between may lie
        // outside the project.
        if (!options_.project.isEmpty())
            std::erase_if(frontier, [&](const ObjectRef& o) { return !InProject(o); });
        return frontier;
    }

    // Sources are members of a project; what a verify made of them (their
    // programs) is not, and belongs to the project of the source that
    // produced it. An object of such a type that nothing produced is kept.
    bool InProject(const ObjectRef& object) {
        if (projectMembers_.contains(object.id)) return true;
        const ModelEntityType* type = model_.Model().Entity(object.type);
        // An object of an unknown type, or of one flagged kSeed, belongs to the project by
        // membership alone; the producers are looked at for the other types.
        if (!type || type->Has(kSeed)) return false;
        if (auto known = producedInProject_.find(object.id); known != producedInProject_.end()) return known->second;
        bool produced = false, inProject = false;
        for (const auto& [name, relation] : model_.Model().Relations()) {
            if (!(relation.flagBits & kProduce) || !relation.to.Accepts(object.type)) continue;
            // The relation is followed backward, from the object to what produced it.
            for (const ObjectRef& producer : model_.RelatedBy(object.id, name, false)) {
                produced = true;
                inProject = inProject || projectMembers_.contains(producer.id);
            }
        }
        // Kept when a producer is in the project or when there is none at all; dropped when there
        // are producers and all lie outside. The answer is stored, as the same object can be
        // reached from many boxes.
        return producedInProject_[object.id] = inProject || !produced;
    }

    // Expands one box as the levels of the relation walk: every level goes
    // on only in the direction it was reached in, and only from the boxes
    // it created itself. The work list holds one frame per level.
    void Expand(const QString& key, const ObjectRef& object, bool toRight, bool toLeft, bool singleLevel) {
        std::vector<Frame> stack;
        // `key` may refer into a box of the diagram. Enter copies it into the frame before any box
        // is added.
        Enter(stack, key, object, toRight, toLeft, singleLevel);
        while (!stack.empty()) {
            if (Stopped()) return;
            Frame& frame = stack.back();
            // The waiting boxes of a level are expanded to their full depth before the frame moves
            // to its next entry or direction. Only when none waits does Advance pick the next
            // level and LinkLevel fill `pending` again.
            if (frame.next < frame.pending.size()) {
                if (!KeepGoing()) return;
                // `next` is a copy, and `right` is worked out before Enter, because pushing a
                // frame can move the stack and leave `frame` dangling.
                const ObjectRef next = frame.pending[frame.next++];
                Box* box = GetOrCreateBox(next);
                if (!box) return;
                const bool right = !frame.toLeftNow;
                Enter(stack, box->key, next, right, !right, false);
                continue;
            }
            if (!Advance(frame)) {
                stack.pop_back();
                continue;
            }
            if (!KeepGoing()) return;
            LinkLevel(frame);
        }
    }

    void Enter(std::vector<Frame>& stack, const QString& key, const ObjectRef& object, bool toRight, bool toLeft,
               bool singleLevel) {
        // A box already expanded gets no frame, which is what ends the walk on a cycle. The
        // caller's loop then simply carries on with the parent.
        if (!expanded_.insert(key.toCaseFolded()).second) return;
        stack.push_back(Frame{key, object, toRight, toLeft, singleLevel});
    }

    // Moves the frame to its next entry and direction; false when it has
    // none left.
    bool Advance(Frame& frame) {
        frame.pending.clear();
        frame.next = 0;
        while (frame.entry < definitions_.size()) {
            while (frame.direction < 2) {
                // Stepped on before returning, so the next call resumes behind this one. With two
                // entries and only `toRight` set, the calls yield entry 0 right, entry 1 right,
                // then false. `entry` itself stays put until both directions were tried, as
                // LinkLevel reads it.
                const int direction = frame.direction++;
                if (direction == 0 ? frame.toRight : frame.toLeft) {
                    frame.toLeftNow = direction == 1;
                    return true;
                }
            }
            frame.direction = 0;
            ++frame.entry;
        }
        return false;
    }

    // The boxes and edges of one entry in one direction from the frame's
    // box; those it newly created wait in `pending` to be expanded.
    void LinkLevel(Frame& frame) {
        const Definitions& both = definitions_[frame.entry];
        const RelationDefinition& relation = frame.toLeftNow ? both.left : both.right;
        // An entry that did not resolve, or that starts from another entity, adds nothing and is
        // no error.
        if (!relation.Usable() || !EntityAccepts(relation.leftEntity, Text(frame.object.type))) return;
        std::vector<ObjectRef> found = Reach(frame.object, relation.path);
        const qsizetype count = static_cast<qsizetype>(found.size());
        // Tested before anything is drawn, so a level that is too large adds nothing. Each object
        // found counts as new even if its box exists, so this can stop short of the limit.
        if (count + diagram_.BoxCount() > kDiagramLimit || count + diagram_.EdgeCount() > kDiagramLimit)
            ReportTooComplex();
        if (tooComplex_) return;
        // The observer gets one turn for each object found, and another for each as its box is
        // drawn below.
        for (std::size_t read = 0; read < found.size(); ++read)
            if (!KeepGoing()) return;
        std::vector<bool> created(found.size(), false);
        // Boxes go into the diagram from the last object to the first, while the loop at the end
        // queues them from first to last. That is why `created` remembers them by index.
        for (std::size_t i = found.size(); i-- > 0;) {
            if (!KeepGoing()) return;
            Box* box = GetOrCreateBox(found[i]);
            if (!box) return;
            created[i] = newBoxCreated_;
            const QString& boxKey = box->key;
            // Edges run from left to right in either case; on a leftward walk the box found is the
            // left one.
            const Edge* edge = frame.toLeftNow ? GetOrCreateEdge(boxKey, frame.key, relation)
                                               : GetOrCreateEdge(frame.key, boxKey, relation);
            if (!edge) return;
        }
        // The neighbours are drawn but none is queued. The frame still goes through its other
        // entries and directions.
        if (frame.singleLevel) return;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (created[i]) frame.pending.push_back(std::move(found[i]));
    }

    const Expander& owner_;
    const ObjectModel& model_;
    Diagram& diagram_;
    const ExpansionOptions& options_;
    ExpansionObserver& observer_;
    bool hasScope_ = false;
    std::vector<Definitions> definitions_;
    std::unordered_set<std::string> projectMembers_;
    std::unordered_map<std::string, bool> producedInProject_;
    // Case-folded keys, as filled by Enter.
    std::unordered_set<QString> expanded_;
    bool tooComplex_ = false, cancelled_ = false, newBoxCreated_ = false;
};

Expander::Expander(const ObjectModel& model, const ScopeDocument& scopes)
    : model_(model), scopes_(scopes), tooComplexText_(QStringLiteral("Diagram is too complex.")) {}

namespace {

ExpansionOutcome Finish(Diagram& diagram, int boxesBefore, int edgesBefore, bool placeAnySize, bool tooComplex,
                        bool cancelled) {
    ExpansionOutcome outcome;
    outcome.tooComplex = tooComplex;
    outcome.cancelled = cancelled;
    // Comparing counts is enough, since a run adds boxes and edges and removes none.
    outcome.changed = diagram.BoxCount() != boxesBefore || diagram.EdgeCount() != edgesBefore;
    const bool withinLimit = diagram.BoxCount() <= kDiagramLimit && diagram.EdgeCount() <= kDiagramLimit;
    // A Build that ends above the limit is left unplaced, while ExpandBoxes places whatever size
    // comes out.
    if (outcome.changed && (placeAnySize || withinLimit)) {
        QString error;
        outcome.placed = AutoPlace(diagram, error);
    }
    return outcome;
}

}  // namespace

ExpansionOutcome Expander::Build(Diagram& diagram, const QStringList& rootKeys, const QString& scopeCaption,
                                 const ExpansionOptions& options, ExpansionObserver& observer) {
    // Cleared first, which is why Finish compares against counts of zero.
    diagram.Clear();
    Run run(*this, diagram, scopes_.FindByCaption(scopeCaption), options, observer);
    run.ExpandRoots(rootKeys);
    return Finish(diagram, 0, 0, false, run.TooComplex(), run.Cancelled());
}

ExpansionOutcome Expander::ExpandBoxes(Diagram& diagram, const QStringList& boxKeys, const QString& scopeCaption,
                                       const ExpansionOptions& options, ExpansionObserver& observer) {
    const std::optional<Scope> scope = scopes_.FindByCaption(scopeCaption);
    // An unknown scope leaves the diagram as it is and returns a default outcome; Build would
    // still draw the roots.
    if (!scope) return {};
    const int boxes = diagram.BoxCount(), edges = diagram.EdgeCount();
    Run run(*this, diagram, scope, options, observer);
    run.ExpandBoxes(boxKeys);
    return Finish(diagram, boxes, edges, true, run.TooComplex(), run.Cancelled());
}

bool Collapse(Diagram& diagram, const QStringList& selectedKeys, bool towardsLeft, KeyList& roots) {
    const int boxesBefore = diagram.BoxCount(), edgesBefore = diagram.EdgeCount();
    // The index is that of the edge end lying at the box itself: going left, the box must be the
    // edge's right end, which is 1.
    const int followIndex = towardsLeft ? 1 : 0;
    std::unordered_set<QString> selected;
    for (const QString& key : selectedKeys) selected.insert(key.toCaseFolded());
    // The last edge end at `key` on the followed side, if any.
    auto nextEnd = [&](const QString& key) -> std::optional<Connector> {
        // Fetched anew at each call, because the loop below removes an edge between calls.
        const std::vector<Connector> ends = diagram.Connectors(key);
        for (auto end = ends.rbegin(); end != ends.rend(); ++end)
            if (end->index == followIndex) return *end;
        return std::nullopt;
    };
    for (const QString& start : selectedKeys) {
        if (!diagram.FindBox(start)) continue;
        std::vector<QString> stack{start};
        while (!stack.empty()) {
            const QString key = stack.back();
            if (const std::optional<Connector> end = nextEnd(key)) {
                // Read before RemoveEdge, after which `end` no longer refers to a live edge. As
                // each edge is removed when it is followed, the walk ends even on a cycle.
                const QString other = end->OtherBox();
                diagram.RemoveEdge(end->edge->key);
                stack.push_back(other);
                continue;
            }
            stack.pop_back();
            const bool keep = selected.contains(key.toCaseFolded());
            // A box goes once nothing is linked to it. With A to B, B to C and X to C, collapsing
            // rightwards from A removes B but keeps C, which X still holds. The lookup is needed
            // because a key can be on the stack twice and its box already gone.
            if (!keep && diagram.FindBox(key) && diagram.Connectors(key).empty()) {
                // Keeps the root list from naming a box that is no longer drawn.
                roots.Remove(key);
                diagram.RemoveBox(key);
            }
        }
    }
    return diagram.BoxCount() != boxesBefore || diagram.EdgeCount() != edgesBefore;
}

}  // namespace diagram
