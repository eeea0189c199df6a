#pragma once
// The vocabulary of PL/I declaration attributes: the enumeration Attr, the
// domain (what kind of object an attribute makes a name), the kind (which
// family of alternatives it belongs to), the parent (the option list it
// stands in), the keyword spelling and the conflict sets.
//
// The constant columns are fixed data; keywords, domain/kind sets and the
// explicit conflict sets are built once, on first use (thread-safe), and are
// read-only afterwards, so any thread may query them.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/Common/List.h"
#include "VAZ/Common/PackedList.h"
#include "VAZ/DeclareAttributes/Int256.h"
#include "baselib/String.h"

#include <initializer_list>

// One value per attribute; values without a keyword of their own stand for
// declaration forms (synm_...) or for attributes the parser adds itself.
// Where two values share a keyword the suffix says which one is the option:
// BYADDR/BYVALUE/TASK of OPTIONS, GRAPHIC of ENVIRONMENT, SYSTEM of LINKAGE.
enum Attr {
    aABNORMAL = 0,
    aALIGNED = 1,
    aALLOCATE = 2,
    synm_asterisk_decl = 3,
    aAREA = 4,
    aASSEMBLER = 5,
    aASSIGNABLE = 6,
    aAUTOMATIC = 7,
    aBASED = 8,
    aBINARY = 9,
    aBIT = 10,
    aBOUND = 11,
    aBKWD = 12,
    aBACKWARDS = 13,
    aBUFFERED = 14,
    aBUILTIN = 15,
    aBYADDR = 16,
    aBYADDR_OPTION = 17,
    aBYVALUE = 18,
    aBYVALUE_OPTION = 19,
    aCDECL = 20,
    aCDECL16 = 21,
    aCHARACTER = 22,
    aCHARGRAPHIC = 23,
    aCOBOL = 24,
    aCOMPLEX = 25,
    aCONDITION = 26,
    aCONNECTED = 27,
    aCONSECUTIVE = 28,
    aCONTROLLED = 29,
    aCTLASA = 30,
    aDATE = 31,
    aDECIMAL = 32,
    aDEFINED = 33,
    aDESCRIPTOR = 34,
    synm_dimension_attribute = 35,
    aDIMENSION = 36,
    aDIRECT = 37,
    aENTRY = 38,
    aENTRYSTAT = 39,
    aEVENT = 40,
    aENVIRONMENT = 41,
    aEXCLUSIVE = 42,
    aEXPORTS = 43,
    aEXTERNAL = 44,
    aEXTERNAL_NAME = 45,
    aFASTCALL16 = 46,
    aFETCHABLE = 47,
    synm_field_declaration = 48,
    aFILE = 49,
    synm_OPEN_statement = 50,
    aFIXED = 51,
    aFLOAT = 52,
    aFORTRAN = 53,
    aFROMALIEN = 54,
    aGENERIC = 55,
    aGENKEY = 56,
    aGRAPHIC = 57,
    aGRAPHIC_ENV = 58,
    aHANDLE = 59,
    aHEXADEC = 60,
    aIEEE = 61,
    aIMPORTED = 62,
    aIN = 63,
    aINITIAL = 64,
    aINITIAL_CALL = 65,
    aINITIAL_TO = 66,
    aINLINE = 67,
    aINPUT = 68,
    aINTER = 69,
    aINTERNAL = 70,
    aIRREDUCIBLE = 71,
    aFORMAT = 72,
    aKEYED = 73,
    aKEYLENGTH = 74,
    aKEYLOC = 75,
    aLABEL = 76,
    aLIKE = 77,
    aLIMITED = 78,
    aLINESIZE = 79,
    aLINKAGE = 80,
    aLIST = 81,
    aLOCATOR = 82,
    aMAIN = 83,
    aNATIVE = 84,
    aNONASSIGNABLE = 85,
    aNOCHARGRAPHIC = 86,
    aNODESCRIPTOR = 87,
    aNOEXECOPS = 88,
    aNOINLINE = 89,
    aNOMAP = 90,
    aNOMAPIN = 91,
    aNOMAPOUT = 92,
    aNONCONNECTED = 93,
    aNONNATIVE = 94,
    aNONVARYING = 95,
    aNORMAL = 96,
    synm_not_variable = 97,
    aOFFSET = 98,
    aOPTIONAL = 99,
    aOPTIONS = 100,
    aOPTIONSEND = 101,
    aOPTLINK = 102,
    aORDER = 103,
    aORDINAL = 104,
    aORGANIZATION = 105,
    aOUTPUT = 106,
    aPAGESIZE = 107,
    aPARAMETER = 108,
    aPASCAL16 = 109,
    aPICTURE = 110,
    aPOINTER = 111,
    aPOSITION = 112,
    synm_precision_attribute = 113,
    aPRECISION = 114,
    aPRINT = 115,
    aPROCEDURE = 116,
    aREAL = 117,
    aRECORD = 118,
    aRECSIZE = 119,
    aREGIONAL = 120,
    aREDUCIBLE = 121,
    aREENTRANT = 122,
    aREORDER = 123,
    aRESERVED = 124,
    aRESERVES = 125,
    aRETCODE = 126,
    aRETURNS = 127,
    synm_return_value = 128,
    aRLABL = 129,
    aRPG = 130,
    aSCALARVARYING = 131,
    synm_scale_attribute = 132,
    aSEQUENTIAL = 133,
    aSEGMENTED = 134,
    aSET = 135,
    aSIGNED = 136,
    aSTATIC = 137,
    aSTDCALL = 138,
    aSTREAM = 139,
    synm_structure_declaration = 140,
    aSYSTEM = 141,
    aSYSTEM_LINKAGE = 142,
    aTASK = 143,
    aTASK_OPTION = 144,
    aTITLE = 145,
    aTRANSIENT = 146,
    aTYPE = 147,
    aUNALIGNED = 148,
    aUNBUFFERED = 149,
    aUNION = 150,
    aUNSIGNED = 151,
    aUPDATE = 152,
    aVALUE = 153,
    aVALUE_OTHER = 154,
    aVARIABLE = 155,
    aVARYING = 156,
    aVARYINGZ = 157,
    aVSAM = 158,
    aWHEN = 159,
    aWCHAR = 160,
    aENVIRONMENT_OPTION = 161,  // an ENVIRONMENT option of another system, kept as written
    aNONE = 162,
};
constexpr int kAttrCount = 162;  // real attributes: 0 .. kAttrCount - 1

