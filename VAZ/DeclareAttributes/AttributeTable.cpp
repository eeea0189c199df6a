// The attribute table: the constant columns, and the keyword, domain, kind
// and conflict sets built once at load.
#include "VAZ/DeclareAttributes/AttributeTable.h"

#include "baselib/ErrorTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

struct AttrRow {
    const char* keyword;
    AttDom dom;
    AttKind kind;
    Attr parent;
};

constexpr AttrRow kRows[kAttrCount + 1] = {
    {"ABNORMAL", dNONE, kNORMALITY, aNONE},  // aABNORMAL
    {"ALIGNED", dNONE, kALIGNMENT, aNONE},  // aALIGNED
    {"", dNONE, kOTHER, aNONE},  // aALLOCATE
    {"", dASTERISK, kDATA, aNONE},  // synm_asterisk_decl
    {"AREA", dAREA, kDATA, aNONE},  // aAREA
    {"ASSEMBLER", dENTRY, kDATA, aOPTIONS},  // aASSEMBLER
    {"ASSIGNABLE", dNONE, kASSIGNABILITY, aNONE},  // aASSIGNABLE
    {"AUTOMATIC", dNONE, kSTORAGE, aNONE},  // aAUTOMATIC
    {"BASED", dNONE, kSTORAGE, aNONE},  // aBASED
    {"BINARY", dARITHMETIC, kDATA, aNONE},  // aBINARY
    {"BIT", dSTRING, kDATA, aNONE},  // aBIT
    {"", dSTRING, kDATA, aNONE},  // aBOUND
    {"BKWD", dFILE, kDATA, aENVIRONMENT},  // aBKWD
    {"BACKWARDS", dFILE, kDATA, aNONE},  // aBACKWARDS
    {"BUFFERED", dFILE, kDATA, aNONE},  // aBUFFERED
    {"BUILTIN", dBUILTIN, kDATA, aNONE},  // aBUILTIN
    {"BYADDR", dNONE, kPASSING, aNONE},  // aBYADDR
    {"", dENTRY, kDATA, aOPTIONS},  // aBYADDR_OPTION
    {"BYVALUE", dNONE, kPASSING, aNONE},  // aBYVALUE
    {"", dENTRY, kDATA, aOPTIONS},  // aBYVALUE_OPTION
    {"CDECL", dENTRY, kDATA, aLINKAGE},  // aCDECL
    {"CDECL16", dENTRY, kDATA, aLINKAGE},  // aCDECL16
    {"CHARACTER", dSTRING, kDATA, aNONE},  // aCHARACTER
    {"CHARGRAPHIC", dNONE, kOTHER, aOPTIONS},  // aCHARGRAPHIC
    {"COBOL", dENTRY, kDATA, aOPTIONS},  // aCOBOL
    {"COMPLEX", dARITHMETIC, kDATA, aNONE},  // aCOMPLEX
    {"CONDITION", dCONDITION, kDATA, aNONE},  // aCONDITION
    {"CONNECTED", dNONE, kREPRESENTATION, aNONE},  // aCONNECTED
    {"CONSECUTIVE", dFILE, kDATA, aENVIRONMENT},  // aCONSECUTIVE
    {"CONTROLLED", dNONE, kSTORAGE, aNONE},  // aCONTROLLED
    {"CTLASA", dFILE, kDATA, aENVIRONMENT},  // aCTLASA
    {"DATE", dNONE, kOTHER, aNONE},  // aDATE
    {"DECIMAL", dARITHMETIC, kDATA, aNONE},  // aDECIMAL
    {"DEFINED", dNONE, kSTORAGE, aNONE},  // aDEFINED
    {"DESCRIPTOR", dENTRY, kDATA, aNONE},  // aDESCRIPTOR
    {"", dNONE, kDIMENSION, aNONE},  // synm_dimension_attribute
    {"DIMENSION", dNONE, kDIMENSION, aNONE},  // aDIMENSION
    {"DIRECT", dFILE, kDATA, aNONE},  // aDIRECT
    {"ENTRY", dENTRY, kDATA, aNONE},  // aENTRY
    {"", dNONE, kOTHER, aNONE},  // aENTRYSTAT
    {"EVENT", dEVENT, kDATA, aNONE},  // aEVENT
    {"ENVIRONMENT", dFILE, kDATA, aNONE},  // aENVIRONMENT
    {"EXCLUSIVE", dFILE, kDATA, aNONE},  // aEXCLUSIVE
    {"EXPORTS", dNONE, kOTHER, aNONE},  // aEXPORTS
    {"EXTERNAL", dNONE, kSCOPE, aNONE},  // aEXTERNAL
    {"", dNONE, kOTHER, aNONE},  // aEXTERNAL_NAME
    {"FASTCALL16", dENTRY, kDATA, aLINKAGE},  // aFASTCALL16
    {"FETCHABLE", dENTRY, kDATA, aOPTIONS},  // aFETCHABLE
    {"", dNONE, kOTHER, aNONE},  // synm_field_declaration
    {"FILE", dFILE, kDATA, aNONE},  // aFILE
    {"", dFILE, kDATA, aNONE},  // synm_OPEN_statement
    {"FIXED", dARITHMETIC, kDATA, aNONE},  // aFIXED
    {"FLOAT", dARITHMETIC, kDATA, aNONE},  // aFLOAT
    {"FORTRAN", dENTRY, kDATA, aOPTIONS},  // aFORTRAN
    {"FROMALIEN", dNONE, kOTHER, aOPTIONS},  // aFROMALIEN
    {"GENERIC", dGENERIC, kDATA, aNONE},  // aGENERIC
    {"GENKEY", dFILE, kDATA, aENVIRONMENT},  // aGENKEY
    {"GRAPHIC", dSTRING, kDATA, aNONE},  // aGRAPHIC
    {"", dFILE, kDATA, aENVIRONMENT},  // aGRAPHIC_ENV
    {"HANDLE", dHANDLE, kDATA, aNONE},  // aHANDLE
    {"HEXADEC", dNONE, kREPRESENTATION, aNONE},  // aHEXADEC
    {"IEEE", dNONE, kREPRESENTATION, aNONE},  // aIEEE
    {"IMPORTED", dNONE, kOTHER, aRESERVED},  // aIMPORTED
    {"IN", dNONE, kALLOCATION, aNONE},  // aIN
    {"INITIAL", dNONE, kINITIAL, aNONE},  // aINITIAL
    {"INITIAL CALL", dNONE, kINITIAL, aNONE},  // aINITIAL_CALL
    {"INITIAL TO", dNONE, kINITIAL, aNONE},  // aINITIAL_TO
    {"INLINE", dNONE, kOTHER, aOPTIONS},  // aINLINE
    {"INPUT", dFILE, kDATA, aNONE},  // aINPUT
    {"INTER", dENTRY, kDATA, aOPTIONS},  // aINTER
    {"INTERNAL", dNONE, kSCOPE, aNONE},  // aINTERNAL
    {"IRREDUCIBLE", dENTRY, kDATA, aNONE},  // aIRREDUCIBLE
    {"FORMAT", dFORMAT, kDATA, aNONE},  // aFORMAT
    {"KEYED", dFILE, kDATA, aNONE},  // aKEYED
    {"KEYLENGTH", dFILE, kDATA, aENVIRONMENT},  // aKEYLENGTH
    {"KEYLOC", dFILE, kDATA, aENVIRONMENT},  // aKEYLOC
    {"LABEL", dLABEL, kDATA, aNONE},  // aLABEL
    {"LIKE", dLIKE, kDATA, aNONE},  // aLIKE
    {"LIMITED", dENTRY, kDATA, aNONE},  // aLIMITED
    {"LINESIZE", dFILE, kDATA, aNONE},  // aLINESIZE
    {"LINKAGE", dENTRY, kDATA, aOPTIONS},  // aLINKAGE
    {"LIST", dNONE, kPARAMETER, aNONE},  // aLIST
    {"LOCATOR", dNONE, kOTHER, aNONE},  // aLOCATOR
    {"MAIN", dNONE, kOTHER, aOPTIONS},  // aMAIN
    {"NATIVE", dNONE, kREPRESENTATION, aNONE},  // aNATIVE
    {"NONASSIGNABLE", dNONE, kASSIGNABILITY, aNONE},  // aNONASSIGNABLE
    {"NOCHARGRAPHIC", dNONE, kOTHER, aOPTIONS},  // aNOCHARGRAPHIC
    {"NODESCRIPTOR", dENTRY, kDATA, aNONE},  // aNODESCRIPTOR
    {"NOEXECOPS", dNONE, kOTHER, aOPTIONS},  // aNOEXECOPS
    {"NOINLINE", dNONE, kOTHER, aOPTIONS},  // aNOINLINE
    {"NOMAP", dENTRY, kDATA, aOPTIONS},  // aNOMAP
    {"NOMAPIN", dENTRY, kDATA, aOPTIONS},  // aNOMAPIN
    {"NOMAPOUT", dENTRY, kDATA, aOPTIONS},  // aNOMAPOUT
    {"NONCONNECTED", dNONE, kREPRESENTATION, aNONE},  // aNONCONNECTED
    {"NONNATIVE", dNONE, kREPRESENTATION, aNONE},  // aNONNATIVE
    {"NONVARYING", dSTRING, kDATA, aNONE},  // aNONVARYING
    {"NORMAL", dNONE, kNORMALITY, aNONE},  // aNORMAL
    {"", dNONE, kOTHER, aNONE},  // synm_not_variable
    {"OFFSET", dOFFSET, kDATA, aNONE},  // aOFFSET
    {"OPTIONAL", dNONE, kPARAMETER, aNONE},  // aOPTIONAL
    {"OPTIONS", dENTRY, kDATA, aNONE},  // aOPTIONS
    {"", dENTRY, kDATA, aNONE},  // aOPTIONSEND
    {"OPTLINK", dENTRY, kDATA, aLINKAGE},  // aOPTLINK
    {"ORDER", dNONE, kOTHER, aNONE},  // aORDER
    {"ORDINAL", dORDINAL, kDATA, aNONE},  // aORDINAL
    {"ORGANIZATION", dFILE, kDATA, aENVIRONMENT},  // aORGANIZATION
    {"OUTPUT", dFILE, kDATA, aNONE},  // aOUTPUT
    {"PAGESIZE", dFILE, kDATA, aNONE},  // aPAGESIZE
    {"PARAMETER", dNONE, kSTORAGE, aNONE},  // aPARAMETER
    {"PASCAL16", dENTRY, kDATA, aLINKAGE},  // aPASCAL16
    {"PICTURE", dPICTURE, kDATA, aNONE},  // aPICTURE
    {"POINTER", dPOINTER, kDATA, aNONE},  // aPOINTER
    {"POSITION", dNONE, kOTHER, aNONE},  // aPOSITION
    {"", dARITHMETIC, kDATA, aNONE},  // synm_precision_attribute
    {"PRECISION", dARITHMETIC, kDATA, aNONE},  // aPRECISION
    {"PRINT", dFILE, kDATA, aNONE},  // aPRINT
    {"", dNONE, kOTHER, aNONE},  // aPROCEDURE
    {"REAL", dARITHMETIC, kDATA, aNONE},  // aREAL
    {"RECORD", dFILE, kDATA, aNONE},  // aRECORD
    {"RECSIZE", dFILE, kDATA, aENVIRONMENT},  // aRECSIZE
    {"REGIONAL", dFILE, kDATA, aENVIRONMENT},  // aREGIONAL
    {"REDUCIBLE", dENTRY, kDATA, aNONE},  // aREDUCIBLE
    {"REENTRANT", dENTRY, kDATA, aOPTIONS},  // aREENTRANT
    {"REORDER", dNONE, kOTHER, aNONE},  // aREORDER
    {"RESERVED", dNONE, kOTHER, aNONE},  // aRESERVED
    {"RESERVES", dNONE, kOTHER, aNONE},  // aRESERVES
    {"RETCODE", dENTRY, kDATA, aOPTIONS},  // aRETCODE
    {"RETURNS", dENTRY, kDATA, aNONE},  // aRETURNS
    {"", dNONE, kSTORAGE, aNONE},  // synm_return_value
    {"RLABL", dENTRY, kDATA, aOPTIONS},  // aRLABL
    {"RPG", dENTRY, kDATA, aOPTIONS},  // aRPG
    {"SCALARVARYING", dFILE, kDATA, aENVIRONMENT},  // aSCALARVARYING
    {"", dARITHMETIC, kDATA, aNONE},  // synm_scale_attribute
    {"SEQUENTIAL", dFILE, kDATA, aNONE},  // aSEQUENTIAL
    {"SEGMENTED", dPOINTER, kDATA, aNONE},  // aSEGMENTED
    {"SET", dNONE, kALLOCATION, aNONE},  // aSET
    {"SIGNED", dARITHMETIC, kDATA, aNONE},  // aSIGNED
    {"STATIC", dNONE, kSTORAGE, aNONE},  // aSTATIC
    {"STDCALL", dENTRY, kDATA, aLINKAGE},  // aSTDCALL
    {"STREAM", dFILE, kDATA, aNONE},  // aSTREAM
    {"", dSTRUCTURE, kDATA, aNONE},  // synm_structure_declaration
    {"SYSTEM", dNONE, kSYSTEM, aNONE},  // aSYSTEM
    {"", dENTRY, kDATA, aLINKAGE},  // aSYSTEM_LINKAGE
    {"TASK", dTASK, kDATA, aNONE},  // aTASK
    {"", dENTRY, kDATA, aOPTIONS},  // aTASK_OPTION
    {"TITLE", dFILE, kDATA, aNONE},  // aTITLE
    {"TRANSIENT", dFILE, kDATA, aNONE},  // aTRANSIENT
    {"TYPE", dNONE, kOTHER, aNONE},  // aTYPE
    {"UNALIGNED", dNONE, kALIGNMENT, aNONE},  // aUNALIGNED
    {"UNBUFFERED", dFILE, kDATA, aNONE},  // aUNBUFFERED
    {"UNION", dNONE, kUNION, aNONE},  // aUNION
    {"UNSIGNED", dARITHMETIC, kDATA, aNONE},  // aUNSIGNED
    {"UPDATE", dFILE, kDATA, aNONE},  // aUPDATE
    {"VALUE", dNONE, kOTHER, aNONE},  // aVALUE
    {"VALUE", dNONE, kOTHER, aNONE},  // aVALUE_OTHER
    {"VARIABLE", dNONE, kVARIABLE, aNONE},  // aVARIABLE
    {"VARYING", dSTRING, kDATA, aNONE},  // aVARYING
    {"VARYINGZ", dSTRING, kDATA, aNONE},  // aVARYINGZ
    {"VSAM", dFILE, kDATA, aENVIRONMENT},  // aVSAM
    {"WHEN", dWHEN, kDATA, aNONE},  // aWHEN
    {"WCHAR", dSTRING, kDATA, aNONE},  // aWCHAR
    {"", dFILE, kDATA, aENVIRONMENT},  // aENVIRONMENT_OPTION
    {"", dNONE, kOTHER, aNONE},  // aNONE
};

