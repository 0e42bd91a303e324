#include "UiFixture.h"

#include "profiles/IniFile.h"
#include "ui/frmCreate.h"
#include "ui/frmProfiles.h"
#include "ui/frmSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

namespace {

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

QStringList Entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

} // namespace

class LoaderTest : public UiTest {
protected:
    void SetUp() override {
        QString error;
        for (const char* name : {"guard", "watch"})
            ASSERT_FALSE(CreateProfile(folder.path(), name, &error).isEmpty()) << error.toStdString();
        Trigger("mnuLoader");
        loader = Window<frmProfiles>();
        ASSERT_TRUE(loader && loader->isVisible());
        list = Find<QListWidget>("lProfiles", loader);
        ASSERT_TRUE(list);
    }

    void Select(const QString& name) {
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list->setCurrentItem(items[0]);
    }
    void Click(QWidget* window, const char* button) {
        if (auto* b = Find<QPushButton>(button, window))
            b->click();
    }

    frmProfiles* loader = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(LoaderTest, LoadsTheSelectedProfileIntoANewTabOnce) {
    EXPECT_EQ(loader->windowTitle(), "Profile Loader");
    EXPECT_EQ(Entries(list), QStringList({"guard", "watch"}));
    auto* tabs = Find<QTabBar>("Profiles");

    Click(loader, "cmdLoad"); // nothing selected
    EXPECT_EQ(host.SlotCount(), 0);

    ASSERT_NO_FATAL_FAILURE(Select("watch"));
    Click(loader, "cmdLoad");
    ASSERT_EQ(host.SlotCount(), 1);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "watch");
    EXPECT_EQ(LogTexts(host.Slot(1)->rtbLog).value(0), "Loaded profile.");
    EXPECT_TRUE(loader->isVisible());

    Click(loader, "cmdLoad");
    EXPECT_EQ(TakeMessageBox(), "Information|You cannot load an already loaded profile.");
    EXPECT_EQ(host.SlotCount(), 1);

    ASSERT_NO_FATAL_FAILURE(Select("guard"));
    Click(loader, "cmdLoad");
    EXPECT_EQ(TakeMessageBox(), QString());
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "guard");
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(LoaderTest, CreatesAProfileAndListsIt) {
    Click(loader, "cmdCreate");
    auto* create = Window<frmCreate>();
    ASSERT_TRUE(create && create->isVisible());
    EXPECT_EQ(create->windowTitle(), "Create Profile");
    auto* name = Find<QLineEdit>("txtProfile", create);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "");

    Click(create, "cmdCreate"); // nothing typed
    EXPECT_EQ(TakeMessageBox(), QString());
    EXPECT_TRUE(create->isVisible());

    name->setText("MyBot");
    Click(create, "cmdCreate");
    EXPECT_FALSE(create->isVisible());
    EXPECT_EQ(Entries(list), QStringList({"guard", "mybot", "watch"}));
    EXPECT_EQ(ListProfiles(folder.path()), QList<QByteArray>({"guard", "mybot", "watch"}));

    // Opened again, it starts empty.
    Click(loader, "cmdCreate");
    EXPECT_EQ(name->text(), "");
}

TEST_F(LoaderTest, CreateRefusesNamesThatCannotBeProfiles) {
    Click(loader, "cmdCreate");
    auto* create = Window<frmCreate>();
    auto* name = Find<QLineEdit>("txtProfile", create);
    ASSERT_TRUE(create && name);
    const QStringList before = QDir(folder.path() + "/Profiles").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    for (const char* typed : {"Guard", "a/b", "../escape", ".."}) {
        SCOPED_TRACE(typed);
        name->setText(typed);
        Click(create, "cmdCreate");
        const QString box = TakeMessageBox();
        EXPECT_TRUE(box.startsWith("Halcyon Error|")) << box.toStdString();
        EXPECT_GT(box.size(), QString("Halcyon Error|").size()) << "a reason is given";
        EXPECT_TRUE(create->isVisible());
        EXPECT_EQ(QDir(folder.path() + "/Profiles").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_FALSE(QDir(folder.path() + "/escape").exists());
    }
    EXPECT_EQ(Entries(list), QStringList({"guard", "watch"}));
}

class SetupTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateAndLoad("guard"), 1);
        ASSERT_EQ(CreateAndLoad("watch"), 2);
        Trigger("mnuSetup");
        setup = Window<frmSetup>();
        ASSERT_TRUE(setup && setup->isVisible());
        username = Find<QLineEdit>("txtUsername", setup);
        password = Find<QLineEdit>("txtPassword", setup);
        server = Find<QComboBox>("txtServer", setup);
        product = Find<QComboBox>("cmbGame", setup);
        channel = Find<QLineEdit>("txtChannel", setup);
        verbyte = Find<QLineEdit>("txtVerbyte", setup);
        ASSERT_TRUE(username && password && server && product && channel && verbyte);
    }

    frmSetup* setup = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    QComboBox* server = nullptr;
    QComboBox* product = nullptr;
    QLineEdit* channel = nullptr;
    QLineEdit* verbyte = nullptr;
};

