#pragma once

#include "web/JsonViews.h"
#include "web/ListsController.h"
#include "web/LiveHub.h"
#include "web/LogController.h"
#include "web/MessagesController.h"
#include "web/ProfilesController.h"
#include "web/ReplyWriter.h"
#include "web/RulesController.h"
#include "web/SessionController.h"
#include "web/SlotCounters.h"
#include "web/ScriptsController.h"
#include "web/TempBansController.h"
#include "web/UserActionsController.h"
#include "web/WebGate.h"
#include "web/WebListener.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QSslConfiguration>

#include <array>
#include <optional>

class BotHost;

// The web panel of halcyon-cli: the page (compiled in), a JSON interface under /api/ for the
// state of every profile, its log, roster, rules, lists, greeting, announcement and temporary
// bans, and a WebSocket (/api/live) that pushes new log lines and status changes. Everything it
// changes goes through the same calls as the console: ConsoleEnter, the "//" local commands,
// ConnectSlot and DisconnectSlot; what no command writes (the safelist, Show Channel Talk) is
// saved as the windows save it.
// It puts the parts together and routes each request: through the gate (WebGate), to the
// controller of its area, whose answer ReplyWriter sends; live pages go to the LiveHub.
class WebPanel : public QAbstractHttpServer {
    Q_OBJECT
  public:
    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0; // 0: one the system picks
        std::optional<QSslConfiguration> tls;
        // Host names it answers to besides its own address and localhost (--web-host): "NAME" for
        // any port, "NAME:PORT" for that port only.
        QStringList hosts;
        // The profiles' scripts, shown with Reload and Off buttons; none: the panel shows none.
        ScriptHost* scripts = nullptr;
        WebListener::Limits limits;
        int maxLiveClients = 16;
        // A WebSocket client with more than this waiting to be sent to it is dropped.
        qint64 maxUnsentBytes = 1024 * 1024;
        // Log lines a page is given when it opens a profile.
        int logLinesOnOpen = 300;
        // Log lines held for the next push; past it, lines are left out and the page is told.
        int maxPendingLines = 2000;
        // Wrong-token answers held back at once; past it they are answered at once.
        int maxHeldAnswers = 32;
        // A used session's cookie older than this is sent again with a fresh expiry.
        qint64 cookieRenewMs = WebAccess::CookieRenewMs;
    };

    WebPanel(BotHost& host, WebAccess& access, Options options, QObject* parent = nullptr);
    ~WebPanel() override;

    // False, with the reason, when the address cannot be listened on.
    bool Listen(QString* error);
    quint16 Port() const;
    // Where a browser reaches the panel: "http://127.0.0.1:8080/".
    QString Url() const;
    int LiveClients() const { return m_hub.Clients(); }
    int OpenConnections() const;
    int HeldAnswers() const;
    // Whether a --web-host value is a host name or address, with or without ":PORT".
    static bool ValidHostName(const QString& text) { return WebGate::ValidHostName(text); }

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    WebReply Route(const QHttpServerRequest& request);
    WebReply RouteApi(const QHttpServerRequest& request, const QString& path);
    WebReply RouteSignedIn(const QHttpServerRequest& request, const QString& path, const QByteArray& session);
    // Why a WebSocket upgrade is refused, as the status of the answer; 0 when it is let through.
    int UpgradeRefusal(const QHttpServerRequest& request, const QTcpSocket& socket);

    BotHost& m_host;
    Options m_options;
    WebListener* m_listener = nullptr;
    WebGate m_gate;
    ReplyWriter m_writer;
    SlotCounters m_counters;
    JsonViews m_views;
    LiveHub m_hub;
    SessionController m_sessions;
    ProfilesController m_profiles;
    LogController m_log;
    RulesController m_rules;
    ListsController m_lists;
    MessagesController m_messages;
    TempBansController m_tempBans;
    UserActionsController m_userActions;
    ScriptsController m_scripts;
    // In the order they are asked; each path belongs to one of them.
    std::array<ProfileController*, 8> m_profileControllers{&m_profiles, &m_log,      &m_rules,      &m_lists,
                                                           &m_messages, &m_tempBans, &m_userActions, &m_scripts};
};
