/*
 * Emulates the device at the byte level: bytes fed in are split into packets, parsed, answered
 * from a configuration held per group, and the replies then pass through the injected faults
 * before they are returned. Data and control flow from feed to answerFrame to answer to
 * answerPacket, with startRead and readPacket serving reads. Several members carry state between
 * calls: the receive buffer, the trailing-zero flag, the firmware mode, the last reply that "FE"
 * repeats, the packets of a read in progress, and a log of every request. A read needs "F2" or
 * "F5" first and is then walked with "FF" acknowledges; "FA" opens a firmware transfer that the
 * next control command closes.
 */
#include "DeviceEmulator.h"

#include "N_Blowfish_simple.h"

#include <algorithm>
#include <utility>

namespace {

// The payload length sits in header bytes 4 (low) and 5 (high); for example 0x10 and 0x00 give 16,
// so the whole frame is 24 bytes.
constexpr std::size_t kHeaderLength = 8;
// Every firmware block must be exactly this size; a block of any other size during a transfer is
// answered with CRCERROR.
constexpr std::size_t kFirmwarePacketLength = 520;
constexpr std::uint8_t kPacketIdentifier = 0x02;
// Not a parser error key: it marks a logged wake-up request, so requestCommands lists it as "wake"
// and not as "?".
const std::string kWakeUp = "wake";

// Header fields that let a buffer be framed: identifier, reserved byte, a payload
// length that is a positive multiple of 8.
bool frameableHeader(const TByteArray& b) {
    // The size test comes first so the byte reads below stay within the buffer; byte 0 must be the
    // identifier and byte 3 must be zero.
    if (b.size() < kHeaderLength || b[0] != kPacketIdentifier || b[3] != 0x00)
        return false;
    const std::size_t length = b[4] | (static_cast<std::size_t>(b[5]) << 8);
    return length >= 8 && length % 8 == 0;
}

// Precondition: frameableHeader held, so at least the eight header bytes are present.
std::size_t framedLength(const TByteArray& b) {
    return kHeaderLength + (b[4] | (static_cast<std::size_t>(b[5]) << 8));
}

// Only used to decide framing during a firmware transfer; the parsed packet is thrown away.
bool parses(const TByteArray& packet) {
    try {
        PacketParserInstance().Parse(packet);
        return true;
    } catch (const EPacketError&) {
        return false;
    }
}

// The code field of a request: the six bytes after the command on the deciphered
// command line (the parser drops them, the device needs them).
std::string codeField(const TByteArray& raw) {
    // Deciphers everything after the header; a plain text shorter than 8 bytes or not starting
    // with 'F' gives an empty code.
    TByteArray payload(raw.begin() + kHeaderLength, raw.end());
    const TByteArray plain = DecryptBuffer(payload, kPacketKey);
    if (plain.size() < 8 || plain[0] != 'F')
        return {};
    // Bytes 2 to 7, the six that follow the two-character command.
    return std::string(plain.begin() + 2, plain.begin() + 8);
}

// Requests that carry an access code; answerPacket answers WRONG to them when the code differs.
bool commandHasCode(const std::string& command) {
    return command == "F2" || command == "F5" || command == "F4" || command == "FA" || command == "FB";
}

} // namespace

DeviceEmulator::DeviceEmulator(EmulatorFamily family) {
    setFamily(family);
}

// The model and version are set before restoreFactory, because the factory configuration depends
// on both the family and the version.
void DeviceEmulator::setFamily(EmulatorFamily family) {
    m_family = family;
    m_model = ModelText(family);
    m_version = DefaultVersion(family);
    restoreFactory();
}

void DeviceEmulator::restoreFactory() {
    m_groups = FactoryConfiguration(m_family, m_version);
}

// The group is picked by the id's first digit and searched in order; an id that is empty or starts
// with a non-digit gives nullopt.
std::optional<std::string> DeviceEmulator::value(const std::string& id) const {
    if (id.empty() || id[0] < '0' || id[0] > '9')
        return std::nullopt;
    for (const TPacketData& item : m_groups[static_cast<std::size_t>(id[0] - '0')])
        if (item.Id == id)
            return item.Value;
    return std::nullopt;
}

// Goes through storeItems, so identity items and ids that are not three characters starting with a
// digit are dropped without notice.
void DeviceEmulator::setValue(const std::string& id, const std::string& value) {
    storeItems({{id, value}});
}

