// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QUrl>

#include "platform/tapplication.h"
#include "platform/tform.h"
#include "qt_support.h"

using namespace qtPlatform;

namespace {

// The first local file among the dropped items, or an empty text.
QString firstLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

}  // namespace

/// The form's window: no layout, and the file drop.
struct TForm::Impl : public QWidget {
    Impl() : QWidget(nullptr) {
        setAutoFillBackground(true);
        QPalette colors = palette();
        colors.setColor(QPalette::Window, toQColor(clBtnFace));
        setPalette(colors);
    }

    void dragEnterEvent(QDragEnterEvent* event) override { takeFileDrag(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { takeFileDrag(event); }
    void dropEvent(QDropEvent* event) override { takeFileDrag(event); }

    bool eventFilter(QObject* watched, QEvent* event) override {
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

    // Accepts or handles a drag event that carries a local file; false for any other.
    bool takeFileDrag(QEvent* event) {
        auto* drag = static_cast<QDropEvent*>(event);
        const QString path = onFileDrop ? firstLocalFile(drag->mimeData()) : QString();
        if (path.isEmpty()) {
            drag->ignore();
            return false;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (event->type() == QEvent::Drop)
            runShowingErrors([this, file = toUtf8(path)] { onFileDrop(file); });
        return true;
    }

    std::function<void(const std::string&)> onFileDrop;
};

TForm::TForm(TApplication* /*owner*/, std::string_view name)
    : TControl(nullptr, name), m_impl(std::make_unique<Impl>()) {
    setHandle(m_impl.get());
    m_impl->setObjectName(toQString(name));
}

TForm::~TForm() {
    // The controls go before the window that holds them.
    destroyComponents();
}

void TForm::setCaption(std::string_view caption) { m_impl->setWindowTitle(toQString(caption)); }

void TForm::setIcon(std::string_view name) {
    const QString stem = QStringLiteral(":/icons/") + toQString(name);
    QIcon icon;
    icon.addFile(stem + QStringLiteral("-16.png"), QSize(16, 16));
    icon.addFile(stem + QStringLiteral("-32.png"), QSize(32, 32));
    m_impl->setWindowIcon(icon);
}

void TForm::setClientSize(int width, int height) {
    m_impl->resize(fromDesign(width), fromDesign(height));
}

void TForm::setScreenPosition(int left, int top) {
    m_impl->move(fromDesign(left), fromDesign(top));
}

void TForm::setTabOrder(std::initializer_list<TControl*> controls) {
    const TControl* previous = nullptr;
    for (const TControl* control : controls) {
        if (previous) QWidget::setTabOrder(widgetOf(*previous), widgetOf(*control));
        previous = control;
    }
}

void TForm::setOnFileDrop(std::function<void(const std::string& path)> handler) {
    m_impl->onFileDrop = std::move(handler);
    m_impl->setAcceptDrops(true);
    // Text areas take drops themselves, on their viewports; a file must not end up there as
    // text, so their drags are looked at first.
    for (QAbstractScrollArea* area : m_impl->findChildren<QAbstractScrollArea*>()) {
        area->installEventFilter(m_impl.get());
        area->viewport()->installEventFilter(m_impl.get());
    }
}

void TForm::show() { m_impl->show(); }

void TForm::close() { m_impl->close(); }

bool TForm::visible() const { return m_impl->isVisible(); }
