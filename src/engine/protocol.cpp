/*
 * Encodes and decodes the messages passed between the window and the engine process. Each request
 * or answer is a QDataStream body at one fixed stream version, preceded by its byte length in
 * little-endian order. frame_request and read_request mirror each other field by field for each
 * Op, and so do frame_answer and read_answer, so a field added on one side must be added at the
 * same place on the other. An answer does not carry its op, so its reader must be told which
 * request it answers. Every count read from a body is checked against the bytes left before
 * anything is sized by it, and frame_length bounds a whole frame.
 */
#include "engine/protocol.h"

#include <QDataStream>
#include <QIODevice>

// The form's records on the stream: found by their own namespace from the
// list helpers below.
namespace lumbrel {

QDataStream& operator<<(QDataStream& out, const FieldValue& v) {
    return out << v.name << v.value;
}

QDataStream& operator>>(QDataStream& in, FieldValue& v) {
    return in >> v.name >> v.value;
}

QDataStream& operator<<(QDataStream& out, const FormWidget& w) {
    return out << w.page << w.rect << w.order << w.on_state;
}

QDataStream& operator>>(QDataStream& in, FormWidget& w) {
    return in >> w.page >> w.rect >> w.order >> w.on_state;
}

QDataStream& operator<<(QDataStream& out, const FormField& f) {
    // The kind and alignment travel as one byte each, and the widgets as a 32-bit count followed
    // by the widgets themselves.
    out << f.name << static_cast<quint8>(f.kind) << f.flags << f.tooltip << f.font_size
        << static_cast<quint8>(f.alignment) << f.max_length << f.value << f.options
        << f.option_values;
    out << static_cast<quint32>(f.widgets.size());
    for (const FormWidget& w : f.widgets) out << w;
    return out;
}

QDataStream& operator>>(QDataStream& in, FormField& f) {
    quint8 kind = 0;
    quint8 alignment = 0;
    in >> f.name >> kind >> f.flags >> f.tooltip >> f.font_size >> alignment >> f.max_length >>
        f.value >> f.options >> f.option_values;
    // Signature and Right are treated as the highest kind and alignment, so a byte above either
    // one marks the whole stream corrupt and leaves f.kind and f.alignment unchanged.
    if (kind > static_cast<quint8>(FieldKind::Signature) ||
        alignment > static_cast<quint8>(FieldAlignment::Right)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    f.kind = static_cast<FieldKind>(kind);
    f.alignment = static_cast<FieldAlignment>(alignment);
    quint32 count = 0;
    in >> count;
    // No longer than the bytes left could hold.
    if (in.status() != QDataStream::Ok ||
        static_cast<qint64>(count) > in.device()->bytesAvailable()) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    // Resizing happens only after the count check. Each widget takes at least one byte, so a count
    // larger than the bytes left cannot be genuine.
    f.widgets.resize(count);
    for (FormWidget& w : f.widgets) in >> w;
    return in;
}

}  // namespace lumbrel

namespace lumbrel::engine {

namespace {

// Both processes pin this version, so QString, QRectF and other Qt types are encoded the same way
// whichever Qt each side runs.
constexpr QDataStream::Version STREAM_VERSION = QDataStream::Qt_6_4;

// Writes the body length least significant byte first, then the body. For example, a 300-byte body
// (0x12C) starts with the bytes 0x2C and 0x01, and any remaining header bytes are zero.
QByteArray with_header(const QByteArray& body) {
    QByteArray frame;
    frame.reserve(FRAME_HEADER_BYTES + body.size());
    const quint32 length = static_cast<quint32>(body.size());
    for (int i = 0; i < FRAME_HEADER_BYTES; ++i)
        frame.append(static_cast<char>((length >> (8 * i)) & 0xff));
    frame.append(body);
    return frame;
}

// Writes a 32-bit count and then each item using its own operator<<. read_list is its reader.
template <typename T>
void write_list(QDataStream& out, const std::vector<T>& list) {
    out << static_cast<quint32>(list.size());
    for (const T& item : list) out << item;
}

// Reads a list no longer than the bytes left could hold: a broken length
// must not reserve gigabytes.
template <typename T>
bool read_list(QDataStream& in, std::vector<T>* list) {
    // For example, a count of 0xFFFFFFFF with 20 bytes left fails here, before reserve could ask
    // for billions of elements. Any earlier contents of *list are kept when this happens.
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) return false;
    if (count > static_cast<quint64>(in.device()->bytesAvailable())) return false;
    list->clear();
    list->reserve(count);
    // Stops at the first item that leaves the stream in error. That partly read item is still
    // appended, but the false return makes the caller drop the result.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T item;
        in >> item;
        list->push_back(item);
    }
    return in.status() == QDataStream::Ok;
}

// The flag first, then the fields, each with its widgets. read_form_info reads them back in the
// same order.
void write_form(QDataStream& out, const FormInfo& form) {
    out << form.has_scripts;
    write_list(out, form.fields);
}

bool read_form_info(QDataStream& in, FormInfo* form) {
    in >> form->has_scripts;
    return read_list(in, &form->fields);
}

// A presence flag, then the page, then a second flag for the optional point. Absent parts take no
// further bytes.
void write_destination(QDataStream& out, const std::optional<Destination>& go_to) {
    out << go_to.has_value();
    if (!go_to) return;
    out << go_to->page << go_to->at.has_value();
    if (go_to->at) out << *go_to->at;
}

bool read_destination(QDataStream& in, std::optional<Destination>* go_to) {
    bool has = false;
    in >> has;
    // An absent destination clears *go_to, so a reused entry never keeps a stale target.
    if (!has) {
        go_to->reset();
        return in.status() == QDataStream::Ok;
    }
    Destination d;
    bool has_at = false;
    in >> d.page >> has_at;
    if (has_at) {
        QPointF at;
        in >> at;
        d.at = at;
    }
    *go_to = d;
    return in.status() == QDataStream::Ok;
}

// Recursive: each entry's children are written as a nested counted list straight after its title
// and destination.
void write_outline(QDataStream& out, const std::vector<OutlineEntry>& entries) {
    out << static_cast<quint32>(entries.size());
    for (const OutlineEntry& entry : entries) {
        out << entry.title;
        write_destination(out, entry.go_to);
        write_outline(out, entry.children);
    }
}

// The outline's depth was bounded when it was read; so is its reading here.
constexpr int MAX_OUTLINE_DEPTH = 1000;

// Entries are appended and *entries is not cleared, so callers pass an empty vector. Each nesting
// level adds one to depth, so a chain deeper than MAX_OUTLINE_DEPTH fails instead of recursing
// without bound.
bool read_outline(QDataStream& in, std::vector<OutlineEntry>* entries, int depth) {
    if (depth > MAX_OUTLINE_DEPTH) return false;
    quint32 count = 0;
    in >> count;
    if (count > static_cast<quint64>(in.device()->bytesAvailable())) return false;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        OutlineEntry entry;
        in >> entry.title;
        if (!read_destination(in, &entry.go_to)) return false;
        if (!read_outline(in, &entry.children, depth + 1)) return false;
        entries->push_back(std::move(entry));
    }
    return in.status() == QDataStream::Ok;
}

