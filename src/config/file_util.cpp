#include "config/file_util.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vornik {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read in large blocks: a character at a time costs seconds on a file of
    // a few hundred megabytes. The size is a hint only (pipes and special
    // files have none, and a file may change while it is read).
    constexpr std::size_t kBlock = 1 << 20;
    std::string data;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0) data.reserve(static_cast<std::size_t>(size) + kBlock);
    while (in) {
        const std::size_t at = data.size();
        data.resize(at + kBlock);
        in.read(data.data() + at, static_cast<std::streamsize>(kBlock));
        data.resize(at + static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return data;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    auto fail = [&](const std::string& what, int err) {
        throw std::runtime_error(path.string() + ": " + what + ": " + std::strerror(err));
    };
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) fail("cannot create a temporary file", errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            fail("cannot write", err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Keep the permissions of the file being replaced; a new file gets the
    // usual 0666 less the umask rather than mkstemp's 0600.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    bool ok = ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        fail("cannot write", err);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmpl.c_str());
        fail("cannot replace the file", err);
    }
}

}  // namespace vornik