enum AttDom {
    dARITHMETIC, dSTRING, dENTRY, dAREA, dASTERISK, dPOINTER, dOFFSET, dFILE,
    dFORMAT, dGENERIC, dWHEN, dLABEL, dEVENT, dTASK, dCONDITION, dSTRUCTURE,
    dLIKE, dPICTURE, dBUILTIN, dSPARE19, dORDINAL, dHANDLE, dSPARE22, dNONE,
};

enum AttKind {
    kALLOCATION, kDATA, kDIMENSION, kALIGNMENT, kSCOPE, kSTORAGE, kINITIAL,
    kVARIABLE, kSYSTEM, kREPRESENTATION, kNORMALITY, kASSIGNABILITY,
    kPARAMETER, kUNION, kPASSING, kOTHER,
};

// One written attribute: the keyword token as it stood and the attribute it
// gave. Element of an attribute node's keyword list.
struct AttrItem {
    KeyLex key;
    Attr attr = aNONE;
};

// Constant columns.
VAZ_API AttDom AttrDom(Attr a);
VAZ_API AttKind AttrKind(Attr a);
VAZ_API Attr AttrParent(Attr a);  // aNONE when it stands in no option list

// Sets built at load (empty before). Indexes past the last domain or kind
// give the empty set.
VAZ_API _int256_ DomBits(AttDom d);
VAZ_API _int256_ KindBits(AttKind k);

// The attributes that conflict with a: data types of another domain, the
// exclusive groups it is in and its explicit rules; never a itself. Not
// symmetric: check both directions (CpliAttribute::Conflicts does).
VAZ_API _int256_ ConfBits(Attr a);
// ConfBits of every value 0 .. aNONE, indexed by the value: for loops that
// ask once per keyword item.
VAZ_API const _int256_* ConfBitsTable();
// Union of ConfBits over the attributes 0 .. kAttrCount - 1 of s.
VAZ_API _int256_ ConfBits(const _int256_& s);

// The lowest domain (0 .. 22) in which s holds an attribute of kind k;
// dNONE when none. With kDATA: the data domain of a mask.
VAZ_API AttDom Dom(const _int256_& s, AttKind k);

// Keyword of a ("" for the values without one). AttrName is the spelling
// regeneration writes; it is the same text.
VAZ_API String AttrRepr(Attr a);
VAZ_API String AttrName(Attr a);

