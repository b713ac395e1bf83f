#!/usr/bin/env python3
# Writes a large bills report's data: the sample's bills repeated under new
# supplier ids (B00001, ...), each with INVOICES of the sample's invoices,
# as bills.xml and invoices.xml in FOLDER, and big.ini naming them with the
# sample's template and company file.
#   bench/make_bills_data.py SAMPLE_FOLDER FOLDER SUPPLIERS INVOICES
import os, re, sys
sample, out, count, per = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def split(path):
    lines = open(f"{sample}/data/{path}", encoding="utf-8").read().split("\n")
    rows = [l for l in lines if l.startswith("<ROW ")]
    return lines[:lines.index(rows[0])], rows, lines[lines.index(rows[-1]) + 1:]
bh, bills, bt = split("bills.xml")
ih, invoices, it = split("invoices.xml")
newb, newi = [], []
for n in range(count):
    pid = f"B{n + 1:05d}"
    newb.append(re.sub(r'(PROVIDER_ID(?:_1)?)="[^"]*"', lambda m: f'{m.group(1)}="{pid}"', bills[n % len(bills)]))
    for k in range(per):
        newi.append(re.sub(r'PROVIDER_ID="[^"]*"', f'PROVIDER_ID="{pid}"', invoices[(per * n + k) % len(invoices)]))
open(f"{out}/bills.xml", "w", encoding="utf-8").write("\n".join(bh + newb + bt))
open(f"{out}/invoices.xml", "w", encoding="utf-8").write("\n".join(ih + newi + it))
sample = os.path.abspath(sample); out = os.path.abspath(out)
open(f"{out}/big.ini", "w", encoding="utf-8").write(f"""[rpttemp]
path={sample}/bills.xml
tempfile={out}/bills.xml
tempfile2={sample}/data/company.csv
tempfile1={out}/invoices.xml
Key=PROVIDER_ID
CodePage=950
""")
