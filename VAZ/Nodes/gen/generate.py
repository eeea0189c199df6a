#!/usr/bin/env python3
"""Writes the PL/I node classes from the declarative tables of this folder.

    generate.py --out DIR [--features persist,copy,xml] [--stamp FILE] [--check]

Outputs under DIR/VAZ/Nodes/:
    GeneratedNodes.h        class declarations, marks, kind tests, accessors,
                            checked downcasts
    GeneratedNodes.cpp      constructors, son chains, checked setters and link
                            accessors, keyword iteration
    GeneratedNodeInfo.cpp   the family table as data (names, bases, files,
                            members with accessor thunks) and the registration
                            records
    GeneratedGen.h/.cpp     regeneration: the descriptions written as data
                            (gen_*.py, genschema.py) and the generator table
    GeneratedPersist.cpp    restore constructors, Create functions, Serialize
    GeneratedCopy.cpp       Copy and Assign
    GeneratedXml.cpp        XMLInfo, XMLBaseSonInfo, XMLAttrInfo and XMLSonInfo
    GeneratedSummary.cpp    Info, the summary text (feature "info")
The last three are written only for the features asked for; the declarations in
the header follow the same switches. --check validates the tables and writes
nothing. See schema.py for the table format.
"""
import argparse
import collections
import glob
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import schema  # noqa: E402

ROOTS = {'CpliNode': 'CNode', 'CpliExpr': 'CExpr', 'CpliType': 'CType'}
FEATURES = ('persist', 'copy', 'xml')
# The summary text (Info) of every class.
FEATURES += ('info',)
CPP_KEYWORDS = {'int', 'bool', 'char', 'float', 'double', 'short', 'long', 'unsigned',
                'signed', 'void', 'auto', 'default', 'delete', 'new', 'class', 'struct',
                'union', 'enum', 'case', 'switch', 'for', 'while', 'do', 'if', 'else',
                'return', 'break', 'continue', 'goto', 'const', 'static', 'this', 'true',
                'false', 'operator', 'template', 'typename', 'private', 'public',
                'protected', 'virtual', 'register', 'volatile', 'explicit', 'export',
                'friend', 'inline', 'mutable', 'namespace', 'sizeof', 'throw', 'try',
                'catch', 'typedef', 'using', 'extern', 'not', 'and', 'or', 'xor'}


class TableError(Exception):
    pass


# ----------------------------------------------------------------------------
# Loading and validation

class FamilyClass:
    def __init__(self, index, name, base, file):
        self.index = index
        self.name = name
        self.base = base
        self.file = file
        self.persistent = 'pli' + name[len('Cpli'):]
        self.path = 'VAZ\\Nodes\\' + file
        self.spec = None

    @property
    def cpath(self):
        return self.path.replace('\\', '\\\\')


def load_family(path):
    family = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            parts = line.split()
            if len(parts) != 4:
                raise TableError('%s:%d: expected "index class base file"' % (path, number))
            index, name, base, file = parts
            if int(index) != len(family):
                raise TableError('%s:%d: index %s out of order' % (path, number, index))
            family.append(FamilyClass(len(family), name, base, file))
    return family


def load_members():
    for path in sorted(glob.glob(os.path.join(HERE, 'members_*.py'))):
        schema._current_file[0] = os.path.basename(path)
        spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
        spec.loader.exec_module(importlib.util.module_from_spec(spec))
    return schema.CLASSES


def validate(family, classes):
    by_name = {c.name: c for c in family}
    errors = []
    if len(by_name) != len(family):
        errors.append('a class appears twice in the family')
    for c in family:
        if c.name in ROOTS:
            if c.base != ROOTS[c.name]:
                errors.append('%s must derive from %s' % (c.name, ROOTS[c.name]))
        elif c.base not in by_name:
            errors.append('%s: unknown base %s' % (c.name, c.base))
    for name, spec in classes.items():
        where = '%s (%s)' % (name, spec.defined_in)
        if name not in by_name:
            errors.append('%s: not in the family' % where)
            continue
        by_name[name].spec = spec
        seen = set()
        enums = {e.name for e in spec.enums}
        for m in spec.members:
            if m.name in seen:
                errors.append('%s: member %s twice' % (where, m.name))
            seen.add(m.name)
            if m.kind in ('son', 'link'):
                if m.check != 'CSequence' and m.check not in by_name:
                    errors.append('%s.%s: unknown check class %s' % (where, m.name, m.check))
                if not isinstance(m.line, int):
                    errors.append('%s.%s: needs a check line' % (where, m.name))
            if m.kind == 'enum' and not enum_known(classes, spec, m.enum_type):
                errors.append('%s.%s: unknown enumeration %s' % (where, m.name, m.enum_type))
            if m.seldom and (m.kind not in schema.SELDOM_KINDS or m.make is not None):
                errors.append('%s.%s: only a key, a plain value, a text, a son without make= '
                              'or a link can be seldom set' % (where, m.name))
            if m.beside and (m.kind not in ('integer', 'unsigned') or m.seldom or m.make is not None):
                errors.append('%s.%s: only a plain integer or unsigned can be kept beside' % (where, m.name))
            if m.seldom and not m.copy and any(x.seldom and part_of(x) == part_of(m) and x.kind == 'son'
                                               for x in spec.members):
                errors.append('%s.%s: a part with son slots copies every member' % (where, m.name))
        if len(beside(spec)) > 2:
            errors.append('%s: at most two members are kept beside' % where)
        members = {m.name: m for m in spec.members}
        for ct in spec.ctors:
            for p in ct.params:
                member = p if isinstance(p, str) else (p[2] if len(p) == 3 else None)
                if member is not None and member not in members:
                    errors.append('%s: constructor names unknown member %s' % (where, member))
                elif isinstance(p, str) and members[p].kind in ('key', 'raw'):
                    errors.append('%s: constructor parameter %s needs a (type, name, member) form'
                                  % (where, p))
                elif member is not None and (members[member].seldom or members[member].beside):
                    errors.append('%s: constructor sets the seldom-set member %s' % (where, member))
    for c in family:
        if c.spec is None:
            c.spec = schema.ClassSpec(c.name)
    if errors:
        raise TableError('\n'.join(errors))


def enum_known(classes, spec, enum_type):
    owner, _, name = enum_type.rpartition('::')
    owner_spec = classes.get(owner) if owner else spec
    return owner_spec is not None and any(e.name == name for e in owner_spec.enums)


def declaration_order(family):
    """Family order with every base moved before its derived classes."""
    by_name = {c.name: c for c in family}
    done, order = set(), []

    def visit(c):
        if c.name in done:
            return
        if c.base in by_name:
            visit(by_name[c.base])
        done.add(c.name)
        order.append(c)

    for c in family:
        visit(c)
    return order


# ----------------------------------------------------------------------------
# C++ spelling of members

def member_type(c, m):
    if m.kind == 'key' and m.packed:
        return 'PackedKey'
    return {
        'flag': 'bool',
        'integer': 'int',
        'unsigned': 'unsigned',
        'enum': m.cpp_type or m.enum_type,
        'string': 'NodeText',
        'key': 'KeyLex',
        'typeref': 'TypeRef',
        'son': 'NodeRef',
        'link': 'NodeRef*',
        'linklist': 'NodeRefPList*',
        'typelist': 'TypeRefPList*',
        'layout': 'TextLayout*',
        'raw': m.cpp_type,
    }[m.kind]


def member_init(m):
    """Default member initialiser: plain values start at zero unless the table
    gives a constant; allocations wait for the constructors."""
    if m.kind in schema.SCALAR_KINDS:
        return ' = %s' % m.default if m.default is not None else '{}'
    if m.kind in ('link', 'linklist', 'typelist', 'layout'):
        return ' = nullptr'
    if m.kind == 'raw':
        return ' = %s' % m.default if m.default is not None else '{}'
    return ''


def allocating_default(m):
    return m.make is not None or (m.kind in ('linklist', 'typelist') and m.default is not None)


def param_type(m):
    return {
        'flag': 'bool',
        'integer': 'int',
        'unsigned': 'unsigned',
        'enum': m.cpp_type or m.enum_type,
        'string': 'const String&',
        'typeref': 'const TypeRef&',
        'son': (m.check or 'CNode') + '*',
        'link': 'NodeRef*',
        'linklist': 'NodeRefPList*',
        'typelist': 'TypeRefPList*',
        'layout': 'TextLayout*',
    }[m.kind]


def param_name(name):
    p = name[0].lower() + name[1:]
    return p + '_' if p in CPP_KEYWORDS or p == name else p


def ctor_params(c, ct):
    """[(type, name, member or None)] of a constructor."""
    members = {m.name: m for m in c.spec.members}
    out = []
    for p in ct.params:
        if isinstance(p, str):
            out.append((param_type(members[p]), param_name(p), p))
        elif len(p) == 3:
            out.append(p)
        else:
            out.append((p[0], p[1], None))
    return out


def sons(c):
    return [m for m in c.spec.members if m.kind == 'son']


def keys(c):
    return [m for m in c.spec.members if m.kind == 'key']


def stored(c):
    return [m for m in c.spec.members if m.store]


def copied(c):
    return [m for m in c.spec.members if m.copy]


