#pragma once
// The repository model: entity types with their flags, presentation and
// attribute definitions, relation types with their two named ends. Read from
// the shipped model file (data/repository.model); the repository accepts
// only what it defines.
#include "repository/Export.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Bits of an entity type's flags word, by the names the model file uses.
enum EntityFlag : unsigned {
    kSeed = 1u << 0,
    kLegacy = 1u << 1,
    kGenerated = 1u << 2,
    kExtract = 1u << 3,
    kSystem = 1u << 4,
    kMetaObject = 1u << 5,
    kProgramCode = 1u << 6,
    kComposite = 1u << 7,
};
enum RelationFlag : unsigned { kUse = 1u << 0, kRefer = 1u << 1, kProduce = 1u << 2, kGenerate = 1u << 3 };

// The bit of a flag name ("LEGACY", "R_USE", ...); 0 when unknown.
REPOSITORY_API unsigned EntityFlagBit(const std::string& name);
REPOSITORY_API unsigned RelationFlagBit(const std::string& name);

struct ModelEntityType {
    std::set<std::string> flags;          // every word after the type's name, as written
    unsigned flagBits = 0;                // the known flags among them
    std::map<std::string, int> attributes;  // name -> 0 text, 1 integer, 3 boolean
    std::vector<std::string> attributeOrder;  // the attribute names in the file's order
    std::string caption;                  // the text shown for the type (its name when not given)
    std::string sourceAttribute;          // the attribute holding the relative source path
    std::string storage;                  // where its objects keep their text ("file", ...)
    std::string languageComponent;        // ProgID of its language component, may be empty
    std::string icon;                     // file name of its icon
    std::string displayName;              // how an object's name is shown ("name", "attribute X")

    bool Has(unsigned bit) const { return (flagBits & bit) != 0; }
};

struct ModelRelationEnd {
    std::string type;  // entity type, "*" for any
    std::string role;  // the end's name
    bool Accepts(const std::string& entityType) const { return type == "*" || type == entityType; }
};

struct ModelRelationType {
    ModelRelationEnd from, to;
    unsigned flagBits = 0;  // RelationFlag bits
};

class REPOSITORY_API RepositoryModel {
public:
    // Lines: "entity TYPE [FLAG...]", then for that type
    //   "  attr NAME text|integer|boolean", "  caption TEXT...", "  source NAME",
    //   "  storage WORD", "  component PROGID", "  icon FILE", "  display TEXT...";
    // "relation NAME FROMTYPE:ROLE TOTYPE:ROLE [FLAG...]" (TYPE "*" for any);
    // '#' comments.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    const ModelEntityType* Entity(const std::string& type) const;
    const ModelRelationType* Relation(const std::string& name) const;
    const std::map<std::string, ModelEntityType>& Entities() const { return entities_; }
    // The entity type names in the order of the file.
    const std::vector<std::string>& EntityOrder() const { return entityOrder_; }
    const std::map<std::string, ModelRelationType>& Relations() const { return relations_; }

private:
    std::map<std::string, ModelEntityType> entities_;
    std::vector<std::string> entityOrder_;
    std::map<std::string, ModelRelationType> relations_;
};
