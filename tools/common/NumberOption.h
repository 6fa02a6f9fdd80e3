#pragma once
// The number an option of the command-line tools takes (nconfig-cli and
// nconfig-devsim alike), with a message that names the option, the value and
// the range when the value is no such number.

#include <string>

// Reads `text` as a whole decimal number from min to max. On failure `error`
// says what is wrong with the value of `option`, named as it is typed:
// "--timeout: 0 is out of range (milliseconds from 1 to 3600000)".
inline bool ParseNumberOption(const std::string& option, const std::string& text, long long min,
                              long long max, const std::string& unit, long long& out, std::string& error) {
    const std::string range = unit + " from " + std::to_string(min) + " to " + std::to_string(max);
    const bool digits = !text.empty() && text.size() <= 18 &&
                        text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos &&
                        text != "-";
    if (!digits) {
        error = option + ": '" + text + "' is not a number (" + range + ")";
        return false;
    }
    const long long value = std::stoll(text);
    if (value < min || value > max) {
        error = option + ": " + text + " is out of range (" + range + ")";
        return false;
    }
    out = value;
    return true;
}
