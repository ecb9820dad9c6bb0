/*
 * Holds what the writers share: the open input file, the headers under construction, and the
 * creation and closing of the output. Attribute setters go through editHeader, which changes the
 * first header and undoes edits that would keep OpenEXR from creating the file. createOnce makes
 * the output at most once for each file and remembers the result. closeFiles drops the state of
 * that file, so that the same object can serve another one. Headers must exist before attributes
 * can be set or the file created.
 */
#include "imagefiles/exr/exr_file_data_base.h"

#include "foundation/threads/thread_manager.h"
#include "imagefiles/attributes/attr_parser.h"
#include "imagefiles/exr/exr_exceptions.h"
#include "imagefiles/exr/exr_metadata.h"
#include "imagelib/exr/exr_thread_pool.h"

#include <algorithm>
#include <limits>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::TextRef;

namespace {

Imf::Compression toLibraryCompression(ExrCompression code)
{
    constexpr std::pair<ExrCompression, Imf::Compression> kCompressions[] = {
        {ExrCompression::None, Imf::NO_COMPRESSION},
        {ExrCompression::Rle, Imf::RLE_COMPRESSION},
        {ExrCompression::Zips, Imf::ZIPS_COMPRESSION},
        {ExrCompression::Piz, Imf::PIZ_COMPRESSION},
        {ExrCompression::Pxr24, Imf::PXR24_COMPRESSION},
        {ExrCompression::B44, Imf::B44_COMPRESSION},
        {ExrCompression::B44a, Imf::B44A_COMPRESSION},
        {ExrCompression::Dwaa, Imf::DWAA_COMPRESSION},
        {ExrCompression::Dwab, Imf::DWAB_COMPRESSION},
    };
    // A code that is not in the table falls through to ZIP, so the header gets a valid compression
    // whatever value comes in.
    for (const auto& [ours, theirs] : kCompressions) {
        if (ours == code)
            return theirs;
    }
    return Imf::ZIP_COMPRESSION;
}

/// Saturates, so that OpenEXR refuses a wild window instead of taking one that has wrapped.
Imath::V2i makePoint(std::int64_t x, std::int64_t y)
{
    using Limits = std::numeric_limits<int>;
    // With x = 2147483647 and a width of 10, the right edge is 2147483656; it is cut to
    // 2147483647, where a plain cast would give -2147483640.
    return {static_cast<int>(std::clamp<std::int64_t>(x, Limits::min(), Limits::max())),
            static_cast<int>(std::clamp<std::int64_t>(y, Limits::min(), Limits::max()))};
}

/// The attributes on which the writing of pixels relies, and which an extra attribute of the same
/// name and type would replace.
class HeaderLayout {
public:
    // Copies both values, because the header that they come from is about to be edited. Not every
    // header has a type, and type() throws when it is missing; the empty string marks that case.
    explicit HeaderLayout(const Imf::Header& header)
        : dataWindow(header.dataWindow()), type(header.hasType() ? header.type() : "")
    {}

    /// True when anything had changed.
    bool restore(Imf::Header& header) const
    {
        const bool typeChanged = !type.empty() && header.type() != type;
        if (typeChanged)
            header.setType(type);
        // exchange puts the old window back and returns the edited one for the comparison. It
        // stands left of the || so that it runs even when the type has changed.
        return std::exchange(header.dataWindow(), dataWindow) != dataWindow || typeChanged;
    }

private:
    Imath::Box2i dataWindow;
    std::string type;
};

/// Tries on a copy what creating a file does to its header.
ErrorChain checkWritable(const char* where, Imf::Header header)
{
    return catchExceptions(where, "", [&] {
        // The header is a by-value copy, so the values set here are thrown away. What counts is
        // that OpenEXR throws if an attribute of that name exists with another type: a string
        // attribute called "chunkCount", for example, makes setChunkCount fail here and not during
        // creation.
        header.sanityCheck();
        header.setTileDescription(Imf::TileDescription());
        header.setChunkCount(0);
    });
}

} // namespace

ErrorChain ExrFileDataBase::open()
{
    // Dropping the old file first means that a failed open leaves getInputFile answering null, not
    // the previous file.
    inputFile.reset();
    return catchExceptions("ExrFileDataBase::open", "Error opening OpenExr file: ", [&] {
        ensureExrThreadPool();
        inputFile =
            std::make_unique<EXRMultiPartInputFile>(fileName.ptr(), TUtils::getNumThreads());
    });
}

ErrorChain ExrFileDataBase::setCameraInfo(const RICameraInfo& camera)
{
    return editHeader("ExrFileDataBase::setCameraInfo", [&](Imf::Header& header) {
        writeExrCameraInfo(header, camera);
        return ErrorChain();
    });
}

ErrorChain ExrFileDataBase::setTovanInfo(const TUtils::StringMap& rendererInfo)
{
    return editHeader("ExrFileDataBase::setTovanInfo", [&](Imf::Header& header) {
        // The writer's own result is not looked at, so a failure shows up only as an exception,
        // which editHeader catches.
        writeExrRendererInfo(header, rendererInfo);
        return ErrorChain();
    });
}

ErrorChain ExrFileDataBase::setExtraAttributes(const RIAttributeList& attributes)
{
    return editHeader("ExrFileDataBase::setExtraAttributes", [&](Imf::Header& header) {
        return writeExrAttributeList(header, attributes);
    });
}