// Items are stored into the group of their first character: an item with a known id
// takes the new value, an unknown one is appended. Items outside groups 0-9 and the
// identity items ("000"-"003", which only the device itself sets) are ignored.
void DeviceEmulator::storeItems(const TPacketDataArray& items) {
    for (const TPacketData& item : items) {
        if (item.Id.size() != 3 || item.Id[0] < '0' || item.Id[0] > '9')
            continue;
        if (item.Id >= "000" && item.Id <= "003")
            continue;
        TPacketDataArray& group = m_groups[static_cast<std::size_t>(item.Id[0] - '0')];
        // Only the first match is updated; when an item appears twice in one batch, the second
        // occurrence updates the entry the first one appended.
        auto it =
            std::find_if(group.begin(), group.end(), [&](const TPacketData& d) { return d.Id == item.Id; });
        if (it != group.end())
            it->Value = item.Value;
        else
            group.push_back(item);
    }
}

// Lists one entry per logged request: the parsed command, "wake" for a wake-up, and "?" for
// anything that did not frame or parse.
std::vector<std::string> DeviceEmulator::requestCommands() const {
    std::vector<std::string> commands;
    commands.reserve(m_requests.size());
    for (const EmulatorRequest& r : m_requests)
        commands.push_back(r.parsed ? r.packet.Command : r.error == kWakeUp ? r.error : std::string("?"));
    return commands;
}

TByteArray DeviceEmulator::BuildReply(const std::string& command, const TPacketDataArray& items,
                                      std::uint8_t count, std::uint8_t number) {
    TPacket packet;
    packet.PacketCount = count;
    packet.PacketNumber = number;
    packet.Command = command;
    packet.Items = items;
    return PacketParserInstance().Build(packet, "");
}

// Item "000" is left out while the model is empty, and "003" is sent only when m_sendsImei is set.
TByteArray DeviceEmulator::StatusReply() const {
    TPacketDataArray items;
    if (!m_model.empty())
        items.push_back({"000", m_model});
    items.push_back({"001", m_serial});
    items.push_back({"002", m_version});
    if (m_sendsImei)
        items.push_back({"003", m_imei});
    return BuildReply("F1", items);
}

// n is raised to at least 1, so zero or a negative n means the very next reply.
void DeviceEmulator::injectFault(EmulatorFault fault, int n, int param, const std::string& text) {
    m_faults.push_back({fault, std::max(1, n), param, text});
}

// Names are matched exactly and case-sensitively; an unknown name queues nothing and returns
// false.
bool DeviceEmulator::injectFault(const std::string& name, int n, int param, const std::string& text) {
    static const std::pair<const char*, EmulatorFault> kNames[] = {
        {"drop", EmulatorFault::Drop},         {"delay", EmulatorFault::Delay},
        {"corrupt", EmulatorFault::Corrupt},   {"split", EmulatorFault::Split},
        {"abort", EmulatorFault::Abort},       {"silent", EmulatorFault::Silent},
        {"renumber", EmulatorFault::Renumber}, {"wrong", EmulatorFault::Wrong},
        {"crcerror", EmulatorFault::CrcError}, {"recount", EmulatorFault::Recount},
        {"command", EmulatorFault::Command},
        {"status", EmulatorFault::Status},   {"unplug", EmulatorFault::Unplug},
    };
    for (const auto& [faultName, fault] : kNames)
        if (name == faultName) {
            injectFault(fault, n, param, text);
            return true;
        }
    return false;
}

// Also ends the silence that a Silent or Unplug fault began.
void DeviceEmulator::clearFaults() {
    m_faults.clear();
    m_silent = false;
}

