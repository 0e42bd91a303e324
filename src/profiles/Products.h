#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

// A game the bot can present itself as: the four-letter code that the settings file stores and the
// logon sends, the name players know it by, and the version byte that its current release sends.
struct Product {
    const char* code;
    const char* name;
    const char* versionByte; // hexadecimal digits, as the "Verbyte" setting holds them
};

// Version bytes from BNETDocs, "Product Identification" (bnetdocs.org/document/12): D2DV and D2XP
// 0x0E (1.14d), W2BN 0x4F (2.02), WAR3 0x1E (1.30). That page gives STAR and SEXP none: official
// servers take only their tunneled releases from 1.18 on, and ban 1.18.0's 0xD6. 0xD3 is 1.16.1's,
// the last release before those, which the servers that still speak this protocol take.
inline constexpr Product Products[] = {
    {"STAR", "StarCraft", "D3"},
    {"SEXP", "StarCraft: Brood War", "D3"},
    {"D2DV", "Diablo II", "0E"},
    {"D2XP", "Diablo II: Lord of Destruction", "0E"},
    {"W2BN", "Warcraft II: Battle.net Edition", "4F"},
    {"WAR3", "Warcraft III: Reign of Chaos", "1E"},
};

// The product a new profile starts with.
inline constexpr char NewProfileProduct[] = "SEXP";

// The product of a four-letter code, without regard to ASCII case; nullptr for any other value.
const Product* ProductByCode(const QByteArray& code);
// The product of a name as listed, without regard to case; nullptr for any other text.
const Product* ProductByName(const QString& name);

constexpr const char* VersionByteOf(std::string_view code) {
    for (const Product& product : Products)
        if (code == product.code)
            return product.versionByte;
    return "";
}
