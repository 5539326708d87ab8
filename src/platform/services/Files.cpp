// Whole-file reads and atomic replacement; see Files.h.
#include "platform/services/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cs {

namespace {

// Writes every byte and flushes the file to the disk; the system's reason when that fails.
bool WriteAndSync(const std::filesystem::path& part, std::string_view bytes, std::string& reason) {
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) reason = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// The rename reaches the disk with the folder's own entries; a folder that cannot be opened or
// flushed (some file systems refuse) leaves the rename done all the same.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = std::move(text).str();
    return true;
}

FileWrite ReplaceFile(const std::filesystem::path& file, std::string_view bytes) {
    FileWrite result;
    result.part = file;
    result.part += ".part";
    std::error_code ec;
    if (!WriteAndSync(result.part, bytes, result.reason)) {
        std::filesystem::remove(result.part, ec);
        return result;
    }
    result.written = true;
    std::filesystem::rename(result.part, file, ec);
    if (ec) {
        result.reason = ec.message();
        std::filesystem::remove(result.part, ec);
        return result;
    }
    SyncFolder(file.parent_path());
    result.ok = true;
    return result;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    const FileWrite w = ReplaceFile(file, bytes);
    if (w.ok) return true;
    error = w.written ? "cannot rename " + w.part.string() + ": " + w.reason : "cannot write " + w.part.string();
    return false;
}

}  // namespace cs
