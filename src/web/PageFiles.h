#pragma once

#include "web/WebReply.h"

#include <QString>

// The page's own files, compiled in: the answer to a path outside /api/. Any other path is not
// found, and nothing but GET is answered here.
WebReply PageFile(const QString& path, bool get);
