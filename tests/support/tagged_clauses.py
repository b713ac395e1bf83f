#!/usr/bin/python3
"""Reads a tagged PDF clause by clause with pikepdf (qpdf): the logical
structure that ISO 14289-1 (PDF/UA-1) and the level A of ISO 19005-2
(PDF/A-2a) ask for. Prints one line per failed clause ("FAIL UA 7.3: ...")
and a last line "PASS n clauses" or "FAILED n of m clauses"; exit status 0
when every clause holds, 1 otherwise, 2 when the file cannot be read.
Clauses are named by their number in ISO 14289-1 ("UA 7.1") or ISO 19005-2
("A 6.7.3").

Usage: tagged_clauses.py FILE.pdf [ua]
  ua: also the PDF/UA identification, embedded fonts and the title bar.
"""

import re
import sys

import pikepdf
from pikepdf import Name

STANDARD = {
    "Document", "Part", "Art", "Sect", "Div", "BlockQuote", "Caption", "TOC", "TOCI", "Index",
    "NonStruct", "Private", "P", "H", "H1", "H2", "H3", "H4", "H5", "H6", "L", "LI", "Lbl",
    "LBody", "Table", "TR", "TH", "TD", "THead", "TBody", "TFoot", "Span", "Quote", "Note",
    "Reference", "BibEntry", "Code", "Link", "Annot", "Ruby", "RB", "RT", "RP", "Warichu", "WT",
    "WP", "Figure", "Formula", "Form",
}
PAINTING = {"Tj", "TJ", "'", '"', "Do", "f", "F", "f*", "B", "B*", "b", "b*", "S", "s", "sh",
            "BI"}

failures = []
checked = [0]


def clause(number, ok, message):
    checked[0] += 1
    if not ok:
        failures.append(f"FAIL {number}: {message}")
    return ok


def standard_type(s, role_map):
    seen = set()
    while s not in STANDARD and s in role_map and s not in seen:
        seen.add(s)
        s = str(role_map[s])[1:]
    return s if s in STANDARD else None


def walk(elem, role_map, out, depth=0):
    """The structure elements under elem in document order."""
    kids = elem.get("/K")
    if kids is None:
        return
    if not isinstance(kids, pikepdf.Array):
        kids = [kids]
    for k in kids:
        if isinstance(k, pikepdf.Dictionary) and "/S" in k:
            out.append((k, depth))
            walk(k, role_map, out, depth + 1)


def marked_ids(elem):
    """(page objgen, MCID) pairs an element refers to."""
    kids = elem.get("/K")
    if kids is None:
        return []
    if not isinstance(kids, pikepdf.Array):
        kids = [kids]
    page = elem.get("/Pg")
    out = []
    for k in kids:
        if isinstance(k, int):
            out.append((page.objgen if page is not None else None, int(k)))
        elif isinstance(k, pikepdf.Dictionary) and k.get("/Type") == Name.MCR:
            out.append((k.Pg.objgen, int(k.MCID)))
    return out


def check_catalog(pdf, ua):
    cat = pdf.Root
    mark = cat.get("/MarkInfo", {})
    clause("UA 7.1 / A 6.7.2.2", mark.get("/Marked") is True, "/MarkInfo /Marked is not true")
    clause("UA 7.2 / A 6.7.4", "/Lang" in cat and str(cat.Lang).strip() != "",
           "the catalog names no /Lang")
    clause("UA 7.1 / A 6.7.3", "/StructTreeRoot" in cat, "no structure tree")
    if ua:
        prefs = cat.get("/ViewerPreferences", {})
        clause("UA 7.1", prefs.get("/DisplayDocTitle") is True, "DisplayDocTitle is not true")
        md = cat.get("/Metadata")
        xmp = md.read_bytes() if md is not None else b""
        clause("UA 5", re.search(rb"<pdfuaid:part>1</pdfuaid:part>", xmp) is not None,
               "the XMP metadata has no pdfuaid:part 1")
        clause("UA 7.1", re.search(rb"<dc:title>", xmp) is not None, "the XMP has no dc:title")


def check_content(pdf):
    """Every painting operator inside marked content: real content with an
    MCID, or an artifact; and the MCIDs of each page."""
    mcids = {}
    for n, page in enumerate(pdf.pages, 1):
        depth = 0
        ids = []
        bare = 0
        for operands, op in pikepdf.parse_content_stream(page):
            op = str(op)
            if op in ("BDC", "BMC"):
                depth += 1
                if op == "BDC" and isinstance(operands[1], pikepdf.Dictionary) and \
                        "/MCID" in operands[1]:
                    ids.append(int(operands[1].MCID))
            elif op == "EMC":
                depth -= 1
            elif op in PAINTING and depth == 0:
                bare += 1
        clause("UA 7.1", bare == 0, f"page {n}: {bare} painting operators outside marked content")
        clause("UA 7.1", depth == 0, f"page {n}: marked content left open")
        clause("A 6.7.3", len(ids) == len(set(ids)), f"page {n}: an MCID used twice")
        mcids[page.objgen] = ids
        annots = page.get("/Annots", [])
        if len(annots):
            clause("UA 7.18.3", page.get("/Tabs") == Name.S, f"page {n}: no /Tabs /S")
        for a in annots:
            clause("UA 7.18.1", "/StructParent" in a, f"page {n}: an annotation has no StructParent")
            if a.get("/Subtype") == Name.Link:
                clause("UA 7.18.5", "/Contents" in a, f"page {n}: a link has no /Contents")
    return mcids


