# Generators of expressions: operators, calls, casts, constants.
from genschema import *

# Parentheses the source wrote around an expression are kept (by their keys);
# an operand built without them is bracketed where PL/I's grouping would read
# it otherwise (VAZ/Generation/GenRefs.cpp).
generator('CpliBinaryOp', custom=True)

# A call always writes its parentheses, even around no argument.
generator('CpliCall',
          begin('Phrase'),
          kw_if('(', 'Lp'), son('Value'),
          kw('(', 'Bracket'),
          when('LiveCount(AsSequence(n.Arguments.Get())) > 0', lst('Arguments', items='expr', omitted=True)),
          text(')'),
          kw_if(')', 'Rp'),
          end())

# Undecided call or slice: without arguments it is the value alone.
generator('CpliCallOrSlice',
          begin('Phrase'),
          kw_if('(', 'Lp'), son('Value'),
          # An empty list keeps its brackets: F() calls F, F alone names it.
          when('AsSequence(n.Arguments.Get())',
               kw('(', 'Bracket'), lst('Arguments', items='expr', omitted=True), text(')')),
          kw_if(')', 'Rp'),
          end())

# Builtins are written by the name the call used, always with parentheses.
generator('CpliBuiltinCall',
          begin('Phrase'),
          kw_of('String(n.Repr).RepairSOSIBalance(false)', 'EntryName'),
          kw('(', 'Bracket'), lst('Arguments', items='expr', omitted=True), text(')'),
          end())

generator('CpliBuiltinSubroutine',
          begin('Phrase'),
          kw_of('BuiltinSubroutineName(n)', 'EntryName'),
          kw('(', 'Bracket'), lst('Arguments', items='expr', omitted=True), text(')'),
          end())

# A conversion the typing pass inserted writes its operand only.
generator('CpliCast', begin('Phrase'), son('Source'), end())

placeholder('CpliCompExpr', 'a list of expressions with a value: made by analysis, never written as PL/I')

# Rewrites its own text (binary suffix, leading zeros) before writing it.
generator('CpliConst', custom=True)
generator('CpliPointerConst', custom=True)

generator('CpliAsterisk', text('*'))
