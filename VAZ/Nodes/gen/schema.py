"""Declarative description of the PL/I node classes.

The generator (generate.py) reads three kinds of file in this folder:

  family.txt    THE list of the 166 node classes in family order, one line each:
                    <index> <class> <base> <declaring file>
                The index must equal the line's position; the persistent name is
                "pli" + the class name without "Cpli"; the check path of a class
                is "VAZ\\Nodes\\" + its declaring file. Nothing else repeats this
                list: member files only add to classes named here.

  members_*.py  The members of the classes, one file per topic so that several
                people can fill different files at once. A class that no member
                file mentions has no members of its own (its generic members are
                still generated). Each file only calls node(...) below.

  schema.py     This file: the vocabulary of the member files.

Adding a class's members
------------------------
    node('CpliDisplay',
         son('Message', 'CpliExpr', 84),          # son slot, checked setter line 84
         son('Reply', 'CpliExpr', 86),
         key('Key'),                               # KeyLex record
         ctor('Message'),                          # CpliDisplay(CpliExpr* message)
         doc='DISPLAY statement')

List the members in declaration order: that order is the son chain, the
stored order, the copy order, the dump order and the IterText order.

Member kinds (name first; every kind takes the options below):
    flag(name, default=None)           bool, one byte
    integer(name, default=None)        signed 32-bit
    unsigned(name, default=None)       unsigned 32-bit
    enum(name, enum_type, default=None, cpp=None)
                                       signed 32-bit enumeration: enum_type is an
                                       enumeration(...) of this class, or
                                       'CpliOther::Type' for one declared elsewhere;
                                       cpp='int' declares the member as a plain int
                                       (dumped through the enumeration's names)
    string(name)                       String
    key(name)                          KeyLex: public, no accessors, visited by IterText
    typeref(name)                      TypeRef
    son(name, check, line, get=, set=) embedded NodeRef in the son chain; getter
                                       returns check*, the setter reports
                                       (path, line) for a non-null node that is not
                                       a kind of `check`
    seq(name, line, ...)               son holding a CSequence (check 'CSequence')
    link(name, check, line, get_line=None, get=, set=)
                                       NodeRef* to a slot held elsewhere; setter and
                                       getter check against `check` (the getter at
                                       get_line when it differs)
    linklist(name, line=None, get=)    NodeRefPList* of links; with a line, the
                                       getter reports a null list there
    typelist(name)                     TypeRefPList* of type references
    layout(name)                       TextLayout* shared with the program
    raw(name, cpp_type, init=None)     anything else (not stored, copied or dumped
                                       unless told)

Options of every member:
    store=False   not persisted          copy=False   not deep-copied
    dump=False    not in the XML dump    xml='Name'   dump name, when it differs
    xml_attr=False  a keyword dumped only as a son element (its attribute
                  name is taken by a base class's keyword of the same name)
    make='expr'   what the table's constructors (not the restore or copy
                  constructor) put into the member: make='new CSequence()' for a
                  son slot that starts present, make='u"0"' for a String
    doc='...'     a comment for the generated declaration
    seldom=True   a member most nodes leave at its default (key, plain
                  value, string or son, without make=): it lives in the
                  level's part made in the node arena on the first write
                  that changes it, read through GetName() (the default while
                  absent), written through SetName(value) or EditName() (a
                  reference that makes the part); copy, store, dump, summary
                  and IterText keep their order and output. A son keeps its
                  getter and setter (a null written to an absent slot makes
                  no part), ReadName() gives the slot for reading; the part's
                  slots join the son chain where declaration order puts them
                  when it is made, and an absent part's slots are stored as
                  empty ones with their own slot numbers. A link keeps
                  its getter and setter (a null makes no part), ReadName()
                  gives the link and EditName() the slot to fill
    seldom='rare' a seldom-set member that even the nodes with a part leave
                  at its default: it lives in the level's second part, made
                  on its own first write, so that the common part stays small
    beside=True   an integer or unsigned that nearly every node leaves 0:
                  kept in a table beside the node (BesideWords, one byte in
                  the node; at most two per level), read through GetName(),
                  written through SetName(value) or EditName(); stored,
                  copied, dumped and summarised as a member
    packed=True   a key that nearly every node sets to a token's mark: held
                  in one word (PackedKey) instead of a KeyLex; read and
                  written as the member itself, Name.Edit() gives the KeyLex
Accessor spelling: get='Getkeylength', set='Setkeylength'; get=None or
set=None for no accessor.

Enumerations (declared inside the class, values counted from 0 unless
'NAME=value'):
    enumeration('Buffering', 'bNONE bBUFFERED bUNBUFFERED')
    enumeration('TypeTag', 'tARITHMETIC ... tNONE', last=True)   # + last_elem_in_enum
    enumeration('Op', '...', names=['Pow', ...])   # dump names when they differ

Constructors besides the default one:
    ctor('Message')                     one parameter per named member, in order;
                                        a son parameter is typed check*, others by kind
    ctor(('CNode*', 'where'), 'origin', custom=True)
                                        declared here, defined by hand in
                                        VAZ/Nodes/*.cpp (must chain its sons)
    ctor('Dims', 'Item', base='tARRAY') base= passes arguments to the base
                                        constructor
    ctor(('const TypeRef&', 'type'), base='type')
                                        a (type, name) parameter that only goes to
                                        the base; (type, name, member) sets a member
    ctor(..., access='protected')       a protected constructor

Class options of node(...):
    base_init='tARITHMETIC'    arguments of the base constructor in the default
                               constructor (types pass their tag)
    decl='''...'''             hand-written declarations inside the class (defined
                               in VAZ/Nodes/*.cpp): factories, IsEqualTo, name tables
    cast_line=60               line of the checked downcast (default 1000 + index)
    custom_itertext=True       IterText written by hand
    downcast=False             no class mark / downcast (CpliAttribute only)
    doc='...'                  a comment for the generated class

Summary text (Info)
-------------------
A class's summary shows, in declaration order, each member of kind integer,
unsigned, enum, string, key, typeref or link that the XML dump writes, labelled
with its name. info_item(...) around a member changes that:
    info_item(integer('level'), number='unsigned')   shown in the unsigned form
    info_item(string('origin', dump=False), show=True)
    info_item(key('Key'), show=False)
"""

