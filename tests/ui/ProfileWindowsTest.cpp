/*
 * Drives the profile loader, create-profile and profile setup windows through simulated mouse and
 * keyboard input, on top of the UiTest fixture, which supplies a profile folder, a host of slots,
 * a main window and helpers such as Trigger, Window, Find and TakeMessageBox. Before each test,
 * LoaderTest makes two profiles on disk and opens the loader. SetupTest instead creates and loads
 * two profiles into slots 1 and 2, selects slot 1 and opens the setup window. Tests then check
 * widget state, the message boxes the fixture records, the host's slots and tabs, and the values
 * or raw bytes in each profile's settings file. Many checks depend on keyboard focus, so several
 * tests wait for a window to become the active one before typing.
 */
#include "UiFixture.h"

#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "ui/CreateProfileDialog.h"
#include "ui/ProfileLoaderDialog.h"
#include "ui/ProfileSetupDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace {

// Collects every row's text in row order, so a test can compare the whole list at once, including
// any " (loaded)" suffix; an empty list gives an empty QStringList.
QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// Item texts in index order, independent of the current index or any typed text in an editable
// combo's line edit.
QStringList Entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Types as the keyboard does: into whatever has the keyboard focus.
void Type(const QString& text) { QTest::keyClicks(nullptr, text); }
// The cast picks the QWidget overload of keyClick, since a bare nullptr would be ambiguous between
// the widget and window overloads; the key then goes to the focus widget, as with Type.
void Press(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }

// Waits until the window has the keyboard. (QTest::qWaitForWindowActive also holds for a dialog while
// the main window it belongs to is the active one.)
bool WaitActive(QWidget* window) {
    // Compares by pointer, so the main window or another dialog being active does not count;
    // callers assert the result before Type or Press send keys to the focus widget.
    return WaitUntil([window] { return QApplication::activeWindow() == window; });
}

// Reads the whole file as raw bytes for exact before-and-after comparisons; a file that cannot be
// opened yields an empty array.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Fixture with the profiles "guard" and "watch" on disk and the loader open, with no slot loaded,
// so each test starts from a slot count of 0.
class LoaderTest : public UiTest {
protected:
    void SetUp() override {
        QString error;
        // A non-empty result from CreateProfile means success, and otherwise error carries the
        // reason. The profiles exist before the loader opens, so its list shows both.
        for (const char* name : {"guard", "watch"})
            ASSERT_FALSE(CreateProfile(folder.path(), name, &error).isEmpty()) << error.toStdString();
        // Opened through its menu action, as a user would, then looked up as the window of that
        // type.
        Trigger("loaderAction");
        loader = Window<ProfileLoaderDialog>();
        ASSERT_TRUE(loader && loader->isVisible());
        list = Find<QListWidget>("profileList", loader);
        ASSERT_TRUE(list);
    }

    // Clicks the entry; with Ctrl a click on the selected entry takes the selection away.
    void Select(const QString& name, Qt::KeyboardModifiers keys = {}) {
        // Exact match on the full row text, so a loaded profile must be named with its " (loaded)"
        // suffix. Exactly one match is required, so the click cannot land on another row.
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        // The click goes to the viewport, which receives the item view's mouse events, at the
        // centre of the row's visual rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(items[0]).center());
    }
    // A button that is not found is skipped without a click, so a test then fails on its later
    // expectations instead of here.
    void Click(QWidget* window, const char* button) {
        if (auto* b = Find<QPushButton>(button, window))
            QTest::mouseClick(b, Qt::LeftButton);
    }

    // Both pointers are set in SetUp, which asserts they are non-null before any test body runs.
    ProfileLoaderDialog* loader = nullptr;
    QListWidget* list = nullptr;
};

// Walks the load button through its cases: nothing selected, a first load, the same profile again,
// and then a second profile, checking slots, tabs and that the loader stays open.
TEST_F(LoaderTest, LoadsTheSelectedProfileIntoANewTabOnce) {
    EXPECT_EQ(loader->windowTitle(), "Profile Loader");
    EXPECT_EQ(Entries(list), QStringList({"guard", "watch"}));
    auto* tabs = Find<QTabBar>("profileTabs");

    // The loader opens with "guard" selected, so a Ctrl-click on it clears the selection and gives
    // the nothing-selected case.
    ASSERT_NO_FATAL_FAILURE(Select("guard", Qt::ControlModifier));
    ASSERT_TRUE(list->selectedItems().isEmpty());
    Click(loader, "loadButton"); // nothing selected
    EXPECT_EQ(host.SlotCount(), 0);

    ASSERT_NO_FATAL_FAILURE(Select("watch"));
    Click(loader, "loadButton");
    ASSERT_EQ(host.SlotCount(), 1);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "watch");
    // Slots are numbered from 1, and the first log row carries the slot number in parentheses.
    // value(0) yields an empty string on an empty log, so a missing row fails the comparison
    // instead of crashing.
    EXPECT_EQ(LogTexts(host.Slot(1)->activityLog).value(0), "(1) Loaded profile.");
    EXPECT_TRUE(loader->isVisible());

    Click(loader, "loadButton");
    // Each recorded box comes back as one string: its kind or title before the bar, its text after
    // it. This refusal is an information box, not an error.
    EXPECT_EQ(TakeMessageBox(), "Information|You cannot load an already loaded profile.");
    EXPECT_EQ(host.SlotCount(), 1);

    ASSERT_NO_FATAL_FAILURE(Select("guard"));
    Click(loader, "loadButton");
    // An empty string means no box was shown for this load.
    EXPECT_EQ(TakeMessageBox(), QString());
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "guard");
    EXPECT_EQ(tabs->currentIndex(), 1) << "the profile just loaded is on show";
}

