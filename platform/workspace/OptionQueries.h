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

}  // namespace option_queries
