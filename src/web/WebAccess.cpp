#include "web/WebAccess.h"

#include "profiles/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

// A token file longer than this is not a token file.
constexpr qint64 MaxTokenFileBytes = 4096;
constexpr qsizetype MinTokenLength = 32; // 128 bits as hexadecimal

} // namespace

QByteArray WebAccess::RandomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(random->bounded(256));
    return raw.toHex();
}

bool WebAccess::UseTokenFile(const QString& path, QString* error) {
    QFile existing(path);
    if (existing.exists()) {
        // The token opens every bot: a file others can read gives it away.
        if (existing.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
            *error = QStringLiteral(
                         "%1 can be read by other users; make it readable by its owner only (chmod 600).")
                         .arg(path);
            return false;
        }
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, existing.errorString());
            return false;
        }
        const QByteArray token = existing.read(MaxTokenFileBytes).trimmed();
        const bool printable =
            std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; });
        if (token.size() < MinTokenLength || !printable) {
            *error = QStringLiteral("%1 does not hold a token of at least %2 visible ASCII characters.")
                         .arg(path)
                         .arg(MinTokenLength);
            return false;
        }
        m_token = token;
        return true;
    }
    const QByteArray token = RandomHex(TokenBytes);
    QSaveFile out(path);
    bool opened = false;
    {
        // Owner-only from the moment they exist, the folders made for it too: no other user may
        // open the file before the token is in it.
        const OwnerOnlyCreation ownerOnly;
        opened = QDir().mkpath(QFileInfo(path).absolutePath()) && out.open(QIODevice::WriteOnly);
    }
    if (!opened || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(token + '\n') < 0 || !out.commit()) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString());
        return false;
    }
    m_token = token;
    return true;
}

bool WebAccess::SameSecret(const QByteArray& given, const QByteArray& secret) {
    if (secret.isEmpty())
        return false;
    // Every byte is looked at, so the time taken tells nothing about how much matched.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= uchar(given[i]) ^ uchar(secret[i % secret.size()]);
    return difference == 0;
}

QByteArray WebAccess::OpenSession(qint64 nowMs) {
    if (m_sessions.size() >= MaxSessions) {
        auto oldest =
            std::min_element(m_sessions.begin(), m_sessions.end(),
                             [](const Session& a, const Session& b) { return a.lastUsedMs < b.lastUsedMs; });
        m_sessions.erase(oldest);
    }
    const QByteArray id = RandomHex(TokenBytes);
    m_sessions.insert(id, {RandomHex(TokenBytes), nowMs, nowMs});
    return id;
}

bool WebAccess::TakeCookieRenewal(const QByteArray& id, qint64 nowMs, qint64 renewMs) {
    auto it = m_sessions.find(id);
    if (it == m_sessions.end() || nowMs - it->cookieSentMs < renewMs)
        return false;
    it->cookieSentMs = nowMs;
    return true;
}

QByteArray WebAccess::SessionCsrf(const QByteArray& id, qint64 nowMs) {
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return {};
    if (nowMs - it->lastUsedMs > SessionIdleMs) {
        m_sessions.erase(it);
        return {};
    }
    it->lastUsedMs = nowMs;
    return it->csrf;
}

QByteArray WebAccess::AddressKey(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QByteArray::number(v4);
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 8);
}

WebAccess::WrongToken WebAccess::NoteWrongToken(const QHostAddress& address, qint64 nowMs) {
    const QByteArray key = AddressKey(address);
    if (!m_failures.contains(key) && m_failures.size() >= MaxAddresses) {
        // Full: first forget the addresses that went quiet, else the quietest one.
        m_failures.removeIf(
            [nowMs](const auto& entry) { return nowMs - entry.value().lastMs > ForgetAfterMs; });
        if (m_failures.size() >= MaxAddresses)
            m_failures.erase(
                std::min_element(m_failures.begin(), m_failures.end(),
                                 [](const Failures& a, const Failures& b) { return a.lastMs < b.lastMs; }));
    }
    Failures& f = m_failures[key];
    if (f.count > 0 && nowMs - f.lastMs > ForgetAfterMs)
        f.count = 0;
    f.count = std::min(f.count + 1, 64);
    f.lastMs = nowMs;
    WrongToken wrong{std::min<qint64>(MaxDelayMs, FirstDelayMs << std::min(f.count - 1, 16)), 0};
    // One line now and then, whatever the rate of tries: a loop of wrong tokens must not bury the log.
    ++m_unreported;
    if (!m_reported || nowMs - m_reportedMs >= ReportEveryMs) {
        wrong.report = std::exchange(m_unreported, 0);
        m_reportedMs = nowMs;
        m_reported = true;
    }
    return wrong;
}
