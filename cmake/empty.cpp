// The shared library is linked from static ones alone, but CMake wants a source for it.
