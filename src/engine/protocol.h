#pragma once
// What the window's process and the engine process say to each other.
//
// Each message is one frame: its length (four bytes, little-endian), then
// its body, written with QDataStream. The window asks, the engine answers,
// one request at a time; every answer carries its request's id, and an
// answer with another id than the one awaited is stale and dropped.
// Bitmaps and document bytes go through shared memory (shared_memory.h),
// named in the messages: the pipe carries only the small rest.
//
// Pure code: no widgets, no engine calls.

#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include "forms/form_fields.h"
#include "markup/fonts.h"
#include "markup/markup_record.h"
#include "view/navigation.h"

namespace lumbrel::engine {

// The longest frame either side accepts: a bigger length is a broken
// conversation, not a message.
inline constexpr quint32 MAX_FRAME_BYTES = 512u * 1024 * 1024;
inline constexpr int FRAME_HEADER_BYTES = 4;

enum class Op : quint8 {
    Open = 1,     // the document's bytes, in shared memory, and its password
    Render,       // a page, or a part of one, at a size
    PageText,     // a page's text
    TextBoxes,    // where characters of a page's text stand
    Selection,    // the text between two points of a page
    FindOnPage,   // every occurrence of a word on a page, with its boxes
    Navigation,   // links, outline and page labels
    Compose,      // marks burned into a document's bytes, in shared memory
    CountOnPage,  // how often a word occurs on a page, without where
    Sheets,       // a document's pages laid out on sheets of paper, in shared memory
    Form,         // the form's fields and their values
    Settle,       // after a first look: the opening as the whole check found it, once done
};

struct Request {
    Op op = Op::Open;
    quint64 id = 0;
    // Open
    QString memory_name;  // shared memory holding the bytes
    quint64 byte_count = 0;
    QString password;
    // Open: the marks this program burned into the document come back as
    // records to edit (checked_open.h).
    bool take_back_marks = false;
    // Open: a long document may answer at once with a first look
    // (first_look.h), its page 1 drawn from a copy of its own, while the
    // whole document is checked and opened behind it: Settle tells when.
    bool first_look = false;
    // Open: the width of the canvas the window expects to show the
    // document in, in its own pixels, and how many device pixels make one
    // of them; 0 wide when it does not know. A first look draws page 1
    // early as the window will ask for it there, fitted to the width.
    int expected_view_width = 0;
    double expected_pixel_ratio = 1.0;
    // Render: also the window's memory to draw into (memory_name,
    // byte_count), when it lends some.
    int page = 0;
    QSize page_pixels;
    QRect part;
    // TextBoxes
    int start = 0;
    int length = 0;
    // Selection
    QPointF from;
    QPointF to;
    // FindOnPage, CountOnPage
    QString needle;
    // Compose: the document (memory_name, byte_count, password), the marks
    // and the fonts they may be set in.
    std::vector<MarkupRecord> records;
    std::vector<TrueTypeFamily> windows_families;
    std::vector<TrueTypeFamily> fallback_families;
    // Compose: the values the user gave the form's fields, set before the
    // marks go in; with `draw_form_fields` the fields are then drawn into
    // the pages as the engine's copy has them (a printout).
    std::vector<FieldValue> form_values;
    bool draw_form_fields = false;
    // Compose: the pages the viewer shows, which the copy must hold; 0 for
    // no check.
    quint64 shown_pages = 0;
    // Sheets: the document (memory_name, byte_count, password), its pages
    // first_page to last_page (from 0), and the sheet in points.
    int first_page = 0;
    int last_page = 0;
    QSizeF sheet;
    QRectF printable;
    QString title;
};

// Why an opening did not give a document.
enum class OpenOutcome : quint8 {
    Opened,
    NeedsPassword,
    UnsupportedProtection,
    SizeProblem,  // `size_problem` says what
    Unreadable,   // damaged beyond repair, or not a PDF
    FirstLook,    // `page_count` pages, each taken as `first_size` until settled
    Pending,      // Settle: the check is still under way
};

struct OpenAnswer {
    OpenOutcome outcome = OpenOutcome::Unreadable;
    QString size_problem;
    bool repaired = false;
    bool damaged = false;  // shown as the engine reads it: QPDF could not repair it
    // The document's bytes from now on, in shared memory, when they differ
    // from the bytes given: QPDF's rewrite of damaged bytes, or the bytes
    // with the marks taken back out of them.
    QString document_memory_name;
    quint64 document_byte_count = 0;
    // The engine's own copy of the document (form fields drawn into the
    // pages), in shared memory, when it differs from the document's bytes:
    // a printout is composed from it, so that it shows what the view shows.
    QString shown_memory_name;
    quint64 shown_byte_count = 0;
    std::vector<QSizeF> sizes;
    bool has_form_fields = false;
    // The marks taken back, and the count of pages whose marks stay burned
    // in (checked_open.h).
    std::vector<MarkupRecord> editable_marks;
    qint32 pages_with_fixed_marks = 0;
    // FirstLook
    qint32 page_count = 0;
    QSizeF first_size;
};

struct Answer {
    quint64 id = 0;
    bool ok = false;  // false: the request could not be done (a page that cannot be drawn)
    OpenAnswer open;
    // Render: the bitmap (RGB32) in shared memory.
    QString memory_name;
    QSize image_size;
    int bytes_per_line = 0;
    // PageText, Selection
    QString text;
    // TextBoxes, Selection
    std::vector<QRectF> boxes;
    // FindOnPage: each occurrence's boxes
    std::vector<std::vector<QRectF>> hits;
    // CountOnPage
    qint32 hit_count = 0;
    Navigation navigation;
    FormInfo form;
    // Compose, Sheets: the result (in shared memory under memory_name) and
    // what the composer said.
    quint64 byte_count = 0;
    QString error;
    QString warning;
    bool needs_password = false;
    std::vector<int> unmarked_pages;
    // Compose: why the copy cannot be used, when it was checked and does
    // not hold the pages shown; empty otherwise.
    QString copy_problem;
    // Compose: from 0 to 100 in the answers sent ahead of the last, which
    // tell how much of the document is written; -1 in the last.
    qint32 progress = -1;
};

// A frame for the message: header and body.
QByteArray frame_request(const Request& request);
QByteArray frame_answer(const Op op, const Answer& answer);

// The body of a frame, without its header. None when it does not read as a
// message of its kind.
std::optional<Request> read_request(const QByteArray& body);
// `op` is the request's: an answer is read as the answer to it.
std::optional<Answer> read_answer(Op op, const QByteArray& body);

// The length a frame's header announces; none beyond MAX_FRAME_BYTES.
std::optional<quint32> frame_length(const char header[FRAME_HEADER_BYTES]);

}  // namespace lumbrel::engine
