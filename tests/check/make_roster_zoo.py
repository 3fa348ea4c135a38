"""Writes, into the directory given, rosters laid out as clerks lay them out,
with openpyxl (Debian's python3-openpyxl) and by hand, and labels.json: for
each file quvexa-check is to read, every row of the roster as it reads
(cells as text from column A, trailing empty cells left out; a CSV line's
fields as they are) and the verdict each data row must get, computed here
from the number the row was given.

  title.xlsx         a merged title row above the header (row 2);
  unit-date.xlsx     a title row and a unit and date row, the header on row 3;
  two-row-header.xlsx
                     a group row (基本信息, 联系方式 merged over their columns,
                     序号 merged down) above the names row;
  notes-first.xlsx   a sheet 说明 with one example number, the roster second;
  hidden-first.xlsx  a hidden old list with more numbers, the roster second;
  formulas.xlsx      the number column built by formulas; the test has
                     LibreOffice save it as formulas.xls (labelled so), whose
                     cached results are what is read;
  wide-rows.xlsx     data rows with a cell beyond the last heading;
  export-html.xls    a web system's export: an HTML table in GBK, a title
                     row across it, a unit spanning the rows of its people;
  roster-2003.xml    an Excel 2003 XML workbook: a merged title row, a row
                     left out (ss:Index);
  titles.csv         two title lines above the header line;
  late-gbk.csv       70 KB of ASCII rows, then rows with Chinese names in GBK;
  quoted.csv         one column, every value quoted.

The numbers: 18 characters with the ISO 7064 MOD 11-2 check character over
counties of the bundled table and real birth dates (有效); the same with
another check character (校验码错误); one character short or one too many
(位数错误); nothing (空白).
"""

import datetime
import json
import os
import random
import sys

import openpyxl

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

VERDICTS = {"valid": "有效", "check": "校验码错误", "length": "位数错误", "blank": "空白"}
COUNTIES = ["110105", "310104", "440305"]
CHECK_CHARACTERS = "0123456789X"
SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华"


def check_character(body):
    """The MOD 11-2 check character of 17 digits."""
    total = sum(int(d) * pow(2, 17 - i, 11) for i, d in enumerate(body))
    return CHECK_CHARACTERS[(12 - total % 11) % 11]


class Numbers:
    """Numbers of each kind, different every time, with their verdict word."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def valid(self):
        born = datetime.date(1950, 1, 1) + datetime.timedelta(days=self.rng.randrange(20000))
        body = "%s%s%03d" % (self.rng.choice(COUNTIES), born.strftime("%Y%m%d"), self.rng.randrange(1000))
        return body + check_character(body)

    def make(self, kind):
        number = self.valid()
        if kind == "check":
            right = CHECK_CHARACTERS.index(number[-1])
            number = number[:-1] + CHECK_CHARACTERS[(right + 1 + self.rng.randrange(10)) % 11]
        elif kind == "length":
            number = number[:-1] if self.rng.randrange(2) else number + str(self.rng.randrange(10))
        elif kind == "blank":
            number = ""
        return number, VERDICTS[kind]

    def name(self):
        return self.rng.choice(SURNAMES) + "".join(self.rng.choice(GIVEN) for _ in range(self.rng.randrange(1, 3)))

    def phone(self):
        return "1%d%09d" % (self.rng.choice([3, 5, 8]), self.rng.randrange(10 ** 9))


# Each roster's data rows get these kinds in turn.
KINDS = ["valid", "check", "valid", "length", "valid", "blank", "valid", "check", "length", "valid"]

labels = {}


class Roster:
    """The rows of one roster as it reads, and its labelled data rows."""

    def __init__(self, file):
        self.rows = []
        self.verdicts = {}
        labels[file] = {"rows": self.rows, "verdicts": self.verdicts}

    def add(self, cells, verdict=None):
        """Records the next row (cells as text); returns its row number."""
        cells = ["" if c is None else str(c) for c in cells]
        self.rows.append(cells)
        if verdict is not None:
            self.verdicts[str(len(self.rows))] = verdict
        return len(self.rows)


def trimmed(cells):
    cells = list(cells)
    while cells and cells[-1] in ("", None):
        cells.pop()
    return cells


def put(ws, roster, cells, verdict=None):
    """A row appended to the sheet and to the roster's record."""
    ws.append(cells)
    roster.add(trimmed(cells), verdict)


def data_rows(ws, roster, numbers, make_row, kinds=KINDS, empty_after=None):
    """The data rows, make_row(i, number) giving a row's cells; an empty
    row after the data row empty_after (0-based) when given."""
    for i, kind in enumerate(kinds):
        number, verdict = numbers.make(kind)
        put(ws, roster, make_row(i, number), verdict)
        if i == empty_after:
            put(ws, roster, [])


