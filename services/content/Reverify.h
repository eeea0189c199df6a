#pragma once
// What a save of a source asks the repository: the user's choice whether to
// re-verify (the verify option of the user options), the verified objects
// the saved text affects (the edited objects with a status, and the
// programs that use them), and, once the user chose, the objects to verify
// grouped by the project whose context they are verified in.
#include "services/content/Export.h"

#include <string>
#include <vector>

class ObjectModel;
class OptionsDocument;

namespace reverify {

// The verify option's codes: what a save does.
enum VerifyOption {
    kVerifyOther = 0,  // an unknown value: as Yes
    kVerifyYes = 1,    // verifies without asking; then the option reads Ask
    kVerifyNo = 2,     // neither collects nor asks (also when the option is missing)
    kVerifyAsk = 3,    // shows the Verify dialog
};

// Reads the option (the letter case of its value counts).
ZVCONTENT_API int ReadVerifyOption(const OptionsDocument& userOptions);
// Writes Yes, No or Ask (codes 1-3) and saves the document; false when the
// option is missing (it is never made) or the file cannot be written.
ZVCONTENT_API bool WriteVerifyOption(OptionsDocument& userOptions, int code, std::string& error);

// An editor window that counts for a save: the key the window stands for
// and the object its control edits.
struct EditedObject {
    std::string windowKey, editedId;
};

// The affected objects, each key once, in the order found: for each window
// its own key when its edited object has a status other than 0, then the
// programs of "Copybook Used In" of the key whose status is set and not 0.
ZVCONTENT_API std::vector<std::string> AffectedObjects(ObjectModel& repository,
                                                       const std::vector<EditedObject>& windows);

// A line of the Verify dialog's object list, top to bottom: checked to be
// verified, in the context of `project` (a project's name; empty: not
// chosen yet).
struct VerifyItem {
    std::string key;
    bool checked = true;
    std::string project;
};

struct VerifyGroup {
    std::string project;           // the project's name
    std::vector<std::string> ids;  // in the list's order
};

// The groups to verify, one per project in the order of the projects by
// name. An item without a chosen project takes the current project when it
// belongs to it, else the first project it belongs to. Only unverified
// objects (status unset or 0) are verified. Items that are taken or
// unchecked leave `items`; what stays was not verified (no project).
ZVCONTENT_API std::vector<VerifyGroup> GroupForVerification(ObjectModel& repository, std::vector<VerifyItem>& items,
                                                            const std::string& currentProjectName,
                                                            const std::string& currentProjectId);

// The Verify dialog's list as its details fill it: every object checked
// when it belongs to a project, unchecked otherwise.
ZVCONTENT_API std::vector<VerifyItem> DetailItems(ObjectModel& repository, const std::vector<std::string>& keys);

// What the steps after a save need of the window around them.
class ZVCONTENT_API SaveSteps {
public:
    virtual ~SaveSteps() = default;
    // Shows the Verify dialog over the affected objects: true for Yes.
    // `items` comes back as the dialog's list (filled by its details when
    // the user did not open them), `doNotAsk` as its check box.
    virtual bool AskVerify(const std::vector<std::string>& affected, std::vector<VerifyItem>& items,
                           bool& doNotAsk) = 0;
    // Invalidates the saved object (the registration service).
    virtual void Invalidate(const std::string& objectId) = 0;
    // Opens the project and verifies the objects in its context.
    virtual void Verify(const std::string& project, const std::vector<std::string>& ids) = 0;
    // Puts the scope back: the project, or the whole workspace when empty.
    virtual void RestoreScope(const std::string& project) = 0;
};

// The steps after a successful save of `editedId`: collect the affected
// objects and ask (by the verify option), invalidate, then verify the
// chosen objects project by project and put the scope back. Returns the
// affected objects.
ZVCONTENT_API std::vector<std::string> AfterSave(ObjectModel& repository, OptionsDocument* userOptions,
                                                 const std::vector<EditedObject>& windows,
                                                 const std::string& editedId, const std::string& currentProjectName,
                                                 const std::string& currentProjectId, SaveSteps& steps);

}  // namespace reverify
