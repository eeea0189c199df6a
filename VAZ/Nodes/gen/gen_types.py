# Generators of type nodes and condition names.
from genschema import *

generator('CpliAnyType', code('static_cast<void>(g);  // its comments only'))
placeholder('CpliArea', 'an area type: declarations write AREA through their attributes')
placeholder('CpliArray', 'an array type: declarations write the dimensions after the name')

# The arithmetic keyword table and the precision list.
generator('CpliArithmetic', custom=True)

generator('CpliBuiltin', begin('Phrase'), kw('BUILTIN', 'Builtin'), end())
generator('CpliConditionType', begin('Phrase'), kw('CONDITION', 'Condition'), end())

generator('CpliDate',
          kw('DATE', 'KeyDate'),
          when('n.Pattern.Get()', text('('), son('Pattern'), text(')')),
          code('g.Son(n.Type.Get());'))

# The name at the condition's place: where the source spells it there, a
# writer keeping the source keeps its spelling.
generator('CpliCondition',
          begin('Phrase'),
          code('g.NodeKeyword(WrittenConditionName(g, n), n);'),
          when('LiveCount(AsSequence(n.Parameters.Get())) > 0',
               text('('), lst('Parameters', items='expr', omitted=True), text(')')),
          end())
