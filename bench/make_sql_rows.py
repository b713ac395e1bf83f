#!/usr/bin/env python3
"""Writes the same ROWS records as an SQLite database (rows.db, table rows)
and as a CSV file with a header line (rows.csv), for bench/sql_streaming.sh."""
import csv
import os
import sqlite3
import sys

folder, count = sys.argv[1], int(sys.argv[2])


def records():
    for i in range(1, count + 1):
        yield (i, "R%02d" % (i * 31 % 40), "Supplier %d" % (i * 7919 % 100003),
               "%d.%02d" % (i % 9973, i % 100))


db = sqlite3.connect(os.path.join(folder, "rows.db"))
db.execute("PRAGMA journal_mode = OFF")
db.execute("PRAGMA synchronous = OFF")
db.execute("CREATE TABLE rows (ID INTEGER, REGION VARCHAR(3), NAME VARCHAR(40), AMOUNT DECIMAL(10,2))")
db.executemany("INSERT INTO rows VALUES (?, ?, ?, ?)", records())
db.commit()
db.close()
with open(os.path.join(folder, "rows.csv"), "w", newline="") as f:
    out = csv.writer(f)
    out.writerow(["ID:i4", "REGION", "NAME", "AMOUNT:fixed"])
    out.writerows(records())
