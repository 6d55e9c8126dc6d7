#include "view/first_look.h"

#include "view/qpdf_pages.h"

#include "view/annotation_appearances.h"
#include "view/node_text.h"
#include "view/page_tree_check.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrel {

namespace {

// Keys of an annotation that lead elsewhere in the document: its page, its
// form field, its pop-up, where a link goes. Drawing it needs none of them.
constexpr std::array<const char*, 7> kAnnotationLinks = {"/P", "/Parent", "/Popup",       "/Dest",
                                                         "/A", "/IRT",    "/StructParent"};

// The page-tree nodes down to page 1 as the first look reads them. A node
// stored plainly in the file is read from its text with /Kids cut to the
// first entry (node_text.h): a root listing a million kids costs what one
// kid does. Any other node (in an object stream, or an encrypted file's,
// whose strings only QPDF can read) is QPDF's own.
class NodeReader {
  public:
    NodeReader(QPDF& pdf, const QByteArray& data) : pdf_(pdf), data_(data) {
        if (pdf.isEncrypted()) return;
        // QPDF hands the table over as a copy: worth it for a file of few
        // objects (as one whose root lists a million kids has), and not for
        // one of many, whose nodes are small anyway.
        QPDFObjectHandle stated = pdf.getTrailer().getKey("/Size");
        if (!stated.isInteger() || stated.getIntValue() > MAX_OBJECTS_READ_AS_TEXT) return;
        table_ = pdf.getXRefTable();
        // Offsets count from the header, wherever the file puts it.
        const qsizetype header = data.indexOf("%PDF-");
        header_ = header > 0 && header < 1024 ? header : 0;
    }

    // The node `reference` refers to.
    QPDFObjectHandle node(QPDFObjectHandle reference) {
        if (!reference.isIndirect()) return reference;
        const QPDFObjGen id = reference.getObjGen();
        const auto found = table_.find(id);
        if (found == table_.end() || found->second.getType() != 1) return reference;
        const qint64 at = header_ + found->second.getOffset();
        if (at < 0 || at >= data_.size()) return reference;
        const std::optional<std::string> text = node_with_first_kid(
            std::string_view(data_.constData() + at, static_cast<std::size_t>(data_.size() - at)),
            id.getObj(), id.getGen());
        if (!text) return reference;
        return QPDFObjectHandle::parse(&pdf_, *text, "page tree node");
    }

  private:
    static constexpr long long MAX_OBJECTS_READ_AS_TEXT = 10000;
    QPDF& pdf_;
    const QByteArray& data_;
    std::map<QPDFObjGen, QPDFXRefEntry> table_;
    qsizetype header_ = 0;
};

// The way down the first branch of the tree to page 1.
struct FirstBranch {
    std::vector<QPDFObjectHandle> nodes;  // the root first, page 1's parent last
    QPDFObjectHandle page;                // as QPDF reads it
};

// Page 1, found down the first branch of the tree from `root` (a
// reference), each node once and no deeper than the check allows; none
// when the branch is not sound: a node missing its kids, or one whose
// /Parent is not the node above it (the engine inherits along /Parent).
std::optional<FirstBranch> first_branch(NodeReader& reader, QPDFObjectHandle root) {
    if (!root.isIndirect()) return std::nullopt;
    FirstBranch branch;
    std::set<QPDFObjGen> passed;
    QPDFObjectHandle reference = root;
    QPDFObjectHandle node = reader.node(root);
    for (int depth = 0; depth < MAX_PAGE_TREE_DEPTH; ++depth) {
        if (!passed.insert(reference.getObjGen()).second || !node.isDictionary())
            return std::nullopt;
        branch.nodes.push_back(node);
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray() || kids.getArrayNItems() == 0) return std::nullopt;
        QPDFObjectHandle kid_reference = kids.getArrayItem(0);
        if (!kid_reference.isIndirect()) return std::nullopt;
        QPDFObjectHandle kid = reader.node(kid_reference);
        if (!kid.isDictionary()) return std::nullopt;
        QPDFObjectHandle parent = kid.getKey("/Parent");
        if (!parent.isIndirect() || parent.getObjGen() != reference.getObjGen())
            return std::nullopt;
        QPDFObjectHandle below = kid.getKey("/Kids");
        if (below.isNull()) {
            branch.page = kid_reference;
            return branch;
        }
        if (!below.isArray()) return std::nullopt;
        reference = kid_reference;
        node = kid;
    }
    return std::nullopt;
}

// What the page carries, or else the nearest node above it.
QPDFObjectHandle inherited(FirstBranch& branch, const char* key) {
    QPDFObjectHandle own = branch.page.getKey(key);
    if (!own.isNull()) return own;
    for (auto node = branch.nodes.rbegin(); node != branch.nodes.rend(); ++node) {
        QPDFObjectHandle value = node->getKey(key);
        if (!value.isNull()) return value;
    }
    return QPDFObjectHandle::newNull();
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
        NodeReader reader(pdf, data);
        std::optional<FirstBranch> branch = first_branch(reader, catalog.getKey("/Pages"));
        if (!branch) return std::nullopt;
        QPDFObjectHandle count = branch->nodes.front().getKey("/Count");
        if (!count.isInteger() || count.getIntValue() < FIRST_LOOK_MIN_PAGES ||
            count.getIntValue() > MAX_PAGE_TREE_NODES)
            return std::nullopt;
        QPDFObjectHandle page = branch->page;
        if (!page.isDictionary() || has_bare_annotations({page})) return std::nullopt;

        // The page goes alone: what it inherits is written into it, and
        // nothing of it leads back into the tree, so that the copy holds
        // this one page and what it draws.
        QPDFObjectHandle alone = page.shallowCopy();
        for (const char* key : qpdf_pages::INHERITABLE_KEYS) {
            QPDFObjectHandle value = inherited(*branch, key);
            if (!value.isNull()) alone.replaceKey(key, value);
        }
        for (const char* key : {"/Parent", "/B", "/PieceInfo", "/Thumb"}) alone.removeKey(key);
        QPDFObjectHandle annots = alone.getKey("/Annots");
        if (annots.isArray())
            alone.replaceKey("/Annots", drawn_annotations(annots));
        else
            alone.removeKey("/Annots");

        FirstLook look;
        look.page_count = static_cast<int>(count.getIntValue());
        look.first_size = qpdf_pages::shown_size(alone) * qpdf_pages::user_unit(alone);
        if (look.first_size.isEmpty()) return std::nullopt;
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
