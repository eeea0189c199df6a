# Generators that run a base part of the other class group (the common
# declaration part, the INITIAL attribute), written by hand in
# VAZ/Generation/GenDeclareParts.cpp.
from genschema import *

generator('CpliElementaryDeclare', custom=True)
generator('CpliFileDeclare', custom=True)
generator('CpliEntryConstructor', custom=True)
generator('CpliGenericConstructor', custom=True)
generator('CpliWhenConstructor', custom=True)
