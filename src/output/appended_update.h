#pragma once
// Changing a document without rewriting it: the changed and the new objects
// are written after its own bytes, which stay as they are, with a
// cross-reference section of their own that points back to the document's
// last one. Used where a rewrite would lose something: a document whose
// attachments alone are encrypted is read without the key (see
// qpdf_pages::open_attachments_only_encrypted), and only an update leaves
// the attachments' encrypted data, and the object numbers its keys are made
// from, untouched.
//
// Includes QPDF's headers: for sources that use QPDF themselves.

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <qpdf/QPDFObjGen.hh>

#include <QByteArray>
#include <map>
#include <string>
#include <vector>

namespace lumbrel {

// The highest object number `pdf` read from its file.
int highest_object_number(QPDF& pdf);

// What every object `pdf` read from its file looks like now (a stream by
// its dictionary: the update never changes a stream's data), to find the
// changed ones after a change.
std::map<QPDFObjGen, std::string> object_snapshot(QPDF& pdf);

// The objects whose look differs from `before`'s.
std::vector<QPDFObjGen> changed_since(QPDF& pdf, const std::map<QPDFObjGen, std::string>& before);

// `original` (the bytes `pdf` was read from) followed by an update holding
// the objects of `changed`, as they are now in `pdf`, and every object made
// since reading, numbered above `highest` (highest_object_number before the
// change). Strings and streams are written as they stand: only for
// documents whose strings and streams are not encrypted. The trailer keeps
// the document's catalog, information, encryption and identifiers. Throws
// std::runtime_error when the update cannot be made safely: the file does
// not start as a PDF, its last cross-reference section cannot be found, or
// a changed object is an attachment's data.
QByteArray appended_update(const QByteArray& original, QPDF& pdf,
                           const std::vector<QPDFObjGen>& changed, int highest);

}  // namespace lumbrel
