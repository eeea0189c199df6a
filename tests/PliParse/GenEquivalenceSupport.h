#pragma once
// The oracle for meaning: a writer's output means what its source meant.
//
// A source that parses clean (no error) is written through a writer; the
// output must parse with no message the source did not give, and its plain
// regeneration must equal the plain regeneration of the source (the plain
// writer writes the model, free of layout, so equal plain texts mean equal
// programs). Written again, the output must come back as it is (fixpoint).
//
// Writers: the layout-keeping one (regenerate's default), the macro-keeping
// one (also what `regenerate --multi-file` runs when the macro text is
// kept), the plain one, the multi-file one (`regenerate --multi-file`, what
// the workbench's Regenerate runs) and the include-keeping one
// (PreserveLegacyIncludes). Each output is written into a folder of its own,
// under the source's name, the members beside it. The writers that keep the
// layout must also give the source back byte for byte (the header off).
#include "GenKnownDifferences.h"
#include "ParseTestSupport.h"

#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/GenConfigured.h"
#include "VAZ/Generation/GenExport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

enum class GenWriter { Layout, Macro, Plain, MultiFile, KeepIncludes };

struct GenWriterInfo {
    GenWriter writer;
    const char* name;
};

inline constexpr GenWriterInfo kGenWriters[] = {
    {GenWriter::Layout, "layout"},
    {GenWriter::Macro, "macro"},
    {GenWriter::Plain, "plain"},
    {GenWriter::MultiFile, "multi-file"},
    {GenWriter::KeepIncludes, "keepinc"},
};

// Every writer but the plain one copies what nobody touched as it stands.
inline bool KeepsLayout(GenWriter writer) { return writer != GenWriter::Plain; }
// The writers that write what the preprocessor made (%-variables' values,
// members in place or as files of their own) where that is documented: all
// that keep the layout but the macro-keeping one.
inline bool MayExpand(GenWriter writer) { return KeepsLayout(writer) && writer != GenWriter::Macro; }

class GenEquivalenceTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetGenHeader(false);
        PLICfg->SetskipRoda(false);  // names bound and types set, as every writer sees them
        CreateInfoObjects();
        dce_info->ResetAll();  // an empty slice: the macro-keeping writer copies the program
    }
    void TearDown() override {
        dce_info->ResetAll();
        ParseTest::TearDown();
    }

    // What differs between the source `name` (relative to the project
    // folder) and its output through `writer`; empty when the output means
    // what the source meant and is a fixpoint. A source that does not parse
    // clean gives the one line "not clean: ...".
    std::vector<std::string> Differences(const std::string& name, GenWriter writer) {
        PLICfg->SetPreserveLegacyMacro(writer == GenWriter::Macro);
        PLICfg->SetPreserveLegacyIncludes(writer == GenWriter::KeepIncludes);
        const std::string leaf = std::filesystem::path(name).filename().string();
        const std::string first = Folder(writer, 1) + "/" + leaf, second = Folder(writer, 2) + "/" + leaf;

        const Reading source = Read(name);
        if (!source.parsed || !source.errors.empty())
            return {"not clean: " + (source.parsed ? source.errors.front() : std::string("no program"))};
        std::vector<std::string> differences;
        if (!Write(name, writer, first)) return {"the writer wrote no output"};
        const Reading output = Read(first);
        if (!output.parsed) return {"the output does not parse"};
        for (const std::string& message : NewMessages(source.messages, output.messages))
            differences.push_back("new message " + message);
        if (output.plain != source.plain)
            differences.push_back("plain forms differ at " + FirstDifference(source.plain, output.plain));
        const std::string sourceText = ReadText(project_ / name), outputText = ReadText(project_ / first);
        const bool expanded = PreprocessorStatements(outputText) < PreprocessorStatements(sourceText);
        if (KeepsLayout(writer) && ListingStatements(outputText) < ListingStatements(sourceText))
            differences.push_back("a listing statement lost");
        if (KeepsLayout(writer)) {
            if (const std::string lost = LostLineEdge(sourceText, outputText); !lost.empty())
                differences.push_back("lost: " + lost);
            if (const std::string lost = LostComment(project_ / name, project_ / first); !lost.empty())
                differences.push_back("comment lost: " + lost);
        }
        // Only the layout-keeping writer writes members in place; the others
        // keep every %INCLUDE as written.
        if (expanded && MayExpand(writer)) differences.push_back(kExpanded);
        else if (KeepsLayout(writer) && (writer != GenWriter::Layout || !Includes(sourceText)) &&
                 outputText != sourceText)
            differences.push_back("not the source byte for byte: " + FirstDifference(sourceText, outputText));
        if (!Write(first, writer, second)) return {"the output written again wrote nothing"};
        const std::map<std::string, std::string> once = FolderTexts(Folder(writer, 1));
        const std::map<std::string, std::string> twice = FolderTexts(Folder(writer, 2));
        if (once != twice) differences.push_back("no fixpoint: " + FirstFolderDifference(once, twice));
        return differences;
    }

    // Checks `name` through every writer against the known differences of
    // the program called `program`: an unknown difference fails, and so does
    // a known one that no longer shows (its entry is to be removed). A
    // source the parser does not take clean gives no meaning to compare:
    // false, nothing checked.
    bool ExpectEquivalent(const std::string& program, const std::string& name) {
        return ExpectEquivalent(program, name, Documented(program));
    }
    // The same for a program whose expansion by the layout-keeping writer is
    // `documented` or not (a generated program that includes a member).
    bool ExpectEquivalent(const std::string& program, const std::string& name, bool documented) {
        if (!ParsesClean(name)) return false;
        for (const GenWriterInfo& info : kGenWriters) {
            SCOPED_TRACE(program + " through the " + info.name + " writer");
            std::vector<std::string> differences = Differences(name, info.writer);
            const bool expanded = std::erase(differences, kExpanded) != 0;
            if (info.writer == GenWriter::KeepIncludes || info.writer == GenWriter::MultiFile) {
                EXPECT_TRUE(!expanded || documented) << "preprocessor statements expanded, not documented";
            } else if (info.writer == GenWriter::Layout) {
                EXPECT_EQ(expanded, documented) << (expanded ? "preprocessor statements expanded, not documented"
                                                             : "documented expansion gone: remove its entry");
            }
            const auto entry =
                std::find_if(kKnownDifferences.begin(), kKnownDifferences.end(), [&](const KnownDifference& k) {
                    return program == k.program && std::string(info.name) == k.writer;
                });
            if (entry == kKnownDifferences.end()) {
                for (const std::string& difference : differences) ADD_FAILURE() << difference;
            } else {
                EXPECT_FALSE(differences.empty()) << "known difference gone, remove its entry: " << entry->what;
            }
        }
        return true;
    }

    static bool Documented(const std::string& program) {
        return std::any_of(kDocumentedExpansions.begin(), kDocumentedExpansions.end(),
                           [&](const DocumentedExpansion& e) { return program == e.program; });
    }

    // Whether `name` parses with no error.
    bool ParsesClean(const std::string& name) {
        const Reading reading = Read(name);
        return reading.parsed && reading.errors.empty();
    }

