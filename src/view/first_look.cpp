#include "view/first_look.h"

#include "view/qpdf_pages.h"

#include <qpdf/InputSource.hh>

#include "view/annotation_appearances.h"
#include "view/classic_xref.h"
#include "view/node_text.h"
#include "view/page_tree_check.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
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
    // `table_is_short`: the table QPDF read lists a few objects, whatever
    // the trailer's /Size says (the first look's own, see below).
    NodeReader(QPDF& pdf, const QByteArray& data, bool table_is_short) : pdf_(pdf), data_(data) {
        if (pdf.isEncrypted()) return;
        // QPDF hands the table over as a copy: worth it for a file of few
        // objects (as one whose root lists a million kids has), and not for
        // one of many, whose nodes are small anyway.
        QPDFObjectHandle stated = pdf.getTrailer().getKey("/Size");
        if (!table_is_short &&
            (!stated.isInteger() || stated.getIntValue() > MAX_OBJECTS_READ_AS_TEXT))
            return;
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

// Keys whose values page 1's drawing does not need: the way back up the
// tree, where links and actions lead, its thumbnail, beads and private
// data, and an annotation's links (which its copy leaves out).
const std::vector<std::string_view> kNotDrawn = {
    "/Parent", "/Dest", "/A", "/AA", "/B", "/Thumb", "/PieceInfo", "/Metadata", "/Popup", "/IRT"};

// The most objects the first look reads through its own table: past this,
// page 1 draws with so much that QPDF's reading of the whole table is the
// smaller cost.
constexpr std::size_t MAX_OBJECTS_LISTED = 20000;
// A file's tables of fewer entries than this QPDF reads in a few
// milliseconds: the first look reads them whole.
constexpr long long MIN_ENTRIES_FOR_OWN_TABLE = 10000;

// A cross-reference section to read after `data`, which lists only what
// the first look reads: the catalog, the nodes down the first
// branch of the page tree, and page 1 with everything it and they refer to
// but for the keys above. QPDF then reads that section alone, not the
// document's whole table (tens of milliseconds at tens of thousands of
// objects); an object left out is one QPDF would not have read either.
// None when the file's own tables are not classic ones (classic_xref.h),
// it is encrypted or has a form, or anything on the way is not as its
// table says: QPDF reads the document whole then.
std::optional<std::string> first_look_table(const QByteArray& data) {
    const std::string_view file(data.constData(), static_cast<std::size_t>(data.size()));
    const std::optional<ClassicXref> xref = ClassicXref::read(file);
    if (!xref || xref->entries() < MIN_ENTRIES_FOR_OWN_TABLE ||
        dictionary_entry(xref->trailer(), "/Encrypt"))
        return std::nullopt;
    std::map<long long, XrefEntry> listed;
    bool unsound = false;
    // The value of the object `reference` refers to, listed; none when it
    // is not there (as QPDF, the first look then reads a null), or the
    // table is wrong about it (`unsound`).
    auto read = [&](ObjectReference reference) -> std::optional<std::string_view> {
        const std::optional<XrefEntry> entry = xref->entry(reference.number);
        if (!entry || entry->generation != reference.generation) {
            unsound = unsound || xref->damaged();
            return std::nullopt;
        }
        const std::optional<std::string_view> value =
            object_value(file.substr(static_cast<std::size_t>(entry->offset)), reference.number,
                         reference.generation);
        if (!value) unsound = true;
        listed.emplace(reference.number, *entry);
        return value;
    };
    const std::optional<std::string_view> root_text = dictionary_entry(xref->trailer(), "/Root");
    const std::optional<ObjectReference> root = root_text ? reference_of(*root_text) : std::nullopt;
    if (!root) return std::nullopt;
    const std::optional<std::string_view> catalog = read(*root);
    if (!catalog || dictionary_entry(*catalog, "/AcroForm")) return std::nullopt;
    const std::optional<std::string_view> pages_text = dictionary_entry(*catalog, "/Pages");
    std::optional<ObjectReference> at = pages_text ? reference_of(*pages_text) : std::nullopt;

    std::deque<ObjectReference> to_read;
    std::vector<std::string_view> not_followed_in_nodes = kNotDrawn;
    not_followed_in_nodes.push_back("/Kids");
    for (int depth = 0; depth < MAX_PAGE_TREE_DEPTH && at; ++depth) {
        // A node is read from its text once, its kids cut to the first.
        const std::optional<XrefEntry> entry = xref->entry(at->number);
        if (!entry || entry->generation != at->generation) return std::nullopt;
        const std::optional<std::string> node = node_with_first_kid(
            file.substr(static_cast<std::size_t>(entry->offset)), at->number, at->generation);
        if (!node) return std::nullopt;
        const std::optional<std::string_view> kids = dictionary_entry(*node, "/Kids");
        if (!kids) {  // page 1
            to_read.push_back(*at);
            break;
        }
        listed.emplace(at->number, *entry);
        const std::optional<std::vector<ObjectReference>> refers =
            references_in(*node, not_followed_in_nodes);
        const std::optional<std::vector<ObjectReference>> first_kid = references_in(*kids, {});
        if (!refers || !first_kid || first_kid->size() != 1) return std::nullopt;
        to_read.insert(to_read.end(), refers->begin(), refers->end());
        at = first_kid->front();
    }
    while (!to_read.empty()) {
        const ObjectReference next = to_read.front();
        to_read.pop_front();
        if (listed.count(next.number)) continue;
        if (listed.size() >= MAX_OBJECTS_LISTED) return std::nullopt;
        const std::optional<std::string_view> value = read(next);
        if (unsound) return std::nullopt;
        if (!value) continue;
        const std::optional<std::vector<ObjectReference>> refers = references_in(*value, kNotDrawn);
        if (!refers) return std::nullopt;
        to_read.insert(to_read.end(), refers->begin(), refers->end());
    }
    if (unsound || listed.empty()) return std::nullopt;

    // The section, its objects in runs of consecutive numbers, and a
    // trailer with no way back to the file's own tables.
    std::string table = "\nxref\n0 1\n0000000000 65535 f \n";
    char line[32];
    for (auto run = listed.begin(); run != listed.end();) {
        auto end = std::next(run);
        while (end != listed.end() && end->first == std::prev(end)->first + 1) ++end;
        table += std::to_string(run->first) + ' ' + std::to_string(std::distance(run, end)) + '\n';
        for (; run != end; ++run) {
            std::snprintf(line, sizeof line, "%010lld %05d n \n", run->second.offset,
                          run->second.generation);
            table += line;
        }
    }
    table += "trailer\n<< /Size " + std::to_string(listed.rbegin()->first + 1) + " /Root " +
             std::to_string(root->number) + ' ' + std::to_string(root->generation) +
             " R >>\nstartxref\n" + std::to_string(data.size() + 1) + "\n%%EOF\n";
    return table;
}

// `data` read as if `table` (a cross-reference section) followed it, for
// QPDF, without copying the document.
class WithTable : public InputSource {
  public:
    WithTable(const QByteArray& data, const std::string& table)
        : data_(data),
          table_(table),
          size_(static_cast<qpdf_offset_t>(data.size() + table.size())) {}

    qpdf_offset_t findAndSkipNextEOL() override {
        qpdf_offset_t at = at_;
        while (at < size_ && !is_eol(at)) ++at;
        if (at >= size_) {
            at_ = size_;
            return size_;
        }
        const qpdf_offset_t eol = at;
        while (at < size_ && is_eol(at)) ++at;
        at_ = at;
        return eol;
    }
    const std::string& getName() const override { return name_; }
    qpdf_offset_t tell() override { return at_; }
    void seek(qpdf_offset_t offset, int whence) override {
        const qpdf_offset_t from = whence == SEEK_END ? size_ : whence == SEEK_CUR ? at_ : 0;
        if (from + offset < 0) throw std::runtime_error("seek before the start of the document");
        at_ = from + offset;
    }
    void rewind() override { at_ = 0; }
    size_t read(char* buffer, size_t length) override {
        last_offset = at_;
        size_t done = 0;
        while (done < length && at_ < size_) {
            const qpdf_offset_t in_data = data_.size();
            const char* from =
                at_ < in_data ? data_.constData() + at_ : table_.data() + (at_ - in_data);
            const qpdf_offset_t left = at_ < in_data ? in_data - at_ : size_ - at_;
            const size_t n = std::min(length - done, static_cast<size_t>(left));
            std::memcpy(buffer + done, from, n);
            done += n;
            at_ += static_cast<qpdf_offset_t>(n);
        }
        return done;
    }
    void unreadCh(char) override {
        if (at_ > 0) --at_;
    }

  private:
    char byte(qpdf_offset_t at) const {
        return at < data_.size() ? data_[at] : table_[static_cast<size_t>(at - data_.size())];
    }
    bool is_eol(qpdf_offset_t at) const { return byte(at) == '\r' || byte(at) == '\n'; }

    const QByteArray& data_;
    const std::string& table_;
    const qpdf_offset_t size_;
    qpdf_offset_t at_ = 0;
    const std::string name_ = "document";
};

// The first look at `data`, with `table` (first_look_table) read after it
// when given: QPDF then reads that short table alone.
std::optional<FirstLook> look_at(const QByteArray& data, const QString& password,
                                 const std::string* table) {
    try {
        QPDF pdf;
        if (table) {
            pdf.setSuppressWarnings(true);
            pdf.processInputSource(std::make_shared<WithTable>(data, *table),
                                   password.toUtf8().constData());
        } else {
            qpdf_pages::open_document(pdf, data, password);
        }
        QPDFObjectHandle catalog = pdf.getRoot();
        if (catalog.hasKey("/AcroForm")) return std::nullopt;
        NodeReader reader(pdf, data, table != nullptr);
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

}  // namespace

std::optional<FirstLook> first_look(const QByteArray& data, const QString& password) {
    // A plain file is looked at through a table of what the look reads;
    // any other, or one whose look that way fails, as a whole.
    if (const std::optional<std::string> table = first_look_table(data)) {
        if (std::optional<FirstLook> look = look_at(data, password, &*table)) return look;
    }
    return look_at(data, password, nullptr);
}

}  // namespace lumbrel
