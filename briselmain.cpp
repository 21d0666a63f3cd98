// SPDX-License-Identifier: GPL-3.0-or-later
#include "briselmain.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <optional>

#include "platform/platform_error.h"
#include "resultsview/scanned_listing.h"
#include "table/line_list.h"
#include "table/pieces.h"

TForm1* Form1 = nullptr;

namespace {

const char* const sansSerif = "MS Sans Serif";
constexpr TColor orange{255, 128, 64};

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

TLabel* makeLabel(TForm* owner, const char* name, int left, int top, const char* caption,
                  bool bold) {
    auto* label = new TLabel(owner, name);
    label->setFont({sansSerif, 10.8, bold});
    label->setPosition(left, top);
    label->setCaption(caption);
    return label;
}

TButton* makeButton(TForm* owner, const char* name, int left, int top, int width, int height,
                    const char* caption) {
    auto* button = new TButton(owner, name);
    button->setFont({sansSerif, 9});
    button->setBounds(left, top, width, height);
    button->setCaption(caption);
    return button;
}

TMemo* makeWorkArea(TForm* owner, const char* name, int left, int top, int width, int height) {
    auto* memo = new TMemo(owner, name);
    memo->setBounds(left, top, width, height);
    return memo;
}

TMemo* makeNote(TForm* owner, const char* name, int left, int top, int width, int height,
                TColor color) {
    auto* memo = new TMemo(owner, name);
    memo->setBounds(left, top, width, height);
    memo->setFont({sansSerif, 9});
    memo->setTextColor(color);
    memo->setBackground(cl3DLight);
    memo->setReadOnly(true);
    memo->setWordWrap(true);
    // The notes were sized for six lines of their face; a pixel less per line keeps all six
    // in view with the stand-in face.
    memo->setExtraLineSpacing(-1);
    return memo;
}

}  // namespace

