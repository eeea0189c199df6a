// Marking changed model parts for regeneration.
#include "VAZ/Generation/Invalidator.h"

#include "VAZ/Nodes/Nodes.h"

namespace {

class UnTrapPresent : public Iter {
public:
    void Visit(KeyLex& key) override {
        if (key.present) key.UnTrap();
    }
};

}  // namespace

void Invalidator::Invalidate(CpliType* type, int kind) {
    if (!type || kind != kKeyTokens) return;
    UnTrapPresent untrap;
    type->IterText(untrap);
}
