/*
 * Adds an incremental update to a PDF's bytes with the help of a QPDF object already loaded from
 * those bytes. Before a change, callers take highest_object_number and object_snapshot. After it,
 * changed_since compares each snapshotted object's text form with its current one. appended_update
 * then writes the changed objects and the objects numbered above the recorded highest after the
 * original bytes. These are followed by a cross-reference section, a table or a stream to match
 * the file's last one, whose /Prev points back to that section, and finally startxref and %%EOF.
 */
#include "output/appended_update.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lumbrel {

namespace {

// Two looks match when their resolved unparsed text matches; a stream is compared by its
// dictionary alone, so its data is never read here.
std::string look_of(QPDFObjectHandle obj) {
    if (obj.isStream()) return "stream " + obj.getDict().unparseResolved();
    return obj.unparseResolved();
}

// The offset the file's last "startxref" gives, when it lies in the file.
std::optional<qsizetype> last_section(const QByteArray& data) {
    const qsizetype at = data.lastIndexOf("startxref");
    if (at < 0) return std::nullopt;
    // Skips the nine letters of "startxref" before the blanks and digits of the offset.
    qsizetype i = at + 9;
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    qsizetype value = 0;
    const qsizetype digits_from = i;
    // At most 15 digits are read, which keeps value far below the range of qsizetype.
    while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])) &&
           i - digits_from < 15) {
        value = value * 10 + (data[i] - '0');
        ++i;
    }
    // The offset must be positive and lie before the keyword itself: "startxref\n1234" found at
    // 5000 gives 1234, while one that gives 6000 gives none.
    if (i == digits_from || value <= 0 || value >= at) return std::nullopt;
    return value;
}

void put_big_endian(std::string& out, unsigned long long value, int bytes) {
    // Most significant byte first: 0x01020304 with 4 bytes gives 01 02 03 04.
    for (int b = bytes - 1; b >= 0; --b) out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

struct Entry {
    qsizetype offset;
    int generation;
};

// "first count" runs of consecutive object numbers.
std::vector<std::pair<int, int>> runs_of(const std::map<int, Entry>& entries) {
    std::vector<std::pair<int, int>> runs;
    // The map is ordered by number, so numbers 3, 4, 5 and 9 give the runs (3,3) and (9,1).
    for (const auto& [id, entry] : entries) {
        if (!runs.empty() && runs.back().first + runs.back().second == id)
            ++runs.back().second;
        else
            runs.emplace_back(id, 1);
    }
    return runs;
}

}  // namespace

int highest_object_number(QPDF& pdf) {
    int highest = 0;
    for (const auto& [og, entry] : pdf.getXRefTable()) highest = std::max(highest, og.getObj());
    return highest;
}

std::map<QPDFObjGen, std::string> object_snapshot(QPDF& pdf) {
    std::map<QPDFObjGen, std::string> looks;
    for (QPDFObjectHandle obj : pdf.getAllObjects()) looks[obj.getObjGen()] = look_of(obj);
    return looks;
}

std::vector<QPDFObjGen> changed_since(QPDF& pdf, const std::map<QPDFObjGen, std::string>& before) {
    std::vector<QPDFObjGen> changed;
    for (const auto& [og, look] : before) {
        // Objects made after the snapshot are not in `before`; appended_update takes them from
        // above `highest`.
        if (look_of(pdf.getObject(og)) != look) changed.push_back(og);
    }
    return changed;
}