ErrorChain ExrFileDataBase::setExtraAttributes(TextRef text)
{
    return editHeader("ExrFileDataBase::setExtraAttributes", [&](Imf::Header& header) {
        ExrHeaderWrapper wrapper(header);
        // Empty text still passes through editHeader, so it too gets code -3 while there is no
        // header.
        return text.empty() ? ErrorChain() : AttrParser::WriteEXRExtraAttributes(wrapper, text);
    });
}

ErrorChain ExrFileDataBase::setStampText(TextRef text)
{
    return editHeader("ExrFileDataBase::setStampText", [&](Imf::Header& header) {
        if (!text.empty())
            ExrHeaderWrapper(header).insertString("stampText", text);
        return ErrorChain();
    });
}

ErrorChain ExrFileDataBase::editHeader(const char* where,
                                       const std::function<ErrorChain(Imf::Header&)>& edit)
{
    if (headers.empty())
        return makeError(where, -3, "Header not created yet");

    Imf::Header& header = headers.front();
    // Both copies must be taken before the edit: before serves to undo all of it, layout to put
    // back just the two reserved attributes.
    const Imf::Header before = header;
    const HeaderLayout layout(header);
    // An error from the edit does not undo it. Attributes inserted before the failure stay, and
    // the error is returned at the end.
    auto error = catchExceptions(where, "", [&] { return edit(header); });
    if (layout.restore(header))
        pushError(error, where, -1, R"(The attributes "dataWindow" and "type" are reserved)");

    // An attribute that OpenEXR refuses only when it creates the file would cost the image.
    if (auto refusal = checkWritable(where, header); refusal && !checkWritable(where, before)) {
        // Reached only if the header passed the check before this edit. If it was already
        // unwritable, for instance through a bad data window, the edit is not to blame and is
        // kept. After an undo the refusal is returned in place of any error from the edit.
        header = before;
        return refusal;
    }
    return error;
}

ErrorChain ExrFileDataBase::checkChannelList(const char* where,
                                             const TUtils::ChannelList* list) const
{
    if (!list)
        return makeError(where, -1, "No channels specified");
    if (width <= 0 || height <= 0)
        return makeError(where, -2, "No resolution specified yet");
    return {};
}

ExrChannelRules ExrFileDataBase::makeChannelRules(bool severalDepthChannels) const
{
    // The rules are a copy of the settings at this moment; a later setBitDepth or setCompression
    // does not reach them.
    return {.pixelType = pixelType,
            .dwaCompression =
                compression == ExrCompression::Dwaa || compression == ExrCompression::Dwab,
            .severalDepthChannels = severalDepthChannels};
}

Imf::Header ExrFileDataBase::makeHeader(std::int64_t x, std::int64_t y, int dataWidth,
                                        int dataHeight) const
{
    // OpenEXR windows include their last pixel, hence the - 1: a corner at 0 with a width of 1920
    // ends at 1919. The sums are done in 64 bits, so they cannot wrap before makePoint limits
    // them.
    const Imath::Box2i dataWindow(makePoint(x, y),
                                  makePoint(x + dataWidth - 1, y + dataHeight - 1));
    return Imf::Header(width, height, dataWindow, pixelAspect, Imath::V2f(0.0f, 0.0f), 1.0f,
                       Imf::INCREASING_Y, toLibraryCompression(compression));
}

ErrorChain ExrFileDataBase::createOnce(const char* where, const std::function<void()>& makeFile)
{
    if (creationTried)
        return creationError;
    // This error is not remembered, because creationTried is still false; a later call can succeed
    // once there are headers.
    if (headers.empty())
        return makeError(where, -1, "Header not created yet");

    // Set before the attempt, so that a failure is not retried for the next region but answered
    // again from creationError.
    creationTried = true;
    creationError = catchExceptions(where, "Error creating OpenExr file: ", makeFile);
    return creationError;
}

ErrorChain ExrFileDataBase::closeFiles(const char* where,
                                       std::unique_ptr<EXROStreamHolder> outputFile)
{
    // Settings such as size and compression stay, and so does renamedChannels, which can still be
    // asked for afterwards.
    inputFile.reset();
    headers.clear();
    blocks.clear();
    creationTried = false;
    creationError.clear();
    return finishFile(where, std::move(outputFile));
}

ErrorChain ExrFileDataBase::finishFile(const char* where,
                                       std::unique_ptr<EXROStreamHolder> outputFile)
{
    // Nothing was being written, for example when the file was only read, and that counts as
    // success.
    if (!outputFile)
        return {};

    // OpenEXR writes its offset tables as the file object goes.
    const std::shared_ptr<EXROutputStream> stream = outputFile->getStream();
    // The shared pointer above keeps the stream alive beyond its holder, so the flush below also
    // covers what is written during this reset.
    outputFile.reset();

    ErrorChain error;
    if (const auto failure = stream->flush()) {
        pushError(error, where, -1, "Error flushing OpenExr output file: %s",
                  getErrorChainText(failure).ptr());
    }
    // The stream is closed even if the flush failed, and the chain can then carry both messages.
    if (const auto failure = stream->close()) {
        pushError(error, where, -1, "Error closing OpenExr output file: %s",
                  getErrorChainText(failure).ptr());
    }
    return error;
}