// Another program runs the profile: the window says who and adds no tab.
TEST_F(LoaderTest, AProfileThatAnotherProgramHoldsIsRefusedWithItsHolder) {
    // A QLockFile on the profile's lock path, taken by this test process, plays the other program;
    // tryLock(0) takes it without waiting.
    QLockFile other(ProfileLockFile(folder.path(), "watch"));
    ASSERT_TRUE(other.tryLock(0));
    ASSERT_NO_FATAL_FAILURE(Select("watch"));
    Click(loader, "loadButton");
    const QString box = TakeMessageBox();
    EXPECT_TRUE(box.startsWith("Halcyon Error|The profile \"watch\" is in use by ")) << box.toStdString();
    // The holder is described by process id and host, and because the lock belongs to this test,
    // the pid shown is the test's own.
    EXPECT_TRUE(box.contains(QStringLiteral("(process %1 on ").arg(QCoreApplication::applicationPid())));
    EXPECT_EQ(host.SlotCount(), 0);
}

TEST_F(LoaderTest, OpensWithARowSelectedAndEnterLoadsOnce) {
    // Focus checks need the loader to be the active window. It opens with its first row, "guard",
    // selected and the list focused.
    ASSERT_TRUE(QTest::qWaitForWindowActive(loader));
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), "guard");

    // One key press, one load: the list does not load and then press the default button as well.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(TakeMessageBox(), QString());
    ASSERT_EQ(host.SlotCount(), 1);
    EXPECT_EQ(host.ProfileName(1), "guard");

    // Down moves the current row and the selection to "watch". Enter on the keypad must load just
    // like Return.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(TakeMessageBox(), QString());
    ASSERT_EQ(host.SlotCount(), 2);
    EXPECT_EQ(host.ProfileName(2), "watch");

    // Return on an already loaded row must give exactly one refusal; an empty second take shows
    // that no default button fired as well.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(TakeMessageBox(), "Information|You cannot load an already loaded profile.");
    EXPECT_EQ(TakeMessageBox(), QString()) << "a single refusal";
    EXPECT_EQ(host.SlotCount(), 2);
}

TEST_F(LoaderTest, DoubleClickLoadsOnce) {
    const QList<QListWidgetItem*> items = list->findItems("watch", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // A double click as the window system delivers it: a click, then the second press as a double click.
    const QPoint at = list->visualItemRect(items[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // With the release the double click is complete; exactly one slot afterwards shows that
    // neither the first click nor the release added a second load.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(TakeMessageBox(), QString());
    ASSERT_EQ(host.SlotCount(), 1);
    EXPECT_EQ(host.ProfileName(1), "watch");
}

// Covers an empty name, a valid mixed-case name, and the create window opened a second time.
TEST_F(LoaderTest, CreatesAProfileAndListsIt) {
    Click(loader, "createButton");
    auto* create = Window<CreateProfileDialog>();
    ASSERT_TRUE(create && create->isVisible());
    EXPECT_EQ(create->windowTitle(), "Create Profile");
    auto* name = Find<QLineEdit>("profileNameEdit", create);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "");

    // An empty name is ignored quietly: no box is shown and the window stays open.
    Click(create, "createButton"); // nothing typed
    EXPECT_EQ(TakeMessageBox(), QString());
    EXPECT_TRUE(create->isVisible());

    QTest::keyClicks(name, "MyBot");
    Click(create, "createButton");
    EXPECT_FALSE(create->isVisible());
    // "MyBot" is stored and listed in lower case, and the list stays in alphabetical order, with
    // the new name between the two existing ones.
    EXPECT_EQ(Entries(list), QStringList({"guard", "mybot", "watch"}));
    // ListProfiles reads the folder itself, so this checks the profile exists on disk and not only
    // in the list.
    EXPECT_EQ(ListProfiles(folder.path()), QStringList({"guard", "mybot", "watch"}));

    // Opened again, it starts empty.
    Click(loader, "createButton");
    // The same line-edit pointer is read after reopening, so the create window is reused, and its
    // field must be cleared each time it opens.
    EXPECT_EQ(name->text(), "");
}

// The & in the caption and the buddy link tie the mnemonic to the name field, and the field must
// hold focus once the window is active.
TEST_F(LoaderTest, CreateLabelsItsField) {
    Click(loader, "createButton");
    auto* create = Window<CreateProfileDialog>();
    auto* name = Find<QLineEdit>("profileNameEdit", create);
    auto* label = Find<QLabel>("profileNameLabel", create);
    ASSERT_TRUE(create && name && label);
    EXPECT_EQ(label->text(), "Profile &name:");
    EXPECT_EQ(label->buddy(), name);
    EXPECT_TRUE(label->isVisible());
    ASSERT_TRUE(WaitActive(create));
    EXPECT_TRUE(name->hasFocus());
}

// The profile just made is the one selected, in the loader brought back to the keyboard: Enter loads it.
TEST_F(LoaderTest, AProfileJustCreatedIsSelectedAndEnterLoadsIt) {
    // The loader starts on "watch" here, so the later check shows the selection moved to the new
    // profile instead of staying put.
    ASSERT_NO_FATAL_FAILURE(Select("watch"));
    Click(loader, "createButton");
    auto* create = Window<CreateProfileDialog>();
    ASSERT_TRUE(create && WaitActive(create));
    // Keys go to whatever has focus, so this also confirms the name field has it.
    Type("MyBot");
    // Return presses the create window's default button.
    Press(Qt::Key_Return);
    EXPECT_FALSE(create->isVisible());
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), "mybot");

    // After the create window closes, the keyboard must come back to the loader and its list, so
    // the next Return loads the selected row.
    ASSERT_TRUE(WaitActive(loader));
    EXPECT_TRUE(list->hasFocus());
    Press(Qt::Key_Return);
    EXPECT_EQ(TakeMessageBox(), QString());
    ASSERT_EQ(host.SlotCount(), 1);
    EXPECT_EQ(host.ProfileName(1), "mybot");
}

