// SPDX-License-Identifier: GPL-3.0-or-later
#include <Qsci/qsciscintilla.h>

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/window_placement.h"
#include "qt_support.h"

using namespace brisel::qt;

namespace {

// What the frame adds around a window's client area: as the window system says once it has
// framed the window, and until then the design's own frame.
brisel::placement::Size frameOf(QWidget& window) {
    window.winId();  // makes the window system's window
    const QMargins margins =
        window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    if (margins.isNull()) return {fromDesign(989 - 973), fromDesign(780 - 734)};
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

brisel::placement::Rect rectOf(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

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

    // Puts the whole window inside the work area of the screen with the mouse, at the design's
    // place on it, and lays it out smaller where it would not fit whole.
    void fitOnScreen() {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const brisel::placement::Request request{
            {designClient.width(), designClient.height()},
            screenPixelsPerInch,
            frameOf(*this),
            screen->geometry().left() + fromDesign(designPosition.x()),
            screen->geometry().top() + fromDesign(designPosition.y()),
            rectOf(screen->availableGeometry())};
        const brisel::placement::Placement placement = brisel::placement::place(request);
        if (placement.layoutDensity != layoutDensity) {
            scaleControls(double(placement.layoutDensity) / layoutDensity);
            layoutDensity = placement.layoutDensity;
        }
        move(placement.frame.left, placement.frame.top);
    }

    // Lays the window out at another size: every control's place, size and font by `factor`.
    void scaleControls(double factor) {
        auto times = [factor](int pixels) { return qRound(pixels * factor); };
        for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QFont font = control->font();
            font.setPointSizeF(font.pointSizeF() * factor);
            if (auto* editor = qobject_cast<QsciScintilla*>(control)) {
                editor->setFont(font);
            } else {
                control->setFont(font);
            }
            const QRect place = control->geometry();
            if (qobject_cast<QLabel*>(control)) {
                control->move(times(place.x()), times(place.y()));
            } else {
                control->setGeometry(times(place.x()), times(place.y()), times(place.width()),
                                     times(place.height()));
            }
        }
        resize(times(width()), times(height()));
    }

    std::function<void(const std::string&)> onFileDrop;
    // The design's place and client size, in design pixels.
    QPoint designPosition;
    QSize designClient;
    // The pixels per inch the design is laid out at.
    int layoutDensity = screenPixelsPerInch;
};

namespace brisel::qt {

void keepOnScreen(QWidget& window, QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : window.screen();
    if (!screen) return;
    const brisel::placement::Size frame = frameOf(window);
    // Centred on its owner, else where it is; its own pixels as the design, kept where they fit.
    QPoint corner = window.pos();
    if (owner) {
        corner = owner->frameGeometry().center() -
                 QPoint((window.width() + frame.width) / 2, (window.height() + frame.height) / 2);
    }
    const brisel::placement::Request request{
        {window.width(), window.height()},  designPixelsPerInch, frame, corner.x(), corner.y(),
        rectOf(screen->availableGeometry())};
    const brisel::placement::Rect placed = brisel::placement::place(request).frame;
    window.resize(placed.width - frame.width, placed.height - frame.height);
    window.move(placed.left, placed.top);
}

}  // namespace brisel::qt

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
    m_impl->designClient = QSize(width, height);
    m_impl->resize(fromDesign(width), fromDesign(height));
}

void TForm::setScreenPosition(int left, int top) {
    m_impl->designPosition = QPoint(left, top);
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

void TForm::show() {
    if (!m_impl->isVisible()) m_impl->fitOnScreen();
    m_impl->show();
}

void TForm::close() { m_impl->close(); }

bool TForm::visible() const { return m_impl->isVisible(); }
