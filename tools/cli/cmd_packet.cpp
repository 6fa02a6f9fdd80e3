// nconfig-cli packet ...: decode and encode packets as they travel on the serial
// line, and run the checksum and cipher on raw bytes. Meant for anyone looking at
// captured traffic or crafting a packet by hand.

#include "Cli.h"
#include "ConsoleTexts.h"
#include "N_Blowfish_simple.h"
#include "N_CRC16.h"
#include "NumberOption.h"
#include "PacketParser.h"

#include <cstdio>
#include <iostream>

namespace {

// Splits the packet command into five subcommands (decode, encode, crc, encrypt, decrypt), each
// taking its input as hex or as escaped text on the command line. PacketCommand picks the
// subcommand from the first argument and passes the rest on. Each subcommand answers --help itself
// and checks its options through cli::parseOptions. It then converts arguments with readHex or
// unescape and calls the packet parser, Crc16 or the cipher buffers. Failures of the packet layer
// come back as EPacketError and are printed through failureText. escape and unescape are inverses,
// so an item line printed by decode can be passed back to encode --item.
const char* const kUsage = "usage: nconfig-cli packet SUBCOMMAND [ARGS...]\n"
                           "\n"
                           "Subcommands:\n"
                           "  decode HEX                      header fields, command and items of a packet\n"
                           "  encode --command CMD [OPTIONS]  build a packet and print it as hex\n"
                           "  crc HEX                         16-bit checksum of the bytes\n"
                           "  encrypt --key KEY HEX           encipher the bytes (length a multiple of 8)\n"
                           "  decrypt --key KEY HEX           decipher the bytes (length a multiple of 8)\n"
                           "\n"
                           "HEX is pairs of hexadecimal digits without separators; output hex is upper\n"
                           "case. Run 'nconfig-cli packet SUBCOMMAND --help' for details.\n";

const char* const kDecodeUsage =
    "usage: nconfig-cli packet decode HEX\n"
    "\n"
    "Checks and deciphers the packet HEX and prints its header fields, its\n"
    "command and one Id=Value line per item. Bytes outside printable ASCII, and\n"
    "the backslash, are shown as \\xNN; so is '=' inside an id, so every item\n"
    "line can be given back to 'packet encode --item'.\n"
    "A packet as the tool sends it is followed by one 00 byte that is not part\n"
    "of the packet: leave it out.\n"
    "Exit status 1 and the reason (in the language chosen in Nconfig) when the\n"
    "packet is not valid.\n";

const char* const kEncodeUsage =
    "usage: nconfig-cli packet encode --command CMD [--code CODE] [--count N]\n"
    "                                 [--number N] [--item ID=VALUE]...\n"
    "\n"
    "Builds a packet and prints it as hex (without the 00 byte the tool sends\n"
    "after it).\n"
    "  --command CMD    request code (F0 F2 F4 F5 FA FB FE FF) or reply word (OK ...)\n"
    "  --code CODE      access code for the code field of F commands; shorter codes\n"
    "                   are filled with 0 to six characters (default: 000000)\n"
    "  --count N        PacketCount, 0 to 255 (default 1)\n"
    "  --number N       PacketNumber, 0 to 255 (default 1)\n"
    "  --item ID=VALUE  one item, in order; repeat as needed. The id is the text\n"
    "                   before the first '='; it may be empty (=VALUE).\n"
    "In every text \\xNN stands for the byte with hex value NN and \\\\ for a\n"
    "backslash.\n";

const char* const kCrcUsage = "usage: nconfig-cli packet crc HEX\n"
                              "\n"
                              "Prints the 16-bit checksum packets carry for their plaintext, as four\n"
                              "hex digits (the value, high digit first).\n";

const char* const kCipherUsage = "usage: nconfig-cli packet encrypt --key KEY HEX\n"
                                 "       nconfig-cli packet decrypt --key KEY HEX\n"
                                 "\n"
                                 "Enciphers or deciphers HEX (a multiple of 8 bytes) under KEY and prints\n"
                                 "the result as hex. Packets use the key 7130462958. \\xNN in KEY stands\n"
                                 "for a raw byte, \\\\ for a backslash.\n";

// "\xNN" is a raw byte, "\\" a backslash; any other backslash is an error.
bool unescape(const std::string& text, std::string& out, std::string& error) {
    // Escapes are read left to right, one at a time: "\\x41" gives a backslash followed by "x41",
    // because the doubled backslash is used up before the x is seen.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // A lone trailing backslash fails both tests and ends in the error below.
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
            continue;
        }
        // The check needs two characters after the x, so "\x4" at the end of the text is refused
        // rather than read as a single digit.
        if (i + 3 < text.size() && text[i + 1] == 'x') {
            try {
                // HexToBytes throws EPacketError when the pair is not hex; that throw is caught
                // and leads to the same error as any other bad escape.
                const TByteArray b = HexToBytes(text.substr(i + 2, 2));
                out.push_back(static_cast<char>(b[0]));
                // Skips the x and both digits; the loop's ++i then moves past the last of them.
                i += 3;
                continue;
            } catch (const EPacketError&) {
            }
        }
        error = "bad escape in '" + text + "' (use \\xNN or \\\\)";
        return false;
    }
    return true;
}

