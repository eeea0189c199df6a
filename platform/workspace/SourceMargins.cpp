/*
 * Works out the source columns from the current project's verify options. It starts from the
 * struct's defaults and replaces each column by itself, so an unusable setting costs only its own
 * value. No open project, unreadable options or a missing page gives the defaults.
 */
#include "workspace/SourceMargins.h"

#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"
#include "workspace/Options.h"

#include <QString>

SourceMargins ProjectSourceMargins(const FrontEnd& frontEnd) {
    SourceMargins margins;
    OptionsDocument options;
    std::string error;
    if (frontEnd.GetZivoName(FrontEnd::kCurrentProject).empty() || !frontEnd.ReadProjectOptions(options, error))
        return margins;
    const pugi::xml_node page = options.Select(option_queries::kProjectVerifyPage);
    if (!page) return margins;
    const auto column = [&](const char* name, int& into) {
        const pugi::xml_node element = options.Select(option_queries::kProjectVerifySetting, {{"name", name}}, page);
        bool number = false;
        const int value = QString::fromUtf8(element.attribute("VALUE").value()).trimmed().toInt(&number);
        // "8" or " 8 " is taken; "0", "-3", "abc" and an absent element keep the default.
        if (element && number && value >= 1) into = value;
    };
    column("Leftinmargin", margins.left);
    column("Rightinmargin", margins.right);
    return margins;
}
