/*
 * Builds, reads and saves XML trees over pugixml. The document holds the tree; each node method
 * turns its opaque pointer into a pugixml node, acts on it and wraps any resulting node again.
 * Loading, text collection and output go through the helpers shared with the configuration reader.
 */
#include "servicelib/XMLDocument.h"

#include "servicelib/XmlSupport.h"

#include <fstream>

namespace ZvXML {

struct XMLDocumentData {
    pugi::xml_document xml;
};

namespace {

// A null pointer gives pugixml's null node, so the reading methods work on a null handle without a
// test.
pugi::xml_node Node(XMLNodeData* data) {
    return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(data));
}

XMLNodeData* Data(const pugi::xml_node& node) {
    return reinterpret_cast<XMLNodeData*>(node.internal_object());
}

std::string Utf8(const String& text) { return text.ToConstChar(); }

}  // namespace

String CXMLNode::GetName() const { return String(Node(node_).name()); }

CXMLNode CXMLNode::GetChild(const String& name) const {
    return CXMLNode(Data(Node(node_).child(Utf8(name).c_str())));
}

CXMLNode CXMLNode::GetFirstChild() const { return CXMLNode(Data(xmlsupport::FirstChildElement(Node(node_)))); }

CXMLNode CXMLNode::GetNextSibling() const { return CXMLNode(Data(xmlsupport::NextSiblingElement(Node(node_)))); }

CXMLNode CXMLNode::GetParent() const {
    pugi::xml_node parent = Node(node_).parent();
    // The root element's parent is pugixml's document node, which is no element, so climbing ends
    // there with a null handle.
    return parent.type() == pugi::node_element ? CXMLNode(Data(parent)) : CXMLNode();
}

bool CXMLNode::HasAttribute(const String& name) const {
    return bool(Node(node_).attribute(Utf8(name).c_str()));
}

String CXMLNode::GetAttribute(const String& name) const {
    return String(Node(node_).attribute(Utf8(name).c_str()).value());
}

String CXMLNode::GetText() const { return String(xmlsupport::DescendantText(Node(node_))); }

CXMLNode CXMLNode::AppendChild(const String& name) {
    if (IsNull())
        return CXMLNode();
    return CXMLNode(Data(Node(node_).append_child(Utf8(name).c_str())));
}

CXMLNode& CXMLNode::SetAttribute(const String& name, const String& value) {
    if (IsNull())
        return *this;
    pugi::xml_node node = Node(node_);
    const std::string key = Utf8(name);
    pugi::xml_attribute attr = node.attribute(key.c_str());
    // With a="1" b="2", setting a to "3" gives a="3" b="2"; only an absent name is added, at the
    // end.
    if (!attr)
        attr = node.append_attribute(key.c_str());
    attr.set_value(Utf8(value).c_str());
    return *this;
}

CXMLNode& CXMLNode::AppendText(const String& text) {
    // Each call adds its own text node after the existing content: "ab" and then "cd" read back as
    // "abcd".
    if (!IsNull())
        Node(node_).append_child(pugi::node_pcdata).set_value(Utf8(text).c_str());
    return *this;
}

// Constructor and destructor are defined here because the unique_ptr needs the complete data type,
// which the header only declares.
CXMLDocument::CXMLDocument() : data_(std::make_unique<XMLDocumentData>()) {}
CXMLDocument::~CXMLDocument() = default;

bool CXMLDocument::Load(const String& path) { return xmlsupport::LoadFile(data_->xml, path); }

bool CXMLDocument::LoadFromString(const String& xml) { return xmlsupport::LoadText(data_->xml, xml); }

CXMLNode CXMLDocument::CreateRoot(const String& name) {
    // The reset frees the old tree, so handles taken from it earlier must not be used again.
    data_->xml.reset();
    return CXMLNode(Data(data_->xml.append_child(Utf8(name).c_str())));
}

CXMLNode CXMLDocument::GetRoot() const { return CXMLNode(Data(data_->xml.document_element())); }

std::string CXMLDocument::ToString(bool indent) const { return xmlsupport::Serialize(data_->xml, indent); }

bool CXMLDocument::SaveFormatted(const String& path, bool indent) const {
    const std::string text = ToString(indent);
    // Binary mode keeps line ends as serialised, with no translation by the platform.
    std::ofstream file(path.ToConstChar(), std::ios::binary | std::ios::trunc);
    file.write(text.data(), std::streamsize(text.size()));
    // Closing flushes what is still buffered, so the test comes after it; a failed open or write
    // also shows there.
    file.close();
    return !file.fail();
}

}  // namespace ZvXML
