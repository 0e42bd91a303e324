/*
 * Linear scans of the Products table, by code with ASCII case folded or by listed name without
 * regard to case. Each returns a pointer into the table, or nullptr when nothing matches.
 */
#include "profiles/Products.h"

#include "profiles/AsciiFold.h"

const Product* ProductByCode(const QByteArray& code) {
    for (const Product& product : Products)
        if (SameFoldingAscii(std::string_view(code.constData(), size_t(code.size())), product.code))
            return &product;
    return nullptr;
}

const Product* ProductByName(const QString& name) {
    for (const Product& product : Products)
        if (name.compare(QLatin1String(product.name), Qt::CaseInsensitive) == 0)
            return &product;
    return nullptr;
}
