// SPDX-License-Identifier: GPL-3.0-or-later
// The text area of the Qt backend: a QScintilla editor. What it shares with the other backend
// (bytes, capacity, paste) is in platform/tmemo.cpp; here are Qt's keys, focus, drag and drop,
// clipboard formats and accessibility.
#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <string_view>

#include "platform/tform.h"
#include "platform/tmemo.h"
#include "qt_support.h"
#include "table/windows1252.h"

using namespace brisel::qt;

namespace {

// The area's own copies carry the bytes under this type too, so that pasting them back into
// an area gives the very same bytes, whatever another program makes of "text/plain".
const QString bytesMimeType = QStringLiteral("application/x-brisel-bytes");
const QString plainTextMimeType = QStringLiteral("text/plain");
const QString utf8TextMimeType = QStringLiteral("text/plain;charset=utf-8");

bool holdsText(const QMimeData* source) {
    return source->hasFormat(bytesMimeType) || source->hasText();
}

// The bytes of dropped or pasted data: Brisel's own, or another program's text in Windows-1252.
QByteArray bytesOf(const QMimeData* source) {
    if (source->hasFormat(bytesMimeType)) return source->data(bytesMimeType);
    const QString text = source->text();
    const std::u16string_view units(QStringView(text).utf16(),
                                    static_cast<std::size_t>(text.size()));
    return QByteArray::fromStdString(brisel::table::windows1252OfUtf16(units));
}

// Other programs take the text as Unicode in every plain-text form; the forms share one
// buffer. The platform makes its own forms (UTF8_STRING, CF_UNICODETEXT) from it.
QMimeData* mimeDataOf(std::string_view bytes) {
    auto* data = new QMimeData;
    const QByteArray utf8 =
        QString::fromStdU16String(brisel::table::utf16OfWindows1252(bytes)).toUtf8();
    data->setData(plainTextMimeType, utf8);
    data->setData(utf8TextMimeType, utf8);
    data->setData(bytesMimeType, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

}  // namespace

/// The area's editor. Unless an assistive technology is active, it sends no textChanged
/// signal: QScintilla would count every character before the caret for each change.
struct TMemo::Impl : public QsciScintilla, private QAccessible::ActivationObserver {
    Impl(TMemo& memo, QWidget* parent) : QsciScintilla(parent), m_memo(memo) {
        // QScintilla's factory is installed by the first area; the one installed last is asked
        // first.
        static const bool factoryInstalled = (QAccessible::installFactory(plainUnlessActive), true);
        (void)factoryInstalled;
        QAccessible::installActivationObserver(this);
        connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int, int type, const char*, int length, int, int, int, int, int, int) {
                    if (type & SC_MOD_INSERTCHECK) m_memo.refuseInsertionPastCapacity(length);
                });
        connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this,
                [this] { m_memo.savePointLeft(); });
    }

    ~Impl() override { QAccessible::removeActivationObserver(this); }

    // The look of an area, once the shared code has set the editor up.
    void setUpLook() {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFocusPolicy(Qt::StrongFocus);
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setFont(toQFont({"Courier New", 9}));
        setColor(toQColor(clWindowText));
        setPaper(toQColor(clWindow));
    }

    // While no assistive technology is active, an area answers accessibility queries with Qt's
    // plain widget interface: QScintilla's own one counts every character before the caret each
    // time the caret moves or the view scrolls, which grows with the text.
    static QAccessibleInterface* plainUnlessActive(const QString& /*className*/, QObject* object) {
        if (QAccessible::isActive()) return nullptr;
        auto* editor = dynamic_cast<Impl*>(object);
        return editor ? new QAccessibleWidget(editor, QAccessible::EditableText) : nullptr;
    }

    void accessibilityActiveChanged(bool active) override {
        m_memo.m_reportAllChanges = active;
        m_memo.reportTextChanges(active);
        // The interface made for the other state goes; the next query makes the right one.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }

    void paintEvent(QPaintEvent* event) override {
        QsciScintilla::paintEvent(event);
        paintWindows1252();
    }

    // QScintilla draws a text of one byte a character as Latin-1, where bytes 0x80 to 0x9F are
    // control characters without a glyph. Each of them in view is drawn over with its
    // Windows-1252 character, in the cell that the editor gave it; the bytes stay as they are.
    void paintWindows1252() {
        const QFontMetrics metrics(font());
        // The editor puts the baseline this far below a line's top: the font's ascent, rounded
        // down, and the extra ascent.
        const int ascent = static_cast<int>(QFontMetricsF(font()).ascent()) +
                           static_cast<int>(SendScintilla(SCI_GETEXTRAASCENT));
        const int lineHeight = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
        if (lineHeight <= 0) return;
        const int width = viewport()->width();
        const auto selectionStart = SendScintilla(SCI_GETSELECTIONSTART);
        const auto selectionEnd = SendScintilla(SCI_GETSELECTIONEND);
        const bool selectionShown = hasFocus();
        const QPalette colors = palette();
        QPainter painter(viewport());
        painter.setFont(font());
        for (int top = 0; top < viewport()->height(); top += lineHeight) {
            const int middle = top + lineHeight / 2;
            const long first = SendScintilla(SCI_POSITIONFROMPOINT, 0UL, static_cast<long>(middle));
            const long last =
                SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(width),
                              static_cast<long>(middle));
            if (last <= first) continue;
            const std::string_view shown = m_memo.bytes(static_cast<std::size_t>(first),
                                                        static_cast<std::size_t>(last - first));
            for (std::size_t at = 0; at < shown.size(); ++at) {
                const auto byte = static_cast<unsigned char>(shown[at]);
                if (byte < 0x80 || byte > 0x9F) continue;
                const char16_t character = brisel::table::unicodeOfWindows1252(byte);
                // The five bytes that the code page leaves undefined keep the editor's mark.
                if (character == byte) continue;
                const long position = first + static_cast<long>(at);
                const int left =
                    static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, position));
                const int cellTop =
                    static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, position));
                const int right =
                    static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, position + 1));
                // A wrapped line may go on below; the cell then ends where the byte's mark does.
                const int cellWidth =
                    right > left ? right - left : metrics.horizontalAdvance(QChar(byte));
                const QRect cell(left, cellTop, cellWidth, lineHeight);
                const bool selected =
                    selectionShown && position >= selectionStart && position < selectionEnd;
                // The caret sits on the cell's left edge; it is left as the editor drew it.
                painter.fillRect(cell, selected ? colors.color(QPalette::Highlight) : paper());
                painter.setPen(selected ? colors.color(QPalette::HighlightedText) : color());
                painter.drawText(QPoint(left, cellTop + ascent), QString(QChar(character)));
            }
        }
    }

    /// The paste of the context menu: an error is shown in a message box.
    void paste() override { m_memo.pasteShowingErrors(); }

    bool focusNextPrevChild(bool next) override {
        // The editor keeps Tab for itself; here Tab moves on as in every other control.
        return QWidget::focusNextPrevChild(next);
    }

    void focusInEvent(QFocusEvent* event) override {
        SendScintilla(SCI_HIDESELECTION, 0UL);
        QsciScintilla::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        SendScintilla(SCI_HIDESELECTION, 1UL);
        QsciScintilla::focusOutEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const bool shiftInsert =
            event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier;
        if (event->matches(QKeySequence::Paste) || shiftInsert) {
            m_memo.pasteShowingErrors();
            event->accept();
            return;
        }
        const bool plainTab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                              !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plainTab) {
            focusNextPrevChild(event->key() == Qt::Key_Tab &&
                               !(event->modifiers() & Qt::ShiftModifier));
            event->accept();
            return;
        }
        m_memo.editWhole([&] { QsciScintilla::keyPressEvent(event); });
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_memo.editWhole([&] { QsciScintilla::mousePressEvent(event); });
    }

    void dropEvent(QDropEvent* event) override {
        m_memo.editWhole([&] { QsciScintilla::dropEvent(event); });
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        m_memo.editWhole([&] { QsciScintilla::inputMethodEvent(event); });
    }

    bool canInsertFromMimeData(const QMimeData* source) const override { return holdsText(source); }

    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override {
        rectangular = false;
        return bytesOf(source);
    }

    QMimeData* toMimeData(const QByteArray& text, bool /*rectangular*/) const override {
        return mimeDataOf(std::string_view(text.constData(), std::size_t(text.size())));
    }

    TMemo& m_memo;
};

