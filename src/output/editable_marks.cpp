#include "output/editable_marks.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "output/page_placement.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QCryptographicHash>
#include <QDateTime>

#include <exception>
#include <map>
#include <utility>

#include "markup/record_json.h"
#include "output/appended_update.h"

namespace lumbrel {

namespace {

constexpr int ENTRY_VERSION = 1;
// What one document's entries may make the program read: the records'
// JSON of all pages together, and the page content hashed to check them.
// An entry past either is not read, and its marks stay burned in.
// Opening has the engine's time limit: what is read here must leave most
// of it to the rest.
constexpr std::size_t MAX_JSON_BYTES = 32u * 1024 * 1024;
constexpr std::size_t MAX_HASHED_BYTES = 256u * 1024 * 1024;
// The content streams looked through, of all pages together.
constexpr std::size_t MAX_CONTENT_STREAMS = 100000;
// The mark invocation and the wrapping streams are a few dozen bytes.
constexpr std::size_t MAX_SMALL_STREAM_BYTES = 4096;

// The decoded bytes went past what the caller allowed.
class TooLarge : public std::exception {};

// Hands decoded stream data on, counting it against a limit: to a string,
// or to a hash.
class CappedSink : public Pipeline {
  public:
    CappedSink(std::size_t* left, std::string* text, QCryptographicHash* hash)
        : Pipeline("capped", nullptr), left_(left), text_(text), hash_(hash) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > *left_) throw TooLarge();
        *left_ -= len;
        if (text_) text_->append(reinterpret_cast<const char*>(data), len);
        if (hash_)
            hash_->addData(
                QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len)));
    }
    void finish() override {}

  private:
    std::size_t* left_;
    std::string* text_;
    QCryptographicHash* hash_;
};

// Pipes a stream's data, decoded as a reader decodes content, into `sink`.
// False when it cannot be decoded whole.
bool pipe_decoded(QPDFObjectHandle stream, CappedSink* sink) {
    bool filtered = false;
    const bool ok = stream.pipeStreamData(sink, &filtered, 0, qpdf_dl_specialized, true, false);
    return ok && filtered;
}

// A stream's decoded data, at most `cap` bytes of it; none when it is
// longer or cannot be decoded.
std::optional<std::string> small_data(QPDFObjectHandle stream, std::size_t cap) {
    if (!stream.isStream()) return std::nullopt;
    std::string text;
    std::size_t left = cap;
    CappedSink sink(&left, &text, nullptr);
    try {
        if (!pipe_decoded(stream, &sink)) return std::nullopt;
    } catch (const TooLarge&) {
        return std::nullopt;
    }
    return text;
}

// The page's content streams, in order; none when /Contents is anything
// but a stream or an array of streams, or holds more than `*left` allows.
std::optional<std::vector<QPDFObjectHandle>> content_streams(QPDFObjectHandle page_dict,
                                                             std::size_t* left) {
    QPDFObjectHandle contents = page_dict.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) {
        streams.push_back(contents);
        return streams;
    }
    if (!contents.isArray()) return std::nullopt;
    const int count = contents.getArrayNItems();
    if (count < 0 || static_cast<std::size_t>(count) > *left) return std::nullopt;
    *left -= static_cast<std::size_t>(count);
    for (QPDFObjectHandle item : contents.aitems()) {
        if (!item.isStream()) return std::nullopt;
        streams.push_back(item);
    }
    return streams;
}

// The SHA-256 (hex) of the streams' decoded data, joined by line feeds;
// none when one cannot be decoded or they are larger than `*left` allows.
std::optional<std::string> content_hash(const std::vector<QPDFObjectHandle>& streams,
                                        std::size_t* left) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    CappedSink sink(left, nullptr, &hash);
    try {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (i > 0) {
                static const unsigned char line_feed = '\n';
                sink.write(&line_feed, 1);
            }
            if (!pipe_decoded(streams[i], &sink)) return std::nullopt;
        }
    } catch (const TooLarge&) {
        return std::nullopt;
    }
    return hash.result().toHex().toStdString();
}

QPDFObjectHandle pdf_date_now() {
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    return QPDFObjectHandle::newString("D:" + now.toStdString() + "Z");
}

// Takes the program's entry out of the page's /PieceInfo, on a copy of the
// dictionary: another page may share it.
void drop_entry(QPDFObjectHandle page_dict) {
    QPDFObjectHandle pieces = page_dict.getKey("/PieceInfo");
    if (!pieces.isDictionary() || !pieces.hasKey(MARKS_PIECE_KEY)) return;
    pieces = pieces.shallowCopy();
    pieces.removeKey(MARKS_PIECE_KEY);
    if (pieces.getKeys().empty()) {
        page_dict.removeKey("/PieceInfo");
    } else {
        page_dict.replaceKey("/PieceInfo", pieces);
    }
}

