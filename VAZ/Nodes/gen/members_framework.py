# The three framework roots: CpliNode over CNode, CpliExpr over CExpr, CpliType
# over CType. Every other class derives from one of them.
from schema import *

node('CpliNode',
     # The marks and the token ids take 2 bytes of the node, behind the class
     # number: the visit mark, and the byte of the ids, which the parse leaves
     # 0 in nearly every node and which are kept beside it, with the 555 mark
     # of regeneration in its spare flag.
     raw('genMark', 'MarkedBesideWords',
         doc='555 once regeneration has written this prosynthesis node; holds the ids kept beside'),
     raw('VisitMark', 'std::uint8_t',
         doc='the last pass that visited the node: 1 name resolution, 2 typing'),
     unsigned('startID', doc='token id of the first token', beside=True),
     unsigned('stopID', doc='token id of the last token', beside=True),
     cast_line=42,
     decl='''
    // Family base handed out when the 166 classes are registered; 0 until then.
    static int iFamily;
''',
     doc='Base of every statement, declaration and helper node.')

node('CpliExpr',
     raw('genMark', 'MarkedBesideWords'),
     raw('VisitMark', 'std::uint8_t'),
     unsigned('startID', beside=True),
     unsigned('stopID', beside=True),
     # Few expressions are parenthesised.
     key('Lp', doc='enclosing left parenthesis', seldom=True),
     key('Rp', doc='matching right parenthesis', seldom=True),
     # No parsed expression has one.
     link('Prosynthesis', 'CpliProsynthesis', 32, seldom=True),
     ctor(('const TypeRef&', 'type'), base='type'),
     doc='Base of every expression: a node with a type.')

node('CpliType',
     raw('genMark', 'MarkedBesideWords'),
     raw('VisitMark', 'std::uint8_t'),
     unsigned('startID', beside=True),
     unsigned('stopID', beside=True),
     flag('dynamic', doc='the extent is not fixed'),
     enumeration('TypeTag', 'tARITHMETIC tSTRING tCONTROL tSTRUCT tARRAY tFILE tENTRY '
                 'tGENERIC tWHEN tNONE', last=True),
     enum('tag', 'TypeTag', default='tNONE', store=False, copy=False, dump=False,
          doc="set by the class's constructors, the restoring one too"),
     ctor(('TypeTag', 'typeTag', 'tag'), access='protected'),
     decl='''
    TypeTag Tag() const { return tag; }
''',
     doc='Base of every type node.')
