#include "view/page_tree_check.h"

#include "view/qpdf_pages.h"

#include "view/annotation_appearances.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumbrel {

namespace {

using qpdf_pages::INHERITABLE_KEYS;
using Inherited = std::array<QPDFObjectHandle, INHERITABLE_KEYS.size()>;

// Nothing inherited yet: null values, never uninitialized handles, which
// QPDF cannot write.
Inherited nothing_inherited() {
    Inherited values;
    values.fill(QPDFObjectHandle::newNull());
    return values;
}

Inherited inherit(const Inherited& above, QPDFObjectHandle node) {
    Inherited values = above;
    for (size_t i = 0; i < INHERITABLE_KEYS.size(); ++i) {
        QPDFObjectHandle value = node.getKey(INHERITABLE_KEYS[i]);
        if (!value.isNull()) values[i] = value;
    }
    return values;
}

struct Leaf {
    QPDFObjectHandle page;
    Inherited inherited;  // from the nodes the walk came through
};

struct TreeWalk {
    std::vector<Leaf> leaves;  // in page order, as the engine would count them
    QString problem;           // the first damage found; empty when sound
    bool too_large = false;    // the walk gave up: nothing can be trusted
    // The tree loops or runs too deep or large: the engine follows such a
    // tree without end.
    bool endless = false;

    void note(const char* what) {
        if (problem.isEmpty()) problem = QString::fromLatin1(what);
    }
};

// An intermediate node on the walk's stack and how far its kids are done.
struct Frame {
    QPDFObjectHandle node;
    QPDFObjectHandle kids;
    int kid_count = 0;
    int next_kid = 0;
    Inherited inherited;  // the node's own attributes over its ancestors'
    size_t leaves_before = 0;
};

// Walks the page tree without recursion, each node once, never deeper or
// longer than the limits allow. A node with a /Kids array is a
// node; any other dictionary is a page, as both the engine and QPDF count
// them. Damage is noted and stepped over, so that the pages that remain are
// still found.
TreeWalk walk_page_tree(QPDF& pdf) {
    TreeWalk walk;
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary()) {
        walk.note("the document has no page tree");
        return walk;
    }
    if (!root.getKey("/Kids").isArray()) {
        // The engine would take the tree's root for the only page.
        walk.note("the page tree has no list of pages");
        return walk;
    }
    std::set<QPDFObjGen> on_path;   // loops
    std::set<QPDFObjGen> expanded;  // every node is walked once
    std::vector<Frame> stack;
    int nodes = 0;
    auto enter = [&](QPDFObjectHandle node, const Inherited& above) {
        if (node.isIndirect()) {
            on_path.insert(node.getObjGen());
            expanded.insert(node.getObjGen());
        }
        if (static_cast<int>(stack.size()) >= MAX_PAGE_TREE_DEPTH) {
            walk.note("the page tree is nested too deeply");
            walk.endless = true;
        }
        Frame frame;
        frame.node = node;
        frame.kids = node.getKey("/Kids");
        frame.kid_count = frame.kids.getArrayNItems();
        frame.inherited = inherit(above, node);
        frame.leaves_before = walk.leaves.size();
        stack.push_back(std::move(frame));
    };
    enter(root, nothing_inherited());
    while (!stack.empty()) {
        if (++nodes > MAX_PAGE_TREE_NODES) {
            walk.note("the page tree is too large");
            walk.too_large = true;
            walk.endless = true;
            return walk;
        }
        Frame& top = stack.back();
        if (top.next_kid == top.kid_count) {
            // The engine takes a node's /Count for the pages below it.
            QPDFObjectHandle count = top.node.getKey("/Count");
            const size_t below = walk.leaves.size() - top.leaves_before;
            if (!count.isNull() &&
                (!count.isInteger() || count.getIntValue() != static_cast<long long>(below)))
                walk.note("a page count in the page tree is wrong");
            if (top.node.isIndirect()) on_path.erase(top.node.getObjGen());
            stack.pop_back();
            continue;
        }
        QPDFObjectHandle kid = top.kids.getArrayItem(top.next_kid++);
        if (!kid.isDictionary()) {
            walk.note("an entry of the page tree is not a page");
            continue;
        }
        if (kid.isIndirect() && on_path.count(kid.getObjGen())) {
            walk.note("the page tree loops");
            walk.endless = true;
            continue;
        }
        QPDFObjectHandle kids = kid.getKey("/Kids");
        if (kids.isArray()) {
            // A node listed twice would have its pages walked again each
            // time: a few such nodes in a chain unfold into billions.
            if (kid.isIndirect() && expanded.count(kid.getObjGen())) {
                walk.note("a part of the page tree is listed twice");
                continue;
            }
            const Inherited above = top.inherited;  // `top` moves when the stack grows
            enter(kid, above);
        } else {
            if (!kids.isNull()) walk.note("a page carries a malformed list of pages");
            walk.leaves.push_back({kid, top.inherited});
        }
    }
    return walk;
}

