#include "servicelib/GdfDB.h"

#include <optional>

namespace {

struct OpenList {
    String name;
    std::vector<String> written;
    bool wroteAny = false;
    std::size_t readAt = 0;
};

std::map<String, std::vector<String>>& Lists() {
    static std::map<String, std::vector<String>> lists;
    return lists;
}

std::optional<OpenList>& Current() {
    static std::optional<OpenList> current;
    return current;
}

bool ReadAt(std::size_t at, String& text) {
    auto& current = Current();
    if (!current) return false;
    const auto found = Lists().find(current->name);
    if (found == Lists().end() || at >= found->second.size()) return false;
    text = found->second[at];
    current->readAt = at + 1;
    return true;
}

}  // namespace

void GdfDB::OpenCWList(const String& name) {
    CloseCWList();
    Current() = OpenList{name, {}, false, 0};
}

void GdfDB::AddCWLRecord(const String& text) {
    if (!Current()) return;
    Current()->written.push_back(text);
    Current()->wroteAny = true;
}

void GdfDB::CloseCWList() {
    auto& current = Current();
    if (!current) return;
    auto& lists = Lists();
    if (current->wroteAny || !lists.count(current->name)) lists[current->name] = std::move(current->written);
    current.reset();
}

bool GdfDB::GetCWLFirstRec(String& text) { return ReadAt(0, text); }

bool GdfDB::GetCWLNextRec(String& text) { return Current() && ReadAt(Current()->readAt, text); }

const std::map<String, std::vector<String>>& GdfDB::CWLists() { return Lists(); }

void GdfDB::ResetCWLists() {
    Current().reset();
    Lists().clear();
}

void GdfDB::SetCWList(const String& name, std::vector<String> records) { Lists()[name] = std::move(records); }
