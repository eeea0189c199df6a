/*
 * Turns one field record into the label and value pairs of a property list. A fixed table gives
 * each row a label id and a function that renders one property: texts as they are, numbers in
 * decimal, codes through word lists and attribute bits as words. Labels and words are ids that the
 * caller's `text` function resolves on every call, so no wording is kept here.
 */
#include "controls/bmsview/core/FieldProperties.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace bms {
namespace {

// Text ids of the words.
constexpr int kAskipWord = 539, kDarkWord = 540, kBrightWord = 541, kNormalWord = 542;
constexpr int kTrue = 572, kFalse = 573;

using CodeWords = std::initializer_list<std::pair<int, int>>;  // code, text id
// Single bits: 1 and 2 have words, but their combination 3 matches no entry and shows an empty
// value.
constexpr CodeWords kOutLineWords = {{0, 580}, {1, 581}, {2, 582}, {4, 583}, {8, 584}, {16, 585}};
constexpr CodeWords kColorWords = {{0, 590}, {1, 591}, {2, 592}, {3, 593}, {4, 594},
                                   {5, 595}, {6, 596}, {7, 597}, {8, 598}};
// Codes 2, 3 and 4 are the ones FieldLook.cpp draws as reverse video, blinking and underline; 1
// has no word.
constexpr CodeWords kHiLightWords = {{0, 600}, {2, 601}, {3, 602}, {4, 603}};
// There is no entry for 0, so a new record shows an empty value here.
constexpr CodeWords kJustifyWords = {{1, 610},  {2, 611},  {4, 612},  {8, 613},
                                     {16, 614}, {32, 615}, {64, 616}, {128, 617}};
constexpr CodeWords kValidNWords = {{0, 620}, {1, 621}, {2, 622}, {4, 623}, {5, 624}};
constexpr CodeWords kPanelTypeWords = {{1, 630}, {2, 631}, {3, 632}, {4, 633}, {5, 634}, {100, 635}, {200, 636}};

// A code not in the list (a combination among them) shows nothing.
QString Word(const CodeWords& words, int code, const TextOf& text) {
    for (const auto& [value, id] : words)
        if (value == code) return text(id);
    return {};
}

QString Flag(bool set, const TextOf& text) { return text(set ? kTrue : kFalse); }

// Both bits together (3) give the autoskip word. Protected alone (1) gives true, and autoskip
// without protected (2) gives false.
QString ProtectedWord(int attributes, const TextOf& text) {
    if ((attributes & (kProtected | kAutoSkip)) == (kProtected | kAutoSkip)) return text(kAskipWord);
    return Flag(attributes & kProtected, text);
}

// Dark is tested first, the same precedence as in ColoursOf: 128 + 16 gives the dark word.
QString BrightnessWord(int attributes, const TextOf& text) {
    return text(attributes & kDark ? kDarkWord : attributes & kBright ? kBrightWord : kNormalWord);
}

struct Row {
    int label;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // field and the words as arguments.
    QString (*value)(const BmsField&, const TextOf&);
};

// The order here is the order of the rows returned. Keep kPropertyRows equal to the number of
// entries: with fewer entries the remaining rows would hold a null function, which FieldProperties
// would call.
const std::array<Row, kPropertyRows> kRows = {{
    {544, [](const BmsField& f, const TextOf&) { return f.Name; }},
    {545, [](const BmsField& f, const TextOf&) { return f.InitText; }},
    {546, [](const BmsField& f, const TextOf&) { return f.PicIn; }},
    {547, [](const BmsField& f, const TextOf&) { return f.PicOut; }},
    {507, [](const BmsField& f, const TextOf&) { return QString::number(f.Left); }},
    {548, [](const BmsField& f, const TextOf&) { return QString::number(f.Top); }},
    {549, [](const BmsField& f, const TextOf&) { return QString::number(f.Length); }},
    {550, [](const BmsField& f, const TextOf&) { return QString::number(f.Occurs); }},
    {551, [](const BmsField& f, const TextOf& t) { return Word(kOutLineWords, f.OutLine, t); }},
    {552, [](const BmsField& f, const TextOf& t) { return Word(kColorWords, f.Color, t); }},
    {553, [](const BmsField& f, const TextOf& t) { return Word(kHiLightWords, f.HiLight, t); }},
    {554, [](const BmsField& f, const TextOf& t) { return Word(kJustifyWords, f.Justify, t); }},
    {555, [](const BmsField& f, const TextOf& t) { return Word(kValidNWords, f.ValidN, t); }},
    {556, [](const BmsField& f, const TextOf& t) { return Word(kPanelTypeWords, f.PanelType, t); }},
    {557, [](const BmsField& f, const TextOf& t) { return Flag(f.CaseDBCS != 0, t); }},
    {558, [](const BmsField& f, const TextOf& t) { return Flag(f.Sosi != 0, t); }},
    {559, [](const BmsField& f, const TextOf& t) { return Flag(f.Transp != 0, t); }},
    {533, [](const BmsField& f, const TextOf& t) { return ProtectedWord(f.Attributes, t); }},
    {560, [](const BmsField& f, const TextOf& t) { return BrightnessWord(f.Attributes, t); }},
    {561, [](const BmsField& f, const TextOf& t) { return Flag(f.Attributes & kNumeric, t); }},
    {562, [](const BmsField& f, const TextOf& t) { return Flag(f.Attributes & kDetectable, t); }},
    {563, [](const BmsField& f, const TextOf& t) { return Flag(f.Attributes & kModifiedDataTag, t); }},
    {564, [](const BmsField& f, const TextOf& t) { return Flag(f.Attributes & kInsertCursor, t); }},
}};

}  // namespace

// The result has kPropertyRows entries for any field; a property without a value keeps its row
// with an empty text, so row positions do not shift between fields.
std::vector<PropertyRow> FieldProperties(const BmsField& field, const TextOf& text) {
    std::vector<PropertyRow> rows;
    rows.reserve(kRows.size());
    for (const Row& row : kRows) rows.push_back({text(row.label), row.value(field, text)});
    return rows;
}

}  // namespace bms
