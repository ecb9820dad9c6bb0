// Starts the pool on which OpenEXR compresses and decompresses.
#pragma once

/// Returns the pool's thread count, with which to open a file. The first call gives a pool without
/// threads `TUtils::getNumThreads()` of them (none in a build for ThreadSanitizer); a count that
/// the host has set stays. Any thread.
int ensureExrThreadPool();
