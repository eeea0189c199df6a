#pragma once
// The hazard programs of the rules oracle: the shapes where passing a
// procedure's globals in copies (copy in, call, copy back) can mean other
// than the source's by-reference access, each alone and each pair of them
// in one procedure S that the main procedure calls. A slice of S (and of
// every other procedure) must run like the source, or be refused with a
// message.
//
// The hazards of the facts the parameter-structure form rests on (the
// second table, FactHazards(), programs F<k>) are written apart: a slicer
// that does not check a fact gets their slices wrong, and the oracle takes
// them when asked to (see tests/zvrun/CMakeLists.txt).
//
// A hazard gives its part of each piece of the program: globals of the main
// procedure, statements around the calls of S ("@CALL" marks a call), the
// parameters of S with the arguments of every call, S's locals, body and
// ending, and internal and external procedures of its own; S's RETURNS and
// a procedure around S where a hazard needs them. A pair joins the parts of
// both, so S holds both hazards at once. A hazard the slicer refuses or
// takes by reference as a whole is written alone only: in a pair it would
// add time and no shape.
#include <cstddef>
#include <string>
#include <vector>

class HazardProgramGenerator {
public:
    struct Hazard {
        const char* name = "";
        std::vector<std::string> globals = {};     // declarations in the main procedure
        std::vector<std::string> printed = {};     // globals printed at the end
        std::vector<std::string> prologue = {};    // first statements of the main procedure, before any call
        std::vector<std::string> main = {};        // statements of the main procedure, "@CALL" a call of S
        std::vector<std::string> parameters = {};  // S's parameters, "NAME DECLARATION"
        std::vector<std::string> arguments = {};   // of each call, "@LABEL" a label after the call
        std::vector<std::string> locals = {};      // S's declarations
        std::vector<std::string> body = {};        // S's statements
        std::vector<std::string> ending = {};      // S's last statements (a way out)
        std::vector<std::string> procedures = {};  // internal procedures of the main procedure
        std::vector<std::string> externals = {};   // external procedures after the main procedure
        bool mainParameter = false;                // the main procedure takes PARM
        const char* returns = nullptr;             // S's RETURNS attributes
        std::vector<std::string> enclosing = {};   // a procedure around S, "@S" where S goes
        bool alone = false;                        // written alone only, in no pair
    };

