// The writers of every tag of a raw image file but the pixels.
#include "imagefiles/raw/ri_file.h"

#include "foundation/streams/stream_copy.h"
#include "image/region_rect.h"
#include "imagefiles/file_channels.h"
#include "imagefiles/stream_io.h"

#include <algorithm>
#include <limits>
#include <string>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::RegionChannelCallback;
using TUtils::TextRef;
using TUtils::wrapError;

// The texts with which writeTag reports its failures. Callers fill it by position, so the order of
// the fields matters; headerFailed may be left out.
struct RIFile::TagMessages {
    const char* where;
    const char* noData;
    const char* payloadFailed;
    const char* headerFailed = "Error writing tag header.";
};

namespace {

constexpr char kWriteTagHeader[] = "RIFile::WriteTagHeader";
constexpr char kWTChannelInfo[] = "RIFile::WTChannelInfo";

// The longest name whose length fits the single byte that writeLongNames puts before it.
constexpr std::size_t kMaxLongNameLength = 255;

ErrorChain noStream(const char* where)
{
    return makeError(where, -1, "No file stream");
}

/// Passes success through.
ErrorChain explain(ErrorChain cause, const char* where, const char* message)
{
    return cause ? wrapError(std::move(cause), where, -1, "%s", message) : ErrorChain();
}

// The stored size includes the header itself, so the largest payload is 4294967295 bytes less
// RITagHeader::kSize. A negative payload size is refused too, which WTPreview relies on.
ErrorChain makeTagHeader(RITag type, std::int64_t payloadSize,
                         const RITagHeader::Parameters& parameters, RITagHeader& tag)
{
    const std::int64_t size = payloadSize + RITagHeader::kSize;
    if (payloadSize < 0 || size > std::numeric_limits<std::uint32_t>::max())
        return makeError(kWriteTagHeader, -1, "A tag cannot hold %lld bytes",
                         static_cast<long long>(payloadSize));

    tag = {type, static_cast<std::uint32_t>(size), parameters};
    return {};
}

// Copies the text because a string_view need not end in a null byte. The terminator is written as
// well, so callers must count it in the tag size.
ErrorChain writeTerminated(PStream& stream, std::string_view text)
{
    const std::string terminated(text);
    return writeBytes(stream, terminated.c_str(), std::ssize(terminated) + 1);
}

// A null entry counts as not listed, so loops that ask here first may dereference the channel
// afterwards.
bool isListed(const RegionChannelCallback* channel)
{
    return channel && isListedInFile(channel->flags());
}

int countListed(const TUtils::ChannelList& channels)
{
    return static_cast<int>(std::ranges::count_if(channels, isListed));
}

std::string_view longName(const RegionChannelCallback& channel)
{
    return TextRef(channel.name()).view().substr(0, kMaxLongNameLength);
}

// WTTovanInfo uses this both to measure and to write a key, so cutting a long one cannot make the
// two differ.
std::string_view storedKey(const TUtils::CharString& key)
{
    return key.view().substr(0, kRIMaxInfoKeyLength);
}

} // namespace

// The offset is taken before the write, so the index points at the header and not at the payload.
// The entry is added only once the header is written. The caller must follow with exactly
// payloadSize bytes.
ErrorChain RIFile::TagSink::writeHeader(RITag type, std::int64_t payloadSize,
                                        const RITagHeader::Parameters& parameters) const
{
    RIInfoTag entry{.header = {}, .offset = stream.Tell()};
    if (auto error = makeTagHeader(type, payloadSize, parameters, entry.header))
        return error;
    if (auto error = stream.WriteValue(entry.header))
        return explain(std::move(error), kWriteTagHeader, "Error writing to stream.");
    if (!index.append(entry))
        return makeError(kWriteTagHeader, -1, "Out of memory");
    return {};
}

ErrorChain RIFile::WriteTagHeader(RITag type, std::int64_t payloadSize,
                                  const RITagHeader::Parameters& parameters)
{
    if (!stream)
        return noStream(kWriteTagHeader);
    return TagSink{*stream, infoTags}.writeHeader(type, payloadSize, parameters);
}

// For tags that stay out of infoTags, with the same size limits as indexed ones. Success also
// tells the caller that stream is not null, so the payload can be written without another test.
ErrorChain RIFile::writeUnindexedHeader(const char* where, RITag type, std::int64_t payloadSize,
                                        std::int32_t firstParameter)
{
    if (!stream)
        return noStream(where);

    RITagHeader tag;
    auto error = makeTagHeader(type, payloadSize, {firstParameter}, tag);
    if (!error)
        error = stream->WriteValue(tag);
    return explain(std::move(error), where, "Error writing tag header.");
}

