// SPDX-License-Identifier: GPL-3.0-or-later
// Copies a table of Windows-1252 bytes with "Copy to Clipboard" and ends, leaving the copy for
// other programs: the check of what X programs read of a copy made under Wine.
#include "briselmain.h"
#include "window_driver.h"

int main() {
    TApplication application;
    brisel::driver::startApplication(application);
    Application->createForm(Form1);
    brisel::driver::showWindow(*Form1);
    Form1->M_Table->Lines->setText("Caf\xe9\t\x80\t\x93quoted\x94\r\nsecond\r\n");
    Form1->B_CopyClip->setEnabled(true);
    Form1->B_CopyClip->click();
    return 0;
}
