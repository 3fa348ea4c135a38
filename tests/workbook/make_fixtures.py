#!/usr/bin/python3
"""Writes the workbook reader's fixtures into the directory given.

kinds.xlsx and kinds-1904.xlsx are made by openpyxl: the cell kinds, in the
layout of kinds.fods. The hostile files are variants of kinds.xlsx with one
fault each, written with Python's zipfile module, plus OLE compound files
that hold no workbook, an .xls with a password and .xls files with damaged
formula records, and some random bytes.
"""

import datetime
import io
import os
import random
import struct
import sys
import zipfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def kinds_workbook():
    wb = openpyxl.Workbook()
    notes = wb.active
    notes.title = "说明"
    notes["A1"] = "名单见“名单”表"
    hidden = wb.create_sheet("隐藏")
    hidden.sheet_state = "hidden"
    hidden.append(["身份证号"])
    hidden.append(["110101199003071234"])
    ws = wb.create_sheet("名单")
    ws.append(["类型", "值", "后"])
    rows = [
        ("shared string", "张三"),
        ("inline string", "李四"),
        ("rich text", "abcdef"),
        ("number", 3.25),
        ("18 digits as number", 110101199003071234),
        ("15 digits as number", 110101900307123),
        ("formula", "=B7+1"),
        ("date", datetime.date(1990, 3, 7)),
        ("date-time", datetime.datetime(2020, 1, 2, 3, 4, 5)),
        ("boolean", True),
    ]
    for r, (label, value) in enumerate(rows, start=2):
        ws.cell(row=r, column=1, value=label)
        ws.cell(row=r, column=2, value=value)
    ws["A12"] = "missing cell"
    ws["C12"] = "后"
    ws["A15"] = "after missing rows"
    ws["B15"] = "末行"
    ws["A16"] = "custom date format"
    ws["B16"] = datetime.date(2001, 2, 3)
    ws["B16"].number_format = 'yyyy"年"m"月"d"日"'
    ws["A17"] = "quoted letters"
    ws["B17"] = 42
    ws["B17"].number_format = '0" dm"'
    ws["A18"] = "number as text"
    ws["B18"] = "110101199003071234"
    ws["A19"] = "error"
    ws["B19"] = "=1/0"
    ws["A20"] = "time"
    ws["B20"] = datetime.time(12, 30, 0)
    ws["B20"].number_format = "hh:mm:ss"
    return wb


kinds_workbook().save(path("kinds.xlsx"))

# A roster behind a notes sheet and a hidden one, with another after it.
wb = openpyxl.Workbook()
wb.active.title = "说明"
wb.active["A1"] = "请勿改动表头"
for title, hidden in (("隐藏", True), ("名单", False), ("其他", False)):
    ws = wb.create_sheet(title)
    if hidden:
        ws.sheet_state = "hidden"
    ws.append(["姓名", "身份证号", "性别"])
    ws.append(["张三", "11010119900307123X", "男"])
    ws.append(["李四", 110101199003071234, "女"])
    ws.append(["王五", "110101900307123", "男"])
wb.save(path("roster.xlsx"))

wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = "名单"
ws.append(["出生日期", "身份证号"])
ws.append([datetime.date(1990, 3, 7), "110101199003071234"])
wb.save(path("kinds-1904.xlsx"))


# The hostile variants: kinds.xlsx with parts replaced or left out.
with zipfile.ZipFile(path("kinds.xlsx")) as z:
    parts = {n: z.read(n) for n in z.namelist()}
SHEET = "xl/worksheets/sheet3.xml"  # 名单
HEAD = (b'<?xml version="1.0" encoding="UTF-8"?>'
        b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        b'<row r="1"><c r="A1" t="inlineStr"><is><t>ID</t></is></c></row>'
        b'<row r="2"><c r="A2" t="inlineStr"><is><t>110101199003071234</t></is></c></row>')
TAIL = b'</sheetData></worksheet>'