def dumped(c):
    return [m for m in c.spec.members if m.dump]


def seldom(c):
    return [m for m in c.spec.members if m.seldom]


# One seldom part of a level: its struct, the node's member holding it, and
# the names of its local copies in generated bodies.
Part = collections.namedtuple('Part', 'index type member local scratch present source')


# A level's seldom-set members (seldom=True), and the rarest of them
# (seldom='rare') in a second part of their own, so that a node that writes a
# common one does not carry the slots of every rare one.
PARTS = (Part(0, 'Seldom', 'seldom_', 'part', 'scratch', 'present', 'seldomSource'),
         Part(1, 'Rare', 'rare_', 'rarePart', 'rareScratch', 'rarePresent', 'rareSource'))


def part_of(m):
    return PARTS[1] if m.seldom == 'rare' else PARTS[0]


def parts(c):
    """The level's parts that hold members, in PARTS order."""
    return [p for p in PARTS if any(part_of(m) is p for m in seldom(c))]


def part_members(c, p):
    return [m for m in seldom(c) if part_of(m) is p]


def part_sons(c, p):
    return [m for m in sons(c) if m.seldom and part_of(m) is p]


def beside(spec):
    return [m for m in spec.members if m.beside]


BESIDE_WORDS = 'beside_'

# A raw member of this type holds the class's beside words (and a mark of its
# own in their spare flag) in place of a member of its own for them.
BESIDE_HOLDER_TYPE = 'MarkedBesideWords'


def beside_holder(spec):
    """The member that holds the beside words: a raw member of the holder type,
    else the generated one."""
    for m in spec.members:
        if m.kind == 'raw' and m.cpp_type == BESIDE_HOLDER_TYPE:
            return m.name
    return BESIDE_WORDS


def beside_index(c, m):
    return beside(c.spec).index(m)


def read(m):
    """The member's value in code of its own class."""
    if m.beside:
        return 'Get%s()' % m.name
    if m.seldom:
        return ('Read%s()' if m.kind == 'link' else 'Get%s()') % m.name
    return m.name


def seldom_sons(c):
    return [m for m in sons(c) if m.seldom]


def slot(m):
    """A son slot or a link for reading, in code of its own class: an absent
    part's reads as the defaults' empty one."""
    return '%s.Read().%s' % (part_of(m).member, m.name) if m.seldom else m.name


def owner_arg(c, p):
    """The owner argument of the SeldomMembers calls that may make the part: a
    part with son slots splices them into the owner's chain."""
    return '*this, ' if part_sons(c, p) else ''


def local(m):
    """The member in a body that works on a local copy of its part."""
    return '%s.%s' % (part_of(m).local, m.name) if m.seldom else m.name


# A class whose level adds nothing to a body inherits its base's.
def own_body(c, members):
    return c.name in ROOTS or bool(members(c))


def class_mark(c):
    return 'CpliNode::iFamily + %d' % c.index if c.index else 'CpliNode::iFamily'


def root_base(c):
    """The base-library class the class's root derives from."""
    root = c if c.name in ROOTS else base_levels(c)[0]
    return ROOTS[root.name]