constexpr int kTableSize = kAttrCount + 1;

// Run-time tables, built on first use and read-only afterwards.
// Domain and kind sets are sized like the attribute table; only their first
// 24 and 16 entries are ever filled.
struct Tables {
    std::array<String, kTableSize> keywords;
    std::array<_int256_, kTableSize> domSets;
    std::array<_int256_, kTableSize> kindSets;
    std::array<_int256_, kTableSize> conflicts;
    std::array<_int256_, kTableSize> confBits;  // ConfBits(a), computed once
};

// The tables' storage; only the build and tables() use it directly.
Tables& storage() {
    static Tables t;
    return t;
}

void Build(Tables& t);

// The built tables. The build reads the storage, never this, so that the
// guard of the one-time build is not entered again from inside it.
const Tables& tables() {
    // The reference is kept with the guard: a query pays one guard test.
    static const Tables& built = (Build(storage()), storage());
    return built;
}

bool InTable(int a) { return a >= 0 && a < kTableSize; }

_int256_ SetOf(std::initializer_list<Attr> members) { return AttrGroups::Of(members); }

// The domain and kind sets while the tables are built (filled first).
_int256_ DomSet(AttDom d) { return storage().domSets[d]; }
_int256_ KindSet(AttKind k) { return storage().kindSets[k]; }