// Attribute texts joined with ", ": the items' keywords in list order, or the
// attributes of a set in ascending order (the keyword-less declaration forms
// by their message text). A keyword-less piece is dropped while the text is
// still empty and leaves a trailing ", " after it.
VAZ_API String AttrList(const VAZ::packed_list<AttrItem>& items);
VAZ_API String AttrList(const VAZ::list<AttrItem>& items);
VAZ_API String AttrList(const _int256_& s);

// Builds the run-time tables unless built already (every query does).
VAZ_API void InitAttributeTables();

// The exclusive groups: a declaration carries at most one member of each.
namespace AttrGroups {
constexpr _int256_ Of(std::initializer_list<Attr> members) {
    _int256_ s;
    for (Attr a : members) s.Set(a);
    return s;
}
constexpr _int256_ BaseGroup = Of({aBINARY, aDECIMAL});
constexpr _int256_ ScaleGroup = Of({aFIXED, aFLOAT});
constexpr _int256_ ModeGroup = Of({aCOMPLEX, aREAL});
constexpr _int256_ SignGroup = Of({aSIGNED, aUNSIGNED});
constexpr _int256_ StringGroup = Of({aBIT, aCHARACTER, aGRAPHIC, aWCHAR});
constexpr _int256_ LanguageGroup = Of({aASSEMBLER, aCOBOL, aFORTRAN, aRPG});
constexpr _int256_ AlignGroup = Of({aALIGNED, aUNALIGNED});
constexpr _int256_ ScopeGroup = Of({aEXTERNAL, aINTERNAL});
constexpr _int256_ StorageGroup = Of({aAUTOMATIC, aBASED, aDEFINED, synm_field_declaration,
                                      aPARAMETER, synm_return_value, aSTATIC});
constexpr _int256_ InitialGroup = Of({aINITIAL, aINITIAL_CALL, aINITIAL_TO});
constexpr _int256_ ReducibleGroup = Of({aIRREDUCIBLE, aREDUCIBLE});
constexpr _int256_ DescriptorGroup = Of({aDESCRIPTOR, aNODESCRIPTOR});
constexpr _int256_ PassingGroup = Of({aBYADDR, aBYVALUE});
constexpr _int256_ CharGraphicGroup = Of({aCHARGRAPHIC, aNOCHARGRAPHIC});
constexpr _int256_ LinkageGroup = Of({aCDECL, aCDECL16, aFASTCALL16, aOPTLINK, aPASCAL16,
                                      aSTDCALL, aSYSTEM});
constexpr _int256_ TransmissionGroup = Of({aRECORD, aSTREAM});
constexpr _int256_ UsageGroup = Of({aINPUT, aOUTPUT, aUPDATE});
constexpr _int256_ AccessGroup = Of({aDIRECT, aSEQUENTIAL, aTRANSIENT});
constexpr _int256_ BufferingGroup = Of({aBUFFERED, aUNBUFFERED});
constexpr _int256_ MemberGroup = Of({synm_field_declaration, synm_structure_declaration});
constexpr _int256_ VaryingGroup = Of({aNONVARYING, aVARYING, aVARYINGZ});
constexpr _int256_ NormalGroup = Of({aABNORMAL, aNORMAL});
constexpr _int256_ NativeGroup = Of({aNATIVE, aNONNATIVE});
constexpr _int256_ FloatFormatGroup = Of({aHEXADEC, aIEEE});
constexpr _int256_ ConnectedGroup = Of({aCONNECTED, aNONCONNECTED});
constexpr _int256_ AssignableGroup = Of({aASSIGNABLE, aNONASSIGNABLE});

// In their fixed order.
constexpr _int256_ ExclusiveGroups[] = {
    BaseGroup,       ScaleGroup,        ModeGroup,       SignGroup,        StringGroup,
    LanguageGroup,   AlignGroup,        ScopeGroup,      StorageGroup,     InitialGroup,
    ReducibleGroup,  DescriptorGroup,   PassingGroup,    CharGraphicGroup, LinkageGroup,
    TransmissionGroup, UsageGroup,      AccessGroup,     BufferingGroup,   MemberGroup,
    VaryingGroup,    NormalGroup,       NativeGroup,     FloatFormatGroup, ConnectedGroup,
    AssignableGroup,
};
}  // namespace AttrGroups