def kind_rows(family):
    """Each class's own index and its bases' as bits, 64 to a word."""
    words = (len(family) + 63) // 64
    rows = []
    for c in family:
        row = [0] * words
        for level in base_levels(c) + [c]:
            row[level.index // 64] |= 1 << (level.index % 64)
        rows.append(row)
    return words, rows


def kind_table(family):
    words, rows = kind_rows(family)
    out = ['// Each class\'s kinds: bit i of row c is set when class c is class i or\n'
           '// derives from it, so a class test is one bit test, not a walk up the bases.\n',
           'inline constexpr int kNodeKindWords = %d;\n' % words,
           'inline constexpr std::uint64_t kNodeKinds[kNodeClassCount][kNodeKindWords] = {\n']
    for c, row in zip(family, rows):
        out.append('    {%s},  // %s\n' % (', '.join('0x%xu' % w for w in row), c.name))
    out.append('};\n\n'
               '[[gnu::always_inline]] inline bool HasNodeKind(int index, unsigned local) {\n'
               '    return (kNodeKinds[index][local / 64] >> (local % 64)) & 1u;\n}\n\n')
    return ''.join(out)


NODE_KIND_TEST = '''// A class test by the node's class number: one load and a bit test.
[[gnu::always_inline]] inline bool IsNodeKind(const CNode* node, int mark) {
    const unsigned number = node->ClassNumber();
    const unsigned local = unsigned(mark - CpliNode::iFamily);
    if (number != 0 && local < unsigned(kNodeClassCount)) return HasNodeKind(int(number) - 1, local);
    return node->IsKindOf(mark);
}

'''


def mark_of(check):
    return '%s::ClassMark()' % check


def cast_line(c):
    return c.spec.cast_line if c.spec.cast_line is not None else 1000 + c.index


# ----------------------------------------------------------------------------
# The header

HEADER_NOTE = '// Generated by VAZ/Nodes/gen/generate.py from the node tables; do not edit.\n'


def emit_header(family, order, features):
    out = [HEADER_NOTE, '#pragma once\n', '#include "VAZ/Nodes/NodeSupport.h"\n\n']
    out.append('// Node classes in family order (the index is the class mark minus CpliNode::iFamily).\n')
    for c in family:
        out.append('class %s;  // %d\n' % (c.name, c.index))
    out.append('\n')
    out.append(kind_table(family))
    for c in order:
        out.append(class_declaration(c, features))
    out.append(NODE_KIND_TEST)
    out.append('// ---- Checked downcasts: the node itself, reported when it is not of the class.\n')
    for c in family:
        if not c.spec.downcast:
            continue
        out.append('inline CNode* Check%s(CNode* node) {\n'
                   '    return CheckNodeKind(node, %s::ClassMark(), "%s", %d);\n}\n'
                   % (c.name, c.name, c.cpath, cast_line(c)))
        out.append('inline %s* To%s(CNode* node) { return NodeAs<%s>(Check%s(node)); }\n'
                   % (c.name, c.name, c.name, c.name))
    out.append('\n// ---- Son getters: the son as its declared class, unchecked.\n')
    for c in order:
        for m in sons(c):
            if m.getter:
                out.append('inline %s* %s::%s() const { return NodeAs<%s>(%s.Get()); }\n'
                           % (m.check, c.name, m.getter, m.check, slot(m)))
    return ''.join(out)


def class_declaration(c, features):
    """One class: sections of the public part separated by blank lines, then the
    protected part."""
    spec = c.spec
    root = c.name in ROOTS
    sections = []

    enums = []
    for e in spec.enums:
        items = ['%s = %d' % v for v in e.values]
        if e.last:
            items.append('last_elem_in_enum = %d' % (e.values[-1][1] + 1))
        # Fixed to int: a stored value outside the enumerators (dumped as
        # "???") is still a defined value of the enumeration.
        line = '    enum %s : int { %s };\n' % (e.name, ', '.join(items))
        if len(line) > 100:
            line = '    enum %s : int {\n%s    };\n' % (e.name, ''.join('        %s,\n' % i for i in items))
        enums.append(line)
    sections.append(''.join(enums))
    sections.append(spec.decl.strip('\n') + '\n' if spec.decl.strip() else '')
    sections.append(seldom_declaration(c))

    identity = []
    if spec.downcast:
        identity.append('    static int ClassMark() { return %s; }\n' % class_mark(c))
    identity.append('    int LocalMark() const override { return %d; }\n' % c.index)
    identity.append('    int Mark() const override { return %s; }\n' % class_mark(c))
    identity.append('    int Family() const override { return CpliNode::iFamily; }\n')
    # A mark of the family is one bit of the class's row; any other is the
    # root's base's to answer (CNode, CExpr or CType).
    identity.append('    bool IsKindOf(int mark) const override {\n'
                    '        const unsigned local = unsigned(mark - CpliNode::iFamily);\n'
                    '        return local < unsigned(kNodeClassCount) ? HasNodeKind(%d, local) : %s::IsKindOf(mark);\n'
                    '    }\n' % (c.index, root_base(c)))
    sections.append(''.join(identity))
    sections.append(arena_declaration(c))

    ctors, protected = ['    %s();\n' % c.name], []
    for ct in spec.ctors:
        params = ctor_params(c, ct)
        text = '    %s%s(%s);\n' % ('explicit ' if len(params) == 1 else '', c.name,
                                    ', '.join('%s %s' % (t, n) for t, n, _ in params))
        (protected if ct.access == 'protected' else ctors).append(text)
    if 'persist' in features:
        ctors.append('    explicit %s(ObjectStore& store);\n' % c.name)
    sections.append(''.join(ctors))

    virtuals = []
    if root:
        virtuals.append('    // Hands every KeyLex of the node, inherited ones first, to `iter`.\n'
                        '    virtual void IterText(Iter& iter);\n')
        virtuals.append(GEN_ROOT_DECLARATIONS)
    elif keys(c) or spec.custom_itertext:
        virtuals.append('    void IterText(Iter& iter) override;\n')
    if 'persist' in features and own_body(c, stored):
        virtuals.append('    void Serialize(ObjectStore& store) override;\n')
    if 'copy' in features:
        virtuals.append('    using CNode::Copy;\n'
                        '    CNode* Copy(NodeCopier* copier) override;\n')
        if own_body(c, copied):
            virtuals.append('    void Assign(CNode* source, NodeCopier* copier) override;\n')
    if 'xml' in features and xml_body(c):
        virtuals.append('    void XMLAttrInfo(DebugStore& store) const override;\n'
                        '    void XMLSonInfo(DebugStore& store) const override;\n')
        if root:
            virtuals.append('    void XMLInfo(DebugStore& store) const override;\n'
                            '    void XMLBaseSonInfo(DebugStore& store) const override;\n')
    if 'info' in features and summary_body(c):
        virtuals.append('    String Info() override;\n')
    sections.append(''.join(virtuals))

    accessors = []
    for m in spec.members:
        if m.kind in ('son', 'link') and m.getter:
            accessors.append('    %s* %s() const;\n' % (m.check, m.getter))
        if m.kind == 'son' and m.setter:
            accessors.append('    void %s(CNode* const node);\n' % m.setter)
        elif m.kind == 'link' and m.setter:
            accessors.append('    void %s(NodeRef* ref);\n' % m.setter)
        elif m.kind == 'linklist' and m.getter:
            accessors.append('    NodeRefPList* %s() const;\n' % m.getter)
        if m.seldom:
            accessors.append(seldom_accessors(c, m))
        if m.beside:
            accessors.append(beside_accessors(c, m))
    sections.append(''.join(accessors))

    # The class's number first: the members' initialisers may test the node.
    members = ['    [[no_unique_address]] ClassNumberStamp<%d> classStamp_{this};\n' % (c.index + 1)]
    for m in spec.members:
        if m.beside:
            if m is beside(spec)[0] and beside_holder(spec) == BESIDE_WORDS:
                members.append('    BesideWords %s;  // the members above kept beside the node\n'
                               % BESIDE_WORDS)
            continue
        if m.seldom:
            p = part_of(m)
            if m is part_members(c, p)[0]:
                members.append('    SeldomMembers<%s> %s;  // the members above marked %s\n'
                               % (p.type, p.member, 'seldom set' if p.index == 0 else 'rare'))
            continue
        doc = '  // %s' % m.doc if m.doc else ''
        members.append('    %s %s%s;%s\n' % (member_type(c, m), m.name, member_init(m), doc))
    sections.append(''.join(members))

    if sons(c):
        protected.append('    // Links this level\'s son slots into the chain, behind the bases\' slots.\n'
                         '    void ChainSons();\n')
    if 'persist' in features and own_body(c, stored):
        protected.append('    // This level\'s own members; Serialize streams every level in one call.\n'
                         '    void SerializeLevel(ObjectStore& store);\n')

    out = ['// %s\n' % spec.doc if spec.doc else '',
           'class VAZ_API %s : public %s {\npublic:\n' % (c.name, c.base),
           '\n'.join(x for x in sections if x)]
    if protected:
        out.append('\nprotected:\n' + ''.join(protected))
    out.append('};\n\n')
    return ''.join(out)


# Member kinds whose C++ member has nothing to destroy: values, keyword
# records, and pointers to what the node arena owns (son slots, links, lists,
# the shared layout, texts).
TRIVIAL_KINDS = schema.SCALAR_KINDS + ('key', 'typeref', 'son', 'link', 'linklist', 'typelist', 'layout',
                                       'string')


# Raw member types that are plain numbers (the marks of the roots).
PLAIN_RAW_TYPES = ('std::int16_t', 'std::uint8_t', BESIDE_HOLDER_TYPE)


def trivial_member(m):
    return m.kind in TRIVIAL_KINDS or (m.kind == 'raw' and (m.cpp_type.rstrip().endswith('*')
                                                            or m.cpp_type in PLAIN_RAW_TYPES))


def arena_declaration(c):
    """Whether the class's own members leave its destructor nothing to do
    (its base decides the rest), and the allocation that then keeps no
    destructor record for it. Every class declares its own, so a class of the
    same size as its base never takes the base's."""
    own = all(trivial_member(m) for m in c.spec.members)
    return ('    static constexpr bool kTrivialDestructor = %s;\n'
            '    ZV_NODE_ALLOCATION(%s);\n'
            % ('%s::kTrivialDestructor' % c.base if own else 'false', c.name))


def seldom_declaration(c):
    """The parts of a level's seldom-set members: declared values with their
    defaults, the shared constants absent parts read, and the comparison that
    decides whether a value needs a part."""
    return ''.join(part_declaration(c, p) for p in parts(c))


def part_declaration(c, p):
    if p.index == 0:
        out = ['    // The seldom-set members, kept in a part made on the first write that\n'
               '    // changes one (SeldomMembers).\n']
    else:
        out = ['    // The rare ones among them, in a part of their own made on the first\n'
               '    // write that changes one.\n']
    out.append('    struct VAZ_API %s {\n' % p.type)
    for m in part_members(c, p):
        doc = '  // %s' % m.doc if m.doc else ''
        out.append('        %s %s%s;%s\n' % (member_type(c, m), m.name, member_init(m), doc))
    out.append('\n        // The defaults; with `untrapped`, every keyword record un-trapped.\n'
               '        static const %s& Defaults(bool untrapped);\n'
               '        bool Same(const %s& other) const;\n' % (p.type, p.type))
    if part_sons(c, p):
        out.append('        // Splices a new part\'s slots into the owner\'s son chain.\n'
                   '        static constexpr bool kSons = true;\n'
                   '        static void Attach(%s& part, CNode& owner);\n' % p.type)
    else:
        out.append('        static constexpr bool kSons = false;\n')
    out.append('    };\n')
    return ''.join(out)


def seldom_accessors(c, m):
    t = member_type(c, m)
    p = part_of(m)
    owner = '*this' if part_sons(c, p) else ''
    edit = ('    %s& Edit%s() { return %s.Write(%s).%s; }\n'
            % (t, m.name, p.member, owner, m.name))
    if m.kind == 'son':
        # Read through the son getter, written through the setter; for tables
        # of slots, Read hands out the slot (an absent part's reads empty) and
        # Edit the slot to fill (making the part).
        return ('    const NodeRef& Read%s() const { return %s.Read().%s; }\n'
                % (m.name, p.member, m.name)) + edit
    if m.kind == 'link':
        # Checked through the getter and setter; Read gives the link itself.
        return ('    NodeRef* Read%s() const { return %s.Read().%s; }\n'
                % (m.name, p.member, m.name)) + edit
    value = 'const %s&' % t if m.kind in ('key', 'string') else t
    return ('    const %s& Get%s() const { return %s.Read().%s; }\n'
            '    void Set%s(%s value) { %s.Set(%s&%s::%s, value); }\n'
            % (t, m.name, p.member, m.name, m.name, value, p.member, owner_arg(c, p), p.type, m.name)
            + edit)


def beside_accessors(c, m):
    t = member_type(c, m)
    k = beside_index(c, m)
    words = beside_holder(c.spec)
    return ('    %s Get%s() const { return %s(%s.Get(%d)); }\n'
            '    void Set%s(%s value) { %s.Set(%d, std::uint32_t(value)); }\n'
            '    %s& Edit%s() { return reinterpret_cast<%s&>(%s.Edit(%d)); }\n'
            % (t, m.name, t, words, k, m.name, t, words, k, t, m.name, t, words, k))


def emit_seldom_support(c):
    return ''.join(emit_part_support(c, p) for p in parts(c))


def emit_part_support(c, p):
    members = part_members(c, p)
    keys_ = [m for m in members if m.kind == 'key']
    untrap = ''.join('        part.%s.UnTrap();\n' % m.name for m in keys_)
    trapped = ('    static const %s untrappedDefaults = [] {\n'
               '        %s part;\n%s        return part;\n    }();\n'
               '    return untrapped ? untrappedDefaults : defaults;\n' % (p.type, p.type, untrap)) if keys_ \
        else '    (void)untrapped;\n    return defaults;\n'
    # Slots compare by node; an empty one (what the defaults hold) without
    # decoding either.
    same = ' &&\n           '.join(('(%s.IsEmpty() ? other.%s.IsEmpty() : %s.Get() == other.%s.Get())'
                                    % (m.name, m.name, m.name, m.name)) if m.kind == 'son'
                                   else '%s == other.%s' % (m.name, m.name) for m in members)
    return ('const %s::%s& %s::%s::Defaults(bool untrapped) {\n'
            '    static const %s defaults;\n%s}\n'
            'bool %s::%s::Same(const %s& other) const {\n    return %s;\n}\n'
            % (c.name, p.type, c.name, p.type, p.type, trapped, c.name, p.type, p.type, same)) \
        + emit_attach(c, p)


def emit_attach(c, p):
    """Attach: each slot of the new part goes behind the nearest slot before it
    in declaration order that is in the chain: the bases' slots (a base's
    seldom ones when their part is there), then this level's own (those of
    another part when it is there)."""
    if not part_sons(c, p):
        return ''
    body = ['    %s& node = *NodeAs<%s>(&owner);\n' % (c.name, c.name),
            '    NodeRef* before = nullptr;\n']
    for level in base_levels(c):
        for m in sons(level):
            if m.seldom:
                q = part_of(m)
                body.append('    if (%s::%s* p = node.%s::%s.Present()) before = &p->%s;\n'
                            % (level.name, q.type, level.name, q.member, m.name))
            else:
                body.append('    before = &node.%s::%s;\n' % (level.name, m.name))
    body.append('    NodeLink* link = before ? &before->NextLink() : node.SonChainHead();\n')
    for m in sons(c):
        if m.seldom and part_of(m) is p:
            body.append('    part.%s.SetNext(*link);\n    *link = &part.%s;\n    link = &part.%s.NextLink();\n'
                        % (m.name, m.name, m.name))
        elif m.seldom:
            q = part_of(m)
            body.append('    if (%s* other = node.%s.Present()) link = &other->%s.NextLink();\n'
                        % (q.type, q.member, m.name))
        else:
            body.append('    link = &node.%s.NextLink();\n' % m.name)
    return ('void %s::%s::Attach(%s& part, CNode& owner) {\n%s}\n'
            % (c.name, p.type, p.type, ''.join(body)))


# The family by class name, for walks up a class's bases.
FAMILY = {}


def base_levels(c):
    """The class's bases in the family, the root first."""
    levels = []
    base = FAMILY.get(c.base)
    while base is not None:
        levels.append(base)
        base = FAMILY.get(base.base)
    return levels[::-1]


# ----------------------------------------------------------------------------
# Constructors, son chains, checked accessors, keyword iteration

def mem_inits(c, assigned):
    """Member initialisers for a constructor: the given values and the
    allocating defaults, in declaration order."""
    inits = []
    for m in c.spec.members:
        if m.name in assigned:
            inits.append('%s(%s)' % (m.name, assigned[m.name]))
        elif allocating_default(m):
            inits.append('%s(%s)' % (m.name, m.make if m.make is not None else m.default))
    return inits


def emit_constructor(c, params, base_args, assigned):
    inits = []
    if base_args:
        inits.append('%s(%s)' % (c.base, base_args))
    inits += mem_inits(c, assigned)
    head = '%s::%s(%s)' % (c.name, c.name, ', '.join('%s %s' % (t, n) for t, n, _ in params))
    if inits:
        head += '\n    : ' + ', '.join(inits)
    return head + (' {\n    ChainSons();\n}\n' if sons(c) else ' {}\n')


def chained_before(c):
    """A slot that the bases' constructors always chain, as near the end of
    their chain as the tables tell: the last slot of the nearest base with
    slots outside seldom parts (a base's present parts may follow it), or
    null when no base has one (the chain is looked through from its head)."""
    for level in reversed(base_levels(c)):
        plain = [m for m in sons(level) if not m.seldom]
        if plain:
            return '&this->%s::%s' % (level.name, plain[-1].name)
    return 'nullptr'


def emit_sources(family, order):
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedNodes.h"\n\n']
    for c in order:
        spec = c.spec
        out.append('// ---- %s\n' % c.name)
        out.append(emit_constructor(c, [], spec.base_init, {}))
        for ct in spec.ctors:
            if ct.custom:
                continue
            params = ctor_params(c, ct)
            assigned = {member: name for _, name, member in params if member}
            out.append(emit_constructor(c, params, ct.base, assigned))
        out.append(emit_seldom_support(c))
        slots = sons(c)
        if slots and len([p for p in parts(c) if part_sons(c, p)]) > 1:
            # The slots of each part that is there are chained with the others.
            present = [p for p in parts(c) if part_sons(c, p)]
            members = [m.name for m in slots if not m.seldom]
            out.append('void %s::ChainSons() {\n' % c.name)
            out.extend('    %s* %s = %s.Present();\n' % (p.type, p.local, p.member) for p in present)
            if members:
                out.append('    if (!%s) {\n        ChainOwnSons(%s, %s);\n        return;\n    }\n'
                           % (' && !'.join(p.local for p in present), chained_before(c), ', '.join(members)))
            out.append('    for (NodeRef* slot : {%s})\n        if (slot) AppendSons({slot});\n}\n'
                       % ', '.join('%s ? &%s->%s : nullptr' % (part_of(m).local, part_of(m).local, m.name)
                                   if m.seldom else '&' + m.name for m in slots))
        elif slots and seldom_sons(c):
            # A part's slots are chained while it is there.
            p = part_of(seldom_sons(c)[0])
            members = [m.name for m in slots if not m.seldom]
            out.append('void %s::ChainSons() {\n'
                       '    if (%s* %s = %s.Present())\n        AppendSons({%s});\n'
                       % (c.name, p.type, p.local, p.member,
                          ', '.join(('&%s->' % p.local if m.seldom else '&') + m.name for m in slots)))
            if members:
                out.append('    else\n        AppendSons({%s});\n' % ', '.join('&' + n for n in members))
            out.append('}\n')
        elif slots:
            out.append('void %s::ChainSons() { ChainOwnSons(%s, %s); }\n'
                       % (c.name, chained_before(c), ', '.join(m.name for m in slots)))
        for m in spec.members:
            if m.kind == 'son' and m.setter and m.seldom:
                # Emptying an absent slot makes no part.
                out.append('void %s::%s(CNode* const node) {\n'
                           '    CNode* checked = CheckNodeKind(node, %s, "%s", %d);\n'
                           '    if (checked || %s.IsPresent()) Edit%s().Set(checked);\n}\n'
                           % (c.name, m.setter, mark_of(m.check), c.cpath, m.line, part_of(m).member, m.name))
            elif m.kind == 'son' and m.setter:
                out.append('void %s::%s(CNode* const node) {\n'
                           '    %s.Set(CheckNodeKind(node, %s, "%s", %d));\n}\n'
                           % (c.name, m.setter, m.name, mark_of(m.check), c.cpath, m.line))
            elif m.kind == 'link':
                if m.setter:
                    # A null written to an absent part makes none.
                    store = ('    if (ref || %s.IsPresent()) Edit%s() = ref;\n' % (part_of(m).member, m.name)
                             if m.seldom else '    %s = ref;\n' % m.name)
                    out.append('void %s::%s(NodeRef* ref) {\n%s'
                               '    if (ref) CheckNodeKind(ref->Get(), %s, "%s", %d);\n}\n'
                               % (c.name, m.setter, store, mark_of(m.check), c.cpath, m.line))
                if m.getter:
                    link = slot(m)
                    out.append('%s* %s::%s() const {\n'
                               '    CNode* node = %s ? %s->Get() : nullptr;\n'
                               '    return NodeAs<%s>(CheckNodeKind(node, %s, "%s", %d));\n}\n'
                               % (m.check, c.name, m.getter, link, link, m.check,
                                  mark_of(m.check), c.cpath, m.get_line))
            elif m.kind == 'linklist' and m.getter:
                check = ('    if (!%s && !DoDebug()) _Zv_ASSERT("%s", %d);\n'
                         % (m.name, c.cpath, m.line)) if m.line else ''
                out.append('NodeRefPList* %s::%s() const {\n%s    return %s;\n}\n'
                           % (c.name, m.getter, check, m.name))
        own_keys = keys(c)
        if (own_keys or c.name in ROOTS) and not spec.custom_itertext:
            body = []
            if c.name not in ROOTS:
                body.append('    %s::IterText(iter);\n' % c.base)
            # Absent seldom-set records are visited in a copy that is kept only
            # when the visitor changed it.
            visited = [p for p in parts(c) if any(m.seldom and part_of(m) is p for m in own_keys)]
            for p in visited:
                body.append('    %s %s;\n    %s& %s = %s.Visit(%s);\n'
                            % (p.type, p.scratch, p.type, p.local, p.member, p.scratch))
            body += [('    VisitKey(iter, %s);\n' if m.packed else '    iter.Visit(%s);\n') % local(m)
                     for m in own_keys]
            for p in visited:
                body.append('    %s.Commit(%s%s);\n' % (p.member, owner_arg(c, p), p.local))
            out.append('void %s::IterText(Iter&%s) {\n%s}\n'
                       % (c.name, ' iter' if body else '', ''.join(body)))
        out.append('\n')
    return ''.join(out)


# ----------------------------------------------------------------------------
# The family as data

KIND_NAMES = {
    'flag': 'Flag', 'integer': 'Integer', 'unsigned': 'Unsigned', 'enum': 'Enum',
    'string': 'String', 'key': 'Key', 'typeref': 'TypeRef', 'son': 'Son', 'link': 'Link',
    'linklist': 'LinkList', 'typelist': 'TypeList', 'layout': 'Layout', 'raw': 'Raw',
}


class NamePool:
    """The texts of the info tables, each once, in one character array: a
    table row holds a text's offset (0: none), so it needs no relocation."""

    def __init__(self):
        self.offsets = {}
        self.size = 1  # offset 0 is the empty text that stands for none

    def at(self, text):
        if text is None:
            return 0
        if text not in self.offsets:
            self.offsets[text] = self.size
            self.size += len(text.encode('utf-8')) + 1
        return self.offsets[text]

    def text(self, text):
        return '{%d}' % self.at(text)

    def emit(self):
        chunks = ['"\\0"']
        for text in self.offsets:
            chunks.append('    "%s" "\\0"' % text.replace('\\', '\\\\'))
        return 'constexpr char kNamePool[] =\n    %s;\n' % '\n'.join(chunks)


def member_thunks(c, m):
    """The accessor cases of a member: {accessor: body} for the dispatch
    functions."""
    cast = 'static_cast<%s*>(self)' % c.name
    cases = {}
    if m.kind == 'son':
        if m.setter:
            cases['setSon'] = '%s->%s(son); return;' % (cast, m.setter)
        cases['getSon'] = 'return %s->%s.Get();' % (cast, slot(m))
    elif m.kind == 'link':
        if m.setter:
            cases['setLink'] = '%s->%s(ref); return;' % (cast, m.setter)
        if m.getter:
            cases['getLink'] = 'return %s->%s();' % (cast, m.getter)
    # A seldom-set member is reached through the part, which this makes.
    place = ('Edit%s()' if m.seldom or m.beside else '%s.Edit()' if m.packed else '%s') % m.name
    if m.kind == 'key':
        cases['key'] = 'return &%s->%s;' % (cast, place)
    cases['field'] = 'return &%s->%s;' % (cast, place)
    return cases


# The dispatch functions of the member accessors: accessor, signature, what a
# number without a case returns.
MEMBER_DISPATCH = [
    ('setSon', 'void NodeMemberSetSon(int member, CNode* self, [[maybe_unused]] CNode* son)', ''),
    ('getSon', 'CNode* NodeMemberGetSon(int member, CNode* self)', 'nullptr'),
    ('setLink', 'void NodeMemberSetLink(int member, CNode* self, [[maybe_unused]] NodeRef* ref)', ''),
    ('getLink', 'CNode* NodeMemberGetLink(int member, CNode* self)', 'nullptr'),
    ('key', 'KeyLex* NodeMemberKey(int member, CNode* self)', 'nullptr'),
    ('field', 'void* NodeMemberField(int member, CNode* self)', 'nullptr'),
]


def member_info(pool, number, m, cases):
    thunk = {a: (str(number) if a in cases else 'kNone') for a, _, _ in MEMBER_DISPATCH}
    flags = ', '.join('true' if f else 'false'
                      for f in (m.make is not None, m.store, m.copy, m.dump))
    return ('    {%s, NodeMemberKind::%s, %s, %d, %d, {%s}, {%s}, {%s}, {%s}, {%s}, %s, {%s}%s},\n'
            % (pool.text(m.name), KIND_NAMES[m.kind], pool.text(m.check or None),
               m.line or 0, m.get_line or 0, thunk['setSon'], thunk['getSon'], thunk['setLink'],
               thunk['getLink'], thunk['key'], flags, thunk['field'], ', true' if m.seldom else ''))


def dispatch_function(signature, fallback, cases):
    out = ['%s {\n    switch (member) {\n' % signature]
    out.extend('    case %d: %s\n' % (number, body) for number, body in cases)
    out.append('    default: return%s;\n    }\n}\n\n' % (' ' + fallback if fallback else ''))
    return ''.join(out)


def emit_info(family, features):
    pool = NamePool()
    rows, dispatch = [], {a: [] for a, _, _ in MEMBER_DISPATCH}
    first = {}
    for c in family:
        first[c.name] = len(rows)
        for m in c.spec.members:
            cases = member_thunks(c, m)
            for accessor, body in cases.items():
                dispatch[accessor].append((len(rows), body))
            rows.append(member_info(pool, len(rows), m, cases))
    classes = []
    for c in family:
        check = str(c.index) if c.spec.downcast else 'kNone'
        classes.append('    {%d, %s, %s, %s, %s, %s, {%d}, {%s}, %d, {%d}, %d, %s},\n'
                       % (c.index, pool.text(c.name), pool.text(c.base), pool.text(c.file),
                          pool.text(c.persistent), pool.text(c.path), c.index, check,
                          cast_line(c), first[c.name], len(c.spec.members),
                          'true' if c.spec.defined_in else 'false'))
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedNodes.h"\n',
           '#include "VAZ/Nodes/NodeClassInfo.h"\n\n#include <array>\n\n', 'namespace {\n\n',
           'constexpr std::uint16_t kNone = kNoNodeThunk;\n\n']
    out.append('const NodeMemberInfo kMembers[] = {\n')
    out.extend(rows)
    out.append('};\n\nconst NodeClassInfo kClasses[] = {\n')
    out.extend(classes)
    out.append('};\n\n')
    out.append(pool.emit())
    out.append('\n}  // namespace\n\n')
    out.append('static_assert(std::size(kClasses) == kNodeClassCount);\n')
    out.append('static_assert(std::size(kMembers) < kNoNodeThunk);  // a member number fits a thunk\n\n')
    out.append('const char* NodeNameText(std::uint32_t at) { return kNamePool + at; }\n')
    out.append('const NodeMemberInfo* NodeMembers() { return kMembers; }\n')
    out.append('const NodeClassInfo* NodeClasses() { return kClasses; }\n\n')
    for accessor, signature, fallback in MEMBER_DISPATCH:
        out.append(dispatch_function(signature, fallback, dispatch[accessor]))
    out.append(dispatch_function('CNode* MakeNodeOfClass(int member)', 'nullptr',
                                 [(c.index, 'return new %s();' % c.name) for c in family]))
    out.append(dispatch_function('CNode* CheckNodeOfClass(int member, CNode* node)', 'nullptr',
                                 [(c.index, 'return Check%s(node);' % c.name)
                                  for c in family if c.spec.downcast]))
    # The registration records hold pointers: built on the first call.
    out.append('const SerialInfo* NodeFamilySerialInfo() {\n'
               '    static const std::array<SerialInfo, kNodeClassCount> table = [] {\n'
               '        std::array<SerialInfo, kNodeClassCount> out{};\n'
               '        for (int i = 0; i < kNodeClassCount; ++i) out[i].name = kClasses[i].persistentName;\n')
    if 'persist' in features:
        out.extend('        out[%d].factory = &Create%s;\n' % (c.index, c.name) for c in family)
    out.append('        return out;\n    }();\n    return table.data();\n}\n')
    return ''.join(out)


