#pragma once
// Builds small program trees by hand, in the shape the parser leaves them
// (names as CpliIdentifier, subscripted names as CpliCallOrSlice, qualified
// names as CpliRoughOf), so the semantic passes can be tested without a
// parse. The nodes go to the current node arena; the caller owns the scope.
//
//   TreeBuilder tree;                                   // program, procedure P
//   tree.Declare("1 S(5), 2 F FIXED BIN(15), 2 G CHAR(2)");
//   tree.Declare("A (10) FIXED DEC(5)");                // arrays: dims before the type
//   tree.Entry("E");  tree.Builtin("SUBSTR");  tree.Label("L");
//   tree.Assign(tree.Name("X"), tree.Call(tree.Name("A"), {tree.Number(3)}));
//   RunIdentification(tree.program);
#include "support/TypeNotation.h"

#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"

#include <cctype>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

class TreeBuilder {
public:
    TreeBuilder() {
        program = new CpliProgram();
        auto* outer = new CpliProgramBlock();
        program->SetProgramBlock(outer);
        programBlock = outer;
        procedure = NodeAs<CpliProcedure>(Block(new CpliProcedure(), outer));
        SetProgram(program);
        block = procedure;
    }

    // A block nested in `parent` (the current block when null); it becomes
    // the current block of the builder.
    CpliBlock* Begin(CpliBlock* parent = nullptr) { return block = Block(new CpliBlock(), parent ? parent : block); }

    // Declarations in a small notation, one item or a structure:
    //   "X FIXED BIN(15)", "A (10) CHAR(2)", "1 S(5), 2 F FIXED, 2 T, 3 Y BIT(1)"
    // A structure level written without a type and followed by a deeper level
    // is a structure; other items without a type are FIXED DEC(5). A member
    // "2 B LIKE A" is a structure declared LIKE the name (or qualification) A.
    // Returns the (first) level-one declaration.
    CpliDeclare* Declare(const std::string& text, CpliBlock* in = nullptr) {
        std::vector<Item> items = Items(text);
        std::vector<CpliDeclare*> open;  // open structures by depth
        CpliDeclare* first = nullptr;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            const bool structure = item.type.empty() && i + 1 < items.size() && items[i + 1].level > item.level;
            auto* declare = new CpliVarDeclare(String(item.name));
            declare->LevelValue = unsigned(item.level);
            CpliConstructor* constructor = nullptr;
            if (!item.like.empty()) {
                auto* like = new CpliStructureConstructor();
                like->SetFields(new CSequence());
                like->SetLike(Qualified(item.like));
                constructor = like;
            } else if (structure) {
                auto* fields = new CpliStructureConstructor();
                fields->SetFields(new CSequence());
                constructor = fields;
            } else if (item.type == "ENTRY") {
                constructor = new CpliEntryConstructor();
            } else {
                constructor = Simple(item.type.empty() ? "FIXED DEC(5)" : item.type);
            }
            declare->SetTypeConstructor(item.dims.empty() ? constructor : Array(item.dims, constructor));
            while (!open.empty() && open.back()->LevelValue >= unsigned(item.level)) open.pop_back();
            if (open.empty()) {
                Add(declare, in);
                if (!first) first = declare;
            } else {
                CpliDeclare* parent = open.back();
                Fields(parent)->AddNext(declare);
                declare->SetParent(SlotOf(parent));
            }
            if (structure || !item.like.empty()) open.push_back(declare);
        }
        return first;
    }

    // An entry constant, a name declared BUILTIN and a label constant.
    CpliControlDeclare* Entry(const std::string& name, CpliBlock* in = nullptr) {
        auto* declare = Control(name, new CpliEntryConstructor());
        Add(declare, in);
        return declare;
    }
    CpliControlDeclare* Builtin(const std::string& name, CpliBlock* in = nullptr) {
        auto* constructor = new CpliSimpleConstructor();
        constructor->SetType(new CpliBuiltin());
        auto* declare = Control(name, constructor);
        Add(declare, in);
        return declare;
    }
    CpliControlDeclare* Label(const std::string& name, CpliBlock* in = nullptr) {
        auto* constructor = new CpliSimpleConstructor();
        constructor->SetType(new CpliLabelType());
        auto* declare = Control(name, constructor);
        Add(declare, in);
        return declare;
    }
    // Marks a declaration as made by the parser's implicit declarations.
    static CpliDeclare* Implicit(CpliDeclare* declare) {
        declare->Implicit = true;
        return declare;
    }

    // Expressions as the parser leaves them.
    static CpliIdentifier* Name(const std::string& name) { return new CpliIdentifier(String(name)); }
    static CpliConst* Number(int value) { return new CpliConst(String(std::to_string(value)), TypeRef()); }
    static CpliCallOrSlice* Call(CpliExpr* value, std::initializer_list<CpliExpr*> arguments) {
        auto* list = new CSequence();
        for (CpliExpr* a : arguments) list->AddNext(a);
        return new CpliCallOrSlice(value, list);
    }
    // "A.B.C", with subscripts on any part: "A(1).B.C(2,3)" (numbers only).
    static CpliExpr* Qualified(const std::string& text) {
        CpliExpr* result = nullptr;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t dot = text.find('.', pos);
            if (dot == std::string::npos) dot = text.size();
            std::string part = text.substr(pos, dot - pos);
            CpliExpr* name = nullptr;
            std::vector<int> subscripts;
            if (std::size_t paren = part.find('('); paren != std::string::npos) {
                std::stringstream numbers(part.substr(paren + 1, part.find(')') - paren - 1));
                for (std::string n; std::getline(numbers, n, ',');) subscripts.push_back(std::stoi(n));
                part = part.substr(0, paren);
            }
            CpliIdentifier* id = Name(part);
            if (!result) {
                name = id;
            } else {
                name = new CpliRoughOf(result, id);
            }
            if (!subscripts.empty()) {
                auto* list = new CSequence();
                for (int n : subscripts) list->AddNext(Number(n));
                name = new CpliCallOrSlice(name, list);
            }
            result = name;
            pos = dot + 1;
        }
        return result;
    }

    // Statements appended to the current block's body.
    CpliAssignment* Assign(CpliExpr* target, CpliExpr* source) {
        auto* assignment = new CpliAssignment();
        assignment->SetDest(target);
        assignment->SetSrc(source);
        Append(assignment);
        return assignment;
    }
    CpliCallStatement* CallStatement(CpliExpr* called) {
        auto* statement = new CpliCallStatement();
        statement->SetCall(called);
        Append(statement);
        return statement;
    }
    CpliStatement* Append(CpliStatement* statement) {
        block->GetBody()->AddNext(statement);
        return statement;
    }

    CpliProgram* program;
    CpliProgramBlock* programBlock;
    CpliProcedure* procedure;
    CpliBlock* block;  // where declarations and statements go by default

