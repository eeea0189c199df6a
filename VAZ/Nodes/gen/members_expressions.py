# Small expression nodes and the NOMAP item.
from schema import *

node('CpliAsterisk', doc='An asterisk written where an expression is expected.')

node('CpliCompExpr',
     seq('List', 65),
     son('Value', 'CpliExpr', 66),
     ctor('Value'),
     doc='A list of expressions and a value.')

node('CpliNomap',
     integer('Index', doc='the argument number of ARGn'),
     key('Key'),
     doc='One ARGn item of a NOMAP, NOMAPIN or NOMAPOUT list.')
