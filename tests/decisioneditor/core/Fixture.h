/*
 * Gives each test its own repository database in a fresh temporary folder, plus shorthand for
 * building the objects it needs. SetUp loads the model and makes the folder before opening the
 * database, because Open uses both. The helpers write straight to objects_, so their edits are not
 * entered in the session's change log.
 */
#pragma once
// A small workspace repository for the decision editor's core: programs
// with call and data-port decisions, entries and data ports, made through
// the object model over the shipped repository model.
#include "controls/decisioneditor/core/DecisionSession.h"
#include "repository/ObjectModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace decisions::testing {

class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model_.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        // mkdtemp overwrites the X's in place, so this must be a writable array, and folder_ can
        // take the path only afterwards.
        char pattern[] = "/tmp/zvdecisions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        objects_ = Open();
    }
    void TearDown() override {
        // The session works on *objects_, so it goes first; the database is released before its
        // folder is deleted.
        session_.reset();
        objects_.reset();
        std::filesystem::remove_all(folder_);
    }

    std::unique_ptr<ObjectModel> Open() {
        std::string error;
        auto objects = ObjectModel::Open(DatabasePath(), model_, error);
        // EXPECT rather than ASSERT, which cannot be used in a function returning a value; a
        // failed open returns null.
        EXPECT_TRUE(objects) << error;
        return objects;
    }
    std::string DatabasePath() const { return (folder_ / "Repository.db").string(); }

    // Each call replaces the session: the earlier change log is gone and references from earlier
    // calls dangle.
    DecisionSession& Session(const std::string& scope = {}) {
        session_ = std::make_unique<DecisionSession>(*objects_, scope);
        return *session_;
    }

    std::string Make(const std::string& type, const std::string& name) { return objects_->NewObject(type, name).id; }
    void Set(const std::string& id, const std::string& attribute, const std::string& value) {
        objects_->Post(ObjectEdit(id).Set(attribute, value));
    }
    std::string Attr(const std::string& id, const std::string& attribute) const {
        // An attribute without a value reads as "", the same as an empty one.
        return objects_->Attribute(id, attribute).value_or(std::string());
    }
    // A decision of `type` that `program` holds through `relation`.
    std::string Decision(const std::string& program, const std::string& relation, const std::string& type,
                         const std::string& variable) {
        // `program` must be an existing object's id; PROGA with variable V gives "PROGA.V".
        const std::string id = Make("DECISION", objects_->Object(program)->name + "." + variable);
        objects_->Post(ObjectEdit(id)
                           .Set("DecisionType", type)
                           .Set("VariableName", variable)
                           .Set("CWID", "7")
                           .Set("Completed", "true"));
        objects_->Link(program, relation, id);
        return id;
    }
    std::string Port(const std::string& name, const std::string& direction) {
        const std::string id = Make("DATAPORT", name);
        if (!direction.empty()) Set(id, "Direction", direction);
        return id;
    }
    bool Resolves(const std::string& decision, const std::string& target, const std::string& relation) const {
        for (const ObjectRef& object : objects_->RelatedBy(decision, relation, true))
            if (object.id == target) return true;
        return false;
    }

    RepositoryModel model_;
    std::filesystem::path folder_;
    std::unique_ptr<ObjectModel> objects_;
    std::unique_ptr<DecisionSession> session_;
};

}  // namespace decisions::testing
