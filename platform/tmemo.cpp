// SPDX-License-Identifier: GPL-3.0-or-later
#include "tmemo.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

#include "tcontrol.h"
#include "tform.h"

namespace {

// The area's own copies carry the bytes under this type too, so that pasting them back into
// an area gives the very same bytes, whatever another program makes of "text/plain".
const QString bytesMimeType = QStringLiteral("application/x-brisel-bytes");
const QString plainTextMimeType = QStringLiteral("text/plain");

// Keeps the text out of the undo history while it is replaced or set.
class UndoPause {
public:
    explicit UndoPause(QsciScintillaBase& area) : m_area(area) {
        m_area.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    }
    ~UndoPause() {
        m_area.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        m_area.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
    }
    UndoPause(const UndoPause&) = delete;
    UndoPause& operator=(const UndoPause&) = delete;

private:
    QsciScintillaBase& m_area;
};

// Lets the program change the text of an area that the user may not type into.
class WritableWhile {
public:
    explicit WritableWhile(QsciScintilla& area) : m_area(area), m_readOnly(area.isReadOnly()) {
        if (m_readOnly) m_area.setReadOnly(false);
    }
    ~WritableWhile() {
        if (m_readOnly) m_area.setReadOnly(true);
    }
    WritableWhile(const WritableWhile&) = delete;
    WritableWhile& operator=(const WritableWhile&) = delete;

private:
    QsciScintilla& m_area;
    bool m_readOnly;
};

}  // namespace

TMemo::TMemo(TForm* owner, const QString& name) : QsciScintilla(owner) {
    setObjectName(name);
    setUtf8(false);
    setEolMode(EolWindows);
    setEolVisibility(false);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 0UL);
    for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
    setWrapMode(WrapNone);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    SendScintilla(SCI_HIDESELECTION, 1UL);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setTextFont(QStringLiteral("Courier New"), 9, systemColor::windowText());
    setBackground(systemColor::window());
}

void TMemo::setBounds(int left, int top, int width, int height) {
    setGeometry(fromDesign(left), fromDesign(top), fromDesign(width), fromDesign(height));
}

void TMemo::setTextFont(const QString& face, qreal pointSize, const QColor& color) {
    setFont(designFont(face, pointSize));
    setColor(color);
}

void TMemo::setBackground(const QColor& color) { setPaper(color); }

void TMemo::setWordWrap(bool wrap) {
    setWrapMode(wrap ? WrapWord : WrapNone);
    const auto policy = wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
    SendScintilla(SCI_SETHSCROLLBAR, wrap ? 0UL : 1UL);
    SendScintilla(SCI_SETVSCROLLBAR, wrap ? 0UL : 1UL);
}

void TMemo::setExtraLineSpacing(int pixels) {
    SendScintilla(SCI_SETEXTRAASCENT, static_cast<long>(pixels));
}

void TMemo::clear() { replaceBytes({}); }

std::string_view TMemo::bytes() const {
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    if (length == 0) return {};
    const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {text, length};
}

void TMemo::replaceBytes(std::string_view text) {
    WritableWhile writable(*this);
    UndoPause undoPause(*this);
    SendScintilla(SCI_CLEARALL);
    if (!text.empty()) SendScintilla(SCI_APPENDTEXT, uintptr_t{text.size()}, text.data());
}

void TMemo::appendBytes(std::string_view text) {
    if (text.empty()) return;
    WritableWhile writable(*this);
    SendScintilla(SCI_APPENDTEXT, uintptr_t{text.size()}, text.data());
}

void TMemo::pasteFromClipboard() {
    if (isReadOnly()) return;
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (!source || !canInsertFromMimeData(source)) return;
    bool rectangular = false;
    const QByteArray text = fromMimeData(source, rectangular);
    SendScintilla(SCI_BEGINUNDOACTION);
    // Empty the selection first; inserting by length lets any byte through.
    SendScintilla(SCI_REPLACESEL, "");
    if (!text.isEmpty()) SendScintilla(SCI_ADDTEXT, uintptr_t(text.size()), text.constData());
    SendScintilla(SCI_ENDUNDOACTION);
}

bool TMemo::focusNextPrevChild(bool next) {
    // The editor keeps Tab for itself; here Tab moves on as in every other control.
    return QWidget::focusNextPrevChild(next);
}

void TMemo::focusInEvent(QFocusEvent* event) {
    SendScintilla(SCI_HIDESELECTION, 0UL);
    QsciScintilla::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    SendScintilla(SCI_HIDESELECTION, 1UL);
    QsciScintilla::focusOutEvent(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteFromClipboard();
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
    QsciScintilla::keyPressEvent(event);
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(bytesMimeType) || source->hasText();
}

QByteArray TMemo::fromMimeData(const QMimeData* source, bool& rectangular) const {
    rectangular = false;
    if (source->hasFormat(bytesMimeType)) return source->data(bytesMimeType);
    // Another program's text: the bytes that show as that text here.
    return source->text().toLatin1();
}

QMimeData* TMemo::toMimeData(const QByteArray& text, bool /*rectangular*/) const {
    auto* data = new QMimeData;
    data->setData(plainTextMimeType, text);
    data->setData(bytesMimeType, text);
    return data;
}
