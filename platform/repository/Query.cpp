// Reading a query text into its typed tree, and the record set of a run.
#include "repository/Query.h"

#include "repository/Model.h"
#include "repository/QuerySet.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace repository_query {
namespace {

// Turns query XML into a Query tree and holds the rows that a run collects. ParseQuery loads the
// text and hands the document to ReadQuery, which walks down through ReadObject and ReadRelated;
// these two call each other, so the tree follows the nesting of the elements. Type and relation
// conditions go through ReadExpr with a leaf reader, while ReadCondition handles object conditions
// itself. A reader that meets something it does not accept calls Fault, and the exception ends the
// read in ReadQuery, so no partial tree is returned. RecordSet shares nothing with the readers.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A fault of the document, thrown up to ParseQuery with the element's path.
struct QueryFault {
    // Already holds the element path; ReadQuery copies it unchanged into the caller's error.
    std::string message;
};

std::string PathOf(const pugi::xml_node& node) {
    std::string path;
    // Climbs from the node to the root and puts each name in front, so a cond in an object gives
    // "query/object/cond". The document node above the root is no element and ends the loop; a
    // null node gives an empty path.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        path = std::string(n.name()) + (path.empty() ? "" : "/" + path);
    return path;
}

[[noreturn]] void Fault(const pugi::xml_node& node, const std::string& message) {
    throw QueryFault{"<" + PathOf(node) + ">: " + message};
}

std::string Required(const pugi::xml_node& node, const char* attribute) {
    const pugi::xml_attribute a = node.attribute(attribute);
    // Only absence is a fault; an attribute written with an empty value passes and returns an
    // empty string.
    if (!a) Fault(node, std::string("the attribute '") + attribute + "' is missing");
    return a.value();
}

// "true"/"false" in any case; absent gives `otherwise`.
bool Flag(const pugi::xml_node& node, const char* attribute, bool otherwise) {
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a) return otherwise;
    if (SameText(a.value(), "true")) return true;
    if (SameText(a.value(), "false")) return false;
    Fault(node, std::string("'") + attribute + "' must be true or false, not '" + a.value() + "'");
}

// The element children; text other than blanks is a fault.
std::vector<pugi::xml_node> Elements(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> elements;
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element)
            elements.push_back(child);
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            const std::string_view text = child.value();
            if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) Fault(node, "text is not allowed here");
        }
    }
    return elements;
}

pugi::xml_node OnlyChild(const pugi::xml_node& node) {
    const auto children = Elements(node);
    if (children.size() != 1) Fault(node, "needs exactly one expression");
    return children.front();
}

