// The PSB reader, the PSB folder's names and the DL/I calls' ports.
#include "imslib/IMSCalls.h"
#include "imslib/Psb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Assembler layout: column 72 marks a continuation, the text goes on in 16.
std::string Line(const std::string& text, char continued = ' ') {
    // The resize pads short text and cuts long text to 71 characters, so a continuation mark added
    // after it always lands in column 72. Text longer than that would silently lose its tail.
    std::string line = text;
    line.resize(71, ' ');
    if (continued != ' ') line += continued;
    return line + "\n";
}

// Joins the PCBs in order as NAME=DBD, leaving out the equals sign when there is no DBD, so one
// string comparison checks count, order, names and databases together.
std::string Names(const ims::Psb& psb) {
    std::string names;
    for (const ims::Pcb& pcb : psb.pcbs)
        names += (names.empty() ? "" : " ") + pcb.name + (pcb.dbd.empty() ? "" : "=" + pcb.dbd);
    return names;
}

// Renders each problem as line:column text, one per row. An empty result means that nothing was
// reported.
std::string Problems(const std::vector<ims::PsbProblem>& problems) {
    std::string text;
    for (const ims::PsbProblem& p : problems)
        text += std::to_string(p.line) + ":" + std::to_string(p.column) + " " + p.text + "\n";
    return text;
}

TEST(PsbReader, PcbsInPsbOrderWithTheirNames) {
    // The operands of CUSTPCB go on in column 16 of the next card, and the blank after SB=COND
    // ends them, so the remark is not parsed. The two SENSEG statements give their name once by
    // keyword and once by position.
    const std::string text = "* customer enquiry\n" + Line("         PCB   TYPE=TP,NAME=PRINTER") +
                             Line("CUSTPCB  PCB   TYPE=DB,DBDNAME=CUSTDB,PROCOPT=G,KEYLEN=20,", 'X') +
                             Line("               SB=COND                 remarks after the operands") +
                             Line("         SENSEG NAME=CUSTOMER,PARENT=0") + Line("         SENSEG ORDER,CUSTOMER") +
                             Line("         PCB   TYPE=DB,DBDNAME=PARTDB,", 'X') + Line("               PCBNAME=PARTS") +
                             Line("         PCB   TYPE=GSAM,DBDNAME=LOGDB") +
                             Line("         PSBGEN LANG=PL/I,PSBNAME=CUSTPSB,CMPAT=YES") + Line("         END");
    std::vector<ims::PsbProblem> problems;
    const ims::Psb psb = ims::ReadPsb(text, "FILENAME", problems);
    EXPECT_EQ(Problems(problems), "");
    // The name in PSBGEN wins over the name passed in, here FILENAME.
    EXPECT_EQ(psb.name, "CUSTPSB");
    // CMPAT=YES puts the I/O PCB first; unnamed PCBs are numbered by position.
    EXPECT_EQ(Names(psb), "IOPCB PCB1 CUSTPCB=CUSTDB PARTS=PARTDB PCB4=LOGDB");
    ASSERT_EQ(psb.pcbs.size(), 5u);
    // NAME= on a TP PCB is its destination and does not name the PCB, which is why this one is
    // listed as PCB1. The I/O PCB stands at index 0 and takes no number, so the fourth PCB
    // statement is PCB4.
    EXPECT_EQ(psb.pcbs[1].destination, "PRINTER");
    EXPECT_EQ(psb.pcbs[2].segments, (std::vector<std::string>{"CUSTOMER", "ORDER"}));
    EXPECT_EQ(psb.pcbs[2].line, 3);
}

