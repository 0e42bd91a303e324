/*
 * Folds ASCII letters to lower case in the object's 64-byte buffer; longer names fall back to a
 * lower-cased heap copy.
 */
#include "bot/lists/FoldedName.h"

#include "profiles/AsciiFold.h"

#include <algorithm>

FoldedName::FoldedName(QByteArrayView name) {
    if (name.size() > qsizetype(sizeof(m_bytes))) {
        m_key.bytes = name.toByteArray().toLower();
        return;
    }
    std::transform(name.begin(), name.end(), m_bytes, FoldAscii);
    m_key.bytes = QByteArray::fromRawData(m_bytes, name.size());
}
