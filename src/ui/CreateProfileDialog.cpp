/*
 * Builds the window that asks for a new profile's name and creates the profile under the program
 * folder given at construction. Open empties and focuses the field. The Create button, which Enter
 * also presses, hands the name to CreateProfile. On failure it shows the error; on success it
 * closes the window and emits the stored name.
 */
#include "ui/CreateProfileDialog.h"

#include "profiles/ProfileStore.h"
#include "ui/Notice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CreateProfileDialog::CreateProfileDialog(const QString& programFolder, QWidget* parent)
    : QDialog(parent), m_programFolder(programFolder) {
    setWindowTitle(QStringLiteral("Create Profile"));

    m_profileNameEdit = new QLineEdit(this);
    m_profileNameEdit->setObjectName(QStringLiteral("profileNameEdit"));
    // Says what to type, and names the field for screen readers.
    auto* label = new QLabel(QStringLiteral("Profile &name:"), this);
    label->setObjectName(QStringLiteral("profileNameLabel"));
    label->setBuddy(m_profileNameEdit);
    m_createButton = new QPushButton(QStringLiteral("C&reate"), this);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setDefault(true); // Enter in the name field creates

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_profileNameEdit);
    layout->addWidget(m_createButton);

    connect(m_createButton, &QPushButton::clicked, this, &CreateProfileDialog::Create);
    // Sets the width to 240 pixels and keeps the current height.
    resize(240, height());
}

void CreateProfileDialog::Open() {
    m_profileNameEdit->clear();
    show();
    raise();
    activateWindow();
    m_profileNameEdit->setFocus();
}

void CreateProfileDialog::Create() {
    const QString typed = m_profileNameEdit->text();
    // An empty field does nothing: no error is shown and the window stays open.
    if (typed.isEmpty())
        return;
    QString error;
    // On failure CreateProfile returns an empty name and fills in error. The window then stays
    // open with the typed name, so the operator can change it and try again.
    const QString name = CreateProfile(m_programFolder, typed, &error);
    if (name.isEmpty()) {
        ShowNotice(this, QMessageBox::Critical, QStringLiteral("Halcyon Error"), error);
        return;
    }
    // Closed first, so that the loader can take the keyboard back for the new profile.
    close();
    emit ProfileCreated(name);
}
