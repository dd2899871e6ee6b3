// Our own layer over the toolkit: everything the rest of the program asks of
// the desktop goes through here.
#pragma once

#include "platform/desktop.h"
#include "platform/dynamic_library.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "platform/gui_thread.h"
#include "platform/keys.h"
#include "platform/paths.h"