TForm1::TForm1(TApplication* Owner) : TForm(Owner, "Form1") {
    createComponents();
    M_CapOut->setHint("Load or Paste Capture output file in here");
    B_Create->setHint("Create table of estimates");
    const std::string noResults = TResultsWindow::unavailableReason();
    if (!noResults.empty()) B_Results->setHint(noResults);
    B_Create->setEnabled(false);
    enableOutputs(false);
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

// The stored layout, in pixels of a 120 ppi design.
void TForm1::createComponents() {
    setCaption("Brisel (Vers. 1.1)");
    setIcon("brisel");
    setFont({sansSerif, 6});
    setScreenPosition(253, 231);
    // The design's outer size is 989 x 780; this is what a usual frame leaves inside it.
    setClientSize(973, 734);

    M_CapOut = makeWorkArea(this, "M_CapOut", 7, 39, 562, 277);
    Label1 = makeLabel(this, "Label1", 7, 7, "Capture Output", false);
    Label2 = makeLabel(this, "Label2", 7, 331, "Table of Estimates", false);
    Label2->setCaptionColor(clBlack);
    M_Table = makeWorkArea(this, "M_Table", 7, 362, 562, 319);
    B_LoadFile = makeButton(this, "B_LoadFile", 604, 362, 120, 40, "Load File");
    B_Create = makeButton(this, "B_Create", 604, 410, 120, 103, "Create Table");
    B_Create->setFont({"Arial", 10.8});
    B_Create->setCaptionColor(clRed);
    B_SaveTable = makeButton(this, "B_SaveTable", 604, 519, 120, 41, "Save Table");
    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
    M_Log = makeWorkArea(this, "M_Log", 588, 39, 319, 277);
    Label3 = makeLabel(this, "Label3", 588, 7, "Log File", false);
    Label3->setCaptionColor(clBlack);
    B_CopyClip = makeButton(this, "B_CopyClip", 736, 519, 175, 41, "Copy to Clipboard");
    B_Paste = makeButton(this, "B_Paste", 736, 362, 175, 40, "Paste from Cipboard");
    SaveDialog1 = new TSaveDialog(this, "SaveDialog1");
    Memo1 = makeNote(this, "Memo1", 736, 568, 175, 111, orange);
    writeLines(Memo1, {"Brisel", "(c) 2026 The Brisel developers", "",
                       "Contact:", "brisel@example.org", "https://brisel.example.org"});
    Button1 = makeButton(this, "Button1", 604, 641, 120, 40, "Exit Program");
    Memo2 = makeNote(this, "Memo2", 736, 410, 171, 103, clBlack);
    writeLines(Memo2,
               {"1. Load or paste capture ", "output file ", "2. Click Create Table ",
                "3. Save or copy table to ", "clipboard to view in Excel or ", "another programm"});
    Label4 = makeLabel(this, "Label4", 583, 370, "1", true);
    Label5 = makeLabel(this, "Label5", 583, 449, "2", true);
    Label6 = makeLabel(this, "Label6", 583, 528, "3", true);
    B_Results = makeButton(this, "B_Results", 604, 568, 120, 65, "Chart and Export");
    m_results = new TResultsWindow(this, "ResultsWindow1");

    setTabOrder({M_CapOut, M_Table, B_LoadFile, B_Create, B_SaveTable, B_Results, M_Log, B_CopyClip,
                 B_Paste, Memo1, Button1, Memo2});

    B_LoadFile->setOnClick([this](TObject* sender) { B_LoadFileClick(sender); });
    B_Create->setOnClick([this](TObject* sender) { B_CreateClick(sender); });
    B_SaveTable->setOnClick([this](TObject* sender) { B_SaveTableClick(sender); });
    B_CopyClip->setOnClick([this](TObject* sender) { B_CopyClipClick(sender); });
    B_Paste->setOnClick([this](TObject* sender) { B_PasteClick(sender); });
    Button1->setOnClick([this](TObject* sender) { Button1Click(sender); });
    B_Results->setOnClick([this](TObject* sender) { B_ResultsClick(sender); });
    setOnFileDrop([this](const std::string& path) {
        M_CapOut->Lines->clear();
        loadListing(path);
    });

    // The results window follows typing in the table area: the area reports the first change
    // after each rebuild, and the rebuild waits until the typing pauses.
    m_followEdits = new TTimer(this, "FollowEdits");
    m_followEdits->setInterval(150);
    m_followEdits->setOnTimer([this] { followTable(); });
    M_Table->setOnModified([this] { m_followEdits->start(); });
}

void TForm1::B_LoadFileClick(TObject* /*Sender*/) {
    // What the last scan told of its rows is of a listing that is gone now.
    m_results->takeScan({});
    M_CapOut->Lines->clear();
    if (!OpenDialog1->execute()) {
        M_CapOut->Lines->add("No File loaded!!");
        return;
    }
    loadListing(OpenDialog1->fileName());
}

void TForm1::loadListing(const std::string& path) {
    m_results->takeScan({});
    M_CapOut->Lines->loadFromFile(path);
    M_Table->Lines->clear();
    M_Log->Lines->clear();
    B_Create->setEnabled(true);
    enableOutputs(false);
    m_listingPath = path;
    followTable();
}

void TForm1::B_CreateClick(TObject* /*Sender*/) {
    // The scan reads the listing in place, a large one in pieces on several threads, and builds
    // the table and log in memory; each area then takes its new text in one step. A table or
    // log too large for its area stops the scan, and the areas and buttons stay as they were.
    std::optional<AreaDraft> table, log;
    const std::string_view listing = M_CapOut->Lines->text();
    const auto scan = [&](const brisel::table::RowFactsSink& facts) {
        table.emplace(*M_Table);
        log.emplace(*M_Log);
        brisel::table::scanTextInPieces(listing, *table, *log, facts);
    };
    // The results window, open or opened later, reads the new table against what the scan
    // tells of each row it writes, packed small, so that it need not scan the listing again.
    // The rows of the last scan are dropped first: they are of another listing. The rows are
    // worth keeping, not needing: a scan that runs out of memory with them runs again without
    // them, and the window scans the listing itself when it shows.
    brisel::resultsview::ScannedListing::Collector rows;
    bool rowsKept = true;
    m_results->takeScan({});
    try {
        scan(rows.sink());
    } catch (const std::bad_alloc&) {
        rows = {};
        rowsKept = false;
        table.reset();
        log.reset();
        scan({});
    }
    M_Table->Lines->setText(table->text());
    M_Log->Lines->setText(log->text());
    if (rowsKept) m_results->takeScan(rows.take(listing));
    B_Create->setEnabled(false);
    enableOutputs(true);
    followTable();
}

void TForm1::B_CopyClipClick(TObject* /*Sender*/) {
    M_Table->selectAll();
    M_Table->copyToClipboard();
}

void TForm1::B_PasteClick(TObject* /*Sender*/) {
    m_results->takeScan({});
    M_CapOut->clear();
    M_CapOut->pasteFromClipboard();
    M_Table->clear();
    M_Log->clear();
    B_Create->setEnabled(true);
    m_listingPath.clear();
    followTable();
}

void TForm1::B_SaveTableClick(TObject* /*Sender*/) {
    SaveDialog1->setFileName("*.brs");
    if (!SaveDialog1->execute()) return;
    M_Table->Lines->saveToFile(SaveDialog1->fileName());
}

void TForm1::Button1Click(TObject* /*Sender*/) { Application->terminate(); }

void TForm1::B_ResultsClick(TObject* /*Sender*/) {
    m_followEdits->stop();
    m_results->open(M_Table->Lines->text(), M_CapOut->Lines->text(), m_listingPath);
    // The next change to the table area is reported again.
    M_Table->setModified(false);
}

void TForm1::enableOutputs(bool enabled) {
    B_CopyClip->setEnabled(enabled);
    B_SaveTable->setEnabled(enabled);
    // Without a results window on this system, its button stays disabled, its hint saying why.
    B_Results->setEnabled(enabled && TResultsWindow::unavailableReason().empty());
}

void TForm1::followTable() {
    if (!m_results->isOpen()) return;
    m_followEdits->stop();
    m_results->update(M_Table->Lines->text(), M_CapOut->Lines->text(), m_listingPath);
    M_Table->setModified(false);
}
