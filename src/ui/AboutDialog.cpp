/*
 * Builds the about window: the program's picture at 64 pixels beside its name and version, the
 * change history in a read-only box that can be scrolled, and one Close button. The label and the
 * history box both take plain text, so nothing in the version or the history is read as markup.
 * Once built, the window only shows and closes; it keeps no state of its own.
 */
#include "ui/AboutDialog.h"

#include "bot/Version.h"
#include "ui/AppIcon.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Points at the version text from the bot's version header, so the window and any other reader of
// AboutDialog::Version use one string.
const char* const AboutDialog::Version = VersionText;

namespace {

// Newest release first: each line break in the literal becomes a line of the history box, and the
// empty line separates releases.
constexpr char History[] =
    "0.6.1\n"
    "- Commands typed in the channel by the users of the database, answered through a paced queue.\n"
    "- Bans at join (permanent, hash, squelched, ping, tag, mass join) and in talk (phrases, floods).\n"
    "- The input line says text in the channel, sets the trigger and adds masters.\n"
    "\n"
    "0.6.0\n"
    "- Several bots in one window: a tab, a log and a channel user list for each loaded profile.\n"
    "- Logon with the hashed password, and the WAR3 key exchange; SOCKS4 proxies.\n"
    "- Account creation, password change, profiles, friends list, clan invitations, realms.\n"
    "- Profile loader, profile creation and profile setup windows; start-up news; the tray.\n";

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Halcyon"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("iconLabel"));
    picture->setPixmap(HalcyonPixmap(64));
    picture->setAlignment(Qt::AlignTop);

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("aboutLabel"));
    text->setTextFormat(Qt::PlainText);
    // Version is read as Latin-1 text and put in place of %1.
    text->setText(QStringLiteral("Halcyon %1\nA moderation bot for Battle.net chat channels.")
                      .arg(QLatin1String(Version)));

    auto* history = new QPlainTextEdit(this);
    history->setObjectName(QStringLiteral("historyText"));
    history->setReadOnly(true);
    history->setPlainText(QLatin1String(History));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    // The Close button has the reject role, so pressing it emits rejected and the dialog closes as
    // it does on Escape.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(history, 1);
    layout->addWidget(buttons);
    // Enter or Escape closes the window at once; Tab reaches the history to scroll it.
    close->setDefault(true);
    close->setFocus();
    // The starting size: the history box takes any extra height, since it was added with stretch
    // 1.
    resize(420, 320);
}
