#pragma once
// The state of the macro language for one preprocessor run: the objects
// made while it runs (expression nodes, variables, procedure descriptors,
// labels), the name table, the invocation in progress and the counters.
// ResetMacroState() starts a run with nothing of the previous one.
#include "DIDAzivo/MacroNames.h"
#include "DIDAzivo/MacroObjects.h"
#include "DIDAzivo/Export.h"

#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class MacroExpr;

// Owns the run's objects; they are destroyed together, newest first. The
// expression nodes a statement of open text makes are needed only while it
// runs: ReleaseSince gives them back (a loop pass would otherwise keep the
// nodes of every statement it ran until the run ends).
class DIDAZIVO_API MacroPool {
public:
    MacroPool() = default;
    MacroPool(const MacroPool&) = delete;
    MacroPool& operator=(const MacroPool&) = delete;
    ~MacroPool() { Clear(); }

    template <class T, class... A>
    T* New(A&&... args) {
        T* object = new T(std::forward<A>(args)...);
        owned_.push_back({object, [](void* p) { delete static_cast<T*>(p); }});
        if constexpr (!std::is_base_of_v<MacroExpr, T>) keptFrom_ = owned_.size();
        return object;
    }
    // Takes over an object made outside the pool (kept as New's are).
    template <class T>
    T* Adopt(std::unique_ptr<T> owned) {
        T* object = owned.release();
        owned_.push_back({object, [](void* p) { delete static_cast<T*>(p); }});
        if constexpr (!std::is_base_of_v<MacroExpr, T>) keptFrom_ = owned_.size();
        return object;
    }
    void Clear() {
        ReleaseNewerThan(0);
        keptFrom_ = 0;
    }
    std::size_t Size() const { return owned_.size(); }
    // Where the objects made from now on begin.
    std::size_t Mark() const { return owned_.size(); }
    // Destroys the objects made since `mark` when all of them are expression
    // nodes. Any other object (a variable, a label, a procedure, its code) may
    // be named in the name table or hold nodes made with it: then all stay.
    void ReleaseSince(std::size_t mark) {
        if (keptFrom_ <= mark) ReleaseNewerThan(mark);
    }

private:
    void ReleaseNewerThan(std::size_t mark) {
        while (owned_.size() > mark) {
            auto [object, destroy] = owned_.back();
            owned_.pop_back();
            destroy(object);
        }
    }

    std::vector<std::pair<void*, void (*)(void*)>> owned_;
    std::size_t keptFrom_ = 0;  // one past the newest object that is not an expression node
};

// The expression nodes made while it lives are released when it ends (see
// MacroPool::ReleaseSince); scopes nest.
class DIDAZIVO_API MacroNodeScope {
public:
    MacroNodeScope();
    ~MacroNodeScope();
    MacroNodeScope(const MacroNodeScope&) = delete;
    MacroNodeScope& operator=(const MacroNodeScope&) = delete;

private:
    std::size_t mark_;
};

class MacroLexer;
struct GroupBody;

// The run's counters and marks: reset together, by assigning a fresh value.
struct MacroRunValues {
    MacroInvocation* invocation = nullptr;  // innermost running procedure
    int invocationDepth = 0;
    int nextInvocationNumber = 0;
    int counter = 1;              // COUNTER
    int currentTokenColumn = 0;   // MACCOL outside procedures
    int expressionDepth = 0;      // nesting of the expression being parsed
    int replacementDepth = 0;     // nesting of replacements being rescanned
    long long replacedCharacters = 0;     // text the outermost replacement produced so far
    bool replacementCapReported = false;  // 9153 given in the outermost replacement
    bool replacementSized = false;  // a replacement being made was sized whole and fits the limits
    // Values of the outermost replacement that could not be sized in advance.
    std::vector<std::pair<const MacroVariable*, String>> unsizableValues;
    bool misplacedProcessReported = false;  // a %PROCESS right of column 1 was reported
    int executedSteps = 0;        // statements run (bounded by MaxExecutionSteps)
    // Work not yet counted as a step (MacroLimits: CountMacroReading, CountMacroValueCharacters).
    int uncountedReading = 0;
    long long uncountedValueCharacters = 0;
    int groupDepth = 0;           // %DO groups of open text being run
    int forwardSearches = 0;      // forward %GOTO searches begun
    int statementNesting = 0;     // %DO groups and %IF/%SELECT units being run
    GroupBody* groupBody = nullptr;  // the body of the innermost %DO group being read
    int passOverDepth = -1;       // the group depth where the unit being passed over began
    MacroLexer* callSiteLexer = nullptr;  // the open text a procedure was invoked from
    bool procedureSearch = false; // a "?" looks ahead for the %PROCEDURE of its name
    int proceduresRead = 0;       // %PROCEDURE statements met
    // The last look-ahead that read to the end of its text and met no
    // %PROCEDURE: a later one from further on in that text finds none either.
    std::shared_ptr<const void> fruitlessSearchText;
    Pos fruitlessSearchFrom;
    bool inAutoinclude = false;   // a procedure's result is being put out (marks the variables it declares)
    bool readingCallArguments = false;  // the positional arguments of an open-text call are being read
    // The open-text labels made, by place (text, read offset, key): a loop
    // pass defines the labels of its body again in the objects of the last.
    std::map<std::tuple<const void*, unsigned, String>, Label*> labelsByPlace;
    // The same for the variables a statement makes for an undeclared name.
    std::map<std::tuple<const void*, unsigned, String>, MacroVariable*> variablesByPlace;
    int doGroupCount = 0;         // compiled DO groups (their label numbers)
    int selectGroupCount = 0;     // compiled SELECT groups (their exit label numbers)
};

struct DIDAZIVO_API MacroState : MacroRunValues {
    MacroPool pool;
    MacroNameTable<MacroSymbol> symbols;
};

// The run's state (made on first use).
DIDAZIVO_API MacroState& Macro();
// Drops every object, name and value of the previous run.
DIDAZIVO_API void ResetMacroState();

DIDAZIVO_API MacroInvocation* CurrentInvocation();