// Bytes build up across calls: each pass frames one complete packet, and an incomplete tail waits
// for the next call. Faults are applied once, in order, to all the replies this call produced.
std::vector<EmulatorReply> DeviceEmulator::feed(const TByteArray& bytes) {
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    std::vector<TByteArray> replies;

    for (;;) {
        // The 0x00 the tool sends after every packet.
        if (m_expectTrailingZero && !m_buffer.empty()) {
            if (m_buffer.front() == 0x00)
                m_buffer.erase(m_buffer.begin());
            m_expectTrailingZero = false;
        }
        if (!m_inFirmware) {
            // Between packets: the 0x00 after each packet and any line noise are
            // skipped. The remote wake-up 00 00 07 is answered with the status.
            std::size_t skip = 0;
            while (skip < m_buffer.size() && m_buffer[skip] != kPacketIdentifier) {
                if (m_buffer[skip] == 0x07 && skip >= 2 && m_buffer[skip - 1] == 0x00 &&
                    m_buffer[skip - 2] == 0x00) {
                    EmulatorRequest wake;
                    wake.raw = {0x00, 0x00, 0x07};
                    wake.error = kWakeUp;
                    m_requests.push_back(wake);
                    // Kept as the last reply so that a following "FE" gets the status again.
                    m_lastReply = StatusReply(); // what a repeat request "FE" gets again
                    replies.push_back(m_lastReply);
                }
                ++skip;
            }
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(skip));
            if (m_buffer.size() < kHeaderLength)
                break;
            if (!frameableHeader(m_buffer)) {
                // A header nothing can be framed by: refuse what is there and start over.
                EmulatorRequest bad;
                bad.raw = m_buffer;
                bad.error = "ErrorBadHeader";
                m_requests.push_back(std::move(bad));
                m_buffer.clear();
                // The whole buffer is discarded, including any valid packet that followed the bad
                // header.
                replies.push_back(BuildReply("CRCERROR"));
                break;
            }
            const std::size_t length = framedLength(m_buffer);
            if (m_buffer.size() < length)
                break;
            answerFrame(length, replies);
        } else {
            // During a firmware transfer the packets are opaque 520-byte blocks whose
            // bytes may look like any header. Only a shorter packet that parses (a
            // repeat request, a new request) is taken by its header's length.
            if (m_buffer.empty())
                break;
            // By default a firmware-mode packet is taken as one opaque block.
            std::size_t length = kFirmwarePacketLength;
            if (m_buffer.size() >= kHeaderLength && frameableHeader(m_buffer)) {
                const std::size_t framed = framedLength(m_buffer);
                // A frameable header claiming 520 bytes or more still counts as a block. A shorter
                // one is taken by its own length only if those bytes parse; otherwise the data is
                // taken as a 520-byte block.
                if (framed < kFirmwarePacketLength) {
                    if (m_buffer.size() < framed)
                        break;
                    if (parses(TByteArray(m_buffer.begin(),
                                          m_buffer.begin() + static_cast<std::ptrdiff_t>(framed))))
                        length = framed;
                }
            } else if (m_buffer[0] == kPacketIdentifier && m_buffer.size() < kHeaderLength) {
                // An identifier with an incomplete header might start a short control packet, so
                // the emulator waits for more bytes before treating it as block data.
                break;
            }
            if (m_buffer.size() < length)
                break;
            answerFrame(length, replies);
        }
    }
    return applyFaults(std::move(replies));
}