// Loaded profiles say so in the list, however they were loaded; loading one again is refused as before.
TEST_F(LoaderTest, MarksTheLoadedProfiles) {
    ASSERT_NO_FATAL_FAILURE(Select("watch"));
    Click(loader, "loadButton");
    ASSERT_EQ(host.SlotCount(), 1);
    // Loading appends " (loaded)" to that row and keeps it selected, with the row order unchanged.
    EXPECT_EQ(Entries(list), QStringList({"guard", "watch (loaded)"}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), "watch (loaded)");

    Click(loader, "loadButton");
    EXPECT_EQ(TakeMessageBox(), "Information|You cannot load an already loaded profile.");
    EXPECT_EQ(host.SlotCount(), 1);

    // Loaded as the load command does, while the window is open.
    ASSERT_EQ(LoadNewProfile(host, "GUARD"), 2);
    EXPECT_EQ(Entries(list), QStringList({"guard (loaded)", "watch (loaded)"}));

    // Opened again, and after a profile is created, the marks stay.
    Trigger("loaderAction");
    EXPECT_EQ(Entries(list), QStringList({"guard (loaded)", "watch (loaded)"}));
    Click(loader, "createButton");
    auto* create = Window<CreateProfileDialog>();
    ASSERT_TRUE(create && WaitActive(create));
    Type("zeta");
    Press(Qt::Key_Return);
    // The new, unloaded profile is added without a mark, and the marks on the others survive the
    // refresh.
    EXPECT_EQ(Entries(list), QStringList({"guard (loaded)", "watch (loaded)", "zeta"}));
    // Selection goes by the marked text, since that is what the row shows.
    ASSERT_NO_FATAL_FAILURE(Select("guard (loaded)"));
    Click(loader, "loadButton");
    EXPECT_EQ(TakeMessageBox(), "Information|You cannot load an already loaded profile.");
    EXPECT_EQ(host.SlotCount(), 2);
}

// Each rejected name must give an error with a reason, keep the window open and leave the Profiles
// folder untouched. "Guard" differs from the existing "guard" only in case; the others carry a
// separator, a parent reference or a dot.
TEST_F(LoaderTest, CreateRefusesNamesThatCannotBeProfiles) {
    Click(loader, "createButton");
    auto* create = Window<CreateProfileDialog>();
    auto* name = Find<QLineEdit>("profileNameEdit", create);
    ASSERT_TRUE(create && name);
    // Snapshot of the folder's entries without . and .., compared after every attempt.
    const QStringList before = QDir(folder.path() + "/Profiles").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    for (const char* typed : {"Guard", "a/b", "../escape", "..", "old.txt"}) {
        SCOPED_TRACE(typed);
        // Cleared each round so the typed names do not run together.
        name->clear();
        QTest::keyClicks(name, typed);
        Click(create, "createButton");
        const QString box = TakeMessageBox();
        EXPECT_TRUE(box.startsWith("Halcyon Error|")) << box.toStdString();
        EXPECT_GT(box.size(), QString("Halcyon Error|").size()) << "a reason is given";
        EXPECT_TRUE(create->isVisible());
        EXPECT_EQ(QDir(folder.path() + "/Profiles").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // "../escape" must not create a folder beside Profiles.
        EXPECT_FALSE(QDir(folder.path() + "/escape").exists());
    }
    EXPECT_EQ(Entries(list), QStringList({"guard", "watch"}));
}

// Fixture with "guard" in slot 1, "watch" in slot 2, slot 1 selected and the setup window open for
// it; the six login fields are found by object name.
class SetupTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateAndLoad("guard"), 1);
        ASSERT_EQ(CreateAndLoad("watch"), 2);
        host.SelectSlot(1); // as a click on the first tab does
        // Opened after the selection, so the window reads slot 1's settings.
        Trigger("setupAction");
        setup = Window<ProfileSetupDialog>();
        ASSERT_TRUE(setup && setup->isVisible());
        username = Find<QLineEdit>("usernameEdit", setup);
        password = Find<QLineEdit>("passwordEdit", setup);
        server = Find<QComboBox>("serverBox", setup);
        product = Find<QComboBox>("productBox", setup);
        channel = Find<QLineEdit>("channelEdit", setup);
        verbyte = Find<QLineEdit>("verbyteEdit", setup);
        // All six are asserted at once, so no test body touches a missing field.
        ASSERT_TRUE(username && password && server && product && channel && verbyte);
    }

    ProfileSetupDialog* setup = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    QComboBox* server = nullptr;
    QComboBox* product = nullptr;
    QLineEdit* channel = nullptr;
    QLineEdit* verbyte = nullptr;
};

