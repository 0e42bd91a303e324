/*
 * Asks for a new profile's name and creates it in the program folder. Open empties the field and
 * focuses it. Create passes the typed text to CreateProfile. On failure it shows the returned
 * error text in a notice; on success it emits ProfileCreated with the name CreateProfile returned
 * and closes.
 */
#include "ui/frmCreate.h"

#include "profiles/ProfileStore.h"
#include "ui/Notice.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmCreate::frmCreate(const QString& programFolder, QWidget* parent)
    : QDialog(parent), m_programFolder(programFolder) {
    setWindowTitle(QStringLiteral("Create Profile"));

    txtProfile = new QLineEdit(this);
    txtProfile->setObjectName(QStringLiteral("txtProfile"));
    cmdCreate = new QPushButton(QStringLiteral("C&reate"), this);
    cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    cmdCreate->setDefault(true); // Enter in the name field creates

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtProfile);
    layout->addWidget(cmdCreate);

    connect(cmdCreate, &QPushButton::clicked, this, &frmCreate::Create);
    resize(240, height());
}

void frmCreate::Open() {
    txtProfile->clear();
    show();
    raise();
    activateWindow();
    txtProfile->setFocus();
}

void frmCreate::Create() {
    const QString typed = txtProfile->text();
    // An empty field does nothing and shows no notice, so the window stays open.
    if (typed.isEmpty())
        return;
    QString error;
    const QString name = CreateProfile(m_programFolder, typed, &error);
    // An empty name back from CreateProfile means failure. On success the emitted name is that
    // result, not the text as typed.
    if (name.isEmpty()) {
        ShowNotice(this, QMessageBox::Critical, QStringLiteral("Halcyon Error"), error);
        return;
    }
    emit ProfileCreated(name);
    close();
}
