#include "view/navigation.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <set>
#include <utility>

#include "view/go_to_page.h"

namespace lumbrel {

namespace {

// Outlines and label trees nest no deeper than this: a chain of distinct
// items in a damaged file would otherwise take the reading's stack.
constexpr int MAX_OUTLINE_DEPTH = 32;

// A page's user space to points on the page as shown, its unit included.
QTransform shown_points(QPDFObjectHandle page) {
    const double unit = qpdf_pages::user_unit(page);
    return qpdf_pages::to_shown(page) * QTransform::fromScale(unit, unit);
}

// What is left of the reading's limits. Once one is reached the reading
// stops everywhere: a file that spends them on one part would spend them on
// the next as well. A loop or a chain too deep only ends the part it is in.
struct Budget {
    std::size_t items = 0;
    std::size_t bytes = 0;
    bool spent = false;
    bool left_out = false;  // a loop or too deep a chain was not followed

    bool take_item() {
        if (spent) return false;
        if (items >= NAVIGATION_MAX_ITEMS) {
            spent = true;
            return false;
        }
        ++items;
        return true;
    }

    bool take_bytes(std::size_t n) {
        if (spent) return false;
        if (n > NAVIGATION_MAX_TEXT - bytes) {
            spent = true;
            return false;
        }
        bytes += n;
        return true;
    }
};

enum class TooLong { Cut, Drop };

// The first `limit` bytes of UTF-8 text, never ending inside a character.
std::string utf8_cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// A string object's text, its bytes taken from the budget each time it is
// used, however many places share the object. A text longer than
// NAVIGATION_MAX_STRING is cut there or, with TooLong::Drop, comes back
// empty. None once the budget is spent; an empty text for anything else
// than a string.
std::optional<QString> text_of(QPDFObjectHandle string, Budget& budget, TooLong too_long) {
    if (budget.spent) return std::nullopt;
    if (!string.isString()) return QString();
    std::string raw = string.getStringValue();
    const std::size_t counted = raw.size();
    if (!budget.take_bytes(counted)) return std::nullopt;
    if (raw.size() > NAVIGATION_MAX_STRING) {
        if (too_long == TooLong::Drop) return QString();
        // An even length keeps two-byte text whole; the decoding below
        // ends it at a character either way.
        raw.resize(NAVIGATION_MAX_STRING);
    }
    std::string utf8 = QPDFObjectHandle::newString(raw).getUTF8Value();
    utf8 = utf8_cut(std::move(utf8), NAVIGATION_MAX_STRING);
    // Decoding may make the text longer than its bytes in the file.
    if (utf8.size() > counted && !budget.take_bytes(utf8.size() - counted)) return std::nullopt;
    return QString::fromStdString(utf8);
}

struct Reader {
    QPDF& pdf;
    Budget budget;
    std::map<QPDFObjGen, int> page_index;
    std::vector<QPDFObjectHandle> pages;
    std::unique_ptr<QPDFNameTreeObjectHelper> named;  // the /Names tree of destinations
    bool named_looked_up = false;

    explicit Reader(QPDF& document) : pdf(document) {
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            page_index[page.getObjectHandle().getObjGen()] = static_cast<int>(pages.size());
            pages.push_back(page.getObjectHandle());
        }
    }

    // A named destination: a name in the catalog's /Dests, a string in its
    // /Names tree. Null when the document names no such place.
    QPDFObjectHandle named_destination(QPDFObjectHandle name) {
        QPDFObjectHandle found;
        if (name.isName()) {
            QPDFObjectHandle dests = pdf.getRoot().getKey("/Dests");
            if (dests.isDictionary()) found = dests.getKey(name.getName());
        } else if (name.isString()) {
            if (!named_looked_up) {
                named_looked_up = true;
                QPDFObjectHandle tree = pdf.getRoot().getKey("/Names").getKey("/Dests");
                if (tree.isDictionary())
                    named = std::make_unique<QPDFNameTreeObjectHelper>(tree, pdf);
            }
            if (named) named->findObject(name.getUTF8Value(), found);
        }
        return found.isInitialized() ? found : QPDFObjectHandle::newNull();
    }