    static const std::vector<Hazard>& Hazards() {
        static const std::vector<Hazard> hazards = {
            // The call of S in a BEGIN block and in a procedure that declare
            // a local named like the global S uses.
            {.name = "shadowing in the callers",
             .globals = {"DCL SK FIXED BIN(31) INIT(1);"},
             .printed = {"SK"},
             .main = {"BEGIN;", "  DCL SK FIXED BIN(31) INIT(50);", "  @CALL", "  PUT SKIP LIST('BEGIN', SK);",
                      "END;", "CALL OUTER;"},
             .body = {"SK = SK + 5;"},
             .procedures = {"OUTER: PROC;", "  DCL SK FIXED BIN(31) INIT(70);", "  @CALL",
                            "  PUT SKIP LIST('OUTER', SK);", "END OUTER;"}},
            // S and a BEGIN block in it declare names of globals that a
            // procedure S calls uses.
            {.name = "shadowing in the slice",
             .globals = {"DCL (SL, SM) FIXED BIN(31) INIT(7);"},
             .printed = {"SL", "SM"},
             .main = {"@CALL"},
             .locals = {"DCL SM FIXED BIN(31) INIT(4);"},
             .body = {"BEGIN;", "  DCL SL FIXED BIN(31) INIT(3);", "  CALL TAKEN;", "  SM = SM + SL;", "END;"},
             .procedures = {"TAKEN: PROC;", "  SL = SL + 100;", "  SM = SM + 1000;", "END TAKEN;"}},
            // A GO TO out of S through a LABEL parameter, on every other call.
            {.name = "a LABEL parameter",
             .globals = {"DCL LJ FIXED BIN(31) INIT(0);"},
             .printed = {"LJ"},
             .main = {"@CALL"},
             .parameters = {"LX LABEL"},
             .arguments = {"@LABEL"},
             .body = {"LJ = LJ + 1;"},
             .ending = {"IF MOD(LJ, 2) = 1 THEN GO TO LX;"}},
            // S signals a condition whose ON-unit in the main procedure
            // leaves by GO TO.
            {.name = "an ON-unit with a GO TO",
             .globals = {"DCL HN FIXED BIN(31) INIT(0);"},
             .printed = {"HN"},
             .main = {"ON CONDITION(HOP) GO TO HOPPED;", "@CALL", "PUT SKIP LIST('NOT HOPPED');",
                      "HOPPED: REVERT CONDITION(HOP);"},
             .body = {"HN = HN + 1;"},
             .ending = {"SIGNAL CONDITION(HOP);"}},
            // One storage passed twice (CALL ADD2(K, K)) and an array with
            // one of its elements (CALL TWO(A, A(2))), S writing every
            // parameter: by reference each write sees the other, in copies
            // the last copy back wins (AK 11 for 21, AA(2) 3 or 6 for 9). S
            // uses neither as a global and takes no "*" extent, either of
            // which would keep the call by reference for another reason.
            {.name = "aliased arguments",
             .globals = {"DCL AK FIXED BIN(31) INIT(1);", "DCL AA(3) FIXED BIN(31) INIT(1, 2, 3);"},
             .printed = {"AK", "AA(1)", "AA(2)", "AA(3)"},
             .main = {"@CALL"},
             .parameters = {"AX FIXED BIN(31)", "AY FIXED BIN(31)", "AZ(3) FIXED BIN(31)", "AW FIXED BIN(31)"},
             .arguments = {"AK", "AK", "AA", "AA(2)"},
             .body = {"AX = AX + 10;", "AY = AY + 10;", "AZ(2) = AZ(2) + 1;", "AW = AW * 3;"}},
            // A procedure with STATIC state that S and the main procedure
            // both call.
            {.name = "STATIC state in a shared procedure",
             .globals = {"DCL ST FIXED BIN(31) INIT(0);"},
             .printed = {"ST"},
             .main = {"CALL TICK;", "@CALL", "CALL TICK;"},
             .body = {"CALL TICK;"},
             .procedures = {"TICK: PROC;", "  DCL CALLS FIXED BIN(31) STATIC INIT(0);", "  CALLS = CALLS + 1;",
                            "  ST = ST + CALLS * 10;", "END TICK;"}},
            // A function returning CHAR(*) VARYING that uses a global, called
            // in a condition and an argument.
            {.name = "a \"*\" RETURNS",
             .globals = {"DCL SV CHAR(20) VARYING INIT('S');", "DCL SG FIXED BIN(31) INIT(0);"},
             .printed = {"SV", "SG"},
             .main = {"@CALL", "PUT SKIP LIST(STARF('M'));"},
             .body = {"IF LENGTH(STARF('AB')) > 1 THEN SV = STARF(SV);"},
             .procedures = {"STARF: PROC(X) RETURNS(CHAR(*) VARYING);", "  DCL X CHAR(8) VARYING;",
                            "  SG = SG + 1;", "  RETURN(X || 'Z');", "END STARF;"}},
            // The main procedure takes PARM, which S reads.
            {.name = "a main procedure with PARM",
             .globals = {"DCL PM FIXED BIN(31) INIT(1);"},
             .printed = {"PM"},
             .main = {"PM = PM + LENGTH(PARM);", "@CALL"},
             .body = {"PM = PM * 2 + LENGTH(PARM || 'AB');"},
             .mainParameter = true},
            // S writes a global that a procedure it calls writes through a
            // pointer to it.
            {.name = "a pointer to copied data",
             .globals = {"DCL PK FIXED BIN(31) INIT(1);", "DCL PQ POINTER;", "DCL PB FIXED BIN(31) BASED(PQ);"},
             .printed = {"PK"},
             .prologue = {"PQ = ADDR(PK);"},
             .main = {"@CALL"},
             .body = {"PK = PK + 1;", "CALL POKE;", "PK = PK * 2;"},
             .procedures = {"POKE: PROC;", "  PB = PB + 5;", "END POKE;"}},
            // A GENERIC name whose alternatives S takes only in part: the
            // copy of its declaration in the slice of S names DBLC, which S
            // does not call.
            {.name = "a GENERIC name",
             .globals = {"DCL GN FIXED BIN(31) INIT(3);", "DCL GC CHAR(8) VARYING INIT('G');",
                         "DCL DBL GENERIC(DBLN WHEN(FIXED BIN), DBLC WHEN(CHAR));"},
             .printed = {"GN", "GC"},
             .main = {"@CALL", "GC = DBL(GC);"},
             .body = {"GN = DBL(GN) + 1;"},
             .procedures = {"DBLN: PROC(X) RETURNS(FIXED BIN(31));", "  DCL X FIXED BIN(31);",
                            "  RETURN(MOD(X * 2, 1000));", "END DBLN;", "DBLC: PROC(X) RETURNS(CHAR(8) VARYING);",
                            "  DCL X CHAR(*);", "  RETURN(LEFT(X, 1) || X);", "END DBLC;"}},
            // A global S uses is written by a procedure S calls through an
            // entry variable.
            {.name = "an entry variable",
             .globals = {"DCL EG FIXED BIN(31) INIT(2);", "DCL EV ENTRY VARIABLE;"},
             .printed = {"EG"},
             .prologue = {"EV = BUMP;"},
             .main = {"@CALL"},
             .body = {"EG = EG + 1;", "CALL EV;", "EG = EG * 2;"},
             .procedures = {"BUMP: PROC;", "  EG = EG + 10;", "END BUMP;"}},
            // A GENERIC name one of whose alternatives, which S does not
            // take, is an external procedure of the file: the copy of the
            // declaration in a generated program names it as the program
            // names it.
            {.name = "a GENERIC name with an external alternative",
             .globals = {"DCL XN FIXED BIN(31) INIT(4);", "DCL XB BIT(8) VARYING INIT('1'B);",
                         "DCL XG GENERIC(XGN WHEN(FIXED BIN), XGE WHEN(BIT));",
                         "DCL XGE ENTRY(BIT(8) VARYING) RETURNS(BIT(8) VARYING) EXTERNAL;"},
             .printed = {"XN", "XB"},
             .main = {"@CALL", "XB = XG(XB);"},
             .body = {"XN = XG(XN) + 1;"},
             .procedures = {"XGN: PROC(X) RETURNS(FIXED BIN(31));", "  DCL X FIXED BIN(31);", "  RETURN(X * 3);",
                            "END XGN;"},
             .externals = {"XGE: PROC(X) RETURNS(BIT(8) VARYING);", "  DCL X BIT(8) VARYING;",
                           "  RETURN(X || '0'B);", "END XGE;"}},

            // The hazards below are each written alone: each is a shape the
            // slicer refuses or takes by reference as a whole, so a pair would
            // add time and no shape.

            // S depends on the procedure around it, which it calls again,
            // and changes MID's NM: a program of its own would need a MID
            // whose NM is that of the activation that called S, which no
            // copy gives (the slicer crashed on it before it was refused).
            {.name = "an enclosing procedure other than the outermost",
             .globals = {"DCL NG FIXED BIN(31) INIT(1);"},
             .printed = {"NG"},
             .main = {"CALL MID;"},
             .body = {"NM = NM + 1;", "NG = NG + 1;", "IF NG < 3 THEN CALL MID;"},
             .enclosing = {"MID: PROC RECURSIVE;", "  DCL NM FIXED BIN(31) INIT(5);", "  @CALL",
                           "  NG = NG * 10 + NM;", "@S", "END MID;"},
             .alone = true},
            // S calls a secondary entry of the main procedure, which stays
            // in the complement under the complement's name: the slice would
            // call an entry no output defines.
            {.name = "a call of an entry of the main procedure",
             .globals = {"DCL BG FIXED BIN(31) INIT(1);"},
             .printed = {"BG"},
             .main = {"@CALL", "PUT SKIP LIST('BACK', BG);", "RETURN;", "AGAIN: ENTRY;", "BG = BG + 100;"},
             .body = {"BG = BG + 1;", "CALL AGAIN;"},
             .alone = true},
            // S's parameter is named like an EXTERNAL locator of BASED data
            // S uses, both declared in the slice as they were; the "*"
            // extent keeps the parameters as they are. The slice would
            // declare XP twice, and XB would take the parameter (4 6 for
            // 6 4).
            {.name = "a parameter named like a global the slice declares",
             .globals = {"DCL XP POINTER EXTERNAL;", "DCL XB FIXED BIN(31) BASED(XP);",
                         "DCL (XK, XL) FIXED BIN(31) INIT(4);"},
             .printed = {"XK", "XL"},
             .prologue = {"XP = ADDR(XK);"},
             .main = {"@CALL"},
             .parameters = {"XP POINTER", "XS CHAR(*)"},
             .arguments = {"ADDR(XL)", "'AB'"},
             .body = {"XB = XB + LENGTH(XS);"},
             .alone = true},
            // A global named like a member of another global S uses, which
            // a procedure S takes along names by name: as a member of a
            // parameter structure, MP would be ambiguous in MT.
            {.name = "a global named like a member",
             .globals = {"DCL MP FIXED BIN(31) INIT(1);",
                         "DCL 1 MR, 2 MP FIXED BIN(31) INIT(7), 2 MQ FIXED BIN(31) INIT(3);"},
             .printed = {"MP", "MR.MP", "MR.MQ"},
             .main = {"@CALL"},
             .body = {"MR.MQ = MR.MQ + MR.MP;", "CALL MT;"},
             .procedures = {"MT: PROC;", "  MP = MP + 10;", "END MT;"},
             .alone = true},
            // A GO TO out of S to a label of the main procedure, on the
            // second call: the slice program has no such label, and the GO
            // TO would skip the copy-back (TG 1 for 2).
            {.name = "a GO TO out of S",
             .globals = {"DCL TG FIXED BIN(31) INIT(0);"},
             .printed = {"TG"},
             .main = {"@CALL", "@CALL", "PUT SKIP LIST('STAYED');", "GONE: ;"},
             .body = {"TG = TG + 1;"},
             .ending = {"IF TG > 1 THEN GO TO GONE;"},
             .alone = true},
            // An element argument whose subscript S changes through the
            // argument before it: copied back in order, CJ would move CI
            // before CX goes to CA(CI) (2 1 10 3 for 2 10 2 3).
            {.name = "an argument whose subscript the call changes",
             .globals = {"DCL CI FIXED BIN(31) INIT(1);", "DCL CA(3) FIXED BIN(31) INIT(1, 2, 3);"},
             .printed = {"CI", "CA(1)", "CA(2)", "CA(3)"},
             .main = {"@CALL"},
             .parameters = {"CJ FIXED BIN(31)", "CX FIXED BIN(31)"},
             .arguments = {"CI", "CA(CI)"},
             .body = {"CJ = CJ + 1;", "CX = CX * 10;"},
             .alone = true},
            // S has a second entry, which the main procedure calls too: the
            // call of S2 passes no parameter structures, and S2 would write
            // EA in one that was never passed.
            {.name = "a second entry of S",
             .globals = {"DCL EA FIXED BIN(31) INIT(1);"},
             .printed = {"EA"},
             .main = {"@CALL", "CALL S2(5);"},
             .locals = {"DCL EB FIXED BIN(31);"},
             .body = {"EA = EA + 1;"},
             .ending = {"RETURN;", "S2: ENTRY(EB);", "EA = EA * 10 + EB;"},
             .alone = true},
            // S passed as an entry value: the call through EP passes none
            // of the parameter structures S would take.
            {.name = "S as an entry value",
             .globals = {"DCL VE FIXED BIN(31) INIT(1);"},
             .printed = {"VE"},
             .main = {"@CALL", "CALL RUNIT(S);"},
             .body = {"VE = VE * 10 + 1;"},
             .procedures = {"RUNIT: PROC(EP);", "  DCL EP ENTRY;", "  CALL EP;", "END RUNIT;"},
             .alone = true},
            // S is a function that writes a global its caller reads before
            // the call: computed in front of the statement, S would change
            // VG before it is read (26 for 16).
            {.name = "a function value that cannot be computed in front",
             .globals = {"DCL VG FIXED BIN(31) INIT(1);"},
             .printed = {"VG"},
             .main = {"@CALL", "VG = VG + S();"},
             .body = {"VG = VG + 10;"},
             .ending = {"RETURN(5);"},
             .returns = "FIXED BIN(31)",
             .alone = true},
            // S's parameter is named like a global that S reaches only as
            // the locator of BASED data: copied, the global and the
            // parameter become two members QP of one parameter structure,
            // and QB's locator names neither (the complement cannot run).
            {.name = "a parameter named like a copied global",
             .globals = {"DCL QP POINTER;", "DCL QB FIXED BIN(31) BASED(QP);", "DCL (QK, QL) FIXED BIN(31) INIT(4);"},
             .printed = {"QK", "QL"},
             .prologue = {"QP = ADDR(QK);"},
             .main = {"@CALL"},
             .parameters = {"QP POINTER"},
             .arguments = {"ADDR(QL)"},
             .body = {"QB = QB + 1;"},
             .alone = true},
        };
        return hazards;
    }

