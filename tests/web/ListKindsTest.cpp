/*
 * Checks the table of list kinds against profile loading and against lookup by name. The first
 * test writes one tagged line into each kind's file of a fresh profile, loads that profile into a
 * host, and follows each kind's file name to the list it reaches. The second test checks that
 * lookup answers only for a kind's exact name.
 */
#include "web/ListKinds.h"
#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each kind of list reaches the list that is loaded from its file: the file the panel saves a
// list to when no command does is the one the next load reads.
TEST(ListKinds, EachKindIsTheListLoadedFromItsFile) {
    QTemporaryDir folder;
    QString error;
    ASSERT_EQ(CreateProfile(folder.path(), "alpha", &error), "alpha") << error.toStdString();
    for (const ListKind& kind : ListKinds()) {
        QFile file(ProfileFile(folder.path(), "alpha", kind.fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << kind.name;
        // The kind's name goes into the entry so that each loaded list can be traced back to its
        // file; a kind with a level also gets " 10", for example "entry-<name> 10\r\n".
        file.write(QByteArray("entry-") + kind.name + (kind.level ? " 10" : "") + "\r\n");
    }
    BotHost host(folder.path());
    // This is the first profile loaded into a new host, so it is expected in slot 1.
    ASSERT_EQ(LoadNewProfile(host, "alpha", &error), 1) << error.toStdString();
    QSet<const ModerationList*> lists;
    for (const ListKind& kind : ListKinds()) {
        SCOPED_TRACE(kind.name);
        const ModerationList* found = host.Slot(1)->ListOf(kind.fileName);
        ASSERT_NE(found, nullptr);
        const ModerationList& list = *found;
        ASSERT_EQ(list.size(), 1);
        // The check uses a prefix, not equality, because an entry for a kind with a level carries
        // " 10" after its name.
        EXPECT_TRUE(list.at(0).startsWith(QByteArray("entry-") + kind.name)) << list.at(0).constData();
        EXPECT_EQ(bool(kind.addCommand), bool(kind.removeCommand)) << "changed by commands, or by neither";
        lists.insert(&list);
    }
    // Each pointer in the set is distinct, so no two kinds share one list.
    EXPECT_EQ(lists.size(), qsizetype(ListKinds().size())) << "one list each";
}

TEST(ListKinds, OnlyExactNamesAreKinds) {
    for (const ListKind& kind : ListKinds())
        EXPECT_EQ(FindListKind(QString::fromLatin1(kind.name)), &kind) << kind.name;
    // The empty name and each of these near spellings must give null.
    for (const char* name : {"", "Users", "user", "safelist/", " tags", "lists", "tempbans"})
        EXPECT_EQ(FindListKind(QString::fromLatin1(name)), nullptr) << name;
}
