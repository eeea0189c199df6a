"""The generators of the node classes, as data beside the node table.

generate.py reads every gen_*.py file of this folder. Each names, for a class
of family.txt, how the class regenerates its PL/I text (GenText) and its
one-line header (GenHeader); one description serves both (VAZ/Generation/
GenSink.h holds the vocabulary and the frame's rules):

    generator('CpliCallStatement',
              statement(kw('CALL', 'Key'), son('Call'), semicolon='key'))

  generator(cls, *items)       a description written as data: the items below,
                               in order. generate.py writes it as the C++
                               function DescribeCpliX(GenSink& g, CpliX& n).
  generator(cls, custom=True)  a description written by hand in
                               VAZ/Generation/*.cpp with that signature.
  placeholder(cls, reason)     recorded: the class writes the placeholder
                               comment on purpose (it has no PL/I text).

A class named nowhere runs its base class's description; the coverage test
lists those classes until every one has a generator or a recorded
placeholder.

Items (the node is `n`; members are looked up in the class and its bases):
  kw(text, key)                keyword rule with the KeyLex member `key`
  kw_if(text, key)             the same, only when the key is present
  node_kw(text)                keyword at the node's own place
  text(t)                      plain text
  kw_of(expr, key), text_of(expr)
                               the same with a text computed by a C++ expression
                               over `n` ('n.GetName()', 'n.Repr')
  son(member)                  a son of known family (its check class), written
                               directly through the checked cast
  any_son(member)              a son of open family, by the son rule
  lst(member, items='family'|'expr'|'node', omitted=False, sep=',')
                               a CSequence son by the list rule; omitted=True
                               leaves out omitted entries
  placeholder_comment()        the placeholder comment
  prefix()                     the statement prefix (labels, condition prefixes)
  labels()                     the prosynthesis labels (prosynthesis base part)
  base(cls)                    the description of a base class, run as a base part
  once_per_pass(*items)        items written by the first user of a shared
                               prosynthesis in a pass only (the written mark)
  when(cond, *items)           items written when the C++ condition over `n` holds
  begin(level) / end()         a construct: 'Phrase', 'Line' or 'Paragraph'
  semicolon_key()              ";" with the statement's Semicolon (text only)
  code(line)                   one C++ statement, for what the items cannot say
  prosynthesis_branch()        the prosynthesis branch alone (statement() adds it)
  semicolon_plain()            a plain ";" (text only)
  statement(*items, level='Line', prosynthesis=True, prefix=True,
            semicolon='key'|'plain'|None)
                               the statement frame around the items: the
                               prosynthesis branch, Begin, the prefix, the
                               items, ";" (text only), End
"""

GENERATORS = {}
_current_file = [None]


class Generator:
    def __init__(self, name, items, custom, reason):
        self.name = name
        self.items = items
        self.custom = custom
        self.reason = reason
        self.defined_in = _current_file[0]

    @property
    def placeholder(self):
        return self.reason is not None


def _add(gen):
    assert gen.name not in GENERATORS, 'generator of %s given twice (%s)' % (gen.name, gen.defined_in)
    GENERATORS[gen.name] = gen
    return gen


def generator(name, *items, custom=False):
    assert custom == (not items), '%s: give items or custom=True' % name
    return _add(Generator(name, list(items), custom, None))


def placeholder(name, reason):
    return _add(Generator(name, [], False, reason))


class Item:
    def __init__(self, kind, *args, **kw):
        self.kind = kind
        self.args = args
        self.kw = kw


def kw(text, key):
    return Item('kw', text, key)


def kw_if(text, key):
    return Item('kw_if', text, key)


def kw_of(expr, key):
    return Item('kw_of', expr, key)


def text_of(expr):
    return Item('text_of', expr)


def node_kw(text):
    return Item('node_kw', text)


def text(t):
    return Item('text', t)


def son(member):
    return Item('son', member)


def any_son(member):
    return Item('any_son', member)


def lst(member, items='family', omitted=False, sep=','):
    assert items in ('family', 'expr', 'node'), items
    return Item('lst', member, items=items, omitted=omitted, sep=sep)


def placeholder_comment():
    return Item('placeholder')


def prefix():
    return Item('prefix')


def labels():
    return Item('labels')


def base(cls):
    return Item('base', cls)


def when(cond, *items):
    return Item('when', cond, *items)


def once_per_pass(*items):
    return Item('once', *items)


def begin(level):
    assert level in ('Phrase', 'Line', 'Paragraph'), level
    return Item('begin', level)


def end():
    return Item('end')


def semicolon_key():
    return Item('semicolon')


def prosynthesis_branch():
    return Item('prosynthesis')


def semicolon_plain():
    return Item('semicolon_plain')


def code(line):
    return Item('code', line)


def statement(*items, level='Line', prosynthesis=True, prefix=True, semicolon='key'):
    out = []
    if prosynthesis:
        out.append(Item('prosynthesis'))
    out.append(begin(level))
    if prefix:
        out.append(Item('prefix'))
    out.extend(items)
    if semicolon == 'key':
        out.append(semicolon_key())
    elif semicolon == 'plain':
        out.append(Item('semicolon_plain'))
    out.append(end())
    return out