def save(wb, name):
    wb.save(os.path.join(out, name))


# 1. A title merged across the columns above the header.
numbers = Numbers(1)
roster = Roster("title.xlsx")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "职工花名册"
put(ws, roster, ["2026年职工花名册"])
ws.merge_cells("A1:D1")
put(ws, roster, ["序号", "姓名", "身份证号码", "联系电话"])
data_rows(ws, roster, numbers, lambda i, n: [i + 1, numbers.name(), n, numbers.phone()], empty_after=4)
save(wb, "title.xlsx")

# 2. A title, then the unit and the date, then the header.
numbers = Numbers(2)
roster = Roster("unit-date.xlsx")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sheet1"
put(ws, roster, ["2026年职工花名册"])
ws.merge_cells("A1:E1")
put(ws, roster, ["单位：某某局  日期：2026-12-01"])
put(ws, roster, ["序号", "部门", "姓名", "公民身份号码", "备注"])
data_rows(ws, roster, numbers,
          lambda i, n: [i + 1, ["办公室", "财务科", "人事科"][i % 3], numbers.name(), n, "返聘" if i == 2 else None],
          empty_after=6)
save(wb, "unit-date.xlsx")

# 3. A two-row header: the groups above the names, 序号 merged down.
numbers = Numbers(3)
roster = Roster("two-row-header.xlsx")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "花名册"
put(ws, roster, ["序号", "基本信息", None, "联系方式"])
ws.merge_cells("A1:A2")
ws.merge_cells("B1:C1")
ws.merge_cells("D1:E1")
put(ws, roster, [None, "姓名", "身份证号", "电话", "住址"])
data_rows(ws, roster, numbers,
          lambda i, n: [i + 1, numbers.name(), n, numbers.phone(), "幸福路%d号" % (i + 1)])
save(wb, "two-row-header.xlsx")

# 4. Instructions with one example number first, the roster on sheet 2.
numbers = Numbers(4)
roster = Roster("notes-first.xlsx")
wb = openpyxl.Workbook()
wb.active.title = "说明"
wb.active.append(["填表说明"])
wb.active.append(["身份证号填18位，例如", numbers.valid()])
ws = wb.create_sheet("人员名单")
put(ws, roster, ["姓名", "身份证号", "单位"])
data_rows(ws, roster, numbers, lambda i, n: [numbers.name(), n, "某某局"])
save(wb, "notes-first.xlsx")

# 5. Last year's list hidden in front, with more numbers than the roster.
numbers = Numbers(5)
roster = Roster("hidden-first.xlsx")
wb = openpyxl.Workbook()
old = wb.active
old.title = "旧名单"
old.append(["姓名", "身份证号码"])
for _ in range(3 * len(KINDS)):
    old.append([numbers.name(), numbers.valid()])
ws = wb.create_sheet("名单")
put(ws, roster, ["序号", "姓名", "证件号码"])
data_rows(ws, roster, numbers, lambda i, n: [i + 1, numbers.name(), n])
old.sheet_state = "hidden"
wb.active = 1
save(wb, "hidden-first.xlsx")


# 6. The number put together by formulas (saved as .xls by the test).
def formula(i, number):
    if not number:
        return '=""'
    if i % 2:
        return '="%s"&"%s"' % (number[:10], number[10:])
    return '=CONCATENATE("%s","%s","%s")' % (number[:6], number[6:14], number[14:])


numbers = Numbers(6)
roster = Roster("formulas.xls")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "名册"
put(ws, roster, ["姓名", "身份证号", "部门"])
for i, kind in enumerate(KINDS):
    number, verdict = numbers.make(kind)
    name = numbers.name()
    ws.append([name, formula(i, number), "后勤"])
    roster.add(trimmed([name, number, "后勤"]), verdict)
save(wb, "formulas.xlsx")

# 7. Rows with a note beyond the last heading.
numbers = Numbers(7)
roster = Roster("wide-rows.xlsx")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "名单"
put(ws, roster, ["姓名", "身份证号码", "电话"])
data_rows(ws, roster, numbers, lambda i, n: [numbers.name(), n, numbers.phone()] + (["已调出"] if i % 3 == 1 else []))
save(wb, "wide-rows.xlsx")

