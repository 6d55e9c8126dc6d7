#pragma once
// Documents with everything around the pages that a marked-up copy must
// keep (outline, destinations, links, labels, form, attachments, metadata),
// other kinds of encryption, and an image in a one-channel ICC colour
// space: made on the fly with QPDF.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace lumbrel::fixtures {

// Four letter pages (page colour as make_pages) and around them:
// - an outline of two entries, "Chapter two" going to the named
//   destination "chapter-two" (page 2) and "Appendix" going straight to
//   page 4;
// - on page 1 a link to page 3 (an explicit destination) and one to the
//   named destination;
// - page labels i, ii, then 1, 2;
// - an information record titled "Quarterly report", XMP metadata, the
//   language "en-GB", and an open action showing page 2;
// - an attachment "notes.txt" holding "attached notes";
// - a form with a filled-in text field "city" ("Lisbon") on page 2 with an
//   appearance stream.
QByteArray rich_document();

// The document encrypted with 128-bit AES (revision 4), as older writers
// do; encrypt() in pdf_fixtures.h gives revision 6.
QByteArray encrypt_r4(const QByteArray& pdf, const QString& user_password,
                      const QString& owner_password = QStringLiteral("owner-secret"));

// One letter page whose attachment "secret.txt" alone is encrypted (RC4,
// revision 4, streams and strings under the identity filter): the pages
// show without a password, the attachment needs `password`.
QByteArray attachments_only_encrypted(const QString& password);

// The text of the attachment in attachments_only_encrypted(), before
// encryption.
inline constexpr const char* SECRET_ATTACHMENT_TEXT = "the attachment's secret text";

// The text of the attachment "secret.txt" of `pdf`, a document whose
// attachments alone are encrypted with RC4, as a reader that applies the
// embedded-file filter decrypts it with `password`: its bytes as they stand
// in the file, under the key made from the password, the document's
// encryption dictionary and identifier, and the stream's own object
// number. None when the document has no such attachment.
std::optional<std::string> decrypted_attachment(const QByteArray& pdf, const QString& password);

// One letter page showing a dark grey image (grey level 64 of 255) over
// the rectangle from (100, 100) to (300, 300) in points from the page's
// bottom-left corner, in an /ICCBased colour space with one channel and a
// valid grey profile, without /Alternate. With `indirect_space` the colour
// space is an object of its own referred to from the image; otherwise the
// image holds it.
QByteArray grey_icc_image(bool indirect_space);

}  // namespace lumbrel::fixtures