QByteArray appended_update(const QByteArray& original, QPDF& pdf,
                           const std::vector<QPDFObjGen>& changed, int highest) {
    // Offsets in the update count from the file's first byte: a file with
    // anything before its header is read with offsets moved by readers.
    if (!original.startsWith("%PDF-"))
        throw std::runtime_error("The file does not start as a PDF.");
    const std::optional<qsizetype> previous = last_section(original);
    if (!previous) throw std::runtime_error("The file's cross-reference table cannot be found.");
    // An update uses the kind of cross-reference section the file ends with.
    const bool table = original.mid(*previous, 4) == "xref";

    std::vector<QPDFObjectHandle> objects;
    for (const QPDFObjGen& og : changed) objects.push_back(pdf.getObject(og));
    const int count = static_cast<int>(pdf.getObjectCount());
    // Numbers from highest+1 up to the object count; numbers that give a null object are left out.
    for (int id = highest + 1; id <= count; ++id) {
        QPDFObjectHandle obj = pdf.getObjectByID(id, 0);
        if (!obj.isNull()) objects.push_back(obj);
    }

    std::string out;
    // Makes the first "obj" line start on a line of its own.
    if (!original.endsWith('\n') && !original.endsWith('\r')) out += '\n';
    const qsizetype base = original.size();
    std::map<int, Entry> entries;
    int size = std::max(highest, count) + 1;
    for (QPDFObjectHandle obj : objects) {
        const QPDFObjGen og = obj.getObjGen();
        // Offsets count from the first byte of the whole result: the original's size plus what is
        // written so far.
        entries[og.getObj()] = Entry{base + static_cast<qsizetype>(out.size()), og.getGen()};
        size = std::max(size, og.getObj() + 1);
        out += std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " obj\n";
        if (obj.isStream()) {
            QPDFObjectHandle dict = obj.getDict();
            if (og.getObj() <= highest && dict.getKey("/Type").isNameAndEquals("/EmbeddedFile"))
                throw std::runtime_error("An attachment would have to be written again.");
            // The raw data is written with its filters unchanged, so /Length is set to the raw
            // size, on a shallow copy so that the object in `pdf` keeps its own dictionary.
            const std::shared_ptr<Buffer> raw = obj.getRawStreamData();
            dict = dict.shallowCopy();
            dict.replaceKey("/Length",
                            QPDFObjectHandle::newInteger(static_cast<long long>(raw->getSize())));
            out += dict.unparseResolved() + "\nstream\n";
            out.append(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
            out += "\nendstream";
        } else {
            out += obj.unparseResolved();
        }
        out += "\nendobj\n";
    }

    QPDFObjectHandle old_trailer = pdf.getTrailer();
    QPDFObjectHandle trailer = QPDFObjectHandle::newDictionary();
    for (const char* key : {"/Root", "/Info", "/Encrypt", "/ID"}) {
        QPDFObjectHandle value = old_trailer.getKey(key);
        if (!value.isNull()) trailer.replaceKey(key, value);
    }
    QPDFObjectHandle old_size = old_trailer.getKey("/Size");
    // A larger /Size from the old trailer is kept, as long as it is below 2^24.
    if (old_size.isInteger() && old_size.getIntValue() > size && old_size.getIntValue() < (1 << 24))
        size = old_size.getIntValueAsInt();
    trailer.replaceKey("/Prev", QPDFObjectHandle::newInteger(*previous));

    const qsizetype section_at = base + static_cast<qsizetype>(out.size());
    if (table) {
        trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
        out += "xref\n";
        for (const auto& [first, n] : runs_of(entries)) {
            out += std::to_string(first) + " " + std::to_string(n) + "\n";
            for (int id = first; id < first + n; ++id) {
                char line[32];
                // Each entry is 20 bytes: offset 1234 with generation 0 gives "0000001234 00000 n"
                // followed by CR LF.
                std::snprintf(line, sizeof line, "%010lld %05d n\r\n",
                              static_cast<long long>(entries[id].offset), entries[id].generation);
                out += line;
            }
        }
        out += "trailer\n" + trailer.unparseResolved() + "\n";
    } else {
        // The section is a stream of its own, numbered after the rest.
        const int self = size;
        ++size;
        entries[self] = Entry{section_at, 0};
        // /W [1 4 2] leaves four bytes for an offset, so no offset above 0xFFFFFFFF fits.
        if (section_at > 0xFFFFFFFFLL) throw std::runtime_error("The file is too large to update.");
        std::string data;
        QPDFObjectHandle index = QPDFObjectHandle::newArray();
        for (const auto& [first, n] : runs_of(entries)) {
            index.appendItem(QPDFObjectHandle::newInteger(first));
            index.appendItem(QPDFObjectHandle::newInteger(n));
            for (int id = first; id < first + n; ++id) {
                // Type 1: an object in use, at the offset that follows.
                data += '\x01';
                put_big_endian(data, static_cast<unsigned long long>(entries[id].offset), 4);
                put_big_endian(data, static_cast<unsigned long long>(entries[id].generation), 2);
            }
        }
        trailer.replaceKey("/Type", QPDFObjectHandle::newName("/XRef"));
        trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
        trailer.replaceKey("/Index", index);
        trailer.replaceKey("/W", QPDFObjectHandle::parse("[1 4 2]"));
        trailer.replaceKey("/Length",
                           QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
        out += std::to_string(self) + " 0 obj\n" + trailer.unparseResolved() + "\nstream\n" + data +
               "\nendstream\nendobj\n";
    }
    // startxref gives the new section's offset; readers reach the original's section through
    // /Prev.
    out += "startxref\n" + std::to_string(section_at) + "\n%%EOF\n";
    return original + QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace lumbrel
