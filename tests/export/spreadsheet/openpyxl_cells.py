# Prints the first worksheet of an .xlsx file as openpyxl reads it: a line
# for the sheet, then one line per cell in row order:
#   sheet <title> freeze=<cell or -> rows=<row:height,...> cols=<letter:width,...>
#   <cell> <type> <value> | <number format> | <font> <size> <bold><italic><underline><strike> <colour> | <horizontal> | <fill> | <borders>
# type: s text, n number, d date; borders as the letters of the edges with a
# line (t b l r).
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = ",".join(f"{r}:{d.height:g}" for r, d in sorted(sheet.row_dimensions.items()) if d.height)
cols = ",".join(f"{c}:{d.width:g}" for c, d in sorted(sheet.column_dimensions.items()) if d.width)
print(f"sheet {sheet.title} freeze={sheet.freeze_panes or '-'} rows={rows} cols={cols}")
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        kind = {"s": "s", "n": "n", "d": "d"}.get(cell.data_type, cell.data_type)
        if cell.is_date:
            kind, value = "d", cell.value.isoformat()
        elif kind == "n":
            value = repr(float(cell.value))
        else:
            value = str(cell.value)
        f = cell.font
        style = ("B" if f.b else "-") + ("I" if f.i else "-") + ("U" if f.u else "-") + \
            ("S" if f.strike else "-")
        colour = f.color.rgb if f.color is not None and isinstance(f.color.rgb, str) else "-"
        fill = cell.fill.fgColor.rgb if cell.fill.fill_type == "solid" else "-"
        b = cell.border
        edges = "".join(k for k, side in (("t", b.top), ("b", b.bottom), ("l", b.left),
                                          ("r", b.right)) if side is not None and side.style)
        print(f"{cell.coordinate} {kind} {value} | {cell.number_format} | {f.name} {f.sz:g} "
              f"{style} {colour} | {cell.alignment.horizontal} | {fill} | {edges or '-'}")
