package zivo.javaparse;

import java.io.File;
import java.util.Arrays;

/** Maps qualified file names (com.acme.Foo.java) onto the package folders. */
final class SourceNames {
    private SourceNames() {}

    /** A source found: its file and the package its folder stands for. */
    record Located(File file, String packageName) {}

    /**
     * The source of a qualified name under root: the package is the longest
     * run of leading segments whose folder holds the rest as a file (a file
     * name may itself hold dots). Null when none does, or when the name
     * would lead outside the root.
     */
    static Located locate(File root, String qualifiedName) {
        if (qualifiedName == null || qualifiedName.isEmpty() || qualifiedName.contains("/")
                || qualifiedName.contains("\\"))
            return null;
        String[] segments = qualifiedName.split("\\.", -1);
        for (int packageLength = segments.length - 2; packageLength >= 0; --packageLength) {
            String[] packageSegments = Arrays.copyOfRange(segments, 0, packageLength);
            if (Arrays.stream(packageSegments).anyMatch(s -> s.isEmpty() || s.equals("..")))
                continue;
            File folder = root;
            for (String segment : packageSegments) folder = new File(folder, segment);
            File file = new File(folder, String.join(".", Arrays.copyOfRange(segments, packageLength, segments.length)));
            if (file.isFile()) return new Located(file, String.join(".", packageSegments));
        }
        return null;
    }
}
