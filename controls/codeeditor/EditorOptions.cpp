// The editor's user options: colours, colouring, font, 3270 emulation and
// the severity filter of the error list, read from the user options
// document. Each step stands alone: a missing or malformed option leaves
// what the pane had. Two menu commands write back into the document and
// save it; every open editor re-applies the options on each save.
#include "components/ToolWindow.h"
#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/ErrorList.h"
#include "controls/codeeditor/PaneOptions.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "workspace/Options.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>

#include <charconv>
#include <optional>

namespace {

// Ties an option element, found by its ID, and the attribute holding its colour number to the
// pane's colour class.
struct ColourOption {
    const char* id;
    const char* attribute;
    int colourClass;
};

// The error line is the one entry read from BACKCOLOR.
constexpr ColourOption kColourOptions[] = {
    {"NormalFontColor", "FORECOLOR", kNormalText},      {"KeyWordFontColor", "FORECOLOR", kKeywords},
    {"CommentFontColor", "FORECOLOR", kComments},       {"LiteralFontColor", "FORECOLOR", kLiterals},
    {"ErrorFontColor", "BACKCOLOR", kErrorLine},        {"NumericFontColor", "FORECOLOR", kNumbers},
    {"FunctionFontColor", "FORECOLOR", kFunctions},     {"PreprocessorFontColor", "FORECOLOR", kPreprocessor},
    {"UserFontColor", "FORECOLOR", kUserWords},         {"VertLinesColor", "FORECOLOR", kGuideLines},
    {"SoSiFontColor", "FORECOLOR", kShiftCharacters},
};

pugi::xml_node Option(const OptionsDocument& options, const char* id) {
    // The id is passed as an XPath variable, so it needs no quoting. Callers read attributes
    // straight from the result: a null node gives a null attribute, whose value is an empty
    // string.
    return options.Select("//*[@ID=$id]", {{"id", id}});
}

// A 32-bit signed whole number in decimal.
std::optional<int> WholeNumber(const char* text) {
    int value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The whole text must be the number: "255" is taken, while "", "+5", " 5", "12px" and the
    // overflowing "2147483648" give no value.
    if (view.empty() || error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return value;
}

// "true"/"false" in any letter case, or a number (0 is false).
std::optional<bool> Boolean(const pugi::xml_attribute& attribute) {
    if (!attribute) return std::nullopt;
    const QString text = QString::fromUtf8(attribute.value()).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Any non-zero number is true, such as "-1" or "0.5"; a word such as "yes" gives no value, so
    // the caller keeps its setting.
    if (!ok) return std::nullopt;
    return number != 0;
}

// The BOOL elements of the error list's group, in document order.
std::vector<pugi::xml_node> FilterElements(const OptionsDocument& options) {
    // The order of the result matters: the filter menu pairs element n with its item n, both when
    // it is filled and when it is written back.
    const pugi::xml_node editor = Option(options, "Editor");
    if (!editor) return {};
    return options.SelectAll("GROUP[@NAME='ErrorsList']/BOOL", {}, editor);
}

}  // namespace

// An unreadable colour or colouring option is skipped and the pane keeps its setting. The font is
// always set.
void ApplyPaneOptions(ZvtEdit2& pane, const OptionsDocument& options) {
    for (const ColourOption& option : kColourOptions)
        if (const auto colour = WholeNumber(Option(options, option.id).attribute(option.attribute).value()))
            pane.SetColor(option.colourClass, *colour);
    if (const auto colorize = Boolean(Option(options, "ColorizeText").attribute("VALUE"))) pane.SetColorize(*colorize);
    const pugi::xml_node element = Option(options, "InternalFont");
    // The font starts from the system's fixed font on each call, so a missing attribute falls back
    // to that font's value, not to the one the pane had before.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (const auto bold = Boolean(element.attribute("BOLD"))) font.setBold(*bold);
    if (const auto italic = Boolean(element.attribute("ITALIC"))) font.setItalic(*italic);
    bool sized = false;
    const double size = QString::fromUtf8(element.attribute("SIZE").value()).toDouble(&sized);
    // Zero, negative and unreadable sizes keep the system font's size.
    if (sized && size > 0) font.setPointSizeF(size);
    // A face this machine does not have gives the system's fixed font.
    const QString face = QString::fromUtf8(element.attribute("FONTNAME").value());
    if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive)) font.setFamily(face);
    pane.SetPaneFont(font);
}

void EditorControl::ApplyColourOptions() {
    OptionsDocument* options = refProcess_ ? refProcess_->Host().UserOptions() : nullptr;
    if (!options) return;
    // The callback runs this same method, so without the test every save would add another
    // subscription.
    if (!optionsSubscription_) optionsSubscription_ = options->OnSaved([this] { ApplyColourOptions(); });
    ApplyPaneOptions(*zvtEdit_, *options);
    ApplyEmulationOption(*options);
    ApplySeverityFilter(*options);
}

