/*
 * Takes buckets from several threads and puts them into one image file. A raw bucket is compressed
 * by its own thread and only appended under the lock; an OpenEXR bucket is compressed and written
 * under it. The flags decide what a write meets: a file that is open, one that a save closed and
 * that opens again, or one that takes nothing. A save closes a raw file and keeps the offset where
 * its buckets ended, from which the next write goes on. The tag sizes tell when replaced blocks
 * justify a rewrite.
 */
#include "kelm2/core/output/bucket_file.h"

#include "foundation/files/file_replacement.h"
#include "foundation/streams/file_stream.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/output_file_head.h"

#include <algorithm>
#include <limits>

namespace kelm {

namespace {

constexpr char kSetRegion[] = "RawImageManager::setRegion";

} // namespace

ErrorChain makeNoFileError(const char* where)
{
    return makeError(where, -2, "Raw image file not created.");
}

// `file` is declared before `raw`, so it already holds the file when the cast looks at it.
BucketFile::BucketFile(std::unique_ptr<RIFileBase> newFile, CharString replacedName)
    : file(std::move(newFile)),
      raw(dynamic_cast<RIFile*>(file.get())),
      name(std::move(replacedName))
{}

ErrorChain BucketFile::create(const CharString& newName, const OutputFileHead& head)
{
    const std::scoped_lock guard(lock);
    name = newName;
    // Cleared before the attempt, so that a file that cannot be opened takes no writes, while
    // errors can still give its name.
    opened = false;
    onDisk = false;
    refusesWrites = false;
    reopenAt.reset();
    if (auto error = openImageFile(*file, name, head))
        return error;

    opened = true;
    // A raw file is there from its header on. An OpenEXR one counts from its first tile in append,
    // and until then writeRendererInfo may still change its header.
    onDisk = isRaw();
    recountTags();
    return {};
}

void BucketFile::adoptOpenFile(const CharString& openName)
{
    const std::scoped_lock guard(lock);
    name = openName;
    opened = true;
    onDisk = true;
    reopenAt.reset();
    recountTags();
}

void BucketFile::refuseWrites(ErrorChain reason)
{
    const std::scoped_lock guard(lock);
    refusesWrites = true;
    // close drops the refusal, so an offset left here would let a write open the file again
    // afterwards.
    reopenAt.reset();
    noteDamage(std::move(reason)).ignore();
}

ErrorChain BucketFile::writeRegion(const TUtils::TNRegionData& region, int channelCount)
{
    std::unique_ptr<RIEncodedRegion> encoder;
    // The encoder is lent under `lock`, but encoding holds only `reopening`. Taking `lock` while
    // holding that could deadlock: reopenAfterSave keeps `lock` while it waits for the encoding to
    // end.
    auto error = withoutThrowing([&] {
        encoder = takeEncoder();
        // No encoder is no error: append writes OpenEXR itself, or explains why the file takes
        // nothing.
        if (!encoder)
            return ErrorChain();
        const std::shared_lock encoding(reopening);
        return raw->encodeRegion(region, kRIColorCorrected, 0, *encoder, channelCount);
    });

    // Held until a failure is noted, so that the first one is the cause and not a consequence.
    const std::scoped_lock guard(lock);
    if (!error)
        error = withoutThrowing([&] { return append(region, std::move(encoder)); });
    if (!error)
        return {};

    return noteDamage(wrapError(std::move(error), kSetRegion, -4,
                                raw ? "Error writing render region to raw image file."
                                    : "Error writing render region to OpenEXR file."));
}

ErrorChain BucketFile::append(const TUtils::TNRegionData& region,
                              std::unique_ptr<RIEncodedRegion> encoded)
{
    if (auto error = reopenAfterSave())
        return error;
    if (!acceptsWrites()) {
        // An OpenEXR file, once complete, cannot take more tiles.
        if (onDisk && !opened)
            return makeError(kSetRegion, -2,
                             "The image file \"%s\" was completed by a save while the render "
                             "went on; later buckets are not in it",
                             name.ptr());
        if (!opened && !onDisk)
            return describeUnopenedFile();
        return makeNoFileError(kSetRegion);
    }

    onDisk = true;
    if (!encoded)
        return file->WTRegion(&region, -1, kRIColorCorrected, 0, nullptr);

    // Tags from this position on are new: with 10 in the index before the append, counting starts
    // at 10.
    const int firstIndexed = raw->getInfoTags().count();
    auto error = raw->appendRegion(*encoded);
    idleEncoders.push_back(std::move(encoded));
    if (error)
        return error;

    countTags(firstIndexed);
    compactIfWasteful();
    return {};
}

ErrorChain BucketFile::describeUnopenedFile() const
{
    if (name.empty())
        return makeError(kSetRegion, -2,
                         "No output file takes the buckets: none has been opened since the image "
                         "was set up");
    return makeError(kSetRegion, -2,
                     "\"%s\" takes no buckets after the resize: the resize began the output files "
                     "anew, and none has been opened since",
                     name.ptr());
}

/// Null for OpenEXR, which compresses as it writes, and for a file that takes no buckets.
std::unique_ptr<RIEncodedRegion> BucketFile::takeEncoder()
{
    const std::scoped_lock guard(lock);
    if (!raw || !(acceptsWrites() || reopensForWrites()))
        return nullptr;
    if (idleEncoders.empty())
        return std::make_unique<RIEncodedRegion>();

    std::unique_ptr<RIEncodedRegion> encoder = std::move(idleEncoders.back());
    idleEncoders.pop_back();
    return encoder;
}

ErrorChain BucketFile::writeSceneInfo(const RISceneInfo& sceneInfo)
{
    const std::scoped_lock guard(lock);
    if (auto error = reopenAfterSave())
        return error;
    return acceptsWrites() ? noteDamage(file->WTSceneInfo(sceneInfo)) : ErrorChain();
}

ErrorChain BucketFile::writeResumingData(PStream& data)
{
    const std::scoped_lock guard(lock);
    if (auto error = reopenAfterSave())
        return error;
    if (!acceptsWrites())
        return makeNoFileError("RawImageManager::writeResumingData");

    const int firstIndexed = raw->getInfoTags().count();
    if (auto error = raw->WTResumingData(data))
        return error;
    countTags(firstIndexed);
    return {};
}

ErrorChain BucketFile::writeRendererInfo(const StringMap& rendererInfo)
{
    const std::scoped_lock guard(lock);
    if (onDisk)
        return makeError("RawImageManager::setTovanInfo", -7,
                         "The header of the OpenEXR file is written with its first tile");
    return file->WTTovanInfo(rendererInfo);
}

ErrorChain BucketFile::close(const StringMap* rendererInfo)
{
    const std::scoped_lock guard(lock);

    // The renderer information of the last save may have been taken away, or never written.
    if (rendererInfo) {
        if (auto error = reopenAfterSave())
            return error;
    }

    // The refusal goes before acceptsWrites is asked, which would otherwise say no and leave the
    // file unclosed.
    const bool wasRefusingWrites = std::exchange(refusesWrites, false);
    const bool needsClosing = acceptsWrites();
    opened = false;
    // Reached with a null `rendererInfo` after a save too; `reopenAt` then stays, and the next
    // write still opens the file.
    if (!needsClosing)
        return {};

    // Measured before the renderer information and the index go in. If the buckets end at 5000 and
    // the save brings the file to 5600, the next write cuts it back to 5000 and appends there.
    const std::int64_t end = raw ? raw->getSize() : 0;
    ErrorChain result = raw && rendererInfo ? file->WTTovanInfo(*rendererInfo) : ErrorChain();
    auto closeError = noteDamage(file->Close());
    if (!result)
        result = std::move(closeError);

    // After a failure the file stays closed: later writes do not open it again.
    if (raw && !result && !wasRefusingWrites)
        reopenAt = end;
    return result;
}

bool BucketFile::isOpen() const
{
    const std::scoped_lock guard(lock);
    return acceptsWrites() || reopensForWrites();
}

bool BucketFile::exists() const
{
    const std::scoped_lock guard(lock);
    return onDisk;
}

ErrorChain BucketFile::getDamage() const
{
    const std::scoped_lock guard(lock);
    return damage;
}

/// Walks the area in bands between the tops and bottoms of the blocks; each band must be covered
/// from side to side by the blocks that span it.
bool BucketFile::covers(const TUtils::RegionRect& area) const
{
    struct Span {
        std::int64_t x0, y0, x1, y1;
    };
    std::vector<Span> blocks;
    // Take an area of 100 by 100 with one block over x 0 to 60 at full height and another over x
    // 50 to 100 down to y 50. The edges are 0, 50 and 100. The upper band reaches 60, then 100;
    // the lower one stops at 60, so the answer is false. An area without height has no bands and
    // counts as covered.
    std::vector<std::int64_t> edges{area.y0, area.y1};
    {
        const std::scoped_lock guard(lock);
        for (const auto& [key, size] : latestTags) {
            RITagHeader tag;
            tag.type = static_cast<RITag>(key[0]);
            std::copy(key.begin() + 1, key.end(), tag.p.begin());
            if (!tag.isChannelData())
                continue;

            const RIChannelBlock block = tag.block();
            const Span clipped{
                std::max<std::int64_t>(block.x, area.x0), std::max<std::int64_t>(block.y, area.y0),
                std::min(std::int64_t{block.x} + block.width, std::int64_t{area.x1}),
                std::min(std::int64_t{block.y} + block.height, std::int64_t{area.y1})};
            if (clipped.x0 < clipped.x1 && clipped.y0 < clipped.y1) {
                blocks.push_back(clipped);
                edges.insert(edges.end(), {clipped.y0, clipped.y1});
            }
        }
    }

    std::ranges::sort(edges);
    const auto [last, end] = std::ranges::unique(edges);
    edges.erase(last, end);
    // Sorted by left side, one pass is enough: when a block starts beyond `reached`, the later
    // ones do too, and the gap stays.
    std::ranges::sort(blocks, {}, &Span::x0);
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        std::int64_t reached = area.x0;
        for (const Span& block : blocks) {
            if (block.y0 <= edges[band] && block.y1 >= edges[band + 1] && block.x0 <= reached)
                reached = std::max(reached, block.x1);
        }
        if (reached < area.x1)
            return false;
    }
    return true;
}

