#pragma once
// Random programs for the rules oracle, one per seed and the same on every
// platform (splitmix64 of the seed). Each has internal procedures sharing
// globals, calls in IF conditions, WHILE and UNTIL tests, RETURN values,
// SELECT subjects and WHEN tests, assignments with several calls, calls as
// arguments, recursion, entry values and entry variables, a BASED variable
// over ADDR of a global, a DEFINED global, a structure passed by reference,
// a BASED variable over ADDR of a global in its declaration, GO TO,
// ON-units raised by SIGNAL, a global passed to a procedure that writes
// both its parameter and that global, and prints its globals at the end.
// And what real code has besides: comments on statements, in declarations
// and between a label and its statement; array elements and structure
// members as arguments (in conditions too, and several calls in one
// statement); mutual recursion over two and over three procedures; a GENERIC
// name and BUILTIN declarations the procedures use; PUT LIST and PUT EDIT of
// several pairs in THEN, ELSE, WHEN and OTHERWISE; labels of statements a
// constant test prunes, with GO TOs to them. Every loop and recursion is
// bounded, so every program ends.
#include "support/SplitMix.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

class SliceProgramGenerator {
public:
    explicit SliceProgramGenerator(std::uint64_t seed) : random_(seed * 0x9E3779B97F4A7C15ull + 7), seed_(seed) {}

    // The program's name (the main procedure's): "G" and the seed.
    std::string Name() const { return "G" + std::to_string(seed_); }

    std::string Make() {
        lines_.clear();
        procedures_.clear();
        labels_ = 0;
        const int count = 3 + Pick(3);
        for (int k = 0; k < count; ++k) procedures_.push_back(Kind(Pick(3)));
        Add(Name() + ": PROC OPTIONS(MAIN);");
        Add("  DCL (N, M, K, G) FIXED BIN(31) INIT(" + std::to_string(Pick(5)) + ");");
        Add("  DCL A(4) FIXED BIN(31) INIT(1, 2, 3, 4);");
        Add("  DCL C CHAR(8) VARYING INIT('AB');");
        Add("  DCL W CHAR(6) INIT('ABCDEF');");
        Add("  DCL D CHAR(2) DEFINED W POSITION(3);");
        Add("  DCL 1 S, 2 X FIXED DEC(7,2) INIT(1.5), 2 Y CHAR(4) INIT('Q');");
        Add("  DCL P POINTER;");
        Add("  DCL B FIXED BIN(31) BASED(P);");
        Add("  DCL Y FIXED BIN(31) BASED(ADDR(M));");
        Add("  DCL E ENTRY(FIXED BIN(31)) VARIABLE;");
        Add("  DCL F BIT(1) INIT('1'B);");
        Add("  DCL (I, J) FIXED BIN(31);");
        Add("  DCL 1 T2, /* members passed as arguments */");
        Add("      2 U FIXED BIN(31) INIT(" + std::to_string(Pick(5)) + "),");
        Add("      2 W FIXED BIN(31) INIT(4);");
        Add("  DCL DBG BIT(1) STATIC INIT('0'B); /* a constant test */");
        Add("  DCL (HOPS, HITS) FIXED BIN(31) INIT(0);");
        Add("  DCL TWICE GENERIC(TWICEN WHEN(FIXED BIN), TWICEC WHEN(CHAR));");
        Add("  DCL (TRIM, REVERSE, SIGN, VERIFY, LEFT, COPY) BUILTIN;");
        Add("  ON CONDITION(OOPS) G = G + 10;");
        Add("  P = ADDR(K);");
        scope_ = Scope{int(procedures_.size()), "", false};
        for (int k = 4 + Pick(5); k > 0; --k) Statement(2);
        for (int shape : kRealCodeShapes) Shape(shape, 2);
        EveryProcedureOnce();
        Add("  PUT SKIP LIST(N, M, K, G, A(1), A(2), A(3), A(4));");
        Add("  PUT SKIP LIST(C, W, S.X, S.Y, F, T2.U, T2.W, HOPS);");
        for (int k = 0; k < int(procedures_.size()); ++k) Procedure(k);
        MutualRecursion();
        Add("TWICEN: PROC(X) RETURNS(FIXED BIN(31));");
        Add("  DCL X FIXED BIN(31);");
        Add("  RETURN(MOD(X * 2, 1000));");
        Add("END TWICEN;");
        Add("TWICEC: PROC(X) RETURNS(CHAR(8) VARYING);");
        Add("  DCL X CHAR(*);");
        Add("  RETURN(LEFT(X, 2) || 'T');");
        Add("END TWICEC;");
        Add("RUN: PROC(ACT);");
        Add("  DCL ACT ENTRY(FIXED BIN(31));");
        Add("  CALL ACT(2);");
        Add("END RUN;");
        Add("NOTE: PROC(V);");
        Add("  DCL V FIXED BIN(31);");
        Add("  HOPS = HOPS + V;");
        Add("END NOTE;");
        Add("ST: PROC(T);");
        Add("  DCL 1 T, 2 X FIXED DEC(7,2), 2 Y CHAR(4);");
        Add("  T.X = T.X + 1;");
        Add("  T.Y = 'T' || SUBSTR(T.Y, 1, 2);");
        Add("  N = N + 1;");
        Add("END ST;");
        Add("R: PROC(V) RECURSIVE RETURNS(FIXED BIN(31));");
        Add("  DCL V FIXED BIN(31);");
        Add("  IF V <= 0 THEN RETURN(G);");
        Add("  G = G + 1;");
        Add("  RETURN(R(V - 1) + 1);");
        Add("END R;");
        Add("END " + Name() + ";");
        std::string text;
        for (const std::string& line : lines_) text += " " + line + "\n";
        return text;
    }

private:
    enum Kind { Subroutine, Function, Signalling };
    // Where statements are written: procedures below `calls` may be called.
    struct Scope {
        int calls = 0;
        std::string parameter;  // the procedure's parameter, if any
        bool function = false;
    };

