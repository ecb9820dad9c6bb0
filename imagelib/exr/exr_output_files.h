// OpenEXR's output files, created on a stream of ours.
#pragma once

#include "imagelib/exr/exr_streams.h"

#include <ImfMultiPartOutputFile.h>
#include <ImfTiledOutputFile.h>

#include <memory>

/// A base class, so that the stream is made before the file that uses it and goes after it.
class EXROStreamHolder {
public:
    virtual ~EXROStreamHolder() = default;

    /// Keep it while destroying the file, then `close` it to learn whether everything was written.
    std::shared_ptr<EXROutputStream> getStream() const { return outputStream; }

protected:
    explicit EXROStreamHolder(const char* path, const char* shownName = nullptr)
        : outputStream(std::make_shared<EXROutputStream>(path, shownName))
    {}

    std::shared_ptr<EXROutputStream> outputStream;
};

/// Throws as OpenEXR does.
class EXRMultiPartOutputFile final : public EXROStreamHolder, public Imf::MultiPartOutputFile {
public:
    EXRMultiPartOutputFile(const char* path, const Imf::Header* headers, int partCount,
                           bool overrideSharedAttributes, int threadCount)
        : EXROStreamHolder(path),
          MultiPartOutputFile(*outputStream, headers, partCount, overrideSharedAttributes,
                              threadCount)
    {}
};

/// Throws as OpenEXR does, naming the file `shownName` when it is given.
class EXRTiledOutputFile final : public EXROStreamHolder, public Imf::TiledOutputFile {
public:
    EXRTiledOutputFile(const char* path, const Imf::Header& header, int threadCount,
                       const char* shownName = nullptr)
        : EXROStreamHolder(path, shownName), TiledOutputFile(*outputStream, header, threadCount)
    {}
};
