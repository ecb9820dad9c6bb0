// Opening and closing a raw image file, walking it, and its index.
#include "imagefiles/raw/ri_file.h"

#include "foundation/streams/file_stream.h"
#include "foundation/streams/stream_copy.h"
#include "foundation/streams/zmem_stream.h"
#include "imagefiles/raw/tag_cursor.h"
#include "imagefiles/raw/tag_decoder.h"
#include "imagefiles/stream_io.h"

#include <array>
#include <set>
#include <vector>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::TextRef;
using TUtils::wrapError;

namespace {

constexpr char kReadInfoTags[] = "RIFile::ReadInfoTags";

constexpr int kOpenFlags = PFileStream::kOpenExisting | PFileStream::kSequentialScan;
// A signed 64-bit size makes `count * kEntrySize` a 64-bit product, so that even the largest `int`
// count read from a file cannot overflow, and a negative count stays negative.
constexpr std::int64_t kEntrySize = sizeof(RIInfoTag);

/// Reads the next tag's header for the index, provided that the whole tag is in the file.
ErrorChain scanTag(RITagCursor& cursor, RIInfoTag& entry)
{
    // Set before anything can fail, because `rebuildIndex` cuts the file at `entry.offset` when
    // this function reports damage.
    entry.offset = cursor.offset();
    if (auto error = cursor.seek())
        return wrapError(std::move(error), kReadInfoTags, RIFile::kErrorSeekingTag,
                         "Error seeking to next tag");
    if (auto error = cursor.read(entry.header))
        return wrapError(std::move(error), kReadInfoTags, RIFile::kErrorReadingTag,
                         "Error reading tag");
    // The size in a tag header counts the header itself, so a smaller value cannot be right. A
    // negative remainder means that the tag claims to end behind the end of the file: one of 500
    // bytes at byte 1000 of a 1200-byte file is 300 bytes short.
    if (entry.header.size < RITagHeader::kSize || cursor.remaining() < 0)
        return makeError(kReadInfoTags, RIFile::kErrorSeekingTag, "Error seeking to next tag");
    return {};
}

} // namespace

RIFile::RIFile() = default;
RIFile::~RIFile() = default;

// Every way of opening starts here. It writes no index, so a file being written has to go through
// `Close` first. The decoder must go with the stream, since it was built on that stream and the
// header read from it.
void RIFile::releaseStream()
{
    stream = nullptr;
    ownStream.reset();
    decoder.reset();
    infoTags.clear();
}

// Having a stream is not enough: `Create` and `open` take over a caller's stream without opening
// it, so the stream's own open count decides.
bool RIFile::isOpen() const
{
    return stream && stream->getOpenCount() != 0;
}

ErrorChain RIFile::Create(TextRef path, PStream* source)
{
    releaseStream();
    writing = true;
    stream = source;
    if (source)
        return {};

    ownStream = std::make_unique<PFileStream>();
    stream = ownStream.get();
    return ownStream->Create(path.ptr());
}

ErrorChain RIFile::open(TextRef path, PStream* source)
{
    releaseStream();
    writing = false;
    if (!source) {
        // Held locally until it has opened, so that a failure leaves the object without a stream.
        auto file = std::make_unique<PFileStream>();
        if (auto error =
                file->OpenFile(path.ptr(), PFileStream::kRead, PFileStream::kShareRead, kOpenFlags))
            return error;
        ownStream = std::move(file);
    }
    stream = source ? source : ownStream.get();
    return {};
}

ErrorChain RIFile::openForUpdate(TextRef path, PStream* source)
{
    releaseStream();
    writing = true;
    if (!source) {
        ownStream = std::make_unique<PFileStream>();
        ownStream->setFile(path.ptr(), PFileStream::kReadWrite, PFileStream::kShareRead,
                           kOpenFlags);
    }
    stream = source ? source : ownStream.get();

    // Unlike in `Create` and `open`, a caller's stream is opened here too, by the same call as the
    // object's own.
    auto error = stream->Open();
    if (error)
        releaseStream();
    return error;
}

