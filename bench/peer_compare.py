#!/usr/bin/python3
# repex against the libraries a user would pick instead, as whole processes:
# the same invoice-list page (60 texts, 10 rules, a filled rectangle; ten
# invoices of two lines each, the amounts right-aligned) x 1,000 and x 10,000
# pages from the same CSV file,
#   PDF:      repex --format pdf, a pycairo script, a ReportLab script; both
#             peers embed a subset of the font, so repex is timed with its
#             default (Arial not embedded) and with Arial embedded as a subset
#             (pdf.FontsToEmbed=Arial)
#   pictures: repex --format tif and bmp (8 bits, 96 ppi) and grey TIFF
#             (graphic.GrayScale) against pdftoppm rendering repex's PDF of the same pages:
#             its TIFF uncompressed and PackBits, its PPM, and in grey its
#             TIFF and PGM
# for --jobs 1 and for every core. Each contender runs in turn, RUNS times,
# and the script prints each one's median time and its ratio to the peer.
# repex with the discarding device (--device NullFile) is timed too: the
# report's generation alone, without a writer.
#
#   /usr/bin/python3 bench/peer_compare.py [--build DIR] [--pages 1000,10000]
#       [--runs 5] [--picture-pages 200] [--jobs 1,N] [--keep DIR]
#
# Needs python3-cairo, python3-reportlab and poppler-utils (pdftoppm).
# The pictures take 1 to 3 MB a page, so their page count is set apart.
import argparse
import csv
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROWS_PER_PAGE = 10
FONT_NAME = "Liberation Sans"  # what Arial resolves to in repex
FONT_FILE = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
FONT_SIZE = 9

# The page in millimetres, as the template lays it out: A4, 10 mm margins,
# a page header with a filled rectangle, then ten detail bands of 26 mm:
# invoice / supplier / amount over date / reference / due amount, and a rule.
PAGE_W, PAGE_H, MARGIN = 210.079, 297.127, 10.0
HEADER_H, BAND_H = 14.0, 26.0
COLUMNS = [(0.0, 30.0, False), (32.0, 100.0, False), (140.0, 50.0, True)]

TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<!-- The peer comparison's invoice list (bench/peer_compare.py). -->
<report documentName="Invoices" passSetting="onePass">
  <page width="{pw}" height="{ph}" marginLeft="{m}" marginRight="{m}" marginTop="{m}" marginBottom="{m}"/>
  <pageHeader height="{hh}">
    <shape shape="rectangle" width="190" height="10" brushColor="#e8eef6" penStyle="clear"/>
  </pageHeader>
  <detail height="{bh}">
    <dbText field="INVOICE" left="0" top="2" width="30" height="5" font="Arial" fontSize="9"/>
    <dbText field="SUPPLIER" left="32" top="2" width="100" height="5" font="Arial" fontSize="9"/>
    <dbText field="AMOUNT" left="140" top="2" width="50" height="5" font="Arial" fontSize="9" alignment="right" displayFormat="#,##0.00"/>
    <dbText field="DATE" left="0" top="12" width="30" height="5" font="Arial" fontSize="9"/>
    <dbText field="REFERENCE" left="32" top="12" width="100" height="5" font="Arial" fontSize="9"/>
    <dbText field="DUE" left="140" top="12" width="50" height="5" font="Arial" fontSize="9" alignment="right" displayFormat="#,##0.00"/>
    <line top="22" width="190" height="1" position="top"/>
  </detail>
