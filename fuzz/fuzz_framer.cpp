// libFuzzer target for the framing of received bytes (serial line and TCP): the
// bytes arrive in pieces of a size the first input byte chooses, then whatever is
// held is flushed, as a timed-out exchange does.
//
// Besides "no crash, no sanitizer report" it checks:
// - no batch is empty or starts with a packet terminator (0x00);
// - a batch handed over while bytes arrive is one complete packet by its header,
//   or bytes that cannot start a packet;
// - nothing is lost or invented: the batches, joined, are the input without some
//   of its zero bytes, and nothing is held after the flush.

#include "BatchFramer.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The framer's timers need an event dispatcher on this thread.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 32 + 1;
    const TByteArray stream(data + 1, data + size);

    std::vector<TByteArray> batches;
    bool flushing = false;
    TBatchFramer framer([&](const TByteArray& batch) {
        if (batch.empty() || batch.front() == 0x00)
            std::abort();
        if (!flushing && TBatchFramer::CompleteBatchLength(batch) != batch.size())
            std::abort();
        batches.push_back(batch);
    });
    for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
        const std::size_t end = std::min(stream.size(), offset + piece);
        framer.Feed(TByteArray(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                               stream.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    flushing = true;
    framer.Flush();
    if (framer.Holding())
        std::abort();

    std::size_t in = 0;
    for (const TByteArray& batch : batches)
        for (std::uint8_t byte : batch) {
            while (in < stream.size() && stream[in] != byte) {
                if (stream[in] != 0x00)
                    std::abort(); // a byte that is not a terminator went missing
                ++in;
            }
            if (in == stream.size())
                std::abort(); // a byte the input did not have
            ++in;
        }
    for (; in < stream.size(); ++in)
        if (stream[in] != 0x00)
            std::abort();
    return 0;
}
