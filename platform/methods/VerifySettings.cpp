/*
 * Turns the verification page of the current project's options into `--set NAME=value` arguments.
 * A table names the settings and the kind of each; a value found there goes through one check that
 * rewrites it in the host's spelling, and the two margins are then compared. The first bad value
 * stops the work with a message in `error`. Without a current project or such a page the call
 * succeeds and adds nothing.
 */
#include "methods/VerifySettings.h"

#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"
#include "workspace/Options.h"

#include <optional>

namespace {

enum class Kind { Switch, Column };

struct Setting {
    const char* name;  // the option's NAME and the host's key
    Kind kind;
};

constexpr Setting kSettings[] = {
    {"RelaxedParsing", Kind::Switch},
    {"Leftinmargin", Kind::Column},
    {"Rightinmargin", Kind::Column},
};

// The message for a bad column spells this bound out as text, so the two must change together.
constexpr int kMaxColumn = 8191;  // the host's bound of a column

std::optional<QString> Checked(Kind kind, const QString& value) {
    if (kind == Kind::Switch) {
        if (value.compare("true", Qt::CaseInsensitive) == 0) return QStringLiteral("yes");
        if (value.compare("false", Qt::CaseInsensitive) == 0) return QStringLiteral("no");
        return std::nullopt;
    }
    bool number = false;
    const int column = value.trimmed().toInt(&number);
    if (!number || column < 1 || column > kMaxColumn) return std::nullopt;
    return QString::number(column);
}

}  // namespace

bool ProjectVerifySettings(FrontEnd& frontEnd, QStringList& arguments, std::string& error) {
    if (frontEnd.GetZivoName(FrontEnd::kCurrentProject).empty()) return true;
    OptionsDocument options;
    if (!frontEnd.ReadProjectOptions(options, error)) return false;
    const pugi::xml_node page = options.Select(option_queries::kProjectVerifyPage);
    if (!page) return true;  // an older project's options: the host's defaults
    QStringList settings;
    // The bounds stand in for a margin that is not set, so one margin alone is still compared: a
    // left margin of 8191 without a right one is refused.
    int margins[2] = {1, kMaxColumn};
    for (const Setting& setting : kSettings) {
        const pugi::xml_node element = options.Select(option_queries::kProjectVerifySetting, {{"name", setting.name}}, page);
        if (!element) continue;
        const QString value = QString::fromUtf8(element.attribute("VALUE").value());
        const std::optional<QString> checked = Checked(setting.kind, value);
        if (!checked) {
            error = "The project options' verification setting " + std::string(setting.name) + " has the value \"" +
                    value.toStdString() + "\", which is not " +
                    (setting.kind == Kind::Switch ? "\"true\" or \"false\"" : "a column from 1 to 8191");
            return false;
        }
        // Index 1 is the right margin. The kind must be tested first, since RelaxedParsing begins
        // with R too.
        if (setting.kind == Kind::Column) margins[setting.name[0] == 'R'] = checked->toInt();
        settings << QStringLiteral("--set") << QString::fromLatin1(setting.name) + '=' + *checked;
    }
    if (margins[0] >= margins[1]) {
        error = "The project options' left margin (" + std::to_string(margins[0]) +
                ") does not lie left of its right margin (" + std::to_string(margins[1]) + ")";
        return false;
    }
    // Added only after every check has passed, so a refusal leaves `arguments` as it came.
    arguments << settings;
    return true;
}
