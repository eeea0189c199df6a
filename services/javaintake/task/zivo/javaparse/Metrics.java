package zivo.javaparse;

import com.sun.source.tree.AssignmentTree;
import com.sun.source.tree.BinaryTree;
import com.sun.source.tree.BlockTree;
import com.sun.source.tree.CaseTree;
import com.sun.source.tree.CatchTree;
import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.CompoundAssignmentTree;
import com.sun.source.tree.ConditionalExpressionTree;
import com.sun.source.tree.DoWhileLoopTree;
import com.sun.source.tree.EnhancedForLoopTree;
import com.sun.source.tree.ForLoopTree;
import com.sun.source.tree.IdentifierTree;
import com.sun.source.tree.IfTree;
import com.sun.source.tree.InstanceOfTree;
import com.sun.source.tree.LiteralTree;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.MethodInvocationTree;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.NewClassTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.UnaryTree;
import com.sun.source.tree.VariableTree;
import com.sun.source.tree.WhileLoopTree;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
import com.sun.source.util.Trees;

import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

import javax.lang.model.element.Element;
import javax.lang.model.element.ElementKind;
import javax.lang.model.element.ExecutableElement;
import javax.lang.model.element.Modifier;
import javax.lang.model.element.NestingKind;
import javax.lang.model.element.TypeElement;
import javax.lang.model.type.DeclaredType;
import javax.lang.model.type.TypeKind;
import javax.lang.model.type.TypeMirror;
import javax.lang.model.util.Elements;
import javax.lang.model.util.Types;
import javax.xml.stream.XMLStreamException;
import javax.xml.stream.XMLStreamWriter;

/**
 * Measures the sources of a run: per source the size, structure, complexity
 * and Halstead figures of its types and members, per package its
 * abstractness and coupling among the sources of the run.
 */
final class Metrics {
    private final Trees trees;
    private final Elements elements;
    private final Types types;
    private final List<Source> sources = new ArrayList<>();
    private final Map<TypeElement, String> packageOfType = new HashMap<>();

    Metrics(Trees trees, Elements elements, Types types) {
        this.trees = trees;
        this.elements = elements;
        this.types = types;
    }

    /** What one source holds, gathered while its tree is at hand. */
    private static final class Source {
        String name, packageName;
        final List<TypeInfo> types = new ArrayList<>();
        final List<MemberInfo> members = new ArrayList<>();
        final Set<TypeElement> topLevel = new HashSet<>();
        final Map<TypeElement, Set<TypeElement>> uses = new HashMap<>();  // top-level type -> types it uses
        final Map<String, Integer> operators = new HashMap<>(), operands = new HashMap<>();
        int codeLines, commentLines, comments, interfaces;
    }

    private static final class TypeInfo {
        TypeElement element;
        boolean isAbstract;
        int methods, constructors, fields, staticFields, staticMethods, overridden;
        final Map<Element, Set<Element>> fieldReaders = new HashMap<>();  // field -> methods that use it
    }

    private static final class MemberInfo {
        int parameters, complexity = 1, maxDepth;
    }

    void measure(String name, String packageName, CompilationUnitTree unit) throws IOException {
        Source source = new Source();
        source.name = name;
        source.packageName = packageName;
        countLines(source, unit.getSourceFile().getCharContent(true));
        TreePath unitPath = new TreePath(unit);
        for (Tree type : unit.getTypeDecls())
            if (type instanceof ClassTree) measureType(source, new TreePath(unitPath, type), null);
        new Scanner(source).scan(unitPath, null);
        sources.add(source);
    }

    private void measureType(Source source, TreePath path, TypeElement topLevel) {
        if (!(trees.getElement(path) instanceof TypeElement element)) return;
        ClassTree tree = (ClassTree) path.getLeaf();
        TypeInfo info = new TypeInfo();
        info.element = element;
        info.isAbstract = element.getKind().isInterface() || element.getModifiers().contains(Modifier.ABSTRACT);
        if (element.getKind().isInterface()) ++source.interfaces;
        TypeElement outer = topLevel == null ? element : topLevel;
        if (topLevel == null) source.topLevel.add(element);
        packageOfType.put(element, source.packageName);
        source.types.add(info);
        for (Tree member : tree.getMembers()) {
            TreePath memberPath = new TreePath(path, member);
            Element memberElement = trees.getElement(memberPath);
            if (member instanceof ClassTree) {
                measureType(source, memberPath, outer);
            } else if (member instanceof VariableTree && memberElement != null) {
                boolean isStatic = memberElement.getModifiers().contains(Modifier.STATIC);
                if (isStatic) ++info.staticFields; else ++info.fields;
                info.fieldReaders.put(memberElement, new HashSet<>());
            } else if (member instanceof MethodTree method && memberElement instanceof ExecutableElement executable
                       && elements.getOrigin(executable) != Elements.Origin.MANDATED) {
                countMethod(info, executable);
                source.members.add(measureMember(method, memberPath));
            }
        }
    }

