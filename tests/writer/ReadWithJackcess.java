// Opens an Access file with Jackcess, which finds tables through the
// "Tables" container of the system catalog as Access does, opens every
// system table, and prints each user table: "table NAME", then one line a
// row with each cell as "-" (NULL) or "+" and its text, tab-separated (tab,
// newline and backslash escaped). Exit status 1, with the reason on stderr,
// when Jackcess refuses the file.
import com.healthmarketscience.jackcess.Column;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.Row;
import com.healthmarketscience.jackcess.Table;

import java.io.File;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

public final class ReadWithJackcess {
    private static String cell(Object value) {
        if (value == null)
            return "-";
        return "+" + value.toString().replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n");
    }

    public static void main(String[] args) {
        PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
        try (Database db = new DatabaseBuilder(new File(args[0])).setReadOnly(true).open()) {
            for (String name : db.getSystemTableNames())
                db.getSystemTable(name).getRowCount();
            db.getDatabaseProperties();
            for (String name : db.getTableNames()) {
                Table table = db.getTable(name);
                out.println("table " + name);
                for (Row row : table) {
                    StringBuilder line = new StringBuilder();
                    for (Column column : table.getColumns()) {
                        if (line.length() > 0)
                            line.append('\t');
                        line.append(cell(row.get(column.getName())));
                    }
                    out.println(line);
                }
            }
        } catch (Exception e) {
            e.printStackTrace();
            System.exit(1);
        }
        out.flush();
    }
}
