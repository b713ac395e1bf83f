#!/usr/bin/env python3
"""Writes the sample's data files: 250 supplier bills (data/bills.xml) and
their invoices (data/invoices.xml) in the client data set's XML form, and the
company record (data/company.csv). Deterministic: the same files each run."""
import random
from xml.sax.saxutils import quoteattr

random.seed(47)
here = __import__("os").path.dirname(__file__) or "."

names = ["台北電子股份有限公司", "新竹精密工業", "高雄鋼鐵有限公司", "台中機械廠", "桃園包裝材料行",
         "嘉義食品有限公司", "台南紡織股份有限公司", "基隆海運公司", "宜蘭農產合作社", "花蓮石材有限公司",
         "Pacific Trading Co.", "Formosa Parts Ltd.", "屏東塑膠工業", "彰化五金行", "苗栗陶瓷廠"]
NO_INVOICES = "S0007"

def field(name, ftype, width=None, required=False, subtype=None):
    a = f'<FIELD attrname="{name}" fieldtype="{ftype}"'
    if subtype: a += f' SUBTYPE="{subtype}"'
    if width: a += f' WIDTH="{width}"'
    if required: a += ' required="true"'
    return a + "/>"

def packet(fields, rows):
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>', '<DATAPACKET Version="2.0">',
           "<METADATA><FIELDS>"] + fields + ['</FIELDS><PARAMS LCID="1028"/></METADATA>', "<ROWDATA>"]
    for r in rows:
        out.append("<ROW " + " ".join(f"{k}={quoteattr(str(v))}" for k, v in r.items() if v is not None) + "/>")
    out += ["</ROWDATA>", "</DATAPACKET>", ""]
    return "\n".join(out)

def money(x):
    return f"{x:.2f}"

bills, invoices = [], []
for i in range(1, 251):
    pid = f"S{i:04d}"
    name = names[(i - 1) % len(names)] + ("" if i <= len(names) else f" 第{(i - 1) // len(names) + 1}分公司")
    month = (i % 12) + 1
    count = 0 if pid == NO_INVOICES else random.randint(1, 5)
    total_amt = 0.0
    for k in range(count):
        amt = round(random.uniform(500, 90000), 2)
        tax = round(amt * 0.05, 2)
        note = None
        if random.random() < 0.15:
            note = "請於月底前付款。Payment due at the end of the month; partial delivery accepted, the remainder ships next week."
        invoices.append({"INVOICE_DATE": f"2026/{month:02d}/{k + 1:02d}", "BILL_FLAG": "1",
                         "INVOICE_ID": f"N{i:04d}{k + 1:02d}", "INVOICE_AMT": money(amt), "INVOICE_TAX": money(tax),
                         "INVOICE_MONEY": money(amt + tax), "PROVIDER_ID": pid, "PROVIDER_NAME": name,
                         "NOTE": note, "CHG_DATE": "2026/06/30", "CHG_USER": "admin"})
        total_amt += amt
    tax = round(total_amt * 0.05, 2)
    before = round(random.uniform(0, 20000), 2)
    paid = round(random.uniform(0, total_amt + tax), 2)
    bills.append({"FLAG": "1", "MASTERBILLID": f"B2026{i:06d}", "BILL_DATE": f"2026/{month:02d}/28",
                  "PROVIDER_ID": pid, "TOTAL_AMT": money(total_amt), "TOTAL_TAX": money(tax),
                  "TOTAL_MONEY": money(total_amt + tax), "SURPLUS": money(0), "PROVIDER_ID_1": pid,
                  "PROVIDER_NAME": name, "BEFORE_NOTPAY": money(before), "T_PAY": money(total_amt + tax),
                  "T_HPAY": money(paid), "T_NPAY": money(total_amt + tax - paid),
                  "T_SURPLUS": money(before + total_amt + tax - paid)})

master_fields = [field("FLAG", "string", 10), field("MASTERBILLID", "string", 20, True),
                 field("BILL_DATE", "string", 10), field("PROVIDER_ID", "string", 10, True)]
master_fields += [field(n, "r8") for n in ["TOTAL_AMT", "TOTAL_TAX", "TOTAL_MONEY", "SURPLUS"]]
master_fields += [field("PROVIDER_ID_1", "string", 10), field("PROVIDER_NAME", "string", 50)]
master_fields += [field(n, "r8") for n in ["BEFORE_NOTPAY", "T_PAY", "T_HPAY", "T_NPAY", "T_SURPLUS"]]
detail_fields = [field("INVOICE_DATE", "string", 10), field("BILL_FLAG", "string", 10, True),
                 field("INVOICE_ID", "string", 10, True), field("INVOICE_AMT", "r8"), field("INVOICE_TAX", "r8"),
                 field("INVOICE_MONEY", "r8"), field("PROVIDER_ID", "string", 10), field("PROVIDER_NAME", "string", 50),
                 field("NOTE", "string", 200), field("CHG_DATE", "string", 10), field("CHG_USER", "string", 10)]

with open(f"{here}/data/bills.xml", "w", encoding="utf-8") as f:
    f.write(packet(master_fields, bills))
with open(f"{here}/data/invoices.xml", "w", encoding="utf-8") as f:
    f.write(packet(detail_fields, invoices))
with open(f"{here}/data/company.csv", "w", encoding="utf-8") as f:
    f.write("COMPANY_NAME,ADDRESS,PHONE\n卡德瑞克斯股份有限公司 Calderix Ltd.,台北市信義路五段7號,02-2345-6789\n")
