/*
 * Reads and checks the provisioning values file and puts one device's values onto the pages. Load
 * reads the file within kMaxValuesFileSize and hands the bytes to Parse. Parse checks the UTF-8,
 * splits the text with ParseCsv, checks the header ids with IsValuesFileItem, then checks each row
 * and turns it into items in the device's code page. The members are replaced only once the whole
 * file has passed. ApplyDeviceValues puts a row's items through the settings compare and its
 * take-over, reads the pages back and returns the ids that came out different.
 */
#include "ProvisionValues.h"

#include "BoundedFile.h"
#include "Catalogue.h"
#include "HexDigit.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "SettingsCompare.h"
#include "TextCodec.h"

#include <QByteArray>
#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

// ---------------------------------------------------------------- CSV

bool ParseCsv(const char* data, std::size_t size, std::vector<TCsvRecord>& records, TCsvError& error) {
    records.clear();
    error = {};
    // Lines count from 1. Both lineEnd and a line break inside quotes advance the count, so every
    // error and record names the line where it lies.
    int line = 1;
    std::size_t pos = 0;
    // Records the fault at the current line; a caller wanting another line sets line first, as the
    // unclosed quote does.
    const auto fail = [&](TCsvError::Kind kind) {
        error = {kind, line};
        return false;
    };
    // A line ends at CR LF, LF or a lone CR; true when one was passed.
    const auto lineEnd = [&] {
        if (pos < size && data[pos] == '\r') {
            ++pos;
            if (pos < size && data[pos] == '\n')
                ++pos;
        } else if (pos < size && data[pos] == '\n') {
            ++pos;
        } else {
            return false;
        }
        ++line;
        return true;
    };
    while (pos < size) {
        TCsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (pos < size && data[pos] == '"') {
                ++pos;
                const int opened = line;
                for (;;) {
                    if (pos >= size) {
                        line = opened; // named where the quote opened
                        return fail(TCsvError::UnclosedQuote);
                    }
                    const char c = data[pos++];
                    // Inside quotes a doubled quote stands for one quote character and does not
                    // close the field.
                    if (c == '"') {
                        if (pos < size && data[pos] == '"') {
                            field += '"';
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    // A line break inside quotes belongs to the field; the line count goes on.
                    if (c == '\n' || (c == '\r' && (pos >= size || data[pos] != '\n')))
                        ++line;
                    field += c;
                }
                // Only a comma, a line break or the end may follow a closing quote: "ab"c fails
                // here.
                if (pos < size && data[pos] != ',' && data[pos] != '\r' && data[pos] != '\n')
                    return fail(TCsvError::TextAfterQuote);
            } else {
                // An unquoted field runs to a comma or a line break, and a quote inside it is
                // refused: ab"c fails with QuoteInField.
                while (pos < size && data[pos] != ',' && data[pos] != '\r' && data[pos] != '\n') {
                    if (data[pos] == '"')
                        return fail(TCsvError::QuoteInField);
                    field += data[pos++];
                }
            }
            record.fields.push_back(std::move(field));
            // A comma always opens a further field, so "a," gives two fields, the second empty.
            if (pos < size && data[pos] == ',') {
                ++pos;
                continue;
            }
            break;
        }
        records.push_back(std::move(record));
        // Here pos sits at a line break or at the end, so the result of lineEnd is not needed.
        lineEnd();
    }
    return true;
}

// ---------------------------------------------------------------- values file

namespace {

QString Text(const char* key) {
    return Lookup(QString::fromLatin1(key));
}

bool Blank(const std::vector<std::string>& fields) {
    return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
}

// ParseCsv sets a kind other than None whenever it fails, so the fallback after the switch only
// keeps every path returning a key.
const char* CsvErrorKey(TCsvError::Kind kind) {
    switch (kind) {
    case TCsvError::QuoteInField:
        return "ValuesQuoteInField";
    case TCsvError::TextAfterQuote:
        return "ValuesTextAfterQuote";
    case TCsvError::UnclosedQuote:
        return "ValuesUnclosedQuote";
    case TCsvError::None:
        break;
    }
    return "ValuesUnclosedQuote";
}

// A value as the device's number fields write it: hexadecimal digits only,
// without leading zeros and in capitals; any other text as it is.
std::string NumberForm(const std::string& value) {
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return value;
    // At least one digit stays: "000" finds no other character, takes size - 1 = 2 and gives "0";
    // "00a1" gives "A1".
    std::string out = value.substr(std::min(value.find_first_not_of('0'), value.size() - 1));
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

} // namespace

bool IsValuesFileItem(const std::string& id) {
    if (id.size() != 3)
        return false;
    const auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    switch (id[0]) {
    case '0': {
        // The general group's items that BuildGroup0 writes for some model
        // (never the identity "000" to "003", nor the access code "012").
        static const std::set<std::string> general = {
            "010", "011", "013", "014", "015", "016", "017", "018", "019", "020", "021", "022", "023",
            "024", "025", "026", "027", "028", "029", "030", "031", "032", "033", "034", "035", "036",
            "037", "040", "041", "042", "050", "051", "052", "060", "070", "071", "072", "073", "074",
            "080", "081", "082", "083", "090", "091", "092", "093", "094", "095", "096", "097"};
        return general.count(id) > 0;
    }
    case '1':
        return id == "100"; // the account name
    case '2':
    case '3':
    case '4':
        // Groups 2 to 4 take any decimal row: "207" passes, "2A7" does not.
        return decimal(id[1]) && decimal(id[2]); // a row of the partition, user or zone names
    case '5':
        // A special event code: its row in hexadecimal, its column 0 to 2.
        return HexDigit(static_cast<unsigned char>(id[1])) >= 0 && id[2] >= '0' && id[2] <= '2';
    default:
        return false; // lists and services are never written
    }
}

// A linear search comparing the serial whole. Parse refuses repeated serials, so at most one row
// matches.
const TDeviceValues* TValuesFile::Find(const QString& serial) const {
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const TDeviceValues& row) { return row.serial == serial; });
    return it == m_rows.end() ? nullptr : &*it;
}

