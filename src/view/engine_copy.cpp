#include "view/engine_copy.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>

#include <cctype>
#include <cstring>
#include <vector>

#include "output/appended_update.h"
#include "view/annotation_appearances.h"

namespace lumbrel {

namespace {

// [/ICCBased stream] whose profile has one channel.
bool one_channel_icc(QPDFObjectHandle space) {
    if (!space.isArray() || space.getArrayNItems() < 2) return false;
    if (!space.getArrayItem(0).isNameAndEquals("/ICCBased")) return false;
    QPDFObjectHandle profile = space.getArrayItem(1);
    if (!profile.isStream()) return false;
    QPDFObjectHandle channels = profile.getDict().getKey("/N");
    return channels.isInteger() && channels.getIntValue() == 1;
}

// What the engine is given instead: the profile's own alternate when it
// is a grey space the engine draws, else /DeviceGray.
QPDFObjectHandle grey_for(QPDFObjectHandle space) {
    QPDFObjectHandle alternate = space.getArrayItem(1).getDict().getKey("/Alternate");
    if (alternate.isNameAndEquals("/DeviceGray")) return alternate;
    if (alternate.isArray() && alternate.getArrayNItems() == 2 &&
        alternate.getArrayItem(0).isNameAndEquals("/CalGray") &&
        alternate.getArrayItem(1).isDictionary()) {
        return alternate.isIndirect() ? alternate : alternate.shallowCopy();
    }
    return QPDFObjectHandle::newName("/DeviceGray");
}

// Replaces the one-channel ICC spaces held directly (not by reference)
// inside `obj`, at any depth. Objects held by reference are visited on
// their own. True when anything changed.
bool replace_direct(QPDFObjectHandle obj, int depth = 0) {
    if (depth > 64) return false;  // no real document nests direct objects this deep
    bool changed = false;
    if (obj.isStream()) return replace_direct(obj.getDict(), depth + 1);
    if (obj.isDictionary()) {
        for (const std::string& key : obj.getKeys()) {
            QPDFObjectHandle value = obj.getKey(key);
            if (value.isIndirect()) continue;
            if (one_channel_icc(value)) {
                // A default grey space must be a calibrated one; without it
                // grey simply stays device grey.
                if (key == "/DefaultGray")
                    obj.removeKey(key);
                else
                    obj.replaceKey(key, grey_for(value));
                changed = true;
            } else if (value.isDictionary() || value.isArray()) {
                changed = replace_direct(value, depth + 1) || changed;
            }
        }
    } else if (obj.isArray()) {
        const int n = obj.getArrayNItems();
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle value = obj.getArrayItem(i);
            if (value.isIndirect()) continue;
            if (one_channel_icc(value)) {
                obj.setArrayItem(i, grey_for(value));
                changed = true;
            } else if (value.isDictionary() || value.isArray()) {
                changed = replace_direct(value, depth + 1) || changed;
            }
        }
    }
    return changed;
}

// Replaces every one-channel ICC colour space of the document. True when
// any was found.
bool replace_one_channel_profiles(QPDF& pdf) {
    bool changed = false;
    for (QPDFObjectHandle obj : pdf.getAllObjects()) {
        if (one_channel_icc(obj)) {
            // A colour space of its own, referred to by others.
            QPDFObjectHandle grey = grey_for(obj);
            pdf.replaceObject(obj.getObjGen(), grey.isIndirect() ? grey.shallowCopy() : grey);
            changed = true;
        } else {
            changed = replace_direct(obj) || changed;
        }
    }
    return changed;
}

// Where `needle` first stands in `data` from `from` on; -1 when nowhere.
// These scans read the whole of every document opened, before its first
// page shows: glibc's memmem reads several times faster than a generic
// search.
qsizetype find_bytes(const QByteArray& data, const char* needle, qsizetype from = 0) {
    if (from >= data.size()) return -1;
#ifdef __GLIBC__
    const size_t length = std::strlen(needle);
    const void* found =
        memmem(data.constData() + from, static_cast<size_t>(data.size() - from), needle, length);
    return found ? static_cast<const char*>(found) - data.constData() : -1;
#else
    return data.indexOf(needle, from);
#endif
}

// Whether a stream dictionary in the bytes says /N 1. A profile is a
// stream, and streams never sit in compressed object streams: a document
// without such an entry anywhere has no one-channel profile.
bool says_one_channel(const QByteArray& data) {
    for (qsizetype at = find_bytes(data, "/N"); at >= 0; at = find_bytes(data, "/N", at + 2)) {
        qsizetype i = at + 2;
        if (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i]))) continue;
        while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
        if (i < data.size() && data[i] == '1' &&
            (i + 1 >= data.size() || !std::isdigit(static_cast<unsigned char>(data[i + 1]))))
            return true;
    }
    return false;
}

// Whether the bytes may hold a one-channel ICC colour space at all: its name
// shows in the file unless it sits in a compressed object stream, and its
// profile always shows.
bool may_hold_profiles(const QByteArray& data) {
    return (find_bytes(data, "/ICCBased") >= 0 || find_bytes(data, "/ObjStm") >= 0) &&
           says_one_channel(data);
}

}  // namespace

std::optional<QByteArray> engine_copy(const QByteArray& data, const QString& password,
                                      bool has_form_fields, bool bare_annotations) {
    const bool profiles = may_hold_profiles(data);
    const bool annotations = bare_annotations;
    if (!has_form_fields && !profiles && !annotations) return std::nullopt;
    try {
        QPDF pdf;
        try {
            qpdf_pages::open_document(pdf, data, password);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password) throw;
            // Pages shown without the key: their annotations can be drawn,
            // after the file's own bytes (appended_update.h).
            if (!annotations) return std::nullopt;
            QPDF keyless;
            if (!qpdf_pages::open_attachments_only_encrypted(keyless, data)) return std::nullopt;
            const int highest = highest_object_number(keyless);
            const auto before = object_snapshot(keyless);
            if (keyless.anyWarnings() || draw_bare_annotations(keyless) == 0) return std::nullopt;
            return appended_update(data, keyless, changed_since(keyless, before), highest);
        }
        bool changed = has_form_fields && qpdf_pages::draw_form_fields(pdf);
        if (profiles) changed = replace_one_channel_profiles(pdf) || changed;
        if (annotations) changed = draw_bare_annotations(pdf) > 0 || changed;
        if (!changed) return std::nullopt;
        return qpdf_pages::written(pdf);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace lumbrel
