/*
 * ReadNumber and ReadHexNumber share one digit loop, and HexNumber and SwitchedPeriod both end in
 * FixWidth, so they share its padding and cutting. Nothing here holds state.
 */
#include "ItemEncoding.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

std::string FixWidth(const std::string& text, int width) {
    if (width <= 0)
        return {};
    const auto w = static_cast<std::size_t>(width);
    if (text.size() >= w)
        return text.substr(0, w);
    return std::string(w - text.size(), '0') + text;
}

std::string StripPlus(const std::string& text) {
    return !text.empty() && text.front() == '+' ? text.substr(1) : text;
}

namespace {

long long ReadInBase(const std::string& value, int base) {
    if (value.empty())
        return 0;
    long long number = 0;
    for (const char c : value) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return 0;
        number = number * base + digit;
        // The check runs after every digit, so the value never exceeds INT_MAX before the next
        // multiply and the long long cannot overflow. An overlong digit string reads as 0.
        if (number > INT_MAX)
            return 0;
    }
    return number;
}

} // namespace

long long ReadNumber(const std::string& value) {
    return ReadInBase(value, 10);
}

long long ReadHexNumber(const std::string& value) {
    return ReadInBase(value, 16);
}

std::string HexNumber(long long value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // A negative value is written as 0. The do loop still gives one digit for 0.
    unsigned long long rest = value < 0 ? 0 : static_cast<unsigned long long>(value);
    do {
        text.insert(text.begin(), kDigits[rest % 16]);
        rest /= 16;
    } while (rest > 0);
    // Widening to the text's own length keeps FixWidth from cutting a longer number: 0x12345 with
    // 4 digits stays "12345".
    return FixWidth(text, std::max(digits, int(text.size())));
}

std::string SwitchedPeriod(bool on, long long value, int width) {
    // Off gives an empty text, which FixWidth pads to all zeros.
    return FixWidth(on ? std::to_string(value) : std::string(), width);
}

int ChannelBitLength(const std::string& model) {
    return model == "Dev: N20D" ? 16 : 8;
}

std::string EncodeChannel(int code, int length, bool primary) {
    std::string bits(static_cast<std::size_t>(std::max(length, 0)), '0');
    // Worked: length 8, code 2, primary gives position 8 - 4 + 2 = 6, so "00000100".
    const int position = length - 2 * code + (primary ? 2 : 1);
    if (code > 0 && position >= 1 && position <= length)
        bits[static_cast<std::size_t>(position - 1)] = '1';
    return bits;
}

int DecodeChannel(const std::string& value, int length, bool primary) {
    const std::size_t first = value.find('1');
    if (first == std::string::npos)
        return 0;
    // Inverse of EncodeChannel: "00000100" as primary with length 8 has its first "1" at 6, and (8
    // + 2 - 6) / 2 gives code 2.
    const int position = int(first) + 1;
    // A "1" beyond the positions of the model gives a code no entry has.
    return (length + (primary ? 2 : 1) - position) / 2;
}

int RoundToTens(int seconds) {
    const int tens = seconds / 10;
    const int remainder = seconds % 10;
    int rounded = tens;
    // Integer division truncates toward zero, so negative remainders round on their own branch:
    // -15 gives tens -1 and remainder -5, so -20.
    if (remainder > 5 || (remainder == 5 && tens % 2 != 0))
        rounded = tens + 1;
    else if (remainder < -5 || (remainder == -5 && tens % 2 != 0))
        rounded = tens - 1;
    return rounded * 10;
}
