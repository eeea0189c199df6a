#pragma once
// Internal to the services library: the pugixml side of Tag and CXMLDocument.
// Not installed with the public headers; nothing outside includes it.
#include "baselib/String.h"

#include <pugixml.hpp>

#include <cstddef>
#include <string>

namespace xmlsupport {

// Whitespace between elements is layout and is dropped; an element whose only
// content is whitespace keeps it.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

inline bool IsText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The text inside an element, all depths, in document order.
std::string DescendantText(const pugi::xml_node& element);

inline pugi::xml_node FirstChildElement(const pugi::xml_node& node) {
    pugi::xml_node child = node.first_child();
    while (child && child.type() != pugi::node_element)
        child = child.next_sibling();
    return child;
}

inline pugi::xml_node NextSiblingElement(const pugi::xml_node& node) {
    pugi::xml_node next = node.next_sibling();
    while (next && next.type() != pugi::node_element)
        next = next.next_sibling();
    return next;
}

// The largest XML document read from a file (configuration documents,
// descriptions, the legacy document): 16 MiB.
constexpr std::size_t kMaxXmlFileBytes = std::size_t(16) << 20;
// Reads the document in the file at `path`: a regular file of at most
// kMaxXmlFileBytes (a FIFO or a device is refused without blocking).
// False, with the reason into `why` when given, when it cannot be read or is
// no well-formed document.
bool LoadFile(pugi::xml_document& document, const String& path, std::string* why = nullptr);
bool LoadText(pugi::xml_document& document, const String& xml);

// Writes the document's elements as UTF-8 XML with a declaration.
std::string Serialize(const pugi::xml_document& document, bool indent);

}  // namespace xmlsupport
