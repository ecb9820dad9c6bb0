// Reads single tags of a raw image file, and replaces its note, without inflating any pixels.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/text/char_string.h"

class PBufStream;

// Each fills `target` with the bytes of its tag, or empties it when the file has none. When the
// file cannot be opened `target` stays as it is; a damaged file leaves what was found before the
// damage.
TUtils::ErrorChain readImageFileColorCorrections(TUtils::TextRef path, PBufStream& target);
TUtils::ErrorChain readImageFileColorCorrectionsKELM2(TUtils::TextRef path, PBufStream& target);
TUtils::ErrorChain readImageFileTovanSettings(TUtils::TextRef path, PBufStream& target);
TUtils::ErrorChain readImageFileTovanRTSettings(TUtils::TextRef path, PBufStream& target);

/// Puts the terminated note, or the empty text, into `buffer`; `kRINoteSize` bytes hold any note.
TUtils::ErrorChain readImageFileNote(TUtils::TextRef path, char* buffer, int bufferSize);

/// What `replaceImageFileNote` learns about the file on its way.
struct NoteFileInfo {
    int width = 0;
    int height = 0;
    int renderTime = 0;
    int frameNumber = 0;
    bool hasFrameNumber = false;
    int sceneFlags = 0;
    TUtils::CharString sceneName;
};

/// Overwrites the note in place with the first 1023 bytes of `note`, or appends one to a file that
/// has none. A null note empties an existing one and adds none.
TUtils::ErrorChain replaceImageFileNote(TUtils::TextRef path, TUtils::TextRef note,
                                        NoteFileInfo* info = nullptr);
