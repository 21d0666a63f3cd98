// SPDX-License-Identifier: GPL-3.0-or-later
#include "briselmain.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <algorithm>

#include "platform/platform_error.h"
#include "resultsview/results_window.h"
#include "table/line_list.h"
#include "table/pieces.h"

TForm1* Form1 = nullptr;

namespace {

const QString sansSerif = QStringLiteral("MS Sans Serif");
const QColor orange(255, 128, 64);

void writeLines(TMemo* memo, std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        if (!text.empty()) text.append("\r\n");
        text.append(line);
    }
    memo->Lines->setText(text);
}

// The table or the log of a scan, built in memory from an area's text and put in place only
// once complete. It refuses to grow past what the area takes, so that a listing whose table
// would be many times its size stops the scan early instead of filling the memory first.
class AreaDraft final : public brisel::table::LineList {
public:
    explicit AreaDraft(const TMemo& area) : m_lines(std::string(area.Lines->text())) {}

    int count() const override { return m_lines.count(); }
    brisel::table::Text get(int index) const override { return m_lines.get(index); }
    void append(std::string_view line) override {
        // The line and its break: the one before it or the one after it.
        if (line.size() + 2 > TMemo::capacity - std::min(m_lines.text().size(), TMemo::capacity))
            throw memoCapacityError();
        m_lines.append(line);
    }
    void appendLines(std::string_view lines, int lineCount) override {
        // Each line takes its own size and a break, ahead of it or after it.
        if (lines.size() > TMemo::capacity - std::min(m_lines.text().size(), TMemo::capacity))
            throw memoCapacityError();
        m_lines.appendLines(lines, lineCount);
    }
    void clear() override { m_lines.clear(); }

    const std::string& text() const { return m_lines.text(); }

private:
    brisel::table::TextLineList m_lines;
};

// Runs a command that no click handler runs: what it throws is shown as a click handler's
// error is, and never crosses the event loop.
void runShowingErrors(const std::function<void()>& command) {
    if (Application) {
        Application->dispatch(command);
        return;
    }
    try {
        command();
    } catch (const std::exception&) {
        // Without an application there is no box to show it in.
        QApplication::beep();
    }
}

TLabel* makeLabel(TForm* owner, const char* name, int left, int top, const char* caption,
                  bool bold) {
    auto* label = new TLabel(owner, QString::fromLatin1(name));
    label->setFont(designFont(sansSerif, 10.8, bold));
    label->setPosition(left, top);
    label->setCaption(QString::fromLatin1(caption));
    return label;
}

TButton* makeButton(TForm* owner, const char* name, int left, int top, int width, int height,
                    const char* caption) {
    auto* button = new TButton(owner, QString::fromLatin1(name));
    button->setFont(designFont(sansSerif, 9));
    button->setBounds(left, top, width, height);
    button->setText(QString::fromLatin1(caption));
    return button;
}

TMemo* makeWorkArea(TForm* owner, const char* name, int left, int top, int width, int height) {
    auto* memo = new TMemo(owner, QString::fromLatin1(name));
    memo->setBounds(left, top, width, height);
    return memo;
}

TMemo* makeNote(TForm* owner, const char* name, int left, int top, int width, int height,
                const QColor& color) {
    auto* memo = new TMemo(owner, QString::fromLatin1(name));
    memo->setBounds(left, top, width, height);
    memo->setTextFont(sansSerif, 9, color);
    memo->setBackground(systemColor::light3D());
    memo->setReadOnly(true);
    memo->setWordWrap(true);
    // The notes were sized for six lines of their face; a pixel less per line keeps all six
    // in view with the stand-in face.
    memo->setExtraLineSpacing(-1);
    return memo;
}

}  // namespace

