// The data-flow layer's first tier on small programs: procedure nesting,
// called procedures, used globals, access marks and storage sizes.
#include "RulesTestSupport.h"

#include <algorithm>

namespace {

const char* const kNested = R"(P: PROC OPTIONS(MAIN);
  DCL G FIXED BIN(31);
  DCL 1 S, 2 F CHAR(4), 2 H FIXED DEC(5);
  CALL A;
A: PROC;
   DCL L FIXED BIN(15);
   L = G;
   CALL B;
 B: PROC;
    S.F = 'X';
    L = 1;
 END B;
END A;
END P;
)";

TEST_F(RulesTest, ProceduresCallsAndGlobalsFollowTheNesting) {
    Analyse(kNested);
    CpliProcedure* p = Procedure("P");
    CpliProcedure* a = Procedure("A");
    CpliProcedure* b = Procedure("B");
    ASSERT_TRUE(p && a && b);
    EXPECT_EQ(GetParentProcedure(p), nullptr);
    EXPECT_EQ(GetParentProcedure(a), p);
    EXPECT_EQ(GetParentProcedure(b), a);
    EXPECT_EQ(GetProcedures(), (std::vector<CpliProcedure*>{p, a, b}));
    // A call belongs to the procedure whose own statements make it.
    EXPECT_EQ(Names(GetCalledProcedures(p)), "A");
    EXPECT_EQ(Names(GetCalledProcedures(a)), "B");
    EXPECT_EQ(Names(GetCalledProcedures(b)), "");
    // A procedure's globals include what its nested procedures use; a field
    // stands for its whole structure.
    EXPECT_EQ(Names(GetUsedGlobalVars(a)), "G S");
    EXPECT_EQ(Names(GetUsedGlobalVars(b)), "S L");
    EXPECT_EQ(Names(GetUsedGlobalVars(p)), "");
}

TEST_F(RulesTest, AccessMarksTellWritesFromReads) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL (I, N, K) FIXED BIN(31);
  DCL A(10) FIXED BIN(31);
  DCL F FILE RECORD INPUT;
  DCL BUF CHAR(80);
  DCL KEYV CHAR(8);
  DCL (CREC, CKEY) CHAR(8), CRESP FIXED BIN(31);
  DO I = 1 TO N;
     A(K) = I;
  END;
  READ FILE(F) INTO(BUF) KEYTO(KEYV);
  GET LIST(N);
  EXEC CICS READ FILE('ORDFILE') INTO(CREC) RIDFLD(CKEY) RESP(CRESP);
  DCL (CAREA, CXA) CHAR(12);
  EXEC CICS LINK PROGRAM('PRICING') COMMAREA(CAREA);
  EXEC CICS XCTL PROGRAM('MENU') COMMAREA(CXA);
  DCL 1 ROW, 2 (NAME, QTY) CHAR(8);
  DCL (IND, KEYS, SKEY, NKEY, NQTY) FIXED BIN(15);
  EXEC SQL SELECT NAME, QTY INTO :ROW.NAME :IND, :QTY INDICATOR :IND
             FROM T WHERE K = :KEYS
             AND X IN (SELECT Y FROM U WHERE Z = :SKEY);
  EXEC SQL FETCH C1 INTO :NAME;
  EXEC SQL INSERT INTO T (K, Q) VALUES (:NKEY, :NQTY);
  DCL (STAMP, SA, SB, SV, UV, UK) FIXED BIN(15);
  EXEC SQL SET :STAMP = CURRENT TIMESTAMP;
  EXEC SQL SET (:SA, :SB) = (:SV, 1);
  EXEC SQL UPDATE T SET Q = :UV, R = 2 WHERE K = :UK;
  CALL SETIT(K);
SETIT: PROC(X);
  DCL X FIXED BIN(31);
  X = 0;