def variant(name, replace=None, drop=(), extra_rows=b"", filler=None):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            if n in drop:
                continue
            if replace and n in replace:
                data = replace[n]
            if n == SHEET and filler is not None:
                with z.open(n, "w", force_zip64=True) as f:
                    f.write(HEAD)
                    chunk = b" " * (1 << 20)
                    for _ in range(filler):
                        f.write(chunk)
                    f.write(TAIL)
                continue
            if n == SHEET and extra_rows:
                data = HEAD + extra_rows + TAIL
            z.writestr(n, data)
        if replace:
            for n, data in replace.items():
                if n not in parts:
                    z.writestr(n, data)


# 100 MiB of blanks packs into about 100 KiB.
variant("bomb.xlsx", filler=100)
variant("entities.xlsx", replace={SHEET: b'<?xml version="1.0"?>\n<!DOCTYPE worksheet [\n'
                                  b'<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">\n'
                                  + b"".join(b'<!ENTITY %c "%s">\n' % (ord("b") + i, (b"&%c;" % (ord("a") + i)) * 10)
                                             for i in range(9))
                                  + b']>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                                  b'<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&j;</t></is></c></row>'
                                  b'</sheetData></worksheet>'})
rels = parts["xl/_rels/workbook.xml.rels"].replace(
    b"</Relationships>",
    b'<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"'
    b' Target="sharedStrings.xml"/></Relationships>')
variant("shared-string-range.xlsx",
        replace={"xl/_rels/workbook.xml.rels": rels,
                 "xl/sharedStrings.xml": b'<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/'
                                         b'spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>x</t></si></sst>'},
        extra_rows=b'<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3" t="s"><v>99</v></c></row>')
variant("cells-out-of-order.xlsx",
        extra_rows=b'<row r="3"><c r="B3"><v>1</v></c><c r="A3"><v>2</v></c></row>')
variant("rows-out-of-order.xlsx",
        extra_rows=b'<row r="5"><c r="A5"><v>1</v></c></row><row r="4"><c r="A4"><v>2</v></c></row>')
# from_chars reads NaN and infinities; a cell's value is no number then.
variant("not-a-number.xlsx", extra_rows=b'<row r="3"><c r="A3"><v>1</v></c><c r="B3"><v>NaN</v></c></row>')
variant("infinity.xlsx", extra_rows=b'<row r="3"><c r="A3"><v>-inf</v></c></row>')
# One comment of 20 MiB among the rows (read, in linear time) and one of
# 40 MiB (refused: longer than any piece of markup a sheet has).
variant("comment-20mib.xlsx", extra_rows=b"<!--" + b"comment " * (20 << 17) + b"-->")
variant("comment-40mib.xlsx", extra_rows=b"<!--" + b"comment " * (40 << 17) + b"-->")
# Rows Excel does not show: a row in a foreign namespace, and the branches
# of an AlternateContent Excel passes over.
def inline_row(r, text, prefix=b""):
    return (b'<%srow r="%d"><%sc r="A%d" t="inlineStr"><%sis><%st>%s</%st></%sis></%sc></%srow>'
            % (prefix, r, prefix, r, prefix, prefix, text, prefix, prefix, prefix, prefix))


MC = b'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
variant("foreign-row.xlsx",
        extra_rows=b'<e:row xmlns:e="urn:example:other" r="3"><e:c r="A3" t="inlineStr"><e:is><e:t>FOREIGN</e:t>'
                   b'</e:is></e:c></e:row>' + inline_row(4, b"SHOWN"))
variant("alternate-fallback.xlsx",
        extra_rows=b'<mc:AlternateContent ' + MC + b' xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/'
                   b'2009/9/main"><mc:Choice Requires="x14">' + inline_row(3, b"CHOICE") + b'</mc:Choice>'
                   b'<mc:Fallback>' + inline_row(3, b"FALLBACK") + b'</mc:Fallback></mc:AlternateContent>')
