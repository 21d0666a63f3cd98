// SPDX-License-Identifier: GPL-3.0-or-later
#include "tmemo.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <new>

#include "platform_error.h"
#include "tapplication.h"
#include "tcontrol.h"
#include "tform.h"
#include "windows1252.h"

namespace {

// The area's own copies carry the bytes under this type too, so that pasting them back into
// an area gives the very same bytes, whatever another program makes of "text/plain".
const QString bytesMimeType = QStringLiteral("application/x-brisel-bytes");
const QString plainTextMimeType = QStringLiteral("text/plain");
const QString utf8TextMimeType = QStringLiteral("text/plain;charset=utf-8");

// While no assistive technology is active, an area answers accessibility queries with Qt's plain
// widget interface: QScintilla's own one counts every character before the caret each time the
// caret moves or the view scrolls, which grows with the text.
QAccessibleInterface* plainUnlessActive(const QString& /*className*/, QObject* object) {
    if (QAccessible::isActive()) return nullptr;
    auto* memo = dynamic_cast<TMemo*>(object);
    return memo ? new QAccessibleWidget(memo, QAccessible::EditableText) : nullptr;
}

// Room that a replaced text keeps free after it, so that the first keys typed into a large text
// do not make the area copy it all into a larger buffer.
std::size_t roomAfter(std::size_t size) { return 4096 + size / 64; }

}  // namespace

TMemo::TMemo(TForm* owner, const QString& name) : QsciScintilla(owner) {
    setObjectName(name);
    useNewDocument();
    // QScintilla's factory is installed by the first area; the one installed last is asked
    // first.
    static const bool factoryInstalled = (QAccessible::installFactory(plainUnlessActive), true);
    (void)factoryInstalled;
    reportTextChanges(QAccessible::isActive());
    QAccessible::installActivationObserver(this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int length, int, int, int, int, int, int) {
                if (type & SC_MOD_INSERTCHECK) refuseInsertionPastCapacity(length);
            });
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

TMemo::~TMemo() { QAccessible::removeActivationObserver(this); }

void TMemo::accessibilityActiveChanged(bool active) {
    reportTextChanges(active);
    // The interface made for the other state goes; the next query makes the right one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// QScintilla tells an assistive technology of each insertion and deletion with the number of
// characters before it, counted one by one: a key typed at the end of a large text would cost
// time in proportion to the text. Without one, nobody listens, so the area reports no change;
// only the check of an insertion before it is made, which costs nothing of the kind.
void TMemo::reportTextChanges(bool report) {
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(report ? SC_MODEVENTMASKALL : SC_MOD_INSERTCHECK));
}

void TMemo::refuseInsertionPastCapacity(int length) {
    if (m_programInsert || length <= 0) return;
    if (size() + static_cast<std::size_t>(length) <= capacity) return;
    SendScintilla(SCI_CHANGEINSERTION, 0UL, "");
    m_insertionRefused = true;
    QApplication::beep();
}

void TMemo::editWhole(const std::function<void()>& edit) {
    m_insertionRefused = false;
    const std::size_t before = size();
    edit();
    // An edit of several steps (a line duplicated, a selection typed over) is one undo step of
    // the editor's; a refused edit of one step changed nothing.
    if (m_insertionRefused && size() != before) SendScintilla(SCI_UNDO);
    m_insertionRefused = false;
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

void TMemo::useNewDocument() {
    // A document without a style byte per character: the areas show one style, and a large
    // text takes half the memory.
    const long document =
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
}

void TMemo::growText(const std::function<void()>& send) {
    bool failed = false;
    try {
        send();
        // The editor may catch the failure itself and only note it in its status.
        const long status = SendScintilla(SCI_GETSTATUS);
        failed = status > SC_STATUS_OK && status < SC_STATUS_WARN_START;
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (!failed) return;
    SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    const bool readOnly = isReadOnly();
    useNewDocument();
    setReadOnly(readOnly);
    throw std::bad_alloc();
}

std::string_view TMemo::bytes() const {
    const std::size_t length = size();
    if (length == 0) return {};
    const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return {text, length};
}

std::string_view TMemo::bytes(std::size_t position, std::size_t length) const {
    if (length == 0) return {};
    // Only a range that spans the gap of the area's buffer makes it move the gap.
    const long text = SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position),
                                    static_cast<long>(length));
    return {reinterpret_cast<const char*>(text), length};
}

std::size_t TMemo::size() const { return static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH)); }

char TMemo::lastByte() const {
    const std::size_t length = size();
    if (length == 0) return '\0';
    return static_cast<char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(length - 1)));
}

void TMemo::replaceBytes(std::string_view text) {
    Replacement replacement(*this, text.size());
    replacement.append(text);
}

