#pragma once
// What the data communication needs of a transport: write a whole buffer, and
// deliver every received batch (one batch = one whole packet, or what arrived
// before the line went quiet) to a handler on the window's thread. The serial
// port and the TCP server frame their bytes with TBatchFramer.

#include "DataTypes.h"

#include <functional>

class ITransport {
public:
    using ReceiveHandler = std::function<void(const TByteArray&)>;

    virtual ~ITransport() = default;

    // Writes the buffer to the open link. Throws std::runtime_error when the link
    // is not open or the write fails.
    virtual void write(const TByteArray& bytes) = 0;

    // The reply time-out of the exchange that writes next: a transport that frames
    // its bytes waits that long for the bytes a received header has announced.
    virtual void SetReplyTimeout(int ms) { (void)ms; }
    // The exchange waiting for a reply has timed out: bytes held of an incomplete
    // batch are delivered now, as the incomplete reply they are.
    virtual void FlushHeld() {}

    // The data communication binds its Receive here. Called on the window's thread,
    // possibly from inside a local event loop; the handler may close the link.
    void setReceiveHandler(ReceiveHandler handler) { m_onReceive = std::move(handler); }

protected:
    void deliver(const TByteArray& batch)
    {
        if (m_onReceive)
            m_onReceive(batch);
    }

private:
    ReceiveHandler m_onReceive;
};