// Compares case and any prefix exactly, so "And" is not taken for "and", though flag values may be
// written in any case.
bool Is(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// An and/or of any kind, or the kind's own leaf read by `leaf`.
template <class Leaf, class ReadLeaf>
Expr<Leaf> ReadExpr(const pugi::xml_node& node, ReadLeaf readLeaf) {
    Expr<Leaf> expr;
    expr.negate = Flag(node, "negate", false);
    if (Is(node, "and") || Is(node, "or")) {
        expr.combine = Is(node, "and") ? Combine::And : Combine::Or;
        // A group with no children is accepted and leaves the list empty with `combine` set.
        for (const pugi::xml_node& child : Elements(node)) expr.children.push_back(ReadExpr<Leaf>(child, readLeaf));
    } else {
        expr.leaf = readLeaf(node);
        if (!Elements(node).empty()) Fault(node, "takes no elements");
    }
    return expr;
}

TypeTest ReadTypeTest(const pugi::xml_node& node) {
    if (Is(node, "type")) return {TypeTest::Name, Required(node, "name")};
    if (Is(node, "typeset")) {
        std::string flag = Required(node, "flag");
        // A zero bit means the name is unknown. "*" is let through before the look-up because it
        // stands for every type.
        if (flag != "*" && !EntityFlagBit(flag)) Fault(node, "no entity flag '" + flag + "'");
        return {TypeTest::Flag, std::move(flag)};
    }
    Fault(node, "is not an entity-type expression (type, typeset, and, or)");
}

RelationTest ReadRelationTest(const pugi::xml_node& node) {
    if (Is(node, "rel")) return {RelationTest::EndName, Required(node, "name"), false};
    if (Is(node, "relset")) {
        std::string flag = Required(node, "flag");
        // The flag is looked up with its prefix but stored without it: "USE" is checked as "R_USE"
        // and kept as "USE".
        if (flag != "*" && !RelationFlagBit("R_" + flag)) Fault(node, "no relation flag '" + flag + "'");
        return {RelationTest::Flag, std::move(flag), Flag(node, "incoming", false)};
    }
    Fault(node, "is not a relation expression (relset, rel, and, or)");
}

RelationExpr ReadRelationType(const pugi::xml_node& reltype) {
    return ReadExpr<RelationTest>(OnlyChild(reltype), ReadRelationTest);
}

long long ReadId(const pugi::xml_node& node, std::string_view text) {
    long long id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The number must fill the whole text: "12x" stops at the x and is refused, as are an empty
    // text and a value too large for long long.
    if (ec != std::errc() || end != text.data() + text.size())
        Fault(node, "'" + std::string(text) + "' is not an object id");
    return id;
}

ConditionTest ReadConditionTest(const pugi::xml_node& node) {
    ConditionTest test;
    if (Is(node, "attr")) {
        test.kind = ConditionTest::Attribute;
        test.name = Required(node, "name");
        test.arg = Required(node, "arg");
        const std::string op = node.attribute("op") ? node.attribute("op").value() : "=";
        if (op != "=" && op != "<>") Fault(node, "the operator '" + op + "' is not known (=, <>)");
        test.notEqual = op == "<>";
    } else if (Is(node, "id")) {
        test.kind = ConditionTest::Id;
        const pugi::xml_attribute in = node.attribute("in"), equals = node.attribute("equals");
        if (bool(in) == bool(equals)) Fault(node, "needs either 'in' or 'equals'");
        if (equals) test.ids.push_back(ReadId(node, equals.value()));
        // An empty list accepts no object.
        for (std::string_view list = in.value(); !list.empty();) {
            // With no comma left, find gives npos and the minimum takes the rest of the list. For
            // "3, 1" the items are "3" and " 1", the second trimmed to "1".
            const std::size_t comma = std::min(list.find(','), list.size());
            std::string_view item = list.substr(0, comma);
            while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            test.ids.push_back(ReadId(node, item));
            // Skips the comma too; the minimum keeps the last step within the view, where going
            // past the end is undefined. A trailing comma therefore just ends the loop, while an
            // empty item between two commas faults in ReadId.
            list.remove_prefix(std::min(comma + 1, list.size()));
        }
        std::sort(test.ids.begin(), test.ids.end());
    } else if (Is(node, "hasrelated")) {
        test.kind = ConditionTest::HasRelated;
        const auto children = Elements(node);
        if (children.size() != 1 || !Is(children.front(), "reltype")) Fault(node, "needs exactly one reltype");
        test.relation = std::make_shared<RelationExpr>(ReadRelationType(children.front()));
        return test;  // its child is read above
    } else {
        Fault(node, "is not a condition (attr, id, hasrelated, and, or)");
    }
    return test;
}

// Mirrors ReadExpr but calls itself for the children, so that a hasrelated is also accepted inside
// an and/or at any depth.
ConditionExpr ReadCondition(const pugi::xml_node& node) {
    // hasrelated holds a reltype: read apart from the leaf's "no elements" rule.
    if (Is(node, "hasrelated")) {
        ConditionExpr expr;
        expr.negate = Flag(node, "negate", false);
        expr.leaf = ReadConditionTest(node);
        return expr;
    }
    ConditionExpr expr;
    expr.negate = Flag(node, "negate", false);
    if (Is(node, "and") || Is(node, "or")) {
        expr.combine = Is(node, "and") ? Combine::And : Combine::Or;
        for (const pugi::xml_node& child : Elements(node)) expr.children.push_back(ReadCondition(child));
        return expr;
    }
    expr.leaf = ReadConditionTest(node);
    if (!Elements(node).empty()) Fault(node, "takes no elements");
    return expr;
}

struct FetchKind {
    const char* element;
    Fetch::Kind kind;
};
constexpr FetchKind kFetchKinds[] = {
    {"fetchid", Fetch::Id},         {"fetchtype", Fetch::Type},       {"fetchattr", Fetch::Attribute},
    {"fetchconst", Fetch::Const},   {"fetchdisplay", Fetch::Display}, {"fetchorigin", Fetch::Origin},
};

// Returns nullopt only when the element is no fetch at all, so that the caller can report it; a
// known fetch with bad attributes faults here.
std::optional<Fetch> ReadFetch(const pugi::xml_node& node) {
    for (const FetchKind& k : kFetchKinds) {
        if (!Is(node, k.element)) continue;
        Fetch fetch{k.kind, Required(node, "as"), {}, {}, {}};
        if (fetch.as.empty()) Fault(node, "the column name 'as' is empty");
        if (k.kind == Fetch::Attribute) fetch.name = Required(node, "name");
        if (k.kind == Fetch::Const) {
            fetch.value = Required(node, "value");
            fetch.type = node.attribute("type").value();
        }
        if (!Elements(node).empty()) Fault(node, "takes no elements");
        return fetch;
    }
    return std::nullopt;
}

QueryObject ReadObject(const pugi::xml_node& node);

std::unique_ptr<Related> ReadRelated(const pugi::xml_node& node) {
    auto related = std::make_unique<Related>();
    for (const pugi::xml_node& child : Elements(node)) {
        if (Is(child, "reltype")) {
            if (related->relation) Fault(node, "holds more than one reltype");
            related->relation = ReadRelationType(child);
        } else if (Is(child, "object")) {
            if (related->object) Fault(node, "holds more than one object");
            related->object = std::make_unique<QueryObject>(ReadObject(child));
        } else if (auto fetch = ReadFetch(child)) {
            if (fetch->kind != Fetch::Type) Fault(child, "a relation can fetch only its type");
            related->fetches.push_back(std::move(*fetch));
        } else {
            Fault(child, "is not allowed in related");
        }
    }
    // An object is required, but a missing reltype is allowed and leaves `relation` unset.
    if (!related->object) Fault(node, "needs an object");
    return related;
}

QueryObject ReadObject(const pugi::xml_node& node) {
    QueryObject object;
    object.global = Flag(node, "global", true);
    for (const pugi::xml_node& child : Elements(node)) {
        if (Is(child, "objecttype")) {
            if (object.types) Fault(node, "holds more than one objecttype");
            object.types = ReadExpr<TypeTest>(OnlyChild(child), ReadTypeTest);
        } else if (Is(child, "cond")) {
            if (object.condition) Fault(node, "holds more than one cond");
            object.condition = ReadCondition(OnlyChild(child));
        } else if (Is(child, "related")) {
            if (object.related) Fault(node, "holds more than one related");
            object.related = ReadRelated(child);
        } else if (auto fetch = ReadFetch(child)) {
            object.fetches.push_back(std::move(*fetch));
        } else {
            Fault(child, "is not allowed in object");
        }
    }
    return object;
}

// Line and column (from 1) of a byte offset, for a parse error.
std::pair<int, int> LineAndColumn(const std::string& text, std::ptrdiff_t offset) {
    int line = 1, column = 1;
    for (std::ptrdiff_t i = 0; i < offset && i < std::ptrdiff_t(text.size()); ++i) {
        if (text[std::size_t(i)] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

std::optional<Query> ParseQuery(const std::string& text, std::string& error) {
    pugi::xml_document document;
    // The document lives only in this call; the tree copies its values into strings, so nothing in
    // the returned Query points into it.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        const auto [line, column] = LineAndColumn(text, parsed.offset);
        error = std::string(parsed.description()) + " in line " + std::to_string(line) + ", pos " +
                std::to_string(column);
        return std::nullopt;
    }
    return ReadQuery(document, error);
}

std::optional<Query> ReadQuery(const pugi::xml_document& document, std::string& error) {
    // Tested before anything else because the readers recurse with the nesting of the elements.
    if (TooDeep(document)) {
        error = TooDeepText();
        return std::nullopt;
    }
    try {
        const pugi::xml_node root = document.document_element();
        if (!Is(root, "query")) Fault(root, "the document is not a query");
        Query query;
        query.name = root.attribute("name").value();
        for (const pugi::xml_node& child : Elements(root)) {
            if (!Is(child, "object")) Fault(child, "is not allowed in query");
            query.objects.push_back(ReadObject(child));
        }
        if (query.objects.empty()) Fault(root, "holds no object");
        return query;
    } catch (const QueryFault& fault) {
        // Only QueryFault becomes a message; other exceptions, such as bad_alloc, go on to the
        // caller. On success `error` keeps its old content.
        error = fault.message;
        return std::nullopt;
    }
}

std::string RowLimitText(std::size_t maxRows) {
    return "the result has more than " + std::to_string(maxRows) + " rows; only the first " +
           std::to_string(maxRows) + " are shown";
}

std::string StepLimitText(std::size_t maxSteps) {
    return "the query visited more than " + std::to_string(maxSteps) +
           " objects; the walk stopped and only the rows found by then are shown";
}

const std::string& RecordSet::Value(std::size_t row, const std::string& column) const {
    static const std::string kNone;
    const auto found = index_.find(column);
    // The row index is not checked, so a known column needs `row` below Size().
    return found == index_.end() ? kNone : rows_[row][found->second];
}

std::size_t RecordSet::Column(const std::string& name, const std::string& type) {
    // The next free index is taken before columns_ grows, and emplace does nothing for a known
    // name: the first type stays and a later one is ignored.
    const auto [found, added] = index_.emplace(name, columns_.size());
    if (added) {
        columns_.push_back(name);
        types_.push_back(type);
        // Rows added earlier get empty values for the new column, so that each index in index_ is
        // valid in every row.
        for (auto& row : rows_) row.resize(columns_.size());
    }
    return found->second;
}

void RecordSet::Add(std::vector<std::string> row) {
    // Truncation is marked by the first row too many, not on reaching the limit: with a limit of
    // 2, two rows leave the flag off and the third sets it and is dropped.
    if (rows_.size() >= maxRows_) {
        truncated_ = true;
        return;
    }
    // Pads a short row with empty strings; a longer one would lose its extra values, so a column
    // must be registered through Column before a row with its value is added.
    row.resize(columns_.size());
    rows_.push_back(std::move(row));
}

}  // namespace repository_query