// The kind goes out as a signed 32-bit value, and the point list goes last so it can be counted
// like any other list.
void write_record(QDataStream& out, const MarkupRecord& r) {
    out << static_cast<qint32>(r.kind) << r.page << r.x << r.y << r.colour << r.fill << r.size
        << r.font << r.bold << r.italic << r.underline << r.text << r.width << r.w << r.h << r.line;
    write_list(out, r.points);
}

bool read_record(QDataStream& in, MarkupRecord* r) {
    qint32 kind = 0;
    in >> kind;
    // A kind outside 0 through MarkKind::Other fails before any further field is read. This relies
    // on Other being the highest kind.
    if (kind < 0 || kind > static_cast<qint32>(MarkKind::Other)) return false;
    r->kind = static_cast<MarkKind>(kind);
    in >> r->page >> r->x >> r->y >> r->colour >> r->fill >> r->size >> r->font >> r->bold >>
        r->italic >> r->underline >> r->text >> r->width >> r->w >> r->h >> r->line;
    return read_list(in, &r->points);
}

// A list of records no longer than the bytes left could hold.
bool read_records(QDataStream& in, std::vector<MarkupRecord>* records) {
    // Like read_list, except that records are read in place through read_record, which can refuse
    // an unknown kind.
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) return false;
    if (count > static_cast<quint64>(in.device()->bytesAvailable())) return false;
    records->resize(count);
    for (MarkupRecord& record : *records)
        if (!read_record(in, &record)) return false;
    return in.status() == QDataStream::Ok;
}

