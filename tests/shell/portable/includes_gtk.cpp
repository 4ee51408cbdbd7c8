// Must not compile: the portable shell's include paths hold no toolkit header. Built only by the
// test shell.portable_cannot_include_gtk, which expects the missing-header error.
#include "shell/bridge/call_handler.h"

#include <gtk/gtk.h>
