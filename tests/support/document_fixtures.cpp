/*
 * Builds the richer PDF fixtures with qpdf: a four-page document full of navigation, metadata and
 * a form field, an R4-encrypted copy of a file, a file where only one attachment is encrypted, and
 * a page drawing an image in an ICC grey space. Each is loaded from bytes made by make_pages or
 * make_pdf into a Doc, changed through object handles and written back by written with a fixed
 * /ID. The attachment-only file is partly assembled by hand, and decrypted_attachment reverses
 * that by reading the stream's raw bytes at its cross-reference offset and decrypting them with
 * rc4.
 */
#include "document_fixtures.h"

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QColor>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pdf_fixtures.h"

namespace lumbrel::fixtures {

namespace {

using Obj = QPDFObjectHandle;

// Serializes pdf to memory with a fixed /ID, so the same document always gives the same bytes.
// setup, when given, sets writer options before the write.
QByteArray written(QPDF& pdf, const std::function<void(QPDFWriter&)>& setup = {}) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    if (setup) setup(writer);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// bytes is declared before pdf, so it is built first and destroyed last, and the buffer handed to
// processMemoryFile outlives the QPDF that reads from it.
struct Doc {
    explicit Doc(const QByteArray& data) : bytes(data) {
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("fixture", bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    std::vector<QPDFPageObjectHelper> pages() { return QPDFPageDocumentHelper(pdf).getAllPages(); }
    QByteArray bytes;
    QPDF pdf;
};

// Returns an indirect file specification: /F and /UF both carry name, and /EF /F holds a stream of
// text typed /EmbeddedFile.
Obj embedded_file(QPDF& pdf, const std::string& name, const std::string& text) {
    Obj file = pdf.newStream(text);
    file.getDict().replaceKey("/Type", Obj::newName("/EmbeddedFile"));
    return pdf.makeIndirectObject(
        Obj::newDictionary({{"/Type", Obj::newName("/Filespec")},
                            {"/F", Obj::newString(name)},
                            {"/UF", Obj::newUnicodeString(name)},
                            {"/EF", Obj::newDictionary({{"/F", file}})}}));
}

// RC4 in place: the key schedule permutes s from key, then each data byte is XORed with the next
// keystream byte. Running it twice with the same key restores the input, so it serves both ways.
void rc4(const std::string& key, std::string& data) {
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
        std::swap(s[i], s[j]);
    }
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        data[n] = static_cast<char>(data[n] ^ s[(s[i] + s[j]) & 255]);
    }
}

// Upper-case hex, two digits per byte: the byte 0x3A gives "3A".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Writes v big-endian into four bytes that out must already hold at at: 0x00010000 becomes 00 01
// 00 00.
void put_u32(std::string& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
}

// A small but complete ICC profile of a grey display: white point D50 and a
// gamma 1.0 tone curve.
std::string grey_profile() {
    std::string desc("desc\0\0\0\0", 8);
    std::string name("Grey\0", 5);
    std::string n4(4, '\0');
    put_u32(n4, 0, static_cast<uint32_t>(name.size()));
    desc += n4 + name + std::string(4 + 4 + 2 + 1 + 67, '\0');
    while (desc.size() % 4) desc += '\0';
    std::string wtpt("XYZ \0\0\0\0", 8);
    wtpt += std::string(12, '\0');
    put_u32(wtpt, 8, 0x0000F6D6);
    put_u32(wtpt, 12, 0x00010000);
    put_u32(wtpt, 16, 0x0000D32D);
    std::string trc("curv\0\0\0\0\0\0\0\1\1\0\0\0", 16);
    const std::vector<std::pair<const char*, std::string>> tags = {
        {"desc", desc}, {"wtpt", wtpt}, {"kTRC", trc}};
    // A 128-byte header, a tag table of a 4-byte count plus 12 bytes per tag (signature, offset,
    // size), then the tag data in order.
    std::string header(128, '\0');
    std::string table(4 + 12 * tags.size(), '\0');
    put_u32(table, 0, static_cast<uint32_t>(tags.size()));
    std::string data;
    // Offsets count from the profile's start, so the first tag sits at 128 + 4 + 36 = 168. desc is
    // padded to 96 bytes, which puts wtpt at 264 and kTRC at 284, and the profile comes to 300
    // bytes.
    size_t offset = header.size() + table.size();
    for (size_t i = 0; i < tags.size(); ++i) {
        table.replace(4 + 12 * i, 4, tags[i].first);
        put_u32(table, 8 + 12 * i, static_cast<uint32_t>(offset + data.size()));
        put_u32(table, 12 + 12 * i, static_cast<uint32_t>(tags[i].second.size()));
        data += tags[i].second;
    }
    put_u32(header, 8, 0x02100000);
    // Device class, colour space, connection space and the profile signature go at their fixed
    // header offsets. The three values after them repeat wtpt's.
    header.replace(12, 4, "mntr");
    header.replace(16, 4, "GRAY");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, "acsp");
    put_u32(header, 68, 0x0000F6D6);
    put_u32(header, 72, 0x00010000);
    put_u32(header, 76, 0x0000D32D);
    std::string profile = header + table + data;
    put_u32(profile, 0, static_cast<uint32_t>(profile.size()));
    return profile;
}

}  // namespace

