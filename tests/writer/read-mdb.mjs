// Prints what mdb-reader, a reader independent of libmdb, finds in an
// Access database: user tables in catalog order with their columns and
// rows (NULL as null), and the header's sort order, as JSON.
import MDBReader from "mdb-reader";
import { readFileSync } from "node:fs";

const [file] = process.argv.slice(2);
if (!file) {
  process.stderr.write("usage: node read-mdb.mjs FILE.mdb\n");
  process.exit(2);
}
const reader = new MDBReader(readFileSync(file));
const names = reader.getTableNames();
const tables = {};
for (const name of names) {
  const table = reader.getTable(name);
  const columns = table.getColumnNames();
  const rows = table.getData().map((row) => columns.map((c) => row[c]));
  tables[name] = { columns, rowCount: table.rowCount, rows };
}
process.stdout.write(
  JSON.stringify({ names, sortOrder: reader.getDefaultSortOrder(), tables }),
);
