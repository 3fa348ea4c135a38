"""Prints, as JSON, what openpyxl (Debian's python3-openpyxl) reads from a
checked workbook: the sheet names, and for each sheet its frozen pane, its
filter, the widths set for columns (by letter) and every row's cells as
[value, openpyxl's type, fill colour, number format]."""
import datetime
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
result = {"sheets": wb.sheetnames}
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            value = c.value
            if isinstance(value, (datetime.date, datetime.datetime)):
                value = value.strftime("%Y-%m-%d")
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type else None
            cells.append([value, c.data_type, fill, c.number_format])
        rows.append(cells)
    widths = {letter: d.width for letter, d in ws.column_dimensions.items() if d.customWidth}
    result[ws.title] = {"freeze": ws.freeze_panes, "filter": ws.auto_filter.ref, "widths": widths, "rows": rows}
json.dump(result, sys.stdout, ensure_ascii=False)
