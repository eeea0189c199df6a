#pragma once
// The editor's save sequence: the text goes to the source file (Retry or
// Cancel when that fails), then the verified objects the change affects are
// collected and, by the user's verify option, offered in the Verify dialog;
// the object is invalidated; the chosen objects are verified project by
// project, one verification after the other, and the project that was
// current is opened again. Save As saves the text as the source of another
// object of the same type and switches the window to it.
#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/Export.h"

#include <memory>

class ZVCODEEDITOR_API SaveFlow final : public EditorSaving {
public:
    explicit SaveFlow(EditorControl& control) : control_(control) {}
    bool Save(SaveCaller caller) override;
    void SaveAs() override;

    // Makes every new editor save through this sequence (done when the
    // library loads).
    static void Install();

    // The steps after a successful write; the affected objects.
    std::vector<std::string> AfterSave();

private:
    EditorControl& control_;
};
