// Writes a plain test document: make_fixture OUT.pdf [PAGES [PASSWORD]]
// PAGES defaults to 3; with a PASSWORD the document is encrypted and opens
// only with it. `make_fixture OUT.pdf reader` writes the reading fixture
// instead (text to find, links, an outline; see pdf_fixtures.h), and
// `make_fixture OUT.pdf slow` a document whose first page keeps the engine
// busy for many seconds, and `make_fixture OUT.pdf kids N` one page listed
// N times in the page tree. Exit code 0 on success, 1 when the file cannot be
// written, 2 on bad arguments.

#include <QString>
#include <cstdio>
#include <exception>

#include "pdf_fixtures.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_fixture OUT.pdf [PAGES [PASSWORD]]\n");
        return 2;
    }
    if (argc == 3 && QString::fromLocal8Bit(argv[2]) == QLatin1String("reader"))
        return lumbrel::fixtures::write_file(QString::fromLocal8Bit(argv[1]),
                                             lumbrel::fixtures::reader_pdf())
                   ? 0
                   : 1;
    // The form to fill in (make_fillable_form_pdf), with its scripts for
    // "scripted-form".
    if (argc == 3 && (QString::fromLocal8Bit(argv[2]) == QLatin1String("form") ||
                      QString::fromLocal8Bit(argv[2]) == QLatin1String("scripted-form")))
        return lumbrel::fixtures::write_file(
                   QString::fromLocal8Bit(argv[1]),
                   lumbrel::fixtures::make_fillable_form_pdf(QString::fromLocal8Bit(argv[2]) ==
                                                             QLatin1String("scripted-form")))
                   ? 0
                   : 1;
    if (argc == 3 && QString::fromLocal8Bit(argv[2]) == QLatin1String("slow"))
        return lumbrel::fixtures::write_file(QString::fromLocal8Bit(argv[1]),
                                             lumbrel::fixtures::slow_page_pdf())
                   ? 0
                   : 1;
    if (argc == 4 && QString::fromLocal8Bit(argv[2]) == QLatin1String("kids"))
        return lumbrel::fixtures::write_file(
                   QString::fromLocal8Bit(argv[1]),
                   lumbrel::fixtures::repeated_kids(QString::fromLocal8Bit(argv[3]).toInt()))
                   ? 0
                   : 1;
    int pages = 3;
    if (argc >= 3) {
        bool ok = false;
        pages = QString::fromLocal8Bit(argv[2]).toInt(&ok);
        if (!ok || pages < 1) {
            std::fprintf(stderr, "make_fixture: PAGES must be a positive number\n");
            return 2;
        }
    }
    try {
        const QString out = QString::fromLocal8Bit(argv[1]);
        QByteArray document = lumbrel::fixtures::make_pages(pages);
        if (argc == 4)
            document = lumbrel::fixtures::encrypt(document, QString::fromLocal8Bit(argv[3]));
        if (!lumbrel::fixtures::write_file(out, document)) {
            std::fprintf(stderr, "make_fixture: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