// A new profile shows the first server and the second product of the list, an empty username, and
// a password hidden until the Show box is ticked and hidden again when it is cleared.
TEST_F(SetupTest, OpensWithTheSelectedProfilesSettings) {
    EXPECT_EQ(setup->windowTitle(), "Profile Setup");
    EXPECT_EQ(Entries(server),
              QStringList({"useast.battle.net", "uswest.battle.net", "europe.battle.net", "asia.battle.net"}));
    EXPECT_EQ(Entries(product),
              QStringList({"StarCraft", "StarCraft: Brood War", "Diablo II", "Diablo II: Lord of Destruction",
                           "Warcraft II: Battle.net Edition", "Warcraft III: Reign of Chaos"}));
    EXPECT_EQ(server->currentText(), "useast.battle.net");
    EXPECT_EQ(product->currentText(), "StarCraft: Brood War");
    EXPECT_EQ(username->text(), "");

    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* show = Find<QCheckBox>("showPasswordBox", setup);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->text(), "Show");
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

// A settings file rewritten on disk changes nothing until its slot is loaded again, and only
// reloading the slot the window shows refills the fields.
TEST_F(SetupTest, RefillsWhenTheSelectedProfileIsReadAgain) {
    const QString file = Settings("guard");
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Edited", file));
    ASSERT_TRUE(WriteIniValue("Login", "Server", "chat.example.net:6200", file));
    ASSERT_TRUE(WriteIniValue("Login", "Product", "war3", file));
    // Another slot's settings leave the window alone.
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Other", Settings("watch")));
    // Reloading slot 2 leaves the window alone; it still shows slot 1's empty username.
    LoadProfile(host, 2, "watch", false);
    EXPECT_EQ(username->text(), "");

    LoadProfile(host, 1, "guard", false);
    EXPECT_EQ(username->text(), "Edited");
    // A server outside the four listed is shown as text without being added to the list, so the
    // count stays 4.
    EXPECT_EQ(server->currentText(), "chat.example.net:6200");
    EXPECT_EQ(server->count(), 4);
    // The lower-case code "war3" still selects its product, and the six-item list is not extended.
    EXPECT_EQ(product->currentText(), "Warcraft III: Reign of Chaos");
    EXPECT_EQ(product->count(), 6);
}

TEST_F(SetupTest, SaveWritesTheFieldsAsTyped) {
    // QComboBox::clear would remove every item, so a combo is cleared through its line edit; any
    // other field is taken to be a QLineEdit.
    auto type = [](QWidget* field, const char* text) {
        if (auto* combo = qobject_cast<QComboBox*>(field))
            combo->lineEdit()->clear();
        else
            static_cast<QLineEdit*>(field)->clear();
        QTest::keyClicks(field, text);
    };
    type(username, "Guardian");
    type(password, "pw-Secret9");
    type(server, "127.0.0.1:6112");
    // A list of names: typing a name's start picks it.
    QTest::keyClicks(product, "Warcraft");
    // Of the names with that start, the first in list order is picked.
    EXPECT_EQ(product->currentText(), "Warcraft II: Battle.net Edition");
    type(channel, "Op Halcyon");
    type(verbyte, "4f");
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    EXPECT_FALSE(setup->isVisible());

    const QString file = Settings("guard");
    // Product is saved as its four-letter code, not the shown name; every other field is saved as
    // typed.
    const struct {
        const char* key;
        const char* value;
    } saved[] = {{"Username", "Guardian"}, {"Password", "pw-Secret9"}, {"Server", "127.0.0.1:6112"},
                 {"Product", "W2BN"},      {"Channel", "Op Halcyon"},  {"Verbyte", "4f"}};
    for (const auto& s : saved)
        EXPECT_EQ(ReadIniValue("Login", s.key, file), s.value) << s.key;
    // Only the selected slot's file is written.
    EXPECT_EQ(ReadIniValue("Login", "Username", Settings("watch")), "");

    // Save also updates slot 1's live client values, not only the file.
    const BNCS& client = host.Slot(1)->bncs;
    EXPECT_EQ(client.Product, "W2BN");
    EXPECT_EQ(client.Username, "Guardian");
    EXPECT_EQ(client.Server, "127.0.0.1:6112");
    // The loop covers slot 0 as well as slots 1 to SlotCount, so no activity log anywhere may
    // contain the typed password.
    for (int slot = 0; slot <= host.SlotCount(); ++slot)
        for (const QString& row : LogTexts(host.Slot(slot)->activityLog))
            EXPECT_FALSE(row.contains("pw-Secret9")) << slot;
}