bool TValuesFile::Load(const QString& fileName, QString* error) {
    QByteArray bytes;
    QString reason;
    // The reader's reason is put inside the refusal, so the message names both the file and why it
    // could not be read.
    if (BoundedFile::ReadRegularFile(fileName, kMaxValuesFileSize, bytes, &reason) != BoundedFile::TReadResult::Ok) {
        if (error)
            *error = Text("ValuesFileRefused")
                         .arg(QDir::toNativeSeparators(fileName), Text("ValuesCannotRead").arg(reason));
        return false;
    }
    return Parse(bytes, fileName, error);
}

bool TValuesFile::Parse(const QByteArray& bytes, const QString& fileName, QString* error) {
    const auto refuse = [&](const QString& reason) {
        if (error)
            *error = Text("ValuesFileRefused").arg(QDir::toNativeSeparators(fileName), reason);
        return false;
    };
    // The byte-order mark is removed before both the decoding and the CSV parse, so the first
    // header field reads "serial" and not the mark.
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    // The decoding only checks the text. ParseCsv works on the raw UTF-8 bytes, and a NUL
    // character is refused even though it is valid UTF-8.
    if (utf8.hasError() || decoded.contains(QChar(0)))
        return refuse(Text("ValuesNotUtf8"));

    std::vector<TCsvRecord> records;
    TCsvError csvError;
    if (!ParseCsv(text.constData(), std::size_t(text.size()), records, csvError))
        return refuse(Text(CsvErrorKey(csvError.kind)).arg(csvError.line));
    // Blank records go before the header is looked for, so leading empty lines are passed by. Each
    // kept record still carries its own line for the messages.
    std::erase_if(records, [](const TCsvRecord& r) { return Blank(r.fields); });
    if (records.empty())
        return refuse(Text("ValuesEmpty"));

    // The header: "serial", then item ids.
    const TCsvRecord& header = records.front();
    const auto trimmed = [](const std::string& field) { return QString::fromUtf8(field).trimmed(); };
    // ParseCsv gives every record at least one field, so front() is always there.
    const QString first = trimmed(header.fields.front());
    if (first.compare(QLatin1String("serial"), Qt::CaseInsensitive) != 0) {
        // A spreadsheet set to German separates with semicolons.
        if (first.startsWith(QLatin1String("serial;"), Qt::CaseInsensitive))
            return refuse(Text("ValuesSemicolons").arg(header.line));
        return refuse(Text("ValuesFirstColumn").arg(header.line));
    }
    std::vector<std::string> ids;
    for (std::size_t c = 1; c < header.fields.size(); ++c) {
        const QString id = trimmed(header.fields[c]);
        const std::string bytesId = id.toStdString();
        // The length is counted in characters before the id is taken as bytes, so a three-byte
        // non-ASCII id cannot pass as three characters.
        if (id.size() != 3 || !IsValuesFileItem(bytesId))
            return refuse(Text("ValuesUnknownItem").arg(header.line).arg(id));
        if (std::find(ids.begin(), ids.end(), bytesId) != ids.end())
            return refuse(Text("ValuesDuplicateItem").arg(header.line).arg(id));
        ids.push_back(bytesId);
    }

    std::vector<TDeviceValues> rows;
    std::map<QString, int> serialLines;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const TCsvRecord& record = records[r];
        // The count includes the serial column, so a row must have exactly as many cells as the
        // header.
        if (record.fields.size() != header.fields.size())
            return refuse(Text("ValuesColumnCount")
                              .arg(record.line)
                              .arg(record.fields.size())
                              .arg(header.fields.size()));
        TDeviceValues row;
        row.line = record.line;
        row.serial = trimmed(record.fields.front());
        if (row.serial.isEmpty())
            return refuse(Text("ValuesNoSerial").arg(record.line));
        // serialLines keeps the line of each serial's first row, so the refusal names both lines.
        // Serials are compared after trimming.
        if (const auto seen = serialLines.find(row.serial); seen != serialLines.end())
            return refuse(Text("ValuesDuplicateSerial").arg(record.line).arg(row.serial).arg(seen->second));
        serialLines.emplace(row.serial, record.line);
        for (std::size_t c = 1; c < record.fields.size(); ++c) {
            const std::string& field = record.fields[c];
            // Only a cell with no bytes at all is passed by. A cell of spaces is not trimmed and
            // is taken as the value.
            if (field.empty())
                continue; // the template's value stays
            const QString id = QString::fromStdString(ids[c - 1]);
            const QString value = QString::fromUtf8(field);
            // An item value ends at the end of its line on the wire.
            if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
                return refuse(Text("ValuesLineBreak").arg(record.line).arg(id));
            if (!TextCodec::canEncode(value))
                return refuse(
                    Text("ValuesUnencodable").arg(record.line).arg(id, TextCodec::unencodable(value)));
            // Column 0 holds the serial, so column c holds the item of ids[c - 1].
            row.items.push_back({ids[c - 1], TextCodec::fromQString(value)});
        }
        rows.push_back(std::move(row));
    }
    // Nothing was assigned before this point, so a refusal leaves the earlier ids and rows in
    // place.
    m_ids = std::move(ids);
    m_rows = std::move(rows);
    return true;
}

