/*
 * Turns the parse tree of one verified Java source into repository records and stores them with
 * the source's metrics. StoreVerifyResults is the entry: it reads decision rules and cross
 * references, has ImportJavaModel fill the records through a ModelBuilder, writes them, and then
 * folds the package. ModelBuilder walks types and members recursively, and its name, entity and
 * relation maps keep the records free of duplicates. Malformed input is thrown as ModelImportError
 * and becomes a failed status in StoreVerifyResults. A static object hands these functions to the
 * verifier when the library loads.
 */
#include "services/javaintake/JavaModelImport.h"

#include "services/javaintake/JavaMetrics.h"
#include "services/javaintake/JavaRegistration.h"
#include "services/javaintake/Texts.h"
#include "repository/ObjectModel.h"
#include "repository/Repository.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace javaintake {
namespace {

// ShortenSignature leaves signatures below this length as they are and shortens longer ones step
// by step.
constexpr std::size_t kNameLimit = 220;
constexpr const char* kJavaClass = "JAVACLASS";
constexpr const char* kJavaInterface = "JAVAINTERFACE";
constexpr const char* kMethod = "METHOD";
constexpr const char* kConstructor = "CONSTRUCTOR";
constexpr const char* kDecision = "DECISION";
constexpr const char* kNotAvailable = "n/a";

// The text after the last "." of `text` (all of it without one).
std::string_view AfterLastDot(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

// The parameter list rebuilt from simple type names: each comma-ended
// parameter by `shortParameter`, the last one after its last ".".
template <class ShortParameter>
std::string RebuildParameters(std::string_view head, std::string_view parameters, ShortParameter shortParameter) {
    // With head "Foo.bar(" and parameters "java.lang.String,java.util.List)" the loop adds
    // "String, " and the last piece adds "List)". The closing parenthesis travels with the last
    // parameter, which is why that one does not go through shortParameter.
    std::string out(head);
    std::size_t start = 0;
    for (std::size_t comma = parameters.find(','); comma != std::string_view::npos;
         start = comma + 1, comma = parameters.find(',', start))
        out += shortParameter(parameters.substr(start, comma - start));
    out += AfterLastDot(parameters.substr(start));
    return out;
}

// A 16-bit signed number as the tree files write rows; ModelImportError
// naming `what` otherwise.
int Int16(std::string_view text, const std::string& what) {
    int value = 0;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits with an optional minus: "", "12a" and "32768" are refused.
    if (ec != std::errc() || at != text.data() + text.size() || value > 32767 || value < -32768)
        throw ModelImportError("The " + what + " \"" + std::string(text) + "\" is not a line number.");
    return value;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // Works byte by byte, so the result has the length of the input and positions found in it hold
    // for the original text. The cast is needed because tolower is undefined for negative char
    // values.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The relation of `base` from a type of `kind`: what an interface holds or
// calls has relations of its own ("InterfaceHasMethod").
std::string RelationFrom(const std::string& kind, const char* base) {
    return kind == kJavaInterface ? std::string("Interface") + base : std::string(base);
}

// The class of a member's signature: up to the last "." before its "(".
std::string ClassOfSignature(std::string_view signature) {
    // Cutting at "(" first keeps dots in parameter types out of the search:
    // "com.acme.Foo.bar(java.lang.String)" gives com.acme.Foo. A signature without a "." before
    // the parenthesis gives an empty string.
    const std::string_view head = signature.substr(0, signature.find('('));
    const std::size_t dot = head.rfind('.');
    return std::string(dot == std::string_view::npos ? std::string_view() : head.substr(0, dot));
}

// The type a source is named after: its Name up to its last ".java"
// ("com.acme.Foo.java" gives com.acme.Foo).
std::string TypeOfSource(const std::string& name) { return name.substr(0, Lower(name).rfind(".java")); }

// Stands for whatever can be an end of a relation: the file, a type, a member or a decision.
// className and classPath are filled for the file and for types, which hand them down to nested
// types.
struct TypeObject {
    std::string kind, name, className, classPath;
};

// Builds the records of one unit.
class ModelBuilder {
public:
    // Holds references to its arguments, so they must outlive the builder. Entities already in
    // `records` are indexed first, so that later values are added to them instead of creating a
    // second entity.
    ModelBuilder(const JavaSourceFacts& source, const DecisionRules& rules, const CrossReferenceTable& crossReferences,
                 const ObjectModel* existing, ProgramRecords& records)
        : source_(source), rules_(rules), crossReferences_(crossReferences), existing_(existing), records_(records) {
        ownType_ = TypeOfSource(source.name);
        for (std::size_t i = 0; i < records.entities.size(); ++i)
            index_[{records.entities[i].kind, records.entities[i].name}] = i;
    }

    void StoreTypes(pugi::xml_node element, const TypeObject& parent, bool topLevel) {
        const std::string qualified = Required(element, "name");
        // Kind comes from the element name. Class name and class path are those of the parent, and
        // so in the end those of the source file, at whatever depth the type is nested.
        TypeObject type{std::string_view(element.name()) == "interface" ? kJavaInterface : kJavaClass, {},
                        parent.className, parent.classPath};
        type.name = NameFor(type.kind, qualified);
        // The true name goes in, not the repository name, because MarkKnownConstructors compares
        // it with the class part of signatures.
        types_.insert(qualified);
        Set(Entity(type.kind, type.name), {{"AKA", qualified},
                                           {"Source", kNotAvailable},
                                           {"Sid", source_.id},
                                           {"ClassName", type.className},
                                           {"ClassPath", type.classPath},
                                           {"Modifiers", element.attribute("modifiers").value()}});
        const bool isClass = type.kind == kJavaClass;
        // Nested types are linked to the file as well as to the type around them; a top-level type
        // has just the link to the file.
        Relate("JAVAFILE", source_.name, isClass ? "DefinesJavaClass" : "DefinesJavaInterface", type);
        if (!topLevel)
            Relate(parent.kind, parent.name, RelationFrom(parent.kind, isClass ? "HasJavaClass" : "HasJavaInterface"),
                   type);
        // Recursion runs along two ways: nested types come straight back to StoreTypes, and types
        // declared inside a member come back through StoreMembers. Elements of other names are
        // passed over.
        for (pugi::xml_node child : element.children()) {
            const std::string_view kind = child.name();
            if (kind == "initializer" || kind == "field" || kind == "constructor" || kind == "method")
                StoreMembers(child, type);
            else if (kind == "class" || kind == "interface")
                StoreTypes(child, type, false);
        }
    }

    // Constructors of the classes this source defines, and constructors
    // called whose class is known, are no open references.
    void MarkKnownConstructors() {
        // Known means defined in this source or present in the repository as a class or interface.
        // Without a repository, the types of this source alone decide.
        auto known = [&](const std::string& name) {
            const std::string owner = ClassOfSignature(name);
            if (types_.count(owner)) return true;
            if (!existing_ || owner.empty()) return false;
            return existing_->FindObject(kJavaClass, owner) || existing_->FindObject(kJavaInterface, owner);
        };
        // Has to run after the types are stored, because a constructor can be called before the
        // walk reaches its class and types_ is complete only then.
        for (std::size_t i = 0; i < records_.entities.size(); ++i)
            if (records_.entities[i].kind == kConstructor && known(records_.entities[i].name))
                Set(i, {{"CWID", kNotAvailable}});
        if (!existing_) return;
        // Constructors that the repository holds but this run has not mentioned: when their class
        // is defined here, they get an entity carrying just the CWID.
        for (const ObjectRef& constructor : existing_->ObjectsOfType(kConstructor))
            if (!index_.count({kConstructor, constructor.name}) && types_.count(ClassOfSignature(constructor.name)))
                Set(Entity(kConstructor, constructor.name), {{"CWID", kNotAvailable}});
    }

private:
    using Values = std::initializer_list<std::pair<const char*, std::string>>;

    static std::string Required(pugi::xml_node element, const char* attribute) {
        const pugi::xml_attribute value = element.attribute(attribute);
        // An attribute that is present but empty is refused like a missing one, since names and
        // signatures are built from it.
        if (!value || !*value.value())
            throw ModelImportError("A \"" + std::string(element.name()) + "\" element of the parse tree has no \"" +
                                   attribute + "\".");
        return value.value();
    }

    void StoreMembers(pugi::xml_node member, const TypeObject& type) {
        const std::string_view kind = member.name();
        // Private methods get no object, and initializers and fields fall through both branches.
        // Their calls and nested types are still stored below, as relations of the type rather
        // than of the member.
        if (kind == "constructor") {
            StoreDeclared(member, type, kConstructor, "HasConstructor");
        } else if (kind == "method" &&
                   std::string_view(member.attribute("modifiers").value()).find("private") == std::string_view::npos) {
            StoreDeclared(member, type, kMethod, "HasMethod");
        }
        // Calls into the source's own top-level class are no relation.
        for (pugi::xml_node call : member.children("invocation"))
            if (CalledType(call) != ownType_) StoreCall(call, type, kMethod, "InvokesMethod", true);
        // Creations are kept even for the source's own classes; MarkKnownConstructors later gives
        // those constructors the CWID "n/a".
        for (pugi::xml_node call : member.children("creation")) StoreCall(call, type, kConstructor, "CallsConstructor", false);
        for (pugi::xml_node nested : member.children("class")) StoreTypes(nested, type, false);
        for (pugi::xml_node nested : member.children("interface")) StoreTypes(nested, type, false);
    }

    // The type a call's description names: up to its last "(", then up to
    // the last "." before that.
    static std::string CalledType(pugi::xml_node call) {
        const std::string description = Required(call, "description");
        // "com.acme.Foo.bar(int)" gives com.acme.Foo, which is skipped when the source is
        // com.acme.Foo.java. "com.acme.Foo.Inner.run()" gives com.acme.Foo.Inner, which differs,
        // so that call is stored.
        const std::size_t paren = description.rfind('(');
        if (paren == std::string::npos)
            throw ModelImportError("The call \"" + description + "\" of the parse tree has no \"(\".");
        const std::size_t dot = description.rfind('.', paren);
        return dot == std::string::npos ? std::string() : description.substr(0, dot);
    }

    void StoreDeclared(pugi::xml_node member, const TypeObject& type, const char* kind, const char* relation) {
        if (type.kind == kJavaInterface && std::string_view(kind) == kConstructor) return;  // no such relation
        const std::string signature = ShortenSignature(Required(member, "description"));
        const TypeObject object{kind, NameFor(kind, signature), {}, {}};
        // A CWID of "n/a" marks the member as resolved. If a call has already created the entity,
        // these values are added to it.
        Set(Entity(kind, object.name), {{"AKA", signature},
                                        {"CWID", kNotAvailable},
                                        {"Sid", source_.id},
                                        {"Modifiers", member.attribute("modifiers").value()}});
        Relate(type.kind, type.name, RelationFrom(type.kind, relation), object);
    }

    void StoreCall(pugi::xml_node call, const TypeObject& type, const char* kind, const char* relation,
                   bool invocation) {
        const std::string signature = ShortenSignature(Required(call, "description"));
        const TypeObject called{kind, NameFor(kind, signature), {}, {}};
        // Sets the AKA and leaves the CWID alone. A member declared elsewhere in the source
        // therefore keeps its "n/a", whichever of declaration and call comes first.
        Set(Entity(kind, called.name), {{"AKA", signature}});
        Relate(type.kind, type.name, RelationFrom(type.kind, relation), called);
        // Runs for repeated calls too: Relate drops the second relation to the same member, but a
        // call on another row or column is a decision of its own.
        StoreDecisions(call, called, type, invocation);
    }

    void StoreDecisions(pugi::xml_node call, const TypeObject& called, const TypeObject& type, bool invocation) {
        if (!rules_.enabled) return;
        const std::string description = call.attribute("description").value();
        for (const DecisionRules::Seed& seed : rules_.seeds) {
            // The added "*" makes the seed a prefix pattern. The full description is compared, not
            // the shortened signature, so shortening cannot hide a match.
            if (!LikeMatch(description, seed.pattern + "*")) continue;
            const std::string column = call.attribute("fromCol").value();
            // Parsed only after a seed matches, so a bad row in a call that no seed covers raises
            // no error.
            const int row = Int16(call.attribute("fromRow").value(), "row of the call " + description);
            const TypeObject decision{kDecision,
                                      NameFor(kDecision, type.name + ".0." + std::to_string(row) + "." + column),
                                      {}, {}};
            // The name is built from type, row and column, as in "com.acme.Foo.0.12.5". When two
            // seeds match one call, they share this entity and the later seed's DecisionType
            // replaces the earlier one.
            const std::size_t at = Entity(kDecision, decision.name);
            Set(at, {{"AKA", "Decision " + std::string(AfterLastDot(type.name)) + "->" + called.name},
                     {"DecisionType", seed.type},
                     {"Sid", source_.id}});
            for (const auto& [line, id] : crossReferences_)
                if (line == row) {
                    // The first table entry for the row wins. Without one, no CWID is set here.
                    Set(at, {{"CWID", id}});
                    break;
                }
            Relate(type.kind, type.name, RelationFrom(type.kind, invocation ? "InvokesDecision" : "ConstructsDecision"),
                   decision);
        }
    }

    // The repository name of an object of `kind` whose true name is
    // `name`: the name itself, unless another object's name differs from it
    // only by letter case (the repository tells names apart without case).
    std::string NameFor(const std::string& kind, const std::string& name) {
        // The answer is kept for each kind and name, so declarations and calls of one member agree
        // on its repository name throughout the run.
        auto [resolved, added] = resolved_.try_emplace({kind, name});
        if (!added) return resolved->second;
        const std::string lower = Lower(name);
        // The first name seen in a given lower-case form holds the plain form, unless the
        // repository already has an object of that kind under it, whose spelling then takes
        // precedence. If "ab" holds it, "Ab" is stored as "163Ab", 65 + 98 being 163.
        auto [taken, fresh] = takenNames_.try_emplace({kind, lower}, name);
        if (fresh && existing_)
            if (const auto found = existing_->FindObject(kind, name)) taken->second = found->name;
        resolved->second = taken->second == name ? name : PrefixCharSum(name);
        return resolved->second;
    }

    std::size_t Entity(const std::string& kind, const std::string& name) {
        // Gives back a position, not a reference, because a later push_back can move the entities
        // in memory.
        auto [at, added] = index_.try_emplace({kind, name}, records_.entities.size());
        if (added) records_.entities.push_back({kind, name, {}, {}});
        return at->second;
    }

    // Sets attributes of an entity, a later value of a name replacing the
    // earlier one.
    void Set(std::size_t entity, Values values) {
        std::vector<RecordAttr>& attrs = records_.entities[entity].attrs;
        for (const auto& [name, value] : values) {
            auto same = std::find_if(attrs.begin(), attrs.end(), [&](const RecordAttr& a) { return a.name == name; });
            if (same != attrs.end()) same->value = value;
            else attrs.push_back({name, value, 0});
        }
    }

    void Relate(const std::string& fromKind, const std::string& fromName, const std::string& relation,
                const TypeObject& to) {
        // Calling one method ten times from a type leaves one relation. The key puts the relation
        // name before the target, while the record takes it last.
        if (relations_.insert({fromKind, fromName, relation, to.kind, to.name}).second)
            records_.relations.push_back({fromKind, fromName, to.kind, to.name, relation});
    }

    const JavaSourceFacts& source_;
    const DecisionRules& rules_;
    const CrossReferenceTable& crossReferences_;
    // May be null; names are then compared within this run alone.
    const ObjectModel* existing_;
    ProgramRecords& records_;
    std::string ownType_;
    std::set<std::string> types_;  // the true names of the types this source defines
    // Positions in records_.entities, so entities must not be removed or reordered while the
    // builder is in use.
    std::map<std::pair<std::string, std::string>, std::size_t> index_;
    std::map<std::pair<std::string, std::string>, std::string> resolved_;    // (kind, true name) -> repository name
    std::map<std::pair<std::string, std::string>, std::string> takenNames_;  // (kind, lower name) -> first name
    std::set<std::tuple<std::string, std::string, std::string, std::string, std::string>> relations_;
};

// A pattern element of LikeMatch.
struct LikeToken {
    enum Kind { kAnyRun, kAnyOne, kDigit, kSet, kLiteral } kind;
    std::string set;  // kSet: the characters, ranges expanded; kLiteral: the character
    bool negated = false;

    // Tests one character. kAnyRun falls to the default because LikeMatch handles runs itself and
    // does not ask here.
    bool Matches(char c) const {
        switch (kind) {
        case kAnyOne: return true;
        case kDigit: return c >= '0' && c <= '9';
        // With negated set the result flips: "[!a-c]" refuses "b" and accepts "d".
        case kSet: return (set.find(c) != std::string::npos) != negated;
        case kLiteral: return c == set[0];
        default: return false;
        }
    }
};

std::vector<LikeToken> LikeTokens(std::string_view pattern) {
    std::vector<LikeToken> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A "[" without a closing "]" has no end to find and drops to the last branch, where it is
        // an ordinary character.
        const std::size_t close = c == '[' ? pattern.find(']', i + 1) : std::string_view::npos;
        if (c == '*') {
            tokens.push_back({LikeToken::kAnyRun, {}});
        } else if (c == '?') {
            tokens.push_back({LikeToken::kAnyOne, {}});
        } else if (c == '#') {
            tokens.push_back({LikeToken::kDigit, {}});
        } else if (close != std::string_view::npos) {
            LikeToken token{LikeToken::kSet, {}};
            std::string_view list = pattern.substr(i + 1, close - i - 1);
            if (!list.empty() && list.front() == '!') token.negated = true, list.remove_prefix(1);
            for (std::size_t j = 0; j < list.size(); ++j) {
                // A "-" forms a range only between two characters. At the start or end of the list
                // it stands for itself, so "[a-]" accepts "a" and "-".
                if (j + 2 < list.size() && list[j + 1] == '-') {
                    // Counted in int because an unsigned char counter would wrap at 255 and the
                    // loop would not end.
                    for (int from = static_cast<unsigned char>(list[j]); from <= static_cast<unsigned char>(list[j + 2]); ++from)
                        token.set += char(from);
                    j += 2;
                } else {
                    token.set += list[j];
                }
            }
            tokens.push_back(std::move(token));
            i = close;
        } else {
            tokens.push_back({LikeToken::kLiteral, std::string(1, c)});
        }
    }
    return tokens;
}

// The cross-reference table that an outside analysis leaves for a source;
// none when missing.
CrossReferenceTable ReadCrossReferences(FrontEnd& frontEnd, const std::string& sourceName) {
    // The name becomes part of a path, so one with a separator gets an empty table instead of a
    // file outside the folder.
    if (sourceName.find('/') != std::string::npos || sourceName.find('\\') != std::string::npos) return {};
    const auto path =
        frontEnd.WorkspacePath(std::string(kCrossReferenceFolder) + "/" + sourceName + kCrossReferenceSuffix);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return {};
    return ParseCrossReferenceTable(ReadWholeFile(*path), *path);
}

// The verifier hands each source's results to this side of the intake.
struct ModelSide final : JavaResultImport {
    std::optional<std::string> PackageOfJavaFile(FrontEnd& frontEnd, const std::string& javaFileId) override {
        // The qualification is needed: the bare name would find this member and call it again
        // without end.
        return javaintake::PackageOfJavaFile(frontEnd, javaFileId);
    }
    bool StoreVerifyResults(FrontEnd& frontEnd, const std::string& javaFileId, const SourceResults& results,
                            std::string& error) override {
        return javaintake::StoreVerifyResults(frontEnd, javaFileId, results, error);
    }
};
ModelSide modelSide;
// Runs when the library is loaded. modelSide is static, so the pointer handed over stays valid
// until the program winds down.
const bool kModelSideSet = (SetJavaResultImport(&modelSide), true);

}  // namespace

std::string ShortenSignature(std::string_view signature) {
    const std::size_t paren = signature.find('(');
    if (paren == std::string_view::npos)
        throw ModelImportError("The signature \"" + std::string(signature) + "\" has no \"(\".");
    std::string text(signature);
    if (text.size() < kNameLimit) return text;
    const std::size_t last = signature.rfind('.', paren);
    if (last == std::string_view::npos)
        throw ModelImportError("The signature \"" + std::string(signature) + "\" is too long and has no \".\".");
    // Keeps the class and member: "com.acme.Foo.bar(" becomes "Foo.bar(". The test for 0 matters
    // because last - 1 would wrap to the largest value and rfind would search the whole signature,
    // parameters included.
    if (const std::size_t secondLast = last == 0 ? std::string_view::npos : signature.rfind('.', last - 1);
        secondLast != std::string_view::npos)
        text.erase(0, secondLast + 1);
    if (text.size() < kNameLimit) return text;
    // Looked up again because the erase above moved it. head and parameters are views into text,
    // which must not change from here on.
    const std::size_t open = text.find('(');
    const std::string_view head = std::string_view(text).substr(0, open + 1);
    const std::string_view parameters = std::string_view(text).substr(open + 1);
    std::string simple = RebuildParameters(head, parameters, [](std::string_view parameter) {
        return std::string(AfterLastDot(parameter)) + ", ";
    });
    if (simple.size() < kNameLimit) return simple;
    // The last resort: parameters before the last are cut to three letters, so "String, List)"
    // becomes "Str, List)". The result is returned whatever its length.
    return RebuildParameters(head, parameters, [](std::string_view parameter) {
        return std::string(AfterLastDot(parameter).substr(0, 3)) + ", ";
    });
}

std::string PrefixCharSum(std::string_view text) {
    int sum = 0;
    for (std::size_t i = 0; i < text.size();) {
        // One character a code: UTF-8 sequences count as one, outside Latin-1 as "?".
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length. A stray continuation byte counts as one character with
        // its own value, so the loop moves on even in malformed text.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        int code = lead;
        // For "é", bytes C3 A9, this gives (3 << 6) | 0x29 = 233, its Latin-1 code. Two-byte
        // characters above 255 are turned into "?" by the next line, as longer sequences are.
        if (length == 2 && i + 1 < text.size()) code = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
        if (length > 2 || code > 0xFF) code = '?';
        sum += code;
        // Checked after each character, so the sum stays within 16 signed bits and the addition
        // cannot overflow.
        if (sum > 32767)
            throw ModelImportError("The name \"" + std::string(text) +
                                   "\" is too long to be kept apart from a name that differs only in letter case.");
        i += length;
    }
    return std::to_string(sum) + std::string(text);
}

bool LikeMatch(std::string_view text, std::string_view pattern) {
    // The pattern must cover the whole text, and letters are compared with their case. On a
    // mismatch the search returns to the latest "*" and lets it take one more character. For
    // "abcb" and "a*b", the "b" first matches at index 1, the pattern then runs out before "c",
    // and the retries reach the "b" at index 3. An earlier "*" needs no second try, as the latest
    // one can absorb whatever follows.
    const std::vector<LikeToken> tokens = LikeTokens(pattern);
    std::size_t t = 0, p = 0, starToken = std::string::npos, starText = 0;
    while (t < text.size()) {
        if (p < tokens.size() && tokens[p].kind == LikeToken::kAnyRun) {
            starToken = p++;
            starText = t;
        } else if (p < tokens.size() && tokens[p].Matches(text[t])) {
            ++p, ++t;
        } else if (starToken != std::string::npos) {
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].kind == LikeToken::kAnyRun) ++p;
    return p == tokens.size();
}

DecisionRules ReadDecisionRules(const OptionsDocument* options) {
    DecisionRules rules;
    // Without options or a JAVAFILE section the rules stay as constructed, with an empty seed
    // list.
    if (!options) return rules;
    const pugi::xml_node java = options->Select("//LIST[@NAME='Source']/CASE[@NAME='JAVAFILE']");
    if (!java) return rules;
    rules.enabled = std::string_view(java.find_child_by_attribute("BOOL", "NAME", "ENDEC").attribute("VALUE").value()) ==
                    "true";
    const pugi::xml_node seeds = java.find_child_by_attribute("LIST", "NAME", "SEEDLIST");
    // Seeds keep the order of the document, which matters where two of them match one call:
    // StoreDecisions lets the later one set the type. Unchecked strings are left out.
    for (pugi::xml_node type : seeds.children("CASE"))
        for (pugi::xml_node strings : type.children("STRINGS"))
            for (pugi::xml_node seed : strings.children("STRING"))
                if (std::string_view(seed.attribute("CHECKED").value()) == "true")
                    rules.seeds.push_back({type.attribute("NAME").value(), seed.attribute("VALUE").value()});
    return rules;
}

CrossReferenceTable ParseCrossReferenceTable(std::string_view text, const std::string& path) {
    CrossReferenceTable table;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted though they give no entry, so the number in an error message
        // agrees with the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t blank = line.find_first_of(" \t");
        // "12  A7" gives row 12 and id "A7". The id runs to the end of the line, blanks inside it
        // included. A line starting with a blank has an empty number and is refused by Int16.
        const std::size_t id = blank == std::string_view::npos ? blank : line.find_first_not_of(" \t", blank);
        if (id == std::string_view::npos)
            throw ModelImportError(path + " line " + std::to_string(number) + ": not a line number and an id.");
        table.emplace_back(Int16(line.substr(0, blank), "line number in " + path), std::string(line.substr(id)));
    }
    return table;
}