_int256_ DomainsOf(std::initializer_list<AttDom> doms) {
    _int256_ s;
    for (AttDom d : doms) s |= DomSet(d);
    return s;
}

_int256_ KindsOf(std::initializer_list<AttKind> kinds) {
    _int256_ s;
    for (AttKind k : kinds) s |= KindSet(k);
    return s;
}

// The attributes that an ENTRY statement may carry.
_int256_ EntryStatementSet() {
    return SetOf({aENTRY, aOPTIONS, aOPTIONSEND, aRETURNS, aASSEMBLER, aREENTRANT, aRETCODE,
                  aCOBOL, aFORTRAN, aBYADDR_OPTION, aBYVALUE_OPTION, aDESCRIPTOR, aNODESCRIPTOR,
                  aREDUCIBLE, aIRREDUCIBLE, aLINKAGE, aCDECL, aCDECL16, aFASTCALL16, aOPTLINK,
                  aPASCAL16, aSTDCALL, aSYSTEM_LINKAGE, aNOMAP, aNOMAPIN, aNOMAPOUT, aRPG});
}

struct ExplicitRule {
    Attr attr;
    _int256_ (*conflicts)();
};

// Rules on top of the exclusive groups. Complements run over all 256 bits on
// purpose: the sets then also hold the bits above the last attribute.
const ExplicitRule kExplicitRules[] = {
    {synm_not_variable,
     [] {
         return KindsOf({kALIGNMENT, kINITIAL, kVARIABLE, kNORMALITY, kASSIGNABILITY, kSTORAGE}) |
                DomainsOf({dSTRING, dARITHMETIC, dORDINAL, dHANDLE, dPOINTER, dOFFSET, dSTRUCTURE,
                           dPICTURE});
     }},
    {synm_field_declaration, [] { return AttrGroups::StorageGroup; }},
    {aVARIABLE,
     [] { return KindSet(kDATA) & ~(DomSet(dENTRY) | SetOf({aFILE, aLABEL})); }},
    {aVALUE, [] { return ~DomainsOf({dARITHMETIC, dSTRING}); }},
    {aEXTERNAL, [] { return SetOf({aBASED, aCONNECTED}); }},
    {aDEFINED, [] { return SetOf({aINITIAL, aALIGNED}); }},
    {aDATE,
     [] {
         return KindSet(kDATA) & ~SetOf({aCHARACTER, aPICTURE, aBOUND, aREAL, aFIXED, aDECIMAL,
                                          synm_scale_attribute, synm_precision_attribute,
                                          aNONVARYING});
     }},
    {aAREA, [] { return SetOf({aINITIAL}); }},
    {synm_OPEN_statement, [] { return ~DomSet(dFILE); }},
    {aSYSTEM, [] { return ~_int256_::Bit(aSYSTEM); }},
    {aSET, [] { return ~KindSet(kALLOCATION); }},
    {aIN, [] { return ~KindSet(kALLOCATION); }},
    {aOPTIONAL, [] { return SetOf({aBYVALUE}); }},
    {aALLOCATE,
     [] {
         return ~(SetOf({synm_dimension_attribute, aCHARACTER, aBIT, aGRAPHIC, aWCHAR, aAREA,
                         aINITIAL, aINITIAL_CALL, aBOUND}) |
                  KindSet(kALLOCATION));
     }},
    {aENTRYSTAT, [] { return ~EntryStatementSet(); }},
    {aPROCEDURE,
     [] {
         return ~(EntryStatementSet() |
                  SetOf({aFROMALIEN, aMAIN, aNOEXECOPS, aTASK_OPTION, aFETCHABLE, aCHARGRAPHIC,
                         aORDER, aREORDER, aNOCHARGRAPHIC, aINLINE, aNOINLINE}));
     }},
    // A controlled parameter is allowed.
    {aCONTROLLED,
     [] { return AttrGroups::StorageGroup & ~_int256_::Bit(aPARAMETER); }},
};