// Reads a decimal number that ends just before `end`, moving `end` to its
// first digit.
std::optional<int> number_before(const QByteArray& text, qsizetype* end) {
    qsizetype i = *end;
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
    if (i == *end || *end - i > 9) return std::nullopt;
    const int value = text.mid(i, *end - i).toInt();
    *end = i;
    return value;
}

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

// The linearization dictionary, when the file opens with one that the
// engine would act on: it is the first object within the first kilobyte
// and its /L is the file's length.
std::optional<QPDFObjectHandle> trusted_linearization(QPDF& pdf, const QByteArray& data) {
    const QByteArray head = data.left(1024);
    const qsizetype at = head.indexOf(" obj");
    if (at < 0) return std::nullopt;
    qsizetype i = at;
    const std::optional<int> generation = number_before(head, &i);
    if (!generation || i == 0 || !is_space(head[i - 1])) return std::nullopt;
    while (i > 0 && is_space(head[i - 1])) --i;
    const std::optional<int> number = number_before(head, &i);
    if (!number || *number <= 0) return std::nullopt;
    QPDFObjectHandle dict = pdf.getObjectByID(*number, *generation);
    if (!dict.isDictionary() || !dict.hasKey("/Linearized")) return std::nullopt;
    QPDFObjectHandle length = dict.getKey("/L");
    if (!length.isInteger() || length.getIntValue() != data.size()) return std::nullopt;
    return dict;
}

// A linearized file states its page count and its first page; the engine
// believes both.
void check_linearization(QPDF& pdf, const QByteArray& data, TreeWalk& walk) {
    std::optional<QPDFObjectHandle> dict = trusted_linearization(pdf, data);
    if (!dict) return;
    QPDFObjectHandle pages = dict->getKey("/N");
    if (!pages.isInteger() || pages.getIntValue() != static_cast<long long>(walk.leaves.size()))
        walk.note("the linearization data gives another page count");
    if (walk.leaves.empty()) return;
    QPDFObjectHandle first = dict->getKey("/O");
    QPDFObjectHandle page = walk.leaves.front().page;
    if (!first.isInteger() || !page.isIndirect() || first.getIntValue() != page.getObjectID())
        walk.note("the linearization data names another first page");
}

// Gathers the pages found into a one-level tree under the tree's root, each
// page carrying what it inherited, each page object listed once.
std::vector<QPDFObjectHandle> rebuild_page_tree(QPDF& pdf, const std::vector<Leaf>& leaves) {
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary() || !root.isIndirect()) {
        root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        pdf.getRoot().replaceKey("/Pages", root);
    }
    std::vector<QPDFObjectHandle> pages;
    std::set<QPDFObjGen> listed;
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (Leaf leaf : leaves) {
        QPDFObjectHandle page = leaf.page;
        if (!page.isIndirect()) {
            page = pdf.makeIndirectObject(page);
        } else if (!listed.insert(page.getObjGen()).second) {
            page = pdf.makeIndirectObject(page.shallowCopy());
        }
        for (size_t i = 0; i < INHERITABLE_KEYS.size(); ++i) {
            if (page.getKey(INHERITABLE_KEYS[i]).isNull() && !leaf.inherited[i].isNull())
                page.replaceKey(INHERITABLE_KEYS[i], leaf.inherited[i]);
        }
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.removeKey("/Kids");
        page.replaceKey("/Parent", root);
        kids.appendItem(page);
        pages.push_back(page);
    }
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    root.removeKey("/Parent");
    return pages;
}

