#pragma once

#include <QLineEdit>
#include <QStringList>

#include <functional>
#include <map>

// The operator's input line: an ordinary text field of the palette, whose placeholder is still
// readable. Up and Down walk the last lines sent from the slot on show; Tab completes the word at
// the cursor: a command name right after the trigger or "//", else a name of the channel's users;
// Tab again takes the next match.
class InputLine : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int MaxHistory = 100;

    // What completion offers: the users in the channel of the slot on show, its trigger, and the
    // commands its scripts add (the built-in ones are always offered).
    struct Completions {
        std::function<QStringList()> names;
        std::function<QString()> trigger;
        std::function<QStringList()> addedCommands;
    };
    explicit InputLine(Completions completions, QWidget* parent = nullptr);

    // The slot whose lines Up and Down walk.
    void ShowSlot(int slot);
    // The line went out: it joins the slot's history and the field is emptied.
    void Sent();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Walk(int step);
    void Complete();
    void UsePalette();

    struct History {
        QStringList lines; // oldest first
        int at = 0;        // lines.size(): the line being typed
        QString typed;     // what was being typed when the walk began
    };
    Completions m_completions;
    std::map<int, History> m_histories;
    int m_slot = 0;
    // A completion under way: the text as completion left it, the matches and the one shown.
    struct Cycle {
        QString text;
        int start = 0; // where the completed word begins
        QStringList matches;
        int at = 0;
        QString suffix; // what follows the word: ": " after a name at the start, a space otherwise
    };
    Cycle m_cycle;
    bool m_settingPalette = false;
};
