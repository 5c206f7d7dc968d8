// The window procedure of both reader windows: records keys, pointer, clicks,
// wheel, activation and exit requests in reader_state, and passes every
// message on to the default window procedure, returning what that returns.
#pragma once

#include "platform/platform.h"

ProcedureResult window_procedure(WindowHandle window, MessageCode code, WParam wparam, LParam lparam);
