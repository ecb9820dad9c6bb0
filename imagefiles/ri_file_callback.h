// The visitor that receives the contents of an image file as it is parsed.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/text/char_string.h"
#include "imagefiles/image_records.h"
#include "imagefiles/raw/raw_format.h"

class PStream;
class RIAttributeList;

namespace TUtils {
class ChunkedBuffer;
}

/// An operation that answers false ends the parse of a raw image file with an error. Arguments are
/// valid during the call only, and hold the file's values unchecked. Streams arrive closed and hold
/// exactly the stored bytes.
///
/// `RIFileMT` calls `setImageData` on several threads at once. Every other call comes from the
/// parsing thread, and only `parseTag` and `wantsUncorrectedRGB` while blocks are being delivered.
class RIFileCallback {
public:
    enum class TagAction { kSkip = -1, kStop = 0, kRead = 1 };

    /// Asked before each tag of a raw image file.
    virtual TagAction parseTag(const RITagHeader& /*tag*/) { return TagAction::kRead; }

    virtual bool setResolution(int width, int height, float pixelAspect) = 0;
    virtual bool setNumChannels(int count) = 0;
    virtual bool setChannel(int index, TUtils::DataType type, int alias, const char* name,
                            int flags) = 0;

    /// `pixels` holds `width` x `height` elements, row by row. The unit of `count` differs between
    /// the readers, so it is of no use.
    virtual bool setImageData(const TUtils::ChunkedBuffer& pixels, int count, int channelIndex,
                              int x, int y, int width, int height, int flags, int extra) = 0;

    virtual bool setCameraInfo(const RICameraInfo& /*camera*/) { return true; }
    virtual bool setTovanInfo(const TUtils::StringMap& /*rendererInfo*/) { return true; }
    virtual bool setRenderRegion(const RIRenderRegion& /*region*/) { return true; }

    /// `pixels` holds `count` elements of three bytes: red, green, blue.
    virtual bool setPreview(const TUtils::ChunkedBuffer& /*pixels*/, int /*count*/, int /*width*/,
                            int /*height*/)
    {
        return true;
    }

    virtual bool setSceneInfo(const RISceneInfo& /*sceneInfo*/) { return true; }

    /// No reader calls it.
    virtual bool reservedOperation() { return false; }

    virtual bool setStampData(PStream& /*stream*/) { return true; }

    /// Called with null first. True asks for the text in a second call; false has the note
    /// overwritten with `getReplacementNote`, which needs a stream that can be written.
    virtual bool setNote(const char* /*text*/) { return true; }

    /// Null counts as the empty text.
    virtual const char* getReplacementNote() { return nullptr; }

    virtual bool setOverlayTextData(PStream& /*stream*/) { return true; }
    virtual bool setTovanSettings(PStream& /*stream*/) { return true; }
    virtual bool setColorCorrections(PStream& /*stream*/) { return true; }
    virtual bool setColorCorrectionsKELM2(PStream& /*stream*/) { return true; }
    virtual bool setTovanRTSettings(PStream& /*stream*/) { return true; }
    virtual bool setResumingData(PStream& /*stream*/) { return true; }
    virtual bool setFrameNumber(int /*frame*/) { return true; }
    virtual bool setEXRExtraAttr(const TUtils::CharString& /*text*/) { return true; }

    /// OpenEXR files only.
    virtual bool setExtraAttributeList(const RIAttributeList& /*attributes*/) { return true; }

    /// The answer is ignored.
    virtual bool setStampText(const char* /*text*/) { return true; }

    /// A sentence for the user on what the reader changed so that the file reads as a whole, such
    /// as a channel's name.
    virtual void addWarning(const char* /*text*/) {}

    /// Which copy of a colour channel to deliver when a file holds it both corrected and as
    /// rendered.
    virtual bool wantsUncorrectedRGB() { return false; }

protected:
    ~RIFileCallback() = default;
};

/// The base of visitors that pick a few tags and have no use for the image itself.
class RIMetadataCallback : public RIFileCallback {
public:
    bool setResolution(int, int, float) override { return true; }
    bool setNumChannels(int) override { return true; }
    bool setChannel(int, TUtils::DataType, int, const char*, int) override { return true; }

    bool setImageData(const TUtils::ChunkedBuffer&, int, int, int, int, int, int, int, int) override
    {
        return true;
    }

protected:
    ~RIMetadataCallback() = default;
};
