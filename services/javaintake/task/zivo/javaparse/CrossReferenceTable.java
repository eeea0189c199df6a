package zivo.javaparse;

import java.io.File;
import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.SortedSet;

/**
 * The cross-reference table of one source (NAME.cw.ctb): one line "LINE ID"
 * per source line that holds a call or creation, in line order. The id is
 * the record's number in eight hexadecimal digits, so every call line of a
 * source has an id of its own and a decision found at that line carries it.
 */
final class CrossReferenceTable {
    // The verifier reads line numbers as 16-bit integers; a line beyond that
    // would fail the whole source, so such lines get no record.
    private static final long LAST_LINE = Short.MAX_VALUE;

    private CrossReferenceTable() {}

    static void write(File folder, String sourceName, SortedSet<Long> callRows) throws IOException {
        if (sourceName.contains("/") || sourceName.contains("\\")) return;  // never outside the folder
        Files.createDirectories(folder.toPath());
        File target = new File(folder, sourceName + ".cw.ctb");
        File partial = new File(target.getPath() + ".part");
        try (Writer out = Files.newBufferedWriter(partial.toPath(), StandardCharsets.US_ASCII)) {
            int id = 0;
            for (long row : callRows) {
                if (row < 1 || row > LAST_LINE) continue;
                out.write(row + " " + String.format("%08X", ++id) + "\n");
            }
        }
        Files.move(partial.toPath(), target.toPath(), StandardCopyOption.REPLACE_EXISTING);
    }
}
