// The SQL and CICS modules' part of the cross-reference export, on the
// recording collector: TABLE ports of SQL statements (a FETCH reads its
// cursor's table), FILE, MAP and PROGRAM ports of CICS commands, the "ports"
// relations to host variables, and the host nodes handed back.
#include "RulesTestSupport.h"
#include "cicslib/CICSModel.h"
#include "servicelib/Crossweb.h"
#include "servicelib/Hooks.h"
#include "sqllib/SQLModel.h"

namespace {

class EmbeddedCrosswebTest : public RulesTest {
protected:
    // A PL/I node by its variable's name; "expr" for anything else.
    static std::string Name(CNode* node) {
        auto* var = NodeIf<CpliVar>(node);
        if (var && var->GetDeclare()) return String(var->GetDeclare()->Repr).ToConstChar();
        return node ? "expr" : "-";
    }

    // What each element of each EXEC gave, one line an element: the calls
    // on the collector, then "->" and the nodes handed back.
    std::vector<std::string> Export(const std::string& source) {
        Analyse(source);
        std::vector<std::string> lines;
        crossweb::RecordingCollector recording;
        const crossweb::Relationship ports(String(u"ports"), String(u"Data"), String(u"Use"));
        FindDataPorts(program_);
        std::vector<CpliExec*> execs;
        Find(program_, [&](CNode* n) {
            if (auto* exec = NodeIf<CpliExec>(n)) execs.push_back(exec);
            return false;
        });
        for (CpliExec* exec : execs) {
            for (CSeqIterator it(exec->GetBody()); it; ++it) {
                const std::size_t before = recording.Calls().size();
                const bool cics = exec->type == CpliExec::etCICS;
                CNode* found = cics ? CrosswebCICS(*it, exec) : CrosswebSQL(*it, exec);
                if (cics) BuildRelationships(*it, const_cast<crossweb::Relationship*>(&ports));
                std::string line;
                for (std::size_t i = before; i < recording.Calls().size(); ++i) line += Describe(recording.Calls()[i]);
                line += "->";
                for (NodeRef* son = found ? found->FirstSon() : nullptr; son; son = son->Next())
                    line += " " + (cics ? std::string("command") : Name(son->Get()));
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::string Describe(const crossweb::CollectorCall& call) {
        std::string text = call.operation == "GenRelation" ? "ports " + Name(call.other) : call.operation;
        if (call.operation == "GenAttr") return call.texts[0].ToConstChar() + std::string("; ");
        if (call.operation == "GenPortWithAttrs" || call.operation == "GenEntity")
            for (const String& t : call.texts) text += " " + t.ToConstChar();
        return text + "; ";
    }
};

TEST_F(EmbeddedCrosswebTest, TablesFilesMapsAndProgramsArePortsLinkedToTheirVariables) {
    const auto saved = GeneratePortName;
    GeneratePortName = nullptr;  // a variable port keeps its text
    const std::vector<std::string> lines = Export(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B, IND) FIXED BIN(31);
  DCL 1 S, 2 F CHAR(8);
  DCL REC CHAR(80);
  DCL FNAME CHAR(8);
  EXEC SQL DECLARE C1 CURSOR FOR SELECT X FROM TAB1 WHERE Y = :A;
  EXEC SQL FETCH C1 INTO :B:IND;
  EXEC SQL UPDATE TAB2 SET X = :S.F WHERE Y = :(A + 1);
  EXEC SQL COMMIT;
  EXEC CICS READ FILE('ORDFILE') INTO(REC) RIDFLD(A);
  EXEC CICS WRITE DATASET(FNAME) FROM(REC) LENGTH(80);
  EXEC CICS SEND MAP('M1') MAPSET('MS') FROM(S);
  EXEC CICS LINK PROGRAM('PRICING') COMMAREA(S);
  EXEC CICS RETURN;
END P;
)");
    GeneratePortName = saved;
    const std::vector<std::string> expected = {
        "GenPortWithAttrs IN TABLE TAB1  DECLARE CURSOR TAB1; ports A; -> A",
        "GenPortWithAttrs IN TABLE TAB1  FETCH TAB1; ports B; ports IND; -> B IND",
        "GenPortWithAttrs OUT TABLE TAB2  UPDATE TAB2; ports F; -> F expr",
        "->",
        "GenPortWithAttrs IN FILE ORDFILE  EXEC CICS READ; ports REC; ports A; -> command",
        "GenPortWithAttrs OUT FILE FNAME  EXEC CICS WRITE; ports REC; -> command",
        "GenPortWithAttrs OUT MAP MS.M1  EXEC CICS SEND MAP; ports S; -> command",
        "GenPortWithAttrs INOUT PROGRAM PRICING  EXEC CICS LINK; ports S; -> command",
        "GenEntity CICS EXEC CICS RETURN; -> command",
    };
    EXPECT_EQ(lines, expected);
}

// The cursors' tables are the exported program's own: a FETCH finds its
// cursor's table in the program exported now, whether or not the program
// exported before asked for its tables, and a cursor only that one declared
// gives no table.
TEST_F(EmbeddedCrosswebTest, AFetchReadsTheTableOfItsOwnProgramsCursor) {
    const auto saved = GeneratePortName;
    GeneratePortName = nullptr;
    const std::vector<std::string> first = Export(R"(P: PROC OPTIONS(MAIN);
  DCL A FIXED BIN(31);
  EXEC SQL DECLARE C1 CURSOR FOR SELECT X FROM TAB1;
  EXEC SQL DECLARE C2 CURSOR FOR SELECT X FROM TAB2;
  EXEC SQL FETCH C1 INTO :A;
END P;
)");
    const std::vector<std::string> second = Export(R"(Q: PROC OPTIONS(MAIN);
  DCL B FIXED BIN(31);
  EXEC SQL FETCH C1 INTO :B;
  EXEC SQL FETCH C2 INTO :B;
  EXEC SQL DECLARE C1 CURSOR FOR SELECT X FROM TAB9;
END Q;
)");
    GeneratePortName = saved;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[2], "GenPortWithAttrs IN TABLE TAB1  FETCH TAB1; ports A; -> A");
    const std::vector<std::string> expected = {
        "GenPortWithAttrs IN TABLE TAB9  FETCH TAB9; ports B; -> B",
        "-> B",
        "GenPortWithAttrs IN TABLE TAB9  DECLARE CURSOR TAB9; ->",
    };
    EXPECT_EQ(second, expected);
}

}  // namespace