// The settings file keeps the four-letter code; a product the operator picks brings its version byte
// when the field held the old product's own or nothing, and a value read from the file is shown as it is.
TEST_F(SetupTest, APickedProductFillsItsVersionByteAndIsStoredByItsCode) {
    // Opens the popup with F4, waits for it, finds the exact row and clicks it, as a mouse pick
    // does. ASSERTs inside a lambda return only from the lambda, hence ASSERT_NO_FATAL_FAILURE
    // around each call.
    auto pickFromList = [&](const char* name) {
        QTest::keyClick(product, Qt::Key_F4);
        QAbstractItemView* list = product->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found[0]).center());
    };
    // Each case stores a product and byte, opens the window, picks, then checks the shown pair,
    // the saved pair and slot 1's live byte. For example, W2BN with 4F holds the product's own
    // byte, so Up moves to the product before it and replaces 4F with that product's 0E. STAR with
    // C9 does not, so C9 survives any pick. "war3" with "1b" is saved as "WAR3" with the byte's
    // case kept.
    const struct {
        const char* what;
        QByteArray storedProduct, storedVerbyte; // in the file when the window opens
        // Runs with focus already on the product box; it is empty for the case that only opens and
        // saves.
        std::function<void()> pick;
        const char* shown; // the product field afterwards
        const char* verbyteShown;
        const char* typedVerbyte; // typed over the filled value, when not null
        QByteArray savedProduct, savedVerbyte;
    } cases[] = {
        {"picked from the list", "SEXP", "", [&] { pickFromList("Diablo II: Lord of Destruction"); },
         "Diablo II: Lord of Destruction", "0E", nullptr, "D2XP", "0E"},
        {"the next with the arrow key", "SEXP", "", [&] { QTest::keyClick(product, Qt::Key_Down); },
         "Diablo II", "0E", nullptr, "D2DV", "0E"},
        {"the one before with the arrow key", "W2BN", "4F", [&] { QTest::keyClick(product, Qt::Key_Up); },
         "Diablo II: Lord of Destruction", "0E", nullptr, "D2XP", "0E"},
        {"the next one after a stored name", "W2BN", "4F", [&] { QTest::keyClick(product, Qt::Key_Down); },
         "Warcraft III: Reign of Chaos", "1E", nullptr, "WAR3", "1E"},
        {"another byte typed after the pick", "SEXP", "",
         [&] { pickFromList("Warcraft II: Battle.net Edition"); }, "Warcraft II: Battle.net Edition", "4F",
         "4e", "W2BN", "4e"},
        {"a stored pair kept as read", "war3", "1b", [] {}, "Warcraft III: Reign of Chaos", "1b", nullptr,
         "WAR3", "1b"},
        {"typed by name", "SEXP", "", [&] { QTest::keyClicks(product, "Diablo"); }, "Diablo II", "0E", nullptr,
         "D2DV", "0E"},
        {"a byte of the operator's own stays", "STAR", "C9", [&] { pickFromList("Diablo II"); }, "Diablo II",
         "C9", nullptr, "D2DV", "C9"},
        {"the product shown picked again", "STAR", "C9", [&] { pickFromList("StarCraft"); }, "StarCraft", "C9",
         nullptr, "STAR", "C9"},
    };
    const QString file = Settings("guard");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing the pair before each opening makes every case start from the file and not from
        // the previous case's save.
        ASSERT_TRUE(WriteIniValue("Login", "Product", c.storedProduct, file));
        ASSERT_TRUE(WriteIniValue("Login", "Verbyte", c.storedVerbyte, file));
        // Reopens the same window, which reads slot 1's file again.
        Trigger("setupAction");
        ASSERT_TRUE(QTest::qWaitForWindowActive(setup));
        // Arrow keys and typed names act on the focused widget, so focus is put on the product box
        // first.
        product->setFocus();
        ASSERT_NO_FATAL_FAILURE(c.pick());
        EXPECT_EQ(product->currentText(), c.shown);
        EXPECT_EQ(verbyte->text(), c.verbyteShown);
        if (c.typedVerbyte) {
            verbyte->clear();
            QTest::keyClicks(verbyte, c.typedVerbyte);
        }
        QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
        EXPECT_EQ(ReadIniValue("Login", "Product", file), c.savedProduct);
        EXPECT_EQ(ReadIniValue("Login", "Verbyte", file), c.savedVerbyte);
        // The live client's byte must match what was saved.
        EXPECT_EQ(host.Slot(1)->bncs.Verbyte, c.savedVerbyte);
    }
}