/// A raw file closes itself when it cannot append a bucket.
bool BucketFile::acceptsWrites() const
{
    return opened && !refusesWrites && (!raw || raw->isOpen());
}

bool BucketFile::reopensForWrites() const
{
    return reopenAt.has_value() && !opened && !refusesWrites;
}

/// Takes the index and the renderer information away again: the render is not over yet.
ErrorChain BucketFile::reopenAfterSave()
{
    if (!reopensForWrites())
        return {};

    // The offset is given up before the attempt, so a failure here is not tried again by each
    // later write.
    const std::int64_t end = *std::exchange(reopenAt, std::nullopt);
    const std::unique_lock alone(reopening);
    auto error = raw->openForUpdate(name);
    // The index is read while the file still has it, and only then cut off.
    if (!error)
        error = raw->ReadInfoTags();
    if (!error)
        error = raw->cutOff(end);
    if (error) {
        raw->Close().ignore();
        return noteDamage(wrapError(std::move(error), kSetRegion, -4,
                                    "Error opening raw image file \"%s\" again after a save.",
                                    name.ptr()));
    }

    opened = true;
    recountTags();
    return {};
}

void BucketFile::countTags(int firstIndexed)
{
    const TUtils::Table<RIInfoTag>& index = raw->getInfoTags();
    for (int position = firstIndexed; position < index.count(); ++position) {
        const RITagHeader& tag = index[position].header;
        const std::optional<RITagKey> key = findReplaceableKey(tag);
        if (!key)
            continue;

        // A key seen with 400 bytes and again with 300 leaves 300 in latestBytes and adds 400 to
        // replacedBytes.
        const auto [place, isNew] = latestTags.try_emplace(*key, tag.size);
        if (!isNew) {
            replacedBytes += place->second;
            latestBytes -= place->second;
            place->second = tag.size;
        }
        latestBytes += tag.size;
    }
}

