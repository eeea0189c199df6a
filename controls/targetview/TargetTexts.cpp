#include "controls/targetview/TargetTexts.h"

#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Strings.h"

namespace targetview {

namespace {
StringTable& Texts() {
    static StringTable texts;
    return texts;
}
}  // namespace

void LoadTexts(FrontEnd& frontEnd) {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    std::string error;
    if (!Texts().Load(frontEnd.GetZivoName(FrontEnd::kDataFolder) + "/strings/targetview.txt", error))
        frontEnd.Log().Add("Target View", 2, "", error, "");
}

QString Text(int id) { return ::Text(Texts().Text(id)); }

QString Text(int id, const QStringList& values) {
    std::vector<std::string> filled;
    filled.reserve(std::size_t(values.size()));
    for (const QString& value : values) filled.push_back(value.toStdString());
    return ::Text(Texts().Fill(id, filled));
}

}  // namespace targetview
