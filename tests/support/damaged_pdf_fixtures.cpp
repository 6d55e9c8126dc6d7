// Damaged files for the tests: page trees that loop, run too deep or
// miscount, a cross-reference table with entries swapped, and linearized
// files whose first bytes disagree with their page tree.
#include "pdf_fixtures.h"

#ifndef POINTERHOLDER_TRANSITION
// Set only when the build has not set it, and before the first qpdf header so that those headers
// see it.
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace lumbrel::fixtures {

namespace {

// Fills a 50 by 50 square at (10, 10); its byte count, trailing newline included, becomes the
// stream's /Length.
const QByteArray kContent = "0 0 1 rg 10 10 50 50 re f\n";

QByteArray content_stream() {
    return "<< /Length " + QByteArray::number(kContent.size()) + " >>\nstream\n" + kContent +
           "endstream";
}

// A 300 by 400 page with empty resources, whose /Parent and /Contents name objects by number at
// generation 0.
QByteArray page_object(int parent, int contents) {
    return "<< /Type /Page /Parent " + QByteArray::number(parent) +
           " 0 R /MediaBox [0 0 300 400] /Resources << >> /Contents " +
           QByteArray::number(contents) + " 0 R >>";
}

QByteArray ref(int number) {
    return QByteArray::number(number) + " 0 R";
}

}  // namespace

// Numbers the objects from 1 in the order given, so objects[0] must be the catalog that the
// trailer's /Root names. It then writes a classic cross-reference table of their byte offsets.
// swap holds two 1-based object numbers whose table entries trade places, leaving each pointing at
// the other's bytes. A pair with either number at or below 0 swaps nothing, and a number past the
// last object makes at() throw std::out_of_range.
QByteArray raw_pdf(const std::vector<QByteArray>& objects, std::pair<int, int> swap) {
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    if (swap.first > 0 && swap.second > 0)
        std::swap(offsets.at(size_t(swap.first - 1)), offsets.at(size_t(swap.second - 1)));
    const qsizetype xref = out.size();
    // The free object 0 is counted too: four objects give /Size 5 and the subsection header "0 5".
    const QByteArray size = QByteArray::number(int(objects.size() + 1));
    out += "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        // Each entry is exactly 20 bytes: a ten-digit offset, generation 00000, type n and a
        // space-newline ending.
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        out += entry;
    }
    out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return out;
}

// A catalog, then depth Pages nodes as objects 2 to depth + 1, each the only kid of the one
// before, and every one claiming /Count 1 whatever lies below it. For depth 3 with loop and page
// set, nodes 2, 3 and 4 are chained, node 4 lists itself and page 5 as kids, and 6 is the content.
// With neither flag the last node has empty /Kids. With depth 0 and page set, no node is made and
// the catalog's /Pages 2 0 R lands on the page itself.
QByteArray page_chain(int depth, bool loop, bool page) {
    // 1: catalog; 2 .. depth + 1: the chain; then the page and its content.
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    const int last = depth + 1;
    const int page_number = depth + 2;
    for (int number = 2; number <= last; ++number) {
        QByteArray kids;
        if (number < last) {
            kids = ref(number + 1);
        } else {
            if (loop) kids += ref(number);
            if (page) kids += (kids.isEmpty() ? "" : " ") + ref(page_number);
        }
        const QByteArray parent = number > 2 ? "/Parent " + ref(number - 1) + " " : "";
        objects.push_back("<< /Type /Pages " + parent + "/Kids [" + kids + "] /Count 1 >>");
    }
    if (page) {
        objects.push_back(page_object(last, page_number + 1));
        objects.push_back(content_stream());
    }
    return raw_pdf(objects);
}

// The catalog's /Pages points straight at a /Page object, which has no /Parent and no Pages node
// above it.
QByteArray pages_node_is_a_page() {
    return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Page /MediaBox [0 0 300 400] /Resources << >> /Contents 3 0 R >>",
                    content_stream()});
}

// Builds a sound one-page file, then puts depth empty arrays nested in one another under /Deep in
// the trailer; depth 3 gives "[[[]]]". The trailer follows the table and startxref holds the
// table's offset, so growing the trailer leaves every offset right.
QByteArray deeply_nested_trailer(int depth) {
    QByteArray pdf =
        raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 page_object(2, 4), content_stream()});
    const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
    pdf.replace("/Root 1 0 R >>", "/Root 1 0 R /Deep " + nested + " >>");
    return pdf;
}