    private void countMethod(TypeInfo info, ExecutableElement method) {
        if (method.getKind() == ElementKind.CONSTRUCTOR) {
            ++info.constructors;
            return;
        }
        ++info.methods;
        if (method.getModifiers().contains(Modifier.STATIC)) ++info.staticMethods;
        if (overridesAny(method, info.element)) ++info.overridden;
    }

    private boolean overridesAny(ExecutableElement method, TypeElement owner) {
        for (TypeElement superType : superTypes(owner))
            for (Element candidate : superType.getEnclosedElements())
                if (candidate instanceof ExecutableElement other && other.getSimpleName().equals(method.getSimpleName())
                        && elements.overrides(method, other, owner))
                    return true;
        return false;
    }

    private Set<TypeElement> superTypes(TypeElement type) {
        Set<TypeElement> found = new HashSet<>();
        List<TypeMirror> pending = new ArrayList<>(types.directSupertypes(type.asType()));
        while (!pending.isEmpty()) {
            TypeMirror next = pending.remove(pending.size() - 1);
            if (next instanceof DeclaredType declared && declared.asElement() instanceof TypeElement element
                    && found.add(element))
                pending.addAll(types.directSupertypes(next));
        }
        return found;
    }

    private MemberInfo measureMember(MethodTree method, TreePath path) {
        MemberInfo info = new MemberInfo();
        info.parameters = method.getParameters().size();
        if (method.getBody() == null) return info;
        new TreePathScanner<Void, Integer>() {
            @Override public Void visitBlock(BlockTree block, Integer depth) {
                info.maxDepth = Math.max(info.maxDepth, depth + 1);
                return super.visitBlock(block, depth + 1);
            }
            @Override public Void visitClass(ClassTree local, Integer depth) { return null; }  // measured apart
            @Override public Void visitIf(IfTree t, Integer d) { ++info.complexity; return super.visitIf(t, d); }
            @Override public Void visitForLoop(ForLoopTree t, Integer d) { ++info.complexity; return super.visitForLoop(t, d); }
            @Override public Void visitEnhancedForLoop(EnhancedForLoopTree t, Integer d) { ++info.complexity; return super.visitEnhancedForLoop(t, d); }
            @Override public Void visitWhileLoop(WhileLoopTree t, Integer d) { ++info.complexity; return super.visitWhileLoop(t, d); }
            @Override public Void visitDoWhileLoop(DoWhileLoopTree t, Integer d) { ++info.complexity; return super.visitDoWhileLoop(t, d); }
            @Override public Void visitCatch(CatchTree t, Integer d) { ++info.complexity; return super.visitCatch(t, d); }
            @Override public Void visitConditionalExpression(ConditionalExpressionTree t, Integer d) { ++info.complexity; return super.visitConditionalExpression(t, d); }
            @Override public Void visitCase(CaseTree t, Integer d) {
                if (!t.getExpressions().isEmpty()) ++info.complexity;  // "default" adds no path
                return super.visitCase(t, d);
            }
            @Override public Void visitBinary(BinaryTree t, Integer d) {
                if (t.getKind() == Tree.Kind.CONDITIONAL_AND || t.getKind() == Tree.Kind.CONDITIONAL_OR) ++info.complexity;
                return super.visitBinary(t, d);
            }
        }.scan(new TreePath(path, method.getBody()), 0);
        return info;
    }

    // Halstead counts, type uses and field readers over the whole source.
    private final class Scanner extends TreePathScanner<Void, Void> {
        private final Source source;
        Scanner(Source source) { this.source = source; }

        private void operator(String key) { source.operators.merge(key, 1, Integer::sum); }
        private void operand(String key) { source.operands.merge(key, 1, Integer::sum); }