</report>
"""

FIELDS = ["INVOICE", "SUPPLIER", "AMOUNT", "DATE", "REFERENCE", "DUE"]


def write_inputs(folder, pages):
    with open(os.path.join(folder, "invoices.xml"), "w", encoding="utf-8") as f:
        f.write(TEMPLATE.format(pw=PAGE_W, ph=PAGE_H, m=MARGIN, hh=HEADER_H, bh=BAND_H))
    with open(os.path.join(folder, "invoices.csv"), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow(FIELDS)
        for n in range(pages * ROWS_PER_PAGE):
            w.writerow([f"N{100000 + n}", f"Supplier {n % 997} Trading Company",
                        f"{(n * 7919) % 1000000 / 100:.2f}", f"2026-{n % 12 + 1:02d}-{n % 28 + 1:02d}",
                        f"Order {n * 31 % 100000} of the month", f"{(n * 104729) % 500000 / 100:.2f}"])


def amount_text(value):
    return f"{float(value):,.2f}"


def rows_of(csv_path):
    with open(csv_path, encoding="utf-8", newline="") as f:
        r = csv.reader(f)
        next(r)
        for row in r:
            yield row


# The texts of a record as the page shows them: (column, line, text).
def texts_of(row):
    inv, sup, amount, date, ref, due = row
    return [(0, 0, inv), (1, 0, sup), (2, 0, amount_text(amount)),
            (0, 1, date), (1, 1, ref), (2, 1, amount_text(due))]


def bands_of(csv_path):
    """The page as both scripts lay it out: (new_page, top of the band in mm, record)."""
    on_page = 0
    for row in rows_of(csv_path):
        new_page = on_page == ROWS_PER_PAGE
        if new_page:
            on_page = 0
        yield new_page, MARGIN + HEADER_H + on_page * BAND_H, row
        on_page += 1


def run_cairo(csv_path, out):
    import cairo

    pt = 72 / 25.4
    surface = cairo.PDFSurface(out, PAGE_W * pt, PAGE_H * pt)
    cr = cairo.Context(surface)
    cr.select_font_face(FONT_NAME, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(FONT_SIZE)
    ascent = cr.font_extents()[0]

    def header():
        cr.set_source_rgb(0xe8 / 255, 0xee / 255, 0xf6 / 255)
        cr.rectangle(MARGIN * pt, MARGIN * pt, 190 * pt, 10 * pt)
        cr.fill()
        cr.set_source_rgb(0, 0, 0)

    header()
    for new_page, top, row in bands_of(csv_path):
        if new_page:
            cr.show_page()
            header()
        for col, line, text in texts_of(row):
            left, width, right = COLUMNS[col]
            x = (MARGIN + left) * pt
            y = (top + 2 + line * 10) * pt + ascent
            if right:
                x = (MARGIN + left + width) * pt - cr.text_extents(text)[4]
            cr.move_to(x, y)
            cr.show_text(text)
        cr.set_line_width(1)
        y = (top + 22) * pt + 0.5
        cr.move_to(MARGIN * pt, y)
        cr.line_to((MARGIN + 190) * pt, y)
        cr.stroke()
    surface.finish()


def run_reportlab(csv_path, out):
    from reportlab.lib.units import mm
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("LiberationSans", FONT_FILE))
    c = canvas.Canvas(out, pagesize=(PAGE_W * mm, PAGE_H * mm))
    ascent = FONT_SIZE * 0.905

    def header():
        c.setFillColorRGB(0xe8 / 255, 0xee / 255, 0xf6 / 255)
        c.rect(MARGIN * mm, (PAGE_H - MARGIN - 10) * mm, 190 * mm, 10 * mm, stroke=0, fill=1)
        c.setFillColorRGB(0, 0, 0)
        c.setFont("LiberationSans", FONT_SIZE)

    header()
    for new_page, top, row in bands_of(csv_path):
        if new_page:
            c.showPage()
            header()
        for col, line, text in texts_of(row):
            left, width, right = COLUMNS[col]
            y = (PAGE_H - top - 2 - line * 10) * mm - ascent
            if right:
                c.drawRightString((MARGIN + left + width) * mm, y, text)
            else:
                c.drawString((MARGIN + left) * mm, y, text)
        c.setLineWidth(1)
        y = (PAGE_H - top - 22) * mm - 0.5
        c.line(MARGIN * mm, y, (MARGIN + 190) * mm, y)
    c.save()


def timed(command, env=None):
    start = time.perf_counter()
    r = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if r.returncode != 0:
        sys.exit(f"peer_compare: {' '.join(command)} failed:\n{r.stderr.decode(errors='replace')}")
    return seconds


def measure(contenders, runs):
    """contenders: name -> (command list, cleanup) ; alternately, runs times each."""
    times = {name: [] for name in contenders}
    for _ in range(runs):
        for name, (command, after) in contenders.items():
            times[name].append(timed(command))
            if after:
                after()
    return {name: statistics.median(t) for name, t in times.items()}


def remove_pictures(folder):
    def clean():
        for f in os.listdir(folder):
            if f.startswith("pic"):
                os.remove(os.path.join(folder, f))
    return clean


def print_machine(runs):
    load = os.getloadavg()
    print(f"cores: {os.cpu_count()} (nproc {len(os.sched_getaffinity(0))}), "
          f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}, {runs} runs each, medians")


# pdftoppm's outputs, and which of them each repex output is set against:
# repex's 8-bit TIFF is PackBits-compressed, so beside pdftoppm's default
# (uncompressed 24-bit) TIFF it meets pdftoppm's PackBits TIFF; repex's grey
# TIFF is 8-bit uncompressed, as pdftoppm's grey TIFF is; a bitmap meets the
# PPM, and in grey the PGM (the same 8 bits a pixel as repex's 8-bit BMP).
PDFTOPPM = {
    "pdftoppm tiff": ["-tiff"],
    "pdftoppm tiff packbits": ["-tiff", "-tiffcompression", "packbits"],
    "pdftoppm ppm": [],
    "pdftoppm grey tiff": ["-gray", "-tiff"],
    "pdftoppm grey pgm": ["-gray"],
}
PEERS = {
    "tif": ["pdftoppm tiff", "pdftoppm tiff packbits"],
    "bmp": ["pdftoppm ppm", "pdftoppm grey pgm"],
    "grey tif": ["pdftoppm grey tiff"],
}


def compare_pictures(rx, folder, pages, ppi, jobs, runs, grey=True):
    """repex's 8-bit TIFF and BMP (and, with `grey`, its grey ones) against
    pdftoppm rendering repex's PDF of the same pages at `ppi`; rx(jobs,
    *args) is the repex command for the folder's inputs. Prints the medians
    and each one's ratio to the pdftoppm outputs it is set against (PEERS)."""
    pdf = os.path.join(folder, "source.pdf")  # not "pic...": those are removed after each run
    timed(rx(jobs[-1], "--format", "pdf", "-o", pdf))
    clean = remove_pictures(folder)
    out = os.path.join(folder, "picp")
    contenders = {name: (["pdftoppm", "-r", str(ppi), *args, pdf, out], clean)
                  for name, args in PDFTOPPM.items() if grey or "grey" not in name}
    kinds = [k for k in PEERS if grey or not k.startswith("grey")]
    for j in jobs:
        for kind in kinds:
            fmt = kind.split()[-1]
            extra = ["--option", "graphic.GrayScale=true"] if kind.startswith("grey") else []
            contenders[f"repex {kind} --jobs {j}"] = (
                rx(j, "--format", fmt, *extra, "-o", os.path.join(folder, f"pic{j}.{fmt}")), clean)
    t = measure(contenders, runs)
    print(f"\npictures at {ppi} ppi, {pages} pages")
    for name, s in t.items():
        line = f"  {name:26} {s:8.3f} s"
        if name.startswith("repex"):
            kind = name[len("repex "):name.index(" --jobs")]
            line += "".join(f"   {s / t[p]:5.2f} x {p[len('pdftoppm '):]}" for p in PEERS[kind])
        print(line)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--pages", default="1000,10000")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--picture-pages", type=int, default=200)
    ap.add_argument("--jobs", default=f"1,{os.cpu_count()}")
    ap.add_argument("--keep", help="a folder to keep the inputs and outputs in")
    ap.add_argument("--only", choices=["pdf", "pictures"], help="one half of the comparison")
    ap.add_argument("mode", nargs="*", help=argparse.SUPPRESS)  # cairo|reportlab CSV OUT
    a = ap.parse_args()
    if a.mode:
        {"cairo": run_cairo, "reportlab": run_reportlab}[a.mode[0]](a.mode[1], a.mode[2])
        return

    repex = os.path.abspath(os.path.join(a.build, "src", "cli", "repex"))
    if not os.access(repex, os.X_OK):
        sys.exit(f"peer_compare: no repex command at {repex} (build it, or give --build)")
    me = [sys.executable, os.path.abspath(__file__)]
    work = a.keep or tempfile.mkdtemp(prefix="repex-peers-")
    os.makedirs(work, exist_ok=True)
    jobs = [int(j) for j in a.jobs.split(",")]
    print_machine(a.runs)
    try:
        for pages in [int(p) for p in a.pages.split(",")]:
            folder = os.path.join(work, str(pages))
            os.makedirs(folder, exist_ok=True)
            write_inputs(folder, pages)
            tpl, data = os.path.join(folder, "invoices.xml"), os.path.join(folder, "invoices.csv")

            def rx(j, *args):
                return [repex, "export", "-q", "--template", tpl, "--data", data,
                        "--jobs", str(j), *args]

            if a.only != "pictures":
                contenders = {"cairo": (me + ["cairo", data, os.path.join(folder, "cairo.pdf")], None),
                              "reportlab": (me + ["reportlab", data, os.path.join(folder, "rl.pdf")], None)}
                for j in jobs:
                    contenders[f"repex --jobs {j}"] = (
                        rx(j, "--format", "pdf", "-o", os.path.join(folder, f"repex{j}.pdf")), None)
                    contenders[f"repex embedded --jobs {j}"] = (
                        rx(j, "--format", "pdf", "--option", "pdf.FontsToEmbed=Arial",
                           "-o", os.path.join(folder, f"repex-embedded{j}.pdf")), None)
                contenders["repex NullFile"] = (rx(1, "--device", "NullFile", "-o", os.devnull), None)
                t = measure(contenders, a.runs)
                print(f"\nPDF, {pages} pages")
                for name, s in t.items():
                    print(f"  {name:26} {s:8.3f} s   {s / t['cairo']:5.2f} x cairo"
                          f"   {s / t['reportlab']:5.2f} x ReportLab")

            if a.only != "pdf":
                pp = min(pages, a.picture_pages)
                if pp != pages:
                    write_inputs(folder, pp)
                compare_pictures(rx, folder, pp, 96, jobs, a.runs)
                if pp != pages:
                    write_inputs(folder, pages)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
