/*
 * Turns one tag of a raw image file into calls on a visitor. parse checks the header, asks the
 * visitor whether it wants the tag, and sets `available` to the payload bytes that the file can
 * really supply; decode then picks the routine for the type. Lengths taken from the file are
 * checked against that budget before memory is reserved for them. A visitor's refusal becomes an
 * error with a code of its own. The stream must stand at the payload on entry, and nothing here
 * moves it on to the next tag. Channel lists are the one thing kept between tags, until their long
 * names arrive.
 */
#include "imagefiles/raw/tag_decoder.h"

#include "foundation/streams/buf_stream.h"
#include "imagefiles/renderer_info.h"
#include "imagefiles/stream_io.h"

#include <algorithm>

using TUtils::CharString;
using TUtils::ChunkedBuffer;
using TUtils::ErrorChain;

namespace {

constexpr char kWhere[] = "RIFile::ParseTag";

/// A tag whose payload goes to the visitor as a stream.
struct StreamTag {
    RITag type;
    // A pointer to a member function, which lets decodeStream serve all these kinds with one body.
    bool (RIFileCallback::*deliver)(PStream&);
    int readCode; ///< A refusal has the next lower code.
    const char* readFailed;
    const char* refused;
};

// Searched only for types that decode's switch does not name and that are not channel data. A
// further stream tag needs just a row here. The codes come in pairs: a stamp that cannot be read
// gives -22, and one that the visitor refuses gives -23.
constexpr StreamTag kStreamTags[] = {
    {RITag::kStamp, &RIFileCallback::setStampData, -22, "Could not read stamp",
     "setStampData() failed"},
    {RITag::kOverlayTexts, &RIFileCallback::setOverlayTextData, -22, "Reading overlay text failed",
     "setOverlayTextData() failed"},
    {RITag::kTovanSettings, &RIFileCallback::setTovanSettings, -22, "Reading Tovan settings failed",
     "setTovanSettings() failed"},
    {RITag::kColorCorrections, &RIFileCallback::setColorCorrections, -24,
     "Reading color corrections failed", "setColorCorrections() failed"},
    {RITag::kTovanRTSettings, &RIFileCallback::setTovanRTSettings, -22,
     "Reading Tovan RT settings failed", "setTovanRTSettings() failed"},
    {RITag::kResumingData, &RIFileCallback::setResumingData, -24, "Reading resuming data failed",
     "setResumingData() failed"},
    {RITag::kColorCorrectionsKELM2, &RIFileCallback::setColorCorrectionsKELM2, -24,
     "Reading KELM2 color corrections failed", "setColorCorrectionsKELM2() failed"},
};

ErrorChain failure(int code, const char* message, ErrorChain cause = {})
{
    // The message goes through "%s" so that a percent sign in it is not taken as a format. Without
    // a cause, the error consists of this code and message alone.
    return TUtils::wrapError(std::move(cause), kWhere, code, "%s", message);
}

/// Turns a visitor's answer into a result.
ErrorChain accepted(bool answer, int code, const char* message)
{
    // An empty ErrorChain is success and tests false, hence the `if (auto error = ...)` pattern
    // throughout.
    return answer ? ErrorChain() : failure(code, message);
}

ErrorChain announceCount(RIFileCallback& visitor, int count)
{
    return accepted(visitor.setNumChannels(count), -10, "setNumChannels() failed");
}

// The name is passed separately from the entry because a long name from a later tag may stand in
// for the one in the entry.
ErrorChain announceChannel(RIFileCallback& visitor, const RIChannelInfo& entry, const char* name)
{
    return accepted(visitor.setChannel(entry.index, entry.dataType, entry.alias, name, entry.flags),
                    -11, "setChannel() failed");
}

/// Whether a tag is too short for the record of `needed` bytes that it holds. The tag's own size
/// says so, so the tags behind it are unharmed and the visitor is warned of the skip.
bool skipsShortTag(const RITagHeader& tag, std::int64_t needed, const char* record,
                   RIFileCallback& visitor)
{
    // A payload longer than the record passes; what lies behind the record is up to the caller.
    if (tag.payloadSize() >= needed)
        return false;

    visitor.addWarning(
        TUtils::formatString(
            "The %s tag (%d) holds %lld bytes where %lld are needed, so it is skipped.", record,
            static_cast<int>(tag.type), static_cast<long long>(tag.payloadSize()),
            static_cast<long long>(needed))
            .ptr());
    return true;
}

/// Takes a text of at most `limit` characters and the byte behind it off the front of `bytes`.
std::string_view takeText(std::string_view& bytes, std::size_t limit = std::string_view::npos)
{
    // Without a zero byte, find returns npos and substr stops at the end of the view. The result
    // points into the caller's memory and is not a copy.
    const std::string_view text = bytes.substr(0, std::min(bytes.find('\0'), limit));
    // From "ab", zero, "cd" this removes three bytes and leaves "cd". Taking "cd" next would
    // remove three of two bytes, so the count is capped; remove_prefix must not go past the end.
    bytes.remove_prefix(std::min(text.size() + 1, bytes.size()));
    return text;
}

} // namespace

