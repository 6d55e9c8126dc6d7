// Files made to exhaust a reader: outlines whose chains point back on
// themselves, one long string used in thousands of places, and outlines
// far longer than anyone writes. Each is small on disk.
#include "pdf_fixtures.h"

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <string>
#include <vector>

namespace lumbrel::fixtures {

namespace {

using Handle = QPDFObjectHandle;

// A document of `pages` letter pages to build on, read from `base`, which
// QPDF goes on reading from: it has to outlive `pdf`.
void open_pages(QPDF& pdf, QByteArray& base, int pages) {
    base = make_pages(pages);
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("base", base.constData(), static_cast<size_t>(base.size()));
}

Handle first_page(QPDF& pdf) {
    return QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
}

Handle dictionary(QPDF& pdf) {
    return pdf.makeIndirectObject(Handle::newDictionary());
}

// An outline item going to the first page.
Handle outline_item(QPDF& pdf, const std::string& title, Handle parent) {
    Handle item = dictionary(pdf);
    item.replaceKey("/Title", Handle::newString(title));
    item.replaceKey("/Parent", parent);
    item.replaceKey("/Dest", Handle::newArray({first_page(pdf), Handle::newName("/Fit")}));
    return item;
}

Handle outline_root(QPDF& pdf) {
    Handle root = dictionary(pdf);
    root.replaceKey("/Type", Handle::newName("/Outlines"));
    pdf.getRoot().replaceKey("/Outlines", root);
    return root;
}

}  // namespace

QByteArray looping_outline(OutlineLoop loop) {
    QByteArray base;
    QPDF pdf;
    open_pages(pdf, base, 1);
    // A link and page labels besides: a loop in the outline leaves them be.
    Handle action = Handle::newDictionary();
    action.replaceKey("/S", Handle::newName("/URI"));
    action.replaceKey("/URI", Handle::newString("https://example.com/"));
    Handle link = Handle::newDictionary();
    link.replaceKey("/Subtype", Handle::newName("/Link"));
    link.replaceKey("/Rect", Handle::newArray(QPDFObjectHandle::Rectangle(72, 72, 144, 90)));
    link.replaceKey("/A", action);
    first_page(pdf).replaceKey("/Annots", Handle::newArray({link}));
    Handle roman = Handle::newDictionary();
    roman.replaceKey("/S", Handle::newName("/r"));
    Handle labels = Handle::newDictionary();
    labels.replaceKey("/Nums", Handle::newArray({Handle::newInteger(0), roman}));
    pdf.getRoot().replaceKey("/PageLabels", labels);

    Handle root = outline_root(pdf);
    Handle a = outline_item(pdf, "A", root);
    root.replaceKey("/First", a);
    switch (loop) {
        case OutlineLoop::NextIsItself:
            a.replaceKey("/Next", a);
            break;
        case OutlineLoop::TwoSiblings: {
            Handle b = outline_item(pdf, "B", root);
            a.replaceKey("/Next", b);
            b.replaceKey("/Prev", a);
            b.replaceKey("/Next", a);
            break;
        }
        case OutlineLoop::ChildHoldsParent:
        case OutlineLoop::ChildHoldsRoot: {
            Handle b = outline_item(pdf, "B", a);
            a.replaceKey("/First", b);
            a.replaceKey("/Last", b);
            b.replaceKey("/First", loop == OutlineLoop::ChildHoldsParent ? a : root);
            break;
        }
        case OutlineLoop::ParentIsItself:
            a.replaceKey("/Parent", a);
            a.replaceKey("/First", a);
            break;
    }
    return pdf_bytes(pdf);
}

QByteArray shared_string_pdf(SharedStringUse use, int uses, int bytes) {
    QByteArray base;
    QPDF pdf;
    // Label prefixes are used once a page; links and outline items all
    // stand on or go to the first.
    open_pages(pdf, base, use == SharedStringUse::LabelPrefix ? uses : 1);
    std::string text = "https://example.com/";
    text.resize(static_cast<size_t>(bytes), 'a');
    const Handle shared = pdf.makeIndirectObject(Handle::newString(text));
    switch (use) {
        case SharedStringUse::LinkAddress: {
            Handle annotations = Handle::newArray();
            for (int i = 0; i < uses; ++i) {
                Handle action = Handle::newDictionary();
                action.replaceKey("/S", Handle::newName("/URI"));
                action.replaceKey("/URI", shared);
                Handle link = Handle::newDictionary();
                link.replaceKey("/Subtype", Handle::newName("/Link"));
                link.replaceKey("/Rect",
                                Handle::newArray(QPDFObjectHandle::Rectangle(72, 72, 144, 90)));
                link.replaceKey("/A", action);
                annotations.appendItem(link);
            }
            first_page(pdf).replaceKey("/Annots", annotations);
            break;
        }
        case SharedStringUse::OutlineTitle: {
            Handle root = outline_root(pdf);
            Handle previous;
            for (int i = 0; i < uses; ++i) {
                Handle item = outline_item(pdf, "", root);
                item.replaceKey("/Title", shared);
                if (i == 0)
                    root.replaceKey("/First", item);
                else
                    previous.replaceKey("/Next", item);
                previous = item;
            }
            root.replaceKey("/Last", previous);
            break;
        }
        case SharedStringUse::LabelPrefix: {
            // A range every second page: the prefix is both looked up again
            // for each range and carried on to the page after it.
            Handle numbers = Handle::newArray();
            for (int page = 0; page < uses; page += 2) {
                Handle range = Handle::newDictionary();
                range.replaceKey("/S", Handle::newName("/D"));
                range.replaceKey("/P", shared);
                numbers.appendItem(Handle::newInteger(page));
                numbers.appendItem(range);
            }
            Handle tree = Handle::newDictionary();
            tree.replaceKey("/Nums", numbers);
            pdf.getRoot().replaceKey("/PageLabels", tree);
            break;
        }
    }
    return pdf_bytes(pdf);
}

QByteArray long_outline(int items) {
    QByteArray base;
    QPDF pdf;
    open_pages(pdf, base, 1);
    Handle root = outline_root(pdf);
    Handle previous;
    for (int i = 0; i < items; ++i) {
        Handle item = outline_item(pdf, "Item " + std::to_string(i + 1), root);
        if (i == 0)
            root.replaceKey("/First", item);
        else
            previous.replaceKey("/Next", item);
        previous = item;
    }
    root.replaceKey("/Last", previous);
    return pdf_bytes(pdf);
}

}  // namespace lumbrel::fixtures