variant("alternate-choice.xlsx",
        extra_rows=b'<mc:AlternateContent ' + MC + b' xmlns:m="http://schemas.openxmlformats.org/spreadsheetml/2006/'
                   b'main"><mc:Choice Requires="m">' + inline_row(3, b"CHOICE", b"m:") + b'</mc:Choice>'
                   b'<mc:Fallback>' + inline_row(3, b"FALLBACK") + b'</mc:Fallback></mc:AlternateContent>')
# Unknown elements nested deeper than any sheet: 10,000 levels in 150 KB.
variant("deep.xlsx", extra_rows=b"<x>" * 10000 + b"</x>" * 10000)
# The sheet's relationship pointing at parts that hold no rows.
for target, root in (("workbook.xml", "workbook"), ("sharedStrings.xml", "sst")):
    variant("sheet-is-%s.xlsx" % root,
            replace={"xl/_rels/workbook.xml.rels": parts["xl/_rels/workbook.xml.rels"].replace(
                b'Target="/xl/worksheets/sheet3.xml"', b'Target="/xl/%s"' % target.encode()),
                     "xl/sharedStrings.xml": b'<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/'
                                             b'spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>x</t></si></sst>'})
variant("sheet-typed-chartsheet.xlsx",
        replace={"[Content_Types].xml": parts["[Content_Types].xml"].replace(
            b'PartName="/xl/worksheets/sheet3.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            b'spreadsheetml.worksheet+xml"',
            b'PartName="/xl/worksheets/sheet3.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            b'spreadsheetml.chartsheet+xml"')})
variant("sheet-is-chartsheet.xlsx",
        replace={SHEET: b'<?xml version="1.0"?><chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/'
                        b'main"><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></chartsheet>'})
variant("column-past-limit.xlsx", extra_rows=b'<row r="3"><c r="XFE3"><v>1</v></c></row>')
variant("row-past-limit.xlsx", extra_rows=b'<row r="1048577"><c r="A1048577"><v>1</v></c></row>')
variant("sheet-missing.xlsx", drop=(SHEET,))
# The sheet stored twice, the second copy naming another person: which one
# a reader takes is its own choice, so the file is refused. The second name
# differs in case only; part names are compared without it.
with zipfile.ZipFile(path("duplicate-part.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
    z.writestr(SHEET.upper().replace("XL/", "xl/"),
               HEAD.replace(b"110101199003071234", b"11010119900307123X") + TAIL)
variant("sheet-cut.xlsx", replace={SHEET: (HEAD + b'<row r="3"><c r="A3"><v>1</v></c></row>' + TAIL)[:-40]})

def sheet_with_bad_checksum(name, stored):
    """kinds.xlsx with the sheet's checksum not its bytes': stored, one digit
    changed after the checksum was taken (another person, if read);
    deflated, the checksum itself changed in both headers."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            if n == SHEET:
                z.writestr(n, HEAD + TAIL, compress_type=zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED)
            else:
                z.writestr(n, data)
    data = bytearray(buf.getvalue())
    if stored:
        at = data.index(b"110101199003071234")
        data[at + 17] = ord("5")
    else:
        name_bytes = SHEET.encode()
        for signature, crc_at, name_at in ((b"PK\x03\x04", 14, 30), (b"PK\x01\x02", 16, 46)):
            at = data.find(signature)
            while at >= 0:
                if data[at + name_at:at + name_at + len(name_bytes)] == name_bytes:
                    data[at + crc_at] ^= 0xFF
                at = data.find(signature, at + 4)
    with open(path(name), "wb") as f:
        f.write(data)


sheet_with_bad_checksum("checksum-stored.xlsx", stored=True)
sheet_with_bad_checksum("checksum-deflated.xlsx", stored=False)

with open(path("kinds.xlsx"), "rb") as f:
    whole = f.read()
with open(path("truncated.xlsx"), "wb") as f:
    f.write(whole[: len(whole) * 6 // 10])

with zipfile.ZipFile(path("not-a-workbook.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("readme.txt", "名单在另一个文件里\n")


def ole_file(stream_name, stream):
    """A minimal OLE compound file (version 3, 512-byte sectors) with one
    stream of 4 KiB (stream, padded with zeros): sector 0 the allocation
    table, sector 1 the directory, sectors 2-9 the stream."""
    free, end, fat_sector, nostream = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    header = bytearray(512)
    header[0:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 40, 0, 1, 1, 0, 4096, end, 0, end, 0)
    difat = [0] + [free] * 108
    struct.pack_into("<109I", header, 76, *difat)
    fat = [fat_sector, end] + [3, 4, 5, 6, 7, 8, 9, end] + [free] * 118

    def entry(name, kind, child, start, size):
        e = bytearray(128)
        encoded = name.encode("utf-16-le") + b"\0\0"
        e[0:len(encoded)] = encoded
        struct.pack_into("<HBB", e, 64, len(encoded), kind, 1)
        struct.pack_into("<III", e, 68, nostream, nostream, child)
        struct.pack_into("<IQ", e, 116, start, size)
        return bytes(e)

    empty = bytearray(128)
    struct.pack_into("<III", empty, 68, nostream, nostream, nostream)
    directory = entry("Root Entry", 5, 1, end, 0) + entry(stream_name, 2, nostream, 2, 4096) + bytes(empty) * 2
    return bytes(header) + struct.pack("<128I", *fat) + directory + stream.ljust(4096, b"\0")


def record(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def biff8(globals_records, sheet_records):
    """A BIFF8 workbook stream of one sheet 名单: the globals, then the
    sheet's substream, its offset in BOUNDSHEET."""
    bof_globals = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0, 0, 0, 0))
    name = "名单".encode("utf-16-le")
    head = bof_globals + b"".join(globals_records)
    boundsheet_length = 4 + 8 + len(name)
    eof = record(0x000A)
    sheet_at = len(head) + boundsheet_length + len(eof)
    boundsheet = record(0x0085, struct.pack("<IBBBB", sheet_at, 0, 0, 2, 1) + name)
    sheet = (record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0, 0, 0, 0))
             + record(0x0200, struct.pack("<IIHHH", 0, 2, 0, 2, 0)) + b"".join(sheet_records) + eof)
    return head + boundsheet + eof + sheet


with open(path("not-a-workbook.ole"), "wb") as f:
    f.write(ole_file("WordDocument", bytes(range(256)) * 16))

# An .xls with a password: FILEPASS (RC4, its key data random) right after
# the globals' BOF, the rest as if encrypted.
with open(path("password.xls"), "wb") as f:
    f.write(ole_file("Workbook", biff8([record(0x002F, struct.pack("<HHH", 1, 1, 1) + bytes(range(48)))], [])))
# A sheet whose FORMULA record is cut short, and one whose text result's
# STRING record claims more characters than it holds.
NUMBER = record(0x0203, struct.pack("<HHHd", 0, 0, 15, 1.0))
with open(path("formula-cut.xls"), "wb") as f:
    f.write(ole_file("Workbook", biff8([], [NUMBER, record(0x0006, struct.pack("<HHH", 0, 1, 15))])))
with open(path("formula-string-cut.xls"), "wb") as f:
    f.write(ole_file("Workbook", biff8([], [
        NUMBER, record(0x0006, struct.pack("<HHH", 0, 1, 15) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF])
                       + struct.pack("<HIH", 0, 0, 0)),
        record(0x0207, struct.pack("<HB", 40, 0) + b"short")])))


# Text, whatever its name, and a workbook named as text.
with open(path("list.csv"), "w", encoding="utf-8-sig", newline="\r\n") as f:
    f.write("姓名,身份证号\n张三,11010119900307123X\n")
with open(path("list-utf16.txt"), "w", encoding="utf-16", newline="\r\n") as f:
    f.write("姓名\t身份证号\n张三\t11010119900307123X\n")
open(path("empty.csv"), "wb").close()
with open(path("roster.xlsx"), "rb") as src, open(path("roster-named.csv"), "wb") as dst:
    dst.write(src.read())

rng = random.Random(16)
with open(path("random.bin"), "wb") as f:
    f.write(bytes(rng.getrandbits(8) for _ in range(4096)))
