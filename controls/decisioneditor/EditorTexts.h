#pragma once
// The decision editor's texts: its string table (data/strings/
// decisioneditor.txt, loaded once per process) and the tool's and the
// product's names.
#include "controls/decisioneditor/Export.h"

#include <QString>
#include <QStringList>

#include <cstddef>

class FrontEnd;

namespace decisioneditor {

// Loads the table from the front end's data folder (once; a missing or
// malformed table leaves empty texts and is logged).
ZVDECISIONEDITOR_API void LoadEditorTexts(FrontEnd& frontEnd);
// Text `id`, "%1".."%9" filled with `values` in order.
ZVDECISIONEDITOR_API QString DeText(int id, const QStringList& values = {});
// A text about `count` things: `one` for a count of 1, else `many` with the
// count as "%1".
ZVDECISIONEDITOR_API QString DeCountText(int many, int one, std::size_t count);
// The tool's name (the settings' application key and the caption's start).
ZVDECISIONEDITOR_API QString ToolName();
// The product's name: the caption of every message box of the editor.
ZVDECISIONEDITOR_API QString ProductName();

}  // namespace decisioneditor

namespace decisioneditor {
// The editor's settings, kept per user under the tool's name.
ZVDECISIONEDITOR_API QString ReadSetting(const QString& section, const QString& key, const QString& fallback = {});
ZVDECISIONEDITOR_API void WriteSetting(const QString& section, const QString& key, const QString& value);
}  // namespace decisioneditor
