# Type classes: what the typing passes describe expressions and declarations by.
from schema import *

node('CpliArithmetic',
     flag('decimal', doc='decimal, else binary'),
     flag('fixed', doc='fixed-point, else floating'),
     flag('real', default='true', doc='real, else complex'),
     flag('sign'),
     flag('IEEE'),
     flag('native'),
     unsigned('scale', doc='the factories store the signed scale factor unchanged'),
     integer('precision'),
     key('Decimal'), key('Fixed'), key('Real', seldom=True), key('Sign', seldom=True),
     key('Scale'), key('Precision'), key('KeyIEEE', seldom=True), key('KeyNative', seldom=True),
     base_init='tARITHMETIC',
     decl='''
    bool IsEqualTo(CType* other) override;
    // By every field IsEqualTo compares: the type table's bucket of a class
    // and size would otherwise hold every arithmetic type of that size.
    int Hash() const override;
    static CpliArithmetic* CpliDecFixed(unsigned p, int q);
    static CpliArithmetic* CpliDecFloat(unsigned p);
    static CpliArithmetic* CpliBinFixed(unsigned p, int q);
    static CpliArithmetic* CpliBinFloat(unsigned p);
    static CpliArithmetic* CpliImFixed(unsigned p, int q);
    static CpliArithmetic* CpliImFloat(unsigned p);
    static CpliArithmetic* CpliImBinFixed(unsigned p, int q);
    static CpliArithmetic* CpliImBinFloat(unsigned p);
''')

node('CpliInt',
     integer('Int', doc='a constant integer used as a type (a string length)'),
     ctor('Int'),
     decl='''
    bool IsEqualTo(CType* other) override;
    // By the value, which is all IsEqualTo compares.
    int Hash() const override;
''')

node('CpliString',
     enumeration('Varying', 'VARYING VARYINGZ NONVARYING'),
     enumeration('Kind', 'CHAR BIT GRAPHIC WCHAR', last=True),
     enum('varying', 'Varying'),
     enum('kind', 'Kind'),
     typeref('Size', doc='the length (a CpliInt); empty when not fixed'),
     flag('native'),
     string('Repr'),
     key('KeyVarying'), key('KeyType'), key('KeyNative', seldom=True),
     base_init='tSTRING',
     decl='''
    bool IsEqualTo(CType* other) override;
    // With kindOnly, equal when both are strings of the same kind.
    bool IsEqualTo(CType* other, bool kindOnly);
    // By kind and length: the type table interns a string only with one of
    // the same length (or none), though IsEqualTo lets a missing length match.
    int Hash() const override;

    static CpliString* CpliChar(int length, CTypeTable* table);
    static CpliString* CpliChar(CTypeTable* table);
    static CpliString* CpliVarChar(int length, CTypeTable* table);
    static CpliString* CpliVarChar(CTypeTable* table);
    static CpliString* CpliBit(int length, CTypeTable* table);
    static CpliString* CpliBit(CTypeTable* table);
    static CpliString* CpliVarBit(int length, CTypeTable* table);
    static CpliString* CpliVarBit(CTypeTable* table);
    static CpliString* CpliGraph(int length, CTypeTable* table);
    static CpliString* CpliGraph(CTypeTable* table);
    static CpliString* CpliVarGraph(int length, CTypeTable* table);
    static CpliString* CpliVarGraph(CTypeTable* table);
    static CpliString* CpliWchar(int length, CTypeTable* table);
    static CpliString* CpliWchar(CTypeTable* table);
''')

node('CpliDim',
     typeref('Lower'), typeref('Upper'),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliAnyType',
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliArray',
     typelist('Dims', default='new TypeRefPList()', doc='one entry per dimension'),
     typeref('Item', doc='the element type'),
     ctor('Dims', 'Item', base='tARRAY'),
     decl='''
    bool IsEqualTo(CType* other) override;
    static CpliArray* CreateArray(CSequence* dims, TypeRef item, CTypeTable* table);
    static CpliArray* SliceArray(CpliArray* array, int n);
''')

node('CpliEntryType',
     typeref('Returns'),
     typelist('Params'),
     base_init='tENTRY',
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliGenericType',
     typelist('Alternatives'),
     base_init='tGENERIC',
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliWhenType',
     typelist('Alternatives'),
     base_init='tWHEN',
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliArea',
     flag('native'), typeref('Size'), key('KeyNative', seldom=True),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliOffset', flag('native'), key('KeyNative', seldom=True))
node('CpliPointer', flag('native'), key('KeyNative', seldom=True), key('Pointer'))
node('CpliFile', key('File'))
node('CpliLabelType', key('Label'))
node('CpliEvent', key('Event'))
node('CpliTask', key('Task'))
node('CpliConditionType', key('Condition'))
node('CpliFormatType', key('KeyFormat'))

node('CpliDate',
     key('KeyDate'),
     son('Pattern', 'CpliExpr', 407),
     typeref('Type', doc='the underlying type'),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliPicture',
     string('Repr', doc='the picture string'),
     key('Picture'),
     typeref('ArithmeticType'),
     typeref('StringType'),
     ctor(('const String&', 'repr', 'Repr')),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliBuiltin', key('Builtin'))

node('CpliStructure',
     typelist('Fields', default='new TypeRefPList()', doc='member types in order'),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliHandleType',
     key('KeyHandle'),
     son('TypeName', 'CpliExpr', 477),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliOrdinalType',
     key('KeyOrdinal'),
     son('TypeName', 'CpliExpr', 493),
     decl='''
    bool IsEqualTo(CType* other) override;
''')

node('CpliErrorType',
     enumeration('ErrorTypeTag',
                 'invalid_builtin_operand_type invalid_builtin_operand_number '
                 'builtin_with_operand_of_error_type operation_with_operand_of_error_type '
                 'exception_catched_during_types_cast '
                 'invalid_constructor_data_type_after_prosynthesis unsupported_builtin '
                 'invalid_type_in_arithmetic_operation null_type_in_comparison '
                 'null_type_in_assignment null_type_in_contextual_call tNONE', last=True),
     string('origin', store=False, copy=False, dump=False,
            doc='the typing rule that produced the error type'),
     # Stored so that a restored error type still says why typing failed.
     enum('errorTag', 'ErrorTypeTag', default='tNONE', copy=False, dump=False),
     ctor(('const String&', 'origin'), ('ErrorTypeTag', 'tag'), ('CNode*', 'where'),
          custom=True),
     decl='''
    // Each error type records one failure (its rule, reason and position):
    // it equals only itself, so the type table never merges two.
    bool IsEqualTo(CType* other) override;
    int Hash() const override;
''')