TForm1::TForm1(TApplication* Owner) : TForm(Owner) {
    createComponents();
    M_CapOut->setHint(QStringLiteral("Load or Paste Capture output file in here"));
    B_Create->setHint(QStringLiteral("Create table of estimates"));
    B_Create->setEnabled(false);
    B_CopyClip->setEnabled(false);
    B_SaveTable->setEnabled(false);
    B_Results->setEnabled(false);
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

// The stored layout, in pixels of a 120 ppi design.
void TForm1::createComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brisel (Vers. 1.1)"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/brisel-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/brisel-32.png"), QSize(32, 32));
    setWindowIcon(icon);
    setFont(designFont(sansSerif, 6));
    setScreenPosition(253, 231);
    // The design's outer size is 989 x 780; this is what a usual frame leaves inside it.
    setClientSize(973, 734);

    M_CapOut = makeWorkArea(this, "M_CapOut", 7, 39, 562, 277);
    Label1 = makeLabel(this, "Label1", 7, 7, "Capture Output", false);
    Label2 = makeLabel(this, "Label2", 7, 331, "Table of Estimates", false);
    Label2->setCaptionColor(Qt::black);
    M_Table = makeWorkArea(this, "M_Table", 7, 362, 562, 319);
    B_LoadFile = makeButton(this, "B_LoadFile", 604, 362, 120, 40, "Load File");
    B_Create = makeButton(this, "B_Create", 604, 410, 120, 103, "Create Table");
    B_Create->setFont(designFont(QStringLiteral("Arial"), 10.8));
    B_Create->setCaptionColor(Qt::red);
    B_SaveTable = makeButton(this, "B_SaveTable", 604, 519, 120, 41, "Save Table");
    OpenDialog1 = new TOpenDialog(this, QStringLiteral("OpenDialog1"));
    M_Log = makeWorkArea(this, "M_Log", 588, 39, 319, 277);
    Label3 = makeLabel(this, "Label3", 588, 7, "Log File", false);
    Label3->setCaptionColor(Qt::black);
    B_CopyClip = makeButton(this, "B_CopyClip", 736, 519, 175, 41, "Copy to Clipboard");
    B_Paste = makeButton(this, "B_Paste", 736, 362, 175, 40, "Paste from Cipboard");
    SaveDialog1 = new TSaveDialog(this, QStringLiteral("SaveDialog1"));
    Memo1 = makeNote(this, "Memo1", 736, 568, 175, 111, orange);
    writeLines(Memo1, {"Brisel", "(c) 2026 The Brisel developers", "",
                       "Contact:", "brisel@example.org", "https://brisel.example.org"});
    Button1 = makeButton(this, "Button1", 604, 641, 120, 40, "Exit Program");
    Memo2 = makeNote(this, "Memo2", 736, 410, 171, 103, Qt::black);
    writeLines(Memo2,
               {"1. Load or paste capture ", "output file ", "2. Click Create Table ",
                "3. Save or copy table to ", "clipboard to view in Excel or ", "another programm"});
    Label4 = makeLabel(this, "Label4", 583, 370, "1", true);
    Label5 = makeLabel(this, "Label5", 583, 449, "2", true);
    Label6 = makeLabel(this, "Label6", 583, 528, "3", true);
    B_Results = makeButton(this, "B_Results", 604, 568, 120, 65, "Chart and Export");

    QWidget::setTabOrder(M_CapOut, M_Table);
    QWidget::setTabOrder(M_Table, B_LoadFile);
    QWidget::setTabOrder(B_LoadFile, B_Create);
    QWidget::setTabOrder(B_Create, B_SaveTable);
    QWidget::setTabOrder(B_SaveTable, B_Results);
    QWidget::setTabOrder(B_Results, M_Log);
    QWidget::setTabOrder(M_Log, B_CopyClip);
    QWidget::setTabOrder(B_CopyClip, B_Paste);
    QWidget::setTabOrder(B_Paste, Memo1);
    QWidget::setTabOrder(Memo1, Button1);
    QWidget::setTabOrder(Button1, Memo2);

    B_LoadFile->setOnClick([this](TObject* sender) { B_LoadFileClick(sender); });
    B_Create->setOnClick([this](TObject* sender) { B_CreateClick(sender); });
    B_SaveTable->setOnClick([this](TObject* sender) { B_SaveTableClick(sender); });
    B_CopyClip->setOnClick([this](TObject* sender) { B_CopyClipClick(sender); });
    B_Paste->setOnClick([this](TObject* sender) { B_PasteClick(sender); });
    Button1->setOnClick([this](TObject* sender) { Button1Click(sender); });
    B_Results->setOnClick([this](TObject* sender) { B_ResultsClick(sender); });
    setOnFileDrop([this](const QString& path) {
        M_CapOut->Lines->clear();
        loadListing(path);
    });

    // The results window follows typing in the table area: the area reports the first change
    // after each rebuild, and the rebuild waits until the typing pauses.
    m_followEdits = new QTimer(this);
    m_followEdits->setSingleShot(true);
    m_followEdits->setInterval(150);
    connect(m_followEdits, &QTimer::timeout, this,
            [this] { runShowingErrors([this] { followTable(); }); });
    connect(M_Table, &QsciScintilla::modificationChanged, this, [this](bool changed) {
        if (changed) m_followEdits->start();
    });
}

