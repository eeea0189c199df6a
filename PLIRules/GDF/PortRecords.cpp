// The records of table 5: one per memory location of a data item at a port.
// WritePortRecords serves the statement ports of the relations walk;
// GenPliExternalRelationships turns the ports that the cross-reference export
// recorded (the embedded modules' ports) into records after that walk.
#include "PLIRules/GDF/Ports.h"

#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/Crossweb.h"
#include "servicelib/GdfDB.h"
#include "servicelib/Hooks.h"

#include <unordered_set>

void WritePortRecords(const PortText& port, CNode* portNode, CNode* dataNode, CpliDeclare* declaration,
                      const LocationList& locations) {
    GdfMaps* maps = CurrentGdfMaps();
    if (!maps || !maps->write) return;
    // A computed name is the text that stands for the port statement's value.
    const String name = port.dynamic && GetValueConstORVar ? GetValueConstORVar(portNode) : port.name;
    const int size = declaration ? int(declaration->GetSize()) : 0;
    for (const LocationPair& pair : locations)
        GdfDB::AddExtRelation(portNode, declaration, dataNode, GdfDB::GetDirType(port.direction),
                              GdfDB::GetEntityType(port.entity), GdfDB::GetPortType(port.kind), name,
                              maps->argumentCount, maps->entryName, port.dynamic, int(pair.location), size);
}

namespace {

using crossweb::CTBase;

// The indexes of the tables' relation and attribute names the pass reads.
struct PortVocabulary {
    int ports, vardecl;
    int varUsage, direct, portType, portName, ignored, decisionName, name;

    explicit PortVocabulary(CTBase& tables)
        : ports(tables.GetIndexRel(String(u"ports"))),
          vardecl(tables.GetIndexRel(String(u"vardecl"))),
          varUsage(tables.GetIndexAttr(String(u"VarUsage"))),
          direct(tables.GetIndexAttr(String(u"DIRECT"))),
          portType(tables.GetIndexAttr(String(u"PORTTYPE"))),
          portName(tables.GetIndexAttr(String(u"PORTNAME"))),
          ignored(tables.GetIndexAttr(String(u"-GDFIgnored"))),
          decisionName(tables.GetIndexAttr(String(u"-DecisionName"))),
          name(tables.GetIndexAttr(String(u"Name"))) {}
};

bool IsTrue(CTBase& tables, int seq, int attribute) {
    return tables.GetAttrValue(seq, attribute).isLike(String(u"True"), true);
}

CNode* NodeOf(CTBase& tables, int seq) { return crossweb::GetNodeByCWID(tables.GetSerialId(seq)); }

// The program a port belongs to: the first PROGRAM entity up its containers
// (an internal procedure's entity is named by the program that holds it).
// False when the chain ends without one; a damaged chain that loops ends too.
bool ProgramOf(CTBase& tables, const PortVocabulary& words, int port, String& program) {
    std::unordered_set<int> seen;
    for (int seq = port; seq >= 0 && seen.insert(seq).second;) {
        const CTBase::CTEntity& entity = tables.GetEntity(seq);
        if (tables.GetEntityType(entity.type) == String(u"PROGRAM")) {
            const int named = entity.container < 0 ? seq : tables.GetSeqId(unsigned(entity.container));
            program = tables.GetAttrValue(named < 0 ? seq : named, words.name);
            return true;
        }
        if (entity.container < 0) break;
        seq = tables.GetSeqId(unsigned(entity.container));
    }
    return false;
}

void WriteRelatedData(CTBase& tables, const PortVocabulary& words, int port, int data, long position,
                      const String& decision) {
    const std::vector<int> declarations = tables.GetRelatedEntities(data, words.vardecl, 1);
    if (declarations.size() != 1) return;
    if (IsTrue(tables, data, words.ignored)) return;
    auto* declaration = NodeIf<CpliDeclare>(NodeOf(tables, declarations.front()));
    if (!declaration) return;
    GdfMaps& maps = *CurrentGdfMaps();
    const String kind = tables.GetAttrValue(port, words.portType);
    String direction = tables.GetAttrValue(data, words.varUsage);
    if (direction.isEmpty()) direction = tables.GetAttrValue(port, words.direct);
    const String name = decision.isEmpty() ? tables.GetAttrValue(port, words.portName) : decision;
    const int size = int(GetSize(declaration));
    for (const LocationPair& pair : maps.GetDeclareLocations(declaration))
        GdfDB::AddExtRelation(NodeOf(tables, port), declaration, NodeOf(tables, data), GdfDB::GetDirType(direction),
                              GdfDB::GetEntityTypeByPortType(kind), GdfDB::GetPortType(kind), name, position,
                              maps.entryName, !decision.isEmpty(), int(pair.location), size);
}

}  // namespace

void GenPliExternalRelationships(CTBase& tables) {
    GdfMaps* maps = CurrentGdfMaps();
    if (!maps) return;
    tables.BuildArrays();
    const PortVocabulary words(tables);
    if (words.ports < 0 || words.vardecl < 0) return;
    int count = 0;
    for (const int port : tables.GetFileEtities(-1, String(u"PORT"), -1, count)) {
        if (IsTrue(tables, port, words.ignored)) continue;
        const String decision = tables.GetAttrValue(port, words.decisionName);
        String program;
        if (ProgramOf(tables, words, port, program)) maps->entryName = program;
        const std::vector<int> related = tables.GetRelatedEntities(port, words.ports, 1);
        for (std::size_t position = 0; position < related.size(); ++position)
            WriteRelatedData(tables, words, port, related[position], long(position), decision);
    }
}