PageInfo info_of(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages, const QByteArray& data) {
    PageInfo info;
    info.sizes.reserve(pages.size());
    info.user_units.reserve(pages.size());
    for (QPDFObjectHandle page : pages) {
        info.sizes.push_back(qpdf_pages::shown_size(page));
        info.user_units.push_back(qpdf_pages::user_unit(page));
    }
    info.has_form_fields = qpdf_pages::has_form_fields(pdf);
    info.has_bare_annotations = may_hold_bare_annotations(data) && has_bare_annotations(pages);
    return info;
}

enum class Mode { CheckFirst, AlwaysRebuild };

DocumentCheck examine(const QByteArray& data, const QString& password, Mode mode) {
    DocumentCheck check;
    try {
        auto opened = std::make_unique<QPDF>();
        bool keyless = false;
        try {
            qpdf_pages::open_document(*opened, data, password);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password) throw;
            opened = std::make_unique<QPDF>();
            if (!qpdf_pages::open_attachments_only_encrypted(*opened, data)) throw;
            keyless = true;
        }
        QPDF& pdf = *opened;
        TreeWalk walk = walk_page_tree(pdf);
        if (!walk.too_large) check_linearization(pdf, data, walk);
        if (walk.too_large || (walk.leaves.empty() && !walk.problem.isEmpty())) {
            check.verdict = DocumentCheck::Verdict::Unreadable;
            check.problem = walk.problem;
            check.endless_tree = walk.endless;
            return check;
        }
        if (mode == Mode::CheckFirst && walk.problem.isEmpty()) {
            std::vector<QPDFObjectHandle> pages;
            pages.reserve(walk.leaves.size());
            for (const Leaf& leaf : walk.leaves) pages.push_back(leaf.page);
            check.verdict = DocumentCheck::Verdict::Sound;
            check.info = info_of(pdf, pages, data);
            return check;
        }
        if (walk.leaves.empty()) {
            check.verdict = DocumentCheck::Verdict::Unreadable;
            check.problem = QStringLiteral("the document has no page");
            check.endless_tree = walk.endless;
            return check;
        }
        if (keyless) {
            // A rewrite needs the key, or the attachments would be lost.
            check.verdict = DocumentCheck::Verdict::NeedsPassword;
            check.problem = QStringLiteral("the password is needed to repair it");
            return check;
        }
        const std::vector<QPDFObjectHandle> pages = rebuild_page_tree(pdf, walk.leaves);
        check.info = info_of(pdf, pages, data);
        check.repaired = qpdf_pages::written(pdf);
        check.verdict = DocumentCheck::Verdict::Repaired;
        check.problem =
            walk.problem.isEmpty() ? QStringLiteral("the engine could not read it") : walk.problem;
    } catch (const QPDFExc& e) {
        check = DocumentCheck();
        check.verdict = e.getErrorCode() == qpdf_e_password ? DocumentCheck::Verdict::NeedsPassword
                                                            : DocumentCheck::Verdict::Unreadable;
        check.problem = QString::fromUtf8(e.what());
        check.unsupported_protection =
            check.problem.contains(QStringLiteral("unsupported encryption"), Qt::CaseInsensitive);
    } catch (const std::exception& e) {
        check = DocumentCheck();
        check.problem = QString::fromUtf8(e.what());
    } catch (...) {
        check = DocumentCheck();
        check.problem = QStringLiteral("unreadable document");
    }
    return check;
}

}  // namespace

DocumentCheck check_document(const QByteArray& data, const QString& password) {
    return examine(data, password, Mode::CheckFirst);
}

DocumentCheck rebuilt_document(const QByteArray& data, const QString& password) {
    return examine(data, password, Mode::AlwaysRebuild);
}

}  // namespace lumbrel