    SplitMix random_;
    std::uint64_t seed_;
    std::vector<std::string> lines_;
    std::vector<Kind> procedures_;
    Scope scope_;
    int labels_ = 0;

    int Pick(int n) { return random_.Pick(n); }
    void Add(const std::string& line) { lines_.push_back(line); }

    static std::string ProcName(int k) { return "P" + std::to_string(k + 1); }

    // A procedure below the scope's bound of the kind, or -1.
    int Callable(Kind kind) {
        std::vector<int> found;
        for (int k = 0; k < scope_.calls; ++k)
            if (procedures_[std::size_t(k)] == kind) found.push_back(k);
        return found.empty() ? -1 : found[std::size_t(Pick(int(found.size())))];
    }

    std::string Variable() {
        const char* const names[] = {"N", "M", "K", "G", "A(2)", "B"};
        if (!scope_.parameter.empty() && Pick(4) == 0) return scope_.parameter;
        return names[Pick(6)];
    }
    std::string Constant() { return std::to_string(Pick(7)); }
    std::string Operand() {
        const int function = Callable(Function);
        switch (Pick(5)) {
            case 0: return Constant();
            case 1:
                if (function >= 0) return ProcName(function) + "(" + (Pick(2) ? Constant() : Variable()) + ")";
                return Variable();
            case 2: return Pick(3) == 0 ? "R(" + std::to_string(Pick(3)) + ")" : Variable();
            default: return Variable();
        }
    }
    std::string Expression() {
        const char* const ops[] = {" + ", " - ", " * "};
        std::string text = Operand();
        for (int k = Pick(3); k > 0; --k) text += std::string(ops[Pick(3)]) + Operand();
        return "MOD(" + text + ", 1000)";
    }
    std::string Condition() {
        const char* const comparisons[] = {" > ", " < ", " = ", " ^= ", " >= "};
        return Operand() + comparisons[Pick(5)] + Constant();
    }

