#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Shows a message box without blocking: the program keeps serving its bots while it is open.
// The box is modal to its parent's window and deletes itself when closed. Its text is plain.
void ShowNotice(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);
