#pragma once
// Opening a file that the user named for reading, safely, in plain C++ (the
// firmware loader uses it without Qt). Whatever the name points at, neither the
// open nor a read blocks and nothing takes unbounded memory: anything but a
// regular file (a FIFO, a device such as /dev/zero, a folder, a socket) is
// refused without waiting for data, and so is a file larger than the caller's
// bound, before its contents are read. A file that grows past the bound while it
// is read is noticed too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace RegularFile {

enum class TOpenResult {
    Ok,
    NotFound,   // no such file
    CannotOpen, // exists, but no permission or another failure
    NotRegular, // a folder, FIFO, socket or device
    TooLarge,   // more than the bound
};

// One file open for reading. Closed by its destructor.
class TReader {
public:
    TReader() = default;
    ~TReader();
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    // Opens the file at utf8Path when it is a regular file of at most maxBytes
    // bytes. On failure, error (when given) receives a short English reason.
    TOpenResult Open(const std::string& utf8Path, std::uint64_t maxBytes, std::string* error = nullptr);

    // The size the file had when it was opened.
    std::uint64_t Size() const { return m_size; }

    // Reads up to size bytes: the count read, 0 at the end of the file, -1 on a
    // read error, -2 once more than the bound has been read (the file grew).
    std::ptrdiff_t Read(void* data, std::size_t size);

private:
    void close();

#ifdef _WIN32
    std::FILE* m_file = nullptr;
#else
    int m_fd = -1;
#endif
    std::uint64_t m_size = 0;
    std::uint64_t m_max = 0;
    std::uint64_t m_read = 0;
};

// True when a file may be written whole at utf8Path, replacing what is there:
// nothing is there yet, or a regular file is (a link is followed). Anything
// else (a FIFO, a device, a socket, a folder) is refused with a reason in error
// (when given): writing a new file in its place would destroy it (run as root,
// a device node such as /dev/null), and writing into it would block or vanish.
// A name that cannot be looked at is left to the writer to report.
bool CanReplace(const std::string& utf8Path, std::string* error = nullptr);

// "larger than N bytes", the reason given for TooLarge.
std::string TooLargeReason(std::uint64_t maxBytes);

} // namespace RegularFile
