#!/usr/bin/python3
"""Reads a PDF/A-2b or PDF/A-3b file clause by clause with pikepdf (qpdf)
and fontTools, and prints one line per failed clause ("FAIL 6.2.11.4.1:
...") and a last line "PASS n clauses" or "FAILED n of m clauses". Exit
status 0 when every clause holds, 1 otherwise, 2 when the file cannot be
read. A clause is named by its number in ISO 19005-2 (which PDF/A-3
repeats), so a failure says which rule of the standard the file breaks.

Usage: pdfa_clauses.py FILE.pdf [2|3]
"""

import hashlib
import io
import re
import sys
import xml.etree.ElementTree as ET

import pikepdf
from pikepdf import Name

try:
    from fontTools.ttLib import TTFont
except ImportError:  # widths are then not compared with the font programs
    TTFont = None

NS = {
    "x": "adobe:ns:meta/",
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "dc": "http://purl.org/dc/elements/1.1/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "pdfaExtension": "http://www.aiim.org/pdfa/ns/extension/",
    "pdfaSchema": "http://www.aiim.org/pdfa/ns/schema#",
    "pdfaProperty": "http://www.aiim.org/pdfa/ns/property#",
}
# Namespaces a PDF/A file may use without an extension schema.
PREDEFINED = set(NS.values()) | {
    "http://ns.adobe.com/xap/1.0/mm/",
    "http://ns.adobe.com/xap/1.0/rights/",
    "http://ns.adobe.com/pdfx/1.3/",
}
FORBIDDEN_ACTIONS = {"Launch", "Sound", "Movie", "ResetForm", "ImportData", "JavaScript",
                     "Hide", "SetOCGState", "Rendition", "Trans", "GoTo3DView"}
RELATIONSHIPS = {"Source", "Data", "Alternative", "Supplement", "Unspecified"}

failures = []
checked = [0]


def clause(number, ok, message):
    checked[0] += 1
    if not ok:
        failures.append(f"FAIL {number}: {message}")
    return ok


