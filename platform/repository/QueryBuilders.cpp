// The query texts the workbench runs. Each is built as an element tree and
// written raw (no declaration, no whitespace, single quotes), so every value
// put into an attribute is escaped by the XML library and stays a value.
#include "repository/ObjectModel.h"
#include "repository/Query.h"
#include "repository/QuerySet.h"

#include <pugixml.hpp>

#include <initializer_list>
#include <sstream>
#include <utility>

namespace repository_query {
namespace {

using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

// A small writer over a pugixml tree: Open/Leaf/Close in text order.
class QueryText {
public:
    // A pugixml document is itself a node, so this makes the root the cursor; the first Open then
    // adds the top element under it.
    QueryText() { current_ = document_; }
    QueryText& Open(const char* name, Attributes attributes = {}) {
        current_ = Add(name, attributes);
        return *this;
    }
    QueryText& Leaf(const char* name, Attributes attributes = {}) {
        Add(name, attributes);
        return *this;
    }
    // The cursor moves up one level whatever was opened last, since no element name is checked.
    // One Close too many or too few puts the following elements under the wrong parent.
    QueryText& Close() {
        current_ = current_.parent();
        return *this;
    }
    // Elements still open are written whole, because the tree is saved rather than a stream of
    // tags. The builders rely on this and leave out their last Close calls.
    std::string Text() const {
        std::ostringstream out;
        document_.save(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_attribute_single_quote);
        return out.str();
    }

private:
    pugi::xml_node Add(const char* name, Attributes attributes) {
        pugi::xml_node node = current_.append_child(name);
        // set_value copies the text into the document, so temporaries such as key.substr() may be
        // passed as values.
        for (const auto& [attribute, value] : attributes) node.append_attribute(attribute).set_value(value.c_str());
        return node;
    }
    pugi::xml_document document_;
    pugi::xml_node current_;
};

void TypeAndId(QueryText& q) { q.Leaf("fetchtype", {{"as", "Type"}}).Leaf("fetchid", {{"as", "ID"}}); }

// The given objects: one type, ids from a list.
void Head(QueryText& q, const std::string& type, const std::string& ids) {
    // The object is left open for its related part; StepTo closes it, while UsedObjectsQuery
    // leaves it open to the end.
    q.Open("object").Open("objecttype").Leaf("type", {{"name", type}}).Close();
    q.Open("cond").Leaf("id", {{"in", ids}}).Close();
}

// The reached objects, none of the excluded flags nor CONNECTOR, DATAPORT.
void Target(QueryText& q, std::initializer_list<const char*> excludedFlags) {
    // The negation covers the whole or: a type passes when none of the tests inside holds. With
    // {"SYSTEM"}, a type flagged SYSTEM makes the or true and is refused, as are the two named
    // types.
    q.Open("object").Open("objecttype").Open("or", {{"negate", "true"}});
    for (const char* flag : excludedFlags) q.Leaf("typeset", {{"flag", flag}});
    q.Leaf("type", {{"name", "CONNECTOR"}}).Leaf("type", {{"name", "DATAPORT"}}).Close().Close();
    TypeAndId(q);
    q.Leaf("fetchorigin", {{"as", "Origin"}}).Close();
}

// A relation flag and the side the given object stands on: with incoming set it is the relation's
// second end, so {"REFER", true} reaches the objects that refer to it.
struct Step {
    const char* flag;
    bool incoming;
};

void Relset(QueryText& q, const Step& step) {
    if (step.incoming) q.Leaf("relset", {{"flag", step.flag}, {"incoming", "true"}});
    else q.Leaf("relset", {{"flag", step.flag}});
}

// A step from the given objects along relations of one of `steps`.
void StepTo(QueryText& q, std::initializer_list<Step> steps, std::initializer_list<const char*> excludedFlags) {
    // Expects the cursor in the object Head left open and ends on the query element, so another
    // Head can follow as a sibling.
    q.Open("related").Open("reltype");
    // The or wraps several alternatives only; the same test must guard its Close, or the target
    // would land at the wrong level.
    if (steps.size() > 1) q.Open("or");
    for (const Step& step : steps) Relset(q, step);
    if (steps.size() > 1) q.Close();
    q.Close();
    Target(q, excludedFlags);
    q.Close().Close();  // related, the head's object
}

}  // namespace

// Yields one column, the producer of each object that uses or refers to something in the scope; an
// object without a producer gives "#0".
std::string DirectlyReferencingQuery() {
    QueryText q;
    q.Open("query").Open("object").Open("objecttype").Open("and");
    q.Leaf("type", {{"name", "CONNECTOR"}, {"negate", "true"}}).Leaf("type", {{"name", "DATAPORT"}, {"negate", "true"}});
    q.Leaf("typeset", {{"flag", "SYSTEM"}, {"negate", "true"}}).Close().Close();
    q.Leaf("fetchorigin", {{"as", "Origin"}});
    q.Open("related").Open("reltype").Open("or").Leaf("relset", {{"flag", "USE"}}).Leaf("relset", {{"flag", "REFER"}});
    // With global off, a run that has a scope follows only related objects belonging to it.
    q.Close().Close().Leaf("object", {{"global", "false"}});
    return q.Text();
}

std::string SeedObjectsQuery(bool global) {
    QueryText q;
    q.Open("query").Open("object", {{"global", global ? "true" : "false"}});
    q.Open("objecttype").Leaf("typeset", {{"flag", "SEED"}}).Close();
    TypeAndId(q);
    return q.Text();
}

std::string ReferencingObjectsQuery(const std::string& type, const std::string& ids) {
    QueryText q;
    q.Open("query");
    Head(q, type, ids);
    // Incoming steps find the objects that refer to or use the given ones; the second part, an
    // outgoing PRODUCE, adds what the given ones produce.
    StepTo(q, {{"REFER", true}, {"USE", true}}, {"SYSTEM"});
    Head(q, type, ids);
    StepTo(q, {{"PRODUCE", false}}, {"SYSTEM"});
    return q.Text();
}

std::string LegacyUsedObjectsQuery() {
    QueryText q;
    q.Open("query").Open("object", {{"global", "false"}});
    q.Open("objecttype").Leaf("typeset", {{"flag", "LEGACY"}}).Close();
    q.Open("related").Open("reltype").Leaf("relset", {{"flag", "USE"}}).Close();
    q.Open("object", {{"global", "false"}});
    // The cursor is in the inner object here, so the rows name the used objects, not the LEGACY
    // ones using them.
    TypeAndId(q);
    return q.Text();
}

std::string ReferencedObjectsQuery(const std::string& type, const std::string& ids) {
    QueryText q;
    q.Open("query");
    // One top-level object per step, run in this order: objects referred to, then producers of the
    // given ones, then their products.
    for (const Step& step : {Step{"REFER", false}, Step{"PRODUCE", true}, Step{"PRODUCE", false}}) {
        Head(q, type, ids);
        StepTo(q, {step}, {"LEGACY", "SYSTEM"});
    }
    return q.Text();
}

std::string UsedObjectsQuery(const std::string& type, const std::string& ids) {
    QueryText q;
    q.Open("query");
    Head(q, type, ids);
    q.Open("related").Open("reltype").Leaf("relset", {{"flag", "USE"}}).Close().Open("object");
    TypeAndId(q);
    return q.Text();
}

std::string RelationshipsQuery(const std::string& flag) {
    QueryText q;
    q.Open("query").Open("object").Open("objecttype").Leaf("typeset", {{"flag", "META-OBJECT"}, {"negate", "true"}});
    q.Close().Leaf("fetchtype", {{"as", "LeftType"}}).Leaf("fetchid", {{"as", "LeftID"}});
    // A fetch directly under related yields the name of the relation followed, not an entity type.
    q.Open("related").Leaf("fetchtype", {{"as", "RelName"}});
    // Ends back on the related element, so it can be called before or after the reltype is
    // written.
    const auto right = [&] {
        q.Open("object").Leaf("fetchtype", {{"as", "RightType"}}).Leaf("fetchid", {{"as", "RightID"}}).Close();
    };
    if (!flag.empty()) {
        q.Open("reltype").Leaf("relset", {{"flag", flag}}).Close();
        right();
    } else {
        right();
        q.Open("reltype").Open("or");
        for (const char* each : {"REFER", "USE", "GENERATE", "PRODUCE"}) q.Leaf("relset", {{"flag", each}});
    }
    return q.Text();
}

namespace {

// The object `key` ("TYPE#n") as the inner object of a USE step.
void UsedObject(QueryText& q, const std::string& key) {
    // "TABLE#12" splits at 5 into type "TABLE" and id "12"; without a '#', the whole key becomes
    // the type and the id is written empty.
    const std::size_t hash = key.find('#');
    q.Open("related").Open("reltype").Leaf("relset", {{"flag", "USE"}}).Close().Open("object");
    q.Open("objecttype").Leaf("type", {{"name", key.substr(0, hash)}}).Close();
    q.Open("cond").Leaf("id", {{"equals", hash == std::string::npos ? std::string() : key.substr(hash + 1)}});
}

}  // namespace

std::string UsersQuery(const std::string& key) {
    QueryText q;
    q.Open("query").Open("object");
    // Must come before UsedObject, which moves the cursor into the nested object; afterwards the
    // fetches would return the used object instead of its users.
    TypeAndId(q);
    UsedObject(q, key);
    return q.Text();
}

std::string CopybookUsedInQuery(const std::string& key) {
    QueryText q;
    q.Open("query", {{"name", "Copybook Used In"}}).Open("object");
    q.Open("objecttype").Open("and").Leaf("typeset", {{"flag", "LEGACY"}}).Leaf("typeset", {{"flag", "PROGRAMCODE"}});
    // hasrelated only tests that at least one outgoing PRODUCE relation exists; it adds no rows or
    // columns of its own.
    q.Close().Close().Open("cond").Open("hasrelated").Open("reltype").Leaf("relset", {{"flag", "PRODUCE"}});
    q.Close().Close().Close();
    TypeAndId(q);
    q.Leaf("fetchattr", {{"name", "ParseStatus"}, {"as", "ParseStatus"}});
    UsedObject(q, key);
    return q.Text();
}

// Text that does not parse or cannot be read as a query gives nullopt, but a database failure
// leaves RunQuery as a RepositoryError. Passing maxSteps is no failure: the walk ends and the
// record set is marked as stopped.
std::optional<RecordSet> ExecuteQuery(const ObjectModel& objects, const std::string& text, const std::string& scope,
                                      std::string& error, std::size_t maxRows, std::size_t maxSteps) {
    pugi::xml_document document;
    // load_buffer parses a copy, so the text is still intact for the error message.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = XmlErrorText(text, parsed);
        return std::nullopt;
    }
    const auto query = ReadQuery(document, error);
    if (!query) return std::nullopt;
    return objects.RunQuery(*query, scope, maxRows, maxSteps);
}

}  // namespace repository_query
