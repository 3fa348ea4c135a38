"""Prints, as JSON, what openpyxl (Debian's python3-openpyxl) reads from a
checked workbook: the sheet names, and for each sheet its frozen pane, its
filter and every row's cells as [value, openpyxl's type, fill colour]."""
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
            cells.append([value, c.data_type, fill])
        rows.append(cells)
    result[ws.title] = {"freeze": ws.freeze_panes, "filter": ws.auto_filter.ref, "rows": rows}
json.dump(result, sys.stdout, ensure_ascii=False)