private:
    static constexpr const char* kExpanded = "preprocessor statements expanded";

    // Whether a text includes members: the writers that expand write them
    // in place or as files of their own and their statements anew, so such
    // a program is compared for its meaning only (members apart).
    static bool Includes(const std::string& text) {
        static const std::regex kInclude("%\\s*INCLUDE|EXEC\\s+SQL\\s+INCLUDE", std::regex::icase);
        return std::regex_search(text, kInclude);
    }

    // The preprocessor statements of a text, listing control (%PAGE, ...),
    // which every writer keeps, aside: a rough count (comments and strings
    // are not told apart), enough to see that an output has fewer.
    static int PreprocessorStatements(const std::string& text) {
        static const std::regex kStatement("%\\s*([A-Za-z_@#$][A-Za-z0-9_@#$]*)");
        static const std::regex kListing("PAGE|SKIP|PRINT|NOPRINT|PROCESS", std::regex::icase);
        int count = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kStatement); it != std::sregex_iterator(); ++it)
            count += !std::regex_match((*it)[1].str(), kListing);
        return count;
    }

    // The listing control statements of a text (%PAGE, %SKIP, %PRINT,
    // %NOPRINT): a writer that keeps the layout keeps each of them, also
    // around a member it writes in place (which may bring more).
    static int ListingStatements(const std::string& text) {
        static const std::regex kListing("%\\s*(PAGE|SKIP|PRINT|NOPRINT)\\b", std::regex::icase);
        return int(std::distance(std::sregex_iterator(text.begin(), text.end(), kListing), std::sregex_iterator()));
    }

    // The edges of lines a writer that keeps the layout copies as they
    // stand, also where it writes a member in place: a sequence area
    // (digits in columns 73 to 80) and a carriage-control character in
    // column 1 in front of a blank. Names the first edge of the source the
    // output holds fewer times than the source; empty when none. The
    // lines of the preprocessor statements an expansion replaces (an
    // %INCLUDE by its member) are left out.
    static std::string LostLineEdge(const std::string& source, const std::string& output) {
        const auto edges = [](const std::string& text, bool skipExpandable) {
            // A line holding a preprocessor statement other than listing
            // control goes, with its edges, where the layout-keeping writer
            // expands the statements (documented); an %INCLUDE's line too.
            static const std::regex kExpandable("%\\s*(?!(PAGE|SKIP|PRINT|NOPRINT)\\b)[A-Z]", std::regex::icase);
            std::map<std::string, int> found;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (skipExpandable && std::regex_search(line, kExpandable)) continue;
                if (line.size() == 80 && line.find_first_not_of("0123456789", 72) == std::string::npos)
                    ++found["sequence area " + line.substr(72)];
                if (line.size() > 1 && std::string_view("01-+").find(line[0]) != std::string_view::npos &&
                    line[1] == ' ')
                    ++found[std::string("carriage control '") + line[0] + "'"];
            }
            return found;
        };
        const std::map<std::string, int> kept = edges(output, false);
        for (const auto& [edge, count] : edges(source, true)) {
            const auto it = kept.find(edge);
            if (it == kept.end() || it->second < count) return edge;
        }
        return {};
    }

    // The first comment of the source and its members that the output and
    // its members hold fewer times; empty when none. Every writer that
    // keeps the layout keeps each comment, the members' too: in place of
    // the %INCLUDE or in the member it writes.
    std::string LostComment(const std::filesystem::path& source, const std::filesystem::path& output) const {
        const std::map<std::string, int> kept = CommentsWithMembers(output, 0);
        for (const auto& [comment, count] : CommentsWithMembers(source, 0)) {
            const auto it = kept.find(comment);
            if (it == kept.end() || it->second < count) return comment;
        }
        return {};
    }

    // The comments of a file and of the members its %INCLUDE statements
    // name (found beside it, else in the project folder), each inclusion
    // counted.
    std::map<std::string, int> CommentsWithMembers(const std::filesystem::path& file, int depth) const {
        static const std::regex kInclude("%\\s*INCLUDE\\b([^;]*);", std::regex::icase);
        static const std::regex kName("[A-Za-z0-9_#@$]+");
        std::map<std::string, int> found;
        if (depth > 8) return found;
        const std::string text = ReadText(file);
        // Comments found by hand (a regular expression over a long one
        // recurses too deep); the code is what lies between them.
        std::string code;
        std::size_t from = 0;
        for (std::size_t open = text.find("/*"); open != std::string::npos; open = text.find("/*", from)) {
            code.append(text, from, open - from).push_back(' ');
            const std::size_t close = text.find("*/", open + 2);
            from = close == std::string::npos ? text.size() : close + 2;
            ++found[text.substr(open, from - open)];
        }
        code.append(text, from, std::string::npos);
        for (auto it = std::sregex_iterator(code.begin(), code.end(), kInclude); it != std::sregex_iterator(); ++it) {
            const std::string list = (*it)[1].str();
            for (auto name = std::sregex_iterator(list.begin(), list.end(), kName); name != std::sregex_iterator();
                 ++name) {
                const std::filesystem::path member = MemberFile(file.parent_path(), name->str());
                if (member.empty()) continue;
                for (const auto& [comment, count] : CommentsWithMembers(member, depth + 1)) found[comment] += count;
            }
        }
        return found;
    }

    // The member `name` (ignoring case, ".pli") beside `folder`'s files, else
    // in the project folder; empty when neither holds it.
    std::filesystem::path MemberFile(const std::filesystem::path& folder, std::string name) const {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        for (const std::filesystem::path& place : {folder, project_}) {
            for (const auto& entry : std::filesystem::directory_iterator(place)) {
                std::string file = entry.path().filename().string();
                std::transform(file.begin(), file.end(), file.begin(),
                               [](unsigned char c) { return char(std::toupper(c)); });
                if (file == name + ".PLI") return entry.path();
            }
        }
        return {};
    }

    struct Reading {
        bool parsed = false;
        std::vector<std::string> messages;  // "number severity text", sorted
        std::vector<std::string> errors;
        std::string plain;
    };

    static std::string Folder(GenWriter writer, int pass) {
        return "eq-" + std::string(kGenWriters[int(writer)].name) + "-" + std::to_string(pass);
    }

    std::string ReadText(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Reading Read(const std::string& name) {
        Reading reading;
        reading.parsed = ParseFile(name) != nullptr;
        if (!reading.parsed) return reading;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            const std::string line =
                std::to_string(m.number) + " " + std::to_string(m.severity) + " " + m.text.ToConstChar();
            reading.messages.push_back(line);
            if (m.severity >= sevError) reading.errors.push_back(line);
        }
        std::sort(reading.messages.begin(), reading.messages.end());
        GenTreeText(program_, u"eq-plain.pli");
        reading.plain = ReadText(project_ / "eq-plain.pli");
        return reading;
    }

    // Parses `name` again and writes it through `writer` into `output`.
    bool Write(const std::string& name, GenWriter writer, const std::string& output) {
        const std::filesystem::path folder = project_ / std::filesystem::path(output).parent_path();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (!ParseFile(name)) return false;
        const String out(output);
        const std::u16string wide(out.c_str());
        switch (writer) {
            case GenWriter::Layout: GenTreeTextWithSourceBC(program_, wide.c_str(), false); break;
            case GenWriter::Macro:
            case GenWriter::KeepIncludes: GeneratePLI(program_, output.c_str(), sliceDCE); break;
            case GenWriter::Plain: GenTreeText(program_, wide.c_str()); break;
            case GenWriter::MultiFile: GenTreeMultiFile(program_, wide.c_str(), false); break;
        }
        return std::filesystem::exists(project_ / output);
    }

    std::map<std::string, std::string> FolderTexts(const std::string& folder) const {
        std::map<std::string, std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(project_ / folder))
            texts[entry.path().filename().string()] = ReadText(entry.path());
        return texts;
    }

    static std::vector<std::string> NewMessages(const std::vector<std::string>& before,
                                                const std::vector<std::string>& after) {
        std::vector<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
    }

    // The line where two texts part, with both sides.
    static std::string FirstDifference(const std::string& a, const std::string& b) {
        std::istringstream left(a), right(b);
        std::string l, r;
        for (int line = 1;; ++line) {
            const bool hasL = bool(std::getline(left, l)), hasR = bool(std::getline(right, r));
            if (!hasL && !hasR) return "the line ends";
            if (!hasL || !hasR || l != r)
                return "line " + std::to_string(line) + ": \"" + (hasL ? l : "<end>") + "\" / \"" +
                       (hasR ? r : "<end>") + "\"";
        }
    }

    static std::string FirstFolderDifference(const std::map<std::string, std::string>& once,
                                             const std::map<std::string, std::string>& twice) {
        for (const auto& [file, text] : once) {
            const auto other = twice.find(file);
            if (other == twice.end()) return file + " not written again";
            if (other->second != text) return file + " " + FirstDifference(text, other->second);
        }
        for (const auto& [file, text] : twice)
            if (!once.count(file)) return file + " written only the second time";
        return "";
    }
};
