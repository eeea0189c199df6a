# Generators of the frame's own classes: the base of every class, the statement
# and prosynthesis base parts, and the program that starts a pass.
from genschema import *

placeholder('CpliNode', 'no PL/I text of its own: the base that classes without a generator inherit')

# Run as a whole generator (a node of exactly this class) and as the base part
# that every statement description calls right after its Begin.
generator('CpliStatement', prefix())
generator('CpliProsynthesis', labels())

# Resets the prosynthesis marks and holds the dominant-column map for the pass.
generator('CpliProgram', custom=True)

# The source form of a multiple assignment, written once for all the
# assignments that share it (the written mark); it reports a missing target list.
generator('CpliAssnProsynthesis', custom=True)
