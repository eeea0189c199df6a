#pragma once
// The model XML dump: DebugStore writes one XML document (a file, or text in
// memory for tests and tools), and every PL/I node class writes itself into it
// through its XMLInfo / XMLAttrInfo / XMLSonInfo (generated from the node
// tables).
//
// Shapes of what the node classes write:
//  - an element: newline, "<" name, attributes, ">", son elements, "</" name ">";
//  - integer and hexadecimal attributes: ` name = "v"`; text attributes (texts,
//    coordinates "file, line, column", keyword texts): ` name="v"`, escaped;
//  - a node son: "<N>" then the node's element ("<NULL/>" for none, a
//    "<Sequence>" of elements for a CSequence) then "</N>";
//  - a link son: "<N>" then `<NodeRef IDREF = "id"/>` ("<NULL/>" for none)
//    then "</N>"; a list of links: "<N>" and one NodeRef per entry, or a lone
//    "<NULL/>" for no list;
//  - a keyword element: `<N id = "n" start="f, l, c" stop="f, l, c" present = "p"></N>`.
// A node's "ID" (and a link's "IDREF") is the node's stable id (CNode::ID), so
// dumping the same tree twice gives the same text.
// Output is UTF-8; no record is kept of what was written, so the tree handed
// over must not contain itself.
#include "VAZ/Common/Export.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/FileCoordinate.h"
#include "baselib/NodeText.h"
#include "baselib/String.h"

#include <cstdio>
#include <string>
#include <string_view>

class CNode;
class NodeRef;
class NodeRefPList;
class KeyLex;
class CpliAttribute;
class CEmbeddedNode;

// An element or attribute name: a literal, a view or a String, never copied.
class XmlName {
public:
    XmlName(const char16_t* text) : text_(text) {}
    XmlName(std::u16string_view text) : text_(text) {}
    XmlName(const String& text) : text_(text.view()) {}
    std::u16string_view view() const { return text_; }

private:
    std::u16string_view text_;
};

class VAZ_API DebugStore {
public:
    DebugStore() = default;
    ~DebugStore();
    DebugStore(const DebugStore&) = delete;
    DebugStore& operator=(const DebugStore&) = delete;

    // Opens the output `name` inside the project folder (confined by real
    // path, written through a temporary file and renamed into place when
    // closed; every failure reported); false when it cannot be opened. An
    // output still open is closed first.
    bool Open(const String& name);
    // Collects the output in memory instead (see TakeText).
    void OpenMemory();
    bool IsOpen() const { return output_.IsOpen() || memory_; }
    // Writes out and closes the output; a store without one reports a failed
    // check and stays without output.
    void Close();
    // The text collected since OpenMemory (or the last TakeText).
    std::string TakeText();

    // Raw text, unescaped.
    DebugStore& operator<<(const String& text) { return *this << text.view(); }
    DebugStore& operator<<(std::u16string_view text);
    DebugStore& operator<<(const char16_t* text) { return *this << std::u16string_view(text); }
    // A node: newline and its element; "<NULL/>" for none.
    DebugStore& operator<<(CNode* node);
    // A link: `<NodeRef IDREF = "id"/>`; "<NULL/>" for none.
    DebugStore& operator<<(NodeRef* ref);

    // Attributes.
    void Store(XmlName name, int value);
    void Store(XmlName name, unsigned int value);
    void Store(XmlName name, long value);
    void Store(XmlName name, unsigned long value);
    void Store(XmlName name, unsigned short value);
    void Store(XmlName name, unsigned char value);
    void Store(XmlName name, float value) { Store(name, double(value)); }
    void Store(XmlName name, double value);
    void Store(XmlName name, const String& value) { StoreText(name, value.view()); }
    void Store(XmlName name, const NodeText& value) { StoreText(name, value.view()); }
    void StoreText(XmlName name, std::u16string_view value);
    void Store(XmlName name, const FileCoordinate& value);
    void Store(XmlName name, const KeyLex& value);  // KeyLex::ToString as text
    // Son elements.
    void Store(XmlName name, CNode* node);
    void Store(XmlName name, NodeRef* ref);
    void StoreKey(XmlName name, const KeyLex& key);
    void StoreLinks(XmlName name, const NodeRefPList* list);

    // What every node class's dump is built from: the element of a node, the
    // attribute header of the three roots ("ID", "Attributes", "NodeStart",
    // "NodeEnd") and the attribute list of a declaration's attribute set
    // (` AttrList = "text"`).
    void StoreElement(const CNode* node);
    void StoreNodeHeader(const CNode* node);
    void StoreAttrList(const String& text);

    // The text with every unit below 0x20 and each of `"<>?&` written as a
    // decimal character reference.
    static bool IsXMLSpecialChar(char16_t c);
    static String EscapeForXML(const String& value);

private:
    void StoreEmbedded(const CEmbeddedNode& node);
    void Put(std::string_view ascii);
    void PutText(std::u16string_view text, bool escape);
    void PutNumber(XmlName name, std::string_view digits);
    void OpenTextAttribute(XmlName name);
    void FlushIfFull();

    OutputFile output_;
    bool memory_ = false;
    std::string buffer_;
};

// The XML declaration a dump file starts with.
inline constexpr char16_t kXMLDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The text of a declaration's attribute set as the dump shows it.
VAZ_API String AttrListText(const CpliAttribute& attribute);

// The dump of `node` and everything below it as UTF-8 text, without the XML
// declaration: what TreeXMLDump writes after it. Tests compare trees by it.
VAZ_API std::string NodeXMLText(CNode* node);

// Dumps `node` into `file`, a name under the project folder
// (cfg->GetProjectPath()); a name that would leave the folder, or a file that
// cannot be opened, writes nothing. Returns `node`.
extern "C" VAZ_API CNode* TreeXMLDump(CNode* node, const char16_t* file);