    // The hazards of the facts the parameter-structure form needs: what can
    // run while the call is active (ON-units entered from outside the slice,
    // through calls, by overlays, leaving by GO TO), addresses of the copied
    // data, names a copy would take, calls in declarations, BYVALUE and
    // bounds. A slicer that takes the form without checking a fact writes a
    // slice of S that runs otherwise.
    static const std::vector<Hazard>& FactHazards() {
        static const std::vector<Hazard> hazards = {
            // Another outermost procedure that S calls signals a condition
            // whose ON-unit in the main procedure changes a global S uses.
            {.name = "an ON-unit entered from another outermost procedure",
             .globals = {"DCL OG FIXED BIN(31) INIT(1);", "DCL OGRAISE ENTRY EXTERNAL;"},
             .printed = {"OG"},
             .main = {"ON CONDITION(OGUP) OG = OG + 100;", "@CALL", "REVERT CONDITION(OGUP);"},
             .body = {"OG = OG + 1;", "CALL OGRAISE;", "OG = OG * 2;"},
             .externals = {"OGRAISE: PROC;", "  SIGNAL CONDITION(OGUP);", "END OGRAISE;"}},
            // The ON-unit S enters changes the global through a procedure it
            // calls: the unit's own statements name no global.
            {.name = "an ON-unit that changes a global through a call",
             .globals = {"DCL UG FIXED BIN(31) INIT(1);"},
             .printed = {"UG"},
             .main = {"ON CONDITION(UGUP) CALL UGBUMP;", "@CALL", "REVERT CONDITION(UGUP);"},
             .body = {"UG = UG + 1;", "SIGNAL CONDITION(UGUP);", "UG = UG * 2;"},
             .procedures = {"UGBUMP: PROC;", "  UG = UG + 100;", "END UGBUMP;"}},
            // The ON-unit S enters changes the global through a DEFINED
            // overlay of it.
            {.name = "an ON-unit that changes a global through an overlay",
             .globals = {"DCL DG FIXED BIN(31) INIT(1);", "DCL DGV FIXED BIN(31) DEFINED DG;"},
             .printed = {"DG"},
             .main = {"ON CONDITION(DGUP) DGV = DGV + 100;", "@CALL", "REVERT CONDITION(DGUP);"},
             .body = {"DG = DG + 1;", "SIGNAL CONDITION(DGUP);", "DG = DG * 2;"}},
            // The ON-unit S enters leaves by a GO TO in a procedure it calls:
            // a copy-back after the call would be skipped.
            {.name = "an ON-unit that leaves by a GO TO in a procedure it calls",
             .globals = {"DCL LG FIXED BIN(31) INIT(0);"},
             .printed = {"LG"},
             .main = {"ON CONDITION(LGOUT) CALL LGLEAVE;", "@CALL", "PUT SKIP LIST('NOT LEFT');",
                      "LGDONE: REVERT CONDITION(LGOUT);"},
             .body = {"LG = LG + 5;", "SIGNAL CONDITION(LGOUT);", "LG = LG + 100;"},
             .procedures = {"LGLEAVE: PROC;", "  GO TO LGDONE;", "END LGLEAVE;"}},
            // S takes the address of a global it uses; the main procedure
            // reads through it after the call.
            {.name = "ADDR of a global taken in S",
             .globals = {"DCL AG FIXED BIN(31) INIT(2);", "DCL AP POINTER;", "DCL AB FIXED BIN(31) BASED(AP);"},
             .printed = {"AG"},
             .main = {"@CALL", "AG = AG * 10;", "PUT SKIP LIST('AB', AB);"},
             .body = {"AP = ADDR(AG);", "AG = AG + 5;"}},
            // S returns the address of a global it uses, which the main
            // procedure writes through.
            {.name = "ADDR of a global returned as S's value",
             .globals = {"DCL RG FIXED BIN(31) INIT(1);", "DCL RQ POINTER;", "DCL RB FIXED BIN(31) BASED(RQ);"},
             .printed = {"RG"},
             .main = {"@CALL", "RQ = @VALUE;", "RB = RB + 100;"},
             .body = {"RG = RG + 5;"},
             .ending = {"RETURN(ADDR(RG));"},
             .returns = "POINTER"},
            // A procedure S calls takes the address of its parameter, whose
            // argument is a global S uses; the main procedure reads through
            // it after the call.
            {.name = "ADDR of a parameter whose argument is a global",
             .globals = {"DCL PG FIXED BIN(31) INIT(1);", "DCL PQ POINTER;", "DCL PB FIXED BIN(31) BASED(PQ);"},
             .printed = {"PG"},
             .main = {"@CALL", "PG = PG + 10;", "PUT SKIP LIST('MAIN', PB);"},
             .body = {"PG = PG + 4;", "CALL PSHOW(PG);"},
             .procedures = {"PSHOW: PROC(PX);", "  DCL PX FIXED BIN(31);", "  PQ = ADDR(PX);",
                            "  PUT SKIP LIST('SHOW', PB);", "END PSHOW;"}},
            // S's argument is BASED on a pointer to a global S uses.
            {.name = "a BASED argument on a pointer to a global",
             .globals = {"DCL BG FIXED BIN(31) INIT(1);", "DCL BQ POINTER;", "DCL BB FIXED BIN(31) BASED(BQ);"},
             .printed = {"BG"},
             .prologue = {"BQ = ADDR(BG);"},
             .main = {"@CALL"},
             .parameters = {"BX FIXED BIN(31)"},
             .arguments = {"BB"},
             .body = {"BG = BG + 1;", "BX = BX * 2;"}},
            // A caller of S declares a structure with a member named like
            // the global S uses: there the name means the member.
            {.name = "a caller's member named like a global",
             .globals = {"DCL MG FIXED BIN(31) INIT(1);"},
             .printed = {"MG"},
             .main = {"@CALL", "CALL MCALLER;"},
             .body = {"MG = MG + 1;"},
             .procedures = {"MCALLER: PROC;", "  DCL 1 MS, 2 MG FIXED BIN(31) INIT(50);", "  @CALL",
                            "  PUT SKIP LIST('CALLER', MG);", "END MCALLER;"}},
            // A STATIC global S uses is written through a pointer to it by
            // another outermost procedure S calls.
            {.name = "STATIC written through a pointer",
             .globals = {"DCL SN FIXED BIN(31) STATIC INIT(1);", "DCL SQ POINTER;",
                         "DCL SPOKE ENTRY(POINTER) EXTERNAL;"},
             .printed = {"SN"},
             .prologue = {"SQ = ADDR(SN);"},
             .main = {"@CALL"},
             .body = {"SN = SN + 1;", "CALL SPOKE(SQ);", "SN = SN * 2;"},
             .externals = {"SPOKE: PROC(P);", "  DCL P POINTER;", "  DCL B FIXED BIN(31) BASED(P);",
                           "  B = B + 10;", "END SPOKE;"}},
            // A BYVALUE parameter: a copy of its own, never written back to
            // its argument.
            {.name = "a BYVALUE parameter",
             .globals = {"DCL (VV, VW) FIXED BIN(31) INIT(1);"},
             .printed = {"VV", "VW"},
             .main = {"@CALL"},
             .parameters = {"BV FIXED BIN(31) BYVALUE"},
             .arguments = {"VW"},
             .body = {"BV = BV + 100;", "VV = VV + BV;"}},
            // An array S uses whose bound names a global changed since the
            // array was allocated: a copy declared alike has other bounds.
            {.name = "a bound naming a global changed since allocation",
             .globals = {"DCL NB FIXED BIN(31) INIT(3);", "DCL NA(NB) FIXED BIN(31) INIT(1, 2, 3);"},
             .printed = {"NA(1)", "NA(3)", "NB"},
             .prologue = {"NB = 5;"},
             .main = {"@CALL"},
             .body = {"NA(1) = NA(1) + HBOUND(NA, 1);"}},
            // BASED data with a REFER extent passed whole to a structure
            // parameter of S.
            {.name = "a REFER argument",
             .globals = {"DCL ZBUF(5) FIXED BIN(31) INIT(3, 10, 7, 5, 0);", "DCL ZM FIXED BIN(31) INIT(4);",
                         "DCL ZP POINTER;", "DCL 1 ZR BASED(ZP), 2 ZN FIXED BIN(31),",
                         "  2 ZV(ZM REFER(ZN)) FIXED BIN(31);", "DCL ZG FIXED BIN(31) INIT(0);"},
             .printed = {"ZR.ZV(2)", "ZG", "HBOUND(ZR.ZV, 1)"},
             .prologue = {"ZP = ADDR(ZBUF);"},
             .main = {"@CALL"},
             .parameters = {"1 ZX, 2 ZXN FIXED BIN(31), 2 ZXV(3) FIXED BIN(31)"},
             .arguments = {"ZR"},
             .body = {"ZX.ZXV(2) = ZX.ZXV(2) + 2;", "ZG = ZG + 1;"}},

            // Written alone: S is a function of its own kind, or has a
            // procedure around it.

            // S, a function, called in the declarations of a BEGIN block
            // (an extent and an INITIAL) and of a procedure.
            {.name = "S called in declarations",
             .globals = {"DCL KG FIXED BIN(31) INIT(1);"},
             .printed = {"KG"},
             .main = {"@CALL", "BEGIN;", "  DCL KA(@VALUE) FIXED BIN(31);", "  DCL KI FIXED BIN(31) INIT(@VALUE);",
                      "  PUT SKIP LIST('BEGIN', KI, HBOUND(KA, 1));", "END;", "CALL KP;"},
             .body = {"KG = KG + 1;"},
             .ending = {"RETURN(KG);"},
             .procedures = {"KP: PROC;", "  DCL KJ FIXED BIN(31) INIT(@VALUE);", "  PUT SKIP LIST('KP', KJ);",
                            "END KP;"},
             .returns = "FIXED BIN(31)",
             .alone = true},
            // S uses an array of the procedure around it whose bound names
            // that procedure's parameter: a copy declared where S is called
            // from elsewhere names a parameter it does not have.
            {.name = "a bound naming a parameter",
             .globals = {"DCL NQ FIXED BIN(31) INIT(0);"},
             .printed = {"NQ"},
             .main = {"CALL NP(2);"},
             .body = {"NPA(1) = NPA(1) + HBOUND(NPA, 1);", "NQ = NQ + NPA(1);"},
             .enclosing = {"NP: PROC(NPN);", "  DCL NPN FIXED BIN(31);", "  DCL NPA(NPN) FIXED BIN(31);",
                           "  NPA = 7;", "  @CALL", "  PUT SKIP LIST('NP', NPA(1), NPA(NPN));", "@S", "END NP;"},
             .alone = true},
        };
        return hazards;
    }

