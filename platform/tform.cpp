// SPDX-License-Identifier: GPL-3.0-or-later
#include "tform.h"

#include "tcontrol.h"

TForm::TForm(TApplication* owner) : QWidget(nullptr), m_owner(owner) {
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, systemColor::btnFace());
    setPalette(colors);
}

void TForm::setClientSize(int width, int height) { resize(fromDesign(width), fromDesign(height)); }

void TForm::setScreenPosition(int left, int top) { move(fromDesign(left), fromDesign(top)); }
