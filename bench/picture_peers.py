#!/usr/bin/python3
# repex's page pictures against pdftoppm at any resolution, as whole
# processes: the peer comparison's invoice-list pages (peer_compare.py) x
# PAGES, repex --format tif and bmp (8 bits) with --jobs 1 and every core,
# and pdftoppm rendering repex's PDF of the same pages to TIFF and to PPM.
# Each contender runs in turn, RUNS times; the script prints the medians and
# each one's ratio to pdftoppm (BMP to PPM, TIFF to TIFF).
#
#   /usr/bin/python3 bench/picture_peers.py [--build DIR] [--pages 100]
#       [--ppi 300] [--runs 3] [--jobs 1,N] [--keep DIR]
#
# The files are removed after each run: at 300 ppi pdftoppm writes 26 MB a
# page, repex's 8-bit bitmaps 9 MB.
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_compare import compare_pictures, print_machine, write_inputs  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--ppi", type=int, default=300)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--jobs", default=f"1,{len(os.sched_getaffinity(0))}")
    ap.add_argument("--keep", help="a folder to keep the inputs in")
    a = ap.parse_args()

    repex = os.path.abspath(os.path.join(a.build, "src", "cli", "repex"))
    if not os.access(repex, os.X_OK):
        sys.exit(f"picture_peers: no repex command at {repex} (build it, or give --build)")
    work = a.keep or tempfile.mkdtemp(prefix="repex-picture-peers-")
    os.makedirs(work, exist_ok=True)
    print_machine(a.runs)
    try:
        write_inputs(work, a.pages)
        tpl, data = os.path.join(work, "invoices.xml"), os.path.join(work, "invoices.csv")

        def rx(j, *args):
            return [repex, "export", "-q", "--template", tpl, "--data", data, "--jobs", str(j),
                    "--option", f"graphic.PixelsPerInch={a.ppi}", *args]

        compare_pictures(rx, work, a.pages, a.ppi, [int(j) for j in a.jobs.split(",")], a.runs)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
