package zivo.javaparse;

import com.sun.source.tree.BlockTree;
import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.ExpressionTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.MethodInvocationTree;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.NewClassTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
import com.sun.source.util.Trees;

import java.util.List;
import java.util.Locale;
import java.util.SortedSet;
import java.util.stream.Collectors;

import javax.lang.model.element.Element;
import javax.lang.model.element.ElementKind;
import javax.lang.model.element.ExecutableElement;
import javax.lang.model.element.Modifier;
import javax.lang.model.element.NestingKind;
import javax.lang.model.element.TypeElement;
import javax.lang.model.type.DeclaredType;
import javax.lang.model.type.TypeMirror;
import javax.lang.model.util.Elements;
import javax.lang.model.util.Types;
import javax.tools.Diagnostic;
import javax.tools.JavaFileObject;
import javax.xml.stream.XMLStreamException;
import javax.xml.stream.XMLStreamWriter;

/**
 * Writes the parse tree of one source: its problems, then its types with
 * their members and the calls and creations inside each member.
 */
final class TreeWriter {
    private final Trees trees;
    private final Elements elements;
    private final Types types;
    private final CompilationUnitTree unit;
    private final XMLStreamWriter out;
    private final SourcePositions positions;
    private final LineMap lines;
    private final SortedSet<Long> callRows;

    /** Every row that holds a written call or creation is added to callRows. */
    TreeWriter(Trees trees, Elements elements, Types types, CompilationUnitTree unit, XMLStreamWriter out,
               SortedSet<Long> callRows) {
        this.trees = trees;
        this.elements = elements;
        this.types = types;
        this.unit = unit;
        this.out = out;
        this.positions = trees.getSourcePositions();
        this.lines = unit.getLineMap();
        this.callRows = callRows;
    }

    void writeUnit(String name, List<Diagnostic<? extends JavaFileObject>> problems) throws XMLStreamException {
        out.writeStartDocument("UTF-8", "1.0");
        out.writeStartElement("unit");
        out.writeAttribute("name", name);
        for (Diagnostic<? extends JavaFileObject> problem : problems) {
            out.writeEmptyElement("problem");
            out.writeAttribute("message", problem.getMessage(Locale.ENGLISH));
            writePosition(problem.getPosition());
        }
        TreePath unitPath = new TreePath(unit);
        for (Tree type : unit.getTypeDecls())
            if (type instanceof ClassTree) writeType(new TreePath(unitPath, type), "");
        out.writeEndElement();
        out.writeEndDocument();
    }

    private void writeType(TreePath path, String enclosingName) throws XMLStreamException {
        ClassTree type = (ClassTree) path.getLeaf();
        Element element = trees.getElement(path);
        String name = element instanceof TypeElement te ? typeName(te)
                                                        : qualify(enclosingName, type.getSimpleName().toString());
        boolean isInterface = type.getKind() == Tree.Kind.INTERFACE || type.getKind() == Tree.Kind.ANNOTATION_TYPE;
        out.writeStartElement(isInterface ? "interface" : "class");
        out.writeAttribute("name", name);
        out.writeAttribute("modifiers", modifiers(type.getModifiers().getFlags()));
        for (Tree member : type.getMembers()) writeMember(new TreePath(path, member), name);
        out.writeEndElement();
    }

    private void writeMember(TreePath path, String typeName) throws XMLStreamException {
        Tree member = path.getLeaf();
        if (member instanceof ClassTree) {
            writeType(path, typeName);
        } else if (member instanceof MethodTree method) {
            Element element = trees.getElement(path);
            if (element == null || elements.getOrigin(element) == Elements.Origin.MANDATED) return;  // implicit constructors
            boolean constructor = element.getKind() == ElementKind.CONSTRUCTOR;
            out.writeStartElement(constructor ? "constructor" : "method");
            out.writeAttribute("description", describe((ExecutableElement) element));
            out.writeAttribute("modifiers", modifiers(method.getModifiers().getFlags()));
            writeCalls(path, method.getBody(), typeName);
            writeCalls(path, method.getDefaultValue(), typeName);
            out.writeEndElement();
        } else if (member instanceof VariableTree variable) {
            out.writeStartElement("field");
            writeCalls(path, variable.getInitializer(), typeName);
            out.writeEndElement();
        } else if (member instanceof BlockTree block) {
            out.writeStartElement("initializer");
            writeCalls(path, block, typeName);
            out.writeEndElement();
        }
    }