ErrorChain RITagDecoder::parse(RITagHeader tag, RIFileCallback& visitor)
{
    // The size counts the header too, since RITagCursor adds it to a tag's start to find the next
    // one. A smaller value leaves no valid payload.
    if (tag.size < RITagHeader::kSize)
        return failure(-10, "Tag size too small");
    // A tag dropped here counts as success, and parseTag is not asked about it.
    if (!tag.selectColorCopy(visitor))
        return {};

    const RIFileCallback::TagAction action = visitor.parseTag(tag);
    // A stop travels as an error, so a caller whose visitor asks for one has to expect code -9. A
    // skip is plain success.
    if (action == RIFileCallback::TagAction::kStop)
        return failure(-9, "parseTag() requested stop processing");
    if (action == RIFileCallback::TagAction::kSkip)
        return {};

    // The smaller of what the tag claims and what the stream still holds. A tag claiming 1000
    // bytes with 200 left in the file gets 200, and a later read of 300 is refused before it
    // starts.
    available = std::min<std::int64_t>(tag.payloadSize(), bytesLeft(stream));
    return decode(tag, visitor);
}

ErrorChain RITagDecoder::decode(const RITagHeader& tag, RIFileCallback& visitor)
{
    switch (tag.type) {
    case RITag::kResolution: {
        // The field carries the bits of a float, so it is reinterpreted and not converted:
        // 0x3F800000 means 1.0. All bits zero stands for an absent aspect and also gives 1.0.
        const float aspect = tag.p[2] == 0 ? 1.0f : std::bit_cast<float>(tag.p[2]);
        return accepted(visitor.setResolution(tag.p[0], tag.p[1], aspect), -12,
                        "setResolution() failed");
    }
    case RITag::kFrameNumber:
        return accepted(visitor.setFrameNumber(tag.p[0]), -27, "setFrameNumber() failed");
    case RITag::kChannelList:
        return decodeChannelList(tag, visitor);
    case RITag::kLongChannelNames:
        return decodeLongNames(tag, visitor);
    case RITag::kCamera:
        return decodeCamera(tag, visitor);
    case RITag::kRenderRegion:
        return decodeRenderRegion(tag, visitor);
    case RITag::kPreview:
        return decodePreview(tag, visitor);
    case RITag::kSceneInfo:
        return decodeSceneInfo(tag, visitor);
    case RITag::kNote:
        return decodeNote(tag, visitor);
    case RITag::kStampText:
        return decodeStampText(tag, visitor);
    case RITag::kTovanInfo:
        return decodeTovanInfo(tag, visitor);
    case RITag::kExtraAttributes:
        return decodeExtraAttributes(tag, visitor);
    default:
        // Types without a case of their own end up here. Those that are neither channel data nor
        // in kStreamTags are passed over without an error.
        return tag.isChannelData() ? decodeChannelData(tag, visitor) : decodeStream(tag, visitor);
    }
}

ErrorChain RITagDecoder::require(std::int64_t count) const
{
    // Only checks and takes nothing off the budget. Negative counts, which a damaged field can
    // hold, are refused as well.
    if (count >= 0 && count <= available)
        return {};
    return TUtils::makeError(kWhere, -1, "Expected %lld bytes, got %lld",
                             static_cast<long long>(count), static_cast<long long>(available));
}

ErrorChain RITagDecoder::read(void* destination, std::int64_t count)
{
    if (auto error = require(count))
        return error;

    // Successive reads of one tag share the budget: with 10 bytes available, reading a one-byte
    // length leaves 9 for the name.
    available -= count;
    return readBytes(stream, destination, count);
}

