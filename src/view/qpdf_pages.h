#pragma once
// The QPDF side of reading pages, shared by the page-size reader, the
// page-tree check and the composer. Includes QPDF's headers: for sources
// that use QPDF themselves.

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <array>

namespace lumbrel::qpdf_pages {

// Reads `data` into `pdf` quietly (no warnings on stdout or stderr). QPDF
// keeps a pointer to the bytes: they must outlive `pdf`. Throws what QPDF
// throws.
void open_document(QPDF& pdf, const QByteArray& data, const QString& password);

// A document whose attachments alone are encrypted (its streams and
// strings use the identity filter, the attachments a filter of their own)
// shows its pages without a password.
// Reads `data` into a fresh `pdf` so, quietly, without the key: the
// attachments' data cannot be read, everything else can. True when `data`
// is such a document; false when it is not or cannot be read.
bool open_attachments_only_encrypted(QPDF& pdf, const QByteArray& data);

// The document `pdf` has read encrypts its attachments alone. Never throws.
bool encrypts_attachments_only(QPDF& pdf) noexcept;

// What a page takes from the nodes above it when it lacks them.
inline constexpr std::array<const char*, 4> INHERITABLE_KEYS = {"/Resources", "/MediaBox",
                                                                "/CropBox", "/Rotate"};

// The size in points of a page dictionary as the rendering engine shows it:
// crop box within the media box, rotation applied, attributes inherited
// through /Parent.
QSizeF shown_size(QPDFObjectHandle page);

// The map from a page's own user space to points from the top-left corner
// of the page as shown (crop box, rotation).
QTransform to_shown(QPDFObjectHandle page);

// The page's /UserUnit: the size of its default unit in points, 1 unless
// the page gives a positive number. The engine draws such a page at its
// size in default units; the viewer, the composer and print take it at its
// true size, in points.
double user_unit(QPDFObjectHandle page);

// The document has an interactive form with at least one field. Never
// throws.
bool has_form_fields(QPDF& pdf);

// Draws every form field into its page (see with_form_fields_drawn in
// page_info.h). False, with nothing changed, when the document has no
// form. Throws what QPDF throws.
bool draw_form_fields(QPDF& pdf);

// The document written to bytes, encrypted as it was read. Throws what
// QPDF throws.
QByteArray written(QPDF& pdf);

}  // namespace lumbrel::qpdf_pages
