#include "foundation/json/json_io.h"

#include "foundation/json/json.h"
#include "foundation/streams/buf_stream.h"
#include "foundation/text/encoding.h"
#include "foundation/vocabulary.h"

#include <algorithm>
#include <new>
#include <string>

namespace kelm {
namespace {

constexpr const char* kReadingFrame = "kelm::getJSONFromStream";

ErrorChain brokenStream()
{
    return makeError(kReadingFrame, kJsonError, "JSON data incomplete. Broken stream.");
}

/// `length` is untrusted, so the text grows only as its bytes arrive.
ErrorChain readText(PStream& stream, int length, CharString& text)
{
    constexpr int kPieceSize = 64 * 1024;

    std::string arrived;
    for (int done = 0; done < length;) {
        const int piece = std::min(length - done, kPieceSize);
        arrived.resize(done + piece);

        int read = 0;
        if (auto error = stream.Read(&arrived[done], piece, read))
            return error;
        if (read <= 0)
            return brokenStream();
        done += read;
    }

    text = length > 0 ? CharString(arrived) : CharString();
    return {};
}

} // namespace

ErrorChain writeJSONToStream(int version, const CharString& text, PStream& stream)
{
    const auto length = static_cast<std::int32_t>(text.length());

    if (auto error = stream.WriteValue<std::int32_t>(version))
        return error;
    if (auto error = stream.WriteValue(length))
        return error;
    return stream.WriteBuffer(text.ptr(), length);
}

ErrorChain getJSONFromStream(int& version, int expectedVersion, bool checkVersion, CharString& text,
                             PStream& stream)
{
    if (auto error = stream.ReadValue<std::int32_t>(version))
        return error;
    if (checkVersion && version != expectedVersion)
        return makeError(kReadingFrame, kJsonError, "Version mismatch.");

    std::int32_t length = 0;
    if (auto error = stream.ReadValue(length))
        return error;
    if (length < 0)
        return brokenStream();

    try {
        return readText(stream, length, text);
    } catch (const std::bad_alloc&) {
        return makeError(kReadingFrame, kJsonError, "Could not allocate %i bytes", length);
    }
}

void decodeBase64ValueToStream(const JsonValue& value, PStream& stream)
{
    stream.Seek(0).ignore();
    if (!value.IsString())
        return;

    const auto length = static_cast<int>(value.GetStringLength());
    const int size = TUtils::base64DecodedSize(length);
    PBufStream bytes;
    if (bytes.allocate(size) || size == 0)
        return;

    if (TUtils::base64Decode(value.GetString(), length, bytes.getBuffer(), size) >= 0)
        stream.WriteBuffer(bytes.getBuffer(), size).ignore();
}

} // namespace kelm