# ----------------------------------------------------------------------------
# Persistence: restore constructor, Create function, Serialize

def restored_base_init(c, by_name):
    """What the default constructor passes to its base (a type's tag) holds
    for a restored node too: the members that base constructor sets, assigned
    in the restore constructor's body."""
    if not c.spec.base_init:
        return ''
    args = [a.strip() for a in c.spec.base_init.split(',')]
    base = by_name[c.base]
    for ct in base.spec.ctors:
        params = ctor_params(base, ct)
        if len(params) == len(args) and all(member for _, _, member in params):
            return ' ' + ' '.join('%s = %s;' % (member, arg)
                                  for (_, _, member), arg in zip(params, args)) + ' '
    raise TableError('%s: base_init %s sets no member of %s that a restored node could keep'
                     % (c.name, c.spec.base_init, c.base))


def restored_son_checks(c):
    """A restored son must be of the class its setter checks, and a checked
    link list must be there: a damaged container is refused, not handed to
    code that trusts the class or the list."""
    sons = ['        CheckRestoredSon(store, %s, %s);\n' % (slot(m), mark_of(m.check))
            for m in stored(c) if m.kind == 'son' and m.check]
    # A checked link list is made with its node, so a restored node has one.
    lists = ['        CheckRestoredList(store, %s);\n' % m.name
             for m in stored(c) if m.kind == 'linklist' and m.line and m.make]
    checks = sons + lists
    # Behind one test: a save does not evaluate the checks' operands.
    return ['    if (store.IsRestoring()) {\n'] + checks + ['    }\n'] if checks else []


