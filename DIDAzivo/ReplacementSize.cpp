#include "DIDAzivo/ReplacementSize.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroNames.h"
#include "DIDAzivo/MacroObjects.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/MacroState.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kReplacementTooDeep = 9153;

// Sizes beyond every limit stay there instead of overflowing.
constexpr long long kBeyondAll = 1LL << 62;
long long Plus(long long a, long long b) { return a >= kBeyondAll - b ? kBeyondAll : a + b; }

// A value cut into what the rescan passes on as it stands (a run of
// characters) and the names it replaces.
struct Piece {
    const MacroVariable* variable = nullptr;  // the name's variable; none for passed text
    const String* name = nullptr;             // the name as written (for 9153)
    long long length = 0;                     // the characters passed, or the name's
};

// What replacing one variable at one level takes, nested replacements included.
struct Size {
    long long steps = 0;     // replacements, each a step
    long long produced = 0;  // characters counted against the text limit (every level's result)
    long long length = 0;    // characters of the result
    const String* firstCap = nullptr;  // the first name met at the nesting cap, in reading order
};

class ReplacementSizer {
public:
    ReplacementSizer(const lex& token, MacroLexer& parent)
        : token_(token), parent_(parent), state_(Macro()), limits_(MacroLimitSettings()) {}

    // The size of replacing `v` whose value is read at nesting `level`; none
    // when a statement or a procedure in it makes the size depend on running it.
    std::optional<Size> Measure(const MacroVariable& v, int level) {
        const auto key = std::make_pair(&v, level);
        if (const auto found = sizes_.find(key); found != sizes_.end()) return found->second;
        const std::vector<Piece>* pieces = Pieces(v);
        if (!pieces) return std::nullopt;
        Size size{1, 0, 0, nullptr};
        for (const Piece& piece : *pieces) {
            if (!piece.variable) {
                size.length = Plus(size.length, piece.length);
            } else if (level >= limits_.MaxCallDepth) {
                if (!size.firstCap) size.firstCap = piece.name;
                size.length = Plus(size.length, piece.length);
            } else {
                const std::optional<Size> nested = Measure(*piece.variable, level + 1);
                if (!nested) return std::nullopt;
                size.steps = Plus(size.steps, nested->steps);
                size.produced = Plus(size.produced, nested->produced);
                size.length = Plus(size.length, nested->length);
                if (!size.firstCap) size.firstCap = nested->firstCap;
            }
        }
        size.produced = Plus(size.produced, size.length);
        sizes_.emplace(key, size);
        return size;
    }

    // Goes through the replacement of `v` (read at `level`) in the order in
    // which making it counts steps and characters, with every nested
    // replacement that fits taken whole, and gives the messages making it
    // would give up to the first limit passed (which ends the run).
    void Refuse(const MacroVariable& v, int level, long long& produced, long long& steps) {
        if (++steps > limits_.MaxExecutionSteps)
            EndMacroRun(token_.start, msgMacroTooManySteps, Whole(limits_.MaxExecutionSteps));
        long long length = 0;
        for (const Piece& piece : *Pieces(v)) {
            if (!piece.variable) {
                length = Plus(length, piece.length);
                continue;
            }
            if (level >= limits_.MaxCallDepth) {
                ReportCap(*piece.name);
                length = Plus(length, piece.length);
                continue;
            }
            const Size nested = *Measure(*piece.variable, level + 1);
            if (Plus(produced, nested.produced) > limits_.MaxTextLength ||
                Plus(steps, nested.steps) > limits_.MaxExecutionSteps)
                Refuse(*piece.variable, level + 1, produced, steps);
            produced = Plus(produced, nested.produced);
            steps = Plus(steps, nested.steps);
            length = Plus(length, nested.length);
            if (nested.firstCap) ReportCap(*nested.firstCap);
        }
        CheckMacroTextLength(Plus(produced, length), token_.start);
        produced = Plus(produced, length);
    }

    void ReportCap(const String& name) {
        if (std::exchange(capReported_, true)) return;
        state_.replacementCapReported = true;
        Report(token_.start, kReplacementTooDeep, name, Whole(limits_.MaxCallDepth));
    }
    void StartCapReported(bool reported) { capReported_ = reported; }

private:
    // The value of `v` as the rescan cuts it; null when the value runs a
    // statement or calls a procedure, or when its tokens do not give back
    // its text (the sizes would then not add up).
    const std::vector<Piece>* Pieces(const MacroVariable& v) {
        if (const auto found = pieces_.find(&v); found != pieces_.end())
            return found->second ? &*found->second : nullptr;
        std::optional<std::vector<Piece>>& pieces = pieces_[&v];
        pieces = Cut(v);
        return pieces ? &*pieces : nullptr;
    }