TEST(PsbReader, MalformedStatementsAreReportedAndLeftOut) {
    // Nine leading blanks put the operation in column 10, where most problems are placed. A
    // statement in error is dropped and takes no number: after the badly continued PCB for A, the
    // PCB for B is still PCB1. A repeated name is different, as both PCBs are kept and only the
    // second is reported. A dropped PSBGEN also brings the problem of a missing one.
    const struct {
        const char* what;
        std::string text;
        const char* pcbs;
        const char* problems;
    } cases[] = {
        {"no TYPE", Line("         PCB   DBDNAME=A") + Line("         PSBGEN PSBNAME=P"), "",
         "1:10 a PCB needs TYPE=TP, TYPE=DB or TYPE=GSAM\n"},
        {"a database PCB without DBD", Line("         PCB   TYPE=DB,PROCOPT=A") + Line("         PSBGEN PSBNAME=P"), "",
         "1:10 a database PCB needs DBDNAME\n"},
        {"a DBD that is no name", Line("         PCB   TYPE=DB,DBDNAME='A B'") + Line("         PSBGEN PSBNAME=P"), "",
         "1:10 DBDNAME is not a name: \"'A B'\"\n"},
        {"SENSEG without a database PCB", Line("         SENSEG NAME=S") + Line("         PSBGEN PSBNAME=P"), "",
         "1:10 SENSEG stands after a database PCB\n"},
        {"a continuation that starts too early",
         Line("         PCB   TYPE=DB,", 'X') + Line("   DBDNAME=A") + Line("         PCB   TYPE=DB,DBDNAME=B") +
             Line("         PSBGEN PSBNAME=P"),
         "PCB1=B", "2:4 a continued statement goes on in column 16\n"},
        {"a continuation past the end", Line("         PSBGEN PSBNAME=P,", 'X'), "",
         "1:72 the statement is continued past the end of the text\n1:1 the PSB has no PSBGEN statement\n"},
        {"an unknown statement", Line("         PCBX  TYPE=DB") + Line("         PSBGEN PSBNAME=P"), "",
         "1:10 unknown statement PCBX\n"},
        {"a PCB name given twice",
         Line("         PCB   TYPE=DB,DBDNAME=A,PCBNAME=X") + Line("         PCB   TYPE=DB,DBDNAME=B,PCBNAME=X") +
             Line("         PSBGEN PSBNAME=P"),
         "X=A X=B", "2:10 the PCB name X is given twice\n"},
        {"CMPAT neither YES nor NO", Line("         PSBGEN PSBNAME=P,CMPAT=MAYBE"), "", "1:10 CMPAT is YES or NO\n"},
        {"no PSBGEN", Line("         PCB   TYPE=DB,DBDNAME=A"), "PCB1=A", "1:1 the PSB has no PSBGEN statement\n"},
        {"text after END is not read", Line("         PSBGEN PSBNAME=P") + Line("         END") + "garbage\n", "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ims::PsbProblem> problems;
        const ims::Psb psb = ims::ReadPsb(c.text, "P", problems);
        EXPECT_EQ(Names(psb), c.pcbs);
        EXPECT_EQ(Problems(problems), c.problems);
    }
}

TEST(PsbReader, ArbitraryTextNeverCrashes) {
    // None of these texts holds a PSBGEN statement, so even the empty one has something to report,
    // and the loop can demand a problem for each.
    const std::string texts[] = {"", "\n\n", "X", std::string(200, 'X'), "         PCB   TYPE=(DB,'", "\r\n*\r\n",
                                 std::string(71, ' ') + "X", "A B C D E F G", "         PCB   ,,,,=,=,=(((("};
    for (const std::string& text : texts) {
        std::vector<ims::PsbProblem> problems;
        ims::ReadPsb(text, "P", problems);
        EXPECT_FALSE(problems.empty()) << text;
    }
}

TEST(PsbNames, OnlyMemberNamesNameAPsb) {
    for (const char* name : {"CUSTPSB", "P1", "A@#$", "psb_2", "X-Y"}) EXPECT_TRUE(ims::IsPsbName(name)) << name;
    // A name is refused for path separators, dots, blanks, emptiness or excessive length. A.psb
    // fails too, since callers give the bare member name and leave the extension to the catalog.
    for (const std::string& name :
         {std::string(), std::string(".."), std::string("../X"), std::string("A/B"), std::string("A\\B"),
          std::string("/etc/passwd"), std::string("A.psb"), std::string("A B"), std::string(65, 'A')})
        EXPECT_FALSE(ims::IsPsbName(name)) << name;
}

TEST(DliCalls, FunctionCodesGiveTheDirection) {
    // Codes match in either case and with or without trailing blanks, but a blank inside, as in G
    // U, makes the code unknown. A null direction stands for a code that moves no data or is not
    // known.
    const struct {
        const char* code;
        const char* direction;
    } codes[] = {{"GU  ", "IN"},  {"GN", "IN"},    {"GNP ", "IN"},  {"ghu", "IN"},   {"GHN ", "IN"}, {"GHNP", "IN"},
                 {"ISRT", "OUT"}, {"DLET", "OUT"}, {"REPL", "INOUT"}, {"CHKP", nullptr}, {"", nullptr}, {"G U", nullptr}};
    for (const auto& c : codes) {
        const char* direction = FunctionCodeDirection(c.code);
        // Null becomes the word none on both sides, so a missing direction is compared and printed
        // like the others.
        EXPECT_STREQ(direction ? direction : "none", c.direction ? c.direction : "none") << c.code;
    }
    // A call may have several possible codes, whose directions are merged: GU with ISRT gives
    // INOUT. Codes without a direction add nothing, so CHKP with DLET stays OUT and CHKP alone
    // gives an empty direction. With no codes at all the function is unknown, and INOUT covers
    // each possibility.
    const struct {
        std::vector<const char*> codes;
        const char* direction;
    } calls[] = {{{}, "INOUT"},           {{"GU  ", "GN  "}, "IN"}, {{"GU  ", "ISRT"}, "INOUT"},
                 {{"CHKP"}, ""},          {{"CHKP", "DLET"}, "OUT"}};
    for (const auto& c : calls) {
        std::vector<String> codes;
        for (const char* code : c.codes) codes.push_back(String(code));
        EXPECT_EQ(CallDirection(codes).ToConstChar(), c.direction);
    }
}

class PsbFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zivo-psb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "PSB");
        // Two PCBs without names, which become PCB1 and PCB2. BPSB below has no extension and APSB
        // has one, so both ways of finding a file are used.
        Write("PSB/APSB.psb", Line("         PCB   TYPE=DB,DBDNAME=ADB") + Line("         PCB   TYPE=DB,DBDNAME=A2DB") +
                                  Line("         PSBGEN PSBNAME=APSB"));
        Write("PSB/BPSB", Line("         PCB   TYPE=DB,DBDNAME=BDB,PCBNAME=B1") + Line("         PSBGEN PSBNAME=BPSB"));
        // This file lies beside the PSB folder, not in it. It is well formed, so a lookup that
        // followed ../SECRET would succeed and the test would notice.
        Write("SECRET.psb", Line("         PCB   TYPE=DB,DBDNAME=OUTSIDE") + Line("         PSBGEN PSBNAME=SECRET"));
        Write("PSB/BAD.psb", Line("         PCB   TYPE=XX") + Line("         PSBGEN PSBNAME=BAD"));
    }
    // Symbolic links are removed themselves, not their targets, so a link out of the folder does
    // no harm here. If SetUp failed early, root_ is empty and nothing is removed.
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next call. The directory must already exist.
    void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

    std::filesystem::path root_;
};