    // A table of hazards and the letter its programs are named with.
    struct Table {
        const std::vector<Hazard>& hazards;
        const char* prefix;
    };
    static Table Established() { return {Hazards(), "H"}; }
    static Table Facts() { return {FactHazards(), "F"}; }

    // The programs of a table: each hazard alone, then each pair of those
    // that pair, then those written alone only (so the programs of the
    // first kinds keep their names when a hazard is added alone); program
    // k is the table's letter and k + 1.
    static std::size_t Count(const Table& table = Established()) {
        const std::size_t paired = Paired(table).size();
        return table.hazards.size() + paired * (paired - 1) / 2;
    }
    static std::string Name(std::size_t k, const Table& table = Established()) {
        return table.prefix + std::to_string(k + 1);
    }
    // The hazards program k holds, as indices into the table.
    static std::vector<std::size_t> Combination(std::size_t k, const Table& table = Established()) {
        const std::vector<std::size_t> paired = Paired(table);
        if (k < paired.size()) return {paired[k]};
        k -= paired.size();
        for (std::size_t first = 0; first < paired.size(); ++first)
            for (std::size_t second = first + 1; second < paired.size(); ++second, --k)
                if (k == 0) return {paired[first], paired[second]};
        for (std::size_t index = 0; index < table.hazards.size(); ++index)
            if (table.hazards[index].alone && k-- == 0) return {index};
        return {};
    }