    std::optional<std::vector<Piece>> Cut(const MacroVariable& v) {
        const String text = v.ValueCopy().text;
        // Text that is not rescanned is inserted as it stands; a statement in it would run.
        if (!v.rescan) {
            if (text.view().find(u'%') != std::u16string_view::npos) return std::nullopt;
            return std::vector<Piece>{Piece{nullptr, nullptr, text.len()}};
        }
        std::vector<Piece> pieces;
        long long cut = 0;
        MacroLexer lexer(text, token_.start, token_.stop);
        lexer.Buffer().Open();
        lexer.InheritFrom(parent_);
        // The lexer's own messages come when the value is really read.
        ErrorTable->Suspend();
        bool sizable = true;
        for (lex t = lexer.NextRaw(); t.kind != ltEOF; t = lexer.NextRaw()) {
            cut += t.text.len();
            if (t.kind == ltPercent) {
                sizable = false;
                break;
            }
            const MacroVariable* named = t.kind == ltIdent ? Replaced(t, sizable) : nullptr;
            if (!sizable) break;
            if (named) {
                names_.push_back(t.text);
                pieces.push_back(Piece{named, &names_.back(), t.text.len()});
            } else if (!pieces.empty() && !pieces.back().variable) {
                pieces.back().length += t.text.len();
            } else {
                pieces.push_back(Piece{nullptr, nullptr, t.text.len()});
            }
        }
        ErrorTable->Resume();
        lexer.Buffer().Close();
        if (!sizable || cut != text.len()) return std::nullopt;
        return pieces;
    }

    // The variable a name of a rescanned value is replaced by (as the open
    // text replaces it), or none; `sizable` turns false for a procedure.
    const MacroVariable* Replaced(const lex& name, bool& sizable) const {
        const MacroVariable* v = FindMacroObject(name.text);
        if (!v || !v->active || v->dimensioned) return nullptr;
        if (v->nesting && state_.readingCallArguments) return nullptr;
        if (v->typeCode == mtEntry) {
            if (v->code && !v->code->IsBuiltin()) sizable = false;
            return nullptr;
        }
        return v->unassigned ? nullptr : v;
    }

    const lex& token_;
    MacroLexer& parent_;
    MacroState& state_;
    const MacroLimits& limits_;
    bool capReported_ = false;
    std::unordered_map<const MacroVariable*, std::optional<std::vector<Piece>>> pieces_;
    std::map<std::pair<const MacroVariable*, int>, Size> sizes_;
    std::deque<String> names_;  // the names the pieces point at
};

}  // namespace

ReplacementFit SizeReplacement(const MacroVariable& variable, const lex& token, MacroLexer& parent) {
    // A value that inserts changed text cannot be sized from its parts.
    if (MBCSInputExpected() || !variable.value) return ReplacementFit::Unknown;
    MacroState& state = Macro();
    // The outermost replacement starts the count of characters and of 9153.
    const bool outermost = state.replacementDepth == 0;
    // A value found unsizable is not cut again while it stays the same (it
    // may name itself at every level of the replacement).
    std::vector<std::pair<const MacroVariable*, String>>& unsizable = state.unsizableValues;
    if (outermost) unsizable.clear();
    const String& value = variable.value->text;
    const auto same = [&](const auto& known) { return known.first == &variable && known.second == value; };
    if (std::any_of(unsizable.begin(), unsizable.end(), same)) return ReplacementFit::Unknown;
    ReplacementSizer sizer(token, parent);
    const int level = state.replacementDepth + 1;
    const std::optional<Size> size = sizer.Measure(variable, level);
    if (!size) {
        unsizable.emplace_back(&variable, value);
        return ReplacementFit::Unknown;
    }
    long long produced = outermost ? 0 : state.replacedCharacters;
    long long steps = state.executedSteps;
    const MacroLimits& limits = MacroLimitSettings();
    if (Plus(produced, size->produced) <= limits.MaxTextLength && Plus(steps, size->steps) <= limits.MaxExecutionSteps)
        return ReplacementFit::Fits;
    sizer.StartCapReported(!outermost && state.replacementCapReported);
    sizer.Refuse(variable, level, produced, steps);
    return ReplacementFit::Unknown;  // not reached: a limit was passed on the way
}