RESTORED_SON_CHECK = '''namespace {
// Restoring: a son of a class its member does not take rejects the container.
void CheckRestoredSon(ObjectStore& store, const NodeRef& son, int mark) {
    if (son.Get() && !son.Get()->IsKindOf(mark)) store.Fail("son of a wrong class");
}
// Restoring: a checked link list, which every node of the class has, is missing.
void CheckRestoredList(ObjectStore& store, const NodeRefPList* list) {
    if (!list) store.Fail("missing link list");
}
}  // namespace

'''


def emit_persist(family, order):
    by_name = {c.name: c for c in family}
    # The layout kind streams a TextLayout pointer, which needs the class.
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedNodes.h"\n',
           '#include "VAZ/Layout/TextLayout.h"\n\n', RESTORED_SON_CHECK]
    for c in order:
        # The restore constructors do not chain: the store appends each son slot
        # to the chain of the node being restored, base levels first.
        base = '%s()' % c.base if c.name in ROOTS else '%s(store)' % c.base
        out.append('%s::%s(ObjectStore&%s) : %s {%s}\n'
                   % (c.name, c.name, '' if c.name in ROOTS else ' store', base,
                      restored_base_init(c, by_name)))
        out.append('VAZ_API Persistent* Create%s(ObjectStore& store) { return new %s(store); }\n'
                   % (c.name, c.name))
        if own_body(c, stored):
            # Inline into the Serialize of this class and of every class below
            # it: a node's levels are streamed in one call, not a call a level.
            out.append('inline __attribute__((always_inline)) void %s::SerializeLevel(ObjectStore& store) {\n'
                       % c.name)
            # Seldom-set members stream through a copy of the part: an absent
            # one is written as its default, and a restored one makes the part
            # only for a value other than that.
            streamed = [p for p in parts(c) if any(m.seldom and part_of(m) is p for m in stored(c))]
            for p in streamed:
                if part_sons(c, p):
                    # Son slots have numbers in the stream: an absent part's
                    # slots are written as empty ones, and a restored node
                    # reads every slot into its part, which the store chains.
                    out.append('    %s %s;\n'
                               '    const bool %s = store.IsRestoring() || %s.IsPresent();\n'
                               '    %s& %s = store.IsRestoring() ? %s.WriteUnchained() : %s.Visit(%s);\n'
                               % (p.type, p.scratch, p.present, p.member, p.type, p.local, p.member,
                                  p.member, p.scratch))
                else:
                    out.append('    %s %s = %s.Read();\n' % (p.type, p.local, p.member))
            out.extend(persist_statement(c, m) for m in stored(c))
            for p in streamed:
                if not part_sons(c, p):
                    out.append('    if (store.IsRestoring()) %s.Assign(%s);\n' % (p.member, p.local))
            out.extend(restored_son_checks(c))
            out.append('}\n')
            out.append(flat_serialize(c, by_name))
        out.append('\n')
    return ''.join(out)