// Names and files carry no count of their own. The reader loops over a freshly made family's names
// and files, so it reads exactly as many as such a family holds, and the writer's lists must have
// that same length.
void write_families(QDataStream& out, const std::vector<TrueTypeFamily>& families) {
    out << static_cast<quint32>(families.size());
    for (const TrueTypeFamily& f : families) {
        out << f.family;
        for (const QString& name : f.names) out << name;
        for (const QString& file : f.files) out << file;
    }
}

// The count check comes before resize, for the same reason as in read_list.
bool read_families(QDataStream& in, std::vector<TrueTypeFamily>* families) {
    quint32 count = 0;
    in >> count;
    if (count > static_cast<quint64>(in.device()->bytesAvailable())) return false;
    families->resize(count);
    for (TrueTypeFamily& f : *families) {
        in >> f.family;
        for (QString& name : f.names) in >> name;
        for (QString& file : f.files) in >> file;
    }
    return in.status() == QDataStream::Ok;
}

// Links are written page by page as a list of per-page lists, followed by the outline, the page
// labels and the flag saying the navigation was cut short.
void write_navigation(QDataStream& out, const Navigation& n) {
    out << static_cast<quint32>(n.links.size());
    for (const std::vector<PageLink>& page : n.links) {
        out << static_cast<quint32>(page.size());
        for (const PageLink& link : page) {
            out << link.area << link.uri;
            write_destination(out, link.go_to);
        }
    }
    write_outline(out, n.outline);
    write_list(out, n.labels);
    out << n.cut_short;
}

// Each page's link count is checked separately against the bytes still left, because every page
// list is sized on its own.
bool read_navigation(QDataStream& in, Navigation* n) {
    quint32 pages = 0;
    in >> pages;
    if (pages > static_cast<quint64>(in.device()->bytesAvailable())) return false;
    n->links.resize(pages);
    for (std::vector<PageLink>& page : n->links) {
        quint32 count = 0;
        in >> count;
        if (count > static_cast<quint64>(in.device()->bytesAvailable())) return false;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            PageLink link;
            in >> link.area >> link.uri;
            if (!read_destination(in, &link.go_to)) return false;
            page.push_back(std::move(link));
        }
    }
    // The outline starts at depth 0. Labels use the generic list reader, and cut_short is read
    // last to match write_navigation.
    if (!read_outline(in, &n->outline, 0)) return false;
    if (!read_list(in, &n->labels)) return false;
    in >> n->cut_short;
    return in.status() == QDataStream::Ok;
}

}  // namespace

// The op and id come first for every request. The fields that follow depend on the op, and
// read_request expects exactly this order for each case.
QByteArray frame_request(const Request& r) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(STREAM_VERSION);
    out << static_cast<quint8>(r.op) << r.id;
    switch (r.op) {
        case Op::Open:
            // Open sends the name and length of the shared memory holding the document, together
            // with the first-look flag and the expected view width and pixel ratio that the early
            // drawing is sized by.
            out << r.memory_name << r.byte_count << r.password << r.take_back_marks << r.first_look
                << r.expected_view_width << r.expected_pixel_ratio;
            break;
        case Op::Render:
            out << r.page << r.page_pixels << r.part << r.memory_name << r.byte_count;
            break;
        case Op::PageText:
        case Op::Navigation:
        case Op::Form:
        case Op::Settle:
            out << r.page;
            break;
        case Op::TextBoxes:
            out << r.page << r.start << r.length;
            break;
        case Op::Selection:
            out << r.page << r.from << r.to;
            break;
        case Op::FindOnPage:
        case Op::CountOnPage:
            out << r.page << r.needle;
            break;
        case Op::Compose:
            // Compose writes its records through write_record, with their count, so that
            // read_records can check each kind on the way in.
            out << r.memory_name << r.byte_count << r.password;
            out << static_cast<quint32>(r.records.size());
            for (const MarkupRecord& record : r.records) write_record(out, record);
            write_families(out, r.windows_families);
            write_families(out, r.fallback_families);
            write_list(out, r.form_values);
            out << r.draw_form_fields << r.shown_pages;
            break;
        case Op::Sheets:
            out << r.memory_name << r.byte_count << r.password << r.first_page << r.last_page
                << r.sheet << r.printable << r.title;
            break;
    }
    return with_header(body);
}