KINDS = ('flag', 'integer', 'unsigned', 'enum', 'string', 'key', 'typeref', 'son',
         'link', 'linklist', 'typelist', 'layout', 'raw')

# Kinds whose member is a plain value set through the class's default member
# initialiser.
SCALAR_KINDS = ('flag', 'integer', 'unsigned', 'enum')

# Kinds a seldom-set member may have: values, texts (held by the node's arena),
# son slots (spliced into the owner's chain) and links.
SELDOM_KINDS = ('key', 'string', 'son', 'link') + SCALAR_KINDS


class Member:
    # Summary-text annotations (see info_item): None follows the dump.
    info_show = None
    info_number = None

    def __init__(self, kind, name, check=None, line=None, get_line=None, default=None,
                 enum_type=None, cpp_type=None, get='', set='', store=True, copy=True,
                 dump=True, xml=None, doc='', make=None, xml_attr=True, seldom=False,
                 beside=False, packed=False):
        assert kind in KINDS, kind
        assert not packed or (kind == 'key' and not seldom), name
        self.kind = kind
        self.name = name
        self.check = check
        self.line = line
        self.get_line = get_line if get_line is not None else line
        self.default = default
        self.enum_type = enum_type
        self.cpp_type = cpp_type
        accessors = kind in ('son', 'link', 'linklist')
        self.getter = ('Get' + name if accessors else None) if get == '' else get
        self.setter = ('Set' + name if kind in ('son', 'link') else None) if set == '' else set
        self.store = store
        self.copy = copy
        self.dump = dump
        self.xml = xml or name
        self.xml_attr = xml_attr
        self.doc = doc
        self.make = make
        assert seldom in (False, True, 'rare'), seldom
        self.seldom = seldom
        self.beside = beside
        self.packed = packed