// The same four objects as a sound one-page file, indexed by an uncompressed cross-reference
// stream instead of a table, in which only the catalog's entry is wrong.
QByteArray broken_xref_stream() {
    const std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             page_object(2, 4), content_stream()};
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The catalog's entry points a few bytes into the page tree's object.
    offsets[0] = offsets[1] + 7;
    const int xref_number = int(objects.size()) + 1;
    offsets.push_back(out.size());
    // Entries of 1 + 4 + 2 bytes: type, offset, generation.
    QByteArray entries;
    // Offsets go out big-endian in four bytes, so 0x1234 becomes 00 00 12 34; the generation takes
    // two bytes the same way.
    auto entry = [&entries](int type, qsizetype offset, int generation) {
        entries += char(type);
        for (int shift = 24; shift >= 0; shift -= 8) entries += char((offset >> shift) & 0xff);
        entries += char((generation >> 8) & 0xff);
        entries += char(generation & 0xff);
    };
    entry(0, 0, 65535);
    for (qsizetype offset : offsets) entry(1, offset, 0);
    // /Size is one past the highest number, 6 here. No filter is named, so the entries sit raw:
    // six entries of 7 bytes give /Length 42.
    out += QByteArray::number(xref_number) + " 0 obj\n<< /Type /XRef /Size " +
           QByteArray::number(xref_number + 1) + " /W [1 4 2] /Root 1 0 R /Length " +
           QByteArray::number(entries.size()) + " >>\nstream\n" + entries +
           "\nendstream\nendobj\nstartxref\n" + QByteArray::number(offsets.back()) + "\n%%EOF\n";
    return out;
}

// One real page referenced entries times from a single /Kids array, with a /Count that agrees:
// entries 3 gives "3 0 R 3 0 R 3 0 R " and /Count 3. The reserve covers the six bytes each
// reference takes.
QByteArray repeated_kids(int entries) {
    QByteArray kids;
    kids.reserve(qsizetype(entries) * 6);
    for (int i = 0; i < entries; ++i) kids += "3 0 R ";
    return raw_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(entries) + " >>",
         page_object(2, 4), content_stream()});
}

QByteArray miscounted_pages(int claimed) {
    return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count " + QByteArray::number(claimed) + " >>",
                    page_object(2, 4), content_stream()});
}

// The table entries for the page (3) and its content (4) trade offsets, so each number resolves to
// the other's bytes.
QByteArray swapped_xref_offsets() {
    return raw_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         page_object(2, 4), content_stream()},
        {3, 4});
}

// Two pages. The first paints an image over the whole page; the image is declared as 100000 by
// 100000 RGB pixels at one bit each, but its stream holds only three bytes. The second page is a
// plain green fill with no resources.
QByteArray slow_page_pdf() {
    const QByteArray draw_image = "q 612 0 0 792 0 0 cm /Im1 Do Q";
    const QByteArray green = "0.1 0.6 0.1 rg 0 0 612 792 re f";
    return raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R "
        ">> >> "
        "/Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 1 /Length 3 >>\nstream\nabc\nendstream",
        "<< /Length " + QByteArray::number(draw_image.size()) + " >>\nstream\n" + draw_image +
            "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>",
        "<< /Length " + QByteArray::number(green.size()) + " >>\nstream\n" + green + "\nendstream",
    });
}

// Linearizes a count-page file from make_pdf with qpdf, then alters one token without changing the
// byte count, so every offset stays valid. PageTreeGone renames /Kids to /Kidz; the other damage
// sets the page count /N of the linearization dictionary to 9. The token must occur once and both
// spellings must be the same length, or it throws. Count 10 gives "/N 10 ", six bytes against
// five, so only counts 1 to 9 pass, and count 9 comes back unchanged.
QByteArray damaged_linearized(int count, LinearizedDamage damage) {
    const QByteArray plain = make_pdf(std::vector<PageSpec>(size_t(count), PageSpec{300, 400}));
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("fixture", plain.constData(), static_cast<size_t>(plain.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.setLinearization(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    QByteArray bytes(reinterpret_cast<const char*>(buffer->getBuffer()),
                     static_cast<qsizetype>(buffer->getSize()));
    // Same lengths, so every offset in the file stays right.
    const QByteArray from = damage == LinearizedDamage::PageTreeGone
                                ? QByteArray("/Kids")
                                : "/N " + QByteArray::number(count) + " ";
    const QByteArray to =
        damage == LinearizedDamage::PageTreeGone ? QByteArray("/Kidz") : QByteArray("/N 9 ");
    if (bytes.count(from) != 1 || from.size() != to.size())
        throw std::runtime_error("unexpected linearized layout");
    return bytes.replace(from, to);
}

}  // namespace lumbrel::fixtures
