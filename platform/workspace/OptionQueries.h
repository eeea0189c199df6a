#pragma once
// Every query the workbench makes of its option documents, in one place, so
// that a test runs each against the shipped documents. Outside values are
// XPath variables.
namespace option_queries {

// Global options: the source folder of a type ($type).
inline constexpr const char* kSourceDirectory = "//CASE[@ID='Inventory']/*/CASE[@NAME=$type]/TEXT[@NAME='Directory']";
// Global options: the verified types, in the order they are verified.
inline constexpr const char* kVerifiedTypes = "//CASE[@ID='Inventory']/LIST/CASE/TEXT[@NAME='Verify']";
// Workspace options: the extension list of the Registration options, a
// type's entry in it ($type, relative to the list), its extensions.
inline constexpr const char* kExtensionList = "//*[@ID='Registration']//LIST[@NAME='Extension']";
inline constexpr const char* kExtensionEntry = "./CASE[@NAME=$type]";
inline constexpr const char* kExtensionStrings = "./STRINGS/STRING";
inline constexpr const char* kIgnoreUnknownExtensions = "//*[@ID='Registration']//BOOL[@NAME='IgnoreUnknownExtensions']";

// Workspace options: how sources are prepared when they are copied in. The
// Registration page and a type's entry in it ($type, relative to the page);
// the page's switches; the type's sequence-number switches (relative to the entry).
inline constexpr const char* kRegistrationPage = "//CASE[@ID='Registration']";
inline constexpr const char* kRegistrationType = ".//LIST[@NAME='Extension']/CASE[@NAME=$type]";
inline constexpr const char* kExpandTabs = "//BOOL[@ID='ExpandTabs']";
inline constexpr const char* kRemoveNumeration = "//BOOL[@ID='RemoveNumeration']";
inline constexpr const char* kTypeNumeration = "./BOOL[@NAME='Numeration']";
inline constexpr const char* kTypeRemoveLeadNumeration = "./BOOL[@NAME='RemoveLeadNumeration']";
// Workspace options: the workspace's description (Object Information of the root node).
inline constexpr const char* kWorkspaceDescription =
    "//OPTIONS/CASE[@NAME='Zivolt']/LIST[@NAME='Zv']/CASE[@NAME='General']/TEXT[@NAME='Description']";
// Workspace options: the include folders and extensions of PL/I sources,
// each a comma-separated list.
inline constexpr const char* kIncludeDirectories = "//CASE[@ID='PLI']/TEXT[@NAME='IncludeDirectories']";
inline constexpr const char* kIncludeExtensions = "//CASE[@ID='PLI']/TEXT[@NAME='IncludeExtensions']";
// Workspace options: EBCDIC or not, the shift bytes (relative to that list),
// the object system encoding's name; the list of encodings (global options
// first, else the workspace's) and an encoding's entry ($name) and values.
inline constexpr const char* kLegacySourcesEncoding = "//LIST[@ID='LegacySourcesEncoding']";
inline constexpr const char* kSOSI = ".//LIST[@NAME='SOSI']";
inline constexpr const char* kObjectComputerEncoding = "//LIST[@NAME='ObjectComputerEncoding']";
inline constexpr const char* kEncodingList = "//LIST[@ID='ObjectComputerEncoding']";
inline constexpr const char* kEncodingEntry = "./CASE[@NAME=$name]";
inline constexpr const char* kEncodingTable = "./TEXT[@NAME='EncodingTable']";
inline constexpr const char* kEncodingDBCS = "./BOOL[@NAME='DBCS']";
inline constexpr const char* kSourceLocale = "./TEXT[@NAME='SourceLocale']";
inline constexpr const char* kRegisteredLocale = "./TEXT[@NAME='RegisteredLocale']";
// User options: the archive extensions and an archiver's entry ($name) with
// its command lines or its extractor component (relative to the entry).
inline constexpr const char* kArchivers = "//*[@ID='Archiver']/LIST/CASE";
inline constexpr const char* kArchiverEntry = "//*[@ID='Archiver']/LIST/CASE[@NAME=$name]";
inline constexpr const char* kUnpackAll = "./TEXT[@NAME='UnpackAll']";
inline constexpr const char* kExtractFile = "./TEXT[@NAME='ExtractFile']";
inline constexpr const char* kExtractProgID = "./TEXT[@NAME='ExtractProgID']";

// Project options: the verification page, and a setting of it by its
// name ($name, relative to the page).
inline constexpr const char* kProjectVerifyPage = "//CASE[@ID='Verify']";
inline constexpr const char* kProjectVerifySetting = "./*[@NAME=$name]";

// Workspace options: the target export's page, and its move switch and
// target folder (relative to the page).
inline constexpr const char* kExportOptions = "//*[@ID='Export']";
inline constexpr const char* kExportMoveFiles = "BOOL[@NAME='MoveFiles']";
inline constexpr const char* kExportTargetDirectory = "FILE[@NAME='TargetDirectory']";

}  // namespace option_queries
