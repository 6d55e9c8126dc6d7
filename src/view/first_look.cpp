#include "view/first_look.h"

#include "view/qpdf_pages.h"

#include "view/annotation_appearances.h"
#include "view/page_tree_check.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumbrel {

namespace {

// Keys of an annotation that lead elsewhere in the document: its page, its
// form field, its pop-up, where a link goes. Drawing it needs none of them.
constexpr std::array<const char*, 7> kAnnotationLinks = {"/P", "/Parent", "/Popup",       "/Dest",
                                                         "/A", "/IRT",    "/StructParent"};

// Page 1, found down the first branch of the tree, each node once and no
// deeper than the check allows; none when the branch is not sound.
std::optional<QPDFObjectHandle> first_page_of(QPDFObjectHandle root) {
    std::set<QPDFObjGen> passed;
    QPDFObjectHandle node = root;
    for (int depth = 0; depth < MAX_PAGE_TREE_DEPTH; ++depth) {
        if (node.isIndirect() && !passed.insert(node.getObjGen()).second) return std::nullopt;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray() || kids.getArrayNItems() == 0) return std::nullopt;
        QPDFObjectHandle kid = kids.getArrayItem(0);
        if (!kid.isDictionary()) return std::nullopt;
        QPDFObjectHandle below = kid.getKey("/Kids");
        if (below.isNull()) return kid;
        if (!below.isArray()) return std::nullopt;
        node = kid;
    }
    return std::nullopt;
}

// The annotations as drawn, cut loose from the rest of the document.
QPDFObjectHandle drawn_annotations(QPDFObjectHandle annots) {
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    const int count = annots.getArrayNItems();
    for (int i = 0; i < count; ++i) {
        QPDFObjectHandle annotation = annots.getArrayItem(i);
        if (!annotation.isDictionary()) continue;
        QPDFObjectHandle copy = annotation.shallowCopy();
        for (const char* key : kAnnotationLinks) copy.removeKey(key);
        kept.appendItem(copy);
    }
    return kept;
}

// What page 1 draws, copied object by object into a document of its own.
// QPDF's own copying (and its writer, on the source) reads every object of
// the source first: seconds at tens of thousands of pages. Stream data is
// taken as stored (decrypted, still compressed).
class PageCopy {
  public:
    explicit PageCopy(QPDF& to) : to_(to) {}

    // The page dictionary, its references pointing into the copy.
    QPDFObjectHandle of_page(QPDFObjectHandle page) { return copied(page); }

    // Fills in every object referred to so far, and those they refer to.
    // False when the page reaches into the page tree, or is too large for
    // a first look.
    bool fill() {
        while (!pending_.empty()) {
            auto [original, placeholder] = pending_.back();
            pending_.pop_back();
            if (too_large_) return false;
            if (original.isStream()) {
                const std::shared_ptr<Buffer> data = original.getRawStreamData();
                bytes_ += data->getSize();
                if (bytes_ > MAX_BYTES) return false;
                QPDFObjectHandle dict = copied(original.getDict());
                dict.removeKey("/Length");
                placeholder.replaceDict(dict);
                placeholder.replaceStreamData(
                    std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                    dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
            } else {
                if (original.isDictionary() && (original.hasKey("/Kids") ||
                                                original.getKey("/Type").isNameAndEquals("/Page") ||
                                                original.getKey("/Type").isNameAndEquals("/Pages")))
                    return false;
                to_.replaceObject(placeholder.getObjGen(), copied(original));
            }
        }
        return !too_large_;
    }

  private:
    static constexpr std::size_t MAX_OBJECTS = 50000;
    static constexpr std::size_t MAX_BYTES = 256u * 1024 * 1024;

    // A direct copy of `object`'s value; an indirect object it holds
    // becomes a reference to its own copy.
    QPDFObjectHandle copied(QPDFObjectHandle object) {
        if (object.isArray()) {
            QPDFObjectHandle array = QPDFObjectHandle::newArray();
            for (const QPDFObjectHandle& item : object.getArrayAsVector())
                array.appendItem(reference(item));
            return array;
        }
        if (object.isDictionary()) {
            QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
            for (const auto& [key, value] : object.getDictAsMap())
                dict.replaceKey(key, reference(value));
            return dict;
        }
        if (object.isStream()) return QPDFObjectHandle::newNull();  // only by reference
        return QPDFObjectHandle::parse(object.unparse());
    }

    QPDFObjectHandle reference(QPDFObjectHandle object) {
        if (!object.isIndirect()) return copied(object);
        const QPDFObjGen id = object.getObjGen();
        if (const auto found = made_.find(id); found != made_.end()) return found->second;
        if (made_.size() >= MAX_OBJECTS) {
            too_large_ = true;
            return QPDFObjectHandle::newNull();
        }
        // A stream's copy is made here and filled later; any other object's
        // takes the place of a null.
        QPDFObjectHandle placeholder = object.isStream()
                                           ? QPDFObjectHandle::newStream(&to_)
                                           : to_.makeIndirectObject(QPDFObjectHandle::newNull());
        made_.emplace(id, placeholder);
        pending_.emplace_back(object, placeholder);
        return placeholder;
    }

    QPDF& to_;
    std::map<QPDFObjGen, QPDFObjectHandle> made_;
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pending_;
    std::size_t bytes_ = 0;
    bool too_large_ = false;
};

}  // namespace

std::optional<FirstLook> first_look(const QByteArray& data, const QString& password) {
    try {
        QPDF pdf;
        qpdf_pages::open_document(pdf, data, password);
        QPDFObjectHandle catalog = pdf.getRoot();
        if (catalog.hasKey("/AcroForm")) return std::nullopt;
        QPDFObjectHandle root = catalog.getKey("/Pages");
        if (!root.isDictionary()) return std::nullopt;
        QPDFObjectHandle count = root.getKey("/Count");
        if (!count.isInteger() || count.getIntValue() < FIRST_LOOK_MIN_PAGES ||
            count.getIntValue() > MAX_PAGE_TREE_NODES)
            return std::nullopt;
        std::optional<QPDFObjectHandle> found = first_page_of(root);
        if (!found || !found->isIndirect()) return std::nullopt;
        QPDFObjectHandle page = *found;
        if (has_bare_annotations({page})) return std::nullopt;

        FirstLook look;
        look.page_count = static_cast<int>(count.getIntValue());
        look.first_size = qpdf_pages::shown_size(page) * qpdf_pages::user_unit(page);
        if (look.first_size.isEmpty()) return std::nullopt;

        // The page goes alone: what it inherits is written into it, and
        // nothing of it leads back into the tree, so that the copy holds
        // this one page and what it draws.
        QPDFObjectHandle alone = page.shallowCopy();
        for (const char* key : qpdf_pages::INHERITABLE_KEYS) {
            QPDFObjectHandle value = qpdf_pages::inherited_attribute(page, key);
            if (!value.isNull()) alone.replaceKey(key, value);
        }
        for (const char* key : {"/Parent", "/B", "/PieceInfo", "/Thumb"}) alone.removeKey(key);
        QPDFObjectHandle annots = alone.getKey("/Annots");
        if (annots.isArray())
            alone.replaceKey("/Annots", drawn_annotations(annots));
        else
            alone.removeKey("/Annots");
        QPDF out;
        out.emptyPDF();
        PageCopy copy(out);
        out.addPage(out.makeIndirectObject(copy.of_page(alone)), false);
        if (!copy.fill()) return std::nullopt;
        look.first_page = qpdf_pages::written(out);
        return look;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace lumbrel