// Pages are indexed from 0, so page(1) is the second page. The name tree, outline and two links
// share the destination "chapter-two". The second page also carries the form field, and the open
// action goes there as well.
QByteArray rich_document() {
    Doc doc(make_pages(4));
    QPDF& pdf = doc.pdf;
    std::vector<QPDFPageObjectHelper> pages = doc.pages();
    auto page = [&](int i) { return pages[static_cast<size_t>(i)].getObjectHandle(); };
    Obj root = pdf.getRoot();

    // A name tree holds a flat /Names array of key and value pairs; here there is one pair, an
    // /XYZ destination with left 0, top 792 and zoom 0.
    Obj dests = Obj::newDictionary(
        {{"/Names", Obj::newArray({Obj::newString("chapter-two"),
                                   Obj::newArray({page(1), Obj::newName("/XYZ"), Obj::newInteger(0),
                                                  Obj::newInteger(792), Obj::newInteger(0)})})}});
    Obj files = Obj::newDictionary(
        {{"/Names", Obj::newArray({Obj::newString("notes.txt"),
                                   embedded_file(pdf, "notes.txt", "attached notes")})}});
    root.replaceKey("/Names", Obj::newDictionary({{"/Dests", dests}, {"/EmbeddedFiles", files}}));

    Obj outlines =
        pdf.makeIndirectObject(Obj::newDictionary({{"/Type", Obj::newName("/Outlines")}}));
    Obj first =
        pdf.makeIndirectObject(Obj::newDictionary({{"/Title", Obj::newUnicodeString("Chapter two")},
                                                   {"/Parent", outlines},
                                                   {"/Dest", Obj::newString("chapter-two")}}));
    Obj second = pdf.makeIndirectObject(
        Obj::newDictionary({{"/Title", Obj::newUnicodeString("Appendix")},
                            {"/Parent", outlines},
                            {"/Dest", Obj::newArray({page(3), Obj::newName("/Fit")})}}));
    // Siblings are linked both ways, and the root names its first and last items; /Count 2 is
    // their number.
    first.replaceKey("/Next", second);
    second.replaceKey("/Prev", first);
    outlines.replaceKey("/First", first);
    outlines.replaceKey("/Last", second);
    outlines.replaceKey("/Count", Obj::newInteger(2));
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", Obj::newName("/UseOutlines"));

    // A borderless link from x 72 to 300 and y to y + 20; link(700, ...) gets /Rect [72 700 300
    // 720].
    auto link = [&](double y, Obj dest) {
        return pdf.makeIndirectObject(Obj::newDictionary(
            {{"/Type", Obj::newName("/Annot")},
             {"/Subtype", Obj::newName("/Link")},
             {"/Rect", Obj::parse("[72 " + std::to_string(static_cast<int>(y)) + " 300 " +
                                  std::to_string(static_cast<int>(y + 20)) + "]")},
             {"/Border", Obj::parse("[0 0 0]")},
             {"/Dest", dest}}));
    };
    page(0).replaceKey("/Annots",
                       Obj::newArray({link(700, Obj::newArray({page(2), Obj::newName("/Fit")})),
                                      link(660, Obj::newString("chapter-two"))}));

    // Pages 0 and 1 get lower-case roman labels; from page 2 the labels are decimal and start
    // again at 1, giving i, ii, 1, 2.
    root.replaceKey("/PageLabels", Obj::parse("<< /Nums [0 << /S /r >> 2 << /S /D >>] >>"));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(Obj::newDictionary(
                                             {{"/Title", Obj::newUnicodeString("Quarterly report")},
                                              {"/Author", Obj::newUnicodeString("Ana Lima")}})));
    Obj metadata = pdf.newStream(
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li "
        "xml:lang=\"x-default\">Quarterly report</rdf:li></rdf:Alt></dc:title></rdf:Description>"
        "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>");
    metadata.getDict().replaceKey("/Type", Obj::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", Obj::newName("/XML"));
    root.replaceKey("/Metadata", metadata);
    root.replaceKey("/Lang", Obj::newString("en-GB"));
    root.replaceKey("/OpenAction", Obj::newArray({page(1), Obj::newName("/Fit")}));

    // A filled-in text field on page 2, with its appearance.
    Obj font = pdf.makeIndirectObject(Obj::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    Obj ap = pdf.newStream("/Tx BMC\nq\nBT\n/Helv 12 Tf 0 g\n2 14 Td\n(Lisbon) Tj\nET\nQ\nEMC\n");
    ap.getDict().replaceKey("/Type", Obj::newName("/XObject"));
    ap.getDict().replaceKey("/Subtype", Obj::newName("/Form"));
    ap.getDict().replaceKey("/BBox", Obj::parse("[0 0 300 40]"));
    ap.getDict().replaceKey("/Resources",
                            Obj::newDictionary({{"/Font", Obj::newDictionary({{"/Helv", font}})}}));
    // The field and its widget are one dictionary, listed both in the second page's /Annots and in
    // the form's /Fields. /V and the appearance stream show the same text.
    Obj field =
        pdf.makeIndirectObject(Obj::newDictionary({{"/Type", Obj::newName("/Annot")},
                                                   {"/Subtype", Obj::newName("/Widget")},
                                                   {"/FT", Obj::newName("/Tx")},
                                                   {"/T", Obj::newUnicodeString("city")},
                                                   {"/V", Obj::newUnicodeString("Lisbon")},
                                                   {"/DA", Obj::newString("/Helv 12 Tf 0 g")},
                                                   {"/Rect", Obj::parse("[72 600 372 640]")},
                                                   {"/F", Obj::newInteger(4)},
                                                   {"/P", page(1)},
                                                   {"/AP", Obj::newDictionary({{"/N", ap}})}}));
    page(1).replaceKey("/Annots", Obj::newArray({field}));
    root.replaceKey(
        "/AcroForm",
        pdf.makeIndirectObject(Obj::newDictionary(
            {{"/Fields", Obj::newArray({field})},
             {"/DA", Obj::newString("/Helv 0 Tf 0 g")},
             {"/DR", Obj::newDictionary({{"/Font", Obj::newDictionary({{"/Helv", font}})}})}})));
    return written(pdf);
}

// Rewrites pdf with R4 encryption under the two passwords, converted to UTF-8. The fixed /ID from
// written keeps the output repeatable.
QByteArray encrypt_r4(const QByteArray& pdf, const QString& user_password,
                      const QString& owner_password) {
    Doc doc(pdf);
    const std::string user = user_password.toStdString();
    const std::string owner = owner_password.toStdString();
    return written(doc.pdf, [&](QPDFWriter& writer) {
        writer.setR4EncryptionParametersInsecure(user.c_str(), owner.c_str(), true, true, true,
                                                 true, true, true, qpdf_r3p_full, true, true);
    });
}

// The encryption dictionary added below leaves ordinary streams and strings as they are and
// applies RC4 to embedded files only, so only secret.txt's bytes change.
QByteArray attachments_only_encrypted(const QString& password) {
    // The plain document first, its streams written as they are, so that
    // the attachment's bytes can be found and encrypted in place.
    Doc doc(make_pages(1));
    Obj spec = embedded_file(doc.pdf, "secret.txt", SECRET_ATTACHMENT_TEXT);
    doc.pdf.getRoot().replaceKey(
        "/Names", Obj::newDictionary(
                      {{"/EmbeddedFiles",
                        Obj::newDictionary(
                            {{"/Names", Obj::newArray({Obj::newString("secret.txt"), spec})}})}}));
    // Uncompressed streams keep the attachment text literal in the bytes. With object streams off,
    // every object gets a plain table entry that an incremental update can chain to.
    QByteArray plain = written(doc.pdf, [](QPDFWriter& writer) {
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_disable);
    });

    // Read back so that the object numbers, /ID and /Size are those of the bytes about to be
    // changed.
    Doc reread(plain);
    const Obj file = reread.pdf.getRoot()
                         .getKey("/Names")
                         .getKey("/EmbeddedFiles")
                         .getKey("/Names")
                         .getArrayItem(1)
                         .getKey("/EF")
                         .getKey("/F");
    const std::string id1 = reread.pdf.getTrailer().getKey("/ID").getArrayItem(0).getStringValue();
    const int root_id = reread.pdf.getRoot().getObjectID();
    const int size = reread.pdf.getTrailer().getKey("/Size").getIntValueAsInt();

    const int V = 4, R = 4, key_bytes = 16, P = -4;
    const std::string user = password.toStdString();
    std::string O, U;
    // O and U come from the user password and a fixed owner password, tied to the file's first /ID
    // string.
    QPDF::compute_encryption_O_U(user.c_str(), "owner-secret", V, R, key_bytes, P, true, id1, O, U);
    const QPDF::EncryptionData data(V, R, key_bytes, P, O, U, "", "", "", id1, true);
    const std::string key = QPDF::compute_encryption_key(user, data);
    std::string secret = SECRET_ATTACHMENT_TEXT;
    // The per-object key mixes the file key with the attachment's number and generation, without
    // AES. RC4 keeps the length, so the encrypted text replaces the plain text byte for byte and
    // /Length and every offset stay right.
    rc4(QPDF::compute_data_key(key, file.getObjectID(), file.getGeneration(), false, V, R), secret);
    const qsizetype at = plain.indexOf(SECRET_ATTACHMENT_TEXT);
    // The text must appear exactly once; otherwise the wrong bytes could be replaced, so it throws
    // instead.
    if (at < 0 || plain.indexOf(SECRET_ATTACHMENT_TEXT, at + 1) >= 0)
        throw std::runtime_error("the attachment's text is not in the file once");
    plain.replace(at, static_cast<qsizetype>(secret.size()),
                  QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));

    // An update at the end adds the encryption dictionary.
    const qsizetype prev = plain.lastIndexOf("startxref");
    const QByteArray prev_offset = plain.mid(prev + 9).trimmed().split('\n').front().trimmed();
    const qsizetype encrypt_at = plain.size();
    // The object takes number size, the next free one. StmF and StrF /Identity leave streams and
    // strings unencrypted, while /EFF sends embedded files through StdCF, RC4 with a 16-byte key.
    const std::string encrypt =
        std::to_string(size) + " 0 obj\n<< /Filter /Standard /V 4 /R 4 /Length 128 /P " +
        std::to_string(P) +
        " /CF << /StdCF << /CFM /V2 /AuthEvent /EFOpen /Length 16 >> >> /StmF /Identity "
        "/StrF /Identity /EFF /StdCF /O <" +
        hex(O) + "> /U <" + hex(U) + "> >>\nendobj\n";
    plain += QByteArray::fromStdString(encrypt);
    const qsizetype xref_at = plain.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(encrypt_at));
    plain += "xref\n" + QByteArray::number(size) + " 1\n" + entry;
    // /Prev chains to the original table so readers see both sections. Both /ID halves are id1,
    // the string the key was derived from.
    plain += "trailer\n<< /Size " + QByteArray::number(size + 1) + " /Root " +
             QByteArray::number(root_id) + " 0 R /Encrypt " + QByteArray::number(size) +
             " 0 R /Prev " + prev_offset + " /ID [<" + QByteArray::fromStdString(hex(id1)) + "> <" +
             QByteArray::fromStdString(hex(id1)) + ">] >>\nstartxref\n" +
             QByteArray::number(xref_at) + "\n%%EOF\n";
    return plain;
}

