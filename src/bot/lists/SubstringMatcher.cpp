#include "bot/lists/SubstringMatcher.h"

#include "profiles/AsciiFold.h"

#include <algorithm>
#include <numeric>

SubstringMatcher::SubstringMatcher(const QList<QByteArray>& patterns, bool foldCase) {
    for (int byte = 0; byte < 256; ++byte)
        m_fold[size_t(byte)] = quint8(foldCase ? FoldAscii(char(byte)) : char(byte));
    // The trie.
    for (qsizetype index = 0; index < patterns.size(); ++index) {
        const QByteArray& pattern = patterns[index];
        if (pattern.isEmpty()) {
            if (m_matchesAll < 0)
                m_matchesAll = qint32(index);
            continue;
        }
        qint32 state = 0;
        for (char c : pattern) {
            const quint8 byte = m_fold[quint8(c)];
            if (state != 0)
                m_states[size_t(state)].edges |= quint64(1) << (byte & 63);
            qint32& next = state == 0 ? m_root[byte] : m_next[Key(state, byte)];
            if (next == 0) {
                next = qint32(m_states.size());
                m_states.push_back({});
            }
            state = next;
        }
        if (m_states[size_t(state)].pattern < 0)
            m_states[size_t(state)].pattern = qint32(index);
    }
    if (m_matchesAll >= 0 || m_states.size() == 1)
        return;

    // Each state's edges, grouped by state, to walk the trie breadth first.
    struct Edge {
        qint32 from;
        quint8 byte;
        qint32 to;
    };
    std::vector<Edge> edges;
    edges.reserve(size_t(m_next.size()) + 256);
    for (int byte = 0; byte < 256; ++byte)
        if (m_root[size_t(byte)] != 0)
            edges.push_back({0, quint8(byte), m_root[size_t(byte)]});
    for (auto it = m_next.cbegin(); it != m_next.cend(); ++it)
        edges.push_back({qint32(it.key() >> 8), quint8(it.key() & 0xFF), it.value()});
    std::vector<qint32> first(m_states.size() + 1, 0);
    for (const Edge& e : edges)
        ++first[size_t(e.from) + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<Edge> byState(edges.size());
    std::vector<qint32> fill(first.begin(), first.end() - 1);
    for (const Edge& e : edges)
        byState[size_t(fill[size_t(e.from)]++)] = e;

    // Fall-back links: a state falls back to the longest proper suffix of its path that is also a
    // path of the trie. Breadth first, so that every shorter state is done before it is needed.
    std::vector<qint32> queue{0};
    for (size_t head = 0; head < queue.size(); ++head) {
        const qint32 state = queue[head];
        for (qint32 i = first[size_t(state)]; i < first[size_t(state) + 1]; ++i) {
            const Edge& e = byState[size_t(i)];
            State& child = m_states[size_t(e.to)];
            child.fail = state == 0 ? 0 : Step(m_states[size_t(state)].fail, e.byte);
            if (child.pattern < 0)
                child.pattern = m_states[size_t(child.fail)].pattern;
            queue.push_back(e.to);
        }
    }
    // The root's table answers for a byte as it comes, before folding.
    for (int byte = 0; byte < 256; ++byte)
        m_root[size_t(byte)] = m_root[m_fold[size_t(byte)]];
}

qint32 SubstringMatcher::Step(qint32 state, quint8 byte) const {
    while (state != 0) {
        if (m_states[size_t(state)].edges & (quint64(1) << (byte & 63))) {
            const auto next = m_next.constFind(Key(state, byte));
            if (next != m_next.cend())
                return *next;
        }
        state = m_states[size_t(state)].fail;
    }
    return m_root[byte];
}

std::optional<qsizetype> SubstringMatcher::Find(QByteArrayView text) const {
    if (m_matchesAll >= 0)
        return m_matchesAll;
    if (m_states.size() == 1)
        return std::nullopt;
    // Most bytes of a text leave the automaton at its root, where one look in a table decides.
    const State* const states = m_states.data();
    const char* at = text.data();
    const char* const end = at + text.size();
    qint32 state = 0;
    while (at != end) {
        if (state == 0) {
            while ((state = m_root[quint8(*at++)]) == 0) {
                if (at == end)
                    return std::nullopt;
            }
        } else {
            state = Step(state, m_fold[quint8(*at++)]);
        }
        if (states[state].pattern >= 0)
            return states[state].pattern;
    }
    return std::nullopt;
}
