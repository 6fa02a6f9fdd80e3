#pragma once
// The values file of provisioning: the values that differ from device to
// device (account number, names), one row per device, in a CSV file as a
// spreadsheet saves it: UTF-8 (a byte-order mark is allowed), fields separated
// by commas, quoted as RFC 4180 quotes them ("a ""b""" is a "b"), rows ending in
// CR LF or LF.
//
//   serial,010,100
//   000123456,1A01,Bakery Miller
//   000123457,1A02,"Smith, Jones & Co"
//
// The first row names the columns: "serial", then item ids as a settings file
// holds them (groups 0 to 5, which a write sends). Each further row is one
// device, found by the serial number it reports. An empty cell leaves the
// template's value for that item; an empty row is passed by. A value is taken
// as an item value of a settings file, in the device's code page.
//
// The file is outside input: anything malformed (bad quoting, a wrong number
// of fields, an unknown or repeated item id, a repeated or empty serial, a
// value the device cannot be sent) refuses the whole file, with its line.

#include "PacketParser.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QByteArray;
class TCatalogue;

// A values file is a few KB per hundred devices; anything much larger is not one.
constexpr qint64 kMaxValuesFileSize = 4 * 1024 * 1024;

// ---------------------------------------------------------------- CSV

// The records of a CSV text (RFC 4180 with CR LF, LF or CR line ends), each
// field as its bytes. Records are what the text holds, empty ones included.
struct TCsvRecord {
    int line = 0; // where the record starts, from 1
    std::vector<std::string> fields;
};

struct TCsvError {
    enum Kind {
        None,
        QuoteInField,   // a quote inside a field that does not start with one
        TextAfterQuote, // something other than a comma or a line end after a closing quote
        UnclosedQuote,  // the text ends inside a quoted field
    };
    Kind kind = None;
    int line = 0;
};

// False with the first fault in error; records then holds what came before it.
bool ParseCsv(const char* data, std::size_t size, std::vector<TCsvRecord>& records, TCsvError& error);

// ---------------------------------------------------------------- values file

struct TDeviceValues {
    QString serial;         // as the device reports it, compared whole
    TPacketDataArray items; // the row's non-empty cells in column order, in the device's code page
    int line = 0;
};

class TValuesFile {
public:
    // The item ids of the columns after "serial", in order.
    const std::vector<std::string>& Ids() const { return m_ids; }
    const std::vector<TDeviceValues>& Rows() const { return m_rows; }
    // The row of a serial number, or nullptr.
    const TDeviceValues* Find(const QString& serial) const;

    // Reads a values file. False, with this object unchanged, when the file
    // cannot be read or is malformed; error then receives the translated
    // reason, naming the file and the line.
    bool Load(const QString& fileName, QString* error = nullptr);
    // The same for the file's bytes (fileName only names it in the reason).
    bool Parse(const QByteArray& bytes, const QString& fileName, QString* error = nullptr);

private:
    std::vector<std::string> m_ids;
    std::vector<TDeviceValues> m_rows;
};

// Whether a values file may set the item: an item of groups 0 to 5 that the
// pages know (not the device's identity, nor its access code "012", which a
// settings file never holds either).
bool IsValuesFileItem(const std::string& id);

// Gives the pages a device's values through the readers, as the compare's
// take-over does (with the items the readers need beside them). Returns the
// ids whose value the pages did not take as given: an item this model or
// version does not have, a value outside what its field takes, a code its list
// does not hold. A value counts as taken when the pages write it back the same,
// up to how they write numbers (leading zeros, hexadecimal in capitals).
std::vector<std::string> ApplyDeviceValues(TCatalogue& catalogue, const TPacketDataArray& values);
