#pragma once
// mdbtools.h as every libmdb build needs it included: GLib first where
// libmdb is built with it (Debian 12's mdbtools.h uses its types without
// including it); a libmdb built without GLib (the Windows build) brings its
// own stand-in through mdbtools.h.

#if __has_include(<glib.h>)
#include <glib.h>
#endif
#include <mdbtools.h>