// The common path for a payload that lies in one piece of memory. Null is refused before the
// header goes out, even with a size of 0, so it leaves the file unchanged.
ErrorChain RIFile::writeTag(const TagMessages& messages, RITag type, const void* payload,
                            std::int64_t size, const RITagHeader::Parameters& parameters)
{
    if (!stream)
        return noStream(messages.where);
    if (!payload)
        return makeError(messages.where, -1, "%s", messages.noData);

    if (auto error = WriteTagHeader(type, size, parameters))
        return explain(std::move(error), messages.where, messages.headerFailed);
    return explain(writeBytes(*stream, payload, size), messages.where, messages.payloadFailed);
}

// Puts header back to its defaults. The channel writers ask the same header whether to compress,
// so a setting made before this call is lost.
ErrorChain RIFile::WriteHeader(int /*bitDepth*/)
{
    constexpr const char* where = "RIFile::WriteHeader";
    if (!stream)
        return noStream(where);

    header = {};
    return explain(stream->WriteValue(header), where, "Error writing to stream.");
}

// The aspect is stored as the bits of the float: 1.0 becomes 1065353216. A reader must cast the
// bits back, not convert the number.
ErrorChain RIFile::WTResolution(int width, int height, float pixelAspect)
{
    return WriteTagHeader(RITag::kResolution, 0,
                          {width, height, std::bit_cast<std::int32_t>(pixelAspect)});
}

ErrorChain RIFile::WTTileInfo(int tileWidth, int tileHeight, int variableSize)
{
    return WriteTagHeader(RITag::kTileInfo, 0, {tileWidth, tileHeight, variableSize});
}

ErrorChain RIFile::WTFrameNumber(int frame)
{
    return WriteTagHeader(RITag::kFrameNumber, 0, {frame});
}

ErrorChain RIFile::WTChannelInfo(const TUtils::TNRegionData* region)
{
    if (!region)
        return makeError(kWTChannelInfo, -1, "No region data.");
    // The temporary list lives until the end of the full expression, so the pointer stays valid
    // during the call.
    return WTChannelInfo(RegionChannelList(*region).get());
}

// Writes the entries first and then the long names, which the header of the entries announces.
// Both passes filter with isListed, so names and entries correspond by order.
ErrorChain RIFile::WTChannelInfo(const TUtils::ChannelList* channels)
{
    if (!stream)
        return noStream(kWTChannelInfo);
    if (!channels)
        return makeError(kWTChannelInfo, -1, "No channel list.");

    if (auto error = writeChannelEntries(*channels))
        return error;
    return writeLongNames(*channels);
}

ErrorChain RIFile::writeChannelEntries(const TUtils::ChannelList& channels)
{
    constexpr int kEntrySize = sizeof(RIChannelInfo);
    constexpr int kLongNamesFollow = 1;

    const int count = countListed(channels);
    if (auto error = WriteTagHeader(RITag::kChannelList, std::int64_t{count} * kEntrySize,
                                    {count, kEntrySize, kLongNamesFollow}))
        return explain(std::move(error), kWTChannelInfo, "Error writing tag header.");

    // Counts listed channels only and so agrees with the index that listChannels gives the pixels;
    // position counts all of them and serves the error message.
    int index = 0;
    for (int position = 0; position < channels.count(); ++position) {
        const RegionChannelCallback* channel = channels[position];
        if (!isListed(channel))
            continue;

        RIChannelInfo entry{index++, channel->dataType(), channel->alias(), channel->flags()};
        // Cuts a name that is too long for the fixed field and leaves the last byte for the
        // terminator. The long names tag holds up to 255 characters.
        longName(*channel).copy(entry.name.data(), entry.name.size() - 1);
        if (auto error = stream->WriteValue(entry))
            return wrapError(std::move(error), kWTChannelInfo, -1, "Error writing channel %i",
                             position);
    }
    return {};
}

