# Generators of the expression base, names, constants known by their
# declaration, locator and handle references and the repetition factors.
# None of them substitutes the expression's prosynthesis.
from genschema import *

placeholder('CpliExpr', 'the base of the expressions: a node of exactly this class has no text')
placeholder('CpliFieldCast', 'a conversion the analysis inserts: nothing of it was written')

# The written form of an expression: the expression as written, by family.
generator('CpliExprProsynthesis', any_son('Expr'))

# A name as read: the stored text, at the token's place when it has one.
generator('CpliIdentifier', begin('Phrase'), kw_of('n.Repr', 'Key'), end())
generator('CpliIdentNode', begin('Phrase'), kw_of('n.Repr', 'Key'), end())

# Label, entry, format and file constants write their declaration's name, so
# a renamed declaration renames every use.
generator('CpliControlConst', custom=True)
generator('CpliFileConst', custom=True)

generator('CpliCPConst',
          when('n.type == CpliCPConst::ctUndef', text('Undef')),
          when('n.type == CpliCPConst::ctNonconst', text('Nonconst')),
          when('n.type == CpliCPConst::ctAnyconst', text('Anyconst')))

generator('CpliHandle',
          begin('Phrase'), son('LeftPart'), kw('=>', 'Handle'), son('RightPart'), end())
generator('CpliLocator',
          begin('Phrase'), son('LeftPart'), kw('->', 'Key'), son('RightPart'), end())

# (n)item; (n)(a,b) for two items or more; (n)'string': written by hand.
generator('CpliDuplicate', custom=True)
generator('CpliDupStr', custom=True)
generator('CpliDoDuplicate',
          begin('Phrase'), node_kw('('), lst('Items', items='expr', omitted=True), text('DO'),
          lst('Header'), text(')'), end())

# Declared names, qualifications, slices, unary operators, type names and
# structure casts (VAZ/Generation/GenRefs.cpp).
for _cls in ('CpliVar', 'CpliVarNode', 'CpliTypeRef', 'CpliTypeName', 'CpliOf', 'CpliRoughOf', 'CpliSlice',
             'CpliUnaryOp', 'CpliStructureCast'):
    generator(_cls, custom=True)
