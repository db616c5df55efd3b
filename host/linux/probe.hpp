#pragma once
// Bench probe: reports when a web view has painted its first page and how much
// memory the program and its web processes hold, then quits the main loop.

#include <webkit2/webkit2.h>

namespace kelvoria::host::gtk {

// Prints one line "first_paint_epoch_ms=… rss_kib=… rss_total_kib=…" on stdout.
void arm_first_paint_probe(WebKitWebView* view);

}  // namespace kelvoria::host::gtk
