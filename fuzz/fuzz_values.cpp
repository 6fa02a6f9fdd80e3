// Feeds arbitrary bytes to the values file of provisioning. The CSV reader
// must either name a line or give records that, written out again with every
// field quoted, read back the same. The values file must either refuse the
// bytes or give rows with a serial number each (no two the same), items of its
// columns only and no line break in any value; the first row's values then go
// onto the pages through the readers, as a worker of provision takes them.
// Run: build-fuzz/bin/fuzz_values -max_total_time=180 fuzz/corpus-values

#include "FuzzPages.h"
#include "ProvisionValues.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <set>

namespace {

std::string Quoted(const std::vector<TCsvRecord>& records) {
    std::string out;
    for (const TCsvRecord& record : records) {
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            std::string field;
            for (char c : record.fields[i])
                field += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += (i ? ",\"" : "\"") + field + "\"";
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

NCONFIG_FUZZ_IGNORE_FONTCONFIG_LEAKS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<TCsvRecord> records;
    TCsvError error;
    if (ParseCsv(text, size, records, error)) {
        FuzzCheck(error.kind == TCsvError::None);
        const std::string again = Quoted(records);
        std::vector<TCsvRecord> reread;
        FuzzCheck(ParseCsv(again.data(), again.size(), reread, error));
        FuzzCheck(reread.size() == records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            FuzzCheck(reread[i].fields == records[i].fields);
    } else {
        FuzzCheck(error.kind != TCsvError::None && error.line >= 1);
    }

    TValuesFile file;
    QString reason;
    if (!file.Parse(QByteArray(text, qsizetype(size)), QStringLiteral("fuzz.csv"), &reason)) {
        FuzzCheck(!reason.isEmpty() && file.Rows().empty());
        return 0;
    }
    std::set<QString> serials;
    for (const TDeviceValues& row : file.Rows()) {
        FuzzCheck(!row.serial.isEmpty() && serials.insert(row.serial).second);
        for (const TPacketData& item : row.items) {
            FuzzCheck(std::find(file.Ids().begin(), file.Ids().end(), item.Id) != file.Ids().end());
            FuzzCheck(IsValuesFileItem(item.Id));
            FuzzCheck(item.Value.find_first_of("\r\n") == std::string::npos && !item.Value.empty());
        }
    }
    if (!file.Rows().empty())
        ApplyDeviceValues(FuzzPages(), file.Rows().front().items);
    return 0;
}