// Without a stream this is an error, so a second call in a row fails. A stream that is attached
// but not open is just let go, with no index written.
ErrorChain RIFile::Close()
{
    ErrorChain result;
    if (!stream)
        result = makeError("RIFile::Close", -1, "No file stream.");
    else if (isOpen())
        result = closeAfter(writing ? writeIndex() : ErrorChain());

    stream = nullptr;
    infoTags.clear();
    return result;
}

ErrorChain RIFile::closeAfter(ErrorChain result)
{
    TUtils::copyErrorChain(result, stream->Close());
    return result;
}

// Writes the index tag at the end of the file, then enters its position in the file header. The
// header comes last, so it does not point to an index whose writing failed. With three tags
// listed, `count` is 3; `WriteTagHeader` adds a fourth entry for the index tag, but three are
// written, and the 3 in the first parameter is what `readIndex` gets back.
ErrorChain RIFile::writeIndex()
{
    constexpr const char* where = "RIFile::Close";

    if (auto error = stream->SeekEnd(0))
        return error;
    const std::int64_t offset = stream->Tell();

    // The index does not list itself, so count first.
    const int count = infoTags.count();
    if (auto error = WriteTagHeader(RITag::kInfoTags, count * kEntrySize, {count}))
        return error;
    if (auto error = writeBytes(*stream, infoTags.data(), count * kEntrySize))
        return wrapError(std::move(error), where, -1, "Error writing info tags buffer.");

    // Overwrites this one field in place; the rest of the stored header stays as it was.
    if (auto error = stream->Seek(offsetof(RIFileHeader, infoTagsOffset)))
        return wrapError(std::move(error), where, -1, "Error seeking for info tags offset.");
    if (auto error = stream->WriteValue(offset))
        return wrapError(std::move(error), where, -1, "Error writing info tags offset.");
    return {};
}

ErrorChain RIFile::readHeader()
{
    if (auto error = stream->Seek(0))
        return error;
    return stream->ReadValue(header);
}

ErrorChain RIFile::ParseFile(RIFileCallback& callback)
{
    if (!isOpen())
        return makeError("RIFile::ParseFile", -1, "File not opened");
    return finishWalk(walkTags(callback));
}

// The error of the walk takes precedence; a failure to reach the end is reported only when the
// walk itself succeeded.
ErrorChain RIFile::finishWalk(ErrorChain result)
{
    auto error = stream->SeekEnd(0);
    return result ? result : error;
}

ErrorChain RIFile::walkTags(RIFileCallback& callback)
{
    constexpr const char* where = "RIFile::ParseFile";

    failedTagOffset = -1;
    if (auto error = readHeader())
        return wrapError(std::move(error), where, -2, "Error reading raw image header");
    if (header.magic != RIFileHeader::kMagic)
        return makeError(where, -3, "Raw image header: unknown magic");

    RITagCursor cursor(*stream);
    while (cursor.hasTag()) {
        RITagHeader tag;
        // Noted before the read, which moves the cursor on to the following tag. Seek and read
        // errors leave `failedTagOffset` at -1; a tag that cannot be decoded sets it.
        const std::int64_t start = cursor.offset();
        if (auto error = cursor.seek())
            return wrapError(std::move(error), where, -5, "Seek error in raw image file");
        if (auto error = cursor.read(tag))
            return wrapError(std::move(error), where, -4, "Error reading raw image file");
        if (auto error = ParseTag(tag, callback)) {
            failedTagOffset = start;
            return error;
        }
    }
    return checkWalkEnd(cursor);
}

ErrorChain RIFile::checkWalkEnd(const RITagCursor& cursor)
{
    const std::int64_t cut = cursor.cutTagOffset();
    if (cut < 0)
        return {};

    failedTagOffset = cut;
    return makeError("RIFile::ParseFile", kErrorFileCut,
                     "The file is cut: its last tag, at byte %lld, is incomplete",
                     static_cast<long long>(cut));
}

std::int64_t RIFile::getSize() const
{
    return isOpen() ? stream->GetSize() : 0;
}

