#include "kelm2/core/output/bucket_file.h"

#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/output_file_head.h"

namespace kelm {

namespace {

constexpr char kSetRegion[] = "RawImageManager::setRegion";

} // namespace

ErrorChain makeNoFileError(const char* where)
{
    return makeError(where, -2, "Raw image file not created.");
}

BucketFile::BucketFile(std::unique_ptr<RIFileBase> newFile)
    : file(std::move(newFile)), raw(dynamic_cast<RIFile*>(file.get()))
{}

ErrorChain BucketFile::create(const CharString& name, const OutputFileHead& head)
{
    const std::scoped_lock guard(lock);
    opened = false;
    onDisk = false;
    refusesWrites = false;
    if (auto error = openImageFile(*file, name, head))
        return error;

    opened = true;
    onDisk = isRaw();
    return {};
}

void BucketFile::adoptOpenFile()
{
    const std::scoped_lock guard(lock);
    opened = true;
    onDisk = true;
}

void BucketFile::refuseWrites(ErrorChain reason)
{
    const std::scoped_lock guard(lock);
    refusesWrites = true;
    noteDamage(std::move(reason)).ignore();
}

ErrorChain BucketFile::writeRegion(const TUtils::TNRegionData& region)
{
    std::unique_ptr<RIEncodedRegion> encoder;
    auto error = withoutThrowing([&] {
        encoder = takeEncoder();
        return encoder ? raw->encodeRegion(region, kRIColorCorrected, 0, *encoder) : ErrorChain();
    });

    // Held until a failure is noted, so that the first one is the cause and not a consequence.
    const std::scoped_lock guard(lock);
    if (!error)
        error = withoutThrowing([&] { return append(region, std::move(encoder)); });
    if (!error)
        return {};

    return noteDamage(wrapError(std::move(error), kSetRegion, -4,
                                "Error writing render region to raw image file."));
}

ErrorChain BucketFile::append(const TUtils::TNRegionData& region,
                              std::unique_ptr<RIEncodedRegion> encoded)
{
    if (!acceptsWrites())
        return makeNoFileError(kSetRegion);

    onDisk = true;
    if (!encoded)
        return file->WTRegion(&region, -1, kRIColorCorrected, 0, nullptr);

    auto error = raw->appendRegion(*encoded);
    idleEncoders.push_back(std::move(encoded));
    return error;
}

/// Null for OpenEXR, which compresses as it writes, and for a file that takes no buckets.
std::unique_ptr<RIEncodedRegion> BucketFile::takeEncoder()
{
    const std::scoped_lock guard(lock);
    if (!raw || !acceptsWrites())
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
    return acceptsWrites() ? noteDamage(file->WTSceneInfo(sceneInfo)) : ErrorChain();
}

ErrorChain BucketFile::writeRendererInfo(const StringMap& rendererInfo)
{
    const std::scoped_lock guard(lock);
    return acceptsWrites() ? file->WTTovanInfo(rendererInfo) : ErrorChain();
}

ErrorChain BucketFile::writeResumingData(PStream& data)
{
    const std::scoped_lock guard(lock);
    if (!acceptsWrites())
        return makeNoFileError("RawImageManager::writeResumingData");
    return raw->WTResumingData(data);
}

ErrorChain BucketFile::close()
{
    const std::scoped_lock guard(lock);
    refusesWrites = false;
    const bool needsClosing = acceptsWrites();
    opened = false;
    return needsClosing ? noteDamage(file->Close()) : ErrorChain();
}

bool BucketFile::isOpen() const
{
    const std::scoped_lock guard(lock);
    return acceptsWrites();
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

/// A raw file closes itself when it cannot append a bucket.
bool BucketFile::acceptsWrites() const
{
    return opened && !refusesWrites && (!raw || raw->isOpen());
}

ErrorChain BucketFile::noteDamage(ErrorChain error)
{
    if (!damage)
        damage = error;
    return error;
}

} // namespace kelm
