# The DEFAULT statement after flattening: clauses, targets and ranges.
from schema import *

node('CpliRange',
     enumeration('Kind', 'INTERVAL PREFIX OOPS', last=True),
     enum('kind', 'Kind', default='OOPS'),
     string('First', doc='the first name of an interval, or the prefix'),
     string('Last', doc='empty for a prefix'))

node('CpliTarget',
     key('KeyRange'),
     enumeration('Kind', 'RANGE DESCRIPTORS ALL OOPS', last=True),
     enum('kind', 'Kind', default='OOPS'),
     seq('Ranges', 58, doc='the CpliRange list of a RANGE target'),
     ctor(('Kind', 'kind', 'kind'), custom=True),
     ctor(('CSequence*', 'ranges', 'Ranges'), custom=True))

node('CpliDefault',
     son('Target', 'CpliTarget', 83),
     son('Attrs', 'CpliAttrBase', 84),
     ctor('Target', 'Attrs'))

node('CpliDefaultStatement',
     key('KeyDft'),
     seq('Defaults', 105, doc='the CpliDefault list, factored groups flattened'))
