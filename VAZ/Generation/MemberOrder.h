#pragma once
// The members each source file includes, in the order of their %INCLUDE
// statements, passed in that order: a writer that reaches a point of a file
// learns which of its members lie before it (a member of comments only
// gives the writer no text of its own to reach it by).
#include "baselib/FileTable.h"

#include <algorithm>
#include <cstddef>
#include <vector>

class MemberOrder {
public:
    // The file that includes `file`, -1 for the main file and files no
    // %INCLUDE brings in.
    static int IncluderOf(int file) {
        if (file <= 0 || file >= FileTable->Count()) return -1;
        const FileCoordinate include = (*FileTable)[file].GetIncludeStart();
        return IsUndefinedPosition(include) || include.File() == file ? -1 : include.File();
    }

    // Calls `pass(member)` for each member of `file` whose %INCLUDE lies
    // before `at` (a position in `file`) and that no earlier call passed.
    template <class Pass>
    void PassBefore(int file, const FileCoordinate& at, Pass&& pass) {
        if (members_.empty()) Build();
        if (file < 0 || std::size_t(file) >= members_.size()) return;
        const std::vector<int>& members = members_[std::size_t(file)];
        for (std::size_t& next = next_[std::size_t(file)];
             next < members.size() && (*FileTable)[members[next]].GetIncludeStart() < at;)
            pass(members[next++]);
    }

private:
    void Build() {
        const int count = FileTable->Count();
        members_.resize(std::size_t(std::max(count, 1)));
        next_.assign(members_.size(), 0);
        for (int file = 1; file < count; ++file)
            if (const int includer = IncluderOf(file); includer >= 0) members_[std::size_t(includer)].push_back(file);
        for (std::vector<int>& members : members_)
            std::stable_sort(members.begin(), members.end(), [](int a, int b) {
                return (*FileTable)[a].GetIncludeStart() < (*FileTable)[b].GetIncludeStart();
            });
    }

    std::vector<std::vector<int>> members_;  // by file
    std::vector<std::size_t> next_;          // by file: the first member not passed
};