def pdf_date_to_xmp(d):
    m = re.match(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(?:([+-])(\d\d)'(\d\d)'|Z)?", d)
    if not m:
        return None
    y, mo, da, h, mi, s, sign, zh, zm = m.groups()
    zone = f"{sign}{zh}:{zm}" if sign else ""
    return f"{y}-{mo}-{da}T{h}:{mi}:{s}{zone}"


def check_header(raw):
    first, _, rest = raw.partition(b"\n")
    first = first.rstrip(b"\r")
    clause("6.1.2", re.fullmatch(rb"%PDF-1\.[0-7]", first) is not None,
           f"the header is {first!r}, not %PDF-1.n with n at most 7")
    second = rest.split(b"\n", 1)[0].rstrip(b"\r")
    clause("6.1.2", len(second) >= 5 and second[:1] == b"%" and all(b > 127 for b in second[1:5]),
           "the second line is not a comment of four bytes above 127")
    tail = raw.rstrip(b"\r\n")
    clause("6.1.3", tail.endswith(b"%%EOF"), "the file does not end with %%EOF")


def check_trailer(pdf):
    t = pdf.trailer
    clause("6.1.3", "/Encrypt" not in t, "the trailer has /Encrypt: the file is encrypted")
    ids = t.get("/ID")
    clause("6.1.3", ids is not None and len(ids) == 2 and all(len(bytes(i)) == 16 for i in ids),
           f"the trailer's /ID is {ids!r}, not two 16-byte strings")


def check_streams(pdf, raw):
    for obj in pdf.objects:
        if not isinstance(obj, pikepdf.Stream):
            continue
        d = obj.stream_dict
        for key in ("/F", "/FFilter", "/FDecodeParms"):
            clause("6.1.7.1", key not in d, f"object {obj.objgen} has {key}")
        filters = d.get("/Filter")
        names = [str(f) for f in (filters if isinstance(filters, pikepdf.Array) else [filters])
                 if f is not None]
        clause("6.1.7.2", "/LZWDecode" not in names, f"object {obj.objgen} is LZW-encoded")
        data = obj.read_raw_bytes()
        # The length must end the data exactly at the end-of-line marker
        # before "endstream".
        clause("6.1.7.1", (data + b"\r\nendstream") in raw or (data + b"\nendstream") in raw
               and not data.endswith(b"\r"),
               f"the /Length of object {obj.objgen} ({len(data)}) is not the data's size")


def xmp_values(xmp):
    root = ET.fromstring(xmp)
    v = {}
    for desc in root.iter(f"{{{NS['rdf']}}}Description"):
        for child in desc:
            tag = child.tag
            lis = list(child.iter(f"{{{NS['rdf']}}}li"))
            v[tag] = lis[0].text if lis else child.text
    return root, v


def check_metadata(pdf, part):
    cat = pdf.Root
    md = cat.get("/Metadata")
    if not clause("6.6.2.1", md is not None, "the catalog has no /Metadata"):
        return
    clause("6.6.2.1", md.get("/Type") == Name.Metadata and md.get("/Subtype") == Name.XML,
           "the metadata stream is not /Type /Metadata /Subtype /XML")
    clause("6.6.2.1", "/Filter" not in md, "the metadata stream is filtered")
    xmp = md.read_bytes()
    clause("6.6.2.1", xmp.startswith(b"<?xpacket begin=") and b"bytes=" not in xmp[:200]
           and b"encoding=" not in xmp[:200], "the xpacket header is missing or has bytes/encoding")
    try:
        root, v = xmp_values(xmp)
    except ET.ParseError as e:
        clause("6.6.2.1", False, f"the XMP is not well-formed XML: {e}")
        return
    clause("6.6.4", v.get(f"{{{NS['pdfaid']}}}part") == str(part),
           f"pdfaid:part is {v.get('{%s}part' % NS['pdfaid'])}, not {part}")
    clause("6.6.4", v.get(f"{{{NS['pdfaid']}}}conformance") in ("B", "U", "A"),
           "pdfaid:conformance is missing")
    info = pdf.trailer.get("/Info")
    pairs = {"/Title": "dc:title", "/Author": "dc:creator", "/Subject": "dc:description",
             "/Keywords": "pdf:Keywords", "/Creator": "xmp:CreatorTool",
             "/Producer": "pdf:Producer", "/CreationDate": "xmp:CreateDate",
             "/ModDate": "xmp:ModifyDate"}
    for key, prop in pairs.items():
        prefix, local = prop.split(":")
        xv = v.get(f"{{{NS[prefix]}}}{local}")
        iv = str(info[key]) if info is not None and key in info else None
        if key.endswith("Date") and iv is not None:
            iv = pdf_date_to_xmp(iv)
        if iv is None and xv is None:
            continue
        clause("6.6.3", iv == xv, f"{key} is {iv!r} but {prop} is {xv!r}")
    # Every property outside the predefined schemas is declared in an
    # extension schema.
    declared = {}
    for li in root.iter(f"{{{NS['rdf']}}}li"):
        uri = li.find(f"{{{NS['pdfaSchema']}}}namespaceURI")
        if uri is None:
            continue
        names = [p.text for p in li.iter(f"{{{NS['pdfaProperty']}}}name")]
        declared[uri.text] = set(names)
        props = li.find(f"{{{NS['pdfaSchema']}}}property")
        for p in (props.iter(f"{{{NS['rdf']}}}li") if props is not None else []):
            for field in ("name", "valueType", "category", "description"):
                clause("6.6.2.3", p.find(f"{{{NS['pdfaProperty']}}}{field}") is not None,
                       f"a property of {uri.text} has no pdfaProperty:{field}")
    for desc in root.iter(f"{{{NS['rdf']}}}Description"):
        for child in desc:
            ns, local = child.tag[1:].split("}")
            if ns in PREDEFINED:
                continue
            clause("6.6.2.3", local in declared.get(ns, set()),
                   f"the property {local} of {ns} is declared by no extension schema")


def check_output_intent(pdf):
    intents = pdf.Root.get("/OutputIntents")
    if not clause("6.2.3", intents is not None and len(intents) >= 1, "no /OutputIntents"):
        return
    gts = [i for i in intents if i.get("/S") == Name("/GTS_PDFA1")]
    if not clause("6.2.3", len(gts) == 1, "no output intent /S /GTS_PDFA1"):
        return
    profile = gts[0].get("/DestOutputProfile")
    if not clause("6.2.3", profile is not None, "the output intent has no /DestOutputProfile"):
        return
    icc = profile.read_bytes()
    clause("6.2.3", len(icc) >= 128 and icc[36:40] == b"acsp" and icc[16:20] == b"RGB "
           and int(profile.get("/N")) == 3, "the profile is no three-component RGB ICC profile")
    clause("6.2.3", icc[8] <= 4, f"the ICC profile's version {icc[8]} is past 4")


def font_program(descriptor):
    for key in ("/FontFile", "/FontFile2", "/FontFile3"):
        if key in descriptor:
            return key, descriptor[key]
    return None, None


def check_widths(font, program, name):
    if TTFont is None or "/Widths" not in font:
        return
    try:
        tt = TTFont(io.BytesIO(program.read_bytes()))
    except Exception as e:  # a font program fontTools cannot read
        clause("6.2.11.4.1", False, f"the font program of {name} is unreadable: {e}")
        return
    upem = tt["head"].unitsPerEm
    cmap = tt.getBestCmap() or {}
    hmtx = tt["hmtx"].metrics
    first = int(font.get("/FirstChar", 0))
    encoding = font.get("/Encoding")
    base = "cp1252"
    for i, w in enumerate(font["/Widths"]):
        code = first + i
        try:
            ch = bytes([code]).decode(base)
        except UnicodeDecodeError:
            continue
        glyph = cmap.get(ord(ch))
        if glyph is None:
            continue
        real = hmtx[glyph][0] * 1000.0 / upem
        if not clause("6.2.11.5", abs(float(w) - real) <= 1.0,
                      f"{name}: the width of code {code} is {w}, the font program's {real:.1f}"):
            return


def check_fonts(pdf):
    seen = set()
    for page_no, page in enumerate(pdf.pages, 1):
        fonts = page.obj.get("/Resources", {}).get("/Font", {})
        for res, font in fonts.items():
            if font.objgen in seen:
                continue
            seen.add(font.objgen)
            name = f"page {page_no} {res} ({font.get('/BaseFont')})"
            subtype = font.get("/Subtype")
            clause("6.2.11.7", "/ToUnicode" in font, f"{name} has no /ToUnicode")
            if subtype == Name.Type0:
                desc_font = font["/DescendantFonts"][0]
                fd = desc_font.get("/FontDescriptor")
                key, prog = font_program(fd) if fd is not None else (None, None)
                clause("6.2.11.4.1", prog is not None, f"{name}: its CIDFont is not embedded")
                if desc_font.get("/Subtype") == Name.CIDFontType2:
                    clause("6.2.11.3.2", "/CIDToGIDMap" in desc_font,
                           f"{name}: a CIDFontType2 without /CIDToGIDMap")
                continue
            fd = font.get("/FontDescriptor")
            key, prog = font_program(fd) if fd is not None else (None, None)
            if not clause("6.2.11.4.1", prog is not None, f"{name} is not embedded"):
                continue
            if subtype == Name.TrueType:
                flags = int(fd.get("/Flags", 0))
                symbolic = bool(flags & 4)
                enc = font.get("/Encoding")
                if symbolic:
                    clause("6.2.11.6", enc is None, f"{name}: a symbolic TrueType with /Encoding")
                else:
                    clause("6.2.11.6", flags & 32, f"{name}: neither symbolic nor nonsymbolic")
                    base = enc.get("/BaseEncoding") if isinstance(enc, pikepdf.Dictionary) else enc
                    clause("6.2.11.6", base in (Name.WinAnsiEncoding, Name.MacRomanEncoding),
                           f"{name}: a nonsymbolic TrueType encoded {base}")
                check_widths(font, prog, name)


def check_annotations(pdf):
    for page_no, page in enumerate(pdf.pages, 1):
        for a in page.obj.get("/Annots", []):
            sub = a.get("/Subtype")
            name = f"page {page_no} {sub} annotation"
            flags = int(a.get("/F", 0))
            clause("6.3.2", flags & 4 and not flags & (1 | 2 | 32),
                   f"{name}: flags {flags} (it must print and not be hidden)")
            if sub != Name.Popup:
                ap = a.get("/AP")
                clause("6.3.3", ap is not None and set(ap.keys()) == {"/N"},
                       f"{name}: the appearance dictionary is {ap!r}, not one /N entry")
            action = a.get("/A")
            if action is not None:
                clause("6.5.1", str(action.get("/S"))[1:] not in FORBIDDEN_ACTIONS,
                       f"{name}: a {action.get('/S')} action")


def check_forbidden(pdf):
    cat = pdf.Root
    clause("6.5.2", "/AA" not in cat, "the catalog has /AA")
    names = cat.get("/Names", {})
    clause("6.5.1", "/JavaScript" not in names, "the name dictionary holds JavaScript")
    oa = cat.get("/OpenAction")
    if isinstance(oa, pikepdf.Dictionary):
        clause("6.5.1", str(oa.get("/S"))[1:] not in FORBIDDEN_ACTIONS, "a forbidden open action")
    for page in pdf.pages:
        clause("6.5.2", "/AA" not in page.obj, "a page has /AA")
    for obj in pdf.objects:
        if isinstance(obj, pikepdf.Stream) and obj.stream_dict.get("/Subtype") == Name.Image:
            d = obj.stream_dict
            clause("6.2.8", not bool(d.get("/Interpolate", False)), f"image {obj.objgen} interpolates")
            clause("6.2.8", "/Alternates" not in d and "/OPI" not in d,
                   f"image {obj.objgen} has /Alternates or /OPI")


def check_attachments(pdf, part):
    cat = pdf.Root
    tree = cat.get("/Names", {}).get("/EmbeddedFiles")
    if tree is None:
        return
    clause("6.8", part == 3, "a PDF/A-2 file with embedded files that are not PDF/A")
    entries = list(tree.get("/Names", []))
    af = [x.objgen for x in cat.get("/AF", [])]
    for i in range(0, len(entries), 2):
        name, spec = str(entries[i]), entries[i + 1]
        clause("6.8", str(spec.get("/AFRelationship", ""))[1:] in RELATIONSHIPS,
               f"{name}: /AFRelationship is {spec.get('/AFRelationship')}")
        clause("6.8", "/F" in spec and "/UF" in spec, f"{name}: the file spec lacks /F or /UF")
        clause("6.8", spec.objgen in af, f"{name}: not in the catalog's /AF")
        ef = spec.get("/EF", {}).get("/F")
        if not clause("6.8", ef is not None, f"{name}: no embedded file stream"):
            continue
        clause("6.8", "/Subtype" in ef.stream_dict, f"{name}: no MIME /Subtype")
        params = ef.stream_dict.get("/Params", {})
        clause("6.8", "/ModDate" in params, f"{name}: no /ModDate")
        data = ef.read_bytes()
        clause("6.8", int(params.get("/Size", -1)) == len(data), f"{name}: /Size is wrong")
        if "/CheckSum" in params:
            clause("6.8", bytes(params["/CheckSum"]) == hashlib.md5(data).digest(),
                   f"{name}: /CheckSum is not the data's MD5")


def main():
    path = sys.argv[1]
    part = int(sys.argv[2]) if len(sys.argv) > 2 else None
    with open(path, "rb") as f:
        raw = f.read()
    try:
        pdf = pikepdf.open(path)
    except pikepdf.PdfError as e:
        print(f"cannot read {path}: {e}")
        return 2
    if part is None:
        m = re.search(rb"<pdfaid:part>(\d)</pdfaid:part>", raw)
        part = int(m.group(1)) if m else 2
    check_header(raw)
    check_trailer(pdf)
    check_streams(pdf, raw)
    check_metadata(pdf, part)
    check_output_intent(pdf)
    check_fonts(pdf)
    check_annotations(pdf)
    check_forbidden(pdf)
    check_attachments(pdf, part)
    for f in failures:
        print(f)
    if failures:
        print(f"FAILED {len(failures)} of {checked[0]} clauses")
        return 1
    print(f"PASS {checked[0]} clauses")
    return 0


if __name__ == "__main__":
    sys.exit(main())