ErrorChain RITagDecoder::readText(std::int64_t length, CharString& text)
{
    // Checked here as well as in read, so that a false length fails before memory is reserved for
    // it.
    if (auto error = require(length))
        return error;

    char* const characters = reserveString(text, static_cast<std::size_t>(length), false);
    return characters ? read(characters, length) : failure(-1, "Out of memory");
}

ErrorChain RITagDecoder::decodeChannelList(const RITagHeader& tag, RIFileCallback& visitor)
{
    constexpr std::int64_t kEntrySize = sizeof(RIChannelInfo);
    const int count = tag.p[0];
    const bool longNamesFollow = tag.p[2] != 0;

    // Entries of another size cannot be laid over RIChannelInfo, so such a list is passed over as
    // success and announces no channels.
    if (tag.p[1] != kEntrySize)
        return {};
    // kEntrySize has 64 bits, so the product cannot overflow for any int count. This compares with
    // the size the tag claims; the require below compares with what the file holds.
    if (count < 0 || count * kEntrySize > tag.payloadSize())
        return failure(-10, "Tag size too small");

    // Drops a list still waiting for its names, so that a later name tag cannot be matched with
    // outdated entries.
    keptChannels.freeData();
    TUtils::Table<RIChannelInfo> entries;
    auto cause = require(count * kEntrySize);
    if (!cause)
        cause = entries.reserve(count, true) ? read(entries.data(), count * kEntrySize)
                                             : failure(-1, "Out of memory");
    if (cause)
        return failure(-11, "Reading channel info failed", std::move(cause));

    // The visitor hears nothing yet. decodeLongNames announces these channels once the names are
    // known.
    if (longNamesFollow) {
        keptChannels = std::move(entries);
        return {};
    }

    if (auto error = announceCount(visitor, count))
        return error;
    for (RIChannelInfo& entry : entries) {
        // The name is a fixed field straight from the file and may lack its terminator.
        // Overwriting the last byte guarantees one, at the cost of a character if the field was
        // full.
        entry.name.back() = '\0';
        if (auto error = announceChannel(visitor, entry, entry.name.data()))
            return error;
    }
    return {};
}

ErrorChain RITagDecoder::decodeLongNames(const RITagHeader& tag, RIFileCallback& visitor)
{
    // Takes the list over, so it is released on return even if a name below turns out to be
    // damaged.
    const TUtils::Table<RIChannelInfo> entries = std::move(keptChannels);
    // Names without a waiting list have nothing to belong to and are ignored.
    if (entries.empty())
        return {};
    if (auto error = announceCount(visitor, entries.count()))
        return error;

    // Counts down the tag's claimed size, while `available` guards against the end of the file.
    // The payload holds, in the order of the entries, a length byte and then that many characters.
    std::int64_t remaining = tag.payloadSize();
    for (const RIChannelInfo& entry : entries) {
        std::uint8_t length = 0;
        if (remaining == 0)
            return failure(-10, "Tag size too small (no long channel name lenght)");
        if (auto error = read(&length, 1))
            return failure(-10, "Reading channel name length failed", std::move(error));
        // `remaining` still includes the length byte, so the name may take at most one byte less.
        // With 5 left, a length of 4 fits exactly and a length of 5 is refused.
        if (length >= remaining)
            return failure(-10, "Tag size too small (no long channel name)");

        // A length byte reaches 255 at most, so a zero always remains behind the name. The array
        // has to be cleared anew for each channel, or the tail of a longer name would show
        // through.
        std::array<char, 256> name{};
        if (auto error = read(name.data(), length))
            return failure(-10, "Reading channel name failed", std::move(error));
        if (auto error = announceChannel(visitor, entry, name.data()))
            return error;
        remaining -= 1 + length;
    }
    return {};
}

ErrorChain RITagDecoder::decodeChannelData(const RITagHeader& tag, RIFileCallback& visitor)
{
    const RIChannelBlock shape = tag.block();
    ChunkedBuffer block;
    // The file header decides this for all its channel blocks. Errors from inflateBlock already
    // carry codes -13 to -15 and pass unchanged, while those from readBlock are wrapped as -16.
    if (header.isCompressed()) {
        if (auto error = inflateBlock(tag, block))
            return error;
    } else if (auto error = readBlock(shape.width, shape.height, tag.elementSize(), block)) {
        return failure(-16, "Error reading channel data", std::move(error));
    }

    return accepted(visitor.setImageData(block, shape.width * shape.height, shape.channelIndex,
                                         shape.x, shape.y, shape.width, shape.height, shape.flags,
                                         shape.extra),
                    -17, "setImageData() failed");
}

