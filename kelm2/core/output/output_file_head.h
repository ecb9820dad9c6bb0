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

/// Creates `file` under `name` and writes the head, up to the first step that fails.
TUtils::ErrorChain openImageFile(RIFileBase& file, const TUtils::CharString& name,
                                 const OutputFileHead& head);

} // namespace kelm