        @Override public Void visitBinary(BinaryTree t, Void v) { operator(t.getKind().name()); return super.visitBinary(t, v); }
        @Override public Void visitUnary(UnaryTree t, Void v) { operator(t.getKind().name()); return super.visitUnary(t, v); }
        @Override public Void visitAssignment(AssignmentTree t, Void v) { operator("="); return super.visitAssignment(t, v); }
        @Override public Void visitCompoundAssignment(CompoundAssignmentTree t, Void v) { operator(t.getKind().name()); return super.visitCompoundAssignment(t, v); }
        @Override public Void visitConditionalExpression(ConditionalExpressionTree t, Void v) { operator("?:"); return super.visitConditionalExpression(t, v); }
        @Override public Void visitInstanceOf(InstanceOfTree t, Void v) { operator("instanceof"); return super.visitInstanceOf(t, v); }
        @Override public Void visitLiteral(LiteralTree t, Void v) { operand(String.valueOf(t.getValue())); return null; }

        @Override public Void visitMethodInvocation(MethodInvocationTree t, Void v) {
            operator("()");
            return super.visitMethodInvocation(t, v);
        }
        @Override public Void visitNewClass(NewClassTree t, Void v) {
            operator("new");
            use(trees.getElement(getCurrentPath()));
            return super.visitNewClass(t, v);
        }
        @Override public Void visitIdentifier(IdentifierTree t, Void v) {
            operand(t.getName().toString());
            noteUse();
            return null;
        }
        @Override public Void visitMemberSelect(MemberSelectTree t, Void v) {
            operand(t.getIdentifier().toString());
            noteUse();
            return super.visitMemberSelect(t, v);
        }

        private void noteUse() {
            Element element = trees.getElement(getCurrentPath());
            use(element);
            if (element != null && element.getKind() == ElementKind.FIELD) noteFieldRead(element);
        }

        private void noteFieldRead(Element field) {
            Element member = enclosingMember();
            for (TypeInfo type : source.types) {
                Set<Element> readers = type.fieldReaders.get(field);
                if (readers != null && member != null) readers.add(member);
            }
        }

        private Element enclosingMember() {
            for (TreePath p = getCurrentPath(); p != null; p = p.getParentPath())
                if (p.getLeaf() instanceof MethodTree) return trees.getElement(p);
            return null;
        }

        private void use(Element element) {
            TypeElement used = topLevelOf(element);
            TypeElement user = topLevelOf(enclosingType());
            if (used == null || user == null || used.equals(user)) return;
            source.uses.computeIfAbsent(user, k -> new HashSet<>()).add(used);
        }

        private Element enclosingType() {
            for (TreePath p = getCurrentPath(); p != null; p = p.getParentPath())
                if (p.getLeaf() instanceof ClassTree) return trees.getElement(p);
            return null;
        }
    }

    private static TypeElement topLevelOf(Element element) {
        Element current = element;
        while (current != null && !(current instanceof TypeElement te && te.getNestingKind() == NestingKind.TOP_LEVEL))
            current = current.getEnclosingElement();
        return (TypeElement) current;
    }

    // Code and comment lines from the text: a small scanner that knows
    // comments, string and character literals and text blocks.
    private static void countLines(Source source, CharSequence text) {
        boolean inBlock = false, inLine = false, lineHasCode = false, lineHasComment = false;
        char quote = 0;
        boolean textBlock = false;
        int length = text.length();
        for (int i = 0; i < length; ++i) {
            char c = text.charAt(i);
            char next = i + 1 < length ? text.charAt(i + 1) : 0;
            if (c == '\n') {
                if (lineHasCode) ++source.codeLines;
                if (lineHasComment) ++source.commentLines;
                lineHasCode = lineHasComment = false;
                inLine = false;
                if (inBlock) lineHasComment = true;
                continue;
            }
            if (inLine) continue;
            if (inBlock) {
                lineHasComment |= !Character.isWhitespace(c);
                if (c == '*' && next == '/') { inBlock = false; ++i; }
                continue;
            }
            if (quote != 0) {
                lineHasCode = true;
                if (c == '\\') ++i;
                else if (textBlock && c == '"' && next == '"' && i + 2 < length && text.charAt(i + 2) == '"') { quote = 0; i += 2; }
                else if (!textBlock && c == quote) quote = 0;
                continue;
            }
            if (c == '/' && next == '/') { inLine = true; lineHasComment = true; ++source.comments; ++i; continue; }
            if (c == '/' && next == '*') { inBlock = true; lineHasComment = true; ++source.comments; ++i; continue; }
            if (c == '"' || c == '\'') {
                textBlock = c == '"' && next == '"' && i + 2 < length && text.charAt(i + 2) == '"';
                quote = c;
                if (textBlock) i += 2;
            }
            if (!Character.isWhitespace(c)) lineHasCode = true;
        }
        if (lineHasCode) ++source.codeLines;
        if (lineHasComment) ++source.commentLines;
    }

