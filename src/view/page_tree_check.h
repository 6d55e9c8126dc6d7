#pragma once
// QPDF's look at a document before the rendering engine is given its bytes.
//
// The engine believes what a file says about its pages. It follows a page
// tree that loops, or that runs deeper than it can follow, without end; it
// takes a node's /Count as the number of pages below it, and a linearized
// file's first object as the page count and the first page. On such files an
// engine call (opening, or asking a page's size) can spin for good, on
// whichever thread made it and holding the engine lock. So the page tree is
// walked here first, with every step bounded: a sound tree lets the bytes
// through as they are; a damaged one has its pages gathered into a plain
// one-level tree, and the engine is given QPDF's rewrite of the document
// instead. Pure code: no widgets.

#include <QByteArray>
#include <QString>

#include "view/page_info.h"

namespace lumbrel {

// No real document nests its page tree anywhere near this deep; the engine
// loses its way in much deeper ones. A deeper tree is rebuilt flat.
inline constexpr int MAX_PAGE_TREE_DEPTH = 64;
// The engine holds at most about a million pages; a tree with more nodes
// than this is damage, not a document.
inline constexpr int MAX_PAGE_TREE_NODES = 1 << 20;

struct DocumentCheck {
    enum class Verdict {
        Sound,          // the engine may be given the bytes as they are
        Repaired,       // the engine must be given `repaired` instead
        NeedsPassword,  // the password given does not open the document
        Unreadable,     // QPDF cannot read it, or no page survives the damage
    };
    Verdict verdict = Verdict::Unreadable;
    // Repaired: the document as QPDF rewrote it, with the pages found in a
    // one-level page tree and the attributes they inherited written into
    // each; encrypted as the input was, with the same passwords.
    QByteArray repaired;
    // Sound, Repaired: the pages of the bytes the engine is to be given.
    PageInfo info;
    // What was wrong, in a few words; empty when sound.
    QString problem;
    // Unreadable because the file is protected by a security handler other
    // than the standard password one.
    bool unsupported_protection = false;
    // Unreadable because the page tree loops or runs too deep: the engine
    // would follow it without end, so it is not given the file either.
    bool endless_tree = false;
};

// Checks `data`, opened with `password` (empty for none). Never throws,
// never writes to stdout or stderr, never calls the rendering engine.
DocumentCheck check_document(const QByteArray& data, const QString& password);

// The rewrite with a rebuilt page tree, made whether or not the tree looked
// damaged: for a file the engine refuses although QPDF reads it. Verdict
// Repaired on success, otherwise NeedsPassword or Unreadable.
DocumentCheck rebuilt_document(const QByteArray& data, const QString& password);

}  // namespace lumbrel
