# Generators of the type constructors OFFSET, simple, string and structure.
# Each ends with the INITIAL part of every constructor (the base part).
from genschema import *

# The brackets stand even without an area.
generator('CpliOffsetConstructor',
          begin('Phrase'), kw('OFFSET', 'Offset'), text('('), son('Area'), text(')'),
          base('CpliConstructor'), end())

generator('CpliSimpleConstructor', any_son('Type'), base('CpliConstructor'))

# The length follows the type keywords: VARYING CHARACTER ( 10 ).
generator('CpliStringConstructor',
          begin('Phrase'), any_son('Type'),
          when('n.Bound.Get()', text('('), any_son('Bound'), text(')')),
          base('CpliConstructor'), end())

# LIKE, when written, stands for the fields.
generator('CpliStructureConstructor',
          begin('Line'),
          when('n.KeyLike.Present()', kw('LIKE', 'KeyLike'), son('Like')),
          when('!n.KeyLike.Present()', lst('Fields')),
          base('CpliConstructor'), end())

# The type of a generated temporary, taken from an expression, has no
# attribute text and no INITIAL part: the message comment stands for it.
generator('CpliProsynthesisConstructor', text_of('ExpressionTypeComment()'))
