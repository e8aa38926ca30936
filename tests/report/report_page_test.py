#!/usr/bin/python3
"""The report's page: parsed by a real HTML parser, its names shown as text,
and drawn by headless Chromium, whose bars must have the lengths the figures give.

Usage: report_page_test.py PROGRAM CHROMIUM"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

import html5lib

HEADER = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n"
BAR = (0x1F, 0x5F, 0xA8)        # the facility chart's bars
HISTOGRAM = (0xA8, 0x60, 0x1F)  # the histogram's
SCRIPT_LOGIN = "<script>alert(1)</script>"


def finished(clock, login, wrong):
    right = 54 - len(wrong)
    return "2026-12-22T%s+03:00,%s,lab-1,finished,54,%d,%.2f,300,%s\r\n" % (
        clock, login, right, right * 100 / 54, " ".join(map(str, wrong)))


# Four finished drills: operation 1 wrong in three (25 %), 2 in two (50 %), 3 in one (75 %), the rest right.
# Their percentages: 51, 52, 53 and 54 right: 94.4, 96.3, 98.1, 100, all in the last tenth.
RESULTS = (HEADER
           + finished("09:00:00", SCRIPT_LOGIN, [1, 2, 3])
           + finished("09:01:00", "\"a&b \"\"q\"\" 'x'\"", [1, 2])
           + finished("09:02:00", "\\e[31mred", [1])
           + finished("09:03:00", "'=HYPERLINK(1)", []))
EXPECTED_FACILITY = {1: 25, 2: 50, 3: 75, 4: 100, 54: 100}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def png_pixels(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def columns_of(rows, colour):
    """For each x, how many pixels of that colour stand in the column (a few levels of difference allowed)."""
    counts = [0] * len(rows[0])
    for row in rows:
        for x, pixel in enumerate(row):
            if all(abs(a - b) <= 8 for a, b in zip(pixel, colour)):
                counts[x] += 1
    return counts


def bars(counts):
    """(first x, width, height) of each run of columns holding the colour."""
    found, x = [], 0
    while x < len(counts):
        if counts[x]:
            start = x
            while x < len(counts) and counts[x]:
                x += 1
            found.append((start, x - start, max(counts[start:x])))
        else:
            x += 1
    return found


def text_of(element):
    return "".join(element.itertext())


def main():
    program, chromium = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="report-page-")
    results, page, shot = (os.path.join(work, name) for name in ("итоги.csv", "отчёт.html", "shot.png"))
    with open(results, "w", encoding="utf-8", newline="") as f:
        f.write(RESULTS)
    done = subprocess.run([program, "--report", results, "--html", page], capture_output=True)
    check(done.returncode == 0 and done.stdout == b"" and done.stderr == b"", "the page written: %r" % (done,))
    html = open(page, encoding="utf-8").read()

    # A real parser, strict: any parse error raises.
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        tree = parser.parse(html)
    except Exception as error:  # html5lib raises ParseError with the position
        check(False, "no parse error: %s at %s" % (error, parser.errors[:3]))
        tree = html5lib.parse(html, namespaceHTMLElements=False)
    check(not parser.errors, "no parse errors: %s" % parser.errors[:3])

    # Nothing runs and nothing is fetched.
    check(tree.find(".//script") is None, "no script element")
    for element in tree.iter():
        tag = element.tag if isinstance(element.tag, str) else ""
        for name, value in element.attrib.items():
            check(not name.startswith("on"), "no event attribute: %s on %s" % (name, tag))
            check(name not in ("src", "href", "srcset", "action") and "xlink" not in name,
                  "nothing linked: %s=%s on %s" % (name, value, tag))
    check(tree.find(".//link") is None and tree.find(".//img") is None and tree.find(".//iframe") is None,
          "no link, image or frame")
    style = "".join(text_of(s) for s in tree.iter("style"))
    check("url(" not in style and "@import" not in style and "@font-face" not in style, "the style fetches nothing")
    check("size: A4" in style, "the page is laid out for A4")
    svg = "{http://www.w3.org/2000/svg}"
    check(len(list(tree.iter(svg + "svg"))) == 2, "two inline SVG charts")
    check(len([r for r in tree.iter(svg + "rect") if r.get("fill") == "#1f5fa8"]) == 54, "54 facility bars")

    # Names are data: the <script> login is a table cell's text; the others come back as they were.
    cells = [text_of(td) for td in tree.iter("td")]
    for login in (SCRIPT_LOGIN, "a&b \"q\" 'x'", "\\e[31mred", "=HYPERLINK(1)"):
        check(login in cells, "the login %r shown as text in a cell" % login)
    check("<script>" not in html and "&lt;script&gt;" in html, "the login escaped in the markup")

    # Drawn: the bars' lengths in pixels. A bar of 100 % is 200 pixels tall.
    command = [chromium, "--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(work, "profile"),
               "--force-device-scale-factor=1", "--hide-scrollbars", "--window-size=800,1400",
               "--screenshot=" + shot, "file://" + page]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    subprocess.run(command, capture_output=True, timeout=120)
    check(os.path.exists(shot), "a screenshot")
    if os.path.exists(shot):
        _, _, rows = png_pixels(shot)
        drawn = bars(columns_of(rows, BAR))
        check(len(drawn) == 54, "54 bars drawn, found %d" % len(drawn))
        if len(drawn) == 54:
            step = drawn[1][0] - drawn[0][0]
            check(abs(step - 11) <= 1, "bars 11 pixels apart: %d" % step)
            for n, facility in EXPECTED_FACILITY.items():
                height = drawn[n - 1][2]
                check(abs(height - facility * 2) <= 3, "bar %d: %d pixels for %d %%" % (n, height, facility))
        tenths = bars(columns_of(rows, HISTOGRAM))
        # Only the last tenth holds drills: one bar, the fullest, 150 pixels.
        check(len(tenths) == 1 and abs(tenths[0][2] - 150) <= 3, "one histogram bar of 150 pixels: %s" % tenths)
    # Printed: every page A4 (595 x 842 points).
    pdf = os.path.join(work, "page.pdf")
    command = [word for word in command if not word.startswith(("--screenshot", "--window-size", "file:"))]
    subprocess.run(command + ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + page],
                   capture_output=True, timeout=120)
    boxes = re.findall(rb"/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\]",
                       open(pdf, "rb").read()) if os.path.exists(pdf) else []
    check(boxes != [], "the page printed to PDF")
    for box in boxes:
        x0, y0, x1, y1 = map(float, box)
        check(abs(x1 - x0 - 595.3) < 1.5 and abs(y1 - y0 - 841.9) < 1.5, "an A4 sheet: %s" % (box,))
    if failures:
        print("%d check(s) failed; the page and the screenshot are in %s" % (len(failures), work))
        return 1
    subprocess.run(["rm", "-rf", work])
    print("the page: parsed without error, names as text, bars as drawn")
    return 0


if __name__ == "__main__":
    sys.exit(main())
