#pragma once

#include "support/LogTexts.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "ui/MainWindow.h"
#include "ui/RosterView.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <gtest/gtest.h>

// The message box that is open, if any.
inline QMessageBox* OpenMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Closes the open message box and returns "caption|text"; empty when none is open.
inline QString TakeMessageBox() {
    QMessageBox* box = OpenMessageBox();
    if (!box)
        return {};
    const QString shown = box->windowTitle() + '|' + box->text();
    box->close();
    return shown;
}

// What the pointer resting on a point of a channel list shows; empty for no tip.
inline QString HoverText(RosterView& view, QPoint at) {
    // A tip fades out a moment after it is told to go.
    QToolTip::hideText();
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
    QHelpEvent hover(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &hover);
    if (!QToolTip::isVisible())
        return {};
    QString text = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    return text.replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// A program folder, its bot host and the main window on it.
class UiTest : public ::testing::Test {
protected:
    UiTest() : host(folder.path()), window(host, ConfigFile()) {}

    ~UiTest() override {
        // A box left open would fail the next test's checks.
        EXPECT_EQ(TakeMessageBox(), QString());
    }

    template <class T>
    T* Find(const char* name, QObject* root = nullptr) {
        T* child = (root ? root : &window)->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    template <class T>
    T* Window() {
        T* child = window.findChild<T*>();
        EXPECT_NE(child, nullptr);
        return child;
    }
    void Trigger(const char* action) {
        if (QAction* a = Find<QAction>(action))
            a->trigger();
    }
    // Creates a profile in the program folder and loads it into a new tab; returns its slot.
    int CreateAndLoad(const QByteArray& name) {
        QString error;
        EXPECT_EQ(CreateProfile(folder.path(), name, &error), name) << error.toStdString();
        return LoadNewProfile(host, name);
    }
    QString Settings(const QByteArray& profile) const { return SettingsFile(folder.path(), profile); }
    // What the window remembers between runs, in the test's folder.
    QString ConfigFile() const { return folder.filePath(QStringLiteral("config/Halcyon.ini")); }

    QTemporaryDir folder;
    BotHost host;
    MainWindow window;
};
