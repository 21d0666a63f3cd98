// SPDX-License-Identifier: GPL-3.0-or-later
// Brisel's entry point: start-up under one guard that shows any error and then ends with 1.
#include <cstdio>

#include "briselmain.h"

int main() {
    TApplication application;
    try {
        Application->initialize();
        Application->setTitle("Brisel");
        Application->createForm(Form1);
        Application->run();
    } catch (const std::exception& error) {
        // Before the toolkit runs there is no window to show the error in.
        if (Application->initialized()) {
            Application->showException(error);
        } else {
            std::fprintf(stderr, "Brisel: %s\n", error.what());
        }
        return 1;
    }
    return 0;
}
