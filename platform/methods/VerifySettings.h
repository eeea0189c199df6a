#pragma once
// A project's own verification settings: the page "Verify" of its options
// (relaxed parsing, the source margins), handed to the analysis host as
// "--set" arguments of the run that verifies the project's objects. The
// options are an outside file: a value that is no switch or no column, or
// margins that leave no text between them, is refused with a message and
// nothing is verified.
#include "methods/Export.h"

#include <QStringList>

#include <string>

class FrontEnd;

// The host's arguments for the current project's settings (none without a
// current project); false with `error` naming the bad setting.
METHODS_API bool ProjectVerifySettings(FrontEnd& frontEnd, QStringList& arguments, std::string& error);
