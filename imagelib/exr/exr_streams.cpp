/*
 * Lets OpenEXR read and write through the foundation's file streams, turning their error chains
 * into exceptions. Input goes through `source`, which is either the file itself or a buffer laid
 * over it; output goes through its buffer. Writes, seeks, flushes and an explicit close pass their
 * result through `remember`, so a failure that OpenEXR catches and drops still comes out of
 * `close`. Call `close` after OpenEXR's file object is gone, since that object may still write in
 * its destructor.
 */
#include "imagelib/exr/exr_streams.h"

#include "foundation/debug_print.h"

#include <IexBaseExc.h>

#include <string>

using TUtils::ErrorChain;
using TUtils::getErrorChainText;

namespace {

void throwOnFailure(const ErrorChain& error, const char* what)
{
    if (error)
        throw Iex::IoExc(std::string(what) + " (" + getErrorChainText(error).ptr() + ")");
}

} // namespace

EXRInputStream::EXRInputStream(const char* path, int bufferSize) : IStream(path ? path : "")
{
    throwOnFailure(file.OpenFile(path, PFileStream::kRead), "Failed to open EXR file");

    if (bufferSize >= 1) {
        buffered.attach(PBufferedStream::Mode::Reading, &file, bufferSize);
        // `source` now points into this object, so a copy or a move would leave it aimed at the
        // old object's buffer.
        source = &buffered;
    }
}

bool EXRInputStream::read(char buffer[], int count)
{
    throwOnFailure(source->ReadBuffer(buffer, count), "EXR file read failed");
    return !source->IsEOF();
}

std::uint64_t EXRInputStream::tellg()
{
    return static_cast<std::uint64_t>(source->Tell());
}

void EXRInputStream::seekg(std::uint64_t position)
{
    throwOnFailure(source->Seek(static_cast<std::int64_t>(position)),
                   "Seek input  EXR file failed");
}

EXROutputStream::EXROutputStream(const char* path, const char* shownName)
    : OStream(shownName ? shownName
              : path    ? path
                        : "")
{
    throwOnFailure(file.OpenFile(path, PFileStream::kWrite, PFileStream::kShareRead,
                                 PFileStream::kCreateAlways),
                   "Failed to create EXR file");
    buffered.attach(PBufferedStream::Mode::Writing, &file, kExrStreamBufferSize);
}

EXROutputStream::~EXROutputStream()
{
    if (file.getOpenCount() == 0)
        return;

    TUtils::debugPrint(
        "[EXROutputStream::~EXROutputStream] closing buffered stream without error checking");
    // An exception must not leave a destructor, so the error is printed here instead of going
    // through `throwOnFailure`.
    if (const auto error = buffered.Close()) {
        TUtils::debugPrint("[EXROutputStream::~EXROutputStream] error closing buffered stream: %s",
                           getErrorChainText(error).ptr());
    }
}

void EXROutputStream::write(const char buffer[], int count)
{
    throwOnFailure(remember(buffered.WriteBuffer(buffer, count)), "Write to EXR file failed");
}

std::uint64_t EXROutputStream::tellp()
{
    return static_cast<std::uint64_t>(buffered.Tell());
}

void EXROutputStream::seekp(std::uint64_t position)
{
    throwOnFailure(remember(buffered.Seek(static_cast<std::int64_t>(position))),
                   "Seek output EXR file failed");
}

ErrorChain EXROutputStream::flush()
{
    return remember(buffered.Flush());
}

ErrorChain EXROutputStream::close()
{
    if (file.getOpenCount() != 0)
        remember(buffered.Close()).ignore();
    return firstFailure;
}

ErrorChain EXROutputStream::remember(ErrorChain error)
{
    // Later failures do not replace the first: if a write fails and then a seek, `close` reports
    // the write. The caller still gets its own error back.
    if (error && !firstFailure)
        firstFailure = error;
    return error;
}
