// The state behind an `ExrFile`, and what its two kinds of writer share.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/error_chain.h"
#include "image/col_cor.h"
#include "imagefiles/exr/exr_options.h"
#include "imagefiles/exr/writing/exr_pixel_block.h"
#include "imagefiles/image_records.h"
#include "imagelib/exr/exr_input_file.h"
#include "imagelib/exr/exr_output_files.h"

#include <ImfHeader.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RIAttributeList;

namespace TUtils {
class ProgressCallback;
}

/// Its operations may throw; `ExrFile` catches. Destroying it finishes an unclosed file.
class ExrFileDataBase {
public:
    virtual ~ExrFileDataBase() = default;

    /// Opens the named file for reading.
    TUtils::ErrorChain open();

    /// Null unless the file is open for reading.
    EXRMultiPartInputFile* getInputFile() { return inputFile.get(); }

    /// Called before each `writeRegion`. After a failure it answers that failure until `close`.
    virtual TUtils::ErrorChain create() = 0;

    /// Keeps the settings, and is ready for another file afterwards.
    virtual TUtils::ErrorChain close() = 0;

    virtual TUtils::ErrorChain setChannels(const TUtils::ChannelList* list) = 0;
    virtual TUtils::ErrorChain writeRegion(const TUtils::TNRegionData& region,
                                           TUtils::ProgressCallback* progress, int flags) = 0;

    // These write into the first header, and answer code -3 while there is none.
    virtual TUtils::ErrorChain setCameraInfo(const RICameraInfo& camera);
    virtual TUtils::ErrorChain setTovanInfo(const TUtils::StringMap& rendererInfo);
    virtual TUtils::ErrorChain setExtraAttributes(const RIAttributeList& attributes);
    virtual TUtils::ErrorChain setExtraAttributes(TUtils::TextRef text);
    TUtils::ErrorChain setStampText(TUtils::TextRef text);

    void setBitDepth(int bits) { pixelType = bits <= 16 ? Imf::HALF : Imf::FLOAT; }
    void setCompression(ExrCompression code) { compression = code; }
    void setFileName(TUtils::TextRef path) { fileName = path.ptr(); }
    virtual void setDataWindowMode(ExrDataWindowMode /*mode*/) {}

    /// What `setChannels` renamed, a sentence for each channel.
    const std::vector<std::string>& getRenamedChannels() const { return renamedChannels; }

    int width = 0;
    int height = 0;
    float pixelAspect = 1.0f;
    int tileWidth = 0;
    int tileHeight = 0;
    bool variableBucketSize = false;
    int colorSpace = 0; ///< Of a tiled file; the image's speaks for the others.
    RIRenderRegion renderRegion;
    int frameNumber = 0;
    Imath::V2i regionOrigin{0, 0};
    TUtils::ColCorList correctors; ///< Empty while corrections are off.

protected:
    /// What `setChannels` needs: a list and a resolution.
    TUtils::ErrorChain checkChannelList(const char* where, const TUtils::ChannelList* list) const;

    ExrChannelRules makeChannelRules(bool severalDepthChannels) const;

    /// A header without channels. The data window is given by its corner and size.
    Imf::Header makeHeader(std::int64_t x, std::int64_t y, int dataWidth, int dataHeight) const;

    /// Runs `makeFile` unless creation was tried before, and answers how that went.
    TUtils::ErrorChain createOnce(const char* where, const std::function<void()>& makeFile);

    /// Finishes `outputFile`, which may be null, and drops all that belongs to one file.
    TUtils::ErrorChain closeFiles(const char* where, std::unique_ptr<EXROStreamHolder> outputFile);

    /// Finishes `outputFile` alone, and answers whether all of it reached the disk.
    static TUtils::ErrorChain finishFile(const char* where,
                                         std::unique_ptr<EXROStreamHolder> outputFile);

    TUtils::CharString fileName;
    std::vector<Imf::Header> headers;  ///< One for each part.
    std::vector<ExrPixelBlock> blocks; ///< One for each channel.
    TUtils::ErrorChain creationError;
    std::vector<std::string> renamedChannels;

private:
    TUtils::ErrorChain editHeader(const char* where,
                                  const std::function<TUtils::ErrorChain(Imf::Header&)>& edit);

    Imf::PixelType pixelType = Imf::HALF;
    ExrCompression compression = ExrCompression::Zips;
    std::unique_ptr<EXRMultiPartInputFile> inputFile;
    bool creationTried = false;
};
