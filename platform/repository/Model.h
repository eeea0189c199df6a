#pragma once
// The repository model: entity types with their flags and attribute
// definitions, relation types with their two named ends. Read from the
// shipped model file (data/repository.model); the repository accepts only
// what it defines.
#include "repository/Export.h"

#include <map>
#include <set>
#include <string>

struct ModelEntityType {
    std::set<std::string> flags;
    std::map<std::string, int> attributes;  // name -> 0 text, 1 integer, 3 boolean
};

struct ModelRelationEnd {
    std::string type;  // entity type
    std::string role;  // the end's name
};

struct ModelRelationType {
    ModelRelationEnd from, to;
};

class REPOSITORY_API RepositoryModel {
public:
    // Lines: "entity TYPE [FLAG...]", then "  attr NAME text|integer|boolean"
    // for that type; "relation NAME FROMTYPE:ROLE TOTYPE:ROLE"; '#' comments.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    const ModelEntityType* Entity(const std::string& type) const;
    const ModelRelationType* Relation(const std::string& name) const;
    const std::map<std::string, ModelEntityType>& Entities() const { return entities_; }
    const std::map<std::string, ModelRelationType>& Relations() const { return relations_; }

private:
    std::map<std::string, ModelEntityType> entities_;
    std::map<std::string, ModelRelationType> relations_;
};
