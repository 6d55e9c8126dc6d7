#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"

namespace lumbrel {

// The toolbar: the open command, the page counter and the status line.
// Rebuilt whole, in place, above any notice bar.
void PdfViewer::_build_toolbar() {
    int position = 0;
    if (bar) {
        position = _column->indexOf(bar);
        bar->hide();
        bar->deleteLater();
    }
    action_buttons.clear();

    auto* frame = new QFrame(root);
    frame->setObjectName(QStringLiteral("toolbar"));
    frame->setStyleSheet(QStringLiteral("#toolbar { background: %1; border-bottom: 1px solid %2; }")
                             .arg(QString::fromLatin1(TOOLBAR_BG), QString::fromLatin1(CREAM_EDGE)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 6, 8, 6);

    btn_open = new QPushButton(QStringLiteral("Open\u2026"), frame);
    btn_open->setCursor(Qt::PointingHandCursor);
    QObject::connect(btn_open, &QPushButton::clicked, root, [this] { prompt_open(); });
    row->addWidget(btn_open);
    row->addStretch(1);

    const QString label_style = QStringLiteral("color: %1;").arg(QString::fromLatin1(STATUS_FG));
    page_label = new QLabel(frame);
    page_label->setStyleSheet(label_style);
    row->addWidget(page_label);
    status = new QLabel(frame);
    status->setStyleSheet(label_style);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(status);

    bar = frame;
    _column->insertWidget(position, frame);
    if (!layout.empty()) _update_page_label();
    _sync_buttons();
}

void PdfViewer::_sync_buttons() {
    for (const QPointer<QPushButton>& button : action_buttons) {
        if (!button) continue;
        button->setEnabled(doc != nullptr);
        button->setCursor(doc ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

}  // namespace lumbrel