END SETIT;
END P;
)");
    // The references of a name as W (written), R (read) or RW, sorted.
    auto marks = [&](const std::string& name) {
        std::vector<std::string> found;
        std::function<void(CNode*)> walk = [&](CNode* n) {
            if (!n) return;
            auto* v = NodeIf<CpliVar>(n);
            if (v && v->GetDeclare() && String(v->GetDeclare()->Repr).ToConstChar() == name) {
                found.push_back(std::string(isReading(v) ? "R" : "") + (isWriting(v) ? "W" : ""));
            }
            for (NodeRef* s = n->FirstSon(); s; s = s->Next()) walk(s->Get());
        };
        walk(program_);
        std::sort(found.begin(), found.end());
        std::string text;
        for (const std::string& mark : found) text += (text.empty() ? "" : " ") + mark;
        return text;
    };
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"I", "R W"},      // DO control variable, read as the source
        {"N", "R W"},      // the loop bound, a GET item
        {"K", "R RW"},     // a subscript is read; passed to a parameter written
        {"A", "W"},        // the array element assigned
        {"BUF", "W"},      // READ INTO
        {"KEYV", "W"},     // READ KEYTO
        {"X", "W"},
        {"CREC", "W"},     // a CICS command's INTO and RESP store
        {"CRESP", "W"},
        {"CKEY", "R"},     // its RIDFLD is read
        {"CAREA", "RW"},   // a LINK's COMMAREA goes out and comes back
        {"CXA", "R"},      // an XCTL does not come back
        {"NAME", "W W"},   // SQL INTO targets: qualified, and a FETCH's
        {"ROW", "W"},
        {"QTY", "W"},
        {"IND", "W W"},    // the indicators of INTO targets
        {"KEYS", "R"},     // WHERE, a subquery's WHERE and VALUES are read
        {"SKEY", "R"},
        {"NKEY", "R"},
        {"NQTY", "R"},
        {"STAMP", "W"},    // SET's targets are stored into, its values read
        {"SA", "W"},
        {"SB", "W"},
        {"SV", "R"},
        {"UV", "R"},       // an UPDATE's SET names columns on the left
        {"UK", "R"},
    };
    for (const auto& c : cases) EXPECT_EQ(marks(c.name), c.expected) << c.name;
}

TEST_F(RulesTest, StorageSizesFollowTheTypes) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL B15 FIXED BIN(15);
  DCL B31 FIXED BIN(31);
  DCL B63 FIXED BIN(63);
  DCL D72 FIXED DEC(7,2);
  DCL D6 FIXED DEC(6);
  DCL FD6 FLOAT DEC(6);
  DCL FD16 FLOAT DEC(16);
  DCL C10 CHAR(10);
  DCL V10 CHAR(10) VARYING;
  DCL BT12 BIT(12);
  DCL PC PIC '(5)9V99';
  DCL PT POINTER;
  DCL ARR(10) FIXED BIN(31);
  DCL 1 ST, 2 SA CHAR(3), 2 SB FIXED BIN(31);
  DCL CX FIXED DEC(5) COMPLEX;
END P;
)");
    const struct {
        const char* name;
        long size;
    } cases[] = {
        {"B15", 2}, {"B31", 4}, {"B63", 8},  {"D72", 4},  {"D6", 4},  {"FD6", 4}, {"FD16", 8}, {"C10", 10},
        {"V10", 12}, {"BT12", 2}, {"PC", 7}, {"PT", 4}, {"ARR", 40}, {"ST", 7},  {"CX", 6},
    };
    for (const auto& c : cases) {
        CpliDeclare* d = Declaration(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(GetSize(d), c.size) << c.name;
    }
    EXPECT_EQ(GetPicture(Declaration("PC")).ToConstChar(), "(5)9V99");
    EXPECT_EQ(GetPicture(Declaration("C10")).ToConstChar(), "");
}

TEST_F(RulesTest, TablesBelongToTheLastAnalysedProgram) {
    Analyse(kNested);
    ASSERT_FALSE(GetProcedures().empty());
    PliFlow(nullptr);
    EXPECT_TRUE(GetProcedures().empty());
    EXPECT_EQ(TreeInfo::GetParent(program_), nullptr);
}

}  // namespace
