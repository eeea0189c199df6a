/*
 * Turns a node tree into XML text held in one byte buffer, which either stays in memory or is
 * written to a file in large pieces. Writing recurses: the node operator hands a node to its own
 * XML methods, and these call back into the attribute and son writers here, which reach the
 * operator again for each son node. Attributes must be stored before the closing ">" of the start
 * tag and sons after it. Characters reach the buffer in UTF-8, and a file receives its last piece
 * only on closing.
 */
#include "VAZ/Debug/DebugStore.h"

#include "VAZ/Common/Lex.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/Embedded.h"
#include "baselib/ErrorTable.h"
#include "baselib/Files.h"
#include "baselib/Node.h"
#include "baselib/ObjectStore.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace {

// Nodes open in the dump being written on this thread.
thread_local int dumpDepth = 0;

// Output is gathered in memory and written out in large pieces.
constexpr std::size_t kFlushSize = 1 << 16;

// The returned view points into the caller's buffer, so it must be used before that buffer is
// written again or goes away. Base 16 gives lower-case digits with no prefix: 255 becomes "ff".
template <class T>
std::string_view Digits(char (&buffer)[32], T value, int base) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    (void)ec;  // 32 characters hold any integer
    return {buffer, std::size_t(end - buffer)};
}

// Expects a code point that is not a surrogate, and does not check this; PutText replaces stray
// surrogates before calling. For example, U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

void AppendReference(std::string& out, char16_t c) {
    char digits[32];
    out += "&#";
    out += Digits(digits, unsigned(c), 10);
    out += ';';
}

bool IsDumpedNode(const CNode* node) {
    return IsNodeKind(node, CpliExpr::ClassMark()) || IsNodeKind(node, CpliType::ClassMark()) ||
           IsNodeKind(node, CpliNode::ClassMark());
}

}  // namespace

// Tests the file rather than calling Close at once, because Close on a store that never opened an
// output goes down its failed-check path.
DebugStore::~DebugStore() {
    if (output_.IsOpen()) Close();
}

bool DebugStore::Open(const String& name) {
    if (IsOpen()) Close();  // one output at a time, each closed exactly once
    return output_.Open(cfg->GetProjectPath().ToConstChar(), name) != nullptr;
}

void DebugStore::OpenMemory() { memory_ = true; }

void DebugStore::Close() {
    if (!IsOpen()) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Debug\\DebugOutput", 78);
        return;
    }
    // The remainder below the flush size must be written before Commit. In memory mode the buffer
    // is left alone, so TakeText still returns the text after Close.
    if (output_.IsOpen()) {
        output_.Write(buffer_.data(), buffer_.size());
        output_.Commit();
        buffer_.clear();
    }
    memory_ = false;
}

// Leaves an empty buffer and the mode unchanged, so a memory store goes on collecting from here.
std::string DebugStore::TakeText() { return std::exchange(buffer_, {}); }

// Without an open file the buffer just grows, which is what keeps the whole text available to
// TakeText.
void DebugStore::FlushIfFull() {
    if (output_.IsOpen() && buffer_.size() >= kFlushSize) {
        output_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
}

void DebugStore::Put(std::string_view ascii) {
    buffer_ += ascii;
    FlushIfFull();
}

// UTF-16 to UTF-8; a unit of a broken surrogate pair becomes U+FFFD.
void DebugStore::PutText(std::u16string_view text, bool escape) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (escape && IsXMLSpecialChar(c)) {
            AppendReference(buffer_, c);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in
            // hex. The index then skips the low half, which would otherwise be taken for a broken
            // unit.
            AppendUtf8(buffer_, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(buffer_, 0xFFFD);
        } else {
            AppendUtf8(buffer_, c);
        }
    }
    FlushIfFull();
}

// The apostrophe is left out because attribute values here are always put in double quotes. Tabs
// and line ends become references such as &#10;, since an XML reader would turn the bare
// characters into spaces inside an attribute.
bool DebugStore::IsXMLSpecialChar(char16_t c) {
    return c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'?' || c == u'&';
}