// The sizes are added up first because the header precedes the names. Each name is a length byte
// and its characters without a terminator: "RGB" and "Alpha" take 1 + 3 + 1 + 5 = 10 bytes.
ErrorChain RIFile::writeLongNames(const TUtils::ChannelList& channels)
{
    std::int64_t size = 0;
    for (const RegionChannelCallback* channel : channels) {
        if (isListed(channel))
            size += 1 + std::ssize(longName(*channel));
    }
    if (auto error = WriteTagHeader(RITag::kLongChannelNames, size, {countListed(channels)}))
        return explain(std::move(error), kWTChannelInfo, "Error writing long names tag header.");

    for (int position = 0; position < channels.count(); ++position) {
        if (!isListed(channels[position]))
            continue;

        const std::string_view name = longName(*channels[position]);
        if (auto error = stream->WriteValue(static_cast<std::uint8_t>(name.size())))
            return wrapError(std::move(error), kWTChannelInfo, -1,
                             "Error writing name length for channel %i", position);
        if (auto error = writeBytes(*stream, name.data(), std::ssize(name)))
            return wrapError(std::move(error), kWTChannelInfo, -1,
                             "Error writing long name for channel %i", position);
    }
    return {};
}

// The payload size is that of the struct, so changing RICameraInfo changes the file format. The
// same holds for RIRenderRegion below.
ErrorChain RIFile::WTCameraInfo(const RICameraInfo& camera)
{
    constexpr const char* where = "RIFile::WTCameraInfo";
    if (auto error = writeUnindexedHeader(where, RITag::kCamera, sizeof camera))
        return error;
    return explain(stream->WriteValue(camera), where, "Error writing camera information");
}

ErrorChain RIFile::WTRenderRegion(const RIRenderRegion& region)
{
    constexpr const char* where = "RIFile::WTRenderRegion";
    if (auto error = writeUnindexedHeader(where, RITag::kRenderRegion, sizeof region))
        return error;
    return explain(stream->WriteValue(region), where, "Error writing render region");
}

ErrorChain RIFile::WTSceneInfo(const RISceneInfo& sceneInfo)
{
    constexpr const char* where = "RIFile::WTSceneInfo";
    // Must match the two writes below: the render time, then the name with its terminator, so a
    // name of 4 characters adds 5 bytes. The flags travel in the header.
    const auto size =
        static_cast<std::int64_t>(sizeof sceneInfo.renderTime + sceneInfo.name.length() + 1);
    if (auto error = writeUnindexedHeader(where, RITag::kSceneInfo, size, sceneInfo.flags))
        return error;

    auto error = stream->WriteValue(sceneInfo.renderTime);
    if (!error)
        error = writeTerminated(*stream, sceneInfo.name);
    return explain(std::move(error), where, "Error writing scene info");
}

// Stores each key and value as two terminated strings: "gpu" with "on" takes 4 + 3 = 7 bytes. The
// map is walked once to measure and once to write, and both loops must skip null keys and cut long
// ones alike.
ErrorChain RIFile::WTTovanInfo(const TUtils::StringMap& rendererInfo)
{
    constexpr const char* where = "RIFile::WTTovanInfo";
    if (!stream)
        return noStream(where);

    std::int64_t size = 0;
    for (const auto& [key, value] : rendererInfo) {
        if (!key.isNull())
            size += std::ssize(storedKey(key)) + 1 + std::ssize(value.view()) + 1;
    }
    // A stored pair takes at least two terminators, so 0 means that there is nothing to store. No
    // tag is written then, and that is a success.
    if (size == 0)
        return {};
    if (auto error = writeUnindexedHeader(where, RITag::kTovanInfo, size))
        return error;

    for (const auto& [key, value] : rendererInfo) {
        if (key.isNull())
            continue;
        if (auto error = writeTerminated(*stream, storedKey(key)))
            return explain(std::move(error), where, "Error writing Tovan information name");
        if (auto error = writeTerminated(*stream, value))
            return explain(std::move(error), where, "Error writing Tovan information value");
    }
    return {};
}

ErrorChain RIFile::WTExtraAttributeList(const RIAttributeList& /*attributes*/)
{
    return {};
}

// Empty text succeeds without a tag. The text is stored without a terminator, so a reader finds
// its end only by the tag size.
ErrorChain RIFile::WTExtraAttributes(TextRef text)
{
    if (text.empty())
        return {};
    return writeTag({"RIFile::WTExtraAttributes", "", "Error writing EXR extra attributes",
                     "Error writing tag header"},
                    RITag::kExtraAttributes, text.ptr(), std::ssize(text.view()));
}

// Null is an error, but empty text is stored as a lone terminator. The added 1 makes writeTag read
// the byte behind the text, so the text must be null-terminated.
ErrorChain RIFile::WTStampText(TextRef text)
{
    return writeTag({"RIFile::WTStampText", "No stamp text", "Error writing stamp text."},
                    RITag::kStampText, text.ptrOrNull(), std::ssize(text.view()) + 1);
}

