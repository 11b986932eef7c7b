#pragma once
// The crossing between the core's text and QString sits with the reading
// session, the lowest part that speaks Qt; the widgets reach it from here too.
#include "session/QtText.h"
