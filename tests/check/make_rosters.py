"""Writes the rosters the workbook tests of quvexa-check read, with openpyxl
(Debian's python3-openpyxl), into the directory given:

  roster.xlsx   a notes sheet, then 名单: numbers as text, as 18- and
                15-digit numbers, dates, booleans, a missing cell, a cell
                with a line break, a gap of one empty row;
  repeats.xlsx  one person three times below empty rows, with sex and
                birth-date columns (dates as date cells) that disagree;
  wide.xlsx     a row wider than the header among rows that are not, and a
                row with an empty text cell past the header;
  two-lists.xlsx  an old list of three numbers, then a new one of four:
                the new one is taken, the old one named as a close second;
  notes.docx    a zip that is no workbook (a minimal Word package).
"""
import datetime
import sys
import zipfile

import openpyxl

out = sys.argv[1]

wb = openpyxl.Workbook()
wb.active.title = "说明"
wb.active["A1"] = "请勿改动表头"
ws = wb.create_sheet("名单")
ws.append(["姓名", "身份证号", "出生日期", "在职"])
ws.append(["张三", "11010519491231002X", datetime.date(1949, 12, 31), True])   # row 2
ws.append(["李四", 110105194912310021, datetime.date(1949, 12, 31), False])    # row 3
ws.append(["王五", 110105491231002, None, True])                              # row 4
ws.append(["赵六", "11010519491231002x", "备注,含逗号", None])                  # row 5
ws["A7"] = "孙七"                                                             # row 6 left empty
ws["B7"] = "110105194912310020"
ws.append(["周八", "1101051949\n1231002X", 3.5, 1])                           # row 8
ws.append(["吴九"])                                                           # row 9: no number
wb.save(f"{out}/roster.xlsx")

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "名单"
ws.append(["姓名", "身份证号", "性别", "出生日期"])
ws["A4"] = "甲"                                                                # rows 2 and 3 left empty
ws["B4"] = "11010519491231002X"
ws["C4"] = "女"
ws["D4"] = datetime.date(1949, 12, 31)
ws.append(["乙", "110105491231002", "女", datetime.date(1949, 12, 30)])         # row 5
ws["A7"] = "丙"                                                                # row 6 left empty
ws["B7"] = "11010519491231002X"
ws["C7"] = "男"
ws["D7"] = datetime.date(1949, 12, 31)
ws.append(["丁", "110105194912310021", "女", datetime.date(2000, 1, 1)])        # row 8
wb.save(f"{out}/repeats.xlsx")

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "名单"
ws.append(["姓名", "身份证号"])
ws.append(["甲", "11010519491231002X"])                                        # row 2
ws.append(["乙", "11010519491231002X", "多", None, "余"])                       # row 3: wider than the header
ws.append(["丙", "11010519491231002X", ""])                                    # row 4: an empty cell past it
ws.append(["丁", "11010519491231002X"])                                        # row 5
wb.save(f"{out}/wide.xlsx")

wb = openpyxl.Workbook()
wb.active.title = "旧名单"
wb.active.append(["身份证号"])
for _ in range(3):
    wb.active.append(["11010519491231002X"])
ws = wb.create_sheet("新名单")
ws.append(["身份证号"])
for _ in range(4):
    ws.append(["11010519491231002X"])
wb.save(f"{out}/two-lists.xlsx")

with zipfile.ZipFile(f"{out}/notes.docx", "w") as z:
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Override PartName="/word/document.xml" ContentType="application/'
               'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr("word/document.xml", "<w:document/>")
