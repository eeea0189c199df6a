#pragma once
// Relationship expansion: from root objects, follow the relations a scope
// lists, level by level, to the right in each relation's own direction and,
// mirrored, to the left against it, adding boxes and edges to a diagram.
// The walk is an explicit work list (no recursion). Before every record and
// every object it handles it calls the observer's Yield, which the view uses
// to serve its event loop and to cancel. A box is expanded at most once per
// root and only from the level that created it, so cycles end; an edge has
// one key whichever side found it, so a relation seen from both sides is
// drawn once. A relation whose objects would lift the drawing past
// kDiagramLimit boxes or edges stops everything with the too-complex
// message, given once.
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Export.h"
#include "controls/diagramview/core/Scopes.h"

#include <pugixml.hpp>

#include <QString>

#include <functional>
#include <string>
#include <vector>

class ObjectModel;
class RepositoryModel;
struct ObjectRef;

namespace diagram {

// One step of a relation path: a relation of the model, walked in its own
// direction (`forward`) or against it.
struct RelationStep {
    std::string relation;
    bool forward = true;
    bool operator==(const RelationStep&) const = default;
};

// A scope entry made concrete: the path from an object of `leftEntity` to
// objects of `rightEntity`. An empty path means the entry is passed over
// (unknown relation, missing composite definition, ambiguous end name).
struct RelationDefinition {
    QString name, caption, leftEntity, rightEntity;
    std::vector<RelationStep> path;
    bool composite = false;
    bool Usable() const { return !path.empty(); }
};

// The model's spelling of an entity type named in any letter case; empty
// when the model has no such type.
ZVDIAGRAMCORE_API std::string ModelTypeName(const RepositoryModel& model, const QString& entity);

// A path step name (a relation, or a relation end as seen from `entity`)
// resolved against the model; false when it names nothing or an end name
// is ambiguous there. `nextEntity` is the entity reached ("*" for any).
ZVDIAGRAMCORE_API bool ResolveStep(const ObjectModel& model, const QString& entity, const QString& stepName,
                                   RelationStep& step, QString& nextEntity);
ZVDIAGRAMCORE_API RelationDefinition LoadRelationDefinition(const ObjectModel& model, const ScopeDocument& scopes,
                                                            const ScopeEntry& entry);
// The same relation read from its right end: steps reversed and turned, the
// entities swapped.
ZVDIAGRAMCORE_API RelationDefinition Reversed(const RelationDefinition& definition);
// True when an entry of the scope starts at `entity` (letter case ignored).
ZVDIAGRAMCORE_API bool ScopeLeadsFrom(const ObjectModel& model, const ScopeDocument& scopes, const Scope& scope,
                                      const QString& entity);

// An object's display name: the attribute the model names for its type,
// else its name.
ZVDIAGRAMCORE_API QString DisplayNameOf(const ObjectModel& model, const ObjectRef& object);

struct EntityColours {
    Colour fore = kSystemWindowText, back = kSystemWindowBackground;
};
using EntityColourLookup = std::function<EntityColours(const QString& entity)>;
// The colours of an entity in a user options document:
// //CASE[@NAME='Repository']/LIST[@NAME='Color']/CASE[@NAME=entity]/FONT,
// attributes FORECOLOR and BACKCOLOR; the system colours when either is
// missing or no number.
ZVDIAGRAMCORE_API EntityColours EntityColoursIn(const pugi::xml_node& options, const QString& entity);

// A box's size for its text when the canvas has not measured it.
ZVDIAGRAMCORE_API void SizeBoxForText(Box& box);

// What the view does while an expansion runs. Every member has a default.
class ZVDIAGRAMCORE_API ExpansionObserver {
public:
    virtual ~ExpansionObserver();
    // A build starts with `roots` roots (not called for none); `withScope`
    // says whether the progress display is wanted.
    virtual void RootsStarted(int roots, bool withScope);
    // One root's turn begins (progress + 1 when `withScope`).
    virtual void RootReached(bool withScope);
    // Serve the event loop; false when the user cancelled.
    virtual bool Yield();
    // The drawing grew too large: show `message` (once per expansion).
    virtual void TooComplex(const QString& message);
};

struct ExpansionOptions {
    bool toRight = true, toLeft = false;
    QString project;  // a folder id: relations inside that project only; empty for all
    bool singleLevel = false;
};

struct ExpansionOutcome {
    bool changed = false;     // the number of boxes or edges differs
    bool placed = false;      // automatic placement ran
    bool tooComplex = false;
    bool cancelled = false;
};

class ZVDIAGRAMCORE_API Expander {
public:
    Expander(const ObjectModel& model, const ScopeDocument& scopes);
    void SetEntityColours(EntityColourLookup colours) { colours_ = std::move(colours); }
    // The too-complex message (the English text by default).
    void SetTooComplexText(const QString& text) { tooComplexText_ = text; }

    // A full build: clears `diagram`, draws the roots (frame width 3) and
    // what the scope with caption `scopeCaption` reaches from them (the roots
    // only when there is no such scope), and places the boxes when the
    // drawing changed and stays within the limit.
    ExpansionOutcome Build(Diagram& diagram, const QStringList& rootKeys, const QString& scopeCaption,
                           const ExpansionOptions& options, ExpansionObserver& observer);
    // Grows the drawing from boxes already in it (no clearing); placement
    // runs when it changed, whatever its size. Nothing without a scope.
    ExpansionOutcome ExpandBoxes(Diagram& diagram, const QStringList& boxKeys, const QString& scopeCaption,
                                 const ExpansionOptions& options, ExpansionObserver& observer);

private:
    class Run;
    const ObjectModel& model_;
    const ScopeDocument& scopes_;
    EntityColourLookup colours_;
    QString tooComplexText_;
};

// Collapse Left (`towardsLeft`) removes the edges arriving at each selected
// box and, going on from each box reached, the edges arriving there; the
// other way for Collapse Right. A box reached is removed once it has no
// edge left, and its key leaves `roots`. The selected boxes always stay,
// also on a cycle. True when the drawing changed.
ZVDIAGRAMCORE_API bool Collapse(Diagram& diagram, const QStringList& selectedKeys, bool towardsLeft, KeyList& roots);

}  // namespace diagram
