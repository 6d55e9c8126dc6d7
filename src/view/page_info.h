#pragma once
// Reading what the page view needs from a document's bytes with QPDF,
// without the rendering engine: the size of every page as shown, and a copy
// with the form fields drawn into the pages, because the engine never draws
// form fields itself. Pure code: no widgets.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace lumbrel {

struct PageInfo {
    // One entry per page, in page order: width and height in points of the
    // page as shown (crop box within the media box, rotation applied),
    // computed exactly as the rendering engine computes them.
    std::vector<QSizeF> sizes;
    // One entry per page: its /UserUnit, the size of its default unit in
    // points (1 for nearly every page). `sizes` are in default units, as
    // the engine measures them; a page's true size is its size times this.
    std::vector<double> user_units;
    // The document has an interactive form with at least one field.
    bool has_form_fields = false;
    // A page has an annotation that the engine would leave out for want of
    // an appearance stream (annotation_appearances.h). Looked for only when
    // the file's bytes show a sign of one.
    bool has_bare_annotations = false;
};

// Reads the page sizes with QPDF. A damaged page tree gives the pages it
// can be repaired to (see page_tree_check.h). None (and `error` set) when
// QPDF cannot read the file or finds no page in a damaged tree; never
// throws, never writes to stdout or stderr.
std::optional<PageInfo> read_page_info(const QByteArray& data, const QString& password,
                                       QString* error = nullptr);

// A copy of the document for the rendering engine only, with every form
// field drawn into its page: appearances are generated for text and choice
// fields that lack them (or when the form asks the viewer to build them),
// then the widgets become part of the page content. A document without a
// form comes back unchanged; none when that fails.
std::optional<QByteArray> with_form_fields_drawn(const QByteArray& data, const QString& password);

}  // namespace lumbrel