// The keyword-less declaration forms are listed by their message text.
struct FormMessage {
    Attr attr;
    int message;
};
constexpr FormMessage kFormMessages[] = {
    {synm_asterisk_decl, 5940},       {synm_dimension_attribute, 5729},
    {synm_field_declaration, 5687},   {synm_OPEN_statement, 5681},
    {synm_not_variable, 5877},        {synm_precision_attribute, 5712},
    {synm_return_value, 5935},        {synm_scale_attribute, 5825},
    {synm_structure_declaration, 5658},
};

String ListText(Attr a) {
    for (const FormMessage& f : kFormMessages)
        if (f.attr == a) return ErrorTable->FormatMessage(f.message);
    return tables().keywords[a];
}

// Join rule of both lists: an empty piece is dropped only while the text is
// still empty.
void Join(String& text, const String& piece) {
    if (text.isEmpty()) {
        text = piece;
    } else {
        text += ", ";
        text += piece;
    }
}

}  // namespace

AttDom AttrDom(Attr a) { return InTable(a) ? kRows[a].dom : dNONE; }
AttKind AttrKind(Attr a) { return InTable(a) ? kRows[a].kind : kOTHER; }
Attr AttrParent(Attr a) { return InTable(a) ? kRows[a].parent : aNONE; }

