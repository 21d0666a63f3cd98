// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/tapplication.h"
#include "platform/tbutton.h"
#include "platform/tfiledialog.h"
#include "platform/tform.h"
#include "platform/tlabel.h"
#include "platform/tmemo.h"
#include "platform/tresultswindow.h"
#include "platform/ttimer.h"

/// Brisel's main window: the listing, table and log areas, the step buttons and their commands.
class TForm1 : public TForm {
public:
    TMemo* M_CapOut;
    TLabel* Label1;
    TLabel* Label2;
    TMemo* M_Table;
    TButton* B_LoadFile;
    TButton* B_Create;
    TButton* B_SaveTable;
    TOpenDialog* OpenDialog1;
    TMemo* M_Log;
    TLabel* Label3;
    TButton* B_CopyClip;
    TButton* B_Paste;
    TSaveDialog* SaveDialog1;
    TMemo* Memo1;
    TButton* Button1;
    TMemo* Memo2;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TButton* B_Results;

    /// Clears the listing area, asks for a file and reads it in; "No File loaded!!" on cancel.
    void B_LoadFileClick(TObject* Sender);
    /// Scans the listing into the table and log areas and moves on to the output step.
    void B_CreateClick(TObject* Sender);
    /// Copies the whole table area to the clipboard.
    void B_CopyClipClick(TObject* Sender);
    /// Replaces the listing with the clipboard's text.
    void B_PasteClick(TObject* Sender);
    /// Asks for a file name, preset "*.brs", and writes the table area to it.
    void B_SaveTableClick(TObject* Sender);
    /// Ends the program without a question.
    void Button1Click(TObject* Sender);
    /// Opens the results window, or raises it, showing the table area as it stands.
    void B_ResultsClick(TObject* Sender);

    explicit TForm1(TApplication* Owner);
    ~TForm1() override;

private:
    void createComponents();
    /// Reads a listing file into the cleared listing area, empties the table and log areas and
    /// moves on to the build step: what "Load File" does once a file is chosen, and what
    /// dropping a file on the window does.
    void loadListing(const std::string& path);
    /// Enables the output steps (Copy, Save, Chart and Export) or disables them.
    void enableOutputs(bool enabled);
    /// Rebuilds the results window from the table area, if the window is open.
    void followTable();

    TResultsWindow* m_results;
    // The results window follows typing in the table area once the typing pauses.
    TTimer* m_followEdits;
    // The listing file loaded last (UTF-8); empty after a paste. It names the listing in the
    // exports.
    std::string m_listingPath;
};

/// The main window, once start-up has created it.
extern TForm1* Form1;