// Removes the frame from the buffer and arms the trailing-zero skip before answering.
void DeviceEmulator::answerFrame(std::size_t length, std::vector<TByteArray>& replies) {
    TByteArray raw(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    m_expectTrailingZero = true;
    for (TByteArray& r : answer(raw))
        replies.push_back(std::move(r));
}

std::vector<TByteArray> DeviceEmulator::answer(const TByteArray& raw) {
    // Every request is logged in m_requests, parsed or not, before any reply is built.
    EmulatorRequest request;
    request.raw = raw;
    try {
        request.packet = PacketParserInstance().Parse(raw);
        request.parsed = true;
    } catch (const EPacketError& e) {
        request.error = e.key();
    }

    // Any parsed two-character "F" command except "F3" and "F1" counts as control here; everything
    // else is firmware data.
    if (m_inFirmware) {
        const bool control = request.parsed && request.packet.Command.size() == 2 &&
                             request.packet.Command[0] == 'F' && request.packet.Command != "F3" &&
                             request.packet.Command != "F1";
        if (!control) {
            // A block of the wrong length is logged but not stored, and the last reply is left
            // unchanged.
            if (raw.size() != kFirmwarePacketLength) {
                m_requests.push_back(std::move(request));
                return {BuildReply("CRCERROR")};
            }
            m_firmwarePackets.push_back(raw);
            m_requests.push_back(std::move(request));
            // Each accepted block's OK becomes the last reply, so "FE" repeats it.
            m_lastReply = BuildReply("OK");
            return {m_lastReply};
        }
        // "FE" keeps the transfer open; any other control command ends it and is then answered
        // normally below.
        if (request.packet.Command != "FE")
            m_inFirmware = false;
    }

    // Outside a transfer, a packet that does not parse gets CRCERROR, and m_lastReply is not
    // changed, since only answerPacket sets it.
    if (!request.parsed) {
        m_requests.push_back(std::move(request));
        return {BuildReply("CRCERROR")};
    }
    if (commandHasCode(request.packet.Command))
        request.code = codeField(raw);
    m_requests.push_back(request);
    return answerPacket(m_requests.back());
}

std::vector<TByteArray> DeviceEmulator::answerPacket(EmulatorRequest& request) {
    const TPacket& p = request.packet;
    const std::string& command = p.Command;

    // "FE" does not replace m_lastReply; when there is no last reply yet it gets no answer at all.
    if (command == "FE") {
        // The last reply again, as it was built (a fault spoilt it on the way only).
        if (m_lastReply.empty())
            return {};
        return {m_lastReply};
    }

    std::vector<TByteArray> out;
    // The code is checked before dispatch, so a wrong code changes nothing, and the WRONG reply
    // becomes the last reply.
    if (commandHasCode(command) && request.code != m_accessCode) {
        out.push_back(BuildReply("WRONG"));
    } else if (command == "F0") {
        out.push_back(StatusReply());
    } else if (command == "F2") {
        out = startRead();
    } else if (command == "F5") {
        restoreFactory();
        out = startRead();
    } else if (command == "FF") {
        // Acknowledge of packet k: send packet k + 1; the acknowledge of the last one
        // closes the read and is not answered.
        const std::size_t next = p.PacketNumber;
        if (m_readPackets.empty() || next > m_readPackets.size()) {
            return {};
        }
        if (next == m_readPackets.size()) {
            m_readPackets.clear();
            return {};
        }
        out.push_back(readPacket(next));
    } else if (command == "F4") {
        // Items listed in m_keptItems are removed before storing, so the emulator keeps its own
        // values; the reply is OK whatever was kept or ignored.
        TPacketDataArray taken = p.Items;
        std::erase_if(taken, [this](const TPacketData& item) {
            return std::find(m_keptItems.begin(), m_keptItems.end(), item.Id) != m_keptItems.end();
        });
        storeItems(taken);
        out.push_back(BuildReply("OK"));
    } else if (command == "FA") {
        // The first item's id and value joined together, or empty when the packet has no items.
        m_firmwareVersion = p.Items.empty() ? std::string() : p.Items.front().Id + p.Items.front().Value;
        // Both OK and READY open the transfer and clear the blocks received so far; VERNROK leaves
        // the mode unchanged.
        switch (m_firmwareAnswer) {
        case FirmwareAnswer::Ok:
            out.push_back(BuildReply("OK"));
            m_inFirmware = true;
            m_firmwarePackets.clear();
            break;
        case FirmwareAnswer::Ready:
            out.push_back(BuildReply("READY"));
            m_inFirmware = true;
            m_firmwarePackets.clear();
            break;
        case FirmwareAnswer::VersionNotOk:
            out.push_back(BuildReply("VERNROK"));
            break;
        }
    } else if (command == "FB") {
        // A restart is only counted; the configuration is left as it is.
        ++m_restarts;
        out.push_back(BuildReply("OK"));
    } else {
        // A reply word or data command sent to the device, or an unknown request.
        out.push_back(BuildReply("CRCERROR"));
    }
    if (!out.empty())
        m_lastReply = out.back();
    return out;
}

// Builds one read packet per non-empty group, in group order; an empty configuration still gives
// one empty packet, so the read has a packet to acknowledge.
std::vector<TByteArray> DeviceEmulator::startRead() {
    m_readPackets.clear();
    for (const TPacketDataArray& group : m_groups)
        if (!group.empty())
            m_readPackets.push_back(group);
    if (m_readPackets.empty())
        m_readPackets.push_back({});
    return {readPacket(0)};
}

TByteArray DeviceEmulator::readPacket(std::size_t index) const {
    const auto count = static_cast<std::uint8_t>(m_readPackets.size());
    // Packet numbers start at 1, while the index starts at 0.
    return BuildReply("F3", m_readPackets[index], count, static_cast<std::uint8_t>(index + 1));
}

// Each reply counts every pending fault down by one. The first fault in queue order that reaches
// zero applies, and any others reaching zero on that reply are removed without effect. While
// silent, replies are dropped before the countdown, so pending faults do not advance.
std::vector<EmulatorReply> DeviceEmulator::applyFaults(std::vector<TByteArray> replies) {
    std::vector<EmulatorReply> out;
    for (TByteArray& bytes : replies) {
        if (m_silent)
            continue;
        std::optional<PendingFault> due;
        for (auto it = m_faults.begin(); it != m_faults.end();) {
            if (--it->n == 0) {
                if (!due)
                    due = *it;
                it = m_faults.erase(it);
            } else {
                ++it;
            }
        }
        EmulatorReply reply;
        if (due) {
            switch (due->fault) {
            case EmulatorFault::Drop:
                continue;
            case EmulatorFault::Silent:
                m_silent = true;
                continue;
            case EmulatorFault::Unplug:
                // Nothing is answered any more: the line itself is gone.
                m_silent = true;
                reply.unplug = true;
                out.push_back(std::move(reply));
                continue;
            case EmulatorFault::Delay:
                // Only tags the reply with the delay in param; the bytes are unchanged.
                reply.delayMs = due->param;
                break;
            case EmulatorFault::Corrupt:
                // Alters the first byte after the header, leaving the header as it was.
                if (bytes.size() > kHeaderLength)
                    bytes[kHeaderLength] ^= 0x5A;
                break;
            case EmulatorFault::Abort:
                bytes = BuildReply("ABORT");
                break;
            case EmulatorFault::Wrong:
                bytes = BuildReply("WRONG");
                break;
            case EmulatorFault::CrcError:
                bytes = BuildReply("CRCERROR");
                break;
            // Replaces the command word, keeping the items, count and number when the reply
            // parses, and otherwise sending the bare word.
            case EmulatorFault::Command:
                try {
                    TPacket packet = PacketParserInstance().Parse(bytes);
                    bytes = BuildReply(due->text, packet.Items, packet.PacketCount, packet.PacketNumber);
                } catch (const EPacketError&) {
                    bytes = BuildReply(due->text);
                }
                break;
            // The status goes out as a separate reply just before this one; the break then lets
            // the original reply follow.
            case EmulatorFault::Status: {
                EmulatorReply status;
                status.pieces.push_back(StatusReply());
                out.push_back(std::move(status));
                break;
            }
            case EmulatorFault::Renumber:
                // The number is in the clear header, outside the checksum.
                if (bytes.size() > 2)
                    bytes[2] = static_cast<std::uint8_t>(due->param);
                break;
            case EmulatorFault::Recount:
                if (bytes.size() > 1)
                    bytes[1] = static_cast<std::uint8_t>(due->param);
                break;
            case EmulatorFault::Split: {
                // A positive param gives the first piece's length, and otherwise the reply is
                // halved. The clamp keeps both pieces non-empty: for a 24-byte reply, param 0
                // gives 12 and 12, and param 30 gives 23 and 1.
                std::size_t first = due->param > 0 ? static_cast<std::size_t>(due->param) : bytes.size() / 2;
                first = std::clamp<std::size_t>(first, 1, bytes.size() - 1);
                reply.pieces.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first));
                reply.pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
                out.push_back(std::move(reply));
                continue;
            }
            }
        }
        reply.pieces.push_back(std::move(bytes));
        out.push_back(std::move(reply));
    }
    return out;
}

std::string DeviceEmulator::ModelText(EmulatorFamily family) {
    switch (family) {
    case EmulatorFamily::N20:
        return "Dev: N20";
    case EmulatorFamily::N20D:
        return "Dev: N20D";
    case EmulatorFamily::N20_3G:
        return "Dev: N20_3G";
    case EmulatorFamily::NF20:
        return "Dev: NF20";
    case EmulatorFamily::N20F:
        return "Dev: N20F";
    case EmulatorFamily::N05:
        return "Dev: N05";
    case EmulatorFamily::N3:
        return "Dev: N3";
    }
    // A value outside the listed families falls back to the N20 text.
    return "Dev: N20";
}

std::string DeviceEmulator::DefaultVersion(EmulatorFamily family) {
    // N05 and N3 share one default version; every other family gets the other.
    switch (family) {
    case EmulatorFamily::N05:
    case EmulatorFamily::N3:
        return "Ver: 1.22";
    default:
        return "Ver: 1.27";
    }
}
