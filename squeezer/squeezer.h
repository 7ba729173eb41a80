// TSqueezer, the stream compression component: it expands and verifies
// compressed blocks (block_format.h) and runs the coding engine in both
// directions. The front end that writes blocks is compress_block.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/streams.h"
#include "squeezer/block_format.h"
#include "squeezer/exceptions.h"
#include "squeezer/workspace.h"

// Values of a file-check event's mode; nothing in the component raises it.
enum class TSqueezerProcessMode { spmCompress, spmExpand };

using TSqueezerEvent = std::function<void(TStream& dest, TStream& source, std::string& CompressID,
                                          int32_t& Outputsize, int32_t& checksum)>;
using TExpandEvent = std::function<void(TStream& dest, TStream& source, int32_t Sourcesize,
                                        int32_t Destsize, const std::string& CompressID,
                                        int32_t& checksum)>;
using TRecognizeEvent = std::function<void(const std::string& CompressID, bool& recognized)>;
using TFilenameCheckEvent = std::function<void(std::string& filepath, TSqueezerProcessMode mode)>;

class TSqueezer : public TComponent {
public:
    explicit TSqueezer(TComponent* owner);
    ~TSqueezer() override;

    // Reads one compressed block from Source's position to its end and writes
    // the expanded bytes to Dest at its position. Raises on any failure;
    // nothing written is rolled back.
    void ExpandBlock(TStream& Dest, TStream& Source);

    // Runs one method in one direction from Source to Sink. Checksum receives
    // the sum of the uncompressed bytes. Returns the number of bytes written.
    int32_t CodeStream(TStream& Sink, TStream& Source, int32_t SourceSize, int32_t ExpandedSize,
                       uint8_t MethodIndex, int32_t& Checksum, bool Expanding, bool KeyedData);

    uint8_t MethodIndexFromID(const std::string& ID);

    // Published properties.
    TSqueezerEvent OnCompress;
    TExpandEvent OnExpand;
    TFilenameCheckEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TShowProgressEvent OnShowProgress;
    const std::string& TargetPath() const { return targetPath_; }
    void SetTargetPath(const std::string& value);
    bool MakeDirectories = false;
    bool ExceptionOnFileError = false;
    int32_t Key = 0;
    bool CheckSpaceBeforeExpand = false;

    // Subtracted from the input size to form the compress direction's output
    // limit; 0 unless a caller sets it (a negative margin lets a coded result
    // grow past its input, which tests of tiny inputs need).
    int32_t CompressMargin = 0;

    int32_t ElapsedTicks = 0;
    TSqueezerWorkspace& Workspace() { return *workspace_; }

private:
    void ExpandAndVerify(TStream& Dest, TStream& Source, int32_t SourceSize, int32_t ExpandedSize,
                         int32_t StoredChecksum, uint8_t MethodIndex, const std::string& MethodID,
                         int32_t LockMode);

    std::unique_ptr<TSqueezerWorkspace> workspace_;
    std::string targetPath_;
};