    static std::string Make(std::size_t k, const Table& table = Established()) {
        HazardProgramGenerator writer(table, Combination(k, table));
        return writer.Write(Name(k, table));
    }

private:
    // The hazards that are written in pairs too, as indices into the table.
    static std::vector<std::size_t> Paired(const Table& table) {
        std::vector<std::size_t> paired;
        for (std::size_t index = 0; index < table.hazards.size(); ++index)
            if (!table.hazards[index].alone) paired.push_back(index);
        return paired;
    }

    HazardProgramGenerator(const Table& table, const std::vector<std::size_t>& chosen) {
        for (std::size_t index : chosen) chosen_.push_back(&table.hazards[index]);
    }

    std::vector<const Hazard*> chosen_;
    std::vector<std::string> lines_;
    int labels_ = 0;

    template <typename Part>
    std::vector<std::string> Joined(Part part) const {
        std::vector<std::string> all;
        for (const Hazard* hazard : chosen_)
            for (const std::string& line : hazard->*part) all.push_back(line);
        return all;
    }

    static std::string CommaList(const std::vector<std::string>& items) {
        std::string list;
        for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
        return list;
    }

    // Lines with "@CALL" made calls of S, "@VALUE" S's value with the
    // arguments of every call; a LABEL argument names a label of its own on
    // a null statement after the call.
    void AddExpanded(const std::vector<std::string>& lines, const std::string& indent) {
        for (std::string line : lines) {
            for (std::size_t value = line.find("@VALUE"); value != std::string::npos; value = line.find("@VALUE"))
                line.replace(value, 6, "S(" + CommaList(Joined(&Hazard::arguments)) + ")");
            const std::size_t at = line.find("@CALL");
            if (at == std::string::npos) {
                lines_.push_back(indent + line);
                continue;
            }
            const std::string lead = indent + line.substr(0, at);
            std::vector<std::string> given = Joined(&Hazard::arguments);
            std::string label;
            for (std::string& argument : given)
                if (argument == "@LABEL") argument = label = "BACK" + std::to_string(++labels_);
            const std::string arguments = CommaList(given);
            lines_.push_back(lead + "CALL S" + (arguments.empty() ? "" : "(" + arguments + ")") + ";");
            if (!label.empty()) lines_.push_back(lead + label + ": ;");
        }
    }