// Opened for one profile and then for another, the window shows the second one's values with the
// keyboard in "Username:", wherever it was left; typed from the top down, each value lands in its own key.
TEST_F(SetupTest, OpensOnTheFirstFieldWithThatProfilesValues) {
    // The main window is shown so its tabs can be clicked and the setup window can take the
    // keyboard over it.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString guard = Settings("guard");
    const QString watch = Settings("watch");
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Guardian", guard));
    ASSERT_TRUE(WriteIniValue("Login", "Channel", "Guard Post", guard));
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Watcher", watch));
    ASSERT_TRUE(WriteIniValue("Login", "Password", "watch-pw", watch));
    ASSERT_TRUE(WriteIniValue("Login", "Product", "D2DV", watch));
    ASSERT_TRUE(WriteIniValue("Login", "Channel", "Watch Tower", watch));
    ASSERT_TRUE(WriteIniValue("Login", "Verbyte", "0E", watch));

    Trigger("setupAction");
    ASSERT_TRUE(WaitActive(setup));
    // Focus starts in the username field.
    EXPECT_EQ(QApplication::focusWidget(), username);
    EXPECT_EQ(username->text(), "Guardian");
    // The keyboard left in "Channel:", and the window closed without saving.
    QTest::mouseClick(channel, Qt::LeftButton);
    ASSERT_TRUE(channel->hasFocus());
    // Cancel closes without saving, with focus last in the channel field; the next opening must
    // still start in the username field.
    QTest::mouseClick(Find<QPushButton>("cancelButton", setup), Qt::LeftButton);
    ASSERT_FALSE(setup->isVisible());

    auto* tabs = Find<QTabBar>("profileTabs");
    // Clicking the second tab selects slot 2, so the menu action then opens the window for
    // "watch".
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(window.SelectedSlot(), 2);
    Trigger("setupAction");
    ASSERT_TRUE(WaitActive(setup));
    EXPECT_EQ(QApplication::focusWidget(), username);
    EXPECT_EQ(username->text(), "Watcher");
    EXPECT_EQ(username->selectedText(), "Watcher") << "typing replaces it";
    EXPECT_EQ(password->text(), "watch-pw");
    EXPECT_EQ(product->currentText(), "Diablo II");
    EXPECT_EQ(channel->text(), "Watch Tower");
    EXPECT_EQ(verbyte->text(), "0E");

    // The username text is selected on opening, and a line edit entered by Tab selects its
    // contents, so each Type below replaces the shown value instead of appending to it.
    Type("Sentinel");
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), password);
    Type("new-pw");
    Press(Qt::Key_Tab);
    // The tab order is username, password, the Show box, server, product, channel, version byte.
    EXPECT_EQ(QApplication::focusWidget(), Find<QCheckBox>("showPasswordBox", setup));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), server);
    Type("127.0.0.1:6200");
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), product);
    // Typing picks the first product with that start, and Down then moves to the next one.
    Type("Warcraft");
    Press(Qt::Key_Down);
    EXPECT_EQ(product->currentText(), "Warcraft III: Reign of Chaos");
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), channel);
    Type("Op Sentinel");
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), verbyte);
    EXPECT_EQ(verbyte->text(), "1E") << "the product's own byte followed the product";
    Type("1f");
    // Return presses the default button, Save, which closes the window without an error box.
    Press(Qt::Key_Return);
    EXPECT_FALSE(setup->isVisible());
    EXPECT_EQ(TakeMessageBox(), QString());

    const struct {
        const char* key;
        const char* value;
    } saved[] = {{"Username", "Sentinel"}, {"Password", "new-pw"},       {"Server", "127.0.0.1:6200"},
                 {"Product", "WAR3"},      {"Channel", "Op Sentinel"}, {"Verbyte", "1f"}};
    for (const auto& s : saved)
        EXPECT_EQ(ReadIniValue("Login", s.key, watch), s.value) << s.key;
    // guard's file keeps its own values, and its password stays empty.
    EXPECT_EQ(ReadIniValue("Login", "Username", guard), "Guardian");
    EXPECT_EQ(ReadIniValue("Login", "Channel", guard), "Guard Post");
    EXPECT_EQ(ReadIniValue("Login", "Password", guard), "");
}