// Returns nothing for an unknown op or a body that is short or corrupt, so a damaged request is
// never handled with half-filled fields.
std::optional<Request> read_request(const QByteArray& body) {
    QDataStream in(body);
    in.setVersion(STREAM_VERSION);
    Request r;
    quint8 op = 0;
    in >> op >> r.id;
    // This assumes the ops are numbered contiguously from Open to Settle. A new op placed after
    // Settle would be refused here.
    if (op < static_cast<quint8>(Op::Open) || op > static_cast<quint8>(Op::Settle))
        return std::nullopt;
    r.op = static_cast<Op>(op);
    switch (r.op) {
        case Op::Open:
            in >> r.memory_name >> r.byte_count >> r.password >> r.take_back_marks >>
                r.first_look >> r.expected_view_width >> r.expected_pixel_ratio;
            break;
        case Op::Render:
            in >> r.page >> r.page_pixels >> r.part >> r.memory_name >> r.byte_count;
            break;
        case Op::PageText:
        case Op::Navigation:
        case Op::Form:
        case Op::Settle:
            in >> r.page;
            break;
        case Op::TextBoxes:
            in >> r.page >> r.start >> r.length;
            break;
        case Op::Selection:
            in >> r.page >> r.from >> r.to;
            break;
        case Op::FindOnPage:
        case Op::CountOnPage:
            in >> r.page >> r.needle;
            break;
        case Op::Sheets:
            in >> r.memory_name >> r.byte_count >> r.password >> r.first_page >> r.last_page >>
                r.sheet >> r.printable >> r.title;
            break;
        // The list readers fail on counts the body could not hold. An early return drops the whole
        // request.
        case Op::Compose: {
            in >> r.memory_name >> r.byte_count >> r.password;
            if (!read_records(in, &r.records)) return std::nullopt;
            if (!read_families(in, &r.windows_families) || !read_families(in, &r.fallback_families))
                return std::nullopt;
            if (!read_list(in, &r.form_values)) return std::nullopt;
            in >> r.draw_form_fields >> r.shown_pages;
            break;
        }
    }
    // One status check covers all the plain reads above, because QDataStream stops reading once it
    // has failed.
    if (in.status() != QDataStream::Ok) return std::nullopt;
    return r;
}

// The op selects the layout but is not written. The id goes first so the window can match the
// answer to its request.
QByteArray frame_answer(const Op op, const Answer& a) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(STREAM_VERSION);
    out << a.id << a.ok;
    switch (op) {
        // Settle answers with the same layout as Open, because it reports the outcome of the
        // opening that Open began.
        case Op::Open:
        case Op::Settle: {
            const OpenAnswer& o = a.open;
            out << static_cast<quint8>(o.outcome) << o.size_problem << o.repaired << o.damaged
                << o.document_memory_name << o.document_byte_count << o.shown_memory_name
                << o.shown_byte_count << o.has_form_fields;
            write_list(out, o.sizes);
            out << static_cast<quint32>(o.editable_marks.size());
            for (const MarkupRecord& record : o.editable_marks) write_record(out, record);
            out << o.pages_with_fixed_marks << o.page_count << o.first_size;
            break;
        }
        case Op::Render:
            out << a.memory_name << a.image_size << a.bytes_per_line;
            break;
        case Op::PageText:
            out << a.text;
            break;
        case Op::TextBoxes:
            write_list(out, a.boxes);
            break;
        case Op::Selection:
            out << a.text;
            write_list(out, a.boxes);
            break;
        case Op::FindOnPage:
            // Each hit is its own list of rectangles, presumably one for each line the match
            // spans, preceded by the number of hits.
            out << static_cast<quint32>(a.hits.size());
            for (const std::vector<QRectF>& hit : a.hits) write_list(out, hit);
            break;
        case Op::CountOnPage:
            out << a.hit_count;
            break;
        case Op::Navigation:
            write_navigation(out, a.navigation);
            break;
        case Op::Form:
            write_form(out, a.form);
            break;
        case Op::Compose:
            out << a.memory_name << a.byte_count << a.error << a.warning << a.needs_password
                << a.progress << a.copy_problem;
            write_list(out, a.unmarked_pages);
            break;
        case Op::Sheets:
            out << a.memory_name << a.byte_count << a.error;
            break;
    }
    return with_header(body);
}

