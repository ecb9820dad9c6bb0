// OpenEXR's input file, opened on a stream of ours.
#pragma once

#include "imagelib/exr/exr_streams.h"

#include <ImfInputFile.h>
#include <ImfMultiPartInputFile.h>
#include <ImfTiledInputFile.h>

/// A base class, so that the stream is made before the file that uses it and goes after it.
class EXRIStreamHolder {
protected:
    /// Refuses a tiny file that claims a huge image, for which OpenEXR would allocate at once.
    explicit EXRIStreamHolder(const char* path);

    EXRInputStream inputStream;
};

/// Reads scan-line and tiled files, and part 0 of a multi-part file. Throws as OpenEXR does.
class EXRInputFile final : private EXRIStreamHolder, public Imf::InputFile {
public:
    EXRInputFile(const char* path, int threadCount)
        : EXRIStreamHolder(path), InputFile(inputStream, threadCount)
    {}
};

/// Reads every part of a file, and single-part files too. Throws as OpenEXR does.
class EXRMultiPartInputFile final : private EXRIStreamHolder, public Imf::MultiPartInputFile {
public:
    EXRMultiPartInputFile(const char* path, int threadCount)
        : EXRIStreamHolder(path), MultiPartInputFile(inputStream, threadCount)
    {}
};

/// Reads the tiles of a tiled file one by one, as `EXRInputFile` cannot.
class EXRTiledInputFile final : private EXRIStreamHolder, public Imf::TiledInputFile {
public:
    EXRTiledInputFile(const char* path, int threadCount)
        : EXRIStreamHolder(path), TiledInputFile(inputStream, threadCount)
    {}
};
