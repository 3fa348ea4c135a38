// Opens an Access file with Jackcess, which finds tables through the
// "Tables" container of the system catalog as Access does, opens every
// system table, and prints each user table: "table NAME", then one line a
// row with each cell as "-" (NULL) or "+" and its text, tab-separated (tab,
// newline and backslash escaped). Exit status 1, with the reason on stderr,
// when Jackcess refuses the file.
//
// With "--edit TABLE" before the file, that table is first edited the way a
// user makes a file grow in Access, and the file closed: its first row gets
// up to 120 more characters in its widest text column ("长", as many as the
// column takes), its second row is deleted, and 300 rows are added, row i
// holding "新增" and i in the widest column and 900000 + i, cut to the
// column's length, in every other text column.
import com.healthmarketscience.jackcess.Column;
import com.healthmarketscience.jackcess.DataType;
import com.healthmarketscience.jackcess.Database;
import com.healthmarketscience.jackcess.DatabaseBuilder;
import com.healthmarketscience.jackcess.Row;
import com.healthmarketscience.jackcess.Table;

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

public final class ReadWithJackcess {
    private static final int LONGER_BY = 120;
    private static final int ADDED_ROWS = 300;

    private static String cell(Object value) {
        if (value == null)
            return "-";
        return "+" + value.toString().replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n");
    }

    private static void edit(Table table) throws IOException {
        Column widest = null;
        for (Column column : table.getColumns()) {
            if (column.getType() == DataType.TEXT
                    && (widest == null || column.getLengthInUnits() > widest.getLengthInUnits()))
                widest = column;
        }
        if (widest == null)
            throw new IOException("table " + table.getName() + " has no text column");
        List<Row> rows = new ArrayList<>();
        for (Row row : table)
            rows.add(row);
        if (!rows.isEmpty()) {
            Row first = rows.get(0);
            Object old = first.get(widest.getName());
            String text = old == null ? "" : old.toString();
            int room = Math.max(0, Math.min(LONGER_BY, widest.getLengthInUnits() - text.length()));
            first.put(widest.getName(), text + "长".repeat(room));
            table.updateRow(first);
        }
        if (rows.size() > 1)
            table.deleteRow(rows.get(1));
        List<Object[]> added = new ArrayList<>();
        for (int i = 0; i < ADDED_ROWS; ++i) {
            List<Object> values = new ArrayList<>();
            for (Column column : table.getColumns()) {
                String number = String.valueOf(900000 + i);
                if (column == widest)
                    values.add("新增" + i);
                else if (column.getType() == DataType.TEXT)
                    values.add(number.substring(0, Math.min(number.length(), column.getLengthInUnits())));
                else
                    values.add(null);
            }
            added.add(values.toArray());
        }
        table.addRows(added);
    }

    public static void main(String[] args) {
        PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
        File file = new File(args[args.length - 1]);
        try {
            if (args.length == 3 && args[0].equals("--edit")) {
                try (Database db = new DatabaseBuilder(file).open()) {
                    edit(db.getTable(args[1]));
                }
            }
            try (Database db = new DatabaseBuilder(file).setReadOnly(true).open()) {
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
            }
        } catch (Throwable e) {
            // Errors too: a strict implementation's StackOverflowError on a
            // free-page map it cannot move is the failure looked for.
            e.printStackTrace();
            System.exit(1);
        }
        out.flush();
    }
}
