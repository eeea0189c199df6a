#pragma once
// Expanding the edited text through a method of the methods registry: the
// text goes to the ".in" file beside the source, the method runs on the
// edited object, and its ".out" file replaces the text as unsaved changes
// (the source on disk changes only when the user saves). A PL/I source is
// expanded by the analysis host's preprocessor ("Expand.Pli.Editor"); a type
// whose method the registry lacks has no expansion and its command is off.
#include "controls/codeeditor/Export.h"

#include <QString>

#include <functional>

class EditorControl;
class FrontEnd;

struct ExpansionMethod {
    const char* types[2];  // the edited object's types (upper-case)
    const char* methodId;
    int declinedText;      // the activity log's text when the user declines
};

// The method of an edited object's type; null for a type without one.
ZVCODEEDITOR_API const ExpansionMethod* ExpansionMethodOf(const QString& type);
// True when the type has a method and the registry holds it.
ZVCODEEDITOR_API bool ExpansionAvailable(const FrontEnd* frontEnd, const QString& type);

class ZVCODEEDITOR_API Expansion {
public:
    explicit Expansion(EditorControl& control) : control_(control) {}
    // The Expand command: asks, runs the method, shows its result. The
    // method runs in the analysis host; the text is replaced when it ends.
    void Run();

private:
    QString ErrorFileStamp() const;
    // Runs `methodId` on the edited text; `done` follows in every case.
    void RunExpansion(const QString& methodId, std::function<void()> done);

    EditorControl& control_;
};
