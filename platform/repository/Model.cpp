/*
 * Reads the model text line by line into maps of entity and relation types. The first word of a
 * line chooses its meaning, and attribute and presentation lines apply to the entity type opened
 * last, so their order matters. Flag words become bits through two tables. Relation ends are
 * checked against the entity types only after the last line, and the first error ends the parse
 * with a message. Loading a file just hands its whole text to the same parser.
 */
#include "repository/Model.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Splits at the first colon, and both sides must hold text: "A:B:C" gives type "A" and role "B:C",
// while ":B" and "A:" are refused.
bool ParseEnd(const std::string& text, ModelRelationEnd& end) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    end = {text.substr(0, colon), text.substr(colon + 1)};
    return true;
}

struct NamedBit {
    const char* name;
    unsigned bit;
};
constexpr NamedBit kEntityFlags[] = {{"SEED", kSeed},         {"LEGACY", kLegacy},         {"GENERATED", kGenerated},
                                     {"EXTRACT", kExtract},   {"SYSTEM", kSystem},         {"META-OBJECT", kMetaObject},
                                     {"PROGRAMCODE", kProgramCode}, {"COMPOSITE", kComposite}};
constexpr NamedBit kRelationFlags[] = {{"R_USE", kUse}, {"R_REFER", kRefer}, {"R_PRODUCE", kProduce},
                                       {"R_GENERATE", kGenerate}};

// 0 is the answer for an unknown name, so no table entry may have the bit value 0.
template <std::size_t N>
unsigned BitOf(const NamedBit (&table)[N], const std::string& name) {
    for (const NamedBit& entry : table)
        if (name == entry.name) return entry.bit;
    return 0;
}

// The rest of a line after its first word, as written (captions hold blanks).
std::string RestAfterKeyword(const std::string& line, const std::string& keyword) {
    // The keyword is the line's first word, so the first match is the keyword itself. Blanks
    // inside the rest are kept and those around it cut: "  caption  My  Type " gives "My  Type".
    std::size_t at = line.find(keyword) + keyword.size();
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return {};
    const std::size_t end = line.find_last_not_of(" \t\r");
    return line.substr(at, end + 1 - at);
}

// The presentation line of an entity type named by `keyword`; null when the
// keyword is not one.
std::string* EntityProperty(ModelEntityType& type, const std::string& keyword) {
    if (keyword == "caption") return &type.caption;
    if (keyword == "source") return &type.sourceAttribute;
    if (keyword == "storage") return &type.storage;
    if (keyword == "component") return &type.languageComponent;
    if (keyword == "icon") return &type.icon;
    if (keyword == "display") return &type.displayName;
    return nullptr;
}

// -1 marks an unknown name, since 0 is a valid type.
int AttributeType(const std::string& name) {
    if (name == "text") return 0;
    if (name == "integer") return 1;
    if (name == "boolean") return 3;
    return -1;
}

}  // namespace

unsigned EntityFlagBit(const std::string& name) { return BitOf(kEntityFlags, name); }
unsigned RelationFlagBit(const std::string& name) { return BitOf(kRelationFlags, name); }

bool RepositoryModel::Parse(const std::string& text, std::string& error) {
    // The old content goes first, so a failed parse leaves what was read up to the error, not the
    // former model.
    entities_.clear();
    entityOrder_.clear();
    relations_.clear();
    std::istringstream in(text);
    ModelEntityType* current = nullptr;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // The comment is cut before anything else, so a caption cannot hold a '#'. Without one,
        // find gives npos and substr keeps the whole line.
        const std::string content = line.substr(0, line.find('#'));
        const std::vector<std::string> w = Words(content);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "repository model line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (w[0] == "entity" && w.size() >= 2) {
            if (!entities_.count(w[1])) entityOrder_.push_back(w[1]);
            // A pointer into a std::map stays valid while later types are inserted. A second line
            // for the same type continues it: its flags and attributes add up, but its caption
            // goes back to the name.
            current = &entities_[w[1]];
            current->caption = w[1];
            current->flags.insert(w.begin() + 2, w.end());
            // An unknown word is no error here, unlike a relation's flag: it stays in `flags` and
            // adds no bit. "entity X LEGACY FOO" keeps both words and sets flagBits to 2.
            for (auto flag = w.begin() + 2; flag != w.end(); ++flag) current->flagBits |= EntityFlagBit(*flag);
        } else if (w[0] == "attr" && w.size() == 3) {
            if (!current) return fail("attribute outside an entity type");
            const int type = AttributeType(w[2]);
            if (type < 0) return fail("unknown attribute type '" + w[2] + "'");
            // A repeated attribute keeps its first type and its first place in the order.
            if (current->attributes.emplace(w[1], type).second) current->attributeOrder.push_back(w[1]);
        } else if (std::string* property = current && w.size() >= 2 ? EntityProperty(*current, w[0]) : nullptr) {
            *property = RestAfterKeyword(content, w[0]);
        } else if (w[0] == "relation" && w.size() >= 4) {
            ModelRelationType relation;
            if (!ParseEnd(w[2], relation.from) || !ParseEnd(w[3], relation.to))
                return fail("a relation end is TYPE:ROLE");
            if (relation.from.role == relation.to.role) return fail("the two ends of a relation need two names");
            for (auto flag = w.begin() + 4; flag != w.end(); ++flag) {
                const unsigned bit = RelationFlagBit(*flag);
                if (!bit) return fail("unknown relation flag '" + *flag + "'");
                relation.flagBits |= bit;
            }
            // A repeated relation name replaces the earlier definition as a whole, unlike an
            // entity type.
            relations_[w[1]] = relation;
            // Closes the entity type, so an attribute or presentation line after a relation is
            // refused until the next entity line.
            current = nullptr;
        } else {
            return fail("not understood");
        }
    }
    // Checked after the last line so that a relation may stand before the entity types it names.
    for (const auto& [name, relation] : relations_)
        for (const ModelRelationEnd* end : {&relation.from, &relation.to})
            if (end->type != "*" && !entities_.count(end->type)) {
                error = "repository model: relation " + name + " names the unknown entity type " + end->type;
                return false;
            }
    return true;
}

bool RepositoryModel::Load(const std::string& path, std::string& error) {
    // Binary mode may leave a carriage return at a line's end; the word split and the trimming of
    // captions both drop it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the repository model " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// Null for an unknown type. The pointer refers into the model itself and is good until the next
// parse clears the map.
const ModelEntityType* RepositoryModel::Entity(const std::string& type) const {
    auto found = entities_.find(type);
    return found == entities_.end() ? nullptr : &found->second;
}

const ModelRelationType* RepositoryModel::Relation(const std::string& name) const {
    auto found = relations_.find(name);
    return found == relations_.end() ? nullptr : &found->second;
}