def hand_serialize(c):
    """Whether the class's Serialize is hand-written (in its declarations)."""
    return 'void Serialize(ObjectStore& store) override;' in c.spec.decl


def flat_serialize(c, by_name):
    """Serialize: the nearest hand-written one's above the class (a root's
    base, or a level that streams its members by hand), then every generated
    level's own members below it, base levels first, as the chain of base
    calls would."""
    levels = [c]
    level = by_name[c.base] if c.name not in ROOTS else None
    while level is not None and not hand_serialize(level):
        if own_body(level, stored):
            levels.append(level)
        level = by_name[level.base] if level.name not in ROOTS else None
    first = level.name if level is not None else ROOTS[levels[-1].name]
    calls = ''.join('    %s::SerializeLevel(store);\n' % l.name for l in reversed(levels))
    return ('void %s::Serialize(ObjectStore& store) {\n    %s::Serialize(store);\n%s}\n'
            % (c.name, first, calls))


def persist_statement(c, m):
    # A program owns its layout: the store claims it, and a restored one goes
    # with the arena as a parsed one does.
    if m.kind == 'layout':
        return '    StreamOwnedLayout(store, %s);\n' % m.name
    if m.beside:
        return ('    {\n        %s value = Get%s();\n        store << value;\n'
                '        if (store.IsRestoring()) Set%s(value);\n    }\n'
                % (member_type(c, m), m.name, m.name))
    if m.kind == 'son' and m.seldom:
        return '    StreamSeldomSon(store, %s, %s);\n' % (local(m), part_of(m).present)
    if m.kind == 'link' and m.seldom and not part_sons(c, part_of(m)):
        p = part_of(m)
        return ('    StreamSeldomLink(store, %s, &%s::%s, %s);\n'
                % (p.member, p.type, m.name, local(m)))
    return '    store << %s;\n' % local(m)


def emit_persist_decls(family):
    return ''.join('VAZ_API Persistent* Create%s(ObjectStore& store);\n' % c.name
                   for c in family)


# ----------------------------------------------------------------------------
# Deep copy: Copy and Assign

# Classes whose copy and dump read their link lists through the checked
# getters, so that a missing list is reported there too (the block's nested
# blocks and declarations, the procedure's entries); other classes read the
# member itself.
CHECKED_LIST_READERS = {'CpliBlock', 'CpliProcedure'}


def checked_list(c, m):
    """How copy and dump read a link list member."""
    if c.name in CHECKED_LIST_READERS and m.line and m.getter:
        return '%s()' % m.getter
    return m.name


def copied_text(m):
    """A copied text is placed anew with the copy (assigned as a view): the
    source may live in another node arena."""
    return '.view()' if m.kind == 'string' else ''


def copy_statement(c, m):
    if m.beside:
        return '    Set%s(from->Get%s());\n' % (m.name, m.name)
    if m.seldom and part_sons(c, part_of(m)):
        # Into the copy's part, when it has one (see emit_copy).
        p = part_of(m)
        source = '%s.%s' % (p.source, m.name)
        target = '%s->%s' % (p.local, m.name)
        if m.kind == 'son':
            value = 'copier->CopySon(this, %s, %s.Get())' % (target, source)
            setter = ('%s(%s)' % (m.setter, value)) if m.setter else '%s.Set(%s)' % (target, value)
            return '    if (%s) %s;\n' % (p.local, setter)
        if m.kind == 'link':
            return '    if (%s) copier->CopyLink(%s, %s);\n' % (p.local, target, source)
        untrap = ' %s.UnTrap();' % target if m.kind == 'key' else ''
        return '    if (%s) { %s = %s%s;%s }\n' % (p.local, target, source, copied_text(m), untrap)
    if m.seldom:
        source = 'from->%s.Read().%s' % (part_of(m).member, m.name)
        untrap = '    %s.UnTrap();\n' % local(m) if m.kind == 'key' else ''
        return '    %s = %s%s;\n%s' % (local(m), source, copied_text(m), untrap)
    if m.kind in ('flag', 'integer', 'unsigned', 'enum', 'string', 'typeref', 'layout', 'raw'):
        return '    %s = from->%s%s;\n' % (m.name, m.name, copied_text(m))
    if m.kind == 'key' and m.packed:
        # Un-trapped on the way: the word is packed once.
        return '    {\n        KeyLex key = from->%s;\n        key.UnTrap();\n        %s = key;\n    }\n' % (m.name, m.name)
    if m.kind == 'key':
        return '    %s = from->%s;\n    %s.UnTrap();\n' % (m.name, m.name, m.name)
    if m.kind == 'son':
        setter = m.setter or None
        value = 'copier->CopySon(this, %s, from->%s.Get())' % (m.name, m.name)
        if setter:
            return '    %s(%s);\n' % (setter, value)
        return '    %s.Set(%s);\n' % (m.name, value)
    if m.kind == 'link':
        return '    copier->CopyLink(%s, from->%s);\n' % (m.name, m.name)
    if m.kind == 'linklist':
        return '    copier->CopyLinkList(%s, from->%s);\n' % (m.name, checked_list(c, m))
    if m.kind == 'typelist':
        return '    CopyTypeList(%s, from->%s);\n' % (m.name, m.name)
    raise TableError('%s.%s: no copy rule' % (c.name, m.name))


def emit_copy(family, order):
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedNodes.h"\n\n',
           '#include "baselib/NodeCopier.h"\n\n']
    for c in order:
        out.append('CNode* %s::Copy(NodeCopier* copier) { return CopyAs(this, copier); }\n'
                   % c.name)
        if own_body(c, copied):
            out.append('void %s::Assign(CNode* source, NodeCopier* copier) {\n'
                       '    %s::Assign(source, copier);\n' % (c.name, c.base))
            if copied(c):
                cast = ('To%s(source)' % c.name) if c.spec.downcast \
                    else 'static_cast<%s*>(source)' % c.name
                out.append('    %s* from = %s;\n' % (c.name, cast))
                # Copied seldom-set members go through a copy of the part, which
                # the copy gets only when it holds more than the defaults.
                held = [p for p in parts(c) if any(m.seldom and part_of(m) is p for m in copied(c))]
                for p in held:
                    if part_sons(c, p):
                        # A copy has the part when the source has (so that
                        # both chains hold the same slots) or when it had one
                        # already; its slots are chained by the copier, in
                        # member order.
                        out.append('    const %s& %s = from->%s.Read();\n'
                                   '    %s* %s = from->%s.IsPresent() || %s.IsPresent() ? &%s.WriteUnchained() : nullptr;\n'
                                   % (p.type, p.source, p.member, p.type, p.local, p.member, p.member, p.member))
                    else:
                        out.append('    %s %s = %s.Read();\n' % (p.type, p.local, p.member))
                out.extend(copy_statement(c, m) for m in copied(c))
                for p in held:
                    if part_sons(c, p):
                        # Without one, every member reads as the source's
                        # defaults, keyword records un-trapped as a copy
                        # leaves them.
                        untrap = 'true' if any(m.kind == 'key' for m in part_members(c, p)) else 'false'
                        out.append('    if (!%s) %s.Assign(*this, %s::Defaults(%s));\n'
                                   % (p.local, p.member, p.type, untrap))
                    else:
                        out.append('    %s.Assign(%s);\n' % (p.member, p.local))
                        # A link is re-mapped in its own slot, which a non-null
                        # link has in the part just assigned.
                        out.extend('    if (%s.%s) copier->CopyLink(Edit%s(), %s.%s);\n'
                                   % (p.local, m.name, m.name, p.local, m.name)
                                   for m in copied(c) if m.seldom and part_of(m) is p and m.kind == 'link')
            out.append('}\n')
        out.append('\n')
    return ''.join(out)


# ----------------------------------------------------------------------------
# XML dump: attributes and sons

# Classes whose dump chain starts at themselves rather than at their base: the
# attribute set of a declaration writes its attribute list and no node header,
# and no sons of its base. The value is the first line of its XMLAttrInfo.
XML_OWN_CHAIN = {
    'CpliAttribute': '    store.StoreAttrList(AttrListText(*this));\n',
}


