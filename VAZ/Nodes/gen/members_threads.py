# Thread statements: ATTACH, WAIT THREAD, DETACH.
from schema import *

node('CpliAttach',
     key('Key'), key('KeyThread'), key('KeyEnv'),
     son('Thread', 'CpliExpr', 30),
     son('Entry', 'CpliExpr', 31, doc='the entry the new thread runs'),
     son('StackSize', 'CpliExpr', 33, doc='of the ENVIRONMENT option'))

node('CpliWaitThread',
     key('Key'), key('KeyThread'),
     son('Thread', 'CpliExpr', 48))

node('CpliDetach',
     key('Key'), key('KeyThread'),
     son('Thread', 'CpliExpr', 63))
