// What stands in a render's output file before the pixels.
#pragma once

#include "imagefiles/output_settings.h"
#include "imagefiles/ri_file_base.h"
#include "kelm2/core/api/image_setup.h"

namespace kelm {

/// The pixel aspect that every output file states, whatever the image's. Resuming compares it with
/// that of stored files.
constexpr float kOutputFilePixelAspect = 1.0f;

struct OutputFileHead {
    const OutputFileParams& params;
    const OutputSettings& settings;

    /// The channels are described by this image's callbacks or, when it is null or has none, by
    /// `hostChannels`.
    const TUtils::TNRegionData* image;
    const TUtils::ChannelList* hostChannels;

    bool isOpenExr;
    bool withRendererInfo;
    TUtils::ProgressCallback* log; ///< May be null.
};

/// Fails when the file would state no pixels, or when `image` is not null and has another size
/// than the file.
TUtils::ErrorChain checkOutputResolution(const char* where, const TUtils::TNRegionData* image,
                                         const OutputFileParams& params);

/// The same for an image of `width` by `height` pixels, also one that is not kept in memory.
TUtils::ErrorChain checkOutputResolution(const char* where, int width, int height,
                                         const OutputFileParams& params);

/// What stops an image file from replacing what is at `name`, with the cause.
TUtils::ErrorChain describeOutputNameError(TUtils::ErrorChain cause, const char* where,
                                           const TUtils::CharString& name);

/// Fails when an image file may not replace what is at `name`: only a regular file, or no file, is
/// replaced. Nothing is opened, since opening a pipe or a device may wait for ever. Clears what
/// ended writers left in the folder, as a replacement does.
TUtils::ErrorChain checkOutputName(const char* where, const TUtils::CharString& name);

/// Creates `file` under `name` and writes the head, up to the first step that fails.
TUtils::ErrorChain openImageFile(RIFileBase& file, const TUtils::CharString& name,
                                 const OutputFileHead& head);

} // namespace kelm