    // The shapes a statement is chosen from: the nested ones (9 and up)
    // only where depth is left.
    static constexpr int kFlatShapes = 9;
    static constexpr int kShapes = 23;
    // The shapes of real code every program and procedure holds.
    static constexpr int kRealCodeShapes[] = {16, 17, 18, 19, 20, 21, 22};

    void Statement(int depth) { Shape(Pick(depth > 0 ? kShapes : kFlatShapes), depth); }

    void Shape(int which, int depth) {
        const int subroutine = Callable(Subroutine);
        const int signalling = Callable(Signalling);
        switch (which) {
            case 0:
            case 1: Add("  " + Variable() + " = " + Expression() + ";"); break;
            case 2: Add("  IF " + Condition() + " THEN " + Variable() + " = " + Expression() + ";"); break;
            case 3:
                if (subroutine >= 0) {
                    const int arg = Pick(4);
                    const std::string argument = arg == 0   ? Variable()
                                                 : arg == 1 ? "(" + Variable() + ")"
                                                 : arg == 2 ? Operand()
                                                            : "N";  // also a global the callee may write
                    Add("  CALL " + ProcName(subroutine) + "(" + argument + ");");
                } else {
                    Add("  A(" + std::to_string(1 + Pick(4)) + ") = " + Expression() + ";");
                }
                break;
            case 4: {
                const int which = Pick(3);
                Add(which == 0 ? "  B = B + 1;"
                    : which == 1 ? "  Y = Y + 3;"
                                 : "  D = SUBSTR('XYZW', " + std::to_string(1 + Pick(3)) + ", 2);");
                break;
            }
            case 5: Add(Pick(2) ? "  IF LENGTH(C) < 7 THEN C = C || D;" : "  F = ^F;"); break;
            case 6:
                if (subroutine >= 0) {
                    Add(Pick(2) ? "  E = " + ProcName(subroutine) + "; CALL E(" + Variable() + ");"
                                : "  CALL RUN(" + ProcName(subroutine) + ");");
                } else {
                    Add("  CALL ST(S);");
                }
                break;
            case 7:
                if (signalling >= 0) Add("  CALL " + ProcName(signalling) + "(" + Constant() + ");");
                else Add("  SIGNAL CONDITION(OOPS);");
                break;
            case 8: {
                const std::string label = "L" + std::to_string(++labels_);
                Add("  IF " + Condition() + " THEN GO TO " + label + ";");
                Add("  " + Variable() + " = " + Expression() + ";");
                Add(label + ":");
                Add("  " + Variable() + " = " + Variable() + " + 1;");
                break;
            }
            case 9:
            case 10:
                Add("  IF " + Condition() + " THEN DO;");
                Statement(depth - 1);
                Add("  END;");
                Add("  ELSE " + Variable() + " = " + Expression() + ";");
                break;
            case 11:
                Add("  DO I = 1 TO " + std::to_string(1 + Pick(3)) + ";");
                Statement(depth - 1);
                Add("  END;");
                break;
            case 12:
                Add("  J = 0;");
                Add("  DO WHILE(" + Condition() + " & J < 3);");
                Add("    J = J + 1;");
                Statement(depth - 1);
                Add("  END;");
                break;
            case 13:
                Add("  J = 0;");
                Add("  DO UNTIL(J >= " + std::to_string(1 + Pick(3)) + " | " + Condition() + ");");
                Add("    J = J + 1;");
                Statement(depth - 1);
                Add("  END;");
                break;
            case 14:
                Add("  SELECT(" + Operand() + ");");
                Add("    WHEN(" + Constant() + ", " + Constant() + ") " + Variable() + " = " + Expression() + ";");
                Add("    WHEN(" + Constant() + ") CALL ST(S);");
                Add("    OTHERWISE " + Variable() + " = " + Variable() + " + 2;");
                Add("  END;");
                break;
            case 15:
                Add("  SELECT;");
                Add("    WHEN(" + Condition() + ") " + Variable() + " = " + Expression() + ";");
                Add("    OTHERWISE;");
                Add("  END;");
                break;
            case 16: ElementArguments(subroutine); break;
            case 17: PutOfSeveralPairs(); break;
            case 18: PrunedLabel(); break;
            case 19: CommentedCall(subroutine); break;
            case 20: Add("  " + Variable() + " = MOD(TWICE(" + Variable() + ") + 1, 1000); C = TWICE('G');"); break;
            case 21:
                Add("  C = TRIM(LEFT(REVERSE(C), 3)) || COPY('V', 1); /* BUILTINs */");
                Add("  " + Variable() + " = SIGN(" + Variable() + ") + VERIFY(C, 'AB');");
                break;
            default:
                Add("  CALL EVEN(" + std::to_string(Pick(5)) + "); CALL ROUND1(" + std::to_string(Pick(4)) + ");");
                break;
        }
    }

