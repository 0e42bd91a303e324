#pragma once

#include "bot/SlotStatus.h"

#include <QIcon>

// A tab's mark of its slot's state, painted by the program: a grey ring offline, an amber ring
// half filled while connecting, a blue disc logged on, a green disc in a channel, a red disc with
// a white cross after an error. Shapes differ as well as colours, for eyes that mix them up.
QIcon StatusIcon(SlotState state);
