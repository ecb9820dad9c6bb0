/*
 * Reads or replaces one kind of tag by running RIFile's parser with a callback whose parseTag asks
 * for the wanted types and skips the rest. The readers open the file, parse it and hand over what
 * the callback gathered, even if the parse ended in an error. Replacing a note takes up to two
 * passes: the first overwrites it in place through a read-write stream, and the second, for a file
 * without a note tag, appends one. If the append fails, the file is cut back to the size measured
 * just before it.
 */
#include "imagefiles/raw/single_tags.h"

#include "foundation/streams/buf_stream.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/stream_copy.h"
#include "imagefiles/raw/ri_file.h"
#include "imagefiles/ri_file_callback.h"

using TUtils::ErrorChain;
using TUtils::TextRef;

namespace {

/// Keeps the bytes of the last tag of one type.
class ReadStreamCallback final : public RIMetadataCallback {
public:
    explicit ReadStreamCallback(RITag wanted) : wanted(wanted) {}

    TagAction parseTag(const RITagHeader& tag) override
    {
        return tag.type == wanted ? TagAction::kRead : TagAction::kSkip;
    }

    // parseTag lets a single type through, so the four setters can share one buffer without mixing
    // kinds.
    bool setColorCorrections(PStream& stream) override { return keep(stream); }
    bool setColorCorrectionsKELM2(PStream& stream) override { return keep(stream); }
    bool setTovanSettings(PStream& stream) override { return keep(stream); }
    bool setTovanRTSettings(PStream& stream) override { return keep(stream); }

    PBufStream bytes;

private:
    // An ErrorChain tests true when it holds an error, so the negation turns a clean copy into the
    // true that the decoder takes as accepted.
    bool keep(PStream& stream) { return !TUtils::copyStreamToBuffer(stream, bytes); }

    const RITag wanted;
};

class ReadNoteCallback final : public RIMetadataCallback {
public:
    TagAction parseTag(const RITagHeader& tag) override
    {
        return tag.type == RITag::kNote ? TagAction::kRead : TagAction::kSkip;
    }

    bool setNote(const char* text) override
    {
        // The decoder first calls with null to ask whether the note should be read, then again
        // with the text. Answering true to the null call chooses reading, and the null must not be
        // assigned.
        if (text)
            note = text;
        return true;
    }

    TUtils::CharString note;
};

class ReplaceNoteCallback final : public RIMetadataCallback {
public:
    explicit ReplaceNoteCallback(TextRef replacement) : replacement(replacement) {}

    TagAction parseTag(const RITagHeader& tag) override
    {
        switch (tag.type) {
        case RITag::kNote:
            // Set from the header alone, before the payload is touched, so a file that has a note
            // tag does not get a second one appended.
            noteSeen = true;
            return TagAction::kRead;
        case RITag::kResolution:
        case RITag::kSceneInfo:
        case RITag::kFrameNumber:
            return TagAction::kRead;
        default:
            return TagAction::kSkip;
        }
    }

    bool setResolution(int width, int height, float /*pixelAspect*/) override
    {
        info.width = width;
        info.height = height;
        return true;
    }

    bool setSceneInfo(const RISceneInfo& sceneInfo) override
    {
        info.renderTime = sceneInfo.renderTime;
        info.sceneFlags = sceneInfo.flags;
        info.sceneName = sceneInfo.name;
        return true;
    }

    bool setFrameNumber(int frame) override
    {
        info.frameNumber = frame;
        info.hasFrameNumber = true;
        return true;
    }

    // Refusing the decoder's null query sends it down its writing branch, which then fetches
    // getReplacementNote() and writes over the payload.
    bool setNote(const char* /*text*/) override { return false; }
    const char* getReplacementNote() override { return replacement.ptr(); }