// Cancel, Escape and closing the window leave the file as it was, and the next opening shows the file.
TEST_F(SetupTest, CancelAndEscapeWriteNothing) {
    const QString file = Settings("guard");
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Guardian", file));
    // The reconnect box is ticked each round to show that an unsaved switch change is dropped too.
    auto* reconnect = Find<QCheckBox>("reconnectBox", setup);
    auto* cancel = Find<QPushButton>("cancelButton", setup);
    ASSERT_TRUE(reconnect && cancel);
    EXPECT_EQ(cancel->text(), "Cancel");
    const struct {
        const char* what;
        std::function<void()> leave;
    } ways[] = {
        {"the Cancel button", [&] { QTest::mouseClick(cancel, Qt::LeftButton); }},
        {"Escape", [] { Press(Qt::Key_Escape); }},
        {"Escape in the server field",
         [&] {
             // With focus in the server's edit line, Escape must still reach the window and close
             // it.
             QTest::mouseClick(server->lineEdit(), Qt::LeftButton);
             Press(Qt::Key_Escape);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Trigger("setupAction");
        ASSERT_TRUE(WaitActive(setup));
        // The exact bytes are taken after opening, so neither opening nor leaving may rewrite the
        // file.
        const QByteArray before = FileBytes(file);
        ASSERT_EQ(username->text(), "Guardian");
        // Username has focus with its text selected, so this replaces "Guardian".
        Type("Changed");
        channel->clear();
        QTest::keyClicks(channel, "Somewhere");
        QTest::keyClicks(product, "Diablo");
        // Clicked at x 6, on the indicator, not at the centre of a wide check box.
        QTest::mouseClick(reconnect, Qt::LeftButton, {}, QPoint(6, reconnect->height() / 2));
        ASSERT_TRUE(reconnect->isChecked());
        way.leave();
        EXPECT_FALSE(setup->isVisible());
        EXPECT_EQ(TakeMessageBox(), QString());
        EXPECT_EQ(FileBytes(file), before);
        // The slot's client keeps the stored username as well.
        EXPECT_EQ(host.Slot(1)->bncs.Username, "Guardian");
    }
    // After the three rounds the window shows the file again: the typed channel, the product
    // change and the tick are all gone.
    Trigger("setupAction");
    EXPECT_EQ(username->text(), "Guardian");
    EXPECT_EQ(channel->text(), "");
    EXPECT_EQ(product->currentText(), "StarCraft: Brood War");
    EXPECT_FALSE(reconnect->isChecked());
}

// A new profile has a product and no version byte: the window offers the product's own, and Save
// stores it.
TEST_F(SetupTest, ANewProfileShowsItsProductsVersionByte) {
    EXPECT_EQ(ReadIniValue("Login", "Verbyte", Settings("guard")), "");
    EXPECT_EQ(product->currentText(), "StarCraft: Brood War");
    // With no byte stored, the window offers the shown product's own byte.
    EXPECT_EQ(verbyte->text(), "D3");
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    // Save writes the offered byte, so the file now holds it.
    EXPECT_EQ(ReadIniValue("Login", "Verbyte", Settings("guard")), "D3");
    EXPECT_EQ(host.Slot(1)->bncs.Verbyte, "D3");

    ASSERT_TRUE(WriteIniValue("Login", "Product", "W2BN", Settings("guard")));
    // An empty value restores the no-byte case for a different product.
    ASSERT_TRUE(WriteIniValue("Login", "Verbyte", "", Settings("guard")));
    Trigger("setupAction");
    EXPECT_EQ(product->currentText(), "Warcraft II: Battle.net Edition");
    EXPECT_EQ(verbyte->text(), "4F");
}

// Only a product of the list can be saved: a stored value that is none shows until one is picked, and
// Save says why it refuses; so it does for a version byte that is no hexadecimal number.
TEST_F(SetupTest, RefusesAProductOutsideTheListAndABadVersionByteWithAReason) {
    // The product box is not editable, so a stored code outside the list cannot be kept as text;
    // it shows only as placeholder text, with no current index.
    EXPECT_FALSE(product->isEditable());
    const QString file = Settings("guard");
    ASSERT_TRUE(WriteIniValue("Login", "Product", "JSTR", file));
    ASSERT_TRUE(WriteIniValue("Login", "Verbyte", "A9", file));
    Trigger("setupAction");
    ASSERT_TRUE(WaitActive(setup));
    EXPECT_EQ(product->currentIndex(), -1);
    EXPECT_EQ(product->placeholderText(), "JSTR");
    EXPECT_EQ(verbyte->text(), "A9");
    const QByteArray before = FileBytes(file);

    auto save = [&] { QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton); };
    save();
    // The refusal names the allowed codes in list order and quotes the stored value; focus moves
    // to the field at fault and the file is left unchanged.
    EXPECT_EQ(TakeMessageBox(), "Halcyon Error|Choose a product from the list \"Product:\".\n\nLogin/Product is one "
                                "of STAR, SEXP, D2DV, D2XP, W2BN, WAR3, not \"JSTR\".");
    EXPECT_TRUE(setup->isVisible());
    EXPECT_TRUE(product->hasFocus());
    EXPECT_EQ(FileBytes(file), before);

    // A byte that was not the old product's own stays when the product changes.
    QTest::keyClicks(product, "Diablo");
    EXPECT_EQ(product->currentText(), "Diablo II");
    // A9 was not the old product's own byte, so the product change keeps it.
    EXPECT_EQ(verbyte->text(), "A9");
    verbyte->clear();
    // The prefixed form is refused, with focus moved to the byte field and the file unchanged.
    QTest::keyClicks(verbyte, "0x0E");
    save();
    const QString box = TakeMessageBox();
    EXPECT_TRUE(box.startsWith("Halcyon Error|Login/Verbyte is the version byte")) << box.toStdString();
    EXPECT_TRUE(verbyte->hasFocus());
    EXPECT_EQ(FileBytes(file), before);

    verbyte->clear();
    QTest::keyClicks(verbyte, "0E");
    save();
    EXPECT_EQ(TakeMessageBox(), QString());
    EXPECT_FALSE(setup->isVisible());
    // Once both fields pass, the picked product's code and the byte are written.
    EXPECT_EQ(ReadIniValue("Login", "Product", file), "D2DV");
    EXPECT_EQ(ReadIniValue("Login", "Verbyte", file), "0E");
}

// Each box is its profile's "Settings" switch, off when the key is missing, and written only when
// changed, into the shown profile alone.
TEST_F(SetupTest, TheSwitchBoxesAreTheProfilesSwitches) {
    const struct {
        const char* box;
        const char* text;
        const char* key;
    } switches[] = {{"reconnectBox", "&Reconnect when the connection is lost", "Reconnect"},
                    {"showChannelTalkBox", "Show Channel Talk", "Show Channel Talk"}};
    auto save = [&] { QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton); };
    // On the box itself: a short caption leaves the middle of a wide check box empty.
    auto tick = [](QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.key);
        auto* box = Find<QCheckBox>(s.box, setup);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), s.text);
        Trigger("setupAction");
        // A key missing from the file shows as unchecked.
        EXPECT_FALSE(box->isChecked());
        save();
        EXPECT_EQ(ReadIniValue("Settings", s.key, Settings("guard")), "") << "unchanged, so not written";

        Trigger("setupAction");
        tick(box);
        save();
        // A change is written as "True" or "False", into guard's file only.
        EXPECT_EQ(ReadIniValue("Settings", s.key, Settings("guard")), "True");
        EXPECT_EQ(ReadIniValue("Settings", s.key, Settings("watch")), "");

        Trigger("setupAction");
        EXPECT_TRUE(box->isChecked());
        tick(box);
        save();
        EXPECT_EQ(ReadIniValue("Settings", s.key, Settings("guard")), "False");
    }
    // After both rounds each key holds "False", the last value written for it, showing that each
    // box wrote its own key and not the other's.
    for (const auto& s : switches)
        EXPECT_EQ(ReadIniValue("Settings", s.key, Settings("guard")), "False")
            << "each box writes its own key";
}

