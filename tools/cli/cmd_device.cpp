// Device commands of nconfig-cli: list the ports, ask a device for its identity,
// read and print its whole configuration. The link (--port or --listen) and the
// session on it come from DeviceSession, shared by every device command.

#include "Cli.h"
#include "Console.h"
#include "ComPort.h"
#include "DeviceSession.h"
#include "ShownSettings.h"

#include <iomanip>
#include <iostream>

namespace {

// A plain text is enough here because, unlike the other usages, no shared option text is appended.
const char* const kPortsUsage = "usage: nconfig-cli ports\n"
                                "\n"
                                "Lists the serial ports present (name, description, USB vendor:product\n"
                                "where known) and the built-in demo device.\n";

const std::string kStatusUsage =
    std::string("usage: nconfig-cli status (--port PORT | --listen [ADDR:]PORT) [--raw]\n"
                "                          [--timeout MS] [--wait SECONDS] [--verbose]\n"
                "\n"
                "Asks the device for its identity and prints model, serial number,\n"
                "firmware version and IMEI, one labelled line each (\"model:   N20D\").\n"
                "Exit status 1 with the reason when the device cannot be asked.\n"
                "\n"
                "  --raw              the texts as the device sends them (\"Dev: N20D\")\n"
                "\n") +
    cli::kLinkOptionsUsage;

const std::string kDumpUsage =
    std::string("usage: nconfig-cli dump (--port PORT | --listen [ADDR:]PORT) --code NNNN\n"
                "                        [--timeout MS] [--verbose]\n"
                "\n"
                "Reads the whole configuration from the device with the access code\n"
                "NNNN (four digits) and prints its items group by group, one\n"
                "\"ID<TAB>VALUE\" line each. Exit status 1 with the reason when the read\n"
                "fails.\n"
                "\n") +
    cli::kLinkOptionsUsage;

// Help is checked first; after that, any argument at all is a usage error naming the first one.
int PortsCommand(const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kPortsUsage;
        return cli::Ok;
    }
    if (!args.empty())
        return cli::usageError("ports: unexpected argument '" + args.front() + "'", kPortsUsage);
    for (const TPortInfo& port : TComPort::AvailablePorts()) {
        // Each row is left aligned: the name padded to 16 characters, then the description padded
        // to 36.
        std::cout << std::left << std::setw(16) << port.Name.toStdString();
        std::string description = port.Description.toStdString();
        // The manufacturer is added only when present and different from the description. For
        // example, description "" and manufacturer "M" gives "M", while both empty prints "-".
        if (!port.Manufacturer.isEmpty() && port.Manufacturer != port.Description)
            description += (description.empty() ? "" : ", ") + port.Manufacturer.toStdString();
        std::cout << ' ' << std::setw(36) << (description.empty() ? "-" : description);
        if (port.HasUsbIds) {
            // Vendor and product are printed as four hex digits each, so 0x403 shows as "0403".
            // Decimal and space fill are restored so the next row's padding is not zeros.
            std::cout << " USB " << std::hex << std::setfill('0') << std::right << std::setw(4)
                      << port.VendorId << ':' << std::setw(4) << port.ProductId << std::dec
                      << std::setfill(' ');
        } else if (!port.Demo) {
            std::cout << " -";
        }
        std::cout << '\n';
    }
    return cli::Ok;
}

int StatusCommand(const cli::Args& args) {
    cli::DeviceOptions options;
    if (auto exit = cli::parseDeviceOptions(args, kStatusUsage, {}, {"raw"}, options))
        return *exit;
    cli::DeviceSession session(options.verbose);
    if (!session.Open(options))
        return cli::Failed;
    // QueryStatus leaves its answer in session.Packets. A failure is reported while the session is
    // still open.
    const bool ok = session.Comm().QueryStatus();
    if (!ok)
        session.ReportFailure();
    // Nothing was changed: the remote device is not restarted, only let go.
    session.Close();
    if (!ok)
        return cli::Failed;
    // The IMEI defaults to "N/A", which stays when no item "003" arrives. Repeated ids overwrite,
    // so the last one wins.
    cli::Identity identity{{}, {}, {}, "N/A"};
    for (const TPacket& packet : session.Packets)
        for (const TPacketData& item : packet.Items) {
            if (item.Id == "000")
                identity.model = item.Value;
            else if (item.Id == "001")
                identity.serial = item.Value;
            else if (item.Id == "002")
                identity.version = item.Value;
            else if (item.Id == "003")
                identity.imei = item.Value;
        }
    // --raw is handed to PrintIdentity, which chooses between the labelled lines and the device's
    // own texts.
    cli::PrintIdentity(std::cout, identity, options.options.has("raw"));
    session.FlushPosted();
    return cli::Ok;
}

int DumpCommand(const cli::Args& args) {
    cli::DeviceOptions options;
    if (auto exit = cli::parseDeviceOptions(args, kDumpUsage, {"code"}, {}, options))
        return *exit;
    std::string code;
    if (auto exit = cli::parseAccessCode(options.options, kDumpUsage, code))
        return *exit;
    cli::DeviceSession session(options.verbose);
    if (!session.Open(options))
        return cli::Failed;
    const bool ok = session.Comm().ReadSettings(code, true, false);
    if (!ok)
        session.ReportFailure();
    // Unlike status, the close here is given the access code that was used for the read.
    session.Close(code);
    if (!ok)
        return cli::Failed;
    for (const TPacket& packet : session.Packets) {
        // The group label is the first character of the packet's first item id, so id "214" gives
        // "2". An empty packet shows "?".
        const std::string group = packet.Items.empty() ? "?" : packet.Items.front().Id.substr(0, 1);
        std::cout << "# group " << group << " (packet " << int(packet.PacketNumber) << " of "
                  << int(packet.PacketCount) << ", " << packet.Items.size() << " items)\n";
        for (const TPacketData& item : packet.Items)
            std::cout << ConsoleDeviceText(item.Id) << '\t' << ConsoleDeviceText(item.Value) << '\n';
    }
    // Posted work is flushed only after all items are printed.
    session.FlushPosted();
    return cli::Ok;
}

} // namespace

NCONFIG_CLI_COMMAND("ports", "list the serial ports and the demo device", PortsCommand);
NCONFIG_CLI_COMMAND("status", "identity of the device on a port (model, serial, version, IMEI)",
                    StatusCommand);
NCONFIG_CLI_COMMAND("dump", "read the whole configuration from a device and print it", DumpCommand);