// Without the option element the menu item is hidden and the pane's emulation stays as it was.
void EditorControl::ApplyEmulationOption(const OptionsDocument& options) {
    const pugi::xml_node emulation = Option(options, "T3270");
    if (!emulation) {
        menu_.mnuEmulator->setVisible(false);
        return;
    }
    // An unreadable VALUE keeps the present check mark; the pane is then set from the mark, so the
    // two agree either way.
    if (const auto on = Boolean(emulation.attribute("VALUE"))) menu_.mnuEmulator->setChecked(*on);
    zvtEdit_->SetEmulation3270(menu_.mnuEmulator->isChecked());
    menu_.mnuEmulator->setVisible(true);
}

// Fills the Filter menu and the filter from the option elements, then refreshes the list if the
// filter changed. Item 0 is a hidden template, so element n belongs to item n, counted from 1.
// With two elements on the first run, the menu grows from one item to three; later runs reuse
// them.
void EditorControl::ApplySeverityFilter(const OptionsDocument& options) {
    QList<QAction*> items = menu_.filterMenu->actions();
    if (items.isEmpty()) items << menu_.filterMenu->addAction(QString());  // the template, item 0
    SeverityOrder filter;
    int n = 0;
    for (const pugi::xml_node& element : FilterElements(options)) {
        const QString name = QString::fromUtf8(element.attribute("NAME").value());
        // Only "true" itself shows a category.
        const bool shown = std::string_view(element.attribute("VALUE").value()) == "true";
        const bool known = std::any_of(filter.begin(), filter.end(), [&](const auto& entry) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        // For names that differ only in letter case the first element decides the filter, yet each
        // one still takes a menu item, which keeps the numbering in step.
        if (!known) filter.emplace_back(name, shown);
        ++n;
        if (n >= items.size()) {
            QAction* item = menu_.filterMenu->addAction(QString());
            item->setCheckable(true);
            connect(item, &QAction::triggered, this, &EditorControl::OnFilterItem);
            items << item;
        }
        items[n]->setText(QString::fromUtf8(element.attribute("CAPTION").value()));
        items[n]->setChecked(shown);
        items[n]->setData(name);
        items[n]->setVisible(true);
    }
    items[0]->setVisible(false);
    // Order counts as well as content, and the first run always counts as a change because no
    // filter was in force.
    const bool changed = !colSeverityFilter || *colSeverityFilter != filter;
    colSeverityFilter = filter;
    // This filter is shared by all error lists, and it must be in place before the reload below
    // reads the errors again.
    ErrorList::SetSeverityFilter(SeverityFilter(filter.begin(), filter.end()));
    // Saving other options, such as a colour, ends here and leaves the list alone, as does a
    // window that is not visible.
    if (!changed || !refProcess_ || !refProcess_->Widget() || !refProcess_->Widget()->isVisible() || !errors_) return;
    if (mode_ == EditorMode::ShowErrors)
        errors_->LoadErrorFile(zvtErrorObjectID_);
    else
        ShowErrors(zvtErrorObjectID_, true, 1, true);
}

void EditorControl::OnFilterItem() {
    OptionsDocument* options = refProcess_ ? refProcess_->Host().UserOptions() : nullptr;
    if (!options) return;
    const QList<QAction*> items = menu_.filterMenu->actions();
    int n = 0;
    // Every item's state is written back, not only the clicked one's.
    for (pugi::xml_node element : FilterElements(*options)) {
        // Counting starts at item 1, past the template; elements beyond the last item are left
        // unchanged.
        if (++n >= items.size()) break;
        const QString tag = items[n]->data().toString().trimmed().toUpper();
        // The names are compared again because the document may have changed since the menu was
        // filled; an element that no longer matches its item keeps its value.
        if (tag == QString::fromUtf8(element.attribute("NAME").value()).trimmed().toUpper()) {
            pugi::xml_attribute value = element.attribute("VALUE");
            if (!value) value = element.append_attribute("VALUE");
            // Written in lower case because ApplySeverityFilter accepts exactly "true".
            value.set_value(items[n]->isChecked() ? "true" : "false");
        }
    }
    std::string error;
    // Saving runs ApplyColourOptions through the subscription, which puts the new filter into
    // force. It sets the check marks with setChecked, which does not emit triggered, so this
    // handler is not entered again.
    options->Save(error);
}

void EditorControl::OnEmulatorItem() {
    OptionsDocument* options = refProcess_ ? refProcess_->Host().UserOptions() : nullptr;
    pugi::xml_node emulation = options ? Option(*options, "T3270") : pugi::xml_node();
    // The option may have gone since the menu was shown; there is then nowhere to store the state,
    // so the item is hidden.
    if (!emulation) {
        menu_.mnuEmulator->setVisible(false);
        return;
    }
    // The action has turned its check mark already.
    zvtEdit_->SetEmulation3270(menu_.mnuEmulator->isChecked());
    pugi::xml_attribute value = emulation.attribute("VALUE");
    if (!value) value = emulation.append_attribute("VALUE");
    // The stored value is the state the pane reports after the switch, not the menu's mark.
    value.set_value(zvtEdit_->Emulation3270() ? "true" : "false");
    std::string error;
    options->Save(error);
}
