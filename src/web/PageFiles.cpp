/*
 * Serves the panel's page from a fixed table of compiled-in resources, matched by exact path, with
 * each answer's content type taken from the file's entry.
 */
#include "web/PageFiles.h"

#include <QFile>

namespace {

struct Page {
    const char* path;
    const char* resource;
    const char* type;
};
// The only files the panel serves.
constexpr Page Pages[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/panel.js", ":/web/panel.js", "text/javascript; charset=utf-8"},
    {"/panel.css", ":/web/panel.css", "text/css; charset=utf-8"},
    {"/icon.svg", ":/web/icon.svg", "image/svg+xml"},
};

} // namespace

WebReply PageFile(const QString& path, bool get) {
    // Any method but GET gets 405 before the path is looked at, even for an unknown path.
    if (!get)
        return WebReply::Error(405, QStringLiteral("Only GET here."));
    for (const Page& page : Pages) {
        if (path != QLatin1String(page.path))
            continue;
        QFile file(QLatin1String(page.resource));
        // A resource that cannot be opened stops the search and answers 404, just as an unknown
        // path does.
        if (!file.open(QIODevice::ReadOnly))
            break;
        WebReply reply;
        reply.type = page.type;
        reply.body = file.readAll();
        return reply;
    }
    return WebReply::NotFound();
}
