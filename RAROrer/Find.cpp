// Declaration look-up. A block's list is searched through an index of its
// names compared upper-cased (first entry kept), so resolving a program's references
// costs one hash look-up per block climbed instead of a walk of the list.
#include "RAROrer/Find.h"

#include "RAROrer/GetByNode.h"
#include "RAROrer/NameIndex.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"

#include <cstdint>
#include <cstring>
#include <forward_list>
#include <unordered_map>
#include <utility>

namespace {

const char kFindPath[] = "RAROrer\\Find";

// Names are nearly always ASCII: those units are upper-cased here, the
// others by ToUpper.
char16_t UpperUnit(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    return ToUpper(c);
}

struct BlockNames {
    NodeRefPEntry* first = nullptr;  // the list as indexed: first entry and count
    int count = -1;
    // Keys view the declarations' names, which stay in node memory while the
    // program does (the index goes with it); a name that is no node's text
    // is kept here.
    NameIndex<CNode*> names;
    std::forward_list<String> kept;
};

std::unordered_map<const CpliBlock*, BlockNames>& Indexes() {
    static std::unordered_map<const CpliBlock*, BlockNames> indexes;
    return indexes;
}

BlockNames& IndexOf(CpliBlock* block, NodeRefPList* list) {
    BlockNames& index = Indexes()[block];
    if (index.first == list->First() && index.count == list->Count()) return index;
    index.names.Clear();
    index.kept.clear();
    for (NodeRefPEntry* e = list->First(); e; e = e->Next()) {
        CNode* node = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (!node) continue;
        String spare;
        std::u16string_view name = NameViewByNode(node, false, spare);
        if (!spare.isEmpty()) name = index.kept.emplace_front(std::move(spare)).view();
        index.names.Emplace(name, node);
    }
    index.first = list->First();
    index.count = list->Count();
    return index;
}

void UpperCaseInPlace(std::u16string& key) {
    for (char16_t& c : key) c = UpperUnit(c);
}

}  // namespace

namespace {

// A unit as the hash takes it: alike for every unit that upper-cases alike.
// An ASCII unit loses its case bit (which folds a few signs together too:
// the equality tells them apart); any other is upper-cased first.
std::uint64_t HashUnit(char16_t c) {
    if (c >= 0x80) c = ToUpper(c);
    return c < 0x80 ? c & 0xDF : c;
}

}  // namespace

std::size_t NameNoCaseHash::operator()(std::u16string_view name) const {
    // FNV-1a over four units a step; a step of ASCII units folds at once.
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = 14695981039346656037ull;
    std::size_t i = 0;
    for (; i + 4 <= name.size(); i += 4) {
        std::uint64_t units;
        std::memcpy(&units, name.data() + i, sizeof units);
        if (units & 0xFF80FF80FF80FF80ull) {
            units = 0;
            for (std::size_t k = 0; k < 4; ++k) units |= HashUnit(name[i + k]) << (16 * k);
        } else {
            units &= 0x00DF00DF00DF00DFull;
        }
        h = (h ^ units) * kPrime;
    }
    for (; i < name.size(); ++i) h = (h ^ HashUnit(name[i])) * kPrime;
    return std::size_t(h ^ (h >> 32));
}

bool NameNoCaseEqual::operator()(std::u16string_view a, std::u16string_view b) const {
    if (a.size() != b.size()) return false;
    // Names compared are mostly written alike: four units a step while they
    // are the same, then unit by unit from the first step that differs.
    std::size_t i = 0;
    for (; i + 4 <= a.size(); i += 4) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) break;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i])) return false;
    return true;
}

std::u16string NameKey(const String& name) {
    std::u16string key(name.view());
    UpperCaseInPlace(key);
    return key;
}

const std::u16string& LookupKey(const String& name) { return LookupKey(name.view()); }

const std::u16string& LookupKey(std::u16string_view name) {
    // Not thread_local: a dynamically loaded library's thread-local heap
    // buffer trips the leak checker's scan of dynamic TLS at exit, and the
    // analysis runs on one thread (its other state is process-wide too).
    static std::u16string key;
    key.assign(name);
    UpperCaseInPlace(key);
    return key;
}

CNode* FindDeclareInList(NodeRefPList* list, const String& name) {
    if (!list) {
        if (!DoDebug()) _Zv_ASSERT(kFindPath, 40);
        return nullptr;
    }
    for (NodeRefPEntry* e = list->First(); e; e = e->Next()) {
        CNode* node = e->GetItem() ? e->GetItem()->Get() : nullptr;
        String spare;
        if (node && NameNoCaseEqual()(NameViewByNode(node, false, spare), name.view())) return node;
    }
    return nullptr;
}

namespace {

CpliDeclare* FindNameInBlock(CpliBlock* block, const HashedName& name) {
    if (!block || !block->SubDeclarations) return nullptr;
    CNode* const* found = IndexOf(block, block->SubDeclarations).names.Find(name);
    if (!found) return nullptr;
    if (!DoDebug() && !IsNodeKind(*found, CpliDeclare::ClassMark())) _Zv_ASSERT(kFindPath, 60);
    return NodeIf<CpliDeclare>(*found);
}

// The innermost block, from the current one outwards, declaring `name`.
std::pair<CpliBlock*, CpliDeclare*> FindInScope(const String& name) {
    const HashedName hashed(name.view());
    for (CpliBlock* block = GetCurrentBlock(); block; block = block->GetParent())
        if (CpliDeclare* declare = FindNameInBlock(block, hashed)) return {block, declare};
    return {nullptr, nullptr};
}

}  // namespace

CpliDeclare* FindDeclareInBlock(CpliBlock* block, const String& name) { return FindDeclareInBlock(block, name.view()); }

CpliDeclare* FindDeclareInBlock(CpliBlock* block, std::u16string_view name) {
    return FindNameInBlock(block, HashedName(name));
}

CpliDeclare* FindDeclareInBlock(CpliBlock* block, const HashedName& name) { return FindNameInBlock(block, name); }

CpliBlock* FindDeclaringBlock(const String& name) { return FindInScope(name).first; }

CpliDeclare* FindDeclare(const String& name) { return FindInScope(name).second; }

void BindControlImplementation(CpliDeclare* declare) {
    auto* control = NodeIf<CpliControlDeclare>(declare);
    if (!control || (control->Implementation && control->Implementation->Get())) return;
    for (CpliBlock* block = GetCurrentBlock(); block; block = block->GetParent()) {
        auto* other = NodeIf<CpliControlDeclare>(FindDeclareInBlock(block, control->Repr));
        if (other && other->Implementation && other->Implementation->Get()) {
            control->Implementation = other->Implementation;
            return;
        }
    }
}

void ResetDeclarationIndex() { Indexes().clear(); }
