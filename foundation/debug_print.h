// Diagnostic lines for whoever runs the host under a debugger.
#pragma once

namespace TUtils {

/// Sends at most 4095 printf-style characters to the sink of `platform::setDebugSink`. Any thread.
[[gnu::format(printf, 1, 2)]] void debugPrint(const char* format, ...);

} // namespace TUtils
