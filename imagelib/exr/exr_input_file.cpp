#include "imagelib/exr/exr_input_file.h"

#include "imagelib/decoding/loader_support.h"
#include "platform/file.h"

#include <IexBaseExc.h>
#include <ImfHeader.h>
#include <ImfVersion.h>

namespace {

/// Beyond what any of the format's compressions reaches.
constexpr double kMostPixelsPerByte = 65536;

/// Of the first part; 0 when the header is damaged, which the input file goes on to report.
double readClaimedPixelCount(Imf::IStream& stream)
{
    try {
        char magic[4];
        int version = 0;
        stream.read(magic, sizeof magic);
        stream.read(reinterpret_cast<char*>(&version), sizeof version);
        if (!Imf::isImfMagic(magic))
            return 0;

        Imf::Header header;
        header.readFrom(stream, version);
        const auto [first, last] = header.dataWindow();
        return (double(last.x) - first.x + 1) * (double(last.y) - first.y + 1);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

EXRIStreamHolder::EXRIStreamHolder(const char* path) : inputStream(path, kExrStreamBufferSize)
{
    const double pixelCount = readClaimedPixelCount(inputStream);
    const auto fileSize = static_cast<double>(platform::fileSize(path));
    if (pixelCount > kLargePixelCount && pixelCount > fileSize * kMostPixelsPerByte)
        throw Iex::InputExc("The file is too short for its data window.");

    inputStream.seekg(0);
}