void TMemo::appendBytes(std::string_view text) {
    if (text.empty()) return;
    if (text.size() > capacity - std::min(size(), capacity)) throw memoCapacityError();
    const bool readOnly = isReadOnly();
    if (readOnly) setReadOnly(false);
    m_programInsert = true;
    try {
        growText([&] { SendScintilla(SCI_APPENDTEXT, uintptr_t{text.size()}, text.data()); });
    } catch (...) {
        m_programInsert = false;
        if (readOnly) setReadOnly(true);
        throw;
    }
    m_programInsert = false;
    if (readOnly) setReadOnly(true);
}

TMemo::Replacement::Replacement(TMemo& memo, std::size_t size)
    : m_memo(memo), m_readOnly(memo.isReadOnly()) {
    if (m_readOnly) m_memo.setReadOnly(false);
    m_memo.m_programInsert = true;
    // An assistive technology is told of the new text when it asks, not piece by piece.
    m_memo.reportTextChanges(false);
    m_memo.SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    m_memo.SendScintilla(SCI_CLEARALL);
    if (size > 0) {
        try {
            m_memo.growText([&] {
                m_memo.SendScintilla(SCI_ALLOCATE,
                                     static_cast<unsigned long>(size + roomAfter(size)));
            });
        } catch (...) {
            // No destructor runs for an object that was never made.
            finish();
            throw;
        }
    }
}

TMemo::Replacement::~Replacement() { finish(); }

void TMemo::Replacement::finish() {
    m_memo.SendScintilla(SCI_EMPTYUNDOBUFFER);
    m_memo.SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    m_memo.reportTextChanges(QAccessible::isActive());
    m_memo.m_programInsert = false;
    if (m_readOnly) m_memo.setReadOnly(true);
}

void TMemo::Replacement::append(std::string_view piece) {
    if (!piece.empty()) {
        m_memo.growText(
            [&] { m_memo.SendScintilla(SCI_APPENDTEXT, uintptr_t{piece.size()}, piece.data()); });
    }
}

void TMemo::pasteFromClipboard() {
    if (isReadOnly()) return;
    const QMimeData* source = QApplication::clipboard()->mimeData();
    if (!source || !canInsertFromMimeData(source)) return;
    bool rectangular = false;
    const QByteArray text = fromMimeData(source, rectangular);
    const auto selected = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND) -
                                                   SendScintilla(SCI_GETSELECTIONSTART));
    const std::size_t kept = size() - selected;
    if (static_cast<std::size_t>(text.size()) > capacity - std::min(kept, capacity))
        throw memoCapacityError();
    SendScintilla(SCI_BEGINUNDOACTION);
    // Empty the selection first; inserting by length lets any byte through.
    SendScintilla(SCI_REPLACESEL, "");
    if (!text.isEmpty()) SendScintilla(SCI_ADDTEXT, uintptr_t(text.size()), text.constData());
    SendScintilla(SCI_ENDUNDOACTION);
}

void TMemo::paste() { pasteShowingErrors(); }

void TMemo::pasteShowingErrors() {
    if (Application) {
        Application->dispatch([this] { pasteFromClipboard(); });
        return;
    }
    try {
        pasteFromClipboard();
    } catch (const std::exception&) {
        // No error may cross the event loop; without an application there is no box to show.
        QApplication::beep();
    }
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
    const bool shiftInsert =
        event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier;
    if (event->matches(QKeySequence::Paste) || shiftInsert) {
        pasteShowingErrors();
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
    editWhole([&] { QsciScintilla::keyPressEvent(event); });
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    editWhole([&] { QsciScintilla::mousePressEvent(event); });
}

void TMemo::dropEvent(QDropEvent* event) {
    editWhole([&] { QsciScintilla::dropEvent(event); });
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    editWhole([&] { QsciScintilla::inputMethodEvent(event); });
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(bytesMimeType) || source->hasText();
}

QByteArray TMemo::fromMimeData(const QMimeData* source, bool& rectangular) const {
    rectangular = false;
    if (source->hasFormat(bytesMimeType)) return source->data(bytesMimeType);
    return windows1252::encode(source->text());
}

QMimeData* TMemo::toMimeData(const QByteArray& text, bool /*rectangular*/) const {
    auto* data = new QMimeData;
    // Other programs take the text as Unicode in every plain-text form; the forms share one
    // buffer. The platform makes its own forms (UTF8_STRING, CF_UNICODETEXT) from it.
    const QByteArray utf8 =
        windows1252::decode(std::string_view(text.constData(), std::size_t(text.size()))).toUtf8();
    data->setData(plainTextMimeType, utf8);
    data->setData(utf8TextMimeType, utf8);
    data->setData(bytesMimeType, text);
    return data;
}