    // The calls and creations inside a member; a local class becomes a nested
    // type, while an anonymous class's calls count as the member's own.
    private void writeCalls(TreePath memberPath, Tree body, String typeName) throws XMLStreamException {
        if (body == null) return;
        try {
            new TreePathScanner<Void, Void>() {
                @Override
                public Void visitMethodInvocation(MethodInvocationTree call, Void unused) {
                    if (isWritten(call) && trees.getElement(getCurrentPath()) instanceof ExecutableElement called)
                        writeCall("invocation", describe(called), namePosition(call.getMethodSelect()));
                    return super.visitMethodInvocation(call, unused);
                }

                @Override
                public Void visitNewClass(NewClassTree creation, Void unused) {
                    if (trees.getElement(getCurrentPath()) instanceof ExecutableElement constructor)
                        writeCall("creation", describeCreation(creation, constructor),
                                  positions.getStartPosition(unit, creation));
                    return super.visitNewClass(creation, unused);
                }

                @Override
                public Void visitClass(ClassTree local, Void unused) {
                    if (trees.getElement(getCurrentPath()) instanceof TypeElement te
                            && te.getNestingKind() == NestingKind.ANONYMOUS)
                        return super.visitClass(local, unused);
                    rethrowing(() -> writeType(getCurrentPath(), typeName));
                    return null;
                }

                private void writeCall(String kind, String description, long position) {
                    rethrowing(() -> {
                        out.writeEmptyElement(kind);
                        out.writeAttribute("description", description);
                        callRows.add(writePosition(position));
                    });
                }
            }.scan(new TreePath(memberPath, body), null);
        } catch (WriteFailure failure) {
            throw failure.failure;
        }
    }

    // The compiler adds calls of its own (the implicit super()); they have no
    // place in the text.
    private boolean isWritten(Tree tree) {
        return positions.getEndPosition(unit, tree) != javax.tools.Diagnostic.NOPOS;
    }

    private long namePosition(ExpressionTree select) {
        if (select instanceof MemberSelectTree member)
            return positions.getEndPosition(unit, member) - member.getIdentifier().length();
        return positions.getStartPosition(unit, select);
    }

    // Line and column from 1, the column counted in characters (a tab is one);
    // returns the line.
    private long writePosition(long position) throws XMLStreamException {
        long row = 0, column = 0;
        if (position >= 0 && lines != null) {
            row = lines.getLineNumber(position);
            column = position - lines.getStartPosition(row) + 1;
        }
        out.writeAttribute("fromRow", Long.toString(row));
        out.writeAttribute("fromCol", Long.toString(column));
        return row;
    }

    String describe(ExecutableElement member) {
        TypeElement owner = (TypeElement) member.getEnclosingElement();
        String memberName = member.getKind() == ElementKind.CONSTRUCTOR ? owner.getSimpleName().toString()
                                                                        : member.getSimpleName().toString();
        return typeName(owner) + "." + memberName + parameters(member);
    }

    // An anonymous class stands for the type it is made from.
    private String describeCreation(NewClassTree creation, ExecutableElement constructor) {
        TypeElement owner = (TypeElement) constructor.getEnclosingElement();
        if (owner.getNestingKind() != NestingKind.ANONYMOUS) return describe(constructor);
        TypeMirror made = types.erasure(trees.getTypeMirror(new TreePath(new TreePath(unit), creation.getIdentifier())));
        if (!(made instanceof DeclaredType declared)) return describe(constructor);
        TypeElement base = (TypeElement) declared.asElement();
        return typeName(base) + "." + base.getSimpleName() + parameters(constructor);
    }

    private String parameters(ExecutableElement member) {
        return member.getParameters().stream().map(p -> types.erasure(p.asType()).toString())
                .collect(Collectors.joining(",", "(", ")"));
    }

    // A local class is named after the type whose member declares it
    // (com.acme.Foo.Local), so its members' descriptions match its name.
    private String typeName(TypeElement type) {
        boolean local = type.getNestingKind() == NestingKind.LOCAL || type.getNestingKind() == NestingKind.ANONYMOUS;
        if (!local) return type.getQualifiedName().toString();  // the compiler names a local class by its simple name
        Element outer = type.getEnclosingElement();
        while (outer != null && !(outer instanceof TypeElement)) outer = outer.getEnclosingElement();
        if (outer instanceof TypeElement enclosing && !type.getSimpleName().isEmpty())
            return typeName(enclosing) + "." + type.getSimpleName();
        return elements.getBinaryName(type).toString();
    }

    private static String qualify(String enclosing, String simple) {
        return enclosing.isEmpty() ? simple : enclosing + "." + simple;
    }

    private static String modifiers(java.util.Set<Modifier> flags) {
        return flags.stream().map(Modifier::toString).collect(Collectors.joining(" "));
    }

    private interface XmlStep {
        void run() throws XMLStreamException;
    }

    // The scanner's visits cannot throw checked exceptions: carry them out.
    private static final class WriteFailure extends RuntimeException {
        private static final long serialVersionUID = 1L;
        final XMLStreamException failure;
        WriteFailure(XMLStreamException failure) {
            super(failure);
            this.failure = failure;
        }
    }

    private static void rethrowing(XmlStep step) {
        try {
            step.run();
        } catch (XMLStreamException e) {
            throw new WriteFailure(e);
        }
    }
}
