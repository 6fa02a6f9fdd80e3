/*
 * Implements the bounded reader and the replace check twice: with std::filesystem and stdio on
 * Windows, and with stat, open and read elsewhere. Open examines the name before opening it. It
 * refuses anything that is not a regular file or that exceeds the bound, and records the size.
 * Read then counts every byte, so growth past the bound shows as -2. Failure reasons go through
 * fail, so each refusal is a single return.
 */
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile {

namespace {

TOpenResult fail(TOpenResult result, std::string* error, const std::string& reason) {
    if (error)
        *error = reason;
    return result;
}

} // namespace

std::string TooLargeReason(std::uint64_t maxBytes) {
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

#ifdef _WIN32
bool CanReplace(const std::string& utf8Path, std::string* error) {
    try {
        std::error_code ec;
        const auto status =
            std::filesystem::status(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())), ec);
        // A lookup error, a missing name or a regular file allows the write; only an existing
        // target that is not a regular file is refused.
        if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
            return true;
    } catch (const std::exception&) {
        return true;
    }
    if (error)
        *error = "not a regular file";
    return false;
}
#else
bool CanReplace(const std::string& utf8Path, std::string* error) {
    struct stat st {};
    // stat follows links, so a link to a regular file passes; an empty name or a failed stat
    // allows the write.
    if (utf8Path.empty() || ::stat(utf8Path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return true;
    if (error)
        *error = "not a regular file";
    return false;
}
#endif

TReader::~TReader() {
    close();
}

#ifdef _WIN32

void TReader::close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

TOpenResult TReader::Open(const std::string& utf8Path, std::uint64_t maxBytes, std::string* error) {
    // Opening again closes any earlier file and resets the counters, so one reader can be reused.
    close();
    m_max = maxBytes;
    m_read = 0;
    try {
        const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (utf8Path.empty() || !std::filesystem::exists(status))
            return fail(TOpenResult::NotFound, error, "no such file");
        if (!std::filesystem::is_regular_file(status))
            return fail(TOpenResult::NotRegular, error, "not a regular file");
        const auto size = std::filesystem::file_size(path, ec);
        if (ec)
            return fail(TOpenResult::CannotOpen, error, ec.message());
        if (size > maxBytes)
            return fail(TOpenResult::TooLarge, error, TooLargeReason(maxBytes));
        m_file = _wfopen(path.c_str(), L"rb");
        if (!m_file)
            return fail(TOpenResult::CannotOpen, error, std::strerror(errno));
        m_size = size;
        return TOpenResult::Ok;
    } catch (const std::exception& e) {
        return fail(TOpenResult::CannotOpen, error, e.what());
    }
}

std::ptrdiff_t TReader::Read(void* data, std::size_t size) {
    if (!m_file)
        return -1;
    // Once the bound has been passed, every further call keeps returning -2.
    if (m_read > m_max)
        return -2;
    // One byte past the bound is enough to know the file grew.
    size = std::min<std::uint64_t>(size, m_max + 1 - m_read);
    // Example: bound 100, 90 bytes read so far, 4096 asked. At most 11 bytes are read; if all 11
    // arrive, the count reaches 101 and -2 is returned.
    const std::size_t n = std::fread(data, 1, size, m_file);
    // fread gives 0 both at the end and on error; only the error flag tells them apart, so a clean
    // end returns 0.
    if (n == 0 && std::ferror(m_file))
        return -1;
    m_read += n;
    return m_read > m_max ? -2 : std::ptrdiff_t(n);
}

#else

void TReader::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

TOpenResult TReader::Open(const std::string& utf8Path, std::uint64_t maxBytes, std::string* error) {
    close();
    m_max = maxBytes;
    m_read = 0;
    // Look before opening: opening some devices has effects of its own, and
    // opening a FIFO waits for a writer.
    struct stat st {};
    if (utf8Path.empty())
        return fail(TOpenResult::NotFound, error, std::strerror(ENOENT));
    if (::stat(utf8Path.c_str(), &st) != 0) {
        const int code = errno;
        // A missing component, or a path through something that is not a folder, is NotFound;
        // permission and other errors are CannotOpen.
        return fail(code == ENOENT || code == ENOTDIR ? TOpenResult::NotFound : TOpenResult::CannotOpen, error,
                    std::strerror(code));
    }
    if (!S_ISREG(st.st_mode))
        return fail(TOpenResult::NotRegular, error, "not a regular file");
    if (std::uint64_t(st.st_size) > maxBytes)
        return fail(TOpenResult::TooLarge, error, TooLargeReason(maxBytes));

    // Non-blocking, so that a name swapped for a FIFO in between cannot make the
    // open wait; the checks are made again on what was opened.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(TOpenResult::CannotOpen, error, std::strerror(errno));
    // The descriptor is stored before the checks so that close releases it on each failure below.
    m_fd = fd;
    // fstat checks the object actually opened, catching a name replaced after the first stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return fail(TOpenResult::NotRegular, error, "not a regular file");
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        close();
        return fail(TOpenResult::TooLarge, error, TooLargeReason(maxBytes));
    }
    m_size = std::uint64_t(st.st_size);
    return TOpenResult::Ok;
}

std::ptrdiff_t TReader::Read(void* data, std::size_t size) {
    if (m_fd < 0)
        return -1;
    if (m_read > m_max)
        return -2;
    // One byte past the bound is enough to know the file grew.
    size = std::size_t(std::min<std::uint64_t>(size, m_max + 1 - m_read));
    for (;;) {
        const ssize_t n = ::read(m_fd, data, size);
        // A read interrupted by a signal is retried rather than reported as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        m_read += std::uint64_t(n);
        return m_read > m_max ? -2 : std::ptrdiff_t(n);
    }
}

#endif

} // namespace RegularFile
