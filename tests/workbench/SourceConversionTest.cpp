// EBCDIC code pages (the shipped tables against ICU, round trips, the
// record and shift-byte rules), the encoding settings of the options, the
// line processing and the converted copy of a registered source.
#include "WorkbenchSupport.h"

#include "services/registration/CodePage.h"
#include "services/registration/EncodingSettings.h"
#include "services/registration/Locales.h"
#include "services/registration/Registration.h"

#include <unicode/ucnv.h>

namespace workbench_test {
namespace {

// Deleter for std::unique_ptr, so a failed ASSERT that leaves a test early still closes the
// converter.
struct IcuCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// ICU's conversion of the bytes when it gives exactly one code unit, else 0.
char16_t IcuUnit(UConverter* converter, const std::string& bytes) {
    // ICU functions do nothing when handed a status that already holds a failure, so each call
    // starts with a fresh one.
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    UChar out[4];
    const int32_t n = ucnv_toUChars(converter, out, 4, bytes.data(), int32_t(bytes.size()), &status);
    // A byte that ICU maps to U+0000 gives 0 just like a failed one. The single-byte comparison
    // allows for that, because SBCStoUnicode gives U+0000 for an unmapped byte too.
    return U_SUCCESS(status) && n == 1 ? char16_t(out[0]) : 0;
}

std::string IcuFromUnicode(const char* converterName, const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, IcuCloser> converter(ucnv_open(converterName, &status));
    // Four bytes per code unit cover a lone double-byte character of a mixed page: shift-out, two
    // bytes, shift-in.
    std::string out(text.size() * 4 + 8, '\0');
    const int32_t n = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
    // A negative count is raised to 0 first, since the cast would turn it into a huge size.
    out.resize(std::size_t(std::max(n, 0)));
    return out;
}

// Compares each shipped table with its ICU converter, first the single bytes, then for a mixed
// page all 65536 pairs, and last sends the table through a file.
TEST(CodePageTest, ShippedTablesAgreeWithIcu) {
    ASSERT_FALSE(BuiltInCodePages().empty());
    for (const BuiltInCodePage& page : BuiltInCodePages()) {
        SCOPED_TRACE(page.fileName);
        CCSID table;
        ASSERT_NO_THROW(table.Load(page.fileName, page.ccsid));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, IcuCloser> icu(ucnv_open(page.converter, &status));
        ASSERT_TRUE(U_SUCCESS(status));
        // By default ICU replaces an unmapped sequence with U+FFFD and reports success. The stop
        // callback makes it an error, which IcuUnit returns as 0.
        ucnv_setToUCallBack(icu.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        const bool mixed = ucnv_getType(icu.get()) == UCNV_EBCDIC_STATEFUL;
        int mismatches = 0;
        for (int b = 0; b < 256; ++b) {
            // In a mixed page 0x0E and 0x0F switch the mode and ICU writes no character for them,
            // so there is nothing to compare.
            if (mixed && (b == 0x0E || b == 0x0F)) continue;
            // Counts each mismatch but reports just the first of a page; the pair loop below
            // shares the counter.
            if (table.SBCStoUnicode(uint8_t(b)) != IcuUnit(icu.get(), std::string(1, char(b))) && mismatches++ == 0)
                ADD_FAILURE() << "byte " << b;
        }
        for (int first = 0; mixed && first < 256; ++first) {
            bool any = false;
            for (int second = 0; second < 256; ++second) {
                // The shift-out and shift-in around the pair make ICU read it as one double-byte
                // character.
                const char16_t unit = IcuUnit(icu.get(), std::string{char(0x0E), char(first), char(second), char(0x0F)});
                any = any || unit != 0;
                // An unmapped pair is U+FFFD in the table, unlike an unmapped single byte, so the
                // 0 from IcuUnit is translated before the comparison.
                if (table.DBCStoUnicode(uint8_t(first), uint8_t(second)) != (unit ? unit : u'\uFFFD') && mismatches++ == 0)
                    ADD_FAILURE() << "pair " << first << " " << second;
            }
            // A byte counts as a lead byte exactly when at least one pair beginning with it is
            // mapped; a byte without pairs must not be flagged.
            EXPECT_EQ(table.isDBCS(uint8_t(first)), any) << first;
        }
        EXPECT_EQ(mismatches, 0);
        // A table written and read back is the same table.
        CCSID copy;
        const fs::path file = MakeTempFolder("zvcp") / page.fileName;
        table.Save(file.string());
        copy.Load(file.string(), page.ccsid);
        EXPECT_EQ(copy.TableImage(), table.TableImage());
        fs::remove_all(file.parent_path());
    }
}

TEST(CodePageTest, TextRoundTripsThroughEbcdicRecords) {
    struct Case {
        const char* table;
        const char* icu;
        int32_t locale;  // the registered locale whose double-byte characters stay whole
        std::u16string line;
    };
    const std::vector<Case> cases = {
        {"cp037.tbl", "ibm-37", 1033, u" DCL A CHAR(10) INIT('Zürich ¢ $#@ ¬|');"},
        {"cp273.tbl", "ibm-273", 1031, u" PUT LIST('Grüße, [Ä] {Ö} §');"},
        {"cp500.tbl", "ibm-500", 1033, u" X = '!\"[]^';"},
        {"cp1047.tbl", "ibm-1047", 1033, u" IF A ^= B THEN DO; [] END;"},
        {"cp939.tbl", "ibm-939", 1041, u" DCL K CHAR(8) INIT('漢字ＡＢ abc');"},
        {"cp933.tbl", "ibm-933", 1042, u" /* 한국어 */ X = 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        CCSID table;
        table.Load(c.table, 0);
        // Has to be set before the text is read back: with a single-byte ANSI code page a
        // double-byte pair would come back as two characters.
        table.SetAnsiCodePage(AnsiCodePage::OfLocale(c.locale));
        // The same line twice shows that the second record starts afresh, with nothing carried
        // over from the first.
        const std::u16string text = c.line + u"\n" + c.line + u"\n";
        const std::string bytes = table.ToEBCDIC(text);
        ASSERT_EQ(bytes.size(), 2 * CCSID::kRecordLength);
        // The same bytes as ICU writes for the padded record.
        std::u16string padded = c.line;
        const std::string icu = IcuFromUnicode(c.icu, c.line);
        EXPECT_EQ(bytes.substr(0, icu.size()), icu);
        std::u16string back = table.ToUnicode(bytes, RemoveAll);
        std::u16string expected = c.line;
        // Each record comes back padded to 80 bytes, shift bytes removed.
        const std::size_t record = back.find(u"\r\n");
        // The break is searched for because 80 bytes can be fewer than 80 characters: in the cp939
        // line the four double-byte characters take eight bytes plus two shift bytes, so the
        // record comes back as 74 characters.
        ASSERT_NE(record, std::u16string::npos);
        std::u16string first = back.substr(0, record);
        while (!first.empty() && first.back() == u' ') first.pop_back();
        EXPECT_TRUE(first == expected);
        EXPECT_EQ(back.substr(record + 2, record), back.substr(0, record));
    }
}

// A small table with one double-byte character, made from a mapping text.
CCSID SmallTable() {
    CCSID table;
    // The commented line, the precision 2 line and the one after END CHARMAP leave 0xC2 and 0xC3
    // unmapped, which MappingTextsAndTableFiles checks. The shift bytes are mapped to U+000E and
    // U+000F, so a kept one shows in the text; the quote and G serve the literal cases.
    table.ImportText("# a comment before the section\n"
                     "CHARMAP\n"
                     "<U0041> \\xC1 |0\n"
                     "<U0047> \\xC7 |0\n"
                     "<U0027> \\x7D |0\n"
                     "<U0020> \\x40 |0\n"
                     "<U000E> \\x0E |0\n"
                     "<U000F> \\x0F |0\n"
                     "<U3042> \\x44\\x81 |0\n"
                     "#<U0042> \\xC2 |0\n"
                     "<U0042> \\xC2 |2\n"
                     "END CHARMAP\n"
                     "<U0043> \\xC3 |0\n",
                     "small.ucm", 0);
    return table;
}

TEST(CodePageTest, RecordsShiftBytesAndLiterals) {
    CCSID table = SmallTable();
    auto japanese = AnsiCodePage::OfLocale(1041);
    table.SetAnsiCodePage(japanese);
    const std::string so = "\x0E", si = "\x0F", pair = "\x44\x81";
    struct Case {
        std::string bytes;
        SOSIKeepType keep;
        std::u16string text;
    };
    // A line break stands between records, not after the last: 160 bytes give 162 characters. In
    // the 82-byte case 79 letters and the shift-out fill the first record, so the pair falls into
    // the second, which starts in single-byte mode where both its bytes are unmapped. Texts
    // containing U+0000 carry an explicit length, as they would otherwise end at the first zero.
    const std::vector<Case> cases = {
        {"", KeepAll, u""},
        {std::string(80, '\xC1') + std::string(80, '\xC1'), KeepAll, std::u16string(80, u'A') + u"\r\n" + std::u16string(80, u'A')},
        {"\xC1" + so + pair + si + "\xC1", KeepAll, u"A\u000E\u3042\u000FA"},
        {"\xC1" + so + pair + si + "\xC1", RemoveAll, u"A\u3042A"},
        {"\xC1" + so + pair + si + "\xC1", ReplaceAll, u"A \u3042 A"},
        // Kept inside '...', dropped inside G'...' and outside literals.
        {"\x7D" + so + pair + si + "\x7D" + so + pair + si, KeepInLiterals, u"'\u000E\u3042\u000F'\u3042"},
        {"\xC7\x7D" + so + pair + si + "\x7D", KeepInLiterals, u"G'\u3042'"},
        // Double-byte mode ends with its record, and at the buffer's last byte.
        {std::string(79, '\xC1') + so + pair, KeepAll, std::u16string(79, u'A') + std::u16string(u"\u000E\r\n\0\0", 5)},
        {"\xC1" + so + "\x44", KeepAll, std::u16string(u"A\u000E\0", 3)},
        // An unmapped byte is U+0000.
        {"\xFF", KeepAll, std::u16string(1, u'\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_TRUE(table.ToUnicode(c.bytes, c.keep) == c.text);
    }
    // In a single-byte ANSI code page a pair is written as its two bytes' characters.
    table.SetAnsiCodePage(AnsiCodePage::OfLocale(1033));
    // SmallTable has no single-byte entry for 0x44 or 0x81, so both characters are U+0000.
    EXPECT_TRUE(table.ToUnicode(so + pair + si, RemoveAll) == std::u16string(u"\0\0", 2));
}

TEST(CodePageTest, MappingTextsAndTableFiles) {
    CCSID table = SmallTable();
    EXPECT_EQ(table.SBCStoUnicode(0xC2), 0);  // precision 2 and comments change nothing
    EXPECT_EQ(table.SBCStoUnicode(0xC3), 0);  // after the section's end
    EXPECT_EQ(table.DBCStoUnicode(0x44, 0x82), u'\uFFFD');
    // After an import: characters without a code give 0x00, U+FFFD gives 0x3F.
    EXPECT_EQ(table.ToEBCDIC(u"A\u3042Z\uFFFD"), std::string("\xC1\x0E\x44\x81\x0F\x00\x3F", 7));
    // The first line for an entry wins, precision 3 wins bytes to text, 1 text to bytes.
    CCSID precise;
    precise.ImportText("CHARMAP\n<U0041> \\xC1 |0\n<U0061> \\xC1 |0\n<U0042> \\xC2 |3\n<U0062> \\xC2 |3\n"
                       "<U0043> \\xC3 |0\n<U0043> \\xC4 |1\n",
                       "p", 0);
    EXPECT_EQ(precise.SBCStoUnicode(0xC1), u'A');
    // Both lines for 0xC2 have precision 3, and there the later one replaces the earlier.
    EXPECT_EQ(precise.SBCStoUnicode(0xC2), u'b');
    // The precision 1 line gives U+0043 the code 0xC4 although the line for 0xC3 came first.
    EXPECT_EQ(precise.ToEBCDIC(u"C"), "\xC4");
    // A code point beyond U+FFFF (ICU's tables write five digits) has no 16-bit entry: its line is
    // skipped and named, the rest of the section is read.
    CCSID wide;
    // The skipped line must not occupy 0xC1: the next line, with its code point in five digits,
    // still gets that byte.
    wide.ImportText("CHARMAP\n<U1D400> \\xC1 |0\n<U00041> \\xC1 |0\n<U0042> \\xC2 |0\n", "wide.ucm", 0);
    EXPECT_EQ(wide.SBCStoUnicode(0xC1), u'A');
    EXPECT_EQ(wide.SBCStoUnicode(0xC2), u'B');
    EXPECT_EQ(wide.SkippedLines(), std::vector<std::string>{"wide.ucm:2: U+1D400 lies beyond the 16-bit tables; the line is skipped"});
    precise.ImportText("CHARMAP\n<U0044> \\xC5 |0\n", "again", 0);
    EXPECT_TRUE(precise.SkippedLines().empty());
    // After a load: characters without a code give 0x6F.
    const fs::path folder = MakeTempFolder("zvcp");
    table.Save((folder / "small.tbl").string());
    CCSID loaded;
    loaded.Load((folder / "small.tbl").string(), 0);
    // Z has no code here and becomes 0x6F; 78 EBCDIC blanks (0x40) then fill the record to 80
    // bytes.
    EXPECT_EQ(loaded.ToEBCDIC(u"AZ\n"), "\xC1\x6F" + std::string(78, '\x40'));
    EXPECT_EQ(loaded.ToEBCDIC(u""), "");
    // Malformed input is refused with its place.
    const std::string image = table.TableImage();
    struct Bad {
        std::string file, message;
    };
    // Byte 68 is 0x44, the lead byte of the table's one pair, and 700 bytes end inside its row. A
    // file one byte short or one byte too long is refused as well.
    for (const Bad& bad : std::vector<Bad>{{image.substr(0, 700), "ends inside the row of byte 68"},
                                           {image.substr(0, image.size() - 1), "ends before the flag of byte 255"},
                                           {image + "x", "1 bytes after the table"}}) {
        WriteFile(folder / "bad.tbl", bad.file);
        try {
            CCSID reader;
            reader.Load((folder / "bad.tbl").string(), 0);
            ADD_FAILURE() << "accepted: " << bad.message;
        } catch (const CodePageError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        }
    }
    // Refused in turn: a line without a precision, a digit that is not hexadecimal, a code point
    // of seven digits, a comment that does not start in the first column, and an empty line inside
    // the section.
    for (const char* text : {"CHARMAP\n<U0041> \\xC1\n", "CHARMAP\n<U00G1> \\xC1 |0\n", "CHARMAP\n<U1234567> \\xC1 |0\n", "CHARMAP\n  # indented\n",
                             "CHARMAP\n\n"}) {
        CCSID reader;
        EXPECT_THROW(reader.ImportText(text, "bad.ucm", 0), CodePageError) << text;
    }
    CCSID missing;
    EXPECT_THROW(missing.Load((folder / "none.tbl").string(), 0), CodePageError);
    fs::remove_all(folder);
}

// Encoding settings and conversions over a fresh workspace.
class EncodingTest : public WorkspaceTest {
protected:
    OptionsDocument& Options() { return *frontEnd.WorkspaceOptions(); }
    // A value of the workspace options, or of the global options' encodings.
    void SetValue(const std::string& xpath, const std::string& value) {
        // The workspace options are searched before the global ones. When neither has the xpath,
        // the ASSERT leaves this helper only, and the calling test goes on.
        pugi::xml_node node = Options().Select(xpath);
        if (!node) node = frontEnd.GlobalOptions().Select(xpath);
        ASSERT_TRUE(node) << xpath;
        // Changes the loaded document in memory. pugixml ignores the assignment when the node has
        // no VALUE attribute.
        node.attribute("VALUE") = value.c_str();
    }
    void UseEncoding(const std::string& legacy, const std::string& encoding) {
        SetValue(option_queries::kLegacySourcesEncoding, legacy);
        SetValue(option_queries::kObjectComputerEncoding, encoding);
    }
    std::vector<char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
    std::string Text(const std::vector<char>& bytes) { return {bytes.begin(), bytes.end()}; }
};

TEST_F(EncodingTest, SettingsFollowTheOptions) {
    EncodingSettings plain = LoadEncodingSettings(frontEnd, "VAZ");
    EXPECT_FALSE(plain.ChangeNeeded());
    EXPECT_FALSE(plain.IsEBCDIC);
    EXPECT_FALSE(plain.RestoreSOSI);  // the shift bytes are retained

    UseEncoding("EBCDIC", "EBCDIC Japanese Latin (CCSID 939)");
    const EncodingSettings ebcdic = LoadEncodingSettings(frontEnd, "VAZ");
    EXPECT_TRUE(ebcdic.IsEBCDIC);
    EXPECT_EQ(ebcdic.EncodingTable, "cp939.tbl");
    EXPECT_EQ(ebcdic.SourceLocale, 0);
    EXPECT_TRUE(ebcdic.SourceIsDBCS);
    EXPECT_TRUE(ebcdic.DBCSHandling);
    EXPECT_FALSE(ebcdic.RestoreSOSI);
    // 0x88 lies in the Shift-JIS lead byte range 0x81 to 0x9F, while 'A' (0x41) does not.
    EXPECT_TRUE(ebcdic.IsLeadByte(0x88));
    EXPECT_FALSE(ebcdic.IsLeadByte('A'));

    // "ebcdic" in lower case is not EBCDIC.
    UseEncoding("ebcdic", "Western European");
    EXPECT_FALSE(LoadEncodingSettings(frontEnd, "VAZ").IsEBCDIC);

    struct Bad {
        const char* what;
        std::function<void()> change;
        std::string message;
    };
    // The changes pile up, so the order of the cases matters. In the third case the registered
    // locale is still 9999, yet the message is about 'x': the source locale is parsed before the
    // registered one is looked up. The unknown encoding of the last case is reported before
    // either.
    const std::vector<Bad> bad = {
        {"a type missing from the Registration page", [] {}, "Incorrect Registration page in the Workspace Options set"},
        {"an unknown locale", [&] { SetValue("//CASE[@NAME='Western European']/TEXT[@NAME='RegisteredLocale']", "9999"); },
         "Wrong encoding workspace option. Required registration locale 9999 is not supported"},
        {"a locale that is no number", [&] { SetValue("//CASE[@NAME='Western European']/TEXT[@NAME='SourceLocale']", "x"); },
         "is not a locale number: 'x'"},
        {"an encoding the list lacks", [&] { SetValue(option_queries::kObjectComputerEncoding, "Martian"); },
         "The encoding 'Martian' is not in the list of encodings"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        b.change();
        try {
            // Only the first description contains "type", and that picks the unknown type;
            // rewording a description can change what its case tests.
            LoadEncodingSettings(frontEnd, std::string(b.what).find("type") != std::string::npos ? "NOSUCH" : "VAZ");
            ADD_FAILURE() << "loaded";
        } catch (const RegistrationError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(EncodingTest, LinesAreProcessedByTheSettings) {
    EncodingSettings settings;
    struct Case {
        const char* what;
        std::function<void(EncodingSettings&)> set;
        bool tabs;
        std::string in, out;
    };
    const std::string numbered = std::string(72, 'x') + "00010000";
    // Lead numbers are blanked, not cut, so the code keeps its columns. Removing trailing numbers
    // cuts after column 72, trims trailing blanks and writes CR LF. An expanded tab runs to the
    // next multiple of 8: after "abc" it becomes five blanks. A kept tab still counts as its full
    // width: 8 columns and 64 letters make 72, so "zz" is dropped although the line has just 67
    // characters.
    const std::vector<Case> cases = {
        {"nothing", [](EncodingSettings&) {}, false, "a\tb \r\n", "a\tb \r\n"},
        {"lead numbers", [](EncodingSettings& s) { s.RemoveLeadNumeration = true; }, false, "000100 X = 1;\n",
         "       X = 1;\n"},
        {"trailing numbers", [](EncodingSettings& s) { s.RemoveNumeration = true; }, false, numbered + "\r\n" + "ab  \n",
         std::string(72, 'x') + "\r\nab\r\n"},
        {"tabs expanded", [](EncodingSettings&) {}, true, "abc\td\n", "abc     d\n"},
        {"tabs kept, columns counted", [](EncodingSettings& s) { s.RemoveNumeration = true; }, false,
         "\t" + std::string(64, 'y') + "zz\n", "\t" + std::string(64, 'y') + "\r\n"},
        {"empty", [](EncodingSettings&) {}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncodingSettings s;
        c.set(s);
        EXPECT_EQ(Text(RegistrationService::ProcessLines(Bytes(c.in), s, c.tabs, false)), c.out);
    }
    // Shift bytes around a double-byte run (Shift-JIS lead bytes).
    EncodingSettings dbcs;
    dbcs.SourceIsDBCS = true;
    dbcs.RegisteredPage = AnsiCodePage::OfLocale(1041);
    const std::string kanji = "\x8A\xBF\x8E\x9A";
    // With the shift bytes gone from the source they are inserted, and the line grows from six
    // bytes to eight.
    dbcs.SOSIRemoved = true;
    EXPECT_EQ(Text(RegistrationService::ProcessLines(Bytes("A" + kanji + "B"), dbcs, false, true)),
              "A\x0E" + kanji + "\x0F" "B");
    // A double-byte run that reaches the end of the text gets no closing shift-in.
    EXPECT_EQ(Text(RegistrationService::ProcessLines(Bytes("A" + kanji), dbcs, false, true)), "A\x0E" + kanji);
    dbcs.SOSIRemoved = false;  // blanks where the shift bytes were become shift bytes
    // The blanks are replaced one for one, so the line keeps its eight bytes and its columns.
    EXPECT_EQ(Text(RegistrationService::ProcessLines(Bytes("A " + kanji + " B"), dbcs, false, true)),
              "A\x0E" + kanji + "\x0F" "B");
}

TEST_F(EncodingTest, AnEbcdicSourceIsStoredAsTextOfTheRegisteredCodePage) {
    UseEncoding("EBCDIC", "EBCDIC US and Canada (CCSID 37)");
    CCSID cp037;
    cp037.Load("cp037.tbl", 37);
    const std::string records = cp037.ToEBCDIC(u" MAIN: PROC OPTIONS(MAIN);\n  PUT LIST('Zürich ¢');\n END MAIN;\n");
    WriteFile(root / "MAIN.pli", records);
    RegistrationService service;
    ASSERT_EQ(service.RegisterEx(frontEnd, "VAZ", "MAIN.pli", (root / "MAIN.pli").string(), true), rOK);
    const std::string copy = ReadFile(workspace / "Sources/VAZ/MAIN.pli");
    // Pads to the 80 bytes of a record. The line must not be longer, as the unsigned subtraction
    // would wrap around.
    const auto record = [](std::string line) { return line + std::string(80 - line.size(), ' '); };
    // Records become lines of the registered code page (windows-1252 here).
    EXPECT_EQ(copy, record(" MAIN: PROC OPTIONS(MAIN);") + "\r\n" + record("  PUT LIST('Z\xFCrich \xA2');") + "\r\n" +
                        record(" END MAIN;"));
    EXPECT_EQ(Text(service.ReadSource(frontEnd, "VAZ", (root / "MAIN.pli").string())), copy);
    // Without the conversion (a plain registration) the bytes are copied as they are.
    RegistrationService plain;
    ASSERT_EQ(plain.RegisterEx(frontEnd, "VAZ", "RAW.pli", (root / "MAIN.pli").string(), false), rOK);
    EXPECT_EQ(ReadFile(workspace / "Sources/VAZ/RAW.pli"), records);
    // A table name that leads elsewhere is refused.
    SetValue("//CASE[@NAME='EBCDIC US and Canada (CCSID 37)']/TEXT[@NAME='EncodingTable']", "../../etc/passwd");
    EXPECT_THROW(service.ReadSource(frontEnd, "VAZ", (root / "MAIN.pli").string()), RegistrationError);
}

TEST_F(EncodingTest, PlainSourcesAreCopiedOrConvertedBetweenLocales) {
    WriteFile(root / "A.pli", "A\tB\n");
    RegistrationService service;
    EXPECT_EQ(Text(service.ReadSource(frontEnd, "VAZ", (root / "A.pli").string())), "A\tB\n");
    service.CopySource(frontEnd, "VAZ", (root / "A.pli").string(), (root / "copy.pli").string());
    EXPECT_EQ(ReadFile(root / "copy.pli"), "A\tB\n");
    SetValue(option_queries::kExpandTabs, "true");
    service.CopySource(frontEnd, "VAZ", (root / "A.pli").string(), (root / "copy.pli").string());  // replaced
    // The tab after A fills columns 2 to 8, seven blanks.
    EXPECT_EQ(ReadFile(root / "copy.pli"), "A       B\n");
    // A Russian source (windows-1251) registered in a Western European workspace.
    SetValue(option_queries::kExpandTabs, "false");
    SetValue("//CASE[@NAME='Western European']/TEXT[@NAME='SourceLocale']", "1049");
    WriteFile(root / "R.pli", "/* \xC0\xE1 */\n");
    // The two Cyrillic letters do not exist in windows-1252, so each becomes one question mark
    // instead of a wrong Latin letter.
    EXPECT_EQ(Text(service.ReadSource(frontEnd, "VAZ", (root / "R.pli").string())), "/* ?? */\n");
    SetValue("//CASE[@NAME='Western European']/TEXT[@NAME='RegisteredLocale']", "1049");
    // With the same locale on both sides the bytes come through unchanged.
    EXPECT_EQ(Text(service.ReadSource(frontEnd, "VAZ", (root / "R.pli").string())), "/* \xC0\xE1 */\n");
    EXPECT_THROW(service.CopySource(frontEnd, "VAZ", (root / "none.pli").string(), (root / "c.pli").string()),
                 RegistrationError);
}

}  // namespace
}  // namespace workbench_test
