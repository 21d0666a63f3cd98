// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 backend's shared headers in one, for the files that still include them so; each
// concern has its own header now.
#pragma once

#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>

#include "win32_application.h"
#include "win32_control.h"
#include "win32_looks.h"
#include "win32_placement.h"
#include "win32_text.h"
