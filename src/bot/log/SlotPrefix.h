#pragma once

#include <QString>

// "(n) ", which opens every line of slot n's log, so that the lines of several bots can be told
// apart. Made once a slot: a flood's talk is a line each.
const QString& SlotPrefix(int slot);