# 8. A web system's export saved as .xls: a table in GBK, declared in its head.
numbers = Numbers(8)
roster = Roster("export-html.xls")
roster.add(["人员信息表"])
roster.add(["单位", "姓名", "身份证号", "备注"])
cells = []
units = [("第一科", 4), ("第二科", 3), ("第三科", 3)]
for unit, count in units:
    for k in range(count):
        number, verdict = numbers.make(KINDS[len(cells)])
        name = numbers.name()
        first = '<td rowspan="%d">%s</td>' % (count, unit) if k == 0 else ""
        cells.append('<tr>%s<td>%s</td><td style="mso-number-format:\'\\@\'">%s</td><td></td></tr>'
                     % (first, name, number))
        roster.add(trimmed([unit if k == 0 else "", name, number]), verdict)
page = """<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel">
<head><meta http-equiv="Content-Type" content="application/vnd.ms-excel; charset=gb2312"></head>
<body><table border="1">
<tr><td colspan="4" align="center"><b>人员信息表</b></td></tr>
<tr><th>单位</th><th>姓名</th><th>身份证号</th><th>备注</th></tr>
%s
</table></body></html>
""" % "\n".join(cells)
with open(os.path.join(out, "export-html.xls"), "wb") as f:
    f.write(page.encode("gbk"))

# 8. An Excel 2003 XML workbook: a title merged across, a row left out.
numbers = Numbers(9)
roster = Roster("roster-2003.xml")


def text_cells(values):
    return "".join('<Cell><Data ss:Type="String">%s</Data></Cell>' % v for v in values)


xml_rows = ['<Row><Cell ss:MergeAcross="3"><Data ss:Type="String">2026年职工花名册</Data></Cell></Row>',
            "<Row>%s</Row>" % text_cells(["序号", "姓名", "身份证号码", "电话"])]
roster.add(["2026年职工花名册"])
roster.add(["序号", "姓名", "身份证号码", "电话"])
for i, kind in enumerate(KINDS):
    number, verdict = numbers.make(kind)
    values = [str(i + 1), numbers.name(), number, numbers.phone()]
    skip = i == 5
    if skip:
        roster.add([])
    index = ' ss:Index="%d"' % (len(roster.rows) + 1) if skip else ""
    xml_rows.append("<Row%s>%s</Row>" % (index, text_cells(values)))
    roster.add(values, verdict)
xml = """<?xml version="1.0" encoding="UTF-8"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Worksheet ss:Name="名单">
  <Table>
   %s
  </Table>
 </Worksheet>
</Workbook>
""" % "\n   ".join(xml_rows)
with open(os.path.join(out, "roster-2003.xml"), "w", encoding="utf-8") as f:
    f.write(xml)


def write_csv(name, lines, encoding="utf-8"):
    """lines: (fields as written, fields as read, verdict or None)."""
    roster = Roster(name)
    with open(os.path.join(out, name), "wb") as f:
        for written, fields, verdict in lines:
            f.write((",".join(written) + "\r\n").encode(encoding))
            roster.add(fields, verdict)


# 9. Two title lines above the header line, as a spreadsheet saves them.
numbers = Numbers(10)
header = ["序号", "姓名", "身份证号码", "联系电话"]
lines = [(["2026年职工花名册", "", "", ""],) * 2, (["单位：某某局  日期：2026-12-01"],) * 2, (header, header)]
lines = [(w, r, None) for w, r in lines]
for i, kind in enumerate(KINDS):
    number, verdict = numbers.make(kind)
    fields = [str(i + 1), numbers.name(), number, numbers.phone()]
    lines.append((fields, fields, verdict))
write_csv("titles.csv", lines)

# 10. ASCII only for the first 70 KB, then Chinese names in GBK.
numbers = Numbers(11)
lines = [(["name", "id_number", "phone"],) * 2 + (None,)]
size = 0
i = 0
while size < 70 * 1024:
    number, verdict = numbers.make(KINDS[i % len(KINDS)])
    fields = ["Person %d" % i, number, numbers.phone()]
    lines.append((fields, fields, verdict))
    size += len(",".join(fields)) + 2
    i += 1
for k in range(len(KINDS)):
    number, verdict = numbers.make(KINDS[k])
    fields = [numbers.name(), number, numbers.phone()]
    lines.append((fields, fields, verdict))
write_csv("late-gbk.csv", lines, "gbk")

# 11. One column, every value quoted.
numbers = Numbers(12)
lines = [(['"身份证号码"'], ["身份证号码"], None)]
for kind in KINDS:
    number, verdict = numbers.make(kind)
    lines.append((['"%s"' % number], [number], verdict))
write_csv("quoted.csv", lines)

with open(os.path.join(out, "labels.json"), "w", encoding="utf-8") as f:
    json.dump(labels, f, ensure_ascii=False)