TEST_F(PsbFolderTest, ParametersTakeThePcbsOfEachPsbInListOrder) {
    PsbCatalog catalog(root_.string(), "PSB");
    // Record i collects the PCB at position i of each listed PSB. BPSB has one PCB and APSB two,
    // so the first record gets two values in list order, the second one and the third none.
    std::vector<IMSParamRecord> records(3);
    std::vector<PsbFault> faults;
    ASSERT_TRUE(GetParametersFromPSB(catalog, {"BPSB", "APSB"}, records, faults));
    EXPECT_TRUE(faults.empty());
    auto texts = [](const IMSParamRecord& r) {
        std::string joined;
        for (const String& v : r.values) joined += (joined.empty() ? "" : " ") + v.ToConstChar();
        return joined;
    };
    EXPECT_EQ(texts(records[0]), "BPSB.B1 APSB.PCB1");
    EXPECT_EQ(texts(records[1]), "APSB.PCB2");
    EXPECT_EQ(texts(records[2]), "");
    ASSERT_NE(catalog.FindPcb(String("APSB.PCB2")), nullptr);
    EXPECT_EQ(catalog.FindPcb(String("APSB.PCB2"))->dbd, "A2DB");
    // B1 exists only in BPSB; the lookup is by PSB and PCB together.
    EXPECT_EQ(catalog.FindPcb(String("APSB.B1")), nullptr);
}

TEST_F(PsbFolderTest, PathsAreRefusedAndFaultsNameTheirFile) {
    PsbCatalog catalog(root_.string(), "PSB");
    std::vector<IMSParamRecord> records(1);
    std::vector<PsbFault> faults;
    // The result is false because no name led to a PSB that could be read. The first three are
    // refused as names, while NONE is a proper name without a file.
    EXPECT_FALSE(GetParametersFromPSB(catalog, {"../SECRET", "/etc/passwd", "..", "NONE"}, records, faults));
    EXPECT_TRUE(records[0].values.empty());
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_EQ(faults[0].kind, PsbFault::Kind::RefusedName);
    EXPECT_EQ(faults[1].kind, PsbFault::Kind::RefusedName);
    EXPECT_EQ(faults[2].kind, PsbFault::Kind::RefusedName);
    EXPECT_EQ(faults[3].kind, PsbFault::Kind::NotFound);
    faults.clear();
    // Reading a PSB with problems still counts as success, so the faults must be looked at
    // separately from the result.
    EXPECT_TRUE(GetParametersFromPSB(catalog, {"BAD", "BAD"}, records, faults));
    ASSERT_EQ(faults.size(), 1u);  // read once
    EXPECT_EQ(faults[0].file, "PSB/BAD.psb");
    EXPECT_EQ(faults[0].where.line, 1);
}

