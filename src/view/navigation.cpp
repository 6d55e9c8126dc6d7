#include "view/navigation.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <QUrl>
#include <map>

#include "view/go_to_page.h"

namespace lumbrel {

namespace {

constexpr int MAX_OUTLINE_DEPTH = 32;  // a loop in a damaged outline ends here

// A page's user space to points on the page as shown, its unit included.
QTransform shown_points(QPDFObjectHandle page) {
    const double unit = qpdf_pages::user_unit(page);
    return qpdf_pages::to_shown(page) * QTransform::fromScale(unit, unit);
}

QString text_of(QPDFObjectHandle string) {
    return string.isString() ? QString::fromStdString(string.getUTF8Value()) : QString();
}

struct Reader {
    QPDF& pdf;
    QPDFOutlineDocumentHelper outlines;
    std::map<QPDFObjGen, int> page_index;
    std::vector<QPDFObjectHandle> pages;

    explicit Reader(QPDF& document) : pdf(document), outlines(document) {
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            page_index[page.getObjectHandle().getObjGen()] = static_cast<int>(pages.size());
            pages.push_back(page.getObjectHandle());
        }
    }

    // An explicit destination [page /XYZ left top zoom], [page /FitH top],
    // and the like; a named one looked up first.
    std::optional<Destination> destination(QPDFObjectHandle dest) {
        if (dest.isName() || dest.isString()) dest = outlines.resolveNamedDest(dest);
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
            const QPointF at = shown_points(pages[page]).map(QPointF(left.value_or(0), top.value_or(0)));
            d.at = QPointF(left ? std::max(0.0, at.x()) : 0, top ? std::max(0.0, at.y()) : 0);
        }
        return d;
    }

    // A link annotation's target: /Dest, a GoTo action, or a URI action.
    PageLink link(QPDFObjectHandle annotation, const QTransform& shown) {
        PageLink link;
        QPDFObjectHandle rect = annotation.getKey("/Rect");
        if (rect.isRectangle()) {
            const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
            link.area = shown.mapRect(QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized());
        }
        QPDFObjectHandle dest = annotation.getKey("/Dest");
        QPDFObjectHandle action = annotation.getKey("/A");
        if (!dest.isNull()) {
            link.go_to = destination(dest);
        } else if (action.isDictionary()) {
            QPDFObjectHandle kind = action.getKey("/S");
            if (kind.isName() && kind.getName() == "/GoTo") link.go_to = destination(action.getKey("/D"));
            else if (kind.isName() && kind.getName() == "/URI") link.uri = text_of(action.getKey("/URI"));
        }
        return link;
    }

    std::vector<OutlineEntry> outline(std::vector<QPDFOutlineObjectHelper> items, int depth) {
        std::vector<OutlineEntry> entries;
        if (depth > MAX_OUTLINE_DEPTH) return entries;
        for (QPDFOutlineObjectHelper& item : items) {
            OutlineEntry entry;
            entry.title = QString::fromStdString(item.getTitle()).simplified();
            try {
                QPDFObjectHandle dest = item.getDest();
                if (!dest.isNull()) entry.go_to = destination(dest);
            } catch (...) {
            }
            entry.children = outline(item.getKids(), depth + 1);
            entries.push_back(std::move(entry));
        }
        return entries;
    }
};

std::vector<QString> page_labels(QPDF& pdf, size_t count) {
    QPDFPageLabelDocumentHelper ranges(pdf);
    if (!ranges.hasPageLabels()) return {};
    std::vector<QString> labels;
    labels.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The range's entries, with /St counted on to this page.
        QPDFObjectHandle label = ranges.getLabelForPage(static_cast<long long>(i));
        QString style, prefix;
        long long number = 1;
        if (label.isDictionary()) {
            if (label.getKey("/S").isName()) style = QString::fromStdString(label.getKey("/S").getName()).mid(1);
            prefix = text_of(label.getKey("/P"));
            if (label.getKey("/St").isInteger()) number = label.getKey("/St").getIntValue();
        }
        labels.push_back(page_label_text(style, prefix, number));
    }
    return labels;
}

}  // namespace

Navigation read_navigation(const QByteArray& data, const QString& password) {
    Navigation navigation;
    try {
        QPDF pdf;
        qpdf_pages::open_document(pdf, data, password);
        Reader reader(pdf);
        navigation.links.resize(reader.pages.size());
        for (size_t i = 0; i < reader.pages.size(); ++i) {
            try {
                QPDFObjectHandle annotations = reader.pages[i].getKey("/Annots");
                if (!annotations.isArray()) continue;
                const QTransform shown = shown_points(reader.pages[i]);
                for (QPDFObjectHandle annotation : annotations.aitems()) {
                    if (!annotation.isDictionary()) continue;
                    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
                    if (!subtype.isName() || subtype.getName() != "/Link") continue;
                    PageLink link = reader.link(annotation, shown);
                    if (!link.area.isEmpty() && (link.go_to || !link.uri.isEmpty()))
                        navigation.links[i].push_back(std::move(link));
                }
            } catch (...) {
                // A damaged page's links are left out; the others stay.
            }
        }
        try {
            navigation.outline = reader.outline(reader.outlines.getTopLevelOutlines(), 0);
        } catch (...) {
        }
        try {
            navigation.labels = page_labels(pdf, reader.pages.size());
        } catch (...) {
        }
    } catch (...) {
    }
    return navigation;
}

bool is_followed_address(const QString& uri) {
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

}  // namespace lumbrel
