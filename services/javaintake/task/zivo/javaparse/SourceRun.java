package zivo.javaparse;

import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.Trees;

import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.SortedSet;
import java.util.TreeSet;
import java.util.stream.Collectors;

import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;
import javax.xml.stream.XMLOutputFactory;
import javax.xml.stream.XMLStreamException;
import javax.xml.stream.XMLStreamWriter;

/** One run over a batch of sources: parse, check, write the result files. */
final class SourceRun {
    private final Map<String, SourceNames.Located> sources;
    private final List<File> sourceFolders;
    private final List<File> libraries;

    SourceRun(Map<String, SourceNames.Located> sources, List<File> sourceFolders, List<File> libraries) {
        this.sources = sources;
        this.sourceFolders = sourceFolders;
        this.libraries = libraries;
    }

    /** crossReferenceFolder may be null: then no cross-reference tables are written. */
    void run(File treeFolder, File metricsFile, File crossReferenceFolder) throws IOException, XMLStreamException {
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        if (compiler == null) throw new IOException("this Java runtime has no compiler (a JDK is needed)");
        Files.createDirectories(treeFolder.toPath());
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        try (StandardJavaFileManager files =
                     compiler.getStandardFileManager(diagnostics, Locale.ENGLISH, StandardCharsets.UTF_8)) {
            Map<String, String> nameOfPath = new HashMap<>();
            List<File> found = new ArrayList<>();
            for (Map.Entry<String, SourceNames.Located> source : sources.entrySet()) {
                if (source.getValue() == null) {
                    writeMissing(treeFolder, source.getKey());
                    continue;
                }
                found.add(source.getValue().file());
                nameOfPath.put(key(source.getValue().file().toURI().getPath()), source.getKey());
            }
            JavacTask task = (JavacTask) compiler.getTask(null, files, diagnostics, options(), null,
                                                          files.getJavaFileObjectsFromFiles(found));
            List<CompilationUnitTree> units = new ArrayList<>();
            task.parse().forEach(units::add);
            task.analyze();
            Trees trees = Trees.instance(task);
            Map<String, List<Diagnostic<? extends JavaFileObject>>> problems = errorsBySource(diagnostics);
            Metrics metrics = new Metrics(trees, task.getElements(), task.getTypes());
            for (CompilationUnitTree unit : units) {
                String path = key(unit.getSourceFile().toUri().getPath());
                String name = nameOfPath.get(path);
                if (name == null) continue;
                String packageName = packageOf(name);
                List<Diagnostic<? extends JavaFileObject>> own = problems.getOrDefault(path, List.of());
                SortedSet<Long> callRows = new TreeSet<>();
                writeAtomically(new File(treeFolder, name + ".xml"),
                                out -> new TreeWriter(trees, task.getElements(), task.getTypes(), unit, out, callRows)
                                               .writeUnit(name, own));
                if (crossReferenceFolder != null) CrossReferenceTable.write(crossReferenceFolder, name, callRows);
                metrics.measure(name, packageName, unit);
            }
            writeAtomically(metricsFile, metrics::write);
        }
    }

    private String packageOf(String name) {
        SourceNames.Located located = sources.get(name);
        return located == null || located.packageName().isEmpty() ? "unreferenced" : located.packageName();
    }

    private List<String> options() {
        List<String> options = new ArrayList<>(List.of("-proc:none", "-Xlint:none", "-implicit:none", "-Xmaxerrs", "10000"));
        List<File> classPath = new ArrayList<>(libraries);
        classPath.addAll(sourceFolders);
        if (!classPath.isEmpty()) options.addAll(List.of("-classpath", joinPaths(classPath)));
        if (!sourceFolders.isEmpty()) options.addAll(List.of("-sourcepath", joinPaths(sourceFolders)));
        return options;
    }

    private static String joinPaths(List<File> files) {
        return files.stream().map(File::getPath).collect(Collectors.joining(File.pathSeparator));
    }

    private static String key(String path) { return new File(path).getAbsoluteFile().toPath().normalize().toString(); }

    private static Map<String, List<Diagnostic<? extends JavaFileObject>>> errorsBySource(
            DiagnosticCollector<JavaFileObject> diagnostics) {
        Map<String, List<Diagnostic<? extends JavaFileObject>>> bySource = new LinkedHashMap<>();
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
            if (d.getKind() != Diagnostic.Kind.ERROR || d.getSource() == null) continue;
            bySource.computeIfAbsent(key(d.getSource().toUri().getPath()), k -> new ArrayList<>()).add(d);
        }
        return bySource;
    }

    // A listed source that is not there still gets its tree file, with the
    // reason as its one problem, so the verifier can tell the user.
    private static void writeMissing(File treeFolder, String name) throws IOException, XMLStreamException {
        if (name == null || name.isEmpty() || name.contains("/") || name.contains("\\")) return;  // never outside the folder
        writeAtomically(new File(treeFolder, name + ".xml"), out -> {
            out.writeStartDocument("UTF-8", "1.0");
            out.writeStartElement("unit");
            out.writeAttribute("name", name);
            out.writeEmptyElement("problem");
            out.writeAttribute("message", "The source file " + name + " cannot be found");
            out.writeAttribute("fromRow", "0");
            out.writeAttribute("fromCol", "0");
            out.writeEndElement();
            out.writeEndDocument();
        });
    }

    interface XmlBody {
        void write(XMLStreamWriter out) throws XMLStreamException;
    }

    // Written beside and moved in place, so a reader never sees half a file.
    static void writeAtomically(File target, XmlBody body) throws IOException, XMLStreamException {
        File partial = new File(target.getPath() + ".part");
        try (OutputStream stream = Files.newOutputStream(partial.toPath())) {
            XMLStreamWriter out = XMLOutputFactory.newFactory().createXMLStreamWriter(stream, "UTF-8");
            body.write(out);
            out.close();
        }
        Files.move(partial.toPath(), target.toPath(), StandardCopyOption.REPLACE_EXISTING);
    }
}
