#pragma once
// DEFAULT rules: the user rules in force (block-scoped, newest first), the
// language's built-in rules, their application to a declaration's attribute
// set, and the XML debug dump of the rules in force.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/Common/List.h"
#include "VAZ/DeclareAttributes/Int256.h"
#include "baselib/String.h"

class CNode;
class CpliDefault;
class CpliTarget;
class CpliRange;
class PliAttr;

// Newest rule first; copies share their tails, so saving the list at a
// block's entry and assigning it back at the block's end scopes its rules.
using DefaultRuleList = VAZ::list<CpliDefault*>;

// The user rules in force: DEFAULT statements push their rules on the front.
PLIPARSE_API DefaultRuleList& CurrentDefaultRules();
// Empties the user rules; a new program's parse starts with none, so rules
// of a program whose blocks were left unbalanced never outlive its nodes.
PLIPARSE_API void ResetDefaultRules();
// The built-in rules, built on first use (never freed); the list ends with a
// null element.
PLIPARSE_API const DefaultRuleList& BuiltinDefaultRules();

// The attributes that carry a size (string length, precision and scale):
// what a VALUE item supplies.
PLIPARSE_API const _int256_& SizeAttributeMask();

// Completes `set` from the user and built-in rules (once per set), then adds
// what the result implies: the not-variable attribute, a generated RETURNS
// descriptor for ENTRY/GENERIC/WHEN, EXTERNAL for ENTRY and FILE; reports
// POSITION without DEFINED and OPTIONAL/LIST without PARAMETER (5726).
// `name` is the declared name (empty for a generated descriptor); `at` gives
// the position of added attributes and of the messages (null: none).
PLIPARSE_API void ApplyDefaults(PliAttr& set, const String& name, const Pos* at);

// The steps of ApplyDefaults.
PLIPARSE_API bool RuleApplies(const CpliDefault* rule, const String& name, const PliAttr& set);
PLIPARSE_API bool TargetMatches(const CpliTarget* target, const String& name, bool descriptor);
PLIPARSE_API bool RangeMatches(const CpliRange* range, const String& name);
PLIPARSE_API void ApplyRule(PliAttr& set, const CpliDefault* rule, const Pos* at);

// Writes "<Root>", the node's tree, "<Defaults>", each user rule in force
// ("<NULL/>" for a null one), "</Defaults>", "</Root>" to `fileName`; does
// nothing when the file cannot be opened.
PLIPARSE_API void DumpDefaults(CNode* node, const String& fileName);
