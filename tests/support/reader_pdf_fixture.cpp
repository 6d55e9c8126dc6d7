// A document with what readers navigate by: text to find and copy, links of
// every kind on page 1, a nested outline, named destinations and page
// labels. Written byte by byte so that every object is as a test expects.
#include "pdf_fixtures.h"

namespace lumbrel::fixtures {

namespace {

QByteArray stream(const QByteArray& content) {
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// A page's text, under a stripe of the page's own colour across its top
// (above the first line), so that a look at the screen tells the pages apart.
QByteArray page_content(const QByteArray& stripe, const std::vector<QByteArray>& lines) {
    QByteArray content = stripe + " rg 0 745 612 47 re f\nBT 0 g /F1 12 Tf 72 720 Td 16 TL\n";
    for (const QByteArray& line : lines) content += "(" + line + ") Tj T*\n";
    return content + "ET";
}

QByteArray link(const QByteArray& rect, const QByteArray& target) {
    return "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + rect + "] " + target + " >>";
}

}  // namespace

// Objects: 1 catalog, 2 page tree, 3-7 the pages, 8 the font, 9-13 the
// pages' text, 14-21 the links of page 1, 22-25 the outline.
QByteArray reader_pdf() {
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 22 0 R"
        " /Names << /Dests << /Names [(chapter2) [4 0 R /XYZ 0 700 0]] >> >>"
        " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >> >>",
        "<< /Type /Pages /Count 5 /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] >>",
    };
    for (int page = 0; page < 5; ++page) {
        QByteArray annots =
            page == 0 ? " /Annots [14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R]"
                      : QByteArray();
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
            " /Resources << /Font << /F1 8 0 R >> >> /Contents " +
            QByteArray::number(9 + page) + " 0 R" + annots + " >>");
    }
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back(stream(page_content("0.8 0.1 0.1", {"First page", "Copy this line please"})));
    objects.push_back(
        stream(page_content("0.1 0.6 0.1", {"Second page", "the zebracorn lives here"})));
    objects.push_back(stream(page_content("0.1 0.1 0.8", {"Third page"})));
    objects.push_back(
        stream(page_content("0.8 0.6 0", {"Fourth page", "zebracorn one and Zebracorn two"})));
    objects.push_back(stream(page_content("0.6 0 0.6", {"Fifth page"})));
    // Page 1's links, one under another from y = 600 down, 20 points high.
    objects.push_back(link("72 600 300 620", "/Dest [5 0 R /XYZ 0 500 0]"));
    objects.push_back(link("72 560 300 580", "/Dest (chapter2)"));
    objects.push_back(link("72 520 300 540", "/A << /S /URI /URI (https://example.com/docs) >>"));
    objects.push_back(link("72 480 300 500", "/A << /S /URI /URI (mailto:someone@example.com) >>"));
    objects.push_back(link("72 440 300 460", "/A << /S /URI /URI (http://example.com/) >>"));
    objects.push_back(link("72 400 300 420", "/A << /S /URI /URI (file:///etc/passwd) >>"));
    objects.push_back(link("72 360 300 380", "/A << /S /Launch /F (calc.exe) >>"));
    objects.push_back(link("72 320 300 340", "/A << /S /URI /URI (javascript:alert\\(1\\)) >>"));
    objects.push_back("<< /Type /Outlines /First 23 0 R /Last 25 0 R /Count 3 >>");
    objects.push_back(
        "<< /Title (Part A) /Parent 22 0 R /Next 25 0 R /First 24 0 R /Last 24 0 R"
        " /Count 1 /Dest [3 0 R /Fit] >>");
    objects.push_back("<< /Title (Section A.1) /Parent 23 0 R /Dest (chapter2) >>");
    objects.push_back(
        "<< /Title (Part B) /Parent 22 0 R /Prev 23 0 R /Dest [6 0 R /XYZ 0 400 0] >>");
    return raw_pdf(objects);
}

// Objects: 1 catalog, 2 page tree, 3 the font, then each page and its
// text. Each page holds 40 lines of 10 words drawn from a few common ones,
// in an order fixed by `seed`.
QByteArray wordy_pdf(int pages, unsigned seed) {
    static const char* const words[] = {"the",   "quick", "brown", "fox", "jumps",
                                        "over",  "lazy",  "dog",   "The", "theme",
                                        "other", "tax",   "form",  "THE", "amount"};
    constexpr int word_count = sizeof words / sizeof words[0];
    unsigned state = seed;
    auto next_word = [&state] {
        state = state * 1103515245u + 12345u;
        return words[(state >> 16) % word_count];
    };
    QByteArray kids;
    for (int page = 0; page < pages; ++page) kids += QByteArray::number(4 + 2 * page) + " 0 R ";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int page = 0; page < pages; ++page) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
            " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
            QByteArray::number(5 + 2 * page) + " 0 R >>");
        QByteArray content = "BT /F1 10 Tf 50 760 Td 17 TL\n";
        for (int line = 0; line < 40; ++line) {
            QByteArray text;
            for (int word = 0; word < 10; ++word) text += QByteArray(word ? " " : "") + next_word();
            content += "(" + text + ") Tj T*\n";
        }
        objects.push_back(stream(content + "ET"));
    }
    return raw_pdf(objects);
}

}  // namespace lumbrel::fixtures