    // Fields whose tag does not turn up keep their defaults.
    NoteFileInfo info;
    bool noteSeen = false;

private:
    const TextRef replacement;
};

ErrorChain readStreamTag(TextRef path, RITag type, PBufStream& target)
{
    RIFile file;
    if (auto error = file.open(path))
        return error;

    ReadStreamCallback callback(type);
    auto result = file.ParseFile(callback);
    // Moved whatever `result` says. If no tag matched, the callback's untouched buffer is what
    // empties `target`.
    target = std::move(callback.bytes);
    return result;
}

ErrorChain overwriteNote(TextRef path, ReplaceNoteCallback& callback)
{
    // Declared before `file`, so it is destroyed after it and outlives the RIFile that works on
    // it. It must be writable because the decoder writes the note through the stream it reads
    // from.
    PFileStream stream;
    if (auto error = stream.OpenFile(path.ptr(), PFileStream::kReadWrite, PFileStream::kShareRead,
                                     PFileStream::kOpenExisting | PFileStream::kSequentialScan))
        return error;

    // Opened as for reading, so that closing it leaves the index alone.
    RIFile file;
    if (auto error = file.open(path, &stream))
        return error;
    // Every whole tag has been seen before a cut, which appending a note cuts off.
    if (auto error = file.ParseFile(callback); error && error.code() != RIFile::kErrorFileCut)
        return error;
    return file.Close();
}

ErrorChain truncateFile(TextRef path, std::int64_t size)
{
    PFileStream stream;
    if (auto error = stream.OpenFile(path.ptr(), PFileStream::kReadWrite, PFileStream::kShareRead,
                                     PFileStream::kOpenExisting))
        return error;
    // Truncate takes no size, so this seek decides where the file ends.
    if (auto error = stream.Seek(size))
        return error;
    return stream.Truncate();
}

/// Removes what a failed write left behind the last whole tag, where it would fail every later
/// read, and puts the index back if there is room for it.
void undoAppend(TextRef path, std::int64_t endOfTags)
{
    RIFile file;
    // The order matters: the file is cut first, and opened for update only if the cut succeeded.
    if (truncateFile(path, endOfTags) || file.openForUpdate(path))
        return;

    // Its error is ignored, since this is a best effort and the caller already has the write error
    // to report.
    file.ReadInfoTags().ignore();
    // A failed close may leave part of an index behind, so the file is cut to its whole tags once
    // more.
    if (file.Close())
        truncateFile(path, endOfTags).ignore();
}

ErrorChain appendNote(TextRef path, TextRef note)
{
    RIFile file;
    if (auto error = file.openForUpdate(path))
        return error;

    // A damaged last tag has been cut off, and the note can take its place.
    auto result = file.ReadInfoTags();
    if (result && result.code() != RIFile::kErrorReadingTag &&
        result.code() != RIFile::kErrorSeekingTag)
        return result;

    // Taken after the damaged tail is gone and before the note is written, so it marks the end of
    // the last whole tag. Measured earlier, it could include the damage.
    const std::int64_t endOfTags = PFileStream::getFileSizeByName(path);
    const ErrorChain writeError = file.WTNote(note);
    // Close runs even after a failed write, so that undoAppend can reopen the path. The write
    // error, being the earlier one, wins in the return below.
    const ErrorChain closeError = file.Close();
    if (writeError || closeError)
        undoAppend(path, endOfTags);
    return writeError ? writeError : closeError;
}

} // namespace

ErrorChain readImageFileColorCorrections(TextRef path, PBufStream& target)
{
    return readStreamTag(path, RITag::kColorCorrections, target);
}

ErrorChain readImageFileColorCorrectionsKELM2(TextRef path, PBufStream& target)
{
    return readStreamTag(path, RITag::kColorCorrectionsKELM2, target);
}

ErrorChain readImageFileTovanSettings(TextRef path, PBufStream& target)
{
    return readStreamTag(path, RITag::kTovanSettings, target);
}

ErrorChain readImageFileTovanRTSettings(TextRef path, PBufStream& target)
{
    return readStreamTag(path, RITag::kTovanRTSettings, target);
}

ErrorChain readImageFileNote(TextRef path, char* buffer, int bufferSize)
{
    RIFile file;
    if (auto error = file.open(path))
        return error;

    ReadNoteCallback callback;
    auto result = file.ParseFile(callback);
    // Copied even when the parse failed, so a note found ahead of the damage still reaches the
    // caller. With several notes the last one is kept.
    TUtils::copyStringBounded(buffer, callback.note.ptr(), bufferSize);
    return result;
}

ErrorChain replaceImageFileNote(TextRef path, TextRef note, NoteFileInfo* info)
{
    ReplaceNoteCallback callback(note);
    auto result = overwriteNote(path, callback);
    // Appending needs a first pass without error, no note tag and a note that is not null. An
    // empty note that is not null is still appended.
    if (!result && !callback.noteSeen && !note.isNull())
        result = appendNote(path, note);

    // Filled on failure too, with whatever the first pass had met by then.
    if (info)
        *info = callback.info;
    return result;
}
