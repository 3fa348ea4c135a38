#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints what a test checks, as JSON:
per sheet its name, frozen pane, autofilter range, the widths set for
columns (by letter) and every non-empty cell with its value, openpyxl's
data type, number format and fill colour."""

import datetime
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
sheets = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and c.fill.fill_type is None:
                continue
            value = c.value
            if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
                value = value.isoformat()
            cells[c.coordinate] = {
                "value": value,
                "type": c.data_type,
                "format": c.number_format,
                "fill": c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None,
            }
    sheets.append({
        "name": ws.title,
        "freeze": ws.freeze_panes,
        "autofilter": ws.auto_filter.ref,
        "widths": {letter: d.width for letter, d in ws.column_dimensions.items() if d.customWidth},
        "cells": cells,
    })
json.dump(sheets, sys.stdout, ensure_ascii=False)
