#pragma once
// XML documents that the language libraries write (and read back): a document
// owns its elements; CXMLNode is a non-owning handle into it, valid while the
// document lives. A missing node is a null handle that tests false, and every
// operation on it does nothing or gives an empty result.
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <memory>
#include <string>

namespace ZvXML {

struct XMLNodeData;
struct XMLDocumentData;

class SERVICELIB_API CXMLNode {
public:
    CXMLNode() = default;

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return !IsNull(); }
    friend bool operator==(const CXMLNode& a, const CXMLNode& b) { return a.node_ == b.node_; }

    String GetName() const;

    // Reading: child elements and siblings skip text between elements.
    CXMLNode GetChild(const String& name) const;   // first child element of that name
    CXMLNode GetFirstChild() const;                 // first child element
    CXMLNode GetNextSibling() const;                // next element after this one
    CXMLNode GetParent() const;
    bool HasAttribute(const String& name) const;
    String GetAttribute(const String& name) const;  // empty when absent
    String GetText() const;                         // all text inside, in order

    // Writing: appends a child element and returns it.
    CXMLNode AppendChild(const String& name);
    // Sets an attribute (replacing its value, keeping its place when present).
    CXMLNode& SetAttribute(const String& name, const String& value);
    // Appends a text to the element's content.
    CXMLNode& AppendText(const String& text);

private:
    friend class CXMLDocument;
    explicit CXMLNode(XMLNodeData* node) : node_(node) {}

    XMLNodeData* node_ = nullptr;
};

class SERVICELIB_API CXMLDocument {
public:
    CXMLDocument();
    ~CXMLDocument();
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;

    // Replaces the content by the document read from the file or the text;
    // on failure the document is empty and false is returned.
    bool Load(const String& path);
    bool LoadFromString(const String& xml);

    // Replaces the content by a single, empty root element.
    CXMLNode CreateRoot(const String& name);
    CXMLNode GetRoot() const;   // the document element, null when empty

    // UTF-8 with an XML declaration. Indented output puts every element on its
    // own line, two blanks per level; an element that holds text is written
    // as it stands, so text keeps its exact content. Returns false when the
    // file cannot be written.
    bool SaveFormatted(const String& path, bool indent = true) const;
    std::string ToString(bool indent = true) const;

private:
    std::unique_ptr<XMLDocumentData> data_;
};

}  // namespace ZvXML
