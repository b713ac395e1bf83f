#!/usr/bin/env python3
# Writes N small CSV files and N small client data set packets of random
# shapes, values and faults (quotes, line ends, byte-order marks, ANSI bytes,
# NULs, change-log states, nested sets, malformed XML), deterministic for a
# seed, for bench/compare_readers.sh.
#   bench/make_reader_cases.py FOLDER N SEED
import random, os, sys
out = sys.argv[1]; n = int(sys.argv[2]); random.seed(int(sys.argv[3]))
os.makedirs(out, exist_ok=True)
cells = ["1", "+5", "-0", "007", " 12 ", "1.5", "1e5", "-2.5e-3", "abc", "true", "TRUE", "false", "0", "",
         '""', '"a,b"', '"he said ""hi"""', '"line\nbreak"', '"x" ', '"x"y', "2026-02-28", "20260228",
         "2026/2/8 10:00", "10:00:00.250", "9223372036854775808", "2147483648", "-2147483649", "供應商",
         "Kälte", "\xa0", "a\x00b", "inf", "nan", "1,5", "bm90ZQ==", "=", " ", "\t", "1.", ".5"]
types = ["", "", "", ":string", ":i4", ":i2", ":i8", ":ui1", ":r8", ":r8/Money", ":boolean", ":date", ":time",
         ":dateTime", ":bin.hex", ":bin.hex/Text", ":string(3)", ":fixed", "!", ":r4"]
for k in range(n):
    cols = random.randint(1, 5)
    ct = [random.choice(types) for i in range(cols)]
    head = ",".join(f"C{i}{ct[i]}" for i in range(cols))
    good = {":i4": ["1", "-7", "+3", " 5 ", ""], ":i2": ["1", "-7", ""], ":i8": ["9000000000", "1", ""], ":ui1": ["255", "0"],
            ":r8": ["1.5", "-0", "1e5", "", "7"], ":r8/Money": ["2.675", "0.1"], ":boolean": ["true", "FALSE", "1", "0", ""],
            ":date": ["2026-02-28", "20260228", "2026/2/8", ""], ":time": ["10:00", "10:00:00.250", "23:59:59999"],
            ":dateTime": ["2026-02-28 10:00", "20260228T10:00:00000", "2026/2/8"], ":bin.hex": ["bm90ZQ==", "AAEC/w==", ""],
            ":bin.hex/Text": ["bm90ZQ==", "5L6b"], ":fixed": ["3.25"], ":r4": ["0.1", "3.4e38"], "!": ["a", "b"]}
    def cell(i):
        t = ct[i] if i < len(ct) else ""
        if t in good and random.random() < 0.9: return random.choice(good[t])
        if random.random() < 0.5: return random.choice(["1", "2", "-3", "4.5", "", "true", '""', '"q ""x"""', '"m\nl"', "供應商", "a\x00b"])
        return random.choice(cells) if random.random() < 0.3 else random.choice(["x", "y", "z", "Kälte", "", "0"])
    lines = [head]
    for r in range(random.randint(0, 6)):
        c = cols if random.random() > 0.05 else cols + random.choice([-1, 1])
        lines.append(",".join(cell(i) for i in range(max(c, 1))))
        if random.random() < 0.1: lines.append("")
    nl = random.choice(["\n", "\r\n", "\n", "\r"])
    text = nl.join(lines) + random.choice(["", nl])
    data = text.encode("utf-8")
    if random.random() < 0.1: data = b"\xef\xbb\xbf" + data
    if random.random() < 0.08: data = data.replace("ä".encode(), b"\xe4")
    open(f"{out}/c{k}.csv", "wb").write(data)

ftypes = [("string", ""), ("string", ' SUBTYPE="FixedChar"'), ("string.uni", ""), ("i4", ""), ("i2", ""), ("i8", ""),
          ("r8", ""), ("r8", ' SUBTYPE="Money"'), ("boolean", ""), ("date", ""), ("time", ""), ("dateTime", ""),
          ("bin.hex", ' SUBTYPE="Text"'), ("bin.hex", ""), ("fixed", "")]
vals = ["1", "-5", "1.25", "abc", "TRUE", "false", "19880412", "10:00:00000", "19880503T12:00:00000", "bm90ZQ==",
        "&amp;&lt;&#20379;", "", " 7 ", "x&quot;y", "99999999999", "供應"]
def xval(t, sub):
    good = {"i4": ["1", "-5", " 7 "], "i2": ["1", "-5"], "i8": ["99999999999", "3"], "r8": ["1.25", "-0", "7"],
            "boolean": ["TRUE", "false"], "date": ["19880412"], "time": ["10:00:00000"], "dateTime": ["19880503T12:00:00000"],
            "bin.hex": ["bm90ZQ==", "AAEC"], "fixed": ["3.25"]}
    if t in good and random.random() < 0.93: return random.choice(good[t])
    return random.choice(vals)
for k in range(n):
    nf = random.randint(1, 4)
    fs = [random.choice(ftypes) for _ in range(nf)]
    req = [random.random() < 0.2 for _ in range(nf)]
    nested = random.random() < 0.3
    R = ' required="true"'
    fields = "".join(f'<FIELD attrname="F{i}" fieldtype="{t}"{s}{R if req[i] else ""}/>' for i, (t, s) in enumerate(fs))
    if nested: fields += '<FIELD attrname="L" fieldtype="nested"><FIELDS><FIELD attrname="K" fieldtype="i4"/></FIELDS></FIELD>'
    rows = []
    for r in range(random.randint(0, 8)):
        attrs = []
        st = random.choice([None, None, None, None, "1", "1", "2", "4", "8", "8", "x" if random.random() < 0.1 else None])
        if st: attrs.append(f'RowState="{st}"')
        for i in range(nf):
            if random.random() < 0.7: attrs.append(f'F{i}="{xval(fs[i][0], fs[i][1])}"')
        if random.random() < 0.03: attrs.append('Z="1"')
        random.shuffle(attrs) if random.random() < 0.2 else None
        body = "/>"
        if nested and random.random() < 0.5:
            body = '><L>' + "".join(f'<ROWL K="{j}"/>' for j in range(random.randint(0, 2))) + '</L></ROW>'
        rows.append("<ROW " + " ".join(attrs) + body)
        if random.random() < 0.1: rows.append("<!-- c -->")
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>' + fields +
            '</FIELDS><PARAMS LCID="1028"/></METADATA>\n<ROWDATA>\n' + "\n".join(rows) + '\n</ROWDATA>\n</DATAPACKET>\n')
    m = random.random()
    if m < 0.04: text = text.replace("</ROWDATA>", "")
    elif m < 0.08: text = text.replace("/>", ">", 1) if rows else text
    elif m < 0.1: text = text.replace("</DATAPACKET>", "</DATAPACKETX>")
    elif m < 0.12: text = text.replace("<ROWDATA>", "<ROWDATA/>")
    elif m < 0.14: text = text[: len(text) * 3 // 4]
    open(f"{out}/x{k}.xml", "w", encoding="utf-8").write(text)
