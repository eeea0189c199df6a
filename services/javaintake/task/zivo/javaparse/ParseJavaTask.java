package zivo.javaparse;

import java.io.File;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import org.apache.tools.ant.BuildException;
import org.apache.tools.ant.Task;
import org.apache.tools.ant.types.Path;

/**
 * The ant task "kelmora.parseJava": parses and checks the listed Java sources
 * and writes one parse-tree file per source into the parsedTreeFile folder
 * and the metrics of all sources and their packages into metricsFile; with
 * crossReferenceFolder set, also each source's cross-reference table there.
 *
 * A "fileList" with "file" children names the sources by their qualified
 * file names (com.acme.Foo.java) under a source root; a "fileList" without
 * children adds a folder of further sources that calls may resolve against;
 * "classpath" lists the libraries.
 */
public class ParseJavaTask extends Task {
    private File metricsFile;
    private File treeFolder;
    private File crossReferenceFolder;
    private final List<FileList> fileLists = new ArrayList<>();
    private final List<Path> classPaths = new ArrayList<>();

    public void setMetricsFile(File file) { metricsFile = file; }
    public void setParsedTreeFile(File folder) { treeFolder = folder; }
    public void setCrossReferenceFolder(File folder) { crossReferenceFolder = folder; }

    public FileList createFileList() {
        FileList list = new FileList();
        fileLists.add(list);
        return list;
    }

    public Path createClasspath() {
        Path path = new Path(getProject());
        classPaths.add(path);
        return path;
    }

    @Override
    public void execute() {
        if (metricsFile == null || treeFolder == null)
            throw new BuildException("kelmora.parseJava needs metricsFile and parsedTreeFile");
        Map<String, SourceNames.Located> sources = new LinkedHashMap<>();
        List<File> sourceFolders = new ArrayList<>();
        for (FileList list : fileLists) {
            if (list.dir == null) throw new BuildException("fileList without dir");
            if (list.names.isEmpty()) {
                if (list.dir.isDirectory()) sourceFolders.add(list.dir);
                continue;
            }
            sourceFolders.add(list.dir);
            for (FileName name : list.names) sources.put(name.name, SourceNames.locate(list.dir, name.name));
        }
        List<File> libraries = new ArrayList<>();
        for (Path path : classPaths)
            for (String entry : path.list()) {
                File file = new File(entry);
                if (file.exists()) libraries.add(file);  // a JRE of old keeps rt.jar; newer ones have modules
            }
        try {
            new SourceRun(sources, sourceFolders, libraries).run(treeFolder, metricsFile, crossReferenceFolder);
        } catch (Exception e) {
            throw new BuildException("Java parse failed: " + e.getMessage(), e);
        }
    }

    /** A nested fileList: a folder and the sources in it. */
    public static class FileList {
        File dir;
        final List<FileName> names = new ArrayList<>();
        public void setDir(File folder) { dir = folder; }
        public FileName createFile() {
            FileName name = new FileName();
            names.add(name);
            return name;
        }
    }

    /** A nested file: a source's qualified file name. */
    public static class FileName {
        String name;
        public void setName(String value) { name = value; }
    }
}