// The byte is tested as unsigned char so that bytes of 0x80 and above count as outside 0x20..0x7E.
// The '=' test is applied only to ids, because encode splits an item at the first '=' of its text.
// For example, id "a=b" with value "c=d" prints as a\x3Db=c=d, which reads back with the same id
// and value.
std::string escape(const std::string& text, bool inId) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E || c == '\\' || (inId && c == '=')) {
            char buf[5];
            // Writes four characters plus the terminator into the five-byte buffer, for example
            // byte 0x0A gives \x0A.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The failure of the packet layer as the window would show it: the text of its
// message key.
std::string failureText(const EPacketError& error) {
    const cli::ConsoleTexts texts;
    // The message key of the error is turned into its text, so the user sees the reason in the
    // chosen language and not the key.
    return cli::MessageText(QString::fromStdString(error.key()));
}

// Hex argument to bytes. Prints the failure and returns false on invalid pairs.
bool readHex(const std::string& command, const std::string& text, TByteArray& out) {
    try {
        // The whole argument is converted in one call; an invalid pair aborts it with
        // EPacketError, and out is left as it was.
        out = HexToBytes(text);
    } catch (const EPacketError& e) {
        std::cerr << "nconfig-cli: packet " << command << ": " << failureText(e) << '\n';
        return false;
    }
    // The check runs only after a successful conversion, so an odd length that also holds a bad
    // pair reports only the bad pair.
    if (text.size() % 2 != 0)
        std::cerr << "nconfig-cli: packet " << command
                  << ": warning: odd number of hex digits, last one ignored\n";
    return true;
}

int Decode(const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kDecodeUsage;
        return cli::Ok;
    }
    cli::Options options;
    std::string error;
    // Decode takes no named options; parseOptions still refuses unknown ones and collects the
    // positional arguments.
    if (!cli::parseOptions(args, {}, {}, options, error))
        return cli::usageError("packet decode: " + error, kDecodeUsage);
    if (options.positional.size() != 1)
        return cli::usageError("packet decode: expected exactly one HEX argument", kDecodeUsage);

    TByteArray bytes;
    if (!readHex("decode", options.positional[0], bytes))
        return cli::Failed;
    TPacket packet;
    try {
        // Parse both checks and deciphers the bytes; any failure of the packet layer ends up in
        // the catch below with a message key.
        packet = PacketParserInstance().Parse(bytes);
    } catch (const EPacketError& e) {
        std::cerr << "nconfig-cli: packet decode: " << failureText(e) << '\n';
        return cli::Failed;
    }
    char crc[5];
    // Four upper-case digits, zero-padded: a checksum of 0x00AB prints as 00AB.
    std::snprintf(crc, sizeof crc, "%04X", packet.Crc);
    // The count and number are printed through int so that they appear as numbers and not as
    // characters.
    std::cout << "PacketCount: " << int(packet.PacketCount) << '\n'
              << "PacketNumber: " << int(packet.PacketNumber) << '\n'
              << "DataLength: " << packet.DataLength << '\n'
              << "Crc: " << crc << '\n'
              << "Command: " << escape(packet.Command, false) << '\n';
    for (const TPacketData& item : packet.Items)
        std::cout << escape(item.Id, true) << '=' << escape(item.Value, false) << '\n';
    return cli::Ok;
}