// One white page drawing a 2 by 2 grey image in the colour space [/ICCBased profile] with /N 1.
// indirect_space decides whether that array becomes its own indirect object or sits inline in the
// image dictionary.
QByteArray grey_icc_image(bool indirect_space) {
    PageSpec white;
    white.fill = QColor(255, 255, 255);
    Doc doc(make_pdf({white}));
    QPDF& pdf = doc.pdf;
    Obj profile = pdf.newStream(grey_profile());
    profile.getDict().replaceKey("/N", Obj::newInteger(1));
    Obj space = Obj::newArray({Obj::newName("/ICCBased"), profile});
    if (indirect_space) space = pdf.makeIndirectObject(space);
    // Four bytes: 2 by 2 pixels of one 8-bit component each, all 64.
    Obj image = pdf.newStream(std::string(4, static_cast<char>(64)));
    Obj dict = image.getDict();
    dict.replaceKey("/Type", Obj::newName("/XObject"));
    dict.replaceKey("/Subtype", Obj::newName("/Image"));
    dict.replaceKey("/Width", Obj::newInteger(2));
    dict.replaceKey("/Height", Obj::newInteger(2));
    dict.replaceKey("/BitsPerComponent", Obj::newInteger(8));
    dict.replaceKey("/ColorSpace", space);
    QPDFPageObjectHelper page = doc.pages().front();
    page.getObjectHandle().replaceKey(
        "/Resources", Obj::newDictionary({{"/XObject", Obj::newDictionary({{"/Im0", image}})}}));
    // Appended after the page's existing content, scaling the unit image to 200 by 200 at (100,
    // 100).
    page.addPageContents(pdf.newStream("q 200 0 0 200 100 100 cm /Im0 Do Q\n"), false);
    return written(pdf);
}

