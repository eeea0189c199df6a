# Generators of statements written as data.
from genschema import *

generator('CpliAllocate',
          *statement(kw('ALLOCATE', 'Key'), lst('Allocates'), semicolon='plain'))

generator('CpliCallStatement',
          *statement(kw('CALL', 'Key'), son('Call')))
