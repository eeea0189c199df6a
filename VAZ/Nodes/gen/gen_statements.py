# Generators of statements written as data.
from genschema import *

generator('CpliAllocate',
          *statement(kw('ALLOCATE', 'Key'), lst('Allocates'), semicolon='plain'))

# The multitasking options come back too (the source's order of them is not
# kept; TASK without its operand too). `CALL P;` is written in its form, no parentheses the source did not
# write; the header (the statement's text in the cross-reference) is kept.
generator('CpliCallStatement',
          *statement(kw('CALL', 'Key'),
                     code('g.Direct(g.WritesText() ? CalledAsWritten(n.Call.Get()) : ToCpliExpr(n.Call.Get()));'),
                     when('n.Task.Get() || n.GetKeyTask().Present()', kw('TASK', 'KeyTask'),
                          when('n.Task.Get()', text('('), son('Task'), text(')'))),
                     when('n.Event.Get()', text('EVENT'), text('('), son('Event'), text(')')),
                     when('n.Priority.Get()', text('PRIORITY'), text('('), son('Priority'), text(')'))))

# An omitted assignment writes its comments only; its header stays complete.
generator('CpliAssignment',
          code('if (g.TextOmits(IsOmittedNode(&n))) return;'),
          *statement(son('Dest'), kw_of('n.GetName()', 'Op'), son('Src'),
                     when('n.by_name', text(','), text('BY'), text(' '), text('NAME')),
                     semicolon='plain'))

generator('CpliAttach',
          *statement(kw('ATTACH', 'Key'), son('Entry'),
                     when('n.Thread.Get()', kw('THREAD', 'KeyThread'), text('('), son('Thread'), text(')')),
                     when('n.StackSize.Get()', kw('ENVIRONMENT', 'KeyEnv'), text('('), text('TSTACK'), text('('),
                          son('StackSize'), text(')'), text(')')),
                     semicolon='plain'))

# CLOSE keeps no prosynthesis and always writes FILE( ).
generator('CpliClose',
          *statement(text('CLOSE'), text('FILE'), text('('), any_son('File'), text(')'), prosynthesis=False))

# An item of ALLOCATE: its level number, IN, SET, attributes and the items of
# the next level.
generator('CpliAllocateNode', custom=True)