int Encode(const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kEncodeUsage;
        return cli::Ok;
    }
    cli::Options options;
    std::string error;
    // The last list names item as repeatable, so every --item is kept in order. The other options
    // keep a single value each.
    if (!cli::parseOptions(args, {"command", "code", "count", "number", "item"}, {}, options, error, {"item"}))
        return cli::usageError("packet encode: " + error, kEncodeUsage);
    if (!options.positional.empty())
        return cli::usageError("packet encode: unexpected argument '" + options.positional[0] + "'",
                               kEncodeUsage);

    TPacket packet;
    if (!options.has("command"))
        return cli::usageError("packet encode: --command is required", kEncodeUsage);
    // The command passes through unescape, so a reply word or a raw byte such as \xF0 can be given
    // in it.
    if (!unescape(options.get("command"), packet.Command, error))
        return cli::usageError("packet encode: --command: " + error, kEncodeUsage);
    if (packet.Command.empty())
        return cli::usageError("packet encode: --command must not be empty", kEncodeUsage);
    std::string code;
    // A missing --code yields an empty code here; Build gets it as it is.
    if (!unescape(options.get("code"), code, error))
        return cli::usageError("packet encode: --code: " + error, kEncodeUsage);
    // Both fields are filled by one loop: each starts at 1 when its option is absent.
    // ParseNumberOption limits the value to 0..255, so the cast to uint8_t never truncates.
    for (const auto& [name, field] : {std::pair{"count", &packet.PacketCount}, {"number", &packet.PacketNumber}}) {
        long long value = 1;
        if (options.has(name) &&
            !ParseNumberOption(std::string("--") + name, options.get(name), 0, 255, "a number", value, error))
            return cli::usageError("packet encode: " + error, kEncodeUsage);
        *field = static_cast<std::uint8_t>(value);
    }
    for (const std::string& itemText : options.all("item")) {
        // Only the first '=' separates id from value, so "A=B=C" gives id "A" and value "B=C", and
        // "=X" gives an empty id.
        const std::size_t eq = itemText.find('=');
        if (eq == std::string::npos)
            return cli::usageError("packet encode: --item '" + itemText + "' has no '='", kEncodeUsage);
        TPacketData item;
        if (!unescape(itemText.substr(0, eq), item.Id, error) ||
            !unescape(itemText.substr(eq + 1), item.Value, error))
            return cli::usageError("packet encode: --item: " + error, kEncodeUsage);
        packet.Items.push_back(item);
    }
    // Crafted packets may break the line structure on purpose; say so in case not.
    const auto breaksLines = [](const std::string& s) {
        return s.find_first_of("\n\r") != std::string::npos;
    };
    // These are only warnings: the packet is still built and printed, because a packet with broken
    // lines may be exactly what is wanted.
    if (breaksLines(packet.Command))
        std::cerr << "nconfig-cli: packet encode: warning: the command holds a line end (0A/0D) byte\n";
    for (std::size_t i = 0; i < packet.Items.size(); ++i)
        if (breaksLines(packet.Items[i].Id) || breaksLines(packet.Items[i].Value))
            std::cerr << "nconfig-cli: packet encode: warning: item " << i + 1
                      << " holds a line end (0A/0D) byte and will not decode as one item\n";

    try {
        // Build may refuse the packet with EPacketError; in that case nothing is written to
        // standard output.
        std::cout << BytesToHex(PacketParserInstance().Build(packet, code)) << '\n';
    } catch (const EPacketError& e) {
        std::cerr << "nconfig-cli: packet encode: " << failureText(e) << '\n';
        return cli::Failed;
    }
    return cli::Ok;
}