ErrorChain RIFile::WTNote(TextRef text)
{
    const RINoteField field = makeNoteField(text.view());
    // The field exists even for null text, so null has to be passed on explicitly or writeTag
    // would not report it.
    return writeTag({"RIFile::WTNote", "No note", "Error writing note."}, RITag::kNote,
                    text.isNull() ? nullptr : field.data(), std::ssize(field));
}

ErrorChain RIFile::WTPreview(const void* rgb, int width, int height)
{
    // A size that no tag can hold is refused with the header.
    const bool possible = TUtils::RegionRect(0, 0, width, height).isValid();
    // Three bytes for each pixel: 160 by 120 takes 57600. For an impossible size, -1 makes
    // makeTagHeader refuse the tag before anything is written.
    const std::int64_t size = possible ? std::int64_t{width} * height * 3 : -1;
    return writeTag({"RIFile::WTPreview", "No data buffer.", "Error writing preview buffer."},
                    RITag::kPreview, rgb, size, {width, height});
}

// The count is both the payload size and the first parameter. A negative one is refused by
// makeTagHeader. The writers below that take bytes and count work alike.
ErrorChain RIFile::WTStamp(const void* bytes, int count)
{
    return writeTag({"RIFile::WTStamp", "No stamp", "Error writing stamp buffer."}, RITag::kStamp,
                    bytes, count, {count});
}

ErrorChain RIFile::WTOverlayTexts(const void* bytes, int count)
{
    return writeTag(
        {"RIFile::WTOverlayTexts", "No overlay texts", "Error writing overlay texts buffer."},
        RITag::kOverlayTexts, bytes, count, {count});
}

ErrorChain RIFile::WTTovanSettings(const void* bytes, int count)
{
    return writeTag({"RIFile::WTTovanSettings", "No Tovan Settings buffer",
                     "Error writing Tovan Settings buffer."},
                    RITag::kTovanSettings, bytes, count, {count});
}

ErrorChain RIFile::WTTovanRTSettings(const void* bytes, int count)
{
    return writeTag({"RIFile::WTTovanRTSettings", "No Tovan Settings buffer",
                     "Error writing Tovan Settings buffer."},
                    RITag::kTovanRTSettings, bytes, count, {count});
}

ErrorChain RIFile::WTColorCorrections(const void* bytes, int count)
{
    return writeTag({"RIFile::WTColorCorrections", "No Color Corrections buffer",
                     "Error writing Color Corrections buffer"},
                    RITag::kColorCorrections, bytes, count, {count});
}

ErrorChain RIFile::WTColorCorrectionsKELM2(const void* bytes, int count)
{
    return writeTag({"RIFile::WTColorCorrectionsKELM2", "No KELM2 Color Corrections buffer",
                     "Error writing KELM2 Color Corrections buffer"},
                    RITag::kColorCorrectionsKELM2, bytes, count, {count});
}

ErrorChain RIFile::WTResumingData(PStream& data)
{
    constexpr const char* where = "RIFile::WTResumingData";
    constexpr int kResumingDataVersion = 1;

    if (!stream)
        return noStream(where);
    if (data.getOpenCount() == 0)
        return makeError(where, -1, "Resuming data stream not opened");

    const std::int64_t size = data.GetSize();
    // The size is also stored as a signed 32-bit parameter, so the limit is 2147483647, lower than
    // that of a tag header.
    if (size > std::numeric_limits<std::int32_t>::max())
        return makeError(where, -2, "Resuming data stream too large");

    // A torn tag would hide every region that is written after it.
    const std::int64_t start = stream->Tell();
    const int indexed = infoTags.count();
    // Undoes both halves of a tag. If the index had 12 entries, WriteTagHeader made it 13, and a
    // failed copy brings it back to 12; otherwise an entry would point at bytes that were cut off.
    // A failure of cutAt is dropped in favour of the cause.
    const auto takeBack = [&](ErrorChain cause, const char* message) {
        cutAt(start).ignore();
        infoTags.resize(indexed);
        return wrapError(std::move(cause), where, -1, "%s", message);
    };

    if (auto error = WriteTagHeader(RITag::kResumingData, size,
                                    {static_cast<std::int32_t>(size), kResumingDataVersion}))
        return takeBack(std::move(error), "Error writing tag header.");

    std::int64_t read = 0;
    std::int64_t written = 0;
    auto error = TUtils::copyStreamData(*stream, data, size, read, written);
    // A short copy is taken back even without an error, because the header already promises size
    // bytes.
    if (error || written != size)
        return takeBack(std::move(error), "Error writing resuming data buffer.");
    return {};
}