    std::string Write(const std::string& name) {
        bool mainParameter = false;
        for (const Hazard* hazard : chosen_) mainParameter |= hazard->mainParameter;
        lines_.push_back(name + ": PROC" + std::string(mainParameter ? "(PARM)" : "") + " OPTIONS(MAIN);");
        if (mainParameter) lines_.push_back("  DCL PARM CHAR(100) VARYING;");
        for (const std::string& line : Joined(&Hazard::globals)) lines_.push_back("  " + line);
        for (const std::string& line : Joined(&Hazard::prologue)) lines_.push_back("  " + line);
        AddExpanded(Joined(&Hazard::main), "  ");
        lines_.push_back("  PUT SKIP LIST(" + CommaList(Joined(&Hazard::printed)) + ");");
        const std::vector<std::string> enclosing = Joined(&Hazard::enclosing);
        if (enclosing.empty()) AddProcedureS();
        for (const std::string& line : enclosing)
            if (line == "@S") AddProcedureS();
            else AddExpanded({line}, "");
        AddExpanded(Joined(&Hazard::procedures), "");
        lines_.push_back("END " + name + ";");
        for (const std::string& line : Joined(&Hazard::externals)) lines_.push_back(line);
        std::string text;
        for (const std::string& line : lines_) text += " " + line + "\n";
        return text;
    }

    void AddProcedureS() {
        std::vector<std::string> names;
        for (const std::string& parameter : Joined(&Hazard::parameters)) {
            // A structure parameter is written "1 NAME, 2 ...".
            const std::string declared = parameter.rfind("1 ", 0) == 0 ? parameter.substr(2) : parameter;
            names.push_back(declared.substr(0, declared.find_first_of(" (,")));
        }
        const std::string parameters = CommaList(names);
        std::string returns;
        for (const Hazard* hazard : chosen_)
            if (hazard->returns) returns = std::string(" RETURNS(") + hazard->returns + ")";
        lines_.push_back("S: PROC" + (parameters.empty() ? "" : "(" + parameters + ")") + returns + ";");
        for (const std::string& parameter : Joined(&Hazard::parameters)) lines_.push_back("  DCL " + parameter + ";");
        for (const std::string& line : Joined(&Hazard::locals)) lines_.push_back("  " + line);
        for (const std::string& line : Joined(&Hazard::body)) lines_.push_back("  " + line);
        for (const std::string& line : Joined(&Hazard::ending)) lines_.push_back("  " + line);
        lines_.push_back("END S;");
    }
};
