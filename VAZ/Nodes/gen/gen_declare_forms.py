# Generators of the written forms of declarations and defaults (factorised
# items), the DEFINE statement and DEFINE STRUCTURE, dimensions, DEFINED and
# iSUB. The factorised items and iSUB are written by hand in
# VAZ/Generation/GenDeclareForms.cpp.
from genschema import *

generator('CpliFactorisedDeclare', custom=True)
generator('CpliFactorisedDefault', custom=True)
generator('CpliISub', custom=True)

generator('CpliDefineStatement',
          *statement(kw('DEFINE', 'Key'), any_son('DefineNode')))

# The header names the kind only; the structure's declaration is text only.
generator('CpliDefineStructure',
          text('STRUCTURE'),
          code('if (CSequence* declares = AsSequence(n.Declares.Get()); declares && declares->First())'),
          code('    g.OnText([&](OutText&) { g.Son(declares->First()->Get()); });'))

# (*), (upper) and (lower:upper); the parser gives (10) a synthetic lower
# bound, written like any other.
generator('CpliDimension',
          begin('Phrase'),
          when('!n.LowerBound.Get() && !n.UpperBound.Get()', text('*')),
          # The lower bound 1 the parser supplies for a single bound was not
          # written: leaving it out keeps the dimension's shape on reparsing.
          when('n.LowerBound.Get() && !IsSyntheticNode(n.LowerBound.Get())', any_son('LowerBound'), kw(':', 'Colon')),
          any_son('UpperBound'),
          end())

# POSITION is an attribute of its own, after the base's brackets: the
# declaration writes it (DefinedBase).
generator('CpliDefined',
          son('Variable'))