ErrorChain RITagDecoder::inflateBlock(const RITagHeader& tag, ChunkedBuffer& block)
{
    // The whole compressed payload has to be in the file before the inflater loads it.
    auto cause = require(tag.payloadSize());
    if (!cause)
        cause = inflater.load(stream, tag);
    if (cause)
        return failure(-13, "Reading compressed size failed.", std::move(cause));

    const RIBlockInflater::Result result = inflater.inflateInto(block);
    if (result.zlibCode != 0)
        return TUtils::makeError(kWhere, -14, "uncompress() failed (%i).", result.zlibCode);
    // zlib can succeed and still deliver too few bytes for the block, which is reported apart from
    // a zlib failure.
    if (!result.filledBlock)
        return inflater.describeShortBlock(result, kWhere, -15);
    return {};
}

ErrorChain RITagDecoder::readBlock(int width, int height, int elementSize, ChunkedBuffer& block)
{
    // Widened before multiplying: 65536 x 65536 is 4294967296, which does not fit in 32 bits. Both
    // callers read nothing after the block, so `available` is not reduced here.
    const std::int64_t count = std::int64_t{width} * height;
    // Rounds down, so a partial element at the end does not count: 10 bytes hold three elements of
    // 3 bytes.
    const std::int64_t inFile = available / elementSize;
    if (width >= 0 && height >= 0 && count > inFile)
        return TUtils::makeError(kWhere, -1, "Expected %lld elements, got %lld",
                                 static_cast<long long>(count), static_cast<long long>(inFile));
    // The signs need a test of their own, because -2 x -3 gives a plausible 6 elements.
    if (width < 0 || height < 0)
        return TUtils::makeError(kWhere, -1,
                                 "A block of %i x %i elements, refused: its size is negative.",
                                 width, height);
    if (!prepareBlock(block, width, height, elementSize, available))
        return TUtils::makeError(kWhere, -1,
                                 "A block of %i x %i elements of %i bytes, refused for its size.",
                                 width, height, elementSize);

    std::int64_t elementsRead = 0;
    return block.read(stream, 0, count, elementsRead);
}

ErrorChain RITagDecoder::decodeCamera(const RITagHeader& tag, RIFileCallback& visitor)
{
    RICameraInfo camera;
    // The two kinds of shortage differ: a tag that declares too few bytes is skipped with a
    // warning, while one that the file cuts short fails in the read below.
    if (skipsShortTag(tag, sizeof camera, "camera", visitor))
        return {};
    // Read straight over the struct, so its layout in memory has to match the record in the file.
    if (read(&camera, sizeof camera))
        return failure(-1, "Error reading camera information");
    return accepted(visitor.setCameraInfo(camera), -18, "setCameraInfo() failed.");
}

ErrorChain RITagDecoder::decodeRenderRegion(const RITagHeader& tag, RIFileCallback& visitor)
{
    RIRenderRegion region;
    if (skipsShortTag(tag, sizeof region, "render region", visitor))
        return {};
    if (read(&region, sizeof region))
        return failure(-1, "Error reading render region");
    return accepted(visitor.setRenderRegion(region), -19, "setRenderRegion() failed");
}

ErrorChain RITagDecoder::decodePreview(const RITagHeader& tag, RIFileCallback& visitor)
{
    const int width = tag.p[0];
    const int height = tag.p[1];

    ChunkedBuffer block;
    // Goes directly to readBlock with 3 bytes per element, even in a file whose header marks
    // channel data as compressed.
    if (auto error = readBlock(width, height, 3, block))
        return failure(-20, "Error reading preview data", std::move(error));
    return accepted(visitor.setPreview(block, width * height, width, height), -21,
                    "setPreview() failed");
}

