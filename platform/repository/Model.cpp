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

bool ParseEnd(const std::string& text, ModelRelationEnd& end) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    end = {text.substr(0, colon), text.substr(colon + 1)};
    return true;
}

int AttributeType(const std::string& name) {
    if (name == "text") return 0;
    if (name == "integer") return 1;
    if (name == "boolean") return 3;
    return -1;
}

}  // namespace

bool RepositoryModel::Parse(const std::string& text, std::string& error) {
    entities_.clear();
    relations_.clear();
    std::istringstream in(text);
    ModelEntityType* current = nullptr;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> w = Words(line.substr(0, line.find('#')));
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "repository model line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (w[0] == "entity" && w.size() >= 2) {
            current = &entities_[w[1]];
            current->flags.insert(w.begin() + 2, w.end());
        } else if (w[0] == "attr" && w.size() == 3) {
            if (!current) return fail("attribute outside an entity type");
            const int type = AttributeType(w[2]);
            if (type < 0) return fail("unknown attribute type '" + w[2] + "'");
            current->attributes[w[1]] = type;
        } else if (w[0] == "relation" && w.size() == 4) {
            ModelRelationType relation;
            if (!ParseEnd(w[2], relation.from) || !ParseEnd(w[3], relation.to))
                return fail("a relation end is TYPE:ROLE");
            relations_[w[1]] = relation;
            current = nullptr;
        } else {
            return fail("not understood");
        }
    }
    for (const auto& [name, relation] : relations_)
        for (const ModelRelationEnd* end : {&relation.from, &relation.to})
            if (!entities_.count(end->type)) {
                error = "repository model: relation " + name + " names the unknown entity type " + end->type;
                return false;
            }
    return true;
}

bool RepositoryModel::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the repository model " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

const ModelEntityType* RepositoryModel::Entity(const std::string& type) const {
    auto found = entities_.find(type);
    return found == entities_.end() ? nullptr : &found->second;
}

const ModelRelationType* RepositoryModel::Relation(const std::string& name) const {
    auto found = relations_.find(name);
    return found == relations_.end() ? nullptr : &found->second;
}
