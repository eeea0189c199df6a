#pragma once
// CSQLDataPort: a passive node for outside modules that describe SQL data
// ports: two borrowed nodes, a borrowed sequence and two texts. It answers
// every family question as a plain CNode and takes no part in persistence,
// copying or dumps.
#include "PLIBind/Export.h"
#include "baselib/Node.h"
#include "baselib/String.h"

class PLIBIND_API CSQLDataPort : public CNode {
public:
    CSQLDataPort(CNode* node = nullptr, CSequence* nodes = nullptr, String text1 = String(),
                 String text2 = String(), CNode* linkedNode = nullptr);
    // Shares the pointers, copies the texts; the copy has no son links.
    CSQLDataPort(const CSQLDataPort& other);
    CSQLDataPort& operator=(const CSQLDataPort& other);
    ~CSQLDataPort() override = default;

    CNode* linkedNode = nullptr;  // borrowed
    CNode* node = nullptr;        // borrowed
    CSequence* nodes = nullptr;   // borrowed
    String text1;
    String text2;
};
