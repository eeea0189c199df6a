# The statement base and the simplest statements.
from schema import *

node('CpliStatement',
     link('Prosynthesis', 'CpliProsynthesis', 26,
          doc='the prosynthesis record standing for this statement'),
     seq('LabelMarks', 28, doc='labels written in front of the statement'),
     key('Semicolon'))

node('CpliEmpty', doc='The empty statement.')

node('CpliExit', key('Key'))

node('CpliDelay',
     son('Delay', 'CpliExpr', 65),
     key('Key'),
     ctor('Delay'))

node('CpliDisplay',
     son('Message', 'CpliExpr', 84),
     son('Reply', 'CpliExpr', 86),
     son('Event', 'CpliExpr', 88),
     key('Key'),
     ctor('Message'))
