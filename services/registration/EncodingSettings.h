#pragma once
// How the sources of one entity type are prepared before they are stored in
// the workspace, read from the workspace's Registration and Encoding options
// (and the global options' encoding list when it has one): tab expansion,
// sequence numbers, EBCDIC or not, the shift-out/shift-in bytes, the EBCDIC
// table file, and the locales of the source text and of the registered copy.
#include "services/registration/Export.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class AnsiCodePage;
class FrontEnd;

// An error of the registration library: its source is the library's text
// 506 "Registration", its description one of its messages.
class ZVREGISTRATION_API RegistrationError : public std::runtime_error {
public:
    static constexpr uint32_t kIncorrectRegistrationPage = 0x80040036;
    static constexpr uint32_t kUnsupportedLocale = 0x80040035;
    static constexpr uint32_t kBadEncodingOptions = 0x80040037;
    static constexpr uint32_t kCopyFailed = 200;
    RegistrationError(uint32_t code, const std::string& description) : std::runtime_error(description), code_(code) {}
    uint32_t Code() const { return code_; }

private:
    uint32_t code_;
};

struct ZVREGISTRATION_API EncodingSettings {
    bool ExpandTabs = false;
    bool RemoveNumeration = false;      // blank each line from its 73rd byte on
    bool Numeration = false;            // the type's sources carry sequence numbers
    bool RemoveLeadNumeration = false;  // blank the first six bytes of each line
    bool DBCSHandling = false;          // Registration options found and the source is double-byte
    bool IsEBCDIC = false;
    bool RestoreSOSI = false;  // not EBCDIC and the shift bytes were not retained
    bool SOSIRemoved = false;
    std::string EncodingTable;  // file name of the EBCDIC table; empty when none
    bool SourceIsDBCS = false;
    int32_t UserLocale = 0;
    int32_t SourceLocale = 0;  // 0 when an EBCDIC table is named
    int32_t RegisteredLocale = 0;
    std::shared_ptr<const AnsiCodePage> UserPage, SourcePage, RegisteredPage;

    // True when the byte leads a double-byte character of the registered
    // code page (false for every byte of a single-byte source).
    bool IsLeadByte(uint8_t byte) const;
    // True when a copy differs from the original.
    bool ChangeNeeded() const;
    // Shift bytes are repaired around double-byte characters.
    bool RepairShiftBytes() const { return RestoreSOSI && DBCSHandling; }
    // The plain text is converted from the source's code page to the
    // registered one.
    bool ConvertsLocale() const { return SourceLocale != 0 && SourceLocale != RegisteredLocale; }
};

// The settings of `type` in the open workspace. Throws RegistrationError for
// a Registration page without the type, an encoding the lists lack, a locale
// that is not a number or whose code page is unknown.
ZVREGISTRATION_API EncodingSettings LoadEncodingSettings(FrontEnd& frontEnd, const std::string& type);

// The workspace locale: the registered locale of the workspace's object
// system encoding (defaults resolved); 0 when the options name none.
ZVREGISTRATION_API int32_t WorkspaceLocale(FrontEnd& frontEnd);

// A text of the library's string table with its placeholders filled.
ZVREGISTRATION_API std::string RegistrationText(FrontEnd& frontEnd, int id, const std::vector<std::string>& values = {});
