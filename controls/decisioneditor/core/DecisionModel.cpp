/*
 * Works out from the repository model which entity types a DECISION can resolve to and which
 * relation carries each resolution. ResolutionOf makes that choice for one type; DecisionTypeOf
 * turns it into a record, DecisionTypes repeats this over the model's types, and
 * ResolveNamedRelation falls back on it when no relation matches a name directly. Nothing is kept
 * between calls.
 */
#include "controls/decisioneditor/core/DecisionModel.h"

#include "repository/Model.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace decisions {

namespace {

// The relations from DECISION to a type, the "DecisionResolvesTo" one first.
const ModelRelationType* ResolutionOf(const RepositoryModel& model, const std::string& type, std::string& name) {
    // All relation names are searched before the second loop looks at the ends, so a later
    // "DecisionResolvesToDATAPORT" beats an earlier relation that fits only by its ends. The name
    // is written only on a match.
    for (const auto& [relation, r] : model.Relations())
        if (SameText(relation, std::string("DecisionResolvesTo") + type) && r.from.type == kDecision) {
            name = relation;
            return &r;
        }
    for (const auto& [relation, r] : model.Relations())
        if (r.from.type == kDecision && SameText(r.to.type, type) && SameText(r.to.role, kResolvedIn)) {
            name = relation;
            return &r;
        }
    return nullptr;
}

}  // namespace

std::string FoldedText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    // The rest after the last separator is added even when empty: "a|" gives "a" and "", and empty
    // text gives one empty field.
    parts.push_back(text.substr(start));
    return parts;
}

bool SameText(const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

std::vector<DecisionType> DecisionTypes(const RepositoryModel& model) {
    std::vector<DecisionType> types;
    std::set<std::string> captions;
    for (const std::string& type : model.EntityOrder()) {
        auto found = DecisionTypeOf(model, type);
        if (found && captions.insert(FoldedText(found->caption)).second) types.push_back(std::move(*found));
    }
    return types;
}

std::optional<DecisionType> DecisionTypeOf(const RepositoryModel& model, const std::string& type) {
    std::string relation;
    const ModelRelationType* r = ResolutionOf(model, type, relation);
    const ModelEntityType* entity = r ? model.Entity(r->to.type) : nullptr;
    if (!entity) return std::nullopt;
    // The type is spelled as the relation has it, not as the caller wrote it, and also stands in
    // for an empty caption.
    return DecisionType{r->to.type, entity->caption.empty() ? r->to.type : entity->caption, relation, r->from.role};
}

std::string LinkRelationName(const std::string& targetType) {
    std::string name = "ResolvesTo";
    for (std::size_t i = 0; i < targetType.size(); ++i)
        name += i == 0 ? targetType[i] : char(std::tolower(static_cast<unsigned char>(targetType[i])));
    return name;
}

std::optional<NamedRelation> ResolveNamedRelation(const RepositoryModel& model, const std::string& objectType,
                                                  const std::string& name, const std::string& otherType) {
    for (const auto& [relation, r] : model.Relations()) {
        const bool forward = SameText(r.from.type, objectType) && SameText(r.to.type, otherType);
        const bool backward = SameText(r.to.type, objectType) && SameText(r.from.type, otherType);
        // Forward is tried first, which decides relations whose two ends have the same type.
        // "IsResolvedIn" called on a DATAPORT towards DECISION matches backward by the far end's
        // role and gives fromFirst false.
        if (forward && (SameText(name, relation) || SameText(name, r.from.role))) return NamedRelation{relation, true};
        if (backward && (SameText(name, relation) || SameText(name, r.to.role))) return NamedRelation{relation, false};
    }
    // "ResolvesTo" and the type in any spelling names the type's resolution.
    if (SameText(objectType, kDecision) && SameText(name, LinkRelationName(otherType)))
        if (auto type = DecisionTypeOf(model, otherType)) return NamedRelation{type->relation, true};
    return std::nullopt;
}

}  // namespace decisions
