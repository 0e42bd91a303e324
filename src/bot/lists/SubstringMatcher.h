#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <array>
#include <optional>
#include <vector>

// Tells whether any of many byte patterns occurs in a text, in time that grows with the text and
// not with the number of patterns (an Aho-Corasick automaton). With foldCase, ASCII letters match
// in either case. An empty pattern occurs in every text.
class SubstringMatcher {
public:
    SubstringMatcher() = default;
    SubstringMatcher(const QList<QByteArray>& patterns, bool foldCase);

    bool FoundIn(QByteArrayView text) const { return Find(text).has_value(); }
    // The index of a pattern that occurs in the text: of those that end first in it, the first given.
    std::optional<qsizetype> Find(QByteArrayView text) const;

private:
    struct State {
        qint32 fail = 0;
        qint32 pattern = -1; // a pattern that ends here or at a state this one falls back to
        // Which bytes (modulo 64) have an edge from here: most steps find none, and then need no
        // look into the large table of edges.
        quint64 edges = 0;
    };

    static quint64 Key(qint32 state, quint8 byte) { return (quint64(quint32(state)) << 8) | byte; }
    qint32 Step(qint32 state, quint8 byte) const;

    std::vector<State> m_states{State{}};
    QHash<quint64, qint32> m_next; // the trie's edges below the root: (state, byte) -> state
    // The root's edges, the busiest by far, for every byte folded or not; 0 stays at the root.
    std::array<qint32, 256> m_root{};
    std::array<quint8, 256> m_fold{}; // each byte as it is matched: lower case with foldCase
    qint32 m_matchesAll = -1; // the first empty pattern, which occurs in every text
};