    // Array elements and structure members passed where the callee may
    // write its parameter, in calls, in a condition and two calls of one
    // statement.
    void ElementArguments(int subroutine) {
        const int function = Callable(Function);
        const char* const places[] = {"A(2)", "A(3)", "T2.U", "T2.W", "A(1)"};
        const std::string place = places[Pick(5)];
        if (subroutine >= 0) Add("  CALL " + ProcName(subroutine) + "(" + place + "); /* an element or a member */");
        if (function >= 0) {
            Add("  IF " + ProcName(function) + "(" + place + ") > " + Constant() + " THEN " + Variable() + " = 1;");
            const int other = Callable(Function);
            Add("  " + Variable() + " = MOD(" + ProcName(function) + "(" + places[Pick(5)] + ") + " +
                ProcName(other) + "(" + places[Pick(5)] + "), 1000);");
        }
    }

    // PUT LIST and PUT EDIT of several pairs in THEN, ELSE, WHEN and
    // OTHERWISE: SKIP acts once, before the first pair.
    void PutOfSeveralPairs() {
        const int function = Callable(Function);
        const std::string value = function >= 0 && Pick(2) ? ProcName(function) + "(" + Variable() + ")" : Variable();
        Add("  IF " + Condition() + " THEN PUT SKIP EDIT('P', " + value + ")(A, F(5)) ('Q')(A);");
        Add("  ELSE PUT SKIP EDIT('R')(A) (" + Variable() + ")(F(5)) ('S')(A);");
        Add("  SELECT(" + Constant() + ");");
        Add("    WHEN(" + Constant() + ") PUT SKIP EDIT('T')(A) ('U', " + Variable() + ")(A, F(4));");
        Add("    OTHERWISE PUT SKIP LIST('V', " + Variable() + ");");
        Add("  END;");
        Add("  IF " + Condition() + " THEN PUT SKIP LIST(" + Variable() + ", 'W');");
        Add("  ELSE PUT EDIT('X')(A) ('Y')(A) SKIP;");
    }

    // A statement a constant test prunes, its label named by a GO TO; the
    // label on a line of its own with a comment before the statement.
    void PrunedLabel() {
        const std::string label = "D" + std::to_string(++labels_);
        Add("  HITS = 0;");
        Add(label + ": /* checked while debugging */");
        Add("  IF DBG THEN PUT SKIP LIST('DBG', " + Variable() + ");");
        Add("  HITS = HITS + 1;");
        Add("  IF HITS < 2 THEN GO TO " + label + ";");
    }

