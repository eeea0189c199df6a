// TEMPORARY: weak placeholders of parsers still being written, so the
// library links while they land one by one. Each real definition replaces
// its placeholder; this file goes once all of them exist.
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/StatementParsers.h"

// Gives each parser a do-nothing body that the linker uses only while no ordinary definition of
// the same function is linked. A placeholder reads no token, reports no message and changes none
// of its arguments; its null or false result is all a caller sees. Replacement works by linker
// symbol, so a real definition needs exactly the same name and parameter types: with others it is
// a separate overload, and calls made with this signature still land here.
#define PENDING_SIMPLE(name) \
    [[gnu::weak]] CpliStatement* name(PliParser&, const lex&) { return nullptr; }
// The block form answers with a bool because its results would go into the sequence passed by
// reference, which stays as the caller gave it.
#define PENDING_BLOCK(name) \
    [[gnu::weak]] bool name(PliParser&, CSequence&, CSequence*, const lex&) { return false; }

// The macro expands to a whole function body, so the uses take no semicolon.
PENDING_SIMPLE(EatAllocate)
PENDING_SIMPLE(EatFree)
PENDING_SIMPLE(EatCall)
PENDING_SIMPLE(EatDefault)
PENDING_SIMPLE(EatDefine)
PENDING_SIMPLE(EatAttach)
PENDING_SIMPLE(EatDetach)
PENDING_SIMPLE(EatDelay)
PENDING_SIMPLE(EatDisplay)
PENDING_SIMPLE(EatExit)
PENDING_SIMPLE(EatFetch)
PENDING_SIMPLE(EatRelease)
PENDING_SIMPLE(EatWait)
PENDING_SIMPLE(EatGoto)
PENDING_SIMPLE(EatSignal)
PENDING_SIMPLE(EatRevert)
PENDING_SIMPLE(EatResignal)
PENDING_SIMPLE(EatStop)
PENDING_SIMPLE(EatLeave)
PENDING_SIMPLE(EatIterate)
PENDING_SIMPLE(EatReturn)
PENDING_SIMPLE(EatRead)
PENDING_SIMPLE(EatWrite)
PENDING_SIMPLE(EatRewrite)
PENDING_SIMPLE(EatLocate)
PENDING_SIMPLE(EatDelete)
PENDING_SIMPLE(EatUnlock)
PENDING_SIMPLE(EatFlush)
PENDING_SIMPLE(EatPut)
PENDING_SIMPLE(EatGet)
PENDING_SIMPLE(EatFormat)

PENDING_BLOCK(EatBegin)
PENDING_BLOCK(EatProcedure)
PENDING_BLOCK(EatEntry)
PENDING_BLOCK(EatPackage)
PENDING_BLOCK(EatDeclare)
PENDING_BLOCK(EatDoGroup)
PENDING_BLOCK(EatSelectGroup)
PENDING_BLOCK(EatIf)
PENDING_BLOCK(EatOn)
PENDING_BLOCK(EatOpen)
PENDING_BLOCK(EatClose)

[[gnu::weak]] CpliCondition* EatPrefixCondition(PliParser&) { return nullptr; }
// The result is null, not an empty sequence: test it before walking the list.
[[gnu::weak]] CSequence* EatDoSpecifications(PliParser&, const lex&) { return nullptr; }
[[gnu::weak]] CSequence* EatDataList(PliParser&) { return nullptr; }
[[gnu::weak]] CSequence* EatFormatList(PliParser&) { return nullptr; }
[[gnu::weak]] CSequence* EatDescriptor(PliParser&, bool, CSequence&) { return nullptr; }
[[gnu::weak]] CpliFactorisedDeclare* EatDeclarationItem(PliParser&, bool, CSequence&) { return nullptr; }
[[gnu::weak]] CSequence* EatEntryDescriptors(PliParser&, CSequence&) { return nullptr; }
[[gnu::weak]] CSequence* EatGenericDescriptors(PliParser&, CSequence&) { return nullptr; }
[[gnu::weak]] CSequence* EatWhenDescriptors(PliParser&, CSequence&) { return nullptr; }
[[gnu::weak]] CSequence* EatDeclareItems(CSequence*) { return nullptr; }
[[gnu::weak]] CpliDimension* EatDimensionItem(PliParser&) { return nullptr; }
[[gnu::weak]] CpliBound* EatBound(PliParser&) { return nullptr; }
// False comes back with the attributes and the entry unchanged.
[[gnu::weak]] bool EatEntryParameters(PliParser&, PliAttr&, CpliEntry*) { return false; }

[[gnu::weak]] void EatAttributeList(PliParser&, PliAttr&, bool) {}
// The AttDom argument is not written, so after false it holds whatever the caller put there.
[[gnu::weak]] bool EatAttribute(PliParser&, PliAttr&, AttDom&) { return false; }
[[gnu::weak]] bool EatDimension(PliParser&, PliAttr&, const lex*) { return false; }
[[gnu::weak]] bool EatPrecision(PliParser&, PliAttr&, const lex*) { return false; }
[[gnu::weak]] bool EatStringLength(PliParser&, PliAttr&, const lex&) { return false; }
// The void checks return normally for every input, so a caller cannot tell from the call whether
// anything was checked.
[[gnu::weak]] void CheckDeclareAttributes(PliAttr&) {}
[[gnu::weak]] void CheckAllocateAttributes(PliParser&, PliAttr&) {}
[[gnu::weak]] void EatPrecisionAttributes(PliParser&, PliAttr&) {}
[[gnu::weak]] void CheckEntryStatementAttributes(PliParser&, PliAttr&) {}
[[gnu::weak]] void CheckBeginOptions(PliParser&, CpliBlock*) {}
[[gnu::weak]] void CheckProcedureAttributes(PliParser&, PliAttr&, CpliEntry*, CpliProcedure*) {}
[[gnu::weak]] void CheckPackageOptions(PliParser&, CpliPackage*) {}
[[gnu::weak]] void CheckDefaultAttributes(PliParser&, PliAttr&) {}