ErrorChain RIFile::cutOff(std::int64_t offset)
{
    if (!isOpen() || !writing)
        return makeError("RIFile::cutOff", -1, "File not open for writing.");
    // The file is cut first, so a failure to seek or truncate leaves the index entries alone.
    if (auto error = cutAt(offset))
        return error;

    // Entries are in file order, so dropping them from the back is enough. With entries at 64, 500
    // and 900 and a cut at 500, `kept` goes from 3 to 1.
    int kept = infoTags.count();
    while (kept > 0 && infoTags[kept - 1].offset >= offset)
        --kept;
    infoTags.resize(kept);
    return {};
}

ErrorChain RIFile::copyLatestTags(PStream& target)
{
    if (!isOpen())
        return makeError("RIFile::copyLatestTags", -1, "File not opened");
    return finishWalk(copyLatest(target));
}

// Works in three steps: list all tags, decide from the back which to keep, then copy the header
// and the kept tags in their old order. A damaged tag ends it before anything has been written to
// `target`.
ErrorChain RIFile::copyLatest(PStream& target)
{
    constexpr const char* where = "RIFile::copyLatestTags";
    constexpr int kPieceSize = 1 << 20;

    std::vector<RIInfoTag> tags;
    for (RITagCursor cursor(*stream); cursor.hasTag();) {
        RIInfoTag entry;
        if (auto error = scanTag(cursor, entry))
            return error;
        tags.push_back(entry);
    }

    // From the end, so that the first of a key met is the one to keep.
    std::vector<bool> kept(tags.size());
    std::set<RITagKey> later;
    for (std::size_t index = tags.size(); index-- > 0;) {
        const RITagHeader& tag = tags[index].header;
        const std::optional<RITagKey> key = findReplaceableKey(tag);
        // `insert` succeeds only for a key not met yet. For tags with the keys A, B, A, the last A
        // and the B are kept and the first A is dropped. Tags without a key stay, except an old
        // index, whose offsets would not fit the copy.
        kept[index] = tag.type != RITag::kInfoTags && (!key || later.insert(*key).second);
    }

    RIFileHeader unindexed = header;
    // `seekIndex` takes an offset inside the file header as no index, so 0 makes `ReadInfoTags`
    // rebuild it from the copied tags. The change is made to a copy, as `header` must stay
    // untouched.
    unindexed.infoTagsOffset = 0;
    if (auto error = target.WriteValue(unindexed))
        return error;

    // Tags side by side go over in one piece.
    for (std::size_t index = 0; index < tags.size();) {
        if (!kept[index]) {
            ++index;
            continue;
        }
        const std::int64_t start = tags[index].offset;
        std::int64_t end = start;
        // Extends the run up to the next dropped tag. Kept tags at 100 with 50 bytes and at 150
        // with 30 give `end` 180, so 80 bytes are copied at once.
        for (; index < tags.size() && kept[index]; ++index)
            end = tags[index].offset + tags[index].header.size;

        std::int64_t read = 0;
        std::int64_t written = 0;
        auto error = stream->Seek(start);
        if (!error)
            error = TUtils::copyStreamData(target, *stream, end - start, read, written, kPieceSize);
        if (!error && written != end - start)
            error = makeError(where, -1, "Copied %lld of %lld bytes",
                              static_cast<long long>(written), static_cast<long long>(end - start));
        if (error)
            return error;
    }
    return {};
}

ErrorChain RIFile::ParseTag(RITagHeader tag, RIFileCallback& callback)
{
    if (!isOpen())
        return makeError("RIFile::ParseTag", -1, "File not opened");

    // The decoder takes the file header along, so `header` must have been read before the first
    // tag is parsed.
    if (!decoder)
        decoder = std::make_unique<RITagDecoder>(*stream, header);
    return decoder->parse(tag, callback);
}

