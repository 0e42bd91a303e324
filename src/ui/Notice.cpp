#include "ui/Notice.h"

void ShowNotice(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText); // reasons can quote names the operator typed
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
