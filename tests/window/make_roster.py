"""Writes the roster the list-drop test drops as a workbook, with openpyxl
(Debian's python3-openpyxl): a header and the test's numbers as text.

Made at build time, not by the test, so that the test process (which runs
threads) never forks a helper."""
import sys

import openpyxl

NUMBERS = [
    "11010519491231002X",
    "110105491231002",
    "110105194912310021",
    "123456198001010017",  # a county code no table has
    "1101051949123",
    "830000197608150047",
    "A123456(3)",
]

wb = openpyxl.Workbook()
ws = wb.active
ws.append(["姓名", "身份证号码"])
for i, number in enumerate(NUMBERS, start=1):
    ws.append([f"某{i}", number])
wb.save(sys.argv[1])
