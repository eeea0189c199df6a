// The rule table against the builtin name tables: every id has a rule or a
// recorded reason, and the names and units the rules report by follow the
// naming of the builtins.
#include "RAROrer/TypesCast/BuiltinsFrame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace {

std::string Utf8(const char16_t* text) { return String(text).ToConstChar(); }

TEST(BuiltinTable, EveryIdHasARuleOrAReason) {
    std::string missing;
    for (int id = 0; id <= CpliBuiltinCall::NOT_BUILTIN; ++id) {
        const BuiltinRule* row = BuiltinRuleOf(id);
        const bool mapped = row && (row->mapsTo >= 0 || row->ruleOf >= 0);
        const bool reasoned = row && row->noRule && *row->noRule;
        if (!row || row->id != id || !(row->HasRule() || mapped || reasoned))
            missing += " " + std::to_string(id) + " " + Utf8(CpliBuiltinCall::Names[id]);
    }
    EXPECT_EQ(missing, "") << "builtin ids without a typing rule or a recorded reason";
    EXPECT_EQ(BuiltinRuleOf(CpliBuiltinCall::NOT_BUILTIN + 1), nullptr);
}

// Variant ids lead to their base; ids without a rule have no row fields that
// a rule would read.
TEST(BuiltinTable, VariantsMapToTheirBase) {
    for (int id = CpliBuiltinCall::ADD_4; id <= CpliBuiltinCall::TRANSLATE_3; ++id) {
        const BuiltinRule* row = BuiltinRuleOf(id);
        ASSERT_GE(row->mapsTo, 0) << id;
        // The variant of CHARACTER is named CHAR.
        const std::string base = row->mapsTo == CpliBuiltinCall::CHAR ? "CHAR" : Utf8(CpliBuiltinCall::Names[row->mapsTo]);
        EXPECT_EQ(Utf8(CpliBuiltinCall::Names[id]), base) << id;
        EXPECT_FALSE(row->HasRule()) << id;
    }
}

// Unit: the name with its first letter in upper case and the rest in lower
// case, in the folder of the id's group; rule name: the name, except where
// the builtins are known otherwise.
TEST(BuiltinTable, NamesAndUnitsFollowTheBuiltinNames) {
    const std::map<int, std::pair<std::string, std::string>> exceptions = {
        // id: rule name, unit
        {CpliBuiltinCall::CHAR, {"CHAR", "Char"}},
        {CpliBuiltinCall::CURRENTSTORAGE, {"CURRENTSTORAGE", "CurrentStorage"}},
        {CpliBuiltinCall::DIM, {"DIM", "Dim"}},
        {CpliBuiltinCall::HBOUND, {"HBOUND", "HBound"}},
        {CpliBuiltinCall::LBOUND, {"LBOUND", "LBound"}},
        {CpliBuiltinCall::_NULL, {"_NULL", "Null"}},
        {CpliBuiltinCall::CENTRELEFT, {"CENTERLEFT", "Centerleft"}},
        {CpliBuiltinCall::CENTRERIGHT, {"CENTERRIGHT", "Centerright"}},
        {CpliBuiltinCall::_SIZE, {"_SIZE", "Size"}},
        {CpliBuiltinCall::NOT_BUILTIN, {"NOT_BUILTIN", "Not_builtin"}},
    };
    for (int id = 0; id <= CpliBuiltinCall::NOT_BUILTIN; ++id) {
        const BuiltinRule* row = BuiltinRuleOf(id);
        if (!row->HasRule() && row->ruleOf < 0) continue;
        std::string name = Utf8(CpliBuiltinCall::Names[id]);
        std::string unit = name;
        for (std::size_t i = 1; i < unit.size(); ++i) unit[i] = char(std::tolower(static_cast<unsigned char>(unit[i])));
        if (auto e = exceptions.find(id); e != exceptions.end()) std::tie(name, unit) = e->second;
        std::string folder = "RAROrer\\TypesCast\\Builtins\\";
        if (id >= CpliBuiltinCall::ADDRDATA && id <= CpliBuiltinCall::Y4YEAR) folder = "RAROrer\\TypesCast\\BuiltinsVA\\";
        if (id >= CpliBuiltinCall::ACOSF && id < CpliBuiltinCall::NOT_BUILTIN) {
            folder = "RAROrer\\TypesCast\\BuiltinsVA3.2\\";
            unit = "Builtins3.2";
        }
        EXPECT_EQ(row->name, name) << id;
        EXPECT_EQ(std::string(BuiltinUnitPath(*row).ToConstChar()), folder + unit) << id;
    }
}

}  // namespace
