#pragma once
// Wire trace for field diagnosis: with PANELWRIGHT_TRACE naming a file ("-" for
// standard error) both links write one line per frame they send, reply they read
// and stale input they drop: milliseconds since the trace opened, the link, the
// direction and the bytes in hex. Unset, it costs one test of a flag per frame.
#include <cstdint>

bool LinkTraceOn();
// direction: "send", "recv" or "drop".
void LinkTrace(const char* link, const char* direction, const uint8_t* bytes, int count);
// Closes the trace and reads PANELWRIGHT_TRACE again at the next frame.
void ReloadLinkTrace();
