#pragma once
// Bench probe: reports when a web view painted its first page, fired the load
// event and (on the boot page) drew the sign-in form, and how much memory the
// program and its web processes hold, then quits the main loop.

#include <webkit2/webkit2.h>

namespace kelvoria::host::gtk {

// Prints on stdout one line "first_paint_epoch_ms=… load_epoch_ms=… sign_in_epoch_ms=…
// rss_kib=… rss_total_kib=… pss_total_kib=…" and then one "process …" line per process.
void arm_first_paint_probe(WebKitWebView* view);

}  // namespace kelvoria::host::gtk
