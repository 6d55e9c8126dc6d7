#!/usr/bin/env python3
"""Writes a plain text document for the benchmarks: PAGES Letter pages of
ordinary prose in Helvetica, about 46 lines a page, with the word
"quillwort" on page 700 (or the last page) for the rare-word find.

Usage: bench/make_text_pdf.py OUT.pdf PAGES
"""
import sys

PROSE = (
    "The committee met on the third floor of the old library to discuss the "
    "budget for the coming year. Most of the members agreed that the reading "
    "room needed new lamps, and that the catalogue should be moved to the "
    "computer in the corner. The treasurer reported that the annual fair had "
    "raised more than the year before, thanks to the bake sale and the used "
    "book stall. A short discussion followed about opening hours on Saturday "
    "mornings, when the building is busiest and the staff are fewest. It was "
    "decided to ask for volunteers at the next general meeting of the society. "
)
RARE_WORD = "quillwort"
LINES_PER_PAGE = 46
CHARS_PER_LINE = 92


def wrapped_lines(page_number, rare_page):
    words = PROSE.split()
    start = (page_number * 7) % len(words)
    words = words[start:] + words[:start]
    if page_number == rare_page:
        words = words[:20] + [RARE_WORD] + words[20:]
    lines, line = [], ""
    index = 0
    while len(lines) < LINES_PER_PAGE:
        word = words[index % len(words)]
        index += 1
        if len(line) + 1 + len(word) > CHARS_PER_LINE:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word).strip()
    return lines


def escaped(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def page_stream(page_number, rare_page):
    parts = ["BT /F1 10.5 Tf 13 TL 56 740 Td"]
    parts.append("(Page %d) Tj T* T*" % (page_number + 1))
    for line in wrapped_lines(page_number, rare_page):
        parts.append("(%s) Tj T*" % escaped(line))
    parts.append("ET")
    return "\n".join(parts).encode("latin-1")


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    out, pages = sys.argv[1], int(sys.argv[2])
    rare_page = min(699, pages - 1)
    objects = {}
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    kids = []
    for page in range(pages):
        page_id, content_id = 4 + 2 * page, 5 + 2 * page
        kids.append("%d 0 R" % page_id)
        objects[page_id] = (
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
            "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % content_id
        ).encode()
        stream = page_stream(page, rare_page)
        objects[content_id] = (
            b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"
        )
    objects[2] = ("<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, " ".join(kids))).encode()

    body = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(body)
        body += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref_at = len(body)
    count = max(objects) + 1
    body += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for number in range(1, count):
        body += b"%010d 00000 n \n" % offsets[number]
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref_at)
    with open(out, "wb") as handle:
        handle.write(body)
    return 0


if __name__ == "__main__":
    sys.exit(main())