// ---------------------------------------------------------------- onto the pages

std::vector<std::string> ApplyDeviceValues(TCatalogue& catalogue, const TPacketDataArray& values) {
    // The values as blocks of a settings file, one per group.
    TPacketArray blocks;
    // One F3 block per group, in group order, holding that group's items in the order given. An
    // item whose id starts with anything other than '0' to '5' goes into no block.
    for (char group = '0'; group <= '5'; ++group) {
        TPacket block;
        block.Command = "F3";
        for (const TPacketData& item : values)
            if (!item.Id.empty() && item.Id[0] == group)
                block.Items.push_back(item);
        if (!block.Items.empty())
            blocks.push_back(std::move(block));
    }
    std::vector<TSettingsDifference> differences = ComparePagesWithFile(catalogue, blocks);
    // Only the differences CanTakeOver accepts go on to TakeOver.
    std::erase_if(differences, [](const TSettingsDifference& d) { return !CanTakeOver(d); });
    TakeOver(catalogue, differences);

    // What the pages now write for each item, as a settings file would hold it.
    std::map<std::string, std::string> written;
    // emplace keeps the first value of a repeated id.
    for (const TPacket& packet : PagesAsSaved(catalogue))
        for (const TPacketData& item : packet.Items)
            written.emplace(item.Id, item.Value);
    std::vector<std::string> notTaken;
    for (const TPacketData& item : values) {
        const auto it = written.find(item.Id);
        std::string given = item.Value;
        // Trailing blanks are trimmed as PagesAsSaved trims the pages' values, so both sides
        // compare alike. For example, a given "1a01 " becomes "1A01", which matches a page value
        // of "01A01".
        while (!given.empty() && TSettingsFile::IsBlank(given.back()))
            given.pop_back();
        // An id the pages do not write at all, such as an item this model lacks, also counts as
        // not taken.
        if (it == written.end() || NumberForm(it->second) != NumberForm(given))
            notTaken.push_back(item.Id);
    }
    return notTaken;
}