def xml_body(c):
    return c.name in ROOTS or c.name in XML_OWN_CHAIN or bool(dumped(c))


def xml_attr(c, m):
    """One start-tag attribute: scalars, texts, keyword texts and enumerations."""
    name = 'u"%s"' % m.xml
    if m.kind == 'flag':
        return '    store.Store(%s, int(%s));\n' % (name, read(m))
    if m.kind in ('integer', 'unsigned', 'string'):
        return '    store.Store(%s, %s);\n' % (name, read(m))
    if m.kind == 'key' and m.xml_attr:
        return '    store.Store(%s, %s);\n' % (name, read(m))
    if m.kind == 'enum':
        return '    store.StoreText(%s, EnumName(%s, %s));\n' % (name, read(m), enum_table(m))
    return ''


def xml_son(c, m):
    """One son element: sons, types, links, link lists and keyword coordinates."""
    name = 'u"%s"' % m.xml
    if m.kind == 'son':
        return '    store.Store(%s, %s.Get());\n' % (name, slot(m))
    if m.kind == 'typeref':
        return '    store.Store(%s, static_cast<CNode*>(%s.Get()));\n' % (name, m.name)
    if m.kind == 'link':
        return '    store.Store(%s, %s);\n' % (name, slot(m))
    if m.kind == 'linklist':
        return '    store.StoreLinks(%s, %s);\n' % (name, checked_list(c, m))
    if m.kind == 'key':
        return '    store.StoreKey(%s, %s);\n' % (name, read(m))
    return ''


def enum_table(m):
    return 'k%s%sNames' % (m.name[0].upper(), m.name[1:])


def enum_names(c, m):
    """Dump names of an enum member in value order; the table must cover the
    values from 0 without gaps, so that a value indexes its name."""
    owner, _, name = m.enum_type.rpartition('::')
    spec = schema.CLASSES[owner] if owner else c.spec
    e = next(e for e in spec.enums if e.name == name)
    if [v for _, v in e.values] != list(range(len(e.values))):
        raise TableError('%s.%s: enumeration %s is not numbered 0, 1, ... and cannot be '
                         'dumped by name' % (c.name, m.name, e.name))
    if len(e.names) != len(e.values):
        raise TableError('%s.%s: enumeration %s has %d dump names for %d values'
                         % (c.name, m.name, e.name, len(e.names), len(e.values)))
    return e.names


def emit_enum_tables(c):
    out = []
    for m in dumped(c):
        if m.kind == 'enum':
            out.append('    static constexpr const char16_t* %s[] = {%s};\n'
                       % (enum_table(m), ', '.join('u"%s"' % n for n in enum_names(c, m))))
    return ''.join(out)


def emit_xml(family, order):
    """XMLInfo, XMLBaseSonInfo (roots), XMLAttrInfo and XMLSonInfo of every class
    whose dump adds to its base's. Each body writes its base's part first, then
    its own members in declaration order (writer: VAZ/Debug/DebugStore.h)."""
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedNodes.h"\n',
           '#include "VAZ/Debug/DebugStore.h"\n\n']
    for c in order:
        if not xml_body(c):
            continue
        root = c.name in ROOTS
        own = dumped(c)
        if root:
            attr_base = '    store.StoreNodeHeader(this);\n'
            son_base = '    XMLBaseSonInfo(store);\n'
        elif c.name in XML_OWN_CHAIN:
            attr_base, son_base = XML_OWN_CHAIN[c.name], ''
        else:
            attr_base = '    %s::XMLAttrInfo(store);\n' % c.base
            son_base = '    %s::XMLSonInfo(store);\n' % c.base
        attrs = ''.join(xml_attr(c, m) for m in own)
        sons = ''.join(xml_son(c, m) for m in own)
        out.append('void %s::XMLAttrInfo(DebugStore& store) const {\n%s%s%s}\n'
                   % (c.name, emit_enum_tables(c), attr_base, attrs))
        out.append('void %s::XMLSonInfo(DebugStore&%s) const {\n%s%s}\n'
                   % (c.name, ' store' if son_base or sons else '', son_base, sons))
        if root:
            out.append('void %s::XMLInfo(DebugStore& store) const { store.StoreElement(this); }\n'
                       % c.name)
            # An expression's type comes first among its sons.
            base_son = ('    store.Store(u"ExprType", static_cast<CNode*>(ExprType.Get()));\n'
                        if c.name == 'CpliExpr' else '')
            out.append('void %s::XMLBaseSonInfo(DebugStore&%s) const {\n%s}\n'
                       % (c.name, ' store' if base_son else '', base_son))
        out.append('\n')
    return ''.join(out)


# ----------------------------------------------------------------------------
# Regeneration: the generators of the classes (gen_*.py, vocabulary in
# genschema.py) and the table the frame dispatches through

import genschema  # noqa: E402

GEN_ROOT_DECLARATIONS = (
    '    // Regeneration (VAZ/Generation): the node\'s PL/I text and its one-line\n'
    '    // header, both from the description of the node\'s class.\n'
    '    virtual void GenText(OutText& out);\n'
    '    virtual String GenHeader();\n')

GEN_LIST_ITEMS = {'family': 'ListItems::ByFamily', 'expr': 'ListItems::Exprs', 'node': 'ListItems::Nodes'}


def load_generators():
    for path in sorted(glob.glob(os.path.join(HERE, 'gen_*.py'))):
        genschema._current_file[0] = os.path.basename(path)
        spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
        spec.loader.exec_module(importlib.util.module_from_spec(spec))
    return genschema.GENERATORS


def flat_items(items):
    for item in items:
        if isinstance(item, list):
            yield from flat_items(item)
        else:
            yield item


def find_member(family_by_name, cls, name):
    """The member `name` of the class or of its nearest base that has it."""
    c = family_by_name.get(cls)
    while c is not None:
        for m in c.spec.members:
            if m.name == name:
                return m
        c = family_by_name.get(c.base)
    return None


def cpp_text(t):
    return 'u"%s"' % t.replace('\\', '\\\\').replace('"', '\\"')


def gen_son_expr(m):
    """The node a son slot or a link of `n` holds."""
    if m.kind == 'son':
        return 'n.%s.Get()' % slot(m)
    return '(n.%s ? n.%s->Get() : nullptr)' % (slot(m), slot(m))


def gen_item_lines(by_name, c, item, indent):
    """C++ lines of one item of a data description of class c."""
    pad = '    ' * indent
    where = '%s (%s)' % (c.name, genschema.GENERATORS[c.name].defined_in)

    def member(name, kinds):
        m = find_member(by_name, c.name, name)
        if m is None or m.kind not in kinds:
            raise TableError('%s: %s is not a %s member' % (where, name, ' or '.join(kinds)))
        return m

    k, a = item.kind, item.args
    if k in ('kw', 'kw_if'):
        m = member(a[1], ('key',))
        call = 'Keyword' if k == 'kw' else 'KeywordIfPresent'
        return [pad + 'g.%s(%s, n.%s);' % (call, cpp_text(a[0]), read(m))]
    if k == 'kw_of':
        m = member(a[1], ('key',))
        return [pad + 'g.Keyword(%s, n.%s);' % (a[0], read(m))]
    if k == 'text_of':
        return [pad + 'g.Text(%s);' % a[0]]
    if k == 'node_kw':
        return [pad + 'g.NodeKeyword(%s, n);' % cpp_text(a[0])]
    if k == 'text':
        return [pad + 'g.Text(%s);' % cpp_text(a[0])]
    if k == 'son':
        m = member(a[0], ('son', 'link'))
        if m.check == 'CSequence' or m.check not in by_name:
            raise TableError('%s: %s is a list, not a son' % (where, a[0]))
        node = gen_son_expr(m)
        if by_name[m.check].spec.downcast:
            return [pad + 'g.Direct(To%s(%s));' % (m.check, node)]
        return [pad + 'g.Direct(NodeAs<%s>(%s));' % (m.check, node)]
    if k == 'any_son':
        m = member(a[0], ('son', 'link'))
        return [pad + 'g.Son(%s);' % gen_son_expr(m)]
    if k == 'lst':
        m = member(a[0], ('son', 'link'))
        if m.check != 'CSequence':
            raise TableError('%s: %s is not a CSequence son' % (where, a[0]))
        return [pad + 'g.List(AsSequence(%s), %s, %s, %s);'
                % (gen_son_expr(m), GEN_LIST_ITEMS[item.kw['items']],
                   'Omitted::Skipped' if item.kw['omitted'] else 'Omitted::Written', cpp_text(item.kw['sep']))]
    if k == 'placeholder':
        return [pad + 'g.Placeholder();']
    if k == 'prosynthesis':
        return [pad + 'if (g.Prosynthesis(n)) return;']
    if k == 'prefix':
        return [pad + 'g.StatementPrefix(n);']
    if k == 'labels':
        return [pad + 'g.ProsynthesisLabels(n);']
    if k == 'base':
        if a[0] not in genschema.GENERATORS or genschema.GENERATORS[a[0]].placeholder:
            raise TableError('%s: base %s has no description' % (where, a[0]))
        return [pad + 'Describe%s(g, n);' % a[0]]
    if k == 'begin':
        return [pad + 'g.Begin(ConstrLevel::%s, n);' % a[0]]
    if k == 'end':
        return [pad + 'g.End();']
    if k == 'semicolon':
        return [pad + 'g.Semicolon(n.Semicolon);']
    if k == 'semicolon_plain':
        return [pad + 'g.Semicolon(KeyLex());']
    if k == 'code':
        return [pad + a[0]]
    if k == 'once':
        lines = [pad + 'g.OncePerPass(n, [&] {']
        for sub in flat_items(a):
            lines += gen_item_lines(by_name, c, sub, indent + 1)
        return lines + [pad + '});']
    if k == 'when':
        lines = [pad + 'if (%s) {' % a[0]]
        for sub in flat_items(a[1:]):
            lines += gen_item_lines(by_name, c, sub, indent + 1)
        return lines + [pad + '}']
    raise TableError('%s: unknown item %s' % (where, k))


