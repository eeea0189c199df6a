#pragma once
// Numbered diagnostics. The texts and default severities live in the shipped
// message catalogue (data/messages.txt); code passes message numbers and
// arguments only. A text that comes from a source program is only ever an
// argument (%1..%n), never a format.
#include "baselib/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

class CNode;

// Severity scale of the message table.
enum Severity : int {
    sevInformation = 1,
    sevWarning = 2,
    sevError = 3,
    sevCritical = 4,
};

// Message arguments: texts as they are, integers in decimal.
inline const String& MessageArg(const String& text) { return text; }
inline String MessageArg(const char* utf8) { return String(utf8 ? utf8 : ""); }
inline String MessageArg(const char16_t* wide) { return String(wide ? wide : u""); }
inline String MessageArg(std::string_view utf8) { return String(utf8); }
inline String MessageArg(const std::string& utf8) { return String(utf8); }
inline String MessageArg(char16_t c) { return String(1, c); }
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, bool>)
String MessageArg(T value) {
    if constexpr (std::is_signed_v<T>) return Whole(int(value));
    else return Whole(unsigned(value));
}

using MessageArgs = std::vector<String>;

// One catalogue line.
struct MessageEntry {
    int severity = sevError;
    String text;  // with %1..%n placeholders
};

// The message catalogue with per-process severity overrides.
class BASELIB_API CMessageTable {
public:
    CMessageTable();
    virtual ~CMessageTable();
    CMessageTable(const CMessageTable&) = delete;
    CMessageTable& operator=(const CMessageTable&) = delete;

    // Catalogue format, one message a line:
    //   number <TAB> severity <TAB> text
    // severity 1..4; text up to the line end, with %1..%n placeholders and the
    // escapes \n, \t and \\; blank lines and lines starting with '#' are
    // skipped. Malformed lines are skipped and described in `problems`
    // ("origin:line: reason"). Loading replaces the catalogue; the result
    // tells whether the text was read without problems.
    bool LoadCatalogue(const std::string& path, std::vector<std::string>* problems = nullptr);
    bool LoadCatalogueText(std::string_view text, const std::string& origin,
                           std::vector<std::string>* problems = nullptr);
    // Where the catalogue is read from on first use: $ZIVO_DATA_DIR, else the
    // data folder beside the executable, else the folder fixed at build time.
    static std::string DefaultCataloguePath();
    // Reads the catalogue from there now, if it was not read yet: a program
    // does so at its start, while it may still open files (a run out of
    // descriptors would otherwise print its messages by number only).
    void LoadDefaultCatalogue() const { EnsureLoaded(); }

    bool HasMessage(int number) const;
    // Severity in force: an override set by SetSeverity, else the catalogue's;
    // an unknown number counts as an error.
    int GetSeverity(int number) const;
    // Overrides stay for the rest of the process (per-dialect severities).
    void SetSeverity(int number, int severity);
    void ClearSeverityOverrides();

    // Catalogue text with its placeholders; for an unknown number a text that
    // names the number.
    String GetMessage(int number) const;
    // Text with %1..%n filled: a missing argument gives an empty text, extra
    // arguments are ignored. Unknown numbers give "Message <n>" followed by
    // the arguments, so nothing a caller passed is lost.
    String vFormatMessage(int number, const MessageArgs& args) const;
    template <class... A>
    String FormatMessage(int number, const A&... args) const {
        return vFormatMessage(number, MessageArgs{String(MessageArg(args))...});
    }

    // A comment header naming a generated file, without a final line end:
    //   <open> <name> <close>
    //   <open> <description line> <close>   (one per line of the description)
    // A closing sequence inside the texts gets a blank after its first
    // character, so a user's description cannot end the comment early.
    static String GetHeader(const String& name, const String& open, const String& close,
                            const String& description);

private:
    void EnsureLoaded() const;
    const MessageEntry* Find(int number) const;

    struct Catalogue;
    mutable std::unique_ptr<Catalogue> catalogue_;
};

