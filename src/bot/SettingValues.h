#pragma once

#include "profiles/SettingsKeys.h"

#include <QByteArray>
#include <QString>

// What is wrong with a value for a setting, judged as the program reads that setting when it loads
// the profile or applies a rule; empty when nothing is. A sentence for the operator that names the
// setting as "Section/Name" and says what it takes.
QString SettingValueProblem(const SettingsKey& key, const QByteArray& value);

// The setting's name as "Section/Name".
QString SettingName(const SettingsKey& key);

// The longest wait between two lines of the output queue that a profile may set, and the longest
// wait between announcements, in minutes.
inline constexpr qint64 MaxQueueWaitMs = 65535;
inline constexpr qint64 MaxAnnounceMinutes = 7 * 24 * 60;

// Whether a text the bot says by itself (a greeting, an announcement) would be a command for the
// server: it starts with "/" and is no action ("/me ", "/emote "), which is talk.
bool IsServerCommand(const QByteArray& text);
