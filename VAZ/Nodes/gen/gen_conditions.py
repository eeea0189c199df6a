# Generators of RETURN, STOP, RELEASE, WAIT, WAIT THREAD and the condition
# statements ON, SIGNAL, REVERT and RESIGNAL. None substitutes a
# prosynthesis; every one writes its labels and condition prefixes, as every
# other statement does, so that jumps to it keep their target.
from genschema import *

generator('CpliReturn',
          *statement(kw('RETURN', 'Key'), when('n.Value.Get()', text('('), son('Value'), text(')')),
                     prosynthesis=False))

generator('CpliStop', *statement(kw('STOP', 'Key'), prosynthesis=False))

# RELEASE opens a paragraph; its procedures stand without brackets.
generator('CpliRelease',
          *statement(kw('RELEASE', 'Key'), lst('Procedures'), level='Paragraph', prosynthesis=False))

# The brackets of the events come only when an entry holds a node.
generator('CpliWait',
          *statement(kw('WAIT', 'Key'),
                     when('LiveCount(AsSequence(n.Events.Get())) > 0',
                          text('('), lst('Events', items='expr', omitted=True), text(')')),
                     when('n.EventCount.Get()', text('('), son('EventCount'), text(')')),
                     prosynthesis=False))

generator('CpliWaitThread',
          *statement(kw('WAIT', 'Key'), kw('THREAD', 'KeyThread'), text('('), son('Thread'), text(')'),
                     prosynthesis=False))

# ON has no keyword position of its own: the keyword takes the statement's
# place. An on-unit writes its own ";"; SYSTEM takes the ON's.
generator('CpliOn',
          *statement(node_kw('ON'), any_son('Condition'), when('n.snap', text('SNAP')),
                     when('n.Unit.Get()', any_son('Unit')),
                     when('!n.Unit.Get()', text('SYSTEM'), semicolon_key()),
                     prosynthesis=False, semicolon=None))

generator('CpliSignal',
          *statement(node_kw('SIGNAL'), any_son('Condition'), prosynthesis=False))

generator('CpliRevert',
          *statement(node_kw('REVERT'), any_son('Condition'), prosynthesis=False))

generator('CpliResignal', *statement(kw('RESIGNAL', 'Key'), prosynthesis=False))

# SELECT, WHEN and their written forms (VAZ/Generation/GenSelect.cpp).
generator('CpliSelect', custom=True)
generator('CpliWhen', custom=True)
generator('CpliSelectProsynthesis', custom=True)
generator('CpliWhenProsynthesis', custom=True)