void ImportJavaModel(pugi::xml_node unit, const JavaSourceFacts& source, const DecisionRules& rules,
                     const CrossReferenceTable& crossReferences, const ObjectModel* existing, ProgramRecords& records) {
    // Everything goes into `records`, which can be left partly filled when an exception is thrown;
    // StoreVerifyResults clears it in that case.
    ModelBuilder builder(source, rules, crossReferences, existing, records);
    const TypeObject file{"JAVAFILE", source.name, source.className, source.classPath};
    const std::string primary = TypeOfSource(source.name);
    // The type the source is named after goes to the front. NameFor lets the first of two names
    // that differ in letter case keep its plain form, so within this source the primary type has
    // precedence.
    std::vector<pugi::xml_node> types;
    for (pugi::xml_node type : unit.children())
        if (std::string_view kind = type.name(); kind == "class" || kind == "interface")
            types.insert(primary == type.attribute("name").value() ? types.begin() : types.end(), type);
    for (pugi::xml_node type : types) builder.StoreTypes(type, file, true);
    // Last, because it depends on the types gathered by the calls above.
    builder.MarkKnownConstructors();
}

bool StoreVerifyResults(FrontEnd& frontEnd, const std::string& javaFileId, const SourceResults& results,
                        std::string& error) {
    ObjectModel* repository = frontEnd.Repository();
    // A missing repository and an unknown id end in the same error, before anything is written.
    const auto file = repository ? repository->Object(javaFileId) : std::nullopt;
    if (!file) {
        error = "No Java source " + javaFileId + " in the workspace.";
        return false;
    }
    int status = results.parseStatus;
    bool imported = true;
    ProgramRecords records;
    records.source = javaFileId;
    RecordEntity source{file->type, file->name, {}, {}};
    try {
        if (results.metricsRoot)
            source.attrs = SourceMetricAttributes(MetricScope(results.metricsRoot, file->name), file->name);
        // The model is imported only for status 1 with a tree. Other statuses still get their
        // ParseStatus and whatever metrics were found.
        if (status == 1 && results.unit) {
            const JavaSourceFacts facts{javaFileId, file->name, repository->Attribute(javaFileId, "ClassName").value_or(""),
                                        repository->Attribute(javaFileId, "ClassPath").value_or("")};
            ImportJavaModel(results.unit, facts, ReadDecisionRules(frontEnd.WorkspaceOptions()),
                            ReadCrossReferences(frontEnd, file->name), repository, records);
        }
    } catch (const std::exception& e) {
        error = e.what();
        imported = false;
        // The source is recorded as failed with none of the model's entities or relations. Metrics
        // read before the failure stay in source.attrs, but status 2 keeps them out of the package
        // fold.
        status = 2;
        records.entities.clear();
        records.relations.clear();
    }
    source.attrs.insert(source.attrs.begin(), RecordAttr{"ParseStatus", std::to_string(status), 1});
    // Put in front once the import is over. Doing so earlier would shift the positions that
    // ModelBuilder keeps.
    records.entities.insert(records.entities.begin(), std::move(source));

    std::string writeError;
    auto writer = Repository::Open(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder) + "/" + FrontEnd::kRepositoryFile,
                                   frontEnd.Model(), writeError);
    if (!writer || !writer->WriteProgram(records, writeError)) {
        // Replaces an import error, if there was one: nothing has been stored, so the write
        // failure is what the caller must hear about.
        error = writeError;
        return false;
    }
    // The writer is closed before the open repository is told to look for changes. The fold below
    // reads through that repository and needs the new ParseStatus and metrics.
    writer.reset();
    repository->PollExternalChanges();
    try {
        // Done after a failed import too, so the package loses the share of a source that no
        // longer counts. The metrics root is then withheld, and the package-only values stay as
        // they were.
        if (const auto package = PackageOfJavaFile(frontEnd, javaFileId))
            FoldPackage(frontEnd, *package, {}, imported ? results.metricsRoot : pugi::xml_node());
    } catch (const std::exception& e) {
        // An earlier import error is kept, since it came first and explains more than a failing
        // fold.
        if (imported) error = e.what();
        return false;
    }
    return imported;
}

std::optional<std::string> PackageOfJavaFile(FrontEnd& frontEnd, const std::string& javaFileId) {
    // An existing link answers without a registration; a source without one goes through
    // RegisterJavaFile in its lookup mode, whose result may be empty.
    if (auto package = LinkedPackage(frontEnd, javaFileId)) return package;
    return RegisterJavaFile(frontEnd, javaFileId, JavaRegistrationMode::kPackageLookup);
}

}  // namespace javaintake