_int256_ DomBits(AttDom d) { return InTable(d) ? tables().domSets[d] : _int256_(); }
_int256_ KindBits(AttKind k) { return InTable(k) ? tables().kindSets[k] : _int256_(); }

_int256_ ConfBits(Attr a) { return InTable(a) ? tables().confBits[a] : _int256_(); }

const _int256_* ConfBitsTable() { return tables().confBits.data(); }

_int256_ ConfBits(const _int256_& s) {
    const Tables& t = tables();
    _int256_ result;
    s.ForEachMember([&](int a) {
        if (a < kAttrCount) result |= t.confBits[std::size_t(a)];
    });
    return result;
}

namespace {

// For each of the 256 bits, the first domain (in domain order) whose set
// holds it, or dNONE: the domain of a set is the first one of its members'.
const std::array<std::uint8_t, 256>& FirstDomains() {
    static const std::array<std::uint8_t, 256> first = [] {
        std::array<std::uint8_t, 256> made;
        made.fill(std::uint8_t(dNONE));
        const Tables& t = tables();
        for (int d = dNONE - 1; d >= dARITHMETIC; --d)
            if (InTable(d)) t.domSets[std::size_t(d)].ForEachMember([&](int a) { made[std::size_t(a)] = std::uint8_t(d); });
        return made;
    }();
    return first;
}

}  // namespace

