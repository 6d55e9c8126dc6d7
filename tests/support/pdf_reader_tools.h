#pragma once
// Looking at PDFs the program wrote through real readers from Debian's
// packages: pdftoppm renders a page, pdfinfo counts them.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace lumbrel::testing {

// Runs a program to its end; its standard output.
inline QString run_tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page `page` (from 1) of a PDF file rendered by pdftoppm at `dpi`; a null
// image when it cannot be rendered.
inline QImage render_with_pdftoppm(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    const QString n = QString::number(page);
    run_tool(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"),
         n, QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

}  // namespace lumbrel::testing
