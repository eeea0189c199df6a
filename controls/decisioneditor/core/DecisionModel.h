#pragma once
// What the decision editor reads of the repository model: the decision
// types (the entity types a DECISION resolves to, in the model's order) and
// the resolution relation of each. The relation of a type T is the one the
// model names "DecisionResolvesToT", else the first relation from DECISION
// to T (ResolvesToPROGRAMENTRY, ResolvesToDataPort, ... that verify and the
// rules write). Its DECISION end is named "ResolvesTo..." and its far end
// "IsResolvedIn", so a relation is named from either of its objects, as
// the editor's change history does. Names compare without regard to case.
#include "controls/decisioneditor/core/Export.h"

#include <optional>
#include <string>
#include <vector>

class RepositoryModel;

namespace decisions {

inline constexpr const char* kDecision = "DECISION";
inline constexpr const char* kDataPort = "DATAPORT";
inline constexpr const char* kResolvedIn = "IsResolvedIn";

struct DecisionType {
    std::string type;     // the target entity type ("DATAPORT")
    std::string caption;  // its display text
    std::string relation; // its resolution relation
    std::string end;      // the relation's DECISION end name ("ResolvesToDataPort")
};

// The decision types in the model's order, each once (the first relation
// that brings a caption decides it).
ZVDECISIONCORE_API std::vector<DecisionType> DecisionTypes(const RepositoryModel& model);
ZVDECISIONCORE_API std::optional<DecisionType> DecisionTypeOf(const RepositoryModel& model, const std::string& type);

// "ResolvesTo" and the type with its first letter kept and the rest in
// lower case ("ResolvesToDataport"): the name the change history uses for
// linking a decision to a target of that type.
ZVDECISIONCORE_API std::string LinkRelationName(const std::string& targetType);

// A relation named from the object it is called on: the model relation and
// whether that object is its "from" end.
struct NamedRelation {
    std::string relation;
    bool fromFirst = true;
};
// Resolves `name` (a relation name, "ResolvesTo<T>" in any case or
// spelling of the type, or "IsResolvedIn") called on an object of
// `objectType` towards one of `otherType`; nullopt when the model has none.
ZVDECISIONCORE_API std::optional<NamedRelation> ResolveNamedRelation(const RepositoryModel& model,
                                                                     const std::string& objectType,
                                                                     const std::string& name,
                                                                     const std::string& otherType);

// Text helpers of the editor: comparison and keys without regard to case,
// fields of an entry split at every separator ("a||b" gives "a", "", "b").
ZVDECISIONCORE_API bool SameText(const std::string& a, const std::string& b);
ZVDECISIONCORE_API std::string FoldedText(std::string text);
ZVDECISIONCORE_API std::vector<std::string> SplitText(const std::string& text, char separator);

}  // namespace decisions
