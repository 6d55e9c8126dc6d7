#pragma once
// Running the real readers (qpdf, pdfinfo, pdftoppm, pdftotext) on PDFs the
// program wrote, from unit tests.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "pdf_fixtures.h"

namespace lumbrel::tools {

struct ToolRun {
    int exit_code = -1;  // -1 when it did not end normally within two minutes
    QByteArray out;
    QByteArray err;
};

inline ToolRun run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    ToolRun result;
    if (!process.waitForFinished(120000)) return result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// A PDF on disk for the command-line tools, in a folder of its own that
// also takes their output files; gone with the object.
class PdfFile {
  public:
    explicit PdfFile(const QByteArray& bytes) : path_(dir_.filePath(QStringLiteral("doc.pdf"))) {
        written_ = fixtures::write_file(path_, bytes);
    }
    bool written() const { return written_; }
    const QString& path() const { return path_; }
    QString scratch(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
    QString path_;
    bool written_ = false;
};

// qpdf's arguments, opening with `password` when there is one.
inline QStringList with_password(QStringList args, const QString& password) {
    if (!password.isEmpty()) args.prepend(QStringLiteral("--password=") + password);
    return args;
}

// The exit code of qpdf --check: 0 clean, 3 warnings only, 2 errors.
inline int qpdf_check(const QByteArray& pdf, const QString& password = {}) {
    PdfFile file(pdf);
    return run(QStringLiteral("qpdf"),
               with_password({QStringLiteral("--check"), file.path()}, password))
        .exit_code;
}

}  // namespace lumbrel::tools
