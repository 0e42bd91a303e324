#pragma once

#include "bot/lists/NameKey.h"

#include <QByteArrayView>

// A name with its ASCII letters made lower case, to look up an index kept by folded name. A name
// of usual length is folded into the object itself, so the lookup a join or a line of talk makes
// allocates nothing.
class FoldedName {
public:
    explicit FoldedName(QByteArrayView name);
    FoldedName(const FoldedName&) = delete;
    FoldedName& operator=(const FoldedName&) = delete;

    // For lookups only: it may point into this object, so it must not be kept.
    const NameKey& Key() const { return m_key; }

private:
    char m_bytes[64];
    NameKey m_key;
};
