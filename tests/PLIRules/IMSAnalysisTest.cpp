// The values the IMS analysis writes for the arguments of a DL/I call: a
// variable's INITIAL value counts only where nothing can have changed it.
#include "RulesTestSupport.h"

#include "PLIRules/IMS/IMS.h"
#include "baselib/Configuration.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

namespace {

class IMSAnalysisTest : public RulesRunTest {
protected:
    void TearDown() override {
        GdfDB::ResetFlowTables();
        crossweb::ResetCWIDs();
        RulesRunTest::TearDown();
    }

    // The values of the DL/I call's argument `index` in table 6.
    static std::string Values(int index) {
        std::string values;
        for (const gdf::PortValue& v : GdfDB::FlowTables().portValues)
            if (v.index == index && v.procedure == String(u"M"))
                values += (values.empty() ? "" : " ") + v.kind.ToConstChar() + ":" + v.value.ToConstChar();
        return values;
    }
};

TEST_F(IMSAnalysisTest, AFunctionCodeHasAValueOnlyWhereNothingCanChangeIt) {
    const struct {
        const char* what;
        const char* declarations;
        const char* body;
        const char* function;  // the values of the function code
    } cases[] = {
        {"read by DL/I calls only", "", "", "Data:'GU  '"},
        {"assigned somewhere", "", "IF C THEN FUNC = 'GN  ';", ""},
        {"passed to another entry", "", "CALL OTHER(FUNC);", ""},
        {"addressed", "DCL P POINTER;", "P = ADDR(FUNC);", ""},
        {"overlaid", "DCL X CHAR(4) DEFINED(FUNC);", "", ""},
        {"a known value", "DCL CODE CHAR(4);", "CODE = 'ISRT';", "Data:'ISRT'"},
    };
    cfg->SetSourceEntityName(String(u"M.pli"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GdfDB::ResetFlowTables();
        const bool known = std::string(c.what) == "a known value";
        Analyse(std::string("M: PROC(DBP) OPTIONS(MAIN);\nDCL DBP POINTER;\nDCL FUNC CHAR(4) STATIC INIT('GU  ');\n"
                            "DCL N FIXED BIN(31) STATIC INIT(3);\nDCL IOA CHAR(80);\nDCL C BIT(1);\n"
                            "DCL OTHER ENTRY EXTERNAL;\n") +
                c.declarations + "\n" + c.body + "\nCALL PLITDLI(N, " + (known ? "CODE" : "FUNC") +
                ", DBP, IOA);\nEND M;");
        IMS(program_);
        EXPECT_EQ(Values(1), c.function);
        EXPECT_EQ(Values(0), "Data:3");
        EXPECT_EQ(Values(3), "");  // the I/O area has no value
    }
}

}  // namespace
