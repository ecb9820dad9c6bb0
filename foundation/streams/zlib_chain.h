// The compressed bytes of a `ZMemStreamImpl`, and the zlib states that make and consume them.
#pragma once

#include "foundation/streams/block_chain.h"
#include "foundation/streams/stream.h"

#include <zlib.h>

#include <functional>

namespace TUtils {

/// Every operation works at one shared position, and whatever writes ends the data there.
class ZlibChain {
public:
    /// `onEmptied` runs when a lack of memory has made the chain give up all that it held.
    explicit ZlibChain(std::function<void()> onEmptied);
    ZlibChain(const ZlibChain&) = delete;
    ZlibChain& operator=(const ZlibChain&) = delete;
    ~ZlibChain();

    std::int64_t getSize() const { return size; }
    std::int64_t getPosition() const { return position; }

    /// Clamps `target` to the stored bytes.
    void seek(std::int64_t target);

    // The stored bytes as they are.
    ErrorChain store(const void* source, int count, int& written);
    ErrorChain storeFrom(PStream& source, std::int64_t count, std::int64_t& written);
    int fetch(void* destination, int count);
    ErrorChain sendTo(PStream& destination, std::int64_t count, std::int64_t& copied);

    /// Rewinds, ready to make or to read a new zlib stream.
    void restart();

    ErrorChain deflateAll(const void* source, int count);

    /// Ends the zlib stream; a second call changes nothing.
    ErrorChain finishDeflating();

    /// `produced` falls short of `count` only on failure or at the end of the zlib stream.
    ErrorChain inflateData(void* destination, int count, int& produced);
    bool hasInflateEnded() const { return inflateEnded; }

private:
    ErrorChain runDeflate(const void* source, int count, int flush);
    ErrorChain runInflate();
    ErrorChain checkInit(const char* where, const char* function, int status);
    ErrorChain describeInflateFailure(int status);
    ErrorChain failForLackOfBlock(const char* where);
    ErrorChain emptyAfter(ErrorChain error);
    void endZlibStates();

    BlockChain blocks;
    std::int64_t position = 0;
    std::int64_t size = 0;
    z_stream deflater = {};
    z_stream inflater = {};
    bool deflaterReady = false;
    bool inflaterReady = false;
    bool deflateEnded = false;
    bool inflateEnded = false;
    std::function<void()> onEmptied;
};

} // namespace TUtils
