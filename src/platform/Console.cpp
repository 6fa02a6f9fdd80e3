/*
 * Console output helpers: a terminal check for each platform, and two escapers that turn device
 * bytes or shown text into UTF-8. Control characters, the backslash and, when quoted, the double
 * quote become \xNN, so the text prints without the terminal acting on it.
 */
#include "Console.h"

#include "TextCodec.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
bool StdoutIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}
#else
#include <unistd.h>
bool StdoutIsTerminal() {
    return isatty(fileno(stdout)) != 0;
}
#endif

namespace {

std::string HexByte(unsigned char b) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    return buf;
}

} // namespace

std::string ConsoleDeviceText(const std::string& ansi, bool quoted) {
    std::string out;
    out.reserve(ansi.size() + (quoted ? 2 : 0));
    for (const unsigned char b : ansi) {
        if (b < 0x20 || b == 0x7F || b == '\\' || (quoted && b == '"')) {
            out += HexByte(b);
        } else if (b < 0x80) {
            out.push_back(char(b));
        } else {
            // Each byte at or above 0x80 is decoded alone through the device code page. A byte
            // that does not give exactly one character, or gives one in the C1 range, is escaped.
            // For example, 0x1B becomes \x1B and a backslash becomes \x5C.
            const QString decoded = TextCodec::toQString(std::string(1, char(b)));
            // Bytes the code page has no character for decode to C1 controls,
            // which some terminals act on as well.
            if (decoded.size() != 1 || (decoded[0].unicode() >= 0x80 && decoded[0].unicode() <= 0x9F))
                out += HexByte(b);
            else
                out += decoded.toStdString();
        }
    }
    return quoted ? '"' + out + '"' : out;
}

std::string ConsoleShownText(const QString& text, bool quoted) {
    std::string out;
    out.reserve(std::size_t(text.size()) + (quoted ? 2 : 0));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Every escaped case here is below 0xA0, so the low byte that the escape shows is the
        // whole code unit.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == '\\' || (quoted && u == '"'))
            out += HexByte(static_cast<unsigned char>(u));
        else
            out += QString(c).toStdString();
    }
    return quoted ? '"' + out + '"' : out;
}