    // An explicit destination [page /XYZ left top zoom], [page /FitH top],
    // and the like; a named one looked up first.
    std::optional<Destination> destination(QPDFObjectHandle dest) {
        if (dest.isName() || dest.isString()) dest = named_destination(dest);
        if (dest.isDictionary()) dest = dest.getKey("/D");  // a named one may hold it there
        if (!dest.isArray() || dest.getArrayNItems() < 1) return std::nullopt;
        QPDFObjectHandle target = dest.getArrayItem(0);
        int page = -1;
        if (target.isIndirect()) {
            auto found = page_index.find(target.getObjGen());
            if (found != page_index.end()) page = found->second;
        } else if (target.isInteger()) {
            page = target.getIntValueAsInt();  // a page number, as remote destinations give it
        }
        if (page < 0 || page >= static_cast<int>(pages.size())) return std::nullopt;
        Destination d{page, std::nullopt};
        const std::string kind = dest.getArrayNItems() > 1 && dest.getArrayItem(1).isName()
                                     ? dest.getArrayItem(1).getName()
                                     : std::string();
        auto number = [&](int i) -> std::optional<double> {
            if (dest.getArrayNItems() <= i) return std::nullopt;
            QPDFObjectHandle v = dest.getArrayItem(i);
            if (!v.isNumber()) return std::nullopt;
            return v.getNumericValue();
        };
        std::optional<double> left, top;
        if (kind == "/XYZ") {
            left = number(2);
            top = number(3);
        } else if (kind == "/FitH" || kind == "/FitBH") {
            top = number(2);
        } else if (kind == "/FitR") {
            left = number(2);
            top = number(5);
        }
        if (left || top) {
            // A coordinate the destination leaves open stays at the page's edge.
            const QPointF at =
                shown_points(pages[page]).map(QPointF(left.value_or(0), top.value_or(0)));
            d.at = QPointF(left ? std::max(0.0, at.x()) : 0, top ? std::max(0.0, at.y()) : 0);
        }
        return d;
    }

    // A link annotation's target: /Dest, a GoTo action, or a URI action.
    // None once the budget is spent.
    std::optional<PageLink> link(QPDFObjectHandle annotation, const QTransform& shown) {
        PageLink link;
        QPDFObjectHandle rect = annotation.getKey("/Rect");
        if (rect.isRectangle()) {
            const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
            link.area =
                shown.mapRect(QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized());
        }
        QPDFObjectHandle dest = annotation.getKey("/Dest");
        QPDFObjectHandle action = annotation.getKey("/A");
        if (!dest.isNull()) {
            link.go_to = destination(dest);
        } else if (action.isDictionary()) {
            QPDFObjectHandle kind = action.getKey("/S");
            if (kind.isName() && kind.getName() == "/GoTo")
                link.go_to = destination(action.getKey("/D"));
            else if (kind.isName() && kind.getName() == "/URI") {
                // An address cut short would lead somewhere else: too long
                // a one is not followed at all.
                std::optional<QString> uri = text_of(action.getKey("/URI"), budget, TooLong::Drop);
                if (!uri) return std::nullopt;
                link.uri = *uri;
            }
        }
        return link;
    }

    // The outline's items from `first` along their /Next chain, with their
    // children. Each item is taken once however the chains point back: an
    // item met again, like a chain past the depth limit, ends the chain it
    // is in.
    std::vector<OutlineEntry> outline(QPDFObjectHandle first, int depth,
                                      std::set<QPDFObjGen>& seen) {
        std::vector<OutlineEntry> entries;
        if (!first.isDictionary()) return entries;
        if (depth > MAX_OUTLINE_DEPTH) {
            budget.left_out = true;
            return entries;
        }
        for (QPDFObjectHandle item = first; item.isDictionary(); item = item.getKey("/Next")) {
            if (item.isIndirect() && !seen.insert(item.getObjGen()).second) {
                budget.left_out = true;
                break;
            }
            if (!budget.take_item()) break;
            OutlineEntry entry;
            std::optional<QString> title = text_of(item.getKey("/Title"), budget, TooLong::Cut);
            if (!title) break;
            entry.title = title->simplified();
            try {
                QPDFObjectHandle dest = item.getKey("/Dest");
                QPDFObjectHandle action = item.getKey("/A");
                if (dest.isNull() && action.isDictionary() && action.getKey("/S").isName() &&
                    action.getKey("/S").getName() == "/GoTo")
                    dest = action.getKey("/D");
                if (!dest.isNull()) entry.go_to = destination(dest);
            } catch (...) {
            }
            entry.children = outline(item.getKey("/First"), depth + 1, seen);
            entries.push_back(std::move(entry));
            if (budget.spent) break;
        }
        return entries;
    }

    std::vector<OutlineEntry> outline() {
        QPDFObjectHandle root = pdf.getRoot().getKey("/Outlines");
        if (!root.isDictionary()) return {};
        std::set<QPDFObjGen> seen;
        if (root.isIndirect()) seen.insert(root.getObjGen());  // an item pointing back to the root
        return outline(root.getKey("/First"), 0, seen);
    }