// read is updated by each counted reader, so a list failure is caught by the final check even when
// the stream status looks fine.
std::optional<Answer> read_answer(Op op, const QByteArray& body) {
    QDataStream in(body);
    in.setVersion(STREAM_VERSION);
    Answer a;
    in >> a.id >> a.ok;
    bool read = in.status() == QDataStream::Ok;
    switch (op) {
        case Op::Open:
        case Op::Settle: {
            OpenAnswer& o = a.open;
            quint8 outcome = 0;
            in >> outcome >> o.size_problem >> o.repaired >> o.damaged >> o.document_memory_name >>
                o.document_byte_count >> o.shown_memory_name >> o.shown_byte_count >>
                o.has_form_fields;
            // Pending is treated as the highest outcome, so any larger byte refuses the answer.
            if (outcome > static_cast<quint8>(OpenOutcome::Pending)) return std::nullopt;
            o.outcome = static_cast<OpenOutcome>(outcome);
            // The list readers' result replaces the earlier status, and a failure in the plain
            // reads before them is still caught by the final status check.
            read = read_list(in, &o.sizes) && read_records(in, &o.editable_marks);
            in >> o.pages_with_fixed_marks >> o.page_count >> o.first_size;
            break;
        }
        case Op::Render:
            in >> a.memory_name >> a.image_size >> a.bytes_per_line;
            break;
        case Op::PageText:
            in >> a.text;
            break;
        case Op::TextBoxes:
            read = read_list(in, &a.boxes);
            break;
        case Op::Selection:
            in >> a.text;
            read = read_list(in, &a.boxes);
            break;
        case Op::FindOnPage: {
            quint32 count = 0;
            in >> count;
            // Hits are counted before the vector is sized. The loop below stops at the first hit
            // list that fails to read.
            if (count > static_cast<quint64>(in.device()->bytesAvailable())) return std::nullopt;
            a.hits.resize(count);
            for (std::vector<QRectF>& hit : a.hits)
                if (!(read = read_list(in, &hit))) break;
            break;
        }
        case Op::CountOnPage:
            in >> a.hit_count;
            break;
        case Op::Navigation:
            read = read_navigation(in, &a.navigation);
            break;
        case Op::Form:
            read = read_form_info(in, &a.form);
            break;
        case Op::Compose:
            in >> a.memory_name >> a.byte_count >> a.error >> a.warning >> a.needs_password >>
                a.progress >> a.copy_problem;
            read = read_list(in, &a.unmarked_pages);
            break;
        case Op::Sheets:
            in >> a.memory_name >> a.byte_count >> a.error;
            break;
    }
    if (!read || in.status() != QDataStream::Ok) return std::nullopt;
    return a;
}

// Rebuilds the little-endian length written by with_header. For example, header bytes 0x10 and
// 0x02 followed by zeros give 0x10 + (0x02 << 8) = 528.
std::optional<quint32> frame_length(const char header[FRAME_HEADER_BYTES]) {
    quint32 length = 0;
    for (int i = 0; i < FRAME_HEADER_BYTES; ++i)
        length |= static_cast<quint32>(static_cast<unsigned char>(header[i])) << (8 * i);
    // Rejecting the frame here means a reader never allocates a buffer for a length beyond
    // MAX_FRAME_BYTES.
    if (length > MAX_FRAME_BYTES) return std::nullopt;
    return length;
}

}  // namespace lumbrel::engine
