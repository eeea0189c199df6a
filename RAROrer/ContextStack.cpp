// The context stack: a vector whose bottom entry is never popped.
#include "RAROrer/ContextStack.h"

#include <vector>

namespace {

std::vector<int>& Stack() {
    static std::vector<int> stack{kNoContext};
    return stack;
}

}  // namespace

void ContextStack::Push(int code) { Stack().push_back(code); }

void ContextStack::Pop() {
    if (Stack().size() > 1) Stack().pop_back();
}

int ContextStack::Top() { return Stack().back(); }

int ContextStack::Depth() { return int(Stack().size()); }

void ContextStack::Reset() { Stack().assign(1, kNoContext); }
