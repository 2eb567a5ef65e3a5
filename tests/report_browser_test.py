#!/usr/bin/env python3
"""The analyser's report pages as a browser shows them.

report_sample writes the pages of two made-up games (one with an
inaccuracy, a mistake, a blunder and mates in its evaluations, one with
awkward tags and moves left unanalysed) and their index. Every page must be
UTF-8, its elements balanced, its drawings well-formed XML, with no script
and nothing from outside. Headless Chromium then screenshots each page and
dumps its DOM: the screenshots must show the graph (Black's share, the
markers in their colours) and the diagrams (both square colours, pieces of
both sides, the arrows), and the DOM must hold every drawing the file holds,
the row's comment still a comment.

Chromium is Debian's chromium package; without it the test prints why and
exits with SKIP_CODE.
Usage: report_browser_test.py --sample <report_sample> [--out <folder to keep>]
"""
import argparse
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

SKIP_CODE = 77

# A browser that has not drawn a page in this long has hung.
BROWSER_SECONDS = 120

# The colours the pages draw with (analyse/svg.h, analyse/svg.cpp).
LIGHT_SQUARE = (0xf0, 0xd9, 0xb5)
DARK_SQUARE = (0xb5, 0x88, 0x63)
BLACK_SHARE = (0x4a, 0x4e, 0x57)
WHITE_SHARE = (0xee, 0xf0, 0xf3)
INACCURACY = (0xe8, 0xb5, 0x00)
MISTAKE = (0xf0, 0x7c, 0x00)
BLUNDER = (0xd6, 0x28, 0x28)
WHITE_PIECE = (0xfb, 0xfb, 0xf8)
BLACK_PIECE = (0x2a, 0x2a, 0x2a)