class Enumeration:
    def __init__(self, name, enumerators, last=False, names=None):
        self.name = name
        self.values = []
        value = 0
        for item in enumerators.split():
            if '=' in item:
                item, value = item.split('=')
                value = int(value)
            self.values.append((item, value))
            value += 1
        self.last = last
        # Dump names in value order (the enumerators unless given).
        self.names = names if names is not None else [n for n, _ in self.values]


class Ctor:
    def __init__(self, params, base=None, custom=False, access='public'):
        self.params = params
        self.base = base
        self.custom = custom
        self.access = access


class ClassSpec:
    def __init__(self, name):
        self.name = name
        self.members = []
        self.enums = []
        self.ctors = []
        self.base_init = None
        self.decl = ''
        self.cast_line = None
        self.custom_itertext = False
        self.downcast = True
        self.doc = ''
        self.defined_in = None


CLASSES = {}
_current_file = [None]


def node(name, *items, base_init=None, decl='', cast_line=None, custom_itertext=False,
         downcast=True, doc=''):
    assert name not in CLASSES, 'class %s described twice (%s)' % (name, _current_file[0])
    spec = ClassSpec(name)
    for item in items:
        if isinstance(item, Member):
            spec.members.append(item)
        elif isinstance(item, Enumeration):
            spec.enums.append(item)
        elif isinstance(item, Ctor):
            spec.ctors.append(item)
        else:
            raise TypeError('%s: unexpected item %r' % (name, item))
    spec.base_init = base_init
    spec.decl = decl
    spec.cast_line = cast_line
    spec.custom_itertext = custom_itertext
    spec.downcast = downcast
    spec.doc = doc
    spec.defined_in = _current_file[0]
    CLASSES[name] = spec
    return spec


def flag(name, default=None, **kw):
    return Member('flag', name, default=default, **kw)


def integer(name, default=None, **kw):
    return Member('integer', name, default=default, **kw)


def unsigned(name, default=None, **kw):
    return Member('unsigned', name, default=default, **kw)


def enum(name, enum_type, default=None, cpp=None, **kw):
    return Member('enum', name, enum_type=enum_type, default=default, cpp_type=cpp, **kw)


def string(name, **kw):
    return Member('string', name, **kw)


def key(name, **kw):
    return Member('key', name, **kw)


def typeref(name, **kw):
    return Member('typeref', name, **kw)


def son(name, check, line, **kw):
    return Member('son', name, check=check, line=line, **kw)


def seq(name, line, **kw):
    return Member('son', name, check='CSequence', line=line, **kw)


def link(name, check, line, **kw):
    return Member('link', name, check=check, line=line, **kw)


def linklist(name, line=None, **kw):
    return Member('linklist', name, line=line, **kw)


def typelist(name, **kw):
    return Member('typelist', name, **kw)


def layout(name, **kw):
    return Member('layout', name, **kw)


def raw(name, cpp_type, init=None, store=False, copy=False, dump=False, **kw):
    return Member('raw', name, cpp_type=cpp_type, default=init, store=store, copy=copy,
                  dump=dump, **kw)


def enumeration(name, enumerators, last=False, names=None):
    return Enumeration(name, enumerators, last, names)


def ctor(*params, base=None, custom=False, access='public'):
    return Ctor(list(params), base, custom, access)


def info_item(member, show=None, number=None):
    """Annotates a member for the summary text: show=True/False overrides
    whether it is shown; number='unsigned' writes an integer unsigned."""
    assert number in (None, 'unsigned'), number
    member.info_show = show
    member.info_number = number
    return member