    void write(XMLStreamWriter out) throws XMLStreamException {
        Map<TypeElement, Integer> subclasses = countSubclasses();
        out.writeStartDocument("UTF-8", "1.0");
        out.writeStartElement("metric-result-set");
        Map<String, List<Source>> byPackage = new LinkedHashMap<>();
        for (Source source : sources) {
            writeScope(out, source.name, sourceMetrics(source, subclasses));
            byPackage.computeIfAbsent(source.packageName, k -> new ArrayList<>()).add(source);
        }
        for (Map.Entry<String, List<Source>> pkg : byPackage.entrySet())
            writeScope(out, pkg.getKey(), packageMetrics(pkg.getKey(), pkg.getValue()));
        out.writeEndElement();
        out.writeEndDocument();
    }

    private Map<TypeElement, Integer> countSubclasses() {
        Map<TypeElement, Integer> count = new HashMap<>();
        for (Source source : sources)
            for (TypeInfo type : source.types)
                if (type.element.getSuperclass() instanceof DeclaredType parent
                        && parent.asElement() instanceof TypeElement parentElement)
                    count.merge(parentElement, 1, Integer::sum);
        return count;
    }

    private int inheritanceDepth(TypeElement type) {
        int depth = 0;
        for (TypeMirror parent = type.getSuperclass(); parent.getKind() == TypeKind.DECLARED;
             parent = ((TypeElement) ((DeclaredType) parent).asElement()).getSuperclass())
            ++depth;
        return Math.max(depth, 1);
    }

    // Henderson-Sellers' lack of cohesion: 0 when the methods share every field.
    private static double lackOfCohesion(TypeInfo type) {
        int methods = type.methods + type.constructors;
        if (methods <= 1 || type.fieldReaders.isEmpty()) return 0;
        double averageReaders = type.fieldReaders.values().stream().mapToInt(Set::size).average().orElse(0);
        return Math.max(0, (averageReaders - methods) / (1.0 - methods));
    }

    private Map<String, String> sourceMetrics(Source source, Map<TypeElement, Integer> subclasses) {
        Map<String, String> m = new LinkedHashMap<>();
        int typeCount = Math.max(source.types.size(), 1), memberCount = Math.max(source.members.size(), 1);
        int complexity = source.members.stream().mapToInt(x -> x.complexity).sum();
        m.put("Average Number of Parameters Per Method", decimal(source.members.stream().mapToInt(x -> x.parameters).sum() / (double) memberCount));
        m.put("Average McCabe Cyclomatic Complexity Per Method", decimal(complexity / (double) memberCount));
        int lines = source.codeLines + source.commentLines;
        m.put("CommentsRatio", decimal(lines == 0 ? 0 : 100.0 * source.commentLines / lines) + "%");
        m.put("Average Nested Block Depth Per Method", decimal(source.members.stream().mapToInt(x -> x.maxDepth).sum() / (double) memberCount));
        m.put("Average Depth of Inheritance Tree Per Type", decimal(source.types.stream().mapToInt(t -> inheritanceDepth(t.element)).sum() / (double) typeCount));
        m.put("Number of Subclasses", decimal(source.types.stream().mapToInt(t -> subclasses.getOrDefault(t.element, 0)).sum() / (double) typeCount));
        m.put("Average Specialization Index Per Type", decimal(source.types.stream()
                .mapToDouble(t -> t.methods == 0 ? 0 : (double) t.overridden * inheritanceDepth(t.element) / t.methods).sum() / typeCount));
        m.put("Average Lack of Cohesion Per Type", decimal(source.types.stream().mapToDouble(Metrics::lackOfCohesion).sum() / typeCount));
        m.put("Weighted methods per Class", Integer.toString(complexity));
        m.put("Number of Constructors", sum(source, t -> t.constructors));
        m.put("Lines of Code", Integer.toString(source.codeLines));
        m.put("Number of Comments", Integer.toString(source.comments));
        m.put("Number of Attributes", sum(source, t -> t.fields));
        m.put("Number of Methods", sum(source, t -> t.methods));
        putHalstead(m, source);
        m.put("Number of Static Methods", sum(source, t -> t.staticMethods));
        m.put("Number of Overridden Methods", sum(source, t -> t.overridden));
        m.put("Number of Static Attributes", sum(source, t -> t.staticFields));
        m.put("Number of Interfaces", Integer.toString(source.interfaces));
        return m;
    }