// One recorded message.
struct ReportedMessage {
    int number = 0;
    int severity = sevError;
    FileCoordinate where;
    MessageArgs args;
    String text;  // formatted
};

// The error table of a run: records every message reported while not
// suspended and counts errors and criticals. A message whose number,
// severity, position and text were recorded already in this run is not
// recorded again (one fault, one message). Control characters in a text (a form feed taken from
// the source, say) are recorded escaped ("\x0C"), so every message is one line.
class BASELIB_API CErrorTable : public CMessageTable {
public:
    CErrorTable();
    ~CErrorTable() override;

    template <class... A>
    void Error(const FileCoordinate& at, int number, const A&... args) {
        vError(at, number, MessageArgs{String(MessageArg(args))...});
    }
    template <class... A>
    void Error(const CNode* node, int number, const A&... args) {
        vError(PositionOf(node), number, MessageArgs{String(MessageArg(args))...});
    }
    template <class... A>
    void ErrorSev(const FileCoordinate& at, int severity, int number, const A&... args) {
        vError(at, number, severity, MessageArgs{String(MessageArg(args))...});
    }
    template <class... A>
    void ErrorSev(const CNode* node, int severity, int number, const A&... args) {
        vError(PositionOf(node), number, severity, MessageArgs{String(MessageArg(args))...});
    }
    template <class... A>
    void Critical(const FileCoordinate& at, int number, const A&... args) {
        vError(at, number, sevCritical, MessageArgs{String(MessageArg(args))...});
    }
    template <class... A>
    void Critical(const CNode* node, int number, const A&... args) {
        vError(PositionOf(node), number, sevCritical, MessageArgs{String(MessageArg(args))...});
    }

    // The severity in force for the number.
    void vError(const FileCoordinate& at, int number, MessageArgs args);
    void vError(const FileCoordinate& at, int number, int severity, MessageArgs args);
    // A message formatted earlier (a queued diagnostic): recorded as it is.
    void ReportText(const FileCoordinate& at, int number, int severity, String text);

    // Nested: nothing is recorded or counted until every Suspend has its Resume.
    void Suspend() { ++suspended_; }
    void Resume() {
        if (suspended_ > 0) --suspended_;
    }
    bool IsSuspended() const { return suspended_ > 0; }

    int ErrorCount() const { return errors_; }        // severity 3
    int CriticalCount() const { return criticals_; }  // severity 4
    int WarningCount() const { return warnings_; }    // severity 2
    // Criticals are errors too.
    bool WereErrors() const { return errors_ + criticals_ > 0; }
    bool WereCriticals() const { return criticals_ > 0; }

    const std::vector<ReportedMessage>& Messages() const { return messages_; }

    // Called for each recorded message (the host prints them as they come).
    using Listener = std::function<void(const ReportedMessage&)>;
    Listener SetListener(Listener listener);

    // A new run: messages, counts and suspension cleared; severity overrides
    // and the listener stay.
    void Reset();

    // Control characters (C0 and DEL) written as \xHH; other text unchanged.
    static String EscapeControls(const String& text);

    // The start of a node, or the default coordinate for a null node.
    static FileCoordinate PositionOf(const CNode* node);

private:
    void Record(ReportedMessage message);

    struct SeenKey {
        std::size_t operator()(const ReportedMessage& m) const;
    };
    struct SameMessage {
        bool operator()(const ReportedMessage& a, const ReportedMessage& b) const;
    };

    std::vector<ReportedMessage> messages_;
    // Number, severity, position and text of the recorded messages (args
    // left empty).
    std::unordered_set<ReportedMessage, SeenKey, SameMessage> seen_;
    Listener listener_;
    int suspended_ = 0;
    int errors_ = 0;
    int criticals_ = 0;
    int warnings_ = 0;
};

// The process-wide error table (never null).
extern BASELIB_API CErrorTable* ErrorTable;

// Messages of the base library itself.
enum BaselibMessage : int {
    msgControlledSetting = 1001,  // a stored setting differs from the one in force
    msgUnsafeOutputPath = 1002,   // an output name would leave its folder
};