AttDom Dom(const _int256_& s, AttKind k) {
    // Every declared name asks several times: a look-up per member of the
    // kind instead of a set intersection per domain.
    if (!InTable(k)) return dNONE;  // no kind set: nothing of the kind
    const Tables& t = tables();
    const _int256_ ofKind = s & t.kindSets[k];
    // Most data attributes are arithmetic, the first domain: one test then.
    if (ofKind.Intersects(t.domSets[dARITHMETIC])) return dARITHMETIC;
    const std::array<std::uint8_t, 256>& first = FirstDomains();
    int domain = dNONE;
    ofKind.ForEachMember([&](int a) { domain = std::min(domain, int(first[std::size_t(a)])); });
    return AttDom(domain);
}

String AttrRepr(Attr a) { return InTable(a) ? tables().keywords[a] : String(); }
String AttrName(Attr a) { return AttrRepr(a); }

namespace {
template <class Items>
String ItemsText(const Items& items) {
    String text;
    for (const AttrItem& item : items) Join(text, AttrRepr(item.attr));
    return text;
}
}  // namespace

String AttrList(const VAZ::packed_list<AttrItem>& items) { return ItemsText(items); }
String AttrList(const VAZ::list<AttrItem>& items) { return ItemsText(items); }

String AttrList(const _int256_& s) {
    String text;
    for (int a = 0; a < kAttrCount; ++a)
        if (s.Is(a)) Join(text, ListText(Attr(a)));
    return text;
}

namespace {

void Build(Tables& t) {
    for (int a = 0; a < kAttrCount; ++a) {
        t.keywords[a] = String(kRows[a].keyword);
        t.domSets[kRows[a].dom].Set(a);
        t.kindSets[kRows[a].kind].Set(a);
    }
    for (const _int256_& group : AttrGroups::ExclusiveGroups)
        for (int a = 0; a < kAttrCount; ++a)
            if (group.Is(a)) t.conflicts[a] |= group;
    for (const ExplicitRule& rule : kExplicitRules) t.conflicts[rule.attr] |= rule.conflicts();
    // Everything of the same kind in another domain, and the explicit
    // conflicts, but never the attribute itself.
    for (int a = 0; a < kTableSize; ++a) {
        const _int256_ s = (t.kindSets[AttrKind(Attr(a))] & ~t.domSets[AttrDom(Attr(a))]) | t.conflicts[a];
        t.confBits[a] = s & ~_int256_::Bit(a);
    }
}

}  // namespace

void InitAttributeTables() { tables(); }
