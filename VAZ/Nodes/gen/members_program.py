# The program root and its open decisions.
from schema import *

node('CpliProgram',
     enumeration('Status', 'Undefined Good Bad Relaxed', last=True),
     enum('ParseStatus', 'Status', default='Undefined'),
     layout('SourceLayout', doc='owned through the arena of the program\'s nodes (parsed or '
            'restored); shared with regeneration; set by the parse driver'),
     raw('TypeTable', 'CTypeTable*', make='NewTypeTable()',
         doc='owned; made by the default constructor (a deep copy keeps that '
             'empty one) and by Restored, never shared'),
     son('ProgramBlock', 'CpliProgramBlock', 40),
     seq('Decisions', 42, doc='the CpliDecision list; absent until the first decision'),
     decl='''
    // A new empty type table that lives as long as the program's nodes.
    static CTypeTable* NewTypeTable();
    // A restored program gets its own table holding the types its tree refers to.
    void Restored() override;
''')

node('CpliDecision',
     link('Statement', 'CpliNode', 29),
     link('Proc', 'CpliProcedure', 32),
     # Holds an expression or a sequence of expressions; nothing reads it
     # through the accessors, which expect an expression.
     link('Var', 'CpliExpr', 35),
     string('Type', doc='the kind of decision as the caller named it'),
     string('ID', xml='DecisionID',  # "ID" of the start tag is the node's id
            doc='the name of the DECISION entity'),
     flag('Resolved'),
     string('Sid', make='u"0"', doc='the source entity id of the run'),
     string('CWID', make='u"0"', doc='cross-reference id of the variable or statement'),
     seq('ResolvesTo', 52, make='new CSequence()'),
     ctor(('NodeRef*', 'statement', 'Statement'), ('NodeRef*', 'proc', 'Proc'),
          ('NodeRef*', 'var', 'Var'), ('const String&', 'type', 'Type'),
          ('const String&', 'id', 'ID'), ('const String&', 'cwid', 'CWID'), custom=True),
     doc='A statement whose effect depends on a run-time value.')
