// Whole files: reading one into memory, and replacing one so that a crash or a power cut at any
// moment leaves either the old file or the new one, never a part of either. A file is replaced by
// writing "<file>.part" in the same folder, flushing it to the disk (fsync), renaming it over the
// file and flushing the folder; on failure the part file is removed and the old file stays.
// POSIX (open, fsync, rename); any thread, one writer a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cs {

// The whole file's bytes into `out`; false (and `out` untouched) when it cannot be opened.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out);

struct FileWrite {
    bool ok = false;              // the file holds the bytes
    bool written = false;         // the part file was written and flushed (false: that failed)
    std::filesystem::path part;   // "<file>.part"
    std::string reason;           // why the write or the rename failed (the system's words)
};

// Replaces `file` with `bytes` as described above.
FileWrite ReplaceFile(const std::filesystem::path& file, std::string_view bytes);
// The same; on failure `error` says "cannot write <part>" or "cannot rename <part>: <reason>".
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

}  // namespace cs
