#include "controls/decisioneditor/EditorTexts.h"

#include "dialogs/DialogService.h"
#include "workspace/FrontEnd.h"
#include "workspace/Strings.h"

namespace decisioneditor {
namespace {

StringTable& Table() {
    static StringTable table;
    return table;
}

bool& Loaded() {
    static bool loaded = false;
    return loaded;
}

}  // namespace

void LoadEditorTexts(FrontEnd& frontEnd) {
    if (Loaded()) return;
    Loaded() = true;
    std::string error;
    if (!Table().Load(frontEnd.GetZivoName(FrontEnd::kDataFolder) + "/strings/decisioneditor.txt", error))
        frontEnd.Log().Add(ToolName().toStdString(), 2, {}, error, {});
}

QString DeText(int id, const QStringList& values) {
    std::vector<std::string> filled;
    filled.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values) filled.push_back(value.toStdString());
    return QString::fromStdString(FillPlaceholders(Table().Text(id), filled));
}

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
