#pragma once

#include <QIcon>
#include <QPixmap>

// The program's picture, painted at run time so that no image file has to ship with it: a shield
// with an "H". The windows, the tray and the about window all use it.
QPixmap HalcyonPixmap(int size);
QIcon HalcyonIcon();
