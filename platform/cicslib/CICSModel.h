#pragma once
// The embedded-CICS model: an EXEC CICS command as the system needs it, its
// command name ("SEND MAP", "READ", "HANDLE CONDITION", ...) and its options
// in order, each with its argument, whose expression the host language
// parses. No command table beyond the two-word command names.
//
// The module registers itself in the GetProc registry as "CICS" with the
// procedures "CICSInit", "CICSParse", "CICSPostProcess", "GenerateERDForCICS",
// "CrosswebCICS" and "BuildRelationships".
#include "baselib/Embedded.h"
#include "cicslib/Export.h"

// The first tag of the module's node family (registered when the library
// loads): CCICSOption +0, CCICSCommand +1.
CICSLIB_API int CICSNodeFamily();

// One option: its name and, when written with parentheses, the argument
// text and the host language's node of it (`Argument`).
class CICSLIB_API CCICSOption : public CEmbeddedNode {
public:
    CCICSOption();
    explicit CCICSOption(ObjectStore&) {}
    EMBEDDED_NODE_CLASS(CCICSOption, CEmbeddedNode, CICSNodeFamily, 0)
    void Serialize(ObjectStore& store) override;
    void Assign(CNode* source, NodeCopier* copier) override;
    String Name;
    String Text;        // the argument as written; empty without one
    NodeRef Argument;   // the host language's expression node

    const char16_t* ElementName() const override { return u"CICSOption"; }
    void ListAttributes(AttributeList& out) const override;
    const char16_t* SonName(const NodeRef*) const override { return u"Argument"; }
};

// One EXEC CICS command; its son chain holds the options in source order.
class CICSLIB_API CCICSCommand : public CEmbeddedNode {
public:
    CCICSCommand() = default;
    explicit CCICSCommand(ObjectStore&) {}
    EMBEDDED_NODE_CLASS(CCICSCommand, CEmbeddedNode, CICSNodeFamily, 1)
    void Serialize(ObjectStore& store) override;
    void Assign(CNode* source, NodeCopier* copier) override;
    void Restored() override;

    String Command;
    String Text;

    CCICSOption* AddOption(CCICSOption* option);
    // The first option of that name, or null.
    CCICSOption* FindOption(const String& name) const;

    const char16_t* ElementName() const override { return u"CICSCommand"; }
    void ListAttributes(AttributeList& out) const override;
    const char16_t* SonName(const NodeRef*) const override { return u"Option"; }
};

CICSLIB_API void CICSInit();
CICSLIB_API int CICSParse(EmbeddedInput* input, CSequence* result);
CICSLIB_API CNode* CICSPostProcess(CNode* node);
// The records of the CICS commands under an EXEC node, for the program the
// store describes: LINK and XCTL of a constant PROGRAM call it ("Calls");
// file commands on a constant FILE or DATASET are online "FILE" data ports
// (READ, READNEXT, READPREV, STARTBR read; WRITE inserts; REWRITE updates;
// DELETE deletes). A command whose FILE (or DATASET), MAP or MAPSET, or
// WEBSERVICE (SERVICE) or OPERATION a variable names is an open decision
// ("DATAPORT", "MAP", "SERVICE") on its FILE, MAP or service operand: a
// decision node (AddDecision), a DECISION entity and the relation from the
// program ("ReadsDataPortDecision" ..., "ReceivesMapDecision",
// "SendsMapDecision", "InvokesServiceDecision"). Returns the number of
// records written.
CICSLIB_API int GenerateERDForCICS(CNode* exec);

// The cross-reference export's procedures. CrosswebCICS(command, exec)
// makes a command on a file, a map or a program a port under its EXEC
// ("FILE" for READ/READNEXT/READPREV/STARTBR (IN), WRITE/REWRITE/DELETE
// (OUT) on FILE or DATASET; "MAP" for RECEIVE MAP (IN) and SEND MAP (OUT);
// "PROGRAM" for LINK (INOUT) and XCTL (OUT)) and any other command a "CICS"
// entity, and returns a new sequence holding the command; null for a node
// that is not a command. BuildRelationships(command, record) relates a port
// command to the variables of its INTO, FROM, COMMAREA and RIDFLD options.
CICSLIB_API CNode* CrosswebCICS(CNode* element, CNode* exec);
namespace crossweb {
class Relationship;
}
CICSLIB_API void BuildRelationships(CNode* element, crossweb::Relationship* record);

// Registers the procedures under "CICS" (done when the library loads).
CICSLIB_API void RegisterCICSModel();
