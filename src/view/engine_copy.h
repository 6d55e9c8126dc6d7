#pragma once
// The copy of a document that the rendering engine is given, for the page
// view and for print alike, so that a printout shows what the page view
// shows. The engine never draws form fields itself, and draws images in a
// one-channel ICC colour space (/ICCBased with /N 1, as ImageMagick writes
// grey images) blank. So its copy has every form field drawn into its page
// (see with_form_fields_drawn in page_info.h), and each such colour space
// replaced by its alternate or /DeviceGray; and annotations that carry
// only their geometry are given appearance streams drawn from it
// (annotation_appearances.h). The document's own bytes, and the file on
// disk, are never changed: copies and moves keep the form, the colour
// profiles and the annotations as they were.
//
// Pure code: no widgets, no engine calls. Any thread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumbrel {

// The engine's copy of `data` (opened with `password`, empty for none),
// encrypted as `data` is. None when the engine can be given `data` as it
// is (no form, no one-channel profile, no annotation to draw), or when the
// copy cannot be made: then the engine shows `data`. `has_form_fields` and
// `bare_annotations` are what the document check found
// (PageInfo::has_form_fields, PageInfo::has_bare_annotations). A document
// whose attachments alone are encrypted, read without its password, has
// only its annotations drawn, in an update after its own bytes.
std::optional<QByteArray> engine_copy(const QByteArray& data, const QString& password,
                                      bool has_form_fields, bool bare_annotations);

}  // namespace lumbrel