# Elements that have no end tag in HTML.
VOID_ELEMENTS = {"meta", "link", "br", "hr", "img", "input", "wbr", "col", "area", "base", "source"}
# SVG elements written as <x .../> inside the drawings.
SELF_CLOSED = {"rect", "line", "polyline", "polygon", "path", "circle", "ellipse", "use"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


class PageParser(html.parser.HTMLParser):
    """Counts the elements and checks that each one opened is closed in turn."""

    def __init__(self, where):
        super().__init__(convert_charrefs=True)
        self.where = where
        self.stack = []
        self.counts = {}
        self.comments = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.counts[tag] = self.counts.get(tag, 0) + 1
        for name, value in attrs:
            check(not name.startswith("on"), f"{self.where}: event handler {name} on <{tag}>")
            if name in ("src", "href") and value:
                check(not re.match(r"[a-z]+:", value), f"{self.where}: <{tag} {name}={value}> leaves the page")
        if tag not in VOID_ELEMENTS:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.counts[tag] = self.counts.get(tag, 0) + 1
        check(tag in SELF_CLOSED or tag in VOID_ELEMENTS, f"{self.where}: <{tag}/> closed in its start tag")

    def handle_endtag(self, tag):
        if check(self.stack and self.stack[-1] == tag,
                 f"{self.where}: </{tag}> where <{self.stack[-1] if self.stack else None}> is open"):
            self.stack.pop()

    def handle_comment(self, data):
        self.comments.append(data)

    def handle_data(self, data):
        self.text.append(data)


def check_page_file(path):
    """The page as a file: UTF-8, balanced, no scripts, its drawings XML."""
    where = path.name
    raw = path.read_bytes()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        check(False, f"{where}: not UTF-8: {error}")
        return None
    check(text.startswith("<!DOCTYPE html>\n"), f"{where}: no doctype first")
    parser = PageParser(where)
    parser.feed(text)
    parser.close()
    check(not parser.stack, f"{where}: elements left open: {parser.stack}")
    check("script" not in parser.counts, f"{where}: a script element")
    check("style" in parser.counts and "link" not in parser.counts, f"{where}: the style is not inline")
    for pattern in (r"url\(", r"@import", r"https?://(?!www\.w3\.org/2000/svg\")", r"<img", r"<iframe"):
        check(not re.search(pattern, text), f"{where}: {pattern} in the page")

    svgs = re.findall(r"<svg\b.*?</svg>", text, re.S)
    for index, svg in enumerate(svgs):
        try:
            root = ElementTree.fromstring(svg)
            check(root.tag == "{http://www.w3.org/2000/svg}svg", f"{where}: drawing {index} is {root.tag}")
        except ElementTree.ParseError as error:
            check(False, f"{where}: drawing {index} is not well-formed: {error}")
    return text, parser, svgs


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        program = shutil.which(name)
        if program:
            return program
    return None


def run_chromium(chromium, work, arguments, where):
    """Chromium on a profile of its own; its output, or None having failed."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    environment = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--no-first-run", "--no-default-browser-check", f"--user-data-dir={profile}"] + arguments
    try:
        done = subprocess.run(command, capture_output=True, timeout=BROWSER_SECONDS, env=environment)
    except subprocess.TimeoutExpired:
        check(False, f"{where}: chromium did not finish in {BROWSER_SECONDS} s")
        return None
    if not check(done.returncode == 0, f"{where}: chromium exited with {done.returncode}"):
        print(done.stderr.decode("utf-8", "replace")[-3000:])
        return None
    return done.stdout


def read_png(path):
    """The image as (width, height, rows of RGB tuples): 8-bit RGB or RGBA
    PNGs, as Chromium writes them, without interlacing."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, header, compressed = 8, None, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(compressed))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xff
        elif kind == 2:
            line = bytearray((a + b) & 0xff for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xff
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xff
        rows.append(line)
        previous = line
    pixels = [[tuple(line[x * channels:x * channels + 3]) for x in range(width)] for line in rows]
    return width, height, pixels


def box_of(pixels, colour):
    """The smallest box (x0, y0, x1, y1) holding every pixel of the colour, or None."""
    xs, ys = [], []
    for y, row in enumerate(pixels):
        found = [x for x, pixel in enumerate(row) if pixel == colour]
        if found:
            ys.append(y)
            xs += [found[0], found[-1]]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def count_in(pixels, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for row in pixels[y0:y1] for pixel in row[x0:x1] if test(pixel))


def screenshot(chromium, work, page, where):
    shot = work / (page.stem + ".png")
    run_chromium(chromium, work, [f"--screenshot={shot}", "--window-size=1200,2000", page.resolve().as_uri()], where)
    if not check(shot.is_file() and shot.stat().st_size > 0, f"{where}: no screenshot"):
        return None
    try:
        return read_png(shot)
    except (ValueError, zlib.error, struct.error, TypeError) as error:
        check(False, f"{where}: the screenshot cannot be read: {error}")
        return None


def check_game_screenshot(image, where):
    """The graph and the diagrams drawn, in their colours."""
    _, _, pixels = image
    colours = {pixel for row in pixels[::4] for pixel in row[::4]}
    check(len(colours) > 100, f"{where}: only {len(colours)} colours: a blank page?")

    graph = box_of(pixels, BLACK_SHARE)
    if check(graph is not None, f"{where}: no graph (Black's share)"):
        width, height = graph[2] - graph[0], graph[3] - graph[1]
        check(width > 800 and height > 150, f"{where}: the graph is {width}x{height}")
        for name, colour, least in (("White's share", WHITE_SHARE, 5000), ("the inaccuracy", INACCURACY, 40),
                                    ("the mistake", MISTAKE, 40), ("the blunder", BLUNDER, 40)):
            n = count_in(pixels, graph, lambda pixel: pixel == colour)
            check(n >= least, f"{where}: {n} pixels of {name}'s colour in the graph, fewer than {least}")

    board = box_of(pixels, LIGHT_SQUARE)
    if check(board is not None, f"{where}: no diagram (light squares)"):
        for name, colour, least in (("light squares", LIGHT_SQUARE, 20000), ("dark squares", DARK_SQUARE, 20000),
                                    ("White's pieces", WHITE_PIECE, 2000), ("Black's pieces", BLACK_PIECE, 2000)):
            n = count_in(pixels, board, lambda pixel: pixel == colour)
            check(n >= least, f"{where}: {n} pixels of {name} in the diagrams, fewer than {least}")
        # the arrows, seen through: red and green over the squares
        red = count_in(pixels, board, lambda p: p[0] > p[1] + 80 and p[0] > p[2] + 80)
        green = count_in(pixels, board, lambda p: p[1] > p[0] + 60 and p[1] > p[2] + 40)
        check(red > 300, f"{where}: {red} red pixels of the played moves' arrows")
        check(green > 300, f"{where}: {green} green pixels of the engine's moves' arrows")


def check_plain_screenshot(image, where):
    _, _, pixels = image
    colours = {pixel for row in pixels[::2] for pixel in row[::2]}
    check(len(colours) > 20, f"{where}: only {len(colours)} colours: a blank page?")


def count_tags(text, name):
    return len(re.findall(rf"<{name}\b", text))


def check_dom(chromium, work, page, text, where):
    """The DOM Chromium built holds every drawing the file does."""
    dom = run_chromium(chromium, work, ["--dump-dom", page.resolve().as_uri()], where)
    if dom is None:
        return None
    dom = dom.decode("utf-8", "replace")
    for name in ("svg", "polygon", "polyline", "path", "circle", "use", "rect", "table", "a"):
        check(count_tags(dom, name) == count_tags(text, name),
              f"{where}: {count_tags(dom, name)} <{name}> in the DOM, {count_tags(text, name)} in the file")
    check("<script" not in dom, f"{where}: a script in the DOM")
    return dom


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sample", required=True, type=Path)
    parser.add_argument("--out", type=Path, help="write the pages and screenshots here and keep them")
    args = parser.parse_args()

    chromium = find_chromium()
    if chromium is None:
        print("chromium not found (Debian's chromium package): skipped")
        return SKIP_CODE

    temporary = None
    if args.out:
        shutil.rmtree(args.out, ignore_errors=True)
        work = args.out
        work.mkdir(parents=True)
    else:
        temporary = tempfile.TemporaryDirectory(prefix="vardeno-report-")
        work = Path(temporary.name)
    folder = work / "report"
    done = subprocess.run([str(args.sample), str(folder)], capture_output=True, text=True, timeout=60)
    if not check(done.returncode == 0, f"report_sample exited with {done.returncode}: {done.stderr}"):
        return 1

    pages = {name: check_page_file(folder / name) for name in ("game-000001.html", "game-000002.html", "index.html")}
    if any(page is None for page in pages.values()):
        return 1

    # the game with the mistakes: the graph and one diagram each
    text, parsed, svgs = pages["game-000001.html"]
    check(len(svgs) == 3, f"game 1: {len(svgs)} drawings, not the graph and two diagrams")
    check(count_tags(text, "use") == 31 + 32, f"game 1: {count_tags(text, 'use')} pieces on the diagrams")
    check(text.count('class="arrow played"') == 2 and text.count('class="arrow best"') == 2,
          "game 1: not two arrows of each kind")
    check(text.count('class="marker"') == 3, "game 1: not three markers on the graph")
    check(parsed.comments and parsed.comments[0].startswith(" vardeno-analyse row: game=1 "),
          "game 1: the row is not the page's first comment")
    check(re.search(r'<a href="index\.html">', text), "game 1: no link to the index")

    # the awkward game: names shown as text, never as markup
    text2, parsed2, svgs2 = pages["game-000002.html"]
    shown = "".join(parsed2.text)
    check("O'Neil \"The <script>alert(1)</script> Kid\"" in shown, "game 2: White's name not shown as written")
    check("M\u00fcller, \u0141ukasz" in shown, "game 2: Black's name not shown as written")
    check(len(svgs2) == 1, f"game 2: {len(svgs2)} drawings, not the graph alone")

    index_text, index_parsed, _ = pages["index.html"]
    links = re.findall(r'href="(game-\d+\.html)"', index_text)
    check(sorted(set(links)) == ["game-000001.html", "game-000002.html"], f"index: links {sorted(set(links))}")
    check(index_parsed.counts.get("tr", 0) == 4, f"index: {index_parsed.counts.get('tr', 0)} rows, not 2 + 2 heads")

    for name, (page_text, _, _) in pages.items():
        page = folder / name
        dom = check_dom(chromium, work, page, page_text, name)
        if dom is not None and name.startswith("game"):
            check("<!-- vardeno-analyse row:" in dom, f"{name}: the row's comment is not a comment in the DOM")
            body = re.sub(r"<!--.*?-->", "", dom, flags=re.S)
            check("vardeno-analyse" not in body and "--&gt;" not in body, f"{name}: the row leaks into the page")
        image = screenshot(chromium, work, page, name)
        if image is None:
            continue
        if name == "game-000001.html":
            check_game_screenshot(image, name)
        else:
            check_plain_screenshot(image, name)
    if args.out:
        print(f"pages and screenshots in {work}")

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