ErrorChain RITagDecoder::decodeSceneInfo(const RITagHeader& tag, RIFileCallback& visitor)
{
    RISceneInfo record;
    // The flags sit in the tag header; the payload holds the render time followed by the name.
    record.flags = tag.p[0];
    if (skipsShortTag(tag, sizeof record.renderTime, "scene information", visitor))
        return {};
    if (auto error = read(&record.renderTime, sizeof record.renderTime))
        return failure(-1, "Reading render time failed", std::move(error));
    // The name takes all that the render time leaves. The check for a short tag above keeps this
    // length from going negative, and zero gives an empty name.
    if (auto error =
            readText(tag.payloadSize() - std::int64_t{sizeof record.renderTime}, record.name))
        return failure(-1, "Reading scene name failed", std::move(error));

    if (record.name.empty())
        record.name.clear();
    return accepted(visitor.setSceneInfo(record), -1, "setSceneInfo() failed");
}

ErrorChain RITagDecoder::decodeNote(const RITagHeader& tag, RIFileCallback& visitor)
{
    // The null call is a question: true means the visitor wants to read the note, false that it
    // wants to replace it. The answer to the second call, with the text, is not used.
    if (visitor.setNote(nullptr)) {
        CharString text;
        if (auto error = readText(tag.payloadSize(), text))
            return failure(-1, "Reading note failed", std::move(error));
        visitor.setNote(text.ptr());
        return {};
    }

    // The replacement is a field of fixed size. In a smaller payload it would overwrite the start
    // of the next tag, or run past the end of the file.
    if (require(kRINoteSize))
        return failure(-10, "Tag size too small");
    const TUtils::TextRef replacement = visitor.getReplacementNote();
    // Writes at the current position, which is still the start of the payload because this branch
    // has read nothing. The stream must therefore be open for writing.
    if (auto error = stream.WriteValue(makeNoteField(replacement.view())))
        return failure(-1, "Error writing note.", std::move(error));
    return {};
}

ErrorChain RITagDecoder::decodeStampText(const RITagHeader& tag, RIFileCallback& visitor)
{
    CharString text;
    if (auto error = readText(tag.payloadSize(), text))
        return failure(-1, "Reading stamp text failed", std::move(error));
    visitor.setStampText(text.ptr());
    return {};
}

ErrorChain RITagDecoder::decodeTovanInfo(const RITagHeader& tag, RIFileCallback& visitor)
{
    CharString payload;
    if (readText(tag.payloadSize(), payload))
        return failure(-1, "Error reading Tovan Info");

    TUtils::StringMap record = initRendererInfoTable();
    // The length is given explicitly because the payload contains zero bytes, where a view built
    // from the pointer alone would end. Keys and values alternate, each ended by a zero.
    for (std::string_view pairs(payload.ptr(), tag.payloadSize()); !pairs.empty();) {
        // Taken in a statement of its own, since the order in which call arguments are evaluated
        // is not fixed and the key must come off before its value.
        const std::string_view key = takeText(pairs, kRIMaxInfoKeyLength);
        // A key that ends the payload has no value and is dropped: "a", zero, "1", zero, "b"
        // yields only a = 1.
        if (!pairs.empty())
            record.insert(CharString(key), CharString(takeText(pairs)));
    }
    return accepted(visitor.setTovanInfo(record), -26, "setTovanInfo() failed");
}

ErrorChain RITagDecoder::decodeExtraAttributes(const RITagHeader& tag, RIFileCallback& visitor)
{
    if (tag.payloadSize() == 0)
        return {};

    CharString text;
    // The inner code is passed on as the outer one. `error` is copied and not moved, because a
    // move could empty it before error.code() is evaluated.
    if (auto error = readText(tag.payloadSize(), text))
        return failure(error.code(), "Reading EXR extra attributes failed", error);
    return accepted(visitor.setEXRExtraAttr(text), 0, "setEXRExtraAttr() failed");
}

/// Skips a tag of any other type.
ErrorChain RITagDecoder::decodeStream(const RITagHeader& tag, RIFileCallback& visitor)
{
    const StreamTag* kind = std::ranges::find(kStreamTags, tag.type, &StreamTag::type);
    if (kind == std::end(kStreamTags))
        return {};

    // The length comes from the header field and not from the tag's size, so require has to reject
    // negative or excessive values before the buffer is allocated.
    const int count = tag.p[0];
    PBufStream bytes;
    auto cause = require(count);
    if (!cause)
        cause = bytes.allocate(count);
    if (!cause)
        cause = read(bytes.getBuffer(), count);
    if (cause)
        return failure(kind->readCode, kind->readFailed, std::move(cause));

    // The parentheses around the member access are needed because a call binds more tightly than
    // `.*`.
    return accepted((visitor.*kind->deliver)(bytes), kind->readCode - 1, kind->refused);
}
