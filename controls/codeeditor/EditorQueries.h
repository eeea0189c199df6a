#pragma once
// Running a repository query text from the editor: the text is read as a
// query of the repository's language and run over a project (the current
// one when no scope is given). A text that is not well-formed, or not a
// query the language defines, is reported in a message box titled
// "XML error" and gives no result; a document whose root is no query holds
// no object and gives an empty result.
#include "controls/codeeditor/Export.h"
#include "repository/Query.h"

#include <QString>

#include <optional>

class FrontEnd;

ZVCODEEDITOR_API std::optional<repository_query::RecordSet> ExecuteQuery(FrontEnd& frontEnd, const QString& text,
                                                                         const QString& scope = {});
