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
from peer_compare import measure, remove_pictures, timed, write_inputs  # noqa: E402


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
    load = os.getloadavg()
    print(f"cores: {os.cpu_count()} (nproc {len(os.sched_getaffinity(0))}), "
          f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}, {a.runs} runs each, medians")
    try:
        write_inputs(work, a.pages)
        tpl, data = os.path.join(work, "invoices.xml"), os.path.join(work, "invoices.csv")

        def rx(j, *args):
            return [repex, "export", "-q", "--template", tpl, "--data", data, "--jobs", str(j),
                    "--option", f"graphic.PixelsPerInch={a.ppi}", *args]

        pdf = os.path.join(work, "source.pdf")  # not "pic...": those are removed after each run
        timed(rx(1, "--format", "pdf", "-o", pdf))
        clean = remove_pictures(work)
        out = os.path.join(work, "picp")
        contenders = {
            "pdftoppm tiff": (["pdftoppm", "-r", str(a.ppi), "-tiff", pdf, out], clean),
            "pdftoppm ppm": (["pdftoppm", "-r", str(a.ppi), pdf, out], clean)}
        for j in [int(j) for j in a.jobs.split(",")]:
            for fmt in ("tif", "bmp"):
                contenders[f"repex {fmt} --jobs {j}"] = (
                    rx(j, "--format", fmt, "-o", os.path.join(work, f"pic{j}.{fmt}")), clean)
        t = measure(contenders, a.runs)
        print(f"\npictures at {a.ppi} ppi, {a.pages} pages")
        for name, s in t.items():
            # A bitmap against the PPM pdftoppm writes, a TIFF against its TIFF.
            bitmap = "bmp" in name or name.endswith("ppm")
            peer = t["pdftoppm ppm"] if bitmap else t["pdftoppm tiff"]
            print(f"  {name:18} {s:8.3f} s   {s / peer:5.2f} x pdftoppm")
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