// A PSB is read like a source: a symbolic link leading out of the project,
// a FIFO (never opened for a blocking read) and a directory are refused
// without reading a word of them; a link that stays inside is read.
TEST_F(PsbFolderTest, FilesThatMayNotBeReadAreRefusedUnread) {
    std::filesystem::create_symlink("/etc/passwd", root_ / "PSB/PASSWD");
    // The target is relative to the link's own directory, so it leads to PSB/APSB.psb.
    std::filesystem::create_symlink("APSB.psb", root_ / "PSB/ALIAS.psb");  // stays inside: read
    // Nothing ever writes to this pipe, so an ordinary open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((root_ / "PSB/PIPE.psb").c_str(), 0600), 0);
    std::filesystem::create_directories(root_ / "PSB/DIR.psb");
    PsbCatalog catalog(root_.string(), "PSB");
    std::vector<IMSParamRecord> records(1);
    std::vector<PsbFault> faults;
    EXPECT_TRUE(GetParametersFromPSB(catalog, {"PASSWD", "PIPE", "DIR", "ALIAS"}, records, faults));
    struct Expected {
        std::string file;
        InputFault why;
    };
    // Faults come in the order of the names asked for, and ALIAS adds none.
    const Expected expected[] = {{"PSB/PASSWD", InputFault::Outside},
                                 {"PSB/PIPE.psb", InputFault::NotRegular},
                                 {"PSB/DIR.psb", InputFault::NotRegular}};
    ASSERT_EQ(faults.size(), std::size(expected));
    for (std::size_t i = 0; i < faults.size(); ++i) {
        EXPECT_EQ(faults[i].kind, PsbFault::Kind::Refused) << i;
        EXPECT_EQ(faults[i].file, expected[i].file);
        EXPECT_EQ(faults[i].refused, expected[i].why) << expected[i].file;
    }
    ASSERT_EQ(records[0].values.size(), 1u);
    // The value carries the name from PSBGEN, APSB, and not the file name ALIAS. With only one
    // record, the second PCB has no place to go.
    EXPECT_EQ(std::string(records[0].values[0].ToConstChar()), "APSB.PCB1");
}

TEST(PsbReader, EveryRepeatedPcbNameIsReportedOnce) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += Line("P" + std::to_string(i % 20000) + " PCB TYPE=DB,DBDNAME=D");
    text += Line("         PSBGEN PSBNAME=BIG");
    std::vector<ims::PsbProblem> problems;
    const ims::Psb psb = ims::ReadPsb(text, "BIG", problems);
    EXPECT_EQ(psb.pcbs.size(), 40000u);
    ASSERT_EQ(problems.size(), 20000u);
    EXPECT_EQ(problems.front().line, 20001);
    EXPECT_EQ(problems.front().text, "the PCB name P0 is given twice");
}

TEST_F(PsbFolderTest, OnePortPerCallAndDbdWithTheDirectionOfItsFunctionCode) {
    PsbCatalog catalog(root_.string(), "PSB");
    std::vector<IMSParamRecord> parameters(1);
    std::vector<PsbFault> faults;
    // The parameters are not looked at again; the call is here so that the catalog holds both
    // PSBs.
    GetParametersFromPSB(catalog, {"APSB", "BPSB"}, parameters, faults);
    CNode* area = reinterpret_cast<CNode*>(0x10);  // never followed
    auto call = [&](std::vector<String> codes, std::vector<String> pcbs) {
        IMSCallRecord record;
        // The third parameter carries the possible function codes, the fourth the PCBs and the
        // fifth the data area, which becomes the port's one argument.
        record.parameters = {{}, {}, {nullptr, {}, false, std::move(codes)}, {nullptr, {}, true, std::move(pcbs)},
                             {area, {}, false, {}}};
        return record;
    };
    const std::vector<IMSCallRecord> calls = {
        call({String("GU  ")}, {String("APSB.PCB1")}),
        call({String("ISRT")}, {String("APSB.PCB1"), String("BPSB.B1"), String("APSB.PCB1")}),
        call({String("CHKP")}, {String("APSB.PCB1")}),
        call({}, {String(kUndefinedPort)}),
    };
    std::vector<CPort> ports;
    AnalyzeIMSCalls(catalog, String("PROG"), calls, ports);
    std::string text;
    for (const CPort& port : ports)
        text += port.qualifiedName.ToConstChar() + " " + port.direction.ToConstChar() + " " +
                std::to_string(port.arguments.size()) + "\n";
    // Ports are named after the DBD, not the PCB. The ISRT call lists APSB.PCB1 twice but gives
    // one port for ADB, while the GU call keeps its own. CHKP gives no port, and the undefined PCB
    // without a code gives an INOUT one.
    EXPECT_EQ(text, "PROG.ADB IN 1\nPROG.ADB OUT 1\nPROG.BDB OUT 1\nPROG.Zv_UNDEF INOUT 1\n");
}

}  // namespace
