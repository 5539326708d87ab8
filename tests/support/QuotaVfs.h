// A small disk for SQLite, without mounting one: while a QuotaDisk lives, every SQLite file under
// its folder is on a disk of `bytes` bytes, shared with every other file in that folder. A write
// that would make the folder's files bigger than that fails as a full disk does (SQLITE_FULL);
// truncating gives the space back. Everything else goes to the system's own VFS unchanged, and
// files elsewhere (the store's scratch copies) are not counted.
//
// It is registered as SQLite's default VFS, so the code under test opens its files as it always
// does; the destructor puts the system's VFS back. One at a time, in one thread. Depends on SQLite.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace cs::testing {

class QuotaDisk {
public:
    QuotaDisk(std::filesystem::path folder, uintmax_t bytes) {
        State& s = Get();
        s.folder = std::move(folder);
        s.bytes = bytes;
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = *s.real;
        s.vfs.pNext = nullptr;
        s.vfs.zName = "cakeshop-quota";
        s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
        s.vfs.xOpen = &Open;
        sqlite3_vfs_register(&s.vfs, 1);
    }
    ~QuotaDisk() {
        State& s = Get();
        sqlite3_vfs_register(s.real, 1);
        sqlite3_vfs_unregister(&s.vfs);
    }
    QuotaDisk(const QuotaDisk&) = delete;
    QuotaDisk& operator=(const QuotaDisk&) = delete;

    void Resize(uintmax_t bytes) { Get().bytes = bytes; }
    // What the folder's files take now.
    static uintmax_t Used() {
        uintmax_t used = 0;
        std::error_code error;
        for (std::filesystem::directory_iterator it(Get().folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code sizeError;
            const uintmax_t size = std::filesystem::file_size(it->path(), sizeError);
            used += sizeError ? 0 : size;
        }
        return used;
    }
    // How many writes were refused for want of space.
    static int Refused() { return Get().refused; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool counted;
    };
    struct State {
        std::filesystem::path folder;
        uintmax_t bytes = 0;
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs = {};
        sqlite3_io_methods methods = {};
        int refused = 0;
    };
    static State& Get() {
        static State state;
        return state;
    }
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        State& s = Get();
        File* ours = reinterpret_cast<File*>(file);
        ours->base.pMethods = nullptr;
        ours->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
        std::memset(ours->real, 0, static_cast<size_t>(s.real->szOsFile));
        const int code = s.real->xOpen(s.real, name, ours->real, flags, outFlags);
        if (ours->real->pMethods == nullptr) {
            return code;
        }
        ours->counted = name != nullptr && std::filesystem::path(name).parent_path() == s.folder;
        // The real file's methods, with the size-changing ones checked first.
        s.methods = *ours->real->pMethods;
        s.methods.xClose = [](sqlite3_file* f) {
            const int closed = Real(f)->pMethods->xClose(Real(f));
            f->pMethods = nullptr;
            return closed;
        };
        s.methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), b, n, at); };
        s.methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            sqlite3_file* real = Real(f);
            if (reinterpret_cast<File*>(f)->counted) {
                sqlite3_int64 size = 0;
                real->pMethods->xFileSize(real, &size);
                const sqlite3_int64 growth = at + n - size;
                if (growth > 0 && Used() + static_cast<uintmax_t>(growth) > Get().bytes) {
                    ++Get().refused;
                    return SQLITE_FULL;
                }
            }
            return real->pMethods->xWrite(real, b, n, at);
        };
        s.methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); };
        s.methods.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
        s.methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); };
        s.methods.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
        s.methods.xUnlock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); };
        s.methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        };
        s.methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        };
        s.methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        s.methods.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
        s.methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
        };
        s.methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
        };
        s.methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        s.methods.xShmUnmap = [](sqlite3_file* f, int drop) { return Real(f)->pMethods->xShmUnmap(Real(f), drop); };
        s.methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return Real(f)->pMethods->xFetch(Real(f), at, n, out);
        };
        s.methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); };
        ours->base.pMethods = &s.methods;
        return code;
    }
};

}  // namespace cs::testing
