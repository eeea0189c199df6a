// Name resolution through whole parses: what each construct becomes and the
// messages it raises.
#include "IdentificationTestSupport.h"

#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"

namespace {

// Parses short PL/I bodies, lets identification run over them and compares what the names became
// and which messages were raised. Most tests list Case rows and pass them to Check, which gives
// ExpectCases the fixture's operations as callbacks. The others call Resolve themselves and search
// the tree with ForEachNode. Each parse replaces the program and its messages, so results have to
// be read before the next one, and node pointers must not be carried over to it.
struct Case {
    const char* name;
    const char* body;
    const char* source;  // shape of the last assignment's source ("" to skip)
    std::vector<int> messages;
};

// For each row, resolve has to run first, because source and numbers report on the latest parse. A
// failed row does not stop the rows after it.
void ExpectCases(IdentificationTest& test, std::initializer_list<Case> cases,
                 const std::function<std::vector<CNode*>(const std::string&)>& resolve,
                 const std::function<std::string()>& source, const std::function<std::vector<int>()>& numbers) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resolve(c.body);
        // Rows whose body has no assignment, such as a lone LEAVE, leave the source empty, since
        // there is nothing to print.
        if (*c.source) {
            EXPECT_EQ(source(), c.source);
        }
        // The whole list is compared, so order and repetition count, and an empty list demands
        // that no message was raised.
        EXPECT_EQ(numbers(), c.messages);
    }
}

class NameResolution : public IdentificationTest {
protected:
    // The callbacks capture this and are used only while ExpectCases runs, so they do not outlive
    // the fixture.
    void Check(std::initializer_list<Case> cases) {
        ExpectCases(
            *this, cases, [this](const std::string& body) { return Resolve(body); }, [this] { return LastSource(); },
            [this] { return Numbers(); });
    }

    // Returns the first declaration met by the walk, or null when the name is not declared. With
    // duplicate names the later ones are ignored, though the walk still visits the whole tree.
    CpliDeclare* Declared(const char* name) {
        CpliDeclare* found = nullptr;
        ForEachNode(program_, [&](CNode* node) {
            if (auto* d = NodeIf<CpliDeclare>(node); d && !found && d->Repr == String(name)) found = d;
        });
        return found;
    }
};

// Parentheses after a name may mean a subscript, a call or builtin arguments, and the declaration
// decides. F(2) is a slice although F has no dimension of its own, because the structure S(5)
// around it has one. The scalar V(1) fits none of these and ends as a builtin with 5072.
TEST_F(NameResolution, CallOrSliceFollowsTheDeclaration) {
    Check({
        {"array", "DCL A(10) FIXED; DCL X FIXED; X = A(3);", "Slice(Var(A);3)", {}},
        {"member of a dimensioned structure", "DCL 1 S(5), 2 F FIXED; DCL X FIXED; X = F(2);", "Slice(Var(F);2)", {}},
        {"entry", "DCL E ENTRY; DCL X FIXED; X = E(1);", "Call(Var(E);1)", {}},
        {"entry array in an assignment", "DCL EV(3) ENTRY VARIABLE; DCL Y ENTRY VARIABLE; Y = EV(2);",
         "Slice(Var(EV);2)", {}},
        {"declared builtin", "DCL SUBSTR BUILTIN; DCL (X, S) CHAR(5); X = SUBSTR(S, 1, 2);",
         "Builtin(SUBSTR#78;Var(S),1,2)", {}},
        {"undeclared builtin", "DCL (X, S) CHAR(5); X = SUBSTR(S, 1, 2);", "Builtin(SUBSTR#78;Var(S),1,2)", {}},
        {"explicit scalar with arguments", "DCL (X, V) FIXED; X = V(1);", "Builtin(V#255;1)", {5072}},
        {"qualified and subscripted last", "DCL 1 R(2), 2 PART FIXED; DCL X FIXED; X = R.PART(1);",
         "Slice(Of(Var(PART),Var(R));1)", {}},
        {"subscripted first", "DCL 1 A(3), 2 B FIXED; DCL X FIXED; X = A(2).B;", "Of(Var(B),Slice(Var(A);2))", {}},
    });
}

