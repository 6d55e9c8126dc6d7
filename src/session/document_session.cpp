#include "session/document_session.h"

#include <QFileInfo>
#include <algorithm>

#include "view/document_links.h"
#include "view/open_rules.h"
#include "view/pdf_engine.h"

namespace lumbrel {

namespace {

QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

DocumentSession::DocumentSession(const QString& path, CheckedDocument document,
                                 const QString& password, QObject* parent)
    : QObject(parent),
      path_(resolved(path)),
      bytes_(std::move(document.bytes)),
      password_(password),
      repaired_(document.repaired),
      engine_(std::move(document.engine)),
      sizes_(std::make_shared<std::vector<QSizeF>>(std::move(document.sizes))),
      links_(new DocumentLinks(this)) {}

DocumentSession::~DocumentSession() = default;

QString DocumentSession::file_name() const {
    return file_name_of(path_);
}

QString DocumentSession::folder() const {
    return QFileInfo(path_).absolutePath();
}

void DocumentSession::moved_to(const QString& path) {
    path_ = resolved(path);
}

const QByteArray& DocumentSession::engine_bytes() const {
    return engine_ ? engine_->bytes() : bytes_;
}

bool DocumentSession::has_unsaved_marks() const {
    if (!markups_.is_modified()) return false;
    const std::vector<MarkupRecord>& records = markups_.records();
    return std::any_of(records.begin(), records.end(), counts_as_mark);
}

void DocumentSession::read_links_once_drawn(const PageView* view) {
    links_->load_once_drawn(view, bytes_, password_);
}

}  // namespace lumbrel