// Uses the stored index if `seekIndex` accepts it, else walks the tags. With a good stored index
// `dataTypes` is not written to, so the caller must set it beforehand. A bad file header closes
// the stream.
ErrorChain RIFile::ReadInfoTags(std::int32_t* dataTypes)
{
    if (!stream)
        return makeError(kReadInfoTags, -1, "File not open.");

    infoTags.clear();
    if (auto error = readHeader())
        return closeAfter(std::move(error));
    if (header.magic != RIFileHeader::kMagic)
        return closeAfter(makeError(kReadInfoTags, -3, "Raw image header: unknown magic"));

    RITagHeader tag;
    if (!seekIndex(tag))
        return rebuildIndex(dataTypes);

    // The entries must be read before the cut, which removes them from a file opened for update.
    // Damage is still returned after a successful rebuild, so an error here does not mean that
    // `infoTags` is empty.
    auto damage = readIndex(tag);
    if (auto error = cutAt(header.infoTagsOffset))
        return error;

    // The tags themselves are unharmed by a damaged index, and the next one must list them.
    if (damage) {
        if (auto error = rebuildIndex(dataTypes))
            return error;
    }
    return damage;
}

/// Only an index that ends the file counts, since updating cuts off everything from there on.
bool RIFile::seekIndex(RITagHeader& tag)
{
    const std::int64_t offset = header.infoTagsOffset;
    // The tag must reach exactly to the end: at offset 9000 in a file of 10000 bytes its size has
    // to be 1000. Seek and read errors count as no index. On success the stream stands at the
    // first entry, where `readIndex` goes on.
    return offset >= std::int64_t{sizeof header} && !stream->Seek(offset) &&
           !stream->ReadValue(tag) && tag.type == RITag::kInfoTags &&
           tag.size == stream->GetSize() - offset;
}

ErrorChain RIFile::readIndex(const RITagHeader& tag)
{
    // The count comes from the file, so it is held against the payload size before memory is
    // reserved for it.
    const int count = tag.p[0];
    ErrorChain cause;
    if (count >= 0 && count * kEntrySize <= tag.payloadSize() && infoTags.reserve(count, true)) {
        cause = readBytes(*stream, infoTags.data(), count * kEntrySize);
        if (!cause)
            return {};
    }
    return wrapError(std::move(cause), kReadInfoTags, kErrorReadingTag, "Error reading tag");
}

ErrorChain RIFile::rebuildIndex(std::int32_t* dataTypes)
{
    infoTags.clear();
    if (dataTypes)
        *dataTypes = 0;

    RITagCursor cursor(*stream);
    do {
        RIInfoTag entry;
        if (auto damage = scanTag(cursor, entry)) {
            // Everything before the damaged tag is already in `infoTags` and stays usable. The
            // damage is returned unless the cut itself fails.
            auto error = cutAt(entry.offset);
            return error ? error : damage;
        }
        if (!infoTags.append(entry))
            return makeError(kReadInfoTags, -1, "Out of memory");

        const RITagHeader& tag = entry.header;
        if (dataTypes && tag.isChannelData() && tag.type != RITag::kChannelUncorrected)
            *dataTypes |= tag.p[0];
    } while (cursor.remaining() > 0);

    // Puts the stream behind the last tag, where the next one is to be written.
    return cursor.seek();
}

/// Does nothing to a file that is only being read.
ErrorChain RIFile::cutAt(std::int64_t offset)
{
    if (!writing)
        return {};

    // `Truncate` takes no length but cuts at the current position, so the seek has to come first.
    if (auto error = stream->Seek(offset))
        return error;
    return stream->Truncate();
}

bool startsAsRawImageFile(TextRef path)
{
    PFileStream file;
    if (file.OpenFile(path.ptr(), PFileStream::kRead, PFileStream::kShareRead, kOpenFlags))
        return false;

    std::array<char, RIFileHeader::kMagic.size()> magic{};
    int read = 0;
    // A file shorter than the magic gives a short read and so counts as no raw image file, as does
    // one that cannot be read.
    return !file.Read(magic.data(), static_cast<int>(magic.size()), read) &&
           read == std::ssize(magic) && magic == RIFileHeader::kMagic;
}