// Stays in UTF-16, so surrogates pass through unchanged, paired or not. "A<B" becomes "A&#60;B".
String DebugStore::EscapeForXML(const String& value) {
    std::u16string out;
    out.reserve(std::size_t(value.len()));
    for (char16_t c : value.view()) {
        if (!IsXMLSpecialChar(c)) {
            out += c;
            continue;
        }
        out += u"&#";
        char digits[32];
        for (char d : Digits(digits, unsigned(c), 10)) out += char16_t(d);
        out += u';';
    }
    return String(std::move(out));
}

DebugStore& DebugStore::operator<<(std::u16string_view text) {
    PutText(text, false);
    return *this;
}

DebugStore& DebugStore::operator<<(CNode* node) {
    if (!node) {
        Put("<NULL/>");
        return *this;
    }
    // Bounded like the store: a tree deeper than it accepts (which the
    // parser never builds) is cut, not followed to the end of the stack.
    struct Level {
        // Counting in a constructor and destructor keeps the depth right on every return below,
        // including the cut-off one. The counter belongs to the thread, so a dump started inside
        // another one continues its count.
        Level() { ++dumpDepth; }
        ~Level() { --dumpDepth; }
    } level;
    if (dumpDepth > ObjectStore::kDefaultMaxDepth) {
        Put("<TooDeep/>");
        return *this;
    }
    Put("\n");
    // A node that matches none of the three cases leaves only the newline just written.
    if (IsDumpedNode(node)) {
        node->XMLInfo(*this);
    } else if (const auto* embedded = dynamic_cast<const CEmbeddedNode*>(node)) {
        StoreEmbedded(*embedded);
    } else if (node->IsKindOf(CSequence::ClassMark())) {
        Put("<Sequence>");
        // A sequence counts as a level of its own, so its items are one deeper than it is.
        for (CSeqIterator item(static_cast<CSequence*>(node)); item; ++item) *this << *item;
        Put("</Sequence>");
    }
    return *this;
}

// A node of an embedded-language module: its element, the node header, its
// own attributes and one element per son slot.
void DebugStore::StoreEmbedded(const CEmbeddedNode& node) {
    Put("<");
    PutText(node.ElementName(), false);
    StoreNodeHeader(&node);
    CEmbeddedNode::AttributeList attributes;
    node.ListAttributes(attributes);
    for (const auto& [name, value] : attributes) StoreText(name, value.view());
    Put(">");
    for (NodeRef* son = node.FirstSon(); son; son = son->Next()) Store(node.SonName(son), son->Get());
    Put("</");
    PutText(node.ElementName(), false);
    Put(">");
}

// Writes just the target's id and never enters the target, so links that lead back up the tree
// cannot make the dump recurse.
DebugStore& DebugStore::operator<<(NodeRef* ref) {
    if (!ref) {
        Put("<NULL/>");
        return *this;
    }
    Put("<NodeRef");
    Store(u"IDREF", GetUID(ref->Get()));
    Put("/>");
    return *this;
}

// ------------------------------------------------------------ attributes

void DebugStore::PutNumber(XmlName name, std::string_view digits) {
    Put(" ");
    PutText(name.view(), false);
    Put(" = \"");
    // Needs no escaping, as number text holds no XML special character. The direct append skips
    // the flush test, which the next Put makes up for.
    buffer_ += digits;
    Put("\"");
}

void DebugStore::OpenTextAttribute(XmlName name) {
    Put(" ");
    PutText(name.view(), false);
    Put("=\"");
}

void DebugStore::Store(XmlName name, int value) {
    char digits[32];
    PutNumber(name, Digits(digits, value, 10));
}

// Unsigned values are written in hex and signed ones in decimal, so changing the signedness of an
// accessor's return type also changes how its attribute reads: 31 is "1f" here but "31" as an int.
void DebugStore::Store(XmlName name, unsigned int value) {
    char digits[32];
    PutNumber(name, Digits(digits, value, 16));
}

void DebugStore::Store(XmlName name, long value) {
    char digits[32];
    PutNumber(name, Digits(digits, value, 10));
}

void DebugStore::Store(XmlName name, unsigned long value) {
    char digits[32];
    PutNumber(name, Digits(digits, value, 16));
}

void DebugStore::Store(XmlName name, unsigned short value) {
    char digits[32];
    PutNumber(name, Digits(digits, unsigned(value), 16));
}

