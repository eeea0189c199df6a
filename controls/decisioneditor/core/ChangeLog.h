#pragma once
// What the decision editor changed since it opened: every link, unlink, new
// object and attribute change is made in the repository at once and
// recorded twice, in undo form (the change list, walked back by Undo all)
// and in redo form (the modification log, appended to the project's
// history by Save). Entries name objects by entity type and name, fields
// joined by LF:
//   "Added" TYPE NAME
//   "Linked" TYPE-A NAME-A TYPE-B NAME-B RELATION            (undo form)
//   "Linked" TYPE-B NAME-B TYPE-A NAME-A RELATION            (redo form)
//   "Unlinked" TYPE-A NAME-A TYPE-B NAME-B ATTRS-A ATTRS-B RELATION (undo)
//   "Unlinked" TYPE-B NAME-B TYPE-A NAME-A RELATION          (redo form)
//   "Attribute" TYPE NAME ATTRIBUTE VALUE   (value before / after)
// B is the object the relation was changed on, A the other end. An
// attribute list is "NAME|VALUE" CR for every attribute of the type.
#include "controls/decisioneditor/core/Export.h"

#include <string>
#include <vector>

class ObjectModel;
struct ObjectRef;

namespace decisions {

inline constexpr const char* kAdded = "Added";
inline constexpr const char* kLinked = "Linked";
inline constexpr const char* kUnlinked = "Unlinked";
inline constexpr const char* kAttribute = "Attribute";

// The attribute list of an object: every attribute its type defines, in
// the type's order.
ZVDECISIONCORE_API std::string AttributeList(const ObjectModel& objects, const ObjectRef& object);

class ZVDECISIONCORE_API ChangeLog {
public:
    // Writers: one call per change; each appends the undo entry and then
    // the redo entry. `b` is the object the relation was changed on.
    void Added(const ObjectRef& object);
    void Linked(const ObjectRef& a, const ObjectRef& b, const std::string& relation);
    void Unlinked(const ObjectRef& a, const ObjectRef& b, const std::string& attrsA, const std::string& attrsB,
                  const std::string& relation);
    void Attribute(const ObjectRef& object, const std::string& attribute, const std::string& before,
                   const std::string& after);

    const std::vector<std::string>& Changes() const { return changes_; }         // undo form, oldest first
    const std::vector<std::string>& Modifications() const { return pending_; }   // redo form, not yet saved
    // True when the user should be asked on closing: changes since the last
    // Save (a change after a Save asks again).
    bool HasUnsavedChanges() const { return !changes_.empty() && !saved_; }
    bool ChangesSaved() const { return saved_; }

    // Save: forgets the undo entries and hands the redo entries over for
    // the history; the log is empty afterwards.
    std::vector<std::string> Save();
    // The redo entries for the history without forgetting the undo entries
    // (the close question answered Yes).
    std::vector<std::string> TakeModifications();

    // Undo all: takes back every change, newest first, with repository
    // failures skipped step by step. The undone changes leave the
    // modification log too, so a later Save does not record them as made.
    // `removed` receives the ids of objects an "Added" undo deleted.
    void UndoAll(ObjectModel& objects, std::vector<std::string>* removed = nullptr);

private:
    void Append(std::string undo, std::string redo);

    std::vector<std::string> changes_, pending_;
    bool saved_ = false;
};

}  // namespace decisions