    // Comments on a call and on the statements after it, a label with a
    // comment before its statement.
    void CommentedCall(int subroutine) {
        const int function = Callable(Function);
        const std::string label = "C" + std::to_string(++labels_);
        if (function >= 0)
            Add("  PUT SKIP LIST(" + ProcName(function) + "(" + Variable() + ")); /* a call in a PUT */");
        else if (subroutine >= 0)
            Add("  CALL " + ProcName(subroutine) + "(" + Variable() + "); /* the call */");
        Add("  /* the statement after it */ " + Variable() + " = " + Variable() + " + 1;");
        Add(label + ": /* between the label and its statement */");
        Add("  " + Variable() + " = " + Expression() + "; /* the end */");
    }

    // A call of every procedure the shapes may have left out: the slice of a
    // procedure the run never calls would compare nothing of it. RUN takes
    // NOTE, there for it (an entry passed as a value refuses the slice of
    // the procedure passed); ROUND1 reaches ROUND2 and ROUND3. Nothing here
    // draws from the random sequence, so the rest of the program stays as
    // it was.
    void EveryProcedureOnce() {
        Add("  /* every procedure once */");
        Add("  CALL ST(S); CALL RUN(NOTE); CALL EVEN(1); CALL ROUND1(2);");
        for (int k = 0; k < int(procedures_.size()); ++k)
            Add(procedures_[std::size_t(k)] == Function ? "  K = MOD(K + " + ProcName(k) + "(1), 1000);"
                                                        : "  CALL " + ProcName(k) + "(1);");
    }

    // EVEN and ODD call each other, ROUND1 to ROUND3 in a ring; each
    // bounded by its argument.
    void MutualRecursion() {
        Add("EVEN: PROC(V) RECURSIVE;");
        Add("  DCL V FIXED BIN(31);");
        Add("  HOPS = HOPS + 1; /* one more */");
        Add("  IF V > 0 THEN CALL ODD(V - 1);");
        Add("END EVEN;");
        Add("ODD: PROC(V) RECURSIVE;");
        Add("  DCL V FIXED BIN(31);");
        Add("  HOPS = HOPS + 2;");
        Add("  IF V > 0 THEN CALL EVEN(V - 1);");
        Add("END ODD;");
        for (int k = 1; k <= 3; ++k) {
            const std::string name = "ROUND" + std::to_string(k);
            Add(name + ": PROC(V) RECURSIVE;");
            Add("  DCL V FIXED BIN(31);");
            Add("  HOPS = MOD(HOPS * 2 + " + std::to_string(k) + ", 1000);");
            Add("  IF V > 0 THEN CALL ROUND" + std::to_string(k % 3 + 1) + "(V - 1);");
            Add("END " + name + ";");
        }
    }

    void Procedure(int k) {
        const Kind kind = procedures_[std::size_t(k)];
        scope_ = Scope{k, "V", kind == Function};
        Add(ProcName(k) + ": PROC(V)" + std::string(kind == Function ? " RETURNS(FIXED BIN(31))" : "") + ";");
        Add("  DCL V FIXED BIN(31);");
        Add("  DCL (I, J) FIXED BIN(31);");
        if (kind == Signalling) {
            Add("  IF V > 2 THEN SIGNAL CONDITION(OOPS);");
            Add("  M = M + V;");
        } else if (kind == Subroutine && Pick(2)) {
            // Called with N, the parameter and the global are one storage.
            Add("  V = V + 1;");
            Add("  N = N * 2 + V;");
        }
        for (int n = 1 + Pick(3); n > 0; --n) Statement(1);
        Shape(kRealCodeShapes[std::size_t(k) % std::size(kRealCodeShapes)], 1);
        if (kind == Function) {
            const int function = Callable(Function);
            if (function >= 0 && Pick(2))
                Add("  RETURN(" + ProcName(function) + "(V) + " + Operand() + ");");
            else
                Add("  RETURN(" + Expression() + ");");
        } else if (Pick(3) == 0) {
            Add("  IF " + Condition() + " THEN RETURN;");
            Add("  G = G + V;");
        }
        Add("END " + ProcName(k) + ";");
    }
};
