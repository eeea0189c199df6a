// Whether a query applies to an entity type, from the model alone: the
// object's type condition, then whether one of the type's relation ends
// passes the related part's relation condition and leads to a type the
// nested object accepts, to any depth.
#include "repository/QueryApplicability.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace repository_query {
namespace {

// Decides from the XML nodes and the model whether an entity type could take part in a query.
// QueryAppliesToType asks ObjectMatches about the top-level objects; that tests the type filter,
// collects the type's relation ends and, for an end that passes RelTypeMatches, goes on through
// InnerMatches to the nested object. Each such step goes deeper into the document, so the
// recursion ends even where relations form a cycle. An object's cond and fetches are not
// consulted, and unknown elements raise no fault. LoadXMLDocument stands apart and turns a text
// into a root element.
constexpr const char* kFolder = "FOLDER";

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The element's name without a namespace prefix.
std::string_view LocalName(pugi::xml_node node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An absent attribute reads as empty and so counts as not set, as does any value but "true".
bool IsSet(pugi::xml_node node, const char* attribute) { return SameText(node.attribute(attribute).value(), "true"); }

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The and/or of a condition's children, by `holds`; nullopt when the
// condition is no and/or.
template <class Holds>
std::optional<bool> Combined(pugi::xml_node condition, const Holds& holds) {
    const std::string_view name = LocalName(condition);
    const bool isAnd = SameText(name, "and");
    if (!isAnd && !SameText(name, "or")) return std::nullopt;
    for (pugi::xml_node child = condition.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // The first child that settles the result ends the loop: a false one makes an and false, a
        // true one makes an or true. With no children, an and holds and an or does not.
        if (holds(child) != isAnd) return !isAnd;
    }
    return isAnd;
}

pugi::xml_node FirstElement(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return child;
    return {};
}

}  // namespace

std::vector<RelationEnd> RelationEndsOf(const std::string& entityType, const RepositoryModel& model) {
    std::vector<RelationEnd> ends;
    for (const auto& [name, relation] : model.Relations())
        for (const int direction : {0, 1}) {
            // Keeps a pointer to the model's relation, so the model must outlive the result. A
            // relation whose two ends both accept the type is listed twice, once per direction.
            RelationEnd end{name, &relation, direction};
            if (end.Here().Accepts(entityType)) ends.push_back(std::move(end));
        }
    return ends;
}

bool QueryAppliesToType(pugi::xml_node query, const std::string& entityType, const RepositoryModel& model) {
    for (pugi::xml_node object = query.child("object"); object; object = object.next_sibling("object"))
        if (ObjectMatches(object, entityType, model)) return true;
    return false;
}

namespace {

// An object reached through a relation: the relation is already there, so
// without a related part of its own its type filter alone decides.
bool InnerMatches(pugi::xml_node object, const std::string& entityType, const RepositoryModel& model) {
    // A missing object has no objecttype either, and so accepts every type.
    if (!object || !object.child("related")) return ObjectTypeMatches(object.child("objecttype"), entityType, model);
    return ObjectMatches(object, entityType, model);
}

}  // namespace

bool ObjectMatches(pugi::xml_node object, const std::string& entityType, const RepositoryModel& model) {
    if (!object) return true;
    if (!ObjectTypeMatches(object.child("objecttype"), entityType, model)) return false;
    // Without a related part both nodes below are null: the type then still needs an outgoing
    // relation with no FOLDER at either end.
    const pugi::xml_node related = object.child("related");
    const pugi::xml_node reltype = related.child("reltype"), inner = related.child("object");
    for (const RelationEnd& end : RelationEndsOf(entityType, model)) {
        if (!RelTypeMatches(reltype, end, model)) continue;
        const std::string& far = end.Opposite().type;
        if (far != "*") {
            if (InnerMatches(inner, far, model)) return true;
            continue;
        }
        // An end open to every type leads to whichever type the inner object accepts.
        for (const std::string& type : model.EntityOrder())
            if (!SameText(type, kFolder) && InnerMatches(inner, type, model)) return true;
    }
    return false;
}

bool ObjectTypeMatches(pugi::xml_node objecttype, const std::string& entityType, const RepositoryModel& model) {
    if (!objecttype) return true;
    // An objecttype with no element inside accepts no type, since TypeConditionHolds refuses a
    // null condition; leaving the objecttype out accepts every type.
    return TypeConditionHolds(FirstElement(objecttype), entityType, model);
}

bool TypeConditionHolds(pugi::xml_node condition, const std::string& entityType, const RepositoryModel& model) {
    if (!condition) return false;
    const std::string_view name = LocalName(condition);
    bool holds = false;
    if (const auto combined = Combined(condition, [&](pugi::xml_node child) {
            return TypeConditionHolds(child, entityType, model);
        })) {
        holds = *combined;
    } else if (SameText(name, "typeset")) {
        const std::string flag = Upper(condition.attribute("flag").value());
        const unsigned bit = EntityFlagBit(flag);
        // Null for a type the model does not hold; it then fails a known flag but still passes
        // "*".
        const ModelEntityType* type = model.Entity(entityType);
        // A flag the model does not know does not narrow the types.
        holds = flag == "*" || bit == 0 || (type && type->Has(bit));
    } else if (SameText(name, "type")) {
        holds = SameText(condition.attribute("name").value(), entityType);
    }
    // The inequality flips the result when negate is set, for a whole and/or as well as for a
    // leaf. An element of unknown name stays false and so holds when negated.
    return holds != IsSet(condition, "negate");
}

bool RelTypeMatches(pugi::xml_node reltype, const RelationEnd& end, const RepositoryModel& model) {
    // Tested ahead of the condition, so that not even a negated one can let a FOLDER end through.
    if (SameText(end.Here().type, kFolder) || SameText(end.Opposite().type, kFolder)) return false;
    // With no reltype, only outgoing relations (direction 0) count.
    if (!reltype) return end.direction == 0;
    return RelationConditionHolds(FirstElement(reltype), end, model);
}

bool RelationConditionHolds(pugi::xml_node condition, const RelationEnd& end, const RepositoryModel& model) {
    if (!condition) return false;
    const std::string_view name = LocalName(condition);
    bool holds = false;
    if (const auto combined =
            Combined(condition, [&](pugi::xml_node child) { return RelationConditionHolds(child, end, model); })) {
        holds = *combined;
    } else if (SameText(name, "relset")) {
        const std::string flag = Upper(condition.attribute("flag").value());
        const unsigned bit = flag == "*" ? 0 : RelationFlagBit("R_" + flag);
        // A flag the model does not know leaves the direction alone to decide.
        const bool flagged = bit == 0 || (end.type->flagBits & bit) != 0;
        // Direction is part of the test that negate flips: a negated relset with flag "*" and no
        // incoming rejects direction 0 and accepts direction 1.
        holds = flagged && end.direction == (IsSet(condition, "incoming") ? 1 : 0);
    } else if (SameText(name, "rel")) {
        holds = SameText(condition.attribute("name").value(), end.Here().role);
    }
    return holds != IsSet(condition, "negate");
}

pugi::xml_node LoadXMLDocument(pugi::xml_document& document, const std::string& text) {
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        // Drops whatever was parsed before the error, so that the error element is the document's
        // only root.
        document.reset();
        pugi::xml_node wrong = document.append_child("wrong-document");
        int line = 1, pos = 1;
        for (std::ptrdiff_t i = 0; i < parsed.offset && i < std::ptrdiff_t(text.size()); ++i) {
            if (text[std::size_t(i)] == '\n') ++line, pos = 1;
            else ++pos;
        }
        wrong.append_attribute("line").set_value(line);
        wrong.append_attribute("pos").set_value(pos);
        wrong.append_attribute("reason").set_value(parsed.description());
        return wrong;
    }
    if (const pugi::xml_node top = document.document_element()) return top;
    return document.append_child("empty-document");
}

}  // namespace repository_query