bool is_hex_hash(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Content a closed-off wrap ends with: a line feed, the closers ("]" and
// ">>" separated by spaces), a line feed and "Q".
bool is_wrap_end(const std::string& text) {
    const std::string tail = "\nQ\n";
    if (text.size() < 1 + tail.size() || text.front() != '\n' ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    for (std::size_t i = 1; i + tail.size() < text.size(); ++i) {
        if (text[i] != ']' && text[i] != '>' && text[i] != ' ') return false;
    }
    return true;
}

// What one document's entries have left to read.
struct Budget {
    std::size_t json_bytes = MAX_JSON_BYTES;
    std::size_t hashed_bytes = MAX_HASHED_BYTES;
    std::size_t content_streams = MAX_CONTENT_STREAMS;
    std::size_t records = MAX_STORED_RECORDS;
};

// The marks of one page's entry, taken out of the page; none, with the page
// left as it was, when anything about the entry or the page is not as the
// composer left it.
std::optional<std::vector<MarkupRecord>> take_back_page(QPDFPageObjectHelper& page,
                                                        QPDFObjectHandle entry, Budget* budget) {
    if (!entry.isDictionary()) return std::nullopt;
    QPDFObjectHandle own = entry.getKey("/Private");
    if (!own.isDictionary()) return std::nullopt;
    QPDFObjectHandle version = own.getKey("/Version");
    if (!version.isInteger() || version.getIntValue() != ENTRY_VERSION) return std::nullopt;
    QPDFObjectHandle form_name = own.getKey("/Form");
    QPDFObjectHandle hash = own.getKey("/ContentHash");
    if (!form_name.isName() || !hash.isString() || !is_hex_hash(hash.getUTF8Value()))
        return std::nullopt;
    const std::string form = form_name.getName();

    // The page as the marks were drawn for it: the same shape, the marks'
    // form invoked by the last content stream, the content before it
    // unchanged.
    QPDFObjectHandle page_dict = page.getObjectHandle();
    const std::optional<MarkPlacement> placement = mark_placement(page);
    std::optional<std::vector<QPDFObjectHandle>> streams =
        content_streams(page_dict, &budget->content_streams);
    if (!placement || !streams || streams->size() < 2) return std::nullopt;
    const std::optional<std::string> invocation =
        small_data(streams->back(), MAX_SMALL_STREAM_BYTES);
    if (!invocation || *invocation != mark_invocation(*placement, form)) return std::nullopt;
    streams->pop_back();

    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    if (!resources.isDictionary()) return std::nullopt;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return std::nullopt;
    QPDFObjectHandle drawing = xobjects.getKey(form);
    if (!drawing.isStream() || !drawing.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
        return std::nullopt;

    if (content_hash(*streams, &budget->hashed_bytes) != hash.getUTF8Value()) return std::nullopt;

    // The records, read last: they cost the most to read.
    const std::optional<std::string> json = small_data(own.getKey("/Marks"), budget->json_bytes);
    if (!json) return std::nullopt;
    budget->json_bytes -= json->size();
    std::optional<std::vector<MarkupRecord>> records = records_from_json_text(
        QByteArray::fromRawData(json->data(), static_cast<qsizetype>(json->size())));
    if (!records || records->size() > budget->records) return std::nullopt;
    budget->records -= records->size();

    // Sound: the marks' piece goes, on copies of what another page may
    // share.
    resources = resources.shallowCopy();
    xobjects = xobjects.shallowCopy();
    xobjects.removeKey(form);
    resources.replaceKey("/XObject", xobjects);
    page_dict.replaceKey("/Resources", resources);

    // The composer wrapped the page's own content in "q" … "<closers> Q":
    // it comes out of the wrap, which draws it no differently, so that
    // saving again does not wrap it once more.
    std::vector<QPDFObjectHandle> kept = std::move(*streams);
    if (kept.size() >= 2 && small_data(kept.front(), MAX_SMALL_STREAM_BYTES) == "q\n") {
        const std::optional<std::string> end = small_data(kept.back(), MAX_SMALL_STREAM_BYTES);
        if (end && is_wrap_end(*end)) kept = {kept.begin() + 1, kept.end() - 1};
    }
    page_dict.replaceKey("/Contents", QPDFObjectHandle::newArray(kept));
    return records;
}

}  // namespace

void record_page_marks(QPDF& doc, QPDFPageObjectHelper& page,
                       const std::vector<const MarkupRecord*>& records, const std::string& form) {
    QPDFObjectHandle page_dict = page.getObjectHandle();
    drop_entry(page_dict);
    try {
        std::size_t most = MAX_CONTENT_STREAMS;
        std::optional<std::vector<QPDFObjectHandle>> streams = content_streams(page_dict, &most);
        if (!streams || streams->size() < 2) return;
        streams->pop_back();  // the marks
        std::size_t left = MAX_HASHED_BYTES;
        const std::optional<std::string> hash = content_hash(*streams, &left);
        if (!hash) return;

        std::vector<MarkupRecord> list;
        list.reserve(records.size());
        for (const MarkupRecord* record : records) list.push_back(*record);
        const QByteArray json = records_to_json_text(list);
        if (static_cast<std::size_t>(json.size()) > MAX_JSON_BYTES) return;

        QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
        own.replaceKey("/Version", QPDFObjectHandle::newInteger(ENTRY_VERSION));
        own.replaceKey("/Marks", QPDFObjectHandle::newStream(&doc, json.toStdString()));
        own.replaceKey("/Form", QPDFObjectHandle::newName(form));
        own.replaceKey("/ContentHash", QPDFObjectHandle::newString(*hash));
        QPDFObjectHandle entry = QPDFObjectHandle::newDictionary();
        const QPDFObjectHandle date = pdf_date_now();
        entry.replaceKey("/LastModified", date);
        entry.replaceKey("/Private", own);
        QPDFObjectHandle pieces = page_dict.getKey("/PieceInfo");
        pieces = pieces.isDictionary() ? pieces.shallowCopy() : QPDFObjectHandle::newDictionary();
        pieces.replaceKey(MARKS_PIECE_KEY, entry);
        page_dict.replaceKey("/PieceInfo", pieces);
        page_dict.replaceKey("/LastModified", date);
    } catch (const std::exception&) {
        drop_entry(page_dict);  // the marks stay burned in, unrecorded
    }
}

TakenMarks take_back_marks(const QByteArray& data, const QString& password) {
    // Most documents never had the program's marks: their page dictionaries
    // name no /PieceInfo where they can be seen, and no object stream hides
    // any. They are not read again.
    if (!data.contains("/PieceInfo") && !data.contains("/ObjStm")) return TakenMarks();
    int entries = 0;
    try {
        QPDF pdf;
        // A copy whose attachments alone are encrypted shows without its
        // password, and is changed after its own bytes, with or without it:
        // a rewrite could not keep the attachments (appended_update.h).
        bool appended = false;
        try {
            qpdf_pages::open_document(pdf, data, password);
            appended = qpdf_pages::encrypts_attachments_only(pdf);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password) throw;
            if (!qpdf_pages::open_attachments_only_encrypted(pdf, data)) throw;
            appended = true;
        }
        const int highest = appended ? highest_object_number(pdf) : 0;
        const std::map<QPDFObjGen, std::string> before =
            appended ? object_snapshot(pdf) : std::map<QPDFObjGen, std::string>();
        if (appended && pdf.anyWarnings()) return TakenMarks();
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        TakenMarks result;
        Budget budget;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            QPDFObjectHandle page_dict = pages[i].getObjectHandle();
            QPDFObjectHandle pieces = page_dict.getKey("/PieceInfo");
            if (!pieces.isDictionary() || !pieces.hasKey(MARKS_PIECE_KEY)) continue;
            ++entries;
            std::optional<std::vector<MarkupRecord>> records;
            try {
                records = take_back_page(pages[i], pieces.getKey(MARKS_PIECE_KEY), &budget);
            } catch (const std::exception&) {
                records.reset();
            }
            drop_entry(page_dict);
            if (!records) {
                ++result.pages_with_fixed_marks;
                continue;
            }
            for (MarkupRecord& record : *records) {
                record.page = static_cast<int>(i);
                result.records.push_back(std::move(record));
            }
        }
        if (entries == 0) return result;
        result.bytes = appended ? appended_update(data, pdf, changed_since(pdf, before), highest)
                                : qpdf_pages::written(pdf);
        return result;
    } catch (...) {
        // The document cannot be read or written anew: it stays as it is,
        // every mark burned in.
        TakenMarks unchanged;
        unchanged.pages_with_fixed_marks = entries;
        return unchanged;
    }
}

}  // namespace lumbrel