    private static String sum(Source source, java.util.function.ToIntFunction<TypeInfo> figure) {
        return Integer.toString(source.types.stream().mapToInt(figure).sum());
    }

    private static void putHalstead(Map<String, String> m, Source source) {
        int distinctOperators = source.operators.size(), distinctOperands = source.operands.size();
        int totalOperators = source.operators.values().stream().mapToInt(Integer::intValue).sum();
        int totalOperands = source.operands.values().stream().mapToInt(Integer::intValue).sum();
        int length = totalOperators + totalOperands, vocabulary = distinctOperators + distinctOperands;
        double volume = vocabulary == 0 ? 0 : length * (Math.log(vocabulary) / Math.log(2));
        double difficulty = distinctOperands == 0 ? 0 : distinctOperators / 2.0 * totalOperands / distinctOperands;
        m.put("Difficulty", decimal(difficulty));
        m.put("Effort", decimal(difficulty * volume));
        m.put("Number Of Operands", Integer.toString(totalOperands));
        m.put("Number Of Operators", Integer.toString(totalOperators));
        m.put("Number Of Unique Operands", Integer.toString(distinctOperands));
        m.put("Number Of Unique Operators", Integer.toString(distinctOperators));
        m.put("Program Length", Integer.toString(length));
        m.put("Program Vocabulary", Integer.toString(vocabulary));
        m.put("Program Volume", decimal(volume));
    }

    // Coupling counts top-level types among the sources of the run.
    private Map<String, String> packageMetrics(String packageName, List<Source> members) {
        int typeCount = 0, abstractCount = 0;
        for (Source source : members)
            for (TypeInfo type : source.types) {
                ++typeCount;
                if (type.isAbstract) ++abstractCount;
            }
        Set<TypeElement> efferent = new HashSet<>(), afferent = new HashSet<>();
        for (Source source : sources)
            for (Map.Entry<TypeElement, Set<TypeElement>> use : source.uses.entrySet()) {
                boolean userInside = packageName.equals(packageOfType.get(use.getKey()));
                for (TypeElement used : use.getValue()) {
                    String usedPackage = packageOfType.get(used);
                    if (usedPackage == null) continue;  // outside the run: a library
                    boolean usedInside = packageName.equals(usedPackage);
                    if (userInside && !usedInside) efferent.add(use.getKey());
                    if (!userInside && usedInside) afferent.add(use.getKey());
                }
            }
        double abstractness = typeCount == 0 ? 0 : (double) abstractCount / typeCount;
        int ca = afferent.size(), ce = efferent.size();
        double instability = ca + ce == 0 ? 0 : (double) ce / (ca + ce);
        Map<String, String> m = new LinkedHashMap<>();
        m.put("Abstractness", decimal(abstractness));
        m.put("Normalized Distance", decimal(Math.abs(abstractness + instability - 1)));
        m.put("Afferent Coupling", Integer.toString(ca));
        m.put("Efferent Coupling", Integer.toString(ce));
        m.put("Instability", decimal(instability));
        return m;
    }

    private static void writeScope(XMLStreamWriter out, String scope, Map<String, String> metrics) throws XMLStreamException {
        out.writeStartElement("metric-result-scope");
        out.writeAttribute("scope", scope);
        for (Map.Entry<String, String> metric : metrics.entrySet()) {
            out.writeEmptyElement("metric-result");
            out.writeAttribute("name", metric.getKey());
            out.writeAttribute("value", metric.getValue());
        }
        out.writeEndElement();
    }

    private static String decimal(double value) { return String.format(Locale.ROOT, "%.2f", value); }
}
