#!/usr/bin/env python3
# Writes the data files of the loading benchmark: RECORDS invoice records
# (default 500,000) as a CSV file (loads.csv, untyped columns inferred, a
# typed date, quoted texts, NULLs), as a client data set packet (loads.xml)
# and as a JSON data file (loads.json, the date declared), deterministic.
#   bench/make_load_inputs.py FOLDER [RECORDS]
import json, os, random, sys
from xml.sax.saxutils import quoteattr
d = sys.argv[1]; n = int(sys.argv[2]) if len(sys.argv) > 2 else 500000
os.makedirs(d, exist_ok=True)
random.seed(18)
names = ["台北電子股份有限公司", "新竹精密工業", "Pacific Trading Co.", "Formosa Parts Ltd.", "Kälte Technik KG"]
rows = []
for i in range(n):
    amt = round(random.uniform(500, 90000), 2)
    rows.append({"INVOICE_ID": f"N{i:07d}", "PROVIDER_ID": f"S{i // 5:05d}",
                 "PROVIDER_NAME": names[(i // 5) % len(names)], "INVOICE_AMT": f"{amt:.2f}",
                 "QTY": str(random.randint(1, 400)), "INVOICE_DATE": f"2026-{i % 12 + 1:02d}-{i % 28 + 1:02d}",
                 "NOTE": "Partial delivery, the rest next week" if i % 7 == 0 else None,
                 "PAID": "true" if i % 3 else "false"})
cols = list(rows[0].keys())
with open(os.path.join(d, "loads.csv"), "w", encoding="utf-8") as f:
    f.write(",".join(c + (":date" if c == "INVOICE_DATE" else "") for c in cols) + "\n")
    for r in rows:
        f.write(",".join("" if r[c] is None else (f'"{r[c]}"' if c in ("PROVIDER_NAME", "NOTE") else r[c]) for c in cols) + "\n")
types = {"INVOICE_AMT": 'fieldtype="r8"', "QTY": 'fieldtype="i4"', "INVOICE_DATE": 'fieldtype="date"',
         "PAID": 'fieldtype="boolean"'}
with open(os.path.join(d, "loads.xml"), "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>\n')
    for c in cols:
        t = types.get(c, 'fieldtype="string" WIDTH="40"')
        f.write(f'<FIELD attrname="{c}" {t}/>\n')
    f.write('</FIELDS><PARAMS/></METADATA>\n<ROWDATA>\n')
    for r in rows:
        vals = dict(r); vals["INVOICE_DATE"] = vals["INVOICE_DATE"].replace("-", "")
        vals["PAID"] = vals["PAID"].upper()
        f.write("<ROW " + " ".join(f"{k}={quoteattr(v)}" for k, v in vals.items() if v is not None) + "/>\n")
    f.write('</ROWDATA></DATAPACKET>\n')
with open(os.path.join(d, "loads.json"), "w", encoding="utf-8") as f:
    f.write('{"fields": {"INVOICE_DATE": "date"},\n "records": [\n')
    for i, r in enumerate(rows):
        vals = {k: (float(v) if k == "INVOICE_AMT" else int(v) if k == "QTY" else v == "true" if k == "PAID" else v)
                for k, v in r.items() if v is not None}
        f.write(("," if i else "") + json.dumps(vals, ensure_ascii=False) + "\n")
    f.write("]}\n")
