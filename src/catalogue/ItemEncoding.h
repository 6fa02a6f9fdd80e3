#pragma once
// The encodings of item values the readers and builders share: fixed-width
// fields, numbers, hexadecimal numbers, switched periods, flag strings and the
// channel bit strings of the reporting channels. Plain functions on the 8-bit
// item texts; nothing here touches a control.

#include <string>

// The text left-padded with "0" to `width` characters; a longer text is cut to
// its first `width` characters.
std::string FixWidth(const std::string& text, int width);
// The text without its first character when that is "+", else unchanged.
std::string StripPlus(const std::string& text);

// A decimal number of an item value: digits only, nothing else, at most the
// size of an int; anything else reads as 0.
long long ReadNumber(const std::string& value);
// The same for a hexadecimal number (upper- or lower-case digits).
long long ReadHexNumber(const std::string& value);
// Upper-case hexadecimal, at least `digits` digits.
std::string HexNumber(long long value, int digits = 4);

// A switched period: the number in `width` digits while switched on, all zeros
// while off.
std::string SwitchedPeriod(bool on, long long value, int width);

// "1" when set, "0" when not.
inline char Flag(bool set) {
    return set ? '1' : '0';
}
// Character `index` (from 0) of a flag string is "1"; false past its end.
inline bool FlagAt(const std::string& flags, std::size_t index) {
    return index < flags.size() && flags[index] == '1';
}

// Channel bit strings of items "020" (primary) and "021" (backup): 16 characters
// on the model with two SIM cards, 8 on every other. Channel code b owns the
// positions L - 2b + 1 (backup) and L - 2b + 2 (primary), counted from 1.
int ChannelBitLength(const std::string& model);
// The bit string of a channel code; code 0 (blank) or a code that owns no
// position in the string gives all "0".
std::string EncodeChannel(int code, int length, bool primary);
// The channel code of a bit string, from the position of its first "1"; 0 when
// there is none. A "1" past the model's positions gives a code of no channel
// (negative or beyond the list).
int DecodeChannel(const std::string& value, int length, bool primary);

// The GPRS ping period kept on whole tens of seconds: seconds / 10 rounded to the
// nearest whole number, halves to the even one, times 10 (35 and 45 give 40).
int RoundToTens(int seconds);