void TForm1::B_LoadFileClick(TObject* /*Sender*/) {
    M_CapOut->Lines->clear();
    if (!OpenDialog1->execute()) {
        M_CapOut->Lines->add("No File loaded!!");
        return;
    }
    loadListing(OpenDialog1->fileName());
}

void TForm1::loadListing(const QString& path) {
    M_CapOut->Lines->loadFromFile(path);
    M_Table->Lines->clear();
    M_Log->Lines->clear();
    B_Create->setEnabled(true);
    B_CopyClip->setEnabled(false);
    B_SaveTable->setEnabled(false);
    B_Results->setEnabled(false);
    m_listingPath = path;
    followTable();
}

void TForm1::B_CreateClick(TObject* /*Sender*/) {
    // The scan reads the listing in place, a large one in pieces on several threads, and builds
    // the table and log in memory; each area then takes its new text in one step. A table or
    // log too large for its area stops the scan, and the areas and buttons stay as they were.
    AreaDraft table(*M_Table);
    AreaDraft log(*M_Log);
    brisel::table::scanTextInPieces(M_CapOut->Lines->text(), table, log);
    M_Table->Lines->setText(table.text());
    M_Log->Lines->setText(log.text());
    B_Create->setEnabled(false);
    B_CopyClip->setEnabled(true);
    B_SaveTable->setEnabled(true);
    B_Results->setEnabled(true);
    followTable();
}

void TForm1::B_CopyClipClick(TObject* /*Sender*/) {
    M_Table->selectAll();
    M_Table->copyToClipboard();
}

void TForm1::B_PasteClick(TObject* /*Sender*/) {
    M_CapOut->clear();
    M_CapOut->pasteFromClipboard();
    M_Table->clear();
    M_Log->clear();
    B_Create->setEnabled(true);
    m_listingPath.clear();
    followTable();
}

void TForm1::B_SaveTableClick(TObject* /*Sender*/) {
    SaveDialog1->setFileName(QStringLiteral("*.brs"));
    if (!SaveDialog1->execute()) return;
    M_Table->Lines->saveToFile(SaveDialog1->fileName());
}

void TForm1::Button1Click(TObject* /*Sender*/) { owner()->terminate(); }

void TForm1::B_ResultsClick(TObject* /*Sender*/) {
    if (!m_results) {
        // Its commands show their errors as the main window's do.
        m_results = std::make_unique<brisel::resultsview::ResultsWindow>(runShowingErrors);
        m_results->setWindowIcon(windowIcon());
        m_results->closeWith(this);
    }
    showResults();
    m_results->show();
    m_results->raise();
    m_results->activateWindow();
}

void TForm1::followTable() {
    if (m_results && m_results->isVisible()) showResults();
}

void TForm1::showResults() {
    m_followEdits->stop();
    m_results->showResults(M_Table->Lines->text(), M_CapOut->Lines->text(), m_listingPath);
    // The next change to the table area is reported again.
    M_Table->setModified(false);
}