void BucketFile::recountTags()
{
    latestTags.clear();
    latestBytes = 0;
    replacedBytes = 0;
    replacedBytesAtFailure = 0;
    if (raw && raw->isOpen())
        countTags(0);
}

/// A rewrite copies about what the latest tags take, and the copies that they replaced took as
/// much to arrive: the file's writes grow by a copy of each byte at most.
void BucketFile::compactIfWasteful()
{
    // With 100 MB of latest blocks, the rewrite starts once more than 100 MB have been replaced.
    // If it fails at 101 MB, the next try needs more than 202 MB.
    if (replacedBytes <= latestBytes || replacedBytes <= 2 * replacedBytesAtFailure)
        return;

    // A file that could not be rewritten is as it was; a later rewrite may succeed.
    if (compact())
        replacedBytesAtFailure = replacedBytes;
    else
        recountTags();
}

/// Only a failure to go on in the new file after it took the name is damage.
ErrorChain BucketFile::compact()
{
    // Until commit, the old file stays in place and open, so an error up to there loses nothing.
    TUtils::FileReplacement replacement;
    if (auto error = replacement.begin(name))
        return error;
    {
        PFileStream copy;
        auto error = copy.Create(replacement.temporaryPath());
        if (!error)
            error = raw->copyLatestTags(copy);
        if (auto closeError = copy.Close(); !error)
            error = std::move(closeError);
        if (error)
            return error;
    }
    if (auto error = replacement.commit())
        return error;

    const std::unique_lock alone(reopening);
    auto error = raw->openForUpdate(name);
    if (!error)
        error = raw->ReadInfoTags();
    if (error) {
        raw->Close().ignore();
        // The name now belongs to the new file, so an error returned here would make
        // compactIfWasteful take the old one for intact. The damage goes to getDamage instead, and
        // the closed file takes no more writes.
        noteDamage(wrapError(std::move(error), kSetRegion, -4,
                             "Error opening raw image file \"%s\" again after rewriting it.",
                             name.ptr()))
            .ignore();
    }
    return {};
}

ErrorChain BucketFile::noteDamage(ErrorChain error)
{
    // An empty error passes through, and a later failure is returned but does not replace the
    // first.
    if (!damage)
        damage = error;
    return error;
}

} // namespace kelm
