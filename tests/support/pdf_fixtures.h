#pragma once
// Small PDFs made on the fly with QPDF for the tests: plain pages in
// chosen sizes and colours, rotated and cropped pages, encrypted files and
// forms.

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPDF;

namespace lumbrel::fixtures {

struct PageSpec {
    double width = 612;   // media box width, points
    double height = 792;  // media box height, points
    double origin_x = 0;  // media box lower-left corner
    double origin_y = 0;
    int rotate = 0;                     // /Rotate value, written as given
    std::optional<QRectF> crop;         // /CropBox (x0, y0, w, h) in default user space
    QColor fill = QColor(220, 40, 40);  // the page is filled with this colour,
                                        // leaving a 10 % white margin
    double user_unit = 1;               // /UserUnit, written when not 1
    std::string content_tail;           // written at the very end of the page's content
};

// A PDF with one page for each entry of `pages`.
QByteArray make_pdf(const std::vector<PageSpec>& pages);

// `count` plain letter-size pages.
QByteArray make_pages(int count);

// The same document encrypted (AES-256) with a user and an owner password.
// An empty user password gives a file that opens without asking.
QByteArray encrypt(const QByteArray& pdf, const QString& user_password,
                   const QString& owner_password = QStringLiteral("owner-secret"));

// A one-page form with a text field whose value is "Hello form". With
// `with_appearance` the widget carries an appearance stream showing the value;
// with `need_appearances` the form sets /NeedAppearances true.
QByteArray make_form_pdf(bool with_appearance, bool need_appearances);

// A two-page form to fill in, every field without a value unless said
// (rectangles in PDF space, letter pages):
//   page 1, in this /Annots order:
//   - "name": text, /DA size 12, tooltip "Your name", (72, 700)-(372, 724);
//   - "code": text, /MaxLen 5, centred, /DA size 0, (72, 650)-(200, 674);
//   - "ref": read-only text "R-1", (220, 650)-(372, 674);
//   - "notes": multi-line text, (72, 540)-(372, 630);
//   - "agree": check box, on state "Yes", off, (72, 500)-(90, 518);
//   - "size": radio group of two buttons, "S" at (72, 460)-(90, 478) and
//     "L" at (120, 460)-(138, 478), none on;
//   - "colour": combo box of Red, Green, Blue, "Red", (72, 400)-(200, 420);
//   - "fruit": list box of Apple and Banana (values "a", "b"),
//     (220, 340)-(372, 420);
//   page 2:
//   - "city": text, (72, 700)-(372, 724).
// With `with_scripts` the form has a calculation order naming "name", and
// "name" a calculation script.
QByteArray make_fillable_form_pdf(bool with_scripts = false);

// One white letter page whose /Annots lists each annotation dictionary of
// `annotations`, written in PDF syntax (without /Type, /P), as an object
// of its own. With `object_streams` they are written in compressed object
// streams, where no scan of the file's bytes sees them.
QByteArray annotated_pdf(const std::vector<std::string>& annotations, bool object_streams = false);

// One white letter page with annotations that carry their geometry only,
// no appearance stream, each in a colour of its own (points in PDF space):
//   - a Line from (100, 700) to (300, 700), red, 4 wide (/BS /W);
//   - an Ink stroke (100, 600), (200, 640), (300, 600), blue, 4 wide
//     (/Border);
//   - a Square over (100, 400)-(200, 500), green inside (/IC), its border
//     magenta and 6 wide;
//   - a Highlight over (100, 300)-(300, 320), yellow;
//   - a StrikeOut over (400, 700)-(550, 730), dark green (0 0.5 0);
//   - a hidden (/F 2) Circle over (400, 400)-(500, 500), cyan inside and
//     out;
// and a Square over (400, 100)-(500, 200), red (/C and /IC), whose own
// appearance stream fills it mid grey (0.5).
QByteArray bare_annotations_pdf();

// Five letter pages, each with a stripe of its own colour across its top
// (red, green, blue, orange, purple: 0.8 0.1 0.1, 0.1 0.6 0.1, 0.1 0.1 0.8,
// 0.8 0.6 0, 0.6 0 0.6), and text to find ("zebracorn" once on page 2, twice
// on page 4) and copy ("Copy this line please" on page 1); on page 1, eight
// links 20 points high from y = 600 down (PDF space), each 40 points below
// the one before: to page 3 at y 500, to the named "chapter2" (page 2 at
// y 700), https, mailto, http, file:, a Launch action and javascript:. An
// outline: "Part A" (page 1) holding "Section A.1" (chapter2), and "Part
// B" (page 4 at y 400). Page labels i, ii, 1, 2, 3.
QByteArray reader_pdf();

// `pages` pages of common words, 400 to a page, many of them "the" in
// every letter case and inside longer words: for counting what a search
// finds against a text extractor.
QByteArray wordy_pdf(int pages, unsigned seed = 7);

// --- damaged files, each as a reader meets it in the wild ---

// A file written byte by byte from numbered object bodies ("<< ... >>",
// object 1 first; object 1 is the catalog), with a correct cross-reference
// table. `swap` names two object numbers whose table entries trade places.
QByteArray raw_pdf(const std::vector<QByteArray>& objects, std::pair<int, int> swap = {0, 0});

// A /Pages chain `depth` nodes deep under the catalog. With `loop`, its
// last node lists itself as a kid; with `page`, the last node also holds
// one 300 x 400 point page. Every node claims one page.
QByteArray page_chain(int depth, bool loop, bool page);

// One 300 x 400 point page under a root that claims `claimed` pages.
QByteArray miscounted_pages(int claimed);

// One 300 x 400 point page whose entry in the cross-reference table has
// traded places with its content stream's: QPDF finds both again.
QByteArray swapped_xref_offsets();

// Damage QPDF can neither read past nor repair, while the engine (and
// other readers) show the one 300 x 400 point page with a blue square:
// the catalog's /Pages is itself the page; the trailer holds an array
// nested `depth` deep, past what QPDF reads, so that it finds no /Root; a
// cross-reference stream (uncompressed) whose entry for the catalog points
// into the middle of another object.
QByteArray pages_node_is_a_page();
QByteArray deeply_nested_trailer(int depth);
QByteArray broken_xref_stream();

// Two letter pages. Page 1 draws one 100000 x 100000 image, 1 bit per
// component, DeviceRGB, from 3 bytes of data: the engine takes many
// seconds over it. Page 2 is a plain green page.
QByteArray slow_page_pdf();

// `count` 300 x 400 point pages, linearized by QPDF, then damaged in the
// first bytes as written: "/Kids" -> "/Kidz" in the page tree's root (the
// tree holds no page, while the linearization data still says `count`), or
// the linearization data's page count said to be 9.
enum class LinearizedDamage { PageTreeGone, PageCountWrong };
QByteArray damaged_linearized(int count, LinearizedDamage damage);

// --- hostile files, made to exhaust whoever reads them ---

// One letter page, with a link to https://example.com/ and the label "i",
// and an outline of item "A" (going to the page) whose chains point back:
// its /Next is itself; it and a second item "B" are each other's /Next; its
// only child "B" has as /First the item "A" or the outline's root; or "A"
// is its own /Parent and its own /First.
enum class OutlineLoop {
    NextIsItself,
    TwoSiblings,
    ChildHoldsParent,
    ChildHoldsRoot,
    ParentIsItself
};
QByteArray looping_outline(OutlineLoop loop);

// One string object of `bytes` bytes ("https://example.com/" and then
// 'a's), used `uses` times: as the /URI of that many link annotations on
// page 1, as the /Title of an outline of that many items, or as the /P
// prefix of page label ranges starting on every second page of a document
// of `uses` letter pages.
enum class SharedStringUse { LinkAddress, OutlineTitle, LabelPrefix };
QByteArray shared_string_pdf(SharedStringUse use, int uses, int bytes);

// One letter page and an outline of `items` items in one row, "Item 1"
// onwards, each going to the page.
QByteArray long_outline(int items);

// A page tree whose root lists one 300 x 400 point page `entries` times
// in its /Kids (and counts as many pages): a few bytes each, a page each.
QByteArray repeated_kids(int entries);

// The document as written by QPDF, with a fixed ID so the bytes repeat.
QByteArray pdf_bytes(QPDF& pdf);

// Writes bytes to a file; returns false on failure.
bool write_file(const QString& path, const QByteArray& bytes);

}  // namespace lumbrel::fixtures
