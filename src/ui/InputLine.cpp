/*
 * Extends the line edit in three ways: a placeholder colour that stays readable, a history of sent
 * lines for each slot, and Tab completion. The history and the completion cycle both follow the
 * slot on show. ShowSlot switches the slot and drops any completion under way, Sent files the line
 * and empties the field, and Up and Down walk that slot's own list. On each Tab, completion asks
 * the callbacks given at construction for names, the trigger and the added commands, so it always
 * sees the current channel.
 */
#include "ui/InputLine.h"

#include "commands/CommandTable.h"

#include <QKeyEvent>

#include <algorithm>

InputLine::InputLine(Completions completions, QWidget* parent)
    : QLineEdit(parent), m_completions(std::move(completions)) {
    UsePalette();
}

void InputLine::UsePalette() {
    // A placeholder drawn at half strength is too faint to read: 60 % of the text's colour on the
    // base keeps it above 4.5:1 on light and dark palettes alike.
    QPalette pal = palette();
    const QColor text = pal.color(QPalette::Text);
    const QColor base = pal.color(QPalette::Base);
    // For black text on a white base, each channel is (0·6 + 255·4) / 10 = 102, a grey nearer the
    // text than the base.
    auto mix = [](int a, int b) { return (a * 6 + b * 4) / 10; };
    pal.setColor(QPalette::PlaceholderText,
                 QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue())));
    // setPalette raises a palette change event; the flag keeps changeEvent from calling this
    // function again from inside it.
    m_settingPalette = true;
    setPalette(pal);
    m_settingPalette = false;
}

void InputLine::changeEvent(QEvent* event) {
    // A new palette from the style or the desktop gets its placeholder colour mixed again from its
    // own text and base colours.
    if (event->type() == QEvent::PaletteChange && !m_settingPalette)
        UsePalette();
    QLineEdit::changeEvent(event);
}

void InputLine::ShowSlot(int slot) {
    m_slot = slot;
    // A completion begun on another slot's line does not carry over.
    m_cycle = {};
}

void InputLine::Sent() {
    History& history = m_histories[m_slot];
    // Empty lines and a repeat of the newest line are not stored; past MaxHistory, the oldest
    // lines are dropped.
    if (!text().isEmpty() && (history.lines.isEmpty() || history.lines.constLast() != text()))
        history.lines.append(text());
    while (history.lines.size() > MaxHistory)
        history.lines.removeFirst();
    // Points one past the newest line, at the fresh line, so the next Up shows the line just sent.
    history.at = int(history.lines.size());
    history.typed.clear();
    clear();
}

bool InputLine::event(QEvent* event) {
    // Tab would move the keyboard to the next field; here it completes.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab and Alt+Tab are passed on to the base unchanged.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            Complete();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void InputLine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Walk(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InputLine::Walk(int step) {
    History& history = m_histories[m_slot];
    // Example: with two lines and at = 2 (typing), Up goes to 1 and shows the newer line; Down
    // from 1 returns to 2 and restores what was typed. A step past either end is clamped and
    // ignored.
    const int to = std::clamp(history.at + step, 0, int(history.lines.size()));
    if (to == history.at)
        return;
    // Leaving the fresh line saves its text, so walking back down restores it.
    if (history.at == history.lines.size())
        history.typed = text();
    history.at = to;
    setText(to == history.lines.size() ? history.typed : history.lines[to]);
    m_cycle = {};
}

void InputLine::Complete() {
    // Tab steps to the next match only while the text is exactly as the last completion left it;
    // any edit starts a fresh completion.
    if (!m_cycle.matches.isEmpty() && text() == m_cycle.text) {
        // Tab again: the next match in place of the last.
        const QString& shown = m_cycle.matches[m_cycle.at];
        m_cycle.at = (m_cycle.at + 1) % int(m_cycle.matches.size());
        const QString& next = m_cycle.matches[m_cycle.at];
        QString line = text();
        // Replaces the shown match and its suffix at start with the next match, for example
        // "Alfred: " with "Alice: ". After the last match, the cycle wraps back to the first.
        line.replace(m_cycle.start, shown.size() + m_cycle.suffix.size(), next + m_cycle.suffix);
        setText(line);
        setCursorPosition(m_cycle.start + int(next.size() + m_cycle.suffix.size()));
        m_cycle.text = line;
        return;
    }
    const QString line = text();
    const int cursor = cursorPosition();
    int start = cursor;
    // The word runs back from the cursor to the previous white space; text after the cursor is not
    // part of it.
    while (start > 0 && !line[start - 1].isSpace())
        --start;
    QString word = line.mid(start, cursor - start);
    // Right after the trigger or "//", at the start of the line, a command's name.
    const QString trigger = m_completions.trigger ? m_completions.trigger() : QString();
    QString prefix;
    // "//" is tried first, and a trigger counts only when it is exactly one character.
    if (start == 0 && word.startsWith(QLatin1String("//")))
        prefix = QStringLiteral("//");
    else if (start == 0 && trigger.size() == 1 && word.startsWith(trigger))
        prefix = trigger;
    QStringList matches;
    QString suffix = QStringLiteral(" ");
    if (!prefix.isEmpty()) {
        // Command names are matched, ignoring case, against what follows the prefix and are
        // offered with the prefix put back: "//ba" offers "//ban" if a command named ban exists.
        const QString typed = word.mid(prefix.size());
        QStringList commands;
        for (const CommandEntry& entry : CommandTable())
            commands << QLatin1String(entry.name);
        if (m_completions.addedCommands)
            commands << m_completions.addedCommands();
        commands.sort();
        for (const QString& name : std::as_const(commands))
            if (name.startsWith(typed, Qt::CaseInsensitive))
                matches << prefix + name;
    } else if (!word.isEmpty() && m_completions.names) {
        for (const QString& name : m_completions.names())
            if (name.startsWith(word, Qt::CaseInsensitive) && !matches.contains(name))
                matches << name;
        // A name that opens the line is spoken to.
        if (start == 0)
            suffix = QStringLiteral(": ");
    }
    if (matches.isEmpty())
        return;
    // Sorted without regard to case, so the first Tab shows the first match alphabetically: "al"
    // at the start of the line, with users Alice and alfred, becomes "alfred: ".
    matches.sort(Qt::CaseInsensitive);
    QString completed = line;
    completed.replace(start, word.size(), matches.first() + suffix);
    setText(completed);
    setCursorPosition(start + int(matches.first().size() + suffix.size()));
    // Remembers the completed text, so the next Tab can recognise it and step to the next match.
    m_cycle = {completed, start, matches, 0, suffix};
}