int Crc(const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kCrcUsage;
        return cli::Ok;
    }
    cli::Options options;
    std::string error;
    if (!cli::parseOptions(args, {}, {}, options, error))
        return cli::usageError("packet crc: " + error, kCrcUsage);
    if (options.positional.size() != 1)
        return cli::usageError("packet crc: expected exactly one HEX argument", kCrcUsage);
    TByteArray bytes;
    if (!readHex("crc", options.positional[0], bytes))
        return cli::Failed;
    char crc[5];
    // The checksum covers exactly the bytes given, with no framing added, and prints in the same
    // four-digit form as decode's Crc line.
    std::snprintf(crc, sizeof crc, "%04X", Crc16(bytes));
    std::cout << crc << '\n';
    return cli::Ok;
}

int Cipher(const std::string& name, const cli::Args& args) {
    if (cli::wantsHelp(args)) {
        std::cout << kCipherUsage;
        return cli::Ok;
    }
    cli::Options options;
    std::string error;
    // key is the only option with a value; the hex input is the single positional argument.
    if (!cli::parseOptions(args, {"key"}, {}, options, error))
        return cli::usageError("packet " + name + ": " + error, kCipherUsage);
    if (options.positional.size() != 1)
        return cli::usageError("packet " + name + ": expected exactly one HEX argument", kCipherUsage);
    std::string key;
    if (!unescape(options.get("key"), key, error))
        return cli::usageError("packet " + name + ": --key: " + error, kCipherUsage);
    // A missing --key and an empty one both leave key empty. options.has tells the two apart, so
    // each gets its own message.
    if (key.empty())
        return cli::usageError("packet " + name +
                                   (options.has("key") ? ": --key must not be empty" : ": --key is required"),
                               kCipherUsage);
    TByteArray bytes;
    if (!readHex(name, options.positional[0], bytes))
        return cli::Failed;
    // The cipher works on eight-byte blocks, so a length such as 12 is refused here before any
    // byte is ciphered.
    if (bytes.size() % 8 != 0) {
        std::cerr << "nconfig-cli: packet " << name << ": " << bytes.size()
                  << " bytes is not a multiple of 8\n";
        return cli::Failed;
    }
    // name can only be "encrypt" or "decrypt" (PacketCommand passes nothing else), so any name
    // other than encrypt deciphers.
    const TByteArray out = name == "encrypt" ? EncryptBuffer(bytes, key) : DecryptBuffer(bytes, key);
    std::cout << BytesToHex(out) << '\n';
    return cli::Ok;
}

int PacketCommand(const cli::Args& args) {
    if (args.empty())
        return cli::usageError("packet: missing subcommand", kUsage);
    // rest drops the subcommand, so each handler sees only its own arguments.
    const cli::Args rest(args.begin() + 1, args.end());
    const std::string& sub = args[0];
    if (sub == "--help" || sub == "-h" || sub == "help") {
        std::cout << kUsage;
        return cli::Ok;
    }
    if (sub == "decode")
        return Decode(rest);
    if (sub == "encode")
        return Encode(rest);
    if (sub == "crc")
        return Crc(rest);
    if (sub == "encrypt" || sub == "decrypt")
        return Cipher(sub, rest);
    return cli::usageError("packet: unknown subcommand '" + sub + "'", kUsage);
}

} // namespace

// Registers the packet command with its one-line description, under which the command list shows
// it.
NCONFIG_CLI_COMMAND("packet", "decode, encode, checksum and cipher packets (hex)", PacketCommand);
