/*
 * Fetches the editor's texts by number from its string table and keeps its settings under the
 * tool's name. LoadEditorTexts hands over the front end; DeText then names just the table.
 */
#include "controls/decisioneditor/EditorTexts.h"

#include "dialogs/DialogService.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Strings.h"

namespace decisioneditor {
namespace {
constexpr const char* kTexts = "decisioneditor.txt";
}  // namespace

void LoadEditorTexts(FrontEnd& frontEnd) { ShippedStringTable(frontEnd, kTexts, ToolName().toStdString()); }

QString DeText(int id, const QStringList& values) { return ::Text(ShippedStringTable(kTexts).Fill(id, Utf8List(values))); }

// A count of 0 takes the `many` text. The `one` text gets no values, so it must do without "%1".
QString DeCountText(int many, int one, std::size_t count) {
    return count == 1 ? DeText(one) : DeText(many, {QString::number(count)});
}

// Also the first part of the settings path; changing it leaves kept settings behind.
QString ToolName() { return QStringLiteral("Decision Editor"); }

QString ProductName() { return DialogService::ProductName(); }

}  // namespace decisioneditor

#include "workspace/Settings.h"

namespace decisioneditor {

QString ReadSetting(const QString& section, const QString& key, const QString& fallback) {
    return UserSettings::Value(ToolName() + QLatin1Char('\\') + section, key, fallback);
}

void WriteSetting(const QString& section, const QString& key, const QString& value) {
    UserSettings::SetValue(ToolName() + QLatin1Char('\\') + section, key, value);
}

}  // namespace decisioneditor
