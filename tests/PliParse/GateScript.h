#pragma once
// Scripted token producers for the gate and token-source tests.
#include "PliParse/LexGate.h"
#include "VAZ/Common/Lex.h"

#include <functional>
#include <string>
#include <vector>

namespace gate_test {

// A token on `line` of file 1 at `column`; its stop is its last column.
inline lex Tok(lextype kind, const char* text, unsigned line = 1, unsigned column = 1, int file = 1) {
    const String t(text);
    const unsigned last = column + unsigned(t.len() > 0 ? t.len() - 1 : 0);
    return lex(kind, t, Pos(file, Coord(0, line, column, column)), Pos(file, Coord(0, line, last, last)));
}

// Tokens laid out one after the other on line 1 (no gaps).
inline std::vector<lex> Row(std::initializer_list<std::pair<lextype, const char*>> pieces) {
    std::vector<lex> row;
    unsigned column = 1;
    for (const auto& [kind, text] : pieces) {
        row.push_back(Tok(kind, text, 1, column));
        column += unsigned(String(text).len());
    }
    return row;
}

// Marks its own destruction: proves that a fiber's stack was unwound.
struct UnwindProbe {
    bool* destroyed;
    ~UnwindProbe() { *destroyed = true; }
};

// A producer that outputs `tokens` through the gate and records how far it got.
struct ScriptRun {
    std::vector<lex> tokens;
    int produced = 0;       // Output calls made
    bool finished = false;  // ran to its end
    bool unwound = false;   // its frame was destroyed (normally or unwinding)

    LexGate::Producer For(LexGate& gate) {
        return [this, &gate] {
            UnwindProbe probe{&unwound};
            for (const lex& token : tokens) {
                ++produced;
                gate.Output(token);
            }
            finished = true;
        };
    }
};

// A gate whose EXEC step is given by the test.
class TestGate : public LexGate {
public:
    std::function<void(TestGate&, const lex&)> onExec;
    void ProcessExec(const lex& token) override {
        if (onExec) onExec(*this, token);
    }
};

}  // namespace gate_test
