#!/usr/bin/env python3
"""Writes the nationality table of the foreign permanent resident cards.

Reads the ISO 3166-1 country codes and their zh_CN names from Debian's
iso-codes package and writes a C++ header with one row per code. The codes
withdrawn (ISO 3166-3) in or after 2004, the year the old 15-character card
was introduced, are added for the old card's letters: a card issued then
may still carry one.

usage: write_nationality_table.py ISO_3166-1_JSON ZH_CN_MO ISO_3166-3_JSON ZH_CN_MO_3 OUTPUT
"""

import gettext
import json
import sys

# The old card exists since the administrative measures of August 2004.
OLD_CARD_SINCE = "2004"


def read(json_path, mo_path, key):
    with open(json_path, encoding="utf-8") as f:
        rows = json.load(f)[key]
    with open(mo_path, "rb") as f:
        zh = gettext.GNUTranslations(f)
    return rows, zh


def cpp_string(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append("\\" + ch)
        elif ord(ch) < 0x20:
            raise SystemExit(f"control character in name {text!r}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    current, zh1 = read(sys.argv[1], sys.argv[2], "3166-1")
    withdrawn, zh3 = read(sys.argv[3], sys.argv[4], "3166-3")

    rows = []
    for c in current:
        numeric = int(c["numeric"])
        rows.append((c["alpha_3"], numeric, zh1.gettext(c["name"]), c["name"], False))
    known = {r[0] for r in rows}
    for c in withdrawn:
        date = c.get("withdrawal_date", "")
        alpha3 = c.get("alpha_3", "")
        if len(alpha3) != 3 or date[:4] < OLD_CARD_SINCE or alpha3 in known:
            continue
        # Withdrawn codes stand only for the old card's letters; their numeric
        # codes were never on a 2023 card, so they get none.
        rows.append((alpha3, 0, zh3.gettext(c["name"]), c["name"], True))

    rows.sort()
    for alpha3, numeric, zh, en, _ in rows:
        if len(alpha3) != 3 or not alpha3.isascii() or not alpha3.isupper():
            raise SystemExit(f"bad alpha-3 code {alpha3!r}")
        if not 0 <= numeric <= 999 or not zh:
            raise SystemExit(f"bad row for {alpha3}")
    numerics = [r[1] for r in rows if r[1]]
    if len(numerics) != len(set(numerics)):
        raise SystemExit("a numeric code stands twice among the current codes")

    lines = [
        "// Written by identity/write_nationality_table.py from Debian's iso-codes",
        "// (ISO 3166-1, and ISO 3166-3 codes withdrawn since " + OLD_CARD_SINCE + "). Do not edit.",
        "#pragma once",
        "",
        '#include "identity/nationalities.h"',
        "",
        "namespace identity::nationalitytable {",
        "",
        "// Sorted by alpha-3 code.",
        "inline constexpr Nationality kRows[] = {",
    ]
    for alpha3, numeric, zh, en, old in rows:
        lines.append(f'    {{"{alpha3}", {numeric}, {cpp_string(zh)}, {cpp_string(en)}, {"true" if old else "false"}}},')
    lines += [
        "};",
        "",
        "// Row indexes of the current codes, sorted by numeric code.",
        "inline constexpr unsigned short kByNumeric[] = {",
    ]
    by_numeric = sorted((r[1], i) for i, r in enumerate(rows) if r[1])
    for k in range(0, len(by_numeric), 16):
        lines.append("    " + " ".join(f"{i}," for _, i in by_numeric[k:k + 16]))
    lines += ["};", "", "} // namespace identity::nationalitytable", ""]

    with open(sys.argv[5], "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