private:
    struct Item {
        int level = 1;
        std::string name;
        std::string dims;  // "(10)", "(1:3,4)" or empty
        std::string type;
        std::string like;
    };

    static std::vector<Item> Items(const std::string& text) {
        std::vector<Item> items;
        int depth = 0;
        std::string current;
        auto flush = [&] {
            items.push_back(ItemOf(current));
            current.clear();
        };
        for (char c : text) {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (c == ',' && depth == 0) flush();
            else current += c;
        }
        flush();
        return items;
    }

    static Item ItemOf(std::string text) {
        Item item;
        std::size_t pos = text.find_first_not_of(' ');
        if (pos != std::string::npos && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            std::size_t end = text.find(' ', pos);
            item.level = std::stoi(text.substr(pos, end - pos));
            pos = text.find_first_not_of(' ', end);
        }
        std::size_t end = text.find_first_of(" (", pos);
        item.name = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : text.find_first_not_of(' ', end);
        if (pos < text.size() && text[pos] == '(') {
            std::size_t close = text.find(')', pos);
            item.dims = text.substr(pos, close - pos + 1);
            pos = text.find_first_not_of(' ', close + 1);
        }
        std::string rest = pos == std::string::npos ? std::string() : text.substr(pos);
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
        if (rest.rfind("LIKE ", 0) == 0) item.like = rest.substr(5);
        else item.type = rest;
        return item;
    }

    CpliSimpleConstructor* Simple(const std::string& type) {
        auto* constructor = new CpliSimpleConstructor();
        constructor->SetType(ParseTypeNotation(type, program->TypeTable));
        return constructor;
    }

    static CpliBound* BoundOf(const std::string& text) {
        CpliExpr* value = nullptr;
        if (text == "*") value = new CpliAsterisk();
        else value = Number(std::stoi(text));
        return new CpliBound(value, nullptr);
    }

    static CpliArrayConstructor* Array(const std::string& dims, CpliConstructor* item) {
        auto* array = new CpliArrayConstructor();
        array->SetDimensions(new CSequence());
        std::stringstream list(dims.substr(1, dims.size() - 2));
        for (std::string dim; std::getline(list, dim, ',');) {
            const std::size_t colon = dim.find(':');
            auto* dimension = new CpliDimension();
            if (colon != std::string::npos) {
                dimension->SetLowerBound(BoundOf(dim.substr(0, colon)));
                dimension->SetUpperBound(BoundOf(dim.substr(colon + 1)));
            } else {
                dimension->SetUpperBound(BoundOf(dim));
            }
            array->GetDimensions()->AddNext(dimension);
        }
        array->SetItem(item);
        return array;
    }

    static CSequence* Fields(CpliDeclare* structure) {
        CpliConstructor* constructor = structure->GetTypeConstructor();
        if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
        return NodeAs<CpliStructureConstructor>(constructor)->GetFields();
    }

    CpliControlDeclare* Control(const std::string& name, CpliConstructor* constructor) {
        auto* declare = new CpliControlDeclare(String(name));
        declare->external = false;
        declare->SetTypeConstructor(constructor);
        return declare;
    }

    // A level-one declaration joins a DECLARE statement of the block and the
    // block's declaration list, as the parser leaves it.
    void Add(CpliDeclare* declare, CpliBlock* in) {
        CpliBlock* target = in ? in : block;
        auto* statement = new CpliDeclareStatement(new CSequence());
        NodeRef* slot = statement->GetVariables()->AddNext(declare);
        target->GetBody()->AddNext(statement);
        target->SubDeclarations->AddToTail(slot);
        slots_.push_back({declare, slot});
    }

    // The slot that holds a declaration: a member's parent link leads to it.
    NodeRef* SlotOf(CpliDeclare* declare) {
        for (const auto& entry : slots_)
            if (entry.declare == declare && entry.slot) return entry.slot;
        // A member: its slot in its parent's fields.
        if (CpliDeclare* parent = declare->GetParent())
            for (NodeRef* r = Fields(parent)->First(); r; r = r->Next())
                if (r->Get() == declare) return r;
        return new NodeRef(declare);
    }

    static CpliBlock* Block(CpliBlock* nested, CpliBlock* parent) {
        parent->GetBody()->AddNext(nested);
        nested->SetParent(new NodeRef(parent));
        parent->SubBlocks->AddToTail(new NodeRef(nested));
        return nested;
    }

    struct Slot {
        CpliDeclare* declare;
        NodeRef* slot;
    };
    std::vector<Slot> slots_;
};