void DebugStore::Store(XmlName name, unsigned char value) {
    char digits[32];
    PutNumber(name, Digits(digits, unsigned(value), 16));
}

void DebugStore::Store(XmlName name, double value) {
    char digits[32];
    // %g keeps six significant digits, so 1234567.0 is written as 1.23457e+06 and nearby values
    // can look the same in a dump.
    int n = std::snprintf(digits, sizeof digits, "%g", value);
    PutNumber(name, std::string_view(digits, std::size_t(n > 0 ? n : 0)));
}

void DebugStore::StoreText(XmlName name, std::u16string_view value) {
    OpenTextAttribute(name);
    PutText(value, true);
    Put("\"");
}

void DebugStore::Store(XmlName name, const FileCoordinate& value) {
    char digits[32];
    OpenTextAttribute(name);
    // The three numbers share one digit buffer; each is copied out before the next overwrites it.
    buffer_ += Digits(digits, value.File(), 10);
    buffer_ += ", ";
    buffer_ += Digits(digits, value.Line(), 10);
    buffer_ += ", ";
    buffer_ += Digits(digits, value.Column(), 10);
    Put("\"");
}

void DebugStore::Store(XmlName name, const KeyLex& value) { Store(name, value.ToString()); }

void DebugStore::StoreAttrList(const String& text) {
    // The attribute list is only ever names and numbers, but it is escaped like
    // every other text so that the document stays well-formed.
    Put(" AttrList = \"");
    PutText(text.view(), true);
    Put("\"");
}

void DebugStore::StoreNodeHeader(const CNode* node) {
    Store(u"ID", node->ID());
    Store(u"Attributes", node->GetAttributes());
    Store(u"NodeStart", node->NodeStart());
    Store(u"NodeEnd", node->NodeEnd());
}

// ------------------------------------------------------------ son elements

void DebugStore::Store(XmlName name, CNode* node) {
    Put("<");
    PutText(name.view(), false);
    Put(">");
    *this << node;
    Put("</");
    PutText(name.view(), false);
    Put(">");
}

void DebugStore::Store(XmlName name, NodeRef* ref) {
    Put("<");
    PutText(name.view(), false);
    Put(">");
    *this << ref;
    Put("</");
    PutText(name.view(), false);
    Put(">");
}

void DebugStore::StoreKey(XmlName name, const KeyLex& key) {
    Put("<");
    PutText(name.view(), false);
    Store(u"id", key.Id());
    Store(u"start", key.Start());
    Store(u"stop", key.Stop());
    // Going through unsigned char keeps the number within 0 to 255, and the int then selects the
    // decimal overload; the unsigned char one would write hex.
    Store(u"present", int(static_cast<unsigned char>(key.Present())));
    Put("></");
    PutText(name.view(), false);
    Put(">");
}

// An empty list still gets its named element, with nothing inside, so it can be told apart from a
// missing list.
void DebugStore::StoreLinks(XmlName name, const NodeRefPList* list) {
    if (!list) {
        Put("<NULL/>");
        return;
    }
    Put("<");
    PutText(name.view(), false);
    Put(">");
    for (NodeRefPEntry* entry = list->First(); entry; entry = entry->Next()) *this << entry->GetItem();
    Put("</");
    PutText(name.view(), false);
    Put(">");
}

// The node must not be null. Its class supplies both parts: XMLAttrInfo runs while the start tag
// is still open, XMLSonInfo once it is closed.
void DebugStore::StoreElement(const CNode* node) {
    const char* name = node->Name();
    Put("<");
    Put(name);
    node->XMLAttrInfo(*this);
    Put(">");
    node->XMLSonInfo(*this);
    Put("</");
    Put(name);
    Put(">");
}

// ------------------------------------------------------------ whole dumps

std::string NodeXMLText(CNode* node) {
    DebugStore store;
    store.OpenMemory();
    store << node;
    return store.TakeText();
}

CNode* TreeXMLDump(CNode* node, const char16_t* file) {
    if (!file) return node;
    DebugStore store;
    // The declaration goes through the unescaped text operator, as its angle brackets must
    // survive. The file is completed by the store's destructor on return.
    if (store.Open(String(file))) store << kXMLDeclaration << node;
    return node;
}
