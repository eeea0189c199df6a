#pragma once
// The cross-reference records of a program as plain data: entities of its
// statements, declarations and uses, each named by its node's
// cross-reference id (0 for none), their attributes, relations and source
// files. One type for the collector that gathers them during an export and
// for the repository that keeps them, so that the records pass from one to
// the other by moving their lists, not record by record.
#include <string>

struct XrefEntityRecord {
    unsigned id = 0;         // the node's cross-reference id
    unsigned container = 0;  // the innermost open level when it was made; 0 for none
    unsigned parent = 0;     // the id of the parent node given; 0 for none
    std::string kind, text;
    int file = -1, line = -1, column = -1;  // the node's start, counted from 0; -1 when unknown
};

struct XrefAttrRecord {
    unsigned entity = 0;  // the id of the node the attribute belongs to
    std::string name, value;  // values: integers in decimal, booleans "true"/"false"
    int type = 0;  // 0 text, 1 integer, 3 boolean
};

struct XrefRelationRecord {
    std::string tag, firstRole, secondRole;
    unsigned first = 0, second = 0;  // second: 0 when no second node was given
};

struct XrefFileRecord {
    int number = 0;
    std::string name;
};