// Returns secret.txt's text, or nullopt when the name tree, the stream, its table entry or an
// integer /Length is missing. The raw stream bytes are read straight from pdf at the object's
// table offset. The key is then rebuilt from the /Encrypt dictionary and password, and RC4 is
// applied to those bytes.
std::optional<std::string> decrypted_attachment(const QByteArray& pdf, const QString& password) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    // Opened with a key that reads what is not encrypted: the attachment's
    // bytes are taken from the file itself.
    doc.setPasswordIsHexKey(true);
    doc.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()),
                          "00000000000000000000000000000000");
    Obj names = doc.getRoot().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
    if (!names.isArray()) return std::nullopt;
    Obj file;
    // Walks key and value pairs; the i + 1 bound skips a trailing key with no value. If the name
    // occurs more than once, the last match wins.
    for (int i = 0; i + 1 < names.getArrayNItems(); i += 2) {
        if (names.getArrayItem(i).getUTF8Value() == "secret.txt")
            file = names.getArrayItem(i + 1).getKey("/EF").getKey("/F");
    }
    if (!file.isStream()) return std::nullopt;
    const std::map<QPDFObjGen, QPDFXRefEntry> xref = doc.getXRefTable();
    const auto entry = xref.find(file.getObjGen());
    if (entry == xref.end() || entry->second.getType() != 1) return std::nullopt;
    // Searched from the object's own offset, so the keyword found is this object's.
    const qsizetype keyword = pdf.indexOf("stream", entry->second.getOffset());
    if (keyword < 0) return std::nullopt;
    qsizetype at = keyword + 6;
    // The keyword ends with either CR LF or LF before the data starts.
    if (pdf.mid(at, 1) == "\r") ++at;
    if (pdf.mid(at, 1) == "\n") ++at;
    Obj length = file.getDict().getKey("/Length");
    if (!length.isInteger()) return std::nullopt;
    std::string text = pdf.mid(at, length.getIntValueAsInt()).toStdString();

    Obj encrypt = doc.getTrailer().getKey("/Encrypt");
    const int V = encrypt.getKey("/V").getIntValueAsInt();
    const int R = encrypt.getKey("/R").getIntValueAsInt();
    // /Length is in bits: 128 gives a 16-byte key.
    const int key_bytes = encrypt.getKey("/Length").getIntValueAsInt() / 8;
    Obj metadata = encrypt.getKey("/EncryptMetadata");
    const QPDF::EncryptionData data(
        V, R, key_bytes, static_cast<int>(encrypt.getKey("/P").getIntValue()),
        encrypt.getKey("/O").getStringValue(), encrypt.getKey("/U").getStringValue(), "", "", "",
        doc.getTrailer().getKey("/ID").getArrayItem(0).getStringValue(),
        !metadata.isBool() || metadata.getBoolValue());
    const std::string key = QPDF::compute_encryption_key(password.toStdString(), data);
    rc4(QPDF::compute_data_key(key, file.getObjectID(), file.getGeneration(), false, V, R), text);
    return text;
}

}  // namespace lumbrel::fixtures