// CALL always wants something to call. For the entry array, EV(2) first selects an element and
// that element is then called with no arguments, hence the slice inside the call. CALL X on a
// scalar still yields a call node, but with 5005.
TEST_F(NameResolution, CallStatementsCallEntries) {
    struct {
        const char* body;
        const char* call;
        std::vector<int> messages;
    } cases[] = {
        {"DCL P ENTRY; CALL P;", "Call(Var(P);)", {}},
        {"DCL P ENTRY; CALL P(1);", "Call(Var(P);1)", {}},
        {"DCL EV(3) ENTRY VARIABLE; CALL EV(2);", "Call(Slice(Var(EV);2);)", {}},
        {"DCL X FIXED; CALL X;", "Call(Var(X);)", {5005}},
        {"DCL PLIRETC BUILTIN; CALL PLIRETC(4);", "Sub(PLIRETC#0;4)", {5050}},
        {"DCL SUBSTR BUILTIN; DCL S CHAR(2); CALL SUBSTR(S, 1);", "Builtin(SUBSTR#78;Var(S),1)", {5004}},
        // The program's fault, not an internal one: no check fails.
        {"CALL 5;", "5", {5812, 5010, 5005}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The count runs on across cases and tests, so only the difference over this one parse
        // means anything.
        const long checksFailed = AssertCount();
        // Stays "none" if the parse leaves no call statement, which then fails the comparison with
        // a readable value.
        std::string call = "none";
        for (CNode* node : Resolve(c.body))
            if (auto* statement = NodeIf<CpliCallStatement>(node)) call = Shape(statement->Call.Get());
        EXPECT_EQ(call, c.call);
        EXPECT_EQ(Numbers(), c.messages);
        EXPECT_EQ(AssertCount(), checksFailed);
    }
}

// A builtin without arguments gives the same node whether it is written DATE or DATE(), and
// whether or not it was declared BUILTIN.
TEST_F(NameResolution, BuiltinsWithAndWithoutArguments) {
    Check({
        {"DATE declared BUILTIN", "DCL DATE BUILTIN; DCL X CHAR(6); X = DATE;", "Builtin(DATE#25;)", {}},
        {"DATE with empty arguments", "DCL X CHAR(6); X = DATE();", "Builtin(DATE#25;)", {}},
        {"NULL undeclared", "DCL P POINTER; P = NULL();", "Builtin(NULL#51;)", {}},
        {"abbreviation", "DCL X FIXED; DCL S CHAR(3); X = LENGTH(S) + INDEX(S, 'A');",
         "Op(Builtin(LENGTH#41;Var(S)),Builtin(INDEX#39;Var(S),'A'))", {}},
        {"builtin subroutine as a value", "DCL PLIRETC BUILTIN; DCL X FIXED; X = PLIRETC;", "Sub(PLIRETC#0;)", {5050}},
    });
    // The rows above have replaced the program, so this body is parsed again to look at its
    // declaration rather than at its use.
    Resolve("DCL SUBSTR BUILTIN; DCL (X, S) CHAR(5); X = SUBSTR(S, 1, 2);");
    EXPECT_TRUE(IsBuiltinDeclare(Declared("SUBSTR")));
}

TEST_F(NameResolution, QualifiedNames) {
    // C exists twice here, as A.B.C and as A.C. Written A.C, it names the level 2 member
    // completely and the deeper one only partially, so there is no ambiguity. Written B.C, it fits
    // the deeper one alone. Written C, it fits both equally and raises 5008.
    const char* abc = "DCL 1 A, 2 B, 3 C FIXED, 2 C FIXED; DCL X FIXED; ";
    // The rows hold plain character pointers into these strings, so the array must live until
    // Check has returned.
    const std::string withAbc[] = {std::string(abc) + "X = A.C;", std::string(abc) + "X = B.C;",
                                   std::string(abc) + "X = A.B.C;", std::string(abc) + "X = C;"};
    Check({
        {"complete beats partial", withAbc[0].c_str(), "Of(Var(C),Var(A))", {}},
        {"partial", withAbc[1].c_str(), "Of(Var(C),Var(B))", {}},
        {"complete three levels", withAbc[2].c_str(), "Of(Var(C),Of(Var(B),Var(A)))", {}},
        {"ambiguous inside one structure", withAbc[3].c_str(), "Var(C)", {5008, 5082}},
        {"two structures", "DCL 1 P, 2 X, 3 Y FIXED; DCL 1 Q, 2 X, 3 Y FIXED; DCL Z FIXED; Z = X.Y;",
         "Of(Var(Y),Var(X))", {5008, 5080, 5081}},
        // The candidate used has no dimensions: the ambiguity is the one fault.
        {"ambiguous and subscripted", "DCL 1 P(5), 2 Y FIXED; DCL 1 Q, 2 Y FIXED; DCL Z FIXED; Z = Y(1);", "",
         {5008, 5080, 5081}},
        {"case ignored", "DCL 1 A, 2 B FIXED; DCL X FIXED; X = a.b;", "Of(Var(B),Var(A))", {}},
        {"partial matches cancel", "DCL 1 S, 2 T, 3 Y FIXED, 2 U, 3 Y FIXED; DCL X FIXED; X = S.Y;",
         "Of(Var(Y),Var(S))", {5009}},
        {"member of an outer block", "DCL 1 S, 2 M FIXED; DCL X FIXED; B: BEGIN; X = M; END B;", "Var(M)", {}},
        // The inner X matches first and stays the match; it was lost on a first look-up.
        {"member named like its holder", "DCL 1 S, 2 T, 3 X, 4 X FIXED; DCL Z FIXED; Z = S.X;", "Of(Var(X),Var(S))",
         {}},
    });
    // The two candidates of X.Y: the second one is used.
    Resolve("DCL 1 P, 2 X, 3 Y FIXED; DCL 1 Q, 2 X, 3 Y FIXED; DCL Z FIXED; Z = X.Y;");
    // The shape Of(Var(Y),Var(X)) is the same for both structures, so the declaration behind it
    // has to be examined.
    auto* of = NodeIf<CpliOf>(NodeAs<CpliAssignment>(Written().back())->Src.Get());
    ASSERT_NE(of, nullptr);
    // Two steps up from Y: first to X, then to the level 1 structure, which is Q and not P.
    EXPECT_EQ(Utf8(GetDeclareByNode(of, true)->GetParent()->GetParent()->Repr), "Q");
}

// An unknown member raises 5009 but still gets a declaration, so the reference can be bound and
// the pass goes on.
TEST_F(NameResolution, UnknownMembersAreDeclaredImplicitly) {
    Resolve("DCL 1 A, 2 B FIXED; DCL X FIXED; X = A.NEW;");
    EXPECT_EQ(LastSource(), "Of(Var(NEW),Var(A))");
    EXPECT_EQ(CountOf(5009), 1);
    CpliDeclare* a = Declared("A");
    ASSERT_NE(a, nullptr);
    CSequence* fields = NodeAs<CpliStructureConstructor>(a->GetTypeConstructor())->GetFields();
    // Stops the test here if nothing was added, because the lines below read the last field as the
    // new one.
    ASSERT_EQ(fields->Count(), 2);
    auto* added = NodeAs<CpliDeclare>(fields->Last()->Get());
    EXPECT_EQ(Utf8(added->Repr), "NEW");
    EXPECT_TRUE(added->Implicit);
    // The new member is linked both ways: it stands in A's field list and names A as its parent.
    EXPECT_EQ(added->GetParent(), a);
}

// F(1) is a call, and its result has no members that B could name.
TEST_F(NameResolution, QualifyingAFunctionResultEndsThePass) {
    Resolve("DCL F ENTRY RETURNS(FIXED); DCL (X, Y) FIXED; X = F(1).B; Y = X;");
    EXPECT_EQ(CountOf(5007), 1);
    // The pass ended: the next statement keeps its written names.
    EXPECT_EQ(LastSource(), "Id(X)");
    EXPECT_EQ(GetCurrentBlock(), nullptr);
    EXPECT_EQ(ContextStack::Depth(), 1);
    // The one remaining stack entry is the neutral context, so nothing of the abandoned assignment
    // is left for a later pass.
    EXPECT_EQ(ContextStack::Top(), kNoContext);
}

// These steps are judged by their messages alone. Several rows come in pairs that mark a boundary:
// ALLOCATE takes based but not automatic storage, and two declarations of A clash within one block
// but not in sibling blocks. AB and BA share a hash bucket, which must not count as a double
// declaration. LEAVE finds its DO even from inside a BEGIN block.
TEST_F(NameResolution, StatementAndDeclarationSteps) {
    Check({
        {"allocate automatic", "DCL A FIXED AUTOMATIC; ALLOCATE A;", "", {5102}},
        {"allocate based", "DCL P POINTER; DCL A FIXED BASED(P); ALLOCATE A;", "", {}},
        {"free static", "DCL A FIXED STATIC; FREE A;", "", {5102}},
        {"unknown builtin", "DCL FOO BUILTIN;", "", {5000}},
        {"DL/I builtin", "DCL PLITDLI BUILTIN;", "", {5051}},
        {"builtin subroutine", "DCL PLIRETC BUILTIN;", "", {}},
        {"declared twice", "DCL A FIXED; DCL A CHAR(2);", "", {5073}},
        {"declared twice, case differs", "DCL ab FIXED; DCL AB CHAR(2);", "", {5073}},
        {"names of one hash bucket", "DCL AB FIXED; DCL BA CHAR(2);", "", {}},
        {"sibling blocks", "B1: BEGIN; DCL A FIXED; END B1; B2: BEGIN; DCL A FIXED; END B2;", "", {}},
        {"leave outside DO", "LEAVE;", "", {5101}},
        {"leave in a block in a DO", "DCL I FIXED; DO I = 1 TO 2; BEGIN; LEAVE; END; END;", "", {}},
        {"GENERIC alternative declared nowhere",
         "DCL G GENERIC(GA WHEN(FIXED), GB WHEN(CHAR)); GA: PROC(X); DCL X FIXED; END GA;", "", {5096}},
        {"GENERIC alternatives internal and external",
         "DCL G GENERIC(GA WHEN(FIXED), GE WHEN(CHAR)); DCL GE ENTRY(CHAR(*)) EXTERNAL;"
         " GA: PROC(X); DCL X FIXED; END GA;",
         "", {}},
        {"GENERIC alternative of the enclosing block",
         "DCL GO ENTRY(CHAR(*)) EXTERNAL; BEGIN; DCL G GENERIC(GO WHEN(CHAR)); END;", "", {}},
    });
}

// Only a parameter or CONTROLLED data may have "*" extents: anything else
// gets 5074 once, at its first "*" (one statement a line from line 2, shifted
// one column right), naming the declaration that holds it.
TEST_F(NameResolution, StarExtentsOnlyWhereStorageTakesThem) {
    struct Row {
        const char* name;
        const char* body;
        // Each entry is the message number, then line and column.
        std::vector<std::string> messages;
    };
    // For A(*) the star is the seventh character of the first statement, so it is expected at 2:8.
    // M(*, *) CHAR(*) has three stars but gets one message, at the first. B in the later entry row
    // is accepted because a secondary ENTRY lists it as a parameter, even though the PROC itself
    // does not.
    const std::vector<Row> rows = {
        {"automatic string", "DCL S CHAR(*) VARYING;", {"5074 2:13"}},
        {"automatic array", "DCL A(*) FIXED BIN;", {"5074 2:8"}},
        {"several in one declaration", "DCL M(*, *) CHAR(*) AUTOMATIC;", {"5074 2:8"}},
        {"static", "DCL S BIT(*) STATIC;", {"5074 2:12"}},
        {"based", "DCL P POINTER;DCL B CHAR(*) BASED(P);", {"5074 3:13"}},
        {"defined", "DCL C CHAR(9);DCL D CHAR(*) DEFINED(C);", {"5074 3:13"}},
        {"external", "DCL X(*) FIXED BIN EXTERNAL;", {"5074 2:8"}},
        {"member of an automatic structure", "DCL 1 S, 2 N FIXED BIN, 2 V CHAR(*);", {"5074 2:35"}},
        {"in a begin block", "BEGIN;DCL L(2, *) FIXED BIN;END;", {"5074 3:11"}},
        {"local of a procedure", "Q: PROC(A);DCL A FIXED BIN;DCL B CHAR(*);END Q;", {"5074 4:13"}},
        {"parameters", "Q: PROC(S, A);DCL S CHAR(*) VARYING, A(*) FIXED BIN;END Q;", {}},
        {"parameter of a later entry", "Q: PROC;DCL B CHAR(*);E: ENTRY(B);END Q;", {}},
        {"member of a parameter", "Q: PROC(S);DCL 1 S, 2 V CHAR(*), 2 W(*) BIT(1);END Q;", {}},
        {"controlled", "DCL C(*) CHAR(*) CONTROLLED;", {}},
        {"entry descriptors", "DCL E ENTRY(CHAR(*), (*) FIXED BIN) RETURNS(CHAR(*) VARYING);", {}},
        {"entry variable", "DCL EV ENTRY(CHAR(*)) VARIABLE;", {}},
        {"INITIAL items", "DCL I(3) FIXED BIN INIT(1, *, 3);", {}},
        {"named constant", "DCL K CHAR(*) VALUE('ABC');", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Resolve(row.body);
        // Compares the recorded texts instead of Numbers, since the position is part of the rule.
        EXPECT_EQ(messages, row.messages);
    }
}

// A and B are found among the members of S and bind silently. C is no member, which gives 5083
// after the parser's own message.
TEST_F(NameResolution, AllocateBindsSubAllocationsToMembers) {
    Resolve("DCL P POINTER; DCL 1 S BASED(P), 2 A FIXED, 2 B FIXED; ALLOCATE 1 S, 2 A, 2 B, 2 C;");
    // C is declared implicitly by the parser (5822); it raises no storage
    // message of its own.
    EXPECT_EQ(Numbers(), std::vector<int>({5822, 5083}));
}

// Each entry point keeps its own parameter list: E takes only B, although its procedure takes A
// and B.
TEST_F(NameResolution, EntriesListTheirParameters) {
    Resolve("CALL Q(1, 2); Q: PROC(A, B); DCL (A, B) FIXED; E: ENTRY(B); END Q;");
    std::vector<std::string> lists;
    ForEachNode(program_, [&](CNode* node) {
        auto* procedure = NodeIf<CpliProcedure>(node);
        // A procedure without a list of entries has nothing to collect.
        if (!procedure || !procedure->SubEntries) return;
        for (NodeRefPEntry* e = procedure->SubEntries->First(); e; e = e->Next()) {
            auto* declare = NodeAs<CpliDeclare>(e->GetItem()->Get());
            auto* constructor = NodeAs<CpliEntryConstructor>(declare->GetTypeConstructor());
            // The name comes from the entry's declaration and the parameters from its constructor,
            // giving texts such as "Q: A B".
            std::string list = Utf8(declare->Repr) + ":";
            for (NodeRefPEntry* p = constructor->Parameters->First(); p; p = p->Next())
                list += " " + Utf8(NodeAs<CpliDeclare>(p->GetItem()->Get())->Repr);
            lists.push_back(list);
        }
    });
    // Sorted so that the comparison does not depend on the order in which the walk meets the
    // procedures.
    std::sort(lists.begin(), lists.end());
    // T is not in the body above: it is the procedure the fixture puts around it, and it has no
    // parameters.
    EXPECT_EQ(lists, std::vector<std::string>({"E: B", "Q: A B", "T:"}));
}

TEST_F(NameResolution, EndLabelsBindToTheirBlocks) {
    // The second label of a block may name a variable inside it: the END
    // still closes the block by that label.
    Resolve("CALL Q; Q: PROC; DCL V FIXED; END Q; R: BEGIN; END R; "
            "CALL P1; P1: P2: PROC; DCL P2 FIXED; P2 = 1; END P2; B1: B2: BEGIN; DCL B2 FIXED; END B2;");
    std::vector<std::string> ends;
    ForEachNode(program_, [&](CNode* node) {
        // An END without a label has nothing to bind and is left out.
        if (auto* end = NodeIf<CpliEnd>(node); end && end->Label.Get()) ends.push_back(Shape(end->Label.Get()));
    });
    std::sort(ends.begin(), ends.end());
    // P2 and B2 appear rather than P1 and B1, because an END binds to the label it was written
    // with, even when the block has another. T again belongs to the surrounding procedure.
    EXPECT_EQ(ends, std::vector<std::string>(
                        {"VarNode(B2)", "VarNode(P2)", "VarNode(Q)", "VarNode(R)", "VarNode(T)"}));
    EXPECT_TRUE(Numbers().empty());
}

TEST_F(NameResolution, LikeCopiesTheMembers) {
    Resolve("DCL 1 A(3), 2 X FIXED, 2 Y CHAR(2); DCL 1 B LIKE A; DCL Z FIXED; Z = B.X;");
    EXPECT_EQ(LastSource(), "Of(Var(X),Var(B))");
    EXPECT_TRUE(Numbers().empty());
    CpliDeclare* b = Declared("B");
    auto* constructor = NodeAs<CpliStructureConstructor>(b->GetTypeConstructor());
    // B was written without members, so the two fields counted here are the copies of X and Y.
    ASSERT_EQ(constructor->GetFields()->Count(), 2);
    // The copies are placed where LIKE names its structure, not where A declares its members.
    const FileCoordinate like = constructor->GetLike()->NodeStart();
    for (CSeqIterator it(constructor->GetFields()); it; ++it) {
        auto* member = NodeAs<CpliDeclare>(*it);
        // The copies belong to B. If they still pointed to A, qualifying them with B would fail.
        EXPECT_EQ(member->GetParent(), b);
        EXPECT_TRUE(member->GetAttribute(11));
        EXPECT_EQ(member->NodeStart(), like);
        // The end lies one column before the start, so a copied member covers no source text.
        EXPECT_EQ(member->NodeEnd().Column(), like.Column() - 1);
    }
    // B keeps the level it was declared with.
    EXPECT_EQ(b->LevelValue, 1u);
    EXPECT_FALSE(IsDimensioned(b, false));  // only the members are taken over

    // LIKE may not name a structure that is itself declared with LIKE, which gives 5075. A
    // structure that merely has such a member is accepted: T takes over M from S along with M's
    // own X, so T.M.X resolves through three levels. A structure that would contain itself raises
    // 9201, and in the cycle of A and C this happens twice.
    Check({
        {"LIKE of a scalar", "DCL S FIXED; DCL 1 B LIKE S;", "", {5071}},
        {"LIKE of LIKE", "DCL 1 A, 2 X FIXED; DCL 1 C LIKE B; DCL 1 B LIKE A;", "", {5075}},
        {"LIKE of the enclosing structure", "DCL 1 A, 2 X FIXED, 2 B LIKE A;", "", {9201}},
        {"LIKE cycle through members", "DCL 1 A, 2 X FIXED, 2 B LIKE C; DCL 1 C, 2 Y FIXED, 2 D LIKE A;", "",
         {9201, 9201}},
        {"nested LIKE", "DCL 1 A, 2 X FIXED; DCL 1 S, 2 M LIKE A; DCL 1 T LIKE S; DCL Z FIXED; Z = T.M.X;",
         "Of(Var(X),Of(Var(M),Var(T)))", {}},
    });
}

// State of one program must not leak into the next: the indexes are keyed by
// block, and a new program's blocks may take the addresses of freed ones.
TEST_F(NameResolution, EachProgramStartsAfresh) {
    // The two bodies alternate because X is a structure member in one and a scalar in the other,
    // so an index entry surviving from the previous program would point to the wrong kind of
    // declaration. Several rounds give freed addresses a chance to be used again.
    for (int i = 0; i < 3; ++i) {
        Resolve("DCL 1 S, 2 X FIXED; DCL Y FIXED; Y = X;");
        EXPECT_EQ(LastSource(), "Var(X)");
        Resolve("DCL (X, Y) FIXED; Y = X;");
        EXPECT_EQ(LastSource(), "Var(X)");
        EXPECT_TRUE(Numbers().empty());
    }
}

// Every reference of the sample application is bound: no name is left as
// written, every variable has its declaration, builtins are builtin calls.
TEST_F(NameResolution, TheSamplesAreFullyResolved) {
    for (const char* sample : {"ORDERS.pli", "PAYROLL.pli", "ROUTES.pli"}) {
        SCOPED_TRACE(sample);
        const auto samples = std::filesystem::path(ZIVO_FIXTURES_DIR) / "../../samples";
        // Overwriting is needed because the project directory is kept between samples and the
        // shared folder is copied again for each one.
        std::filesystem::copy_file(samples / sample, project_ / sample,
                                   std::filesystem::copy_options::overwrite_existing);
        // Shared members live in the default include directory.
        std::filesystem::copy(samples / "VAZ", project_ / "VAZ",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        ParseFile(sample);
        // Leaves the test if the parse gave no program, since the walk below needs one.
        ASSERT_NE(program_, nullptr);
        // Confirms that the pass was started at all, so that a failure below can be put down to
        // name resolution.
        EXPECT_NE(output.find("Starting Identification"), std::string::npos);
        int vars = 0;
        ForEachNode(program_, [&](CNode* node) {
            // The text after the shift operator is evaluated only when the expectation fails, so
            // the cast to an identifier happens only for a node that is one.
            EXPECT_FALSE(NodeIf<CpliIdentifier>(node)) << Utf8(NodeAs<CpliIdentifier>(node)->Repr);
            EXPECT_FALSE(NodeIf<CpliCallOrSlice>(node));
            EXPECT_FALSE(NodeIf<CpliRoughOf>(node));
            EXPECT_FALSE(NodeIf<CpliIdentNode>(node));
            if (auto* var = NodeIf<CpliVar>(node)) {
                ++vars;
                EXPECT_NE(var->GetDeclare(), nullptr);
            }
        });
        // Guards against an empty success: a nearly empty tree would meet every expectation inside
        // the walk.
        EXPECT_GT(vars, 10);
    }
}

}  // namespace
