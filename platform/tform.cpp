// SPDX-License-Identifier: GPL-3.0-or-later
#include "tform.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "tapplication.h"
#include "tcontrol.h"

namespace {

// The first local file among the dropped items, or an empty text.
QString firstLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    // Web links and files after the first are passed over: a link followed by two files gives the
    // first of those files.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

}  // namespace

TForm::TForm(TApplication* owner) : QWidget(nullptr), m_owner(owner) {
    setAutoFillBackground(true);
    QPalette colors = palette();
    // The form's background is filled from the palette's Window role, so the button colour has to
    // go there.
    colors.setColor(QPalette::Window, systemColor::btnFace());
    setPalette(colors);
}

void TForm::setClientSize(int width, int height) { resize(fromDesign(width), fromDesign(height)); }

void TForm::setScreenPosition(int left, int top) { move(fromDesign(left), fromDesign(top)); }

void TForm::setOnFileDrop(std::function<void(const QString& path)> handler) {
    m_onFileDrop = std::move(handler);
    setAcceptDrops(true);
    // Text areas take drops themselves, on their viewports; a file must not end up there as
    // text, so their drags are looked at first.
    for (QAbstractScrollArea* area : findChildren<QAbstractScrollArea*>()) {
        // Only areas that already exist are found, so the handler must be set after the form's
        // text areas are made. Setting a handler again does not double the filters, as Qt keeps
        // one entry per filter object.
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
    }
}

void TForm::dragEnterEvent(QDragEnterEvent* event) { takeFileDrag(event); }

void TForm::dragMoveEvent(QDragMoveEvent* event) { takeFileDrag(event); }

void TForm::dropEvent(QDropEvent* event) { takeFileDrag(event); }

// Sees the drags of the text areas before they do. One that carries a local file is consumed here;
// others, such as dragged text, go on to the area.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (takeFileDrag(event)) return true;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm::takeFileDrag(QEvent* event) {
    // Qt derives its drag-enter and drag-move events from QDropEvent, so the cast holds for the
    // three event types that callers pass, and for no others.
    auto* drag = static_cast<QDropEvent*>(event);
    // Without a handler the path stays empty, and the drag is refused like one without a file.
    const QString path = m_onFileDrop ? firstLocalFile(drag->mimeData()) : QString();
    if (path.isEmpty()) {
        drag->ignore();
        return false;
    }
    // Asks for a copy whatever the source proposed, so that a source offering a move does not
    // remove its file afterwards.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // Enter and move events only tell the source that the file is welcome; the handler runs once,
    // on the drop itself.
    if (event->type() == QEvent::Drop) {
        if (Application) {
            // The dispatch shows a handler's error here, since exceptions must not travel through
            // Qt's event delivery.
            Application->dispatch([this, path] { m_onFileDrop(path); });
        } else {
            m_onFileDrop(path);
        }
    }
    return true;
}