    // The ranges of the page label tree, (first page, label dictionary) in
    // the order the tree holds them, each node read once.
    void label_ranges(QPDFObjectHandle node, int depth, std::set<QPDFObjGen>& seen,
                      std::vector<std::pair<long long, QPDFObjectHandle>>& ranges) {
        if (!node.isDictionary() || budget.spent) return;
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
            budget.left_out = true;
            return;
        }
        if (depth > MAX_OUTLINE_DEPTH) {
            budget.left_out = true;
            return;
        }
        QPDFObjectHandle numbers = node.getKey("/Nums");
        if (numbers.isArray()) {
            const int n = numbers.getArrayNItems();
            for (int i = 0; i + 1 < n; i += 2) {
                QPDFObjectHandle key = numbers.getArrayItem(i);
                if (!key.isInteger()) continue;
                if (!budget.take_item()) return;
                ranges.emplace_back(key.getIntValue(), numbers.getArrayItem(i + 1));
            }
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray())
            for (QPDFObjectHandle kid : kids.aitems()) label_ranges(kid, depth + 1, seen, ranges);
    }

    // Each page's label: the range that starts at or before it, with /St
    // counted on to the page. Pages before every range are labelled as by
    // an empty range. Stops, with the labels so far, when the budget does.
    std::vector<QString> page_labels() {
        QPDFObjectHandle tree = pdf.getRoot().getKey("/PageLabels");
        if (!tree.isDictionary()) return {};
        std::vector<std::pair<long long, QPDFObjectHandle>> ranges;
        std::set<QPDFObjGen> seen;
        label_ranges(tree, 0, seen, ranges);
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<QString> labels;
        labels.reserve(pages.size());
        size_t next = 0;  // the first range starting after the page
        long long start = 0;
        QString style, prefix;
        size_t prefix_bytes = 0;
        long long first_number = 1;
        bool in_range = false;
        for (size_t i = 0; i < pages.size(); ++i) {
            const long long page = static_cast<long long>(i);
            bool entered = false;
            while (next < ranges.size() && ranges[next].first <= page) {
                ++next;
                entered = true;
            }
            if (entered) {
                // Among ranges that start at the same page, the last listed.
                const long long key = ranges[next - 1].first;
                QPDFObjectHandle label = ranges[next - 1].second;
                start = key;
                style.clear();
                prefix.clear();
                prefix_bytes = 0;
                first_number = 1;
                if (label.isDictionary()) {
                    if (label.getKey("/S").isName())
                        style = QString::fromStdString(label.getKey("/S").getName()).mid(1);
                    std::optional<QString> text = text_of(label.getKey("/P"), budget, TooLong::Cut);
                    if (!text) break;
                    prefix = *text;
                    prefix_bytes = static_cast<size_t>(prefix.toUtf8().size());
                    if (label.getKey("/St").isInteger())
                        first_number = label.getKey("/St").getIntValue();
                }
                in_range = true;
            } else if (in_range && !budget.take_bytes(prefix_bytes)) {
                // The prefix is the document's text on every page it names.
                break;
            }
            long long number = 1;
            if (in_range) {
                const long long on = page - start;
                // Past any number a label can show, and never wrapping round.
                number = first_number > std::numeric_limits<long long>::max() - on
                             ? std::numeric_limits<long long>::max()
                             : first_number + on;
            }
            labels.push_back(page_label_text(style, prefix, number));
        }
        return labels;
    }
};

}  // namespace

Navigation read_navigation(const QByteArray& data, const QString& password) {
    Navigation navigation;
    try {
        QPDF pdf;
        qpdf_pages::open_document(pdf, data, password);
        Reader reader(pdf);
        navigation.links.resize(reader.pages.size());
        // The outline and the labels first: a few items a document, where
        // a page may hold any number of links.
        try {
            navigation.outline = reader.outline();
        } catch (...) {
        }
        try {
            navigation.labels = reader.page_labels();
        } catch (...) {
        }
        for (size_t i = 0; i < reader.pages.size() && !reader.budget.spent; ++i) {
            try {
                QPDFObjectHandle annotations = reader.pages[i].getKey("/Annots");
                if (!annotations.isArray()) continue;
                const QTransform shown = shown_points(reader.pages[i]);
                for (QPDFObjectHandle annotation : annotations.aitems()) {
                    if (!annotation.isDictionary()) continue;
                    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
                    if (!subtype.isName() || subtype.getName() != "/Link") continue;
                    if (!reader.budget.take_item()) break;
                    std::optional<PageLink> link = reader.link(annotation, shown);
                    if (!link) break;
                    if (!link->area.isEmpty() && (link->go_to || !link->uri.isEmpty()))
                        navigation.links[i].push_back(std::move(*link));
                }
            } catch (...) {
                // A damaged page's links are left out; the others stay.
            }
        }
        navigation.cut_short = reader.budget.spent || reader.budget.left_out;
    } catch (...) {
    }
    return navigation;
}

}  // namespace lumbrel