namespace {

std::intptr_t directFunction(const QsciScintilla& editor) {
    return editor.SendScintilla(QsciScintillaBase::SCI_GETDIRECTFUNCTION);
}

std::intptr_t directView(const QsciScintilla& editor) {
    return editor.SendScintilla(QsciScintillaBase::SCI_GETDIRECTPOINTER);
}

}  // namespace

TMemo::TMemo(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>(*this, widgetOf(*owner))) {
    setHandle(m_impl.get());
    m_impl->setObjectName(toQString(name));
    m_reportAllChanges = QAccessible::isActive();
    attach(reinterpret_cast<DirectFunction>(directFunction(*m_impl)), directView(*m_impl));
    m_impl->setUpLook();
}

TMemo::~TMemo() = default;

void TMemo::setTextColor(TColor color) { m_impl->setColor(toQColor(color)); }

void TMemo::setBackground(TColor color) { m_impl->setPaper(toQColor(color)); }

void TMemo::setWordWrap(bool wrap) {
    m_impl->setWrapMode(wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    const auto policy = wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
    m_impl->setVerticalScrollBarPolicy(policy);
    m_impl->setHorizontalScrollBarPolicy(policy);
    m_impl->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, wrap ? 0UL : 1UL);
    m_impl->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, wrap ? 0UL : 1UL);
}

void TMemo::setClipboardBytes(std::string_view bytes) {
    QApplication::clipboard()->setMimeData(mimeDataOf(bytes));
}

std::optional<std::string> TMemo::clipboardBytes() {
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (!source || !holdsText(source)) return std::nullopt;
    return bytesOf(source).toStdString();
}