TEST_F(SetupTest, FollowsTheSelectedTabAndSavesIntoItsProfileOnly) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Guardian", Settings("guard")));
    ASSERT_TRUE(WriteIniValue("Login", "Password", "guard-pw", Settings("guard")));
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Watcher", Settings("watch")));
    ASSERT_TRUE(WriteIniValue("Login", "Password", "watch-pw", Settings("watch")));
    auto* tabs = Find<QTabBar>("profileTabs");
    // Clicks the tab's centre with the given button; slot numbers are one more than tab indexes
    // here.
    auto click = [&](int index, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(tabs, button, {}, tabs->tabRect(index).center());
    };
    click(0); // the tab already selected: read again
    EXPECT_EQ(username->text(), "Guardian");

    // A right click selects nothing: the window keeps showing, and saving into, the selected profile.
    click(1, Qt::RightButton);
    EXPECT_EQ(window.SelectedSlot(), 1);
    EXPECT_EQ(username->text(), "Guardian");

    click(1);
    EXPECT_EQ(window.SelectedSlot(), 2);
    EXPECT_EQ(username->text(), "Watcher");
    EXPECT_EQ(password->text(), "watch-pw");

    // Only the channel is changed, so the username and password shown from watch must be saved
    // back unchanged into watch, and nothing must reach guard.
    channel->clear();
    QTest::keyClicks(channel, "Watch Tower");
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    const QString watch = Settings("watch");
    EXPECT_EQ(ReadIniValue("Login", "Username", watch), "Watcher");
    EXPECT_EQ(ReadIniValue("Login", "Password", watch), "watch-pw");
    EXPECT_EQ(ReadIniValue("Login", "Channel", watch), "Watch Tower");
    const QString guard = Settings("guard");
    EXPECT_EQ(ReadIniValue("Login", "Username", guard), "Guardian");
    EXPECT_EQ(ReadIniValue("Login", "Password", guard), "guard-pw");
    EXPECT_EQ(ReadIniValue("Login", "Channel", guard), "");
}

TEST_F(SetupTest, ASlotThatFailsToReadKeepsTheFieldsOfTheSlotTheyCameFrom) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Guardian", Settings("guard")));
    // The value "soon" under Queue Wait makes watch's settings fail to read, as the error box
    // below shows.
    ASSERT_TRUE(WriteIniValue("Settings", "Queue Wait", "soon", Settings("watch")));
    auto* tabs = Find<QTabBar>("profileTabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(username->text(), "Guardian");

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_TRUE(TakeMessageBox().startsWith("Halcyon Error|"));
    // The fields keep guard's values, and Save then writes into guard, not into watch, whose
    // username stays empty.
    EXPECT_EQ(username->text(), "Guardian");
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    EXPECT_EQ(ReadIniValue("Login", "Username", Settings("watch")), "");
    EXPECT_EQ(ReadIniValue("Login", "Username", Settings("guard")), "Guardian");
}

// Opened from the menu for a profile whose settings fail to read, the window shows that profile's login
// values (read before the failure), not those of the profile it showed before, and saves into it.
TEST_F(SetupTest, OpenedForAProfileThatFailsToReadShowsItsOwnLoginValues) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Guardian", Settings("guard")));
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Watcher", Settings("watch")));
    ASSERT_TRUE(WriteIniValue("Settings", "Queue Wait", "soon", Settings("watch")));
    auto* tabs = Find<QTabBar>("profileTabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(username->text(), "Guardian");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_TRUE(TakeMessageBox().startsWith("Halcyon Error|"));

    // Opening from the menu reads watch again: the error repeats, but the login values read before
    // the failure now fill the window, and Save goes to watch.
    Trigger("setupAction");
    EXPECT_TRUE(TakeMessageBox().startsWith("Halcyon Error|"));
    ASSERT_TRUE(setup->isVisible());
    EXPECT_EQ(username->text(), "Watcher");
    channel->clear();
    QTest::keyClicks(channel, "Watch Tower");
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    EXPECT_EQ(ReadIniValue("Login", "Channel", Settings("watch")), "Watch Tower");
    EXPECT_EQ(ReadIniValue("Login", "Channel", Settings("guard")), "");
}

TEST_F(SetupTest, ValuesReadAndSavedUnchangedKeepTheirBytes) {
    // An 8-bit value that is not UTF-8, and a long UTF-8 value whose 127-byte cut falls inside a character.
    const QByteArray latin = "Gr\xfc\xdf" "e";
    // 126 bytes of 'a' plus a two-byte character, so a cut at 127 bytes would keep only the
    // character's first byte.
    const QByteArray longUtf8 = QByteArray(126, 'a') + "\xc3\xa9tail";
    const QString file = Settings("guard");
    ASSERT_TRUE(WriteIniValue("Login", "Username", latin, file));
    ASSERT_TRUE(WriteIniValue("Login", "Channel", longUtf8, file));
    // Reloading slot 1 refills the open window from the file.
    LoadProfile(host, 1, "guard", false);
    // The field shows the bytes decoded, and saving without edits must write the original bytes
    // back, not a re-encoding of the shown text.
    ASSERT_EQ(username->text(), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"));
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    EXPECT_EQ(ReadIniValue("Login", "Username", file), latin);
    // The channel comes back as 126 bytes: the character split by the 127-byte limit is dropped
    // whole, along with the rest.
    EXPECT_EQ(ReadIniValue("Login", "Channel", file), QByteArray(126, 'a'));

    // Typed text goes out as UTF-8.
    Trigger("setupAction");
    username->clear();
    // Each character goes as a key event carrying its text, with Key_unknown as the key.
    for (QChar c : QString::fromUtf8("B\xc3\xb6t"))
        QTest::sendKeyEvent(QTest::Click, username, Qt::Key_unknown, QString(c), {});
    QTest::mouseClick(Find<QPushButton>("saveButton", setup), Qt::LeftButton);
    // The typed non-ASCII character is stored as its UTF-8 bytes.
    EXPECT_EQ(ReadIniValue("Login", "Username", file), "B\xc3\xb6t");
}
