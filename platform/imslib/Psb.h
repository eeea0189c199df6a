#pragma once
// PSBs: the PCBs a DL/I program may use, in
// the order IMS hands them to the program's entry. A PSB is assembler-style
// source text (PCB, SENSEG, SENFLD, PSBGEN and END statements, a label in
// column 1, a continuation mark in column 72 and the continued text from
// column 16, comments from "*" in column 1).
#include "imslib/Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace ims {

struct Pcb {
    enum class Kind { Message, Database };  // TYPE=TP; TYPE=DB (and GSAM)
    Kind kind = Kind::Database;
    std::string name;      // PCBNAME, else the statement's label, else "PCBn" (n from 1)
    std::string dbd;       // DBDNAME of a database PCB
    std::string destination;  // NAME (LTERM) of a message PCB
    std::vector<std::string> segments;  // SENSEG names, in order
    int line = 0;
};

struct Psb {
    std::string name;        // PSBGEN PSBNAME, else the name it was looked up by
    std::vector<Pcb> pcbs;   // in PSB order; with CMPAT=YES the I/O PCB first
};

// A fault of a PSB's text: its line and column (from 1) and what is wrong.
struct PsbProblem {
    int line = 0, column = 0;
    std::string text;
};

// The name of the I/O PCB that PSBGEN CMPAT=YES puts first.
inline constexpr const char* kIoPcbName = "IOPCB";

// Reads a PSB's text; `name` stands for PSBNAME when PSBGEN gives none. A
// malformed statement is reported and left out, the rest is still read.
IMSLIB_API Psb ReadPsb(std::string_view text, const std::string& name, std::vector<PsbProblem>& problems);

// Whether `name` may name a PSB: a member name (letters, digits, "@", "#",
// "$", "_" and "-", at most 64), never a path.
IMSLIB_API bool IsPsbName(std::string_view name);

}  // namespace ims