def validate_generators(family, generators):
    by_name = {c.name: c for c in family}
    errors = []
    for name, gen in generators.items():
        if name not in by_name:
            errors.append('%s (%s): not in the family' % (name, gen.defined_in))
            continue
        try:
            for item in flat_items(gen.items):
                gen_item_lines(by_name, by_name[name], item, 1)
        except TableError as e:
            errors.append(str(e))
    if errors:
        raise TableError('\n'.join(errors))


def gen_own(c):
    gen = genschema.GENERATORS.get(c.name)
    return gen is not None and not gen.placeholder


def emit_gen_header(family):
    out = [HEADER_NOTE, '#pragma once\n', '#include "VAZ/Generation/GenSink.h"\n',
           '#include "VAZ/Nodes/GeneratedNodes.h"\n\n',
           '// The descriptions of the classes that have one (data ones written by the\n'
           '// generator, custom ones by hand in VAZ/Generation). A derived description\n'
           '// runs its base\'s as a base part by calling it directly.\n']
    for c in family:
        if gen_own(c):
            out.append('VAZ_API void Describe%s(GenSink& g, %s& n);\n' % (c.name, c.name))
    return ''.join(out)


def emit_gen(family):
    by_name = {c.name: c for c in family}
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedGen.h"\n\n#include <iterator>\n\n']
    for c in family:
        gen = genschema.GENERATORS.get(c.name)
        if gen is None or gen.placeholder or gen.custom:
            continue
        out.append('// %s (%s)\n' % (c.name, gen.defined_in))
        out.append('void Describe%s(GenSink& g, [[maybe_unused]] %s& n) {\n' % (c.name, c.name))
        for item in flat_items(gen.items):
            out.extend(line + '\n' for line in gen_item_lines(by_name, c, item, 1))
        out.append('}\n\n')
    out.append('namespace {\n\n'
               'template <class T, void (*Describe)(GenSink&, T&)>\n'
               'void Run(GenSink& g, CNode& node) { Describe(g, *NodeAs<T>(&node)); }\n\n'
               '// One row per class in family order: its state, the description it runs\n'
               '// (its own, else the nearest base\'s), the reason of a recorded placeholder.\n'
               'const GenClassInfo kGenClasses[] = {\n')
    for c in family:
        gen = genschema.GENERATORS.get(c.name)
        state = 'Own' if gen_own(c) else 'Placeholder' if gen else 'Inherited'
        runner = None
        a = c
        while a is not None:
            g = genschema.GENERATORS.get(a.name)
            if g is not None:
                runner = '&DescribePlaceholder' if g.placeholder else '&Run<%s, &Describe%s>' % (a.name, a.name)
                break
            a = by_name.get(a.base)
        reason = cpp_text(gen.reason).replace('u"', '"', 1) if gen and gen.placeholder else 'nullptr'
        out.append('    {GenState::%s, %s, %s},  // %d %s\n'
                   % (state, runner or '&DescribePlaceholder', reason, c.index, c.name))
    out.append('};\n\n}  // namespace\n\n'
               'static_assert(std::size(kGenClasses) == kNodeClassCount);\n\n'
               'const GenClassInfo* GenClasses() { return kGenClasses; }\n')
    return ''.join(out)
# Summary text: Info

# Classes whose Info is written by hand: the attribute set starts its own
# chain with its list of attribute names (VAZ/DeclareAttributes).
SUMMARY_BY_HAND = {'CpliAttribute'}

# Member kinds that have an item form, and the item function of each
# (VAZ/Nodes/SummaryItems.h). Flags, sons and lists are never shown.
SUMMARY_ITEMS = {
    'integer': 'AppendNumberItem', 'unsigned': 'AppendNumberItem', 'enum': 'AppendEnumItem',
    'string': 'AppendTextItem', 'key': 'AppendTokenItem', 'typeref': 'AppendBracketedItem',
    'link': 'AppendNestedItem',
}


def summary_body(c):
    return c.name not in SUMMARY_BY_HAND


def summarised(c):
    """The members a class's summary shows, in declaration order: those of a
    kind with an item form that the XML dump writes too, unless the table's
    info_item(...) says otherwise."""
    out = []
    for m in c.spec.members:
        show = m.info_show
        if m.kind in SUMMARY_ITEMS and (show if show is not None else m.dump):
            out.append(m)
        elif show and m.kind not in SUMMARY_ITEMS:
            raise TableError('%s.%s: a %s member has no summary item form' % (c.name, m.name, m.kind))
        if m.info_number and m.kind != 'integer':
            raise TableError('%s.%s: only an integer can be written unsigned' % (c.name, m.name))
    return out


def summary_item(c, m):
    label = 'u"%s"' % m.name
    value = read(m)
    if m.kind == 'enum':
        return '    %s(text, %s, int(%s), %s);\n' % (SUMMARY_ITEMS[m.kind], label, value, enum_table(m))
    if m.kind == 'integer' and m.info_number == 'unsigned':
        value = 'unsigned(%s)' % value
    return '    %s(text, %s, %s);\n' % (SUMMARY_ITEMS[m.kind], label, value)


def emit_summary_tables(c):
    """The name table of each enumeration item: the dump's names, in value order."""
    return ''.join('    static constexpr const char16_t* %s[] = {%s};\n'
                   % (enum_table(m), ', '.join('u"%s"' % n for n in enum_names(c, m)))
                   for m in summarised(c) if m.kind == 'enum')


def emit_summary(family, order):
    """Info of every class: the base class's own Info (a direct call), one
    blank, then one item per member shown."""
    out = [HEADER_NOTE, '#include "VAZ/Nodes/GeneratedNodes.h"\n',
           '#include "VAZ/Nodes/SummaryItems.h"\n\n']
    for c in order:
        if not summary_body(c):
            continue
        items = summarised(c)
        if not items:
            out.append('String %s::Info() { return %s::Info() + u\' \'; }\n\n' % (c.name, c.base))
            continue
        out.append('String %s::Info() {\n%s    String text = %s::Info();\n    text += u\' \';\n'
                   % (c.name, emit_summary_tables(c), c.base))
        out.extend(summary_item(c, m) for m in items)
        out.append('    return text;\n}\n\n')
    return ''.join(out)


# ----------------------------------------------------------------------------

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = None
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            old = f.read()
    # An unchanged file keeps its time, so what includes it is not rebuilt.
    if old != text:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--out', help='output root (files go to OUT/VAZ/Nodes/)')
    ap.add_argument('--features', default='', help='comma list of ' + ', '.join(FEATURES))
    ap.add_argument('--check', action='store_true', help='validate the tables only')
    ap.add_argument('--stamp', help='file touched after a successful run (for the build)')
    args = ap.parse_args()
    features = {f for f in args.features.split(',') if f}
    unknown = features - set(FEATURES)
    if unknown:
        ap.error('unknown features: ' + ', '.join(sorted(unknown)))
    try:
        family = load_family(os.path.join(HERE, 'family.txt'))
        validate(family, load_members())
        FAMILY.update((c.name, c) for c in family)
        validate_generators(family, load_generators())
    except TableError as e:
        print('node tables: ' + str(e), file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not args.out:
        ap.error('--out is required')
    order = declaration_order(family)
    header = emit_header(family, order, features)
    if 'persist' in features:
        header += '\n// ---- Create functions registered for the family.\n' + emit_persist_decls(family)
    outdir = os.path.join(args.out, 'VAZ', 'Nodes')
    write(os.path.join(outdir, 'GeneratedNodes.h'), header)
    write(os.path.join(outdir, 'GeneratedNodes.cpp'), emit_sources(family, order))
    write(os.path.join(outdir, 'GeneratedNodeInfo.cpp'), emit_info(family, features))
    emitters = {'persist': ('GeneratedPersist.cpp', emit_persist),
                'copy': ('GeneratedCopy.cpp', emit_copy),
                'xml': ('GeneratedXml.cpp', emit_xml)}
    write(os.path.join(outdir, 'GeneratedGen.h'), emit_gen_header(family))
    write(os.path.join(outdir, 'GeneratedGen.cpp'), emit_gen(family))
    emitters['info'] = ('GeneratedSummary.cpp', emit_summary)
    for feature, (name, emit) in emitters.items():
        if feature in features:
            write(os.path.join(outdir, name), emit(family, order))
    if args.stamp:
        with open(args.stamp, 'w', encoding='utf-8') as f:
            f.write('generated\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