TEST_F(SetupTest, OpensWithTheSelectedProfilesSettings) {
    EXPECT_EQ(setup->windowTitle(), "Profile Setup");
    EXPECT_EQ(Entries(server),
              QStringList({"useast.battle.net", "uswest.battle.net", "europe.battle.net", "asia.battle.net"}));
    EXPECT_EQ(Entries(product), QStringList({"STAR", "SEXP", "D2DV", "W2BN", "WAR3"}));
    EXPECT_EQ(server->currentText(), "useast.battle.net");
    EXPECT_EQ(product->currentText(), "SEXP");
    EXPECT_EQ(username->text(), "");

    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* show = Find<QCheckBox>("chkShow", setup);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->text(), "Show");
    show->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    show->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(SetupTest, RefillsWhenTheSelectedProfileIsReadAgain) {
    const QString file = Settings("guard");
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Edited", file));
    ASSERT_TRUE(WriteIniValue("Login", "Server", "chat.example.net:6200", file));
    ASSERT_TRUE(WriteIniValue("Login", "Product", "war3", file));
    // Another slot's settings leave the window alone.
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Other", Settings("watch")));
    LoadProfile(host, 2, "watch", false);
    EXPECT_EQ(username->text(), "");

    LoadProfile(host, 1, "guard", false);
    EXPECT_EQ(username->text(), "Edited");
    EXPECT_EQ(server->currentText(), "chat.example.net:6200");
    EXPECT_EQ(server->count(), 4);
    EXPECT_EQ(product->currentText(), "WAR3");
    EXPECT_EQ(product->count(), 5);
}

TEST_F(SetupTest, SaveWritesTheFieldsAsTyped) {
    username->setText("Guardian");
    password->setText("pw-Secret9");
    server->setCurrentText("127.0.0.1:6112");
    product->setCurrentText("w2bn");
    channel->setText("Op Halcyon");
    verbyte->setText("4f");
    Find<QPushButton>("cmdSave", setup)->click();
    EXPECT_FALSE(setup->isVisible());

    const QString file = Settings("guard");
    const struct {
        const char* key;
        const char* value;
    } saved[] = {{"Username", "Guardian"}, {"Password", "pw-Secret9"}, {"Server", "127.0.0.1:6112"},
                 {"Product", "w2bn"},      {"Channel", "Op Halcyon"},  {"Verbyte", "4f"}};
    for (const auto& s : saved)
        EXPECT_EQ(ReadIniValue("Login", s.key, file), s.value) << s.key;
    EXPECT_EQ(ReadIniValue("Login", "Username", Settings("watch")), "");

    const BNCS& client = host.Slot(1)->bncs;
    EXPECT_EQ(client.Product, "W2BN");
    EXPECT_EQ(client.Username, "Guardian");
    EXPECT_EQ(client.Server, "127.0.0.1:6112");
    for (int slot = 0; slot <= host.SlotCount(); ++slot)
        for (const QString& row : LogTexts(host.Slot(slot)->rtbLog))
            EXPECT_FALSE(row.contains("pw-Secret9")) << slot;
}

TEST_F(SetupTest, FollowsTheSelectedTab) {
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Watcher", Settings("watch")));
    auto* tabs = Find<QTabBar>("Profiles");
    tabs->setCurrentIndex(1);
    emit tabs->tabBarClicked(1);
    EXPECT_EQ(username->text(), "Watcher");

    channel->setText("Watch Tower");
    Find<QPushButton>("cmdSave", setup)->click();
    EXPECT_EQ(ReadIniValue("Login", "Channel", Settings("watch")), "Watch Tower");
    EXPECT_EQ(ReadIniValue("Login", "Channel", Settings("guard")), "");
}