def check_structure(pdf, mcids):
    root = pdf.Root.get("/StructTreeRoot")
    if root is None:
        return
    role_map = {str(k)[1:]: v for k, v in root.get("/RoleMap", {}).items()}
    elems = []
    walk(root, role_map, elems)
    referenced = {}
    headings = []
    ids = {}

    def names(node):
        if "/Names" in node:
            arr = list(node.Names)
            for i in range(0, len(arr), 2):
                ids[bytes(arr[i])] = arr[i + 1]
        for kid in node.get("/Kids", []):
            names(kid)

    if "/IDTree" in root:
        names(root.IDTree)
    for e, depth in elems:
        s = str(e.S)[1:]
        std = standard_type(s, role_map)
        clause("UA 7.1 / A 6.7.3.4", std is not None, f"/{s} is no standard type nor mapped to one")
        if std == "Figure":
            clause("UA 7.3", "/Alt" in e and str(e.Alt) != "", "a Figure has no alternative text")
        if std == "TH":
            a = e.get("/A", {})
            clause("UA 7.5", a.get("/Scope") in (Name.Column, Name.Row, Name.Both),
                   "a TH has no Scope")
        if std in ("TR",):
            clause("UA 7.5", str(e.P.S)[1:] in ("Table", "THead", "TBody", "TFoot"),
                   "a TR outside a table")
        if std in ("TH", "TD"):
            clause("UA 7.5", str(e.P.S)[1:] == "TR", f"a {std} outside a row")
            for h in e.get("/A", {}).get("/Headers", []):
                head = ids.get(bytes(h))
                clause("UA 7.5", head is not None and str(head.S)[1:] == "TH",
                       f"a cell's header {bytes(h)!r} names no TH of the ID tree")
        if std and re.fullmatch(r"H[1-6]", std):
            headings.append(int(std[1]))
        for pg, mcid in marked_ids(e):
            clause("A 6.7.3", (pg, mcid) not in referenced, f"MCID {mcid} in two elements")
            referenced[(pg, mcid)] = e.objgen
    if headings:
        clause("UA 7.4.2", headings[0] == 1, f"the first heading is H{headings[0]}")
        skips = [(a, b) for a, b in zip(headings, headings[1:]) if b > a + 1]
        clause("UA 7.4.2", not skips, f"heading levels skipped: {skips[:3]}")
    # The parent tree gives each MCID of a page the element that holds it.
    nums = {}

    def collect(node):
        if "/Nums" in node:
            arr = list(node.Nums)
            for i in range(0, len(arr), 2):
                nums[int(arr[i])] = arr[i + 1]
        for kid in node.get("/Kids", []):
            collect(kid)

    collect(root.ParentTree)
    for n, page in enumerate(pdf.pages, 1):
        ids = mcids.get(page.objgen, [])
        if not ids:
            continue
        key = page.get("/StructParents")
        if not clause("A 6.7.3", key is not None and int(key) in nums,
                      f"page {n}: no parent-tree entry"):
            continue
        parents = nums[int(key)]
        for mcid in ids:
            owner = referenced.get((page.objgen, mcid))
            ok = owner is not None and mcid < len(parents) and parents[mcid].objgen == owner
            clause("A 6.7.3", ok, f"page {n}: MCID {mcid} and the parent tree disagree")


def check_fonts(pdf):
    for n, page in enumerate(pdf.pages, 1):
        for name, font in page.get("/Resources", {}).get("/Font", {}).items():
            fonts = [font] + list(font.get("/DescendantFonts", []))
            embedded = any("/FontFile2" in f.get("/FontDescriptor", {}) or
                           "/FontFile" in f.get("/FontDescriptor", {}) or
                           "/FontFile3" in f.get("/FontDescriptor", {}) for f in fonts)
            clause("UA 7.21.4.1", embedded, f"page {n}: font {name} is not embedded")
            clause("UA 7.21.7", "/ToUnicode" in font, f"page {n}: font {name} has no ToUnicode")


def main():
    path = sys.argv[1]
    ua = len(sys.argv) > 2 and sys.argv[2] == "ua"
    try:
        pdf = pikepdf.open(path)
    except pikepdf.PdfError as e:
        print(f"cannot read {path}: {e}")
        return 2
    check_catalog(pdf, ua)
    mcids = check_content(pdf)
    check_structure(pdf, mcids)
    if ua:
        check_fonts(pdf)
    for f in failures:
        print(f)
    if failures:
        print(f"FAILED {len(failures)} of {checked[0]} clauses")
        return 1
    print(f"PASS {checked[0]} clauses")
    return 0


if __name__ == "__main__":
    sys.exit(main())
