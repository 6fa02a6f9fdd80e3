/*
 * Shared test slots for any archive kind. The helpers build identities, entries and settings-file
 * bytes. Each slot opens a TArchive on the location from FreshArchive, records entries through
 * Record, and checks what Devices, Device, History, Entry and Statistics answer. A derived test
 * class only has to supply FreshArchive.
 */
#pragma once
// What every kind of archive does alike: recording, the devices and their
// history, the search, entries by id with their exact bytes, deduplication.
// Each kind's test executable derives from this class and gives it a fresh,
// empty archive per test; these slots then run on that kind.

#include "Archive.h"

#include <QCryptographicHash>
#include <QObject>
#include <QTest>

// The version text is fixed, so tests vary only the serial, model, IMEI and account; with the
// defaults every device is a "Dev: N20D" with account "1234".
inline TDeviceIdentity Identity(const QString& serial, const QString& model = QStringLiteral("Dev: N20D"),
                                const QString& imei = QStringLiteral("356938035643809"),
                                const QString& account = QStringLiteral("1234")) {
    return {serial, model, QStringLiteral("Ver: 1.27"), imei, account};
}

// Every entry has the same machine name, so History can check Machine; the operator is "anna"
// unless given.
inline TArchiveEntry Entry(TArchiveOperation operation, const TDeviceIdentity& device, const QByteArray& bytes,
                           const QString& who = QStringLiteral("anna")) {
    return MakeArchiveEntry(operation, device, bytes, who, QStringLiteral("bench-pc"));
}

// A configuration as a settings file holds it.
inline QByteArray Configuration(const QByteArray& account) {
    // For account "1234" the bytes are "0101234\r\n030internet\r\n\r\n100Office\r\n\r\n"; accounts
    // of equal length give configurations of equal size but different SHA-256 sums, which the
    // deduplication test counts on.
    return "010" + account + "\r\n030internet\r\n\r\n100Office\r\n\r\n";
}

// The slots are private slots so that QTest runs each of them; every slot asks for its own
// FreshArchive, so none sees another's entries.
class TArchiveBehaviour : public QObject {
    Q_OBJECT

protected:
    // A new archive that holds nothing yet.
    virtual TArchiveLocation FreshArchive() = 0;

private slots:
    // --- recording and what the archive tells
    void record_devicesHistoryAndEntries() {
        TArchive archive(FreshArchive());
        TArchiveError error;
        const TArchiveEntry first = Entry(TArchiveOperation::Read, Identity("000111"), Configuration("1234"));
        // The short waits give first, second and third different TakenAt times, so their order by
        // time is defined.
        QTest::qWait(2);
        const TArchiveEntry second =
            Entry(TArchiveOperation::Write, Identity("000111", "Dev: N20D", "356938035643809", "ABCD"),
                  Configuration("ABCD"), QStringLiteral("ben"));
        QTest::qWait(2);
        const TArchiveEntry third = Entry(TArchiveOperation::Read, Identity("000111", "Dev: N20D", "356938035643809",
                                                                            "ABCD"),
                                          Configuration("ABCD"), QStringLiteral("carl"));
        const TArchiveEntry other =
            Entry(TArchiveOperation::Import, Identity("9_9%9", "Dev: N05", "", "0042"), Configuration("0042"));
        // Recorded out of time order: what the archive tells must follow TakenAt, not the order
        // Record was called.
        for (const TArchiveEntry& entry : {third, first, other, second}) // the order of delivery does not matter
            QVERIFY2(archive.Record(entry, &error), qPrintable(error.Detail));

        // An empty search lists every device; here both serials that were recorded.
        const std::vector<TArchiveDevice> devices = archive.Devices({}, -1, 0, &error);
        QCOMPARE(devices.size(), std::size_t(2));
        QCOMPARE(devices[0].Device.Serial, QStringLiteral("000111"));
        // The same serial under two accounts is still one device, with all three entries counted.
        QCOMPARE(devices[0].Entries, qint64(3));
        QCOMPARE(devices[0].Device.Account, QStringLiteral("ABCD")); // as its latest entry has it
        // LastTakenAt comes from third, although third was recorded before the others.
        QCOMPARE(devices[0].LastTakenAt, third.TakenAt);
        QCOMPARE(devices[1].Device.Serial, QStringLiteral("9_9%9"));

        const std::vector<TArchiveEntry> history = archive.History(QStringLiteral("000111"), &error);
        QCOMPARE(history.size(), std::size_t(3));
        // The history is sorted by time, though it was delivered as third, first, second.
        QCOMPARE(history[0].Id, first.Id); // oldest first
        QCOMPARE(history[1].Id, second.Id);
        QCOMPARE(history[1].Operation, TArchiveOperation::Write);
        QCOMPARE(history[1].Operator, QStringLiteral("ben"));
        QCOMPARE(history[1].Machine, QStringLiteral("bench-pc"));
        // The tool version comes from MakeArchiveEntry, so it is the build's NCONFIG_VERSION.
        QCOMPARE(history[1].ToolVersion, QStringLiteral(NCONFIG_VERSION));
        QCOMPARE(history[1].Sha256, ArchiveSha256(Configuration("ABCD")));
        // History fills Sha256 but not Configuration; the bytes are fetched through Entry by id.
        QVERIFY(history[1].Configuration.isEmpty());

        const std::optional<TArchiveDevice> device = archive.Device(QStringLiteral("000111"), &error);
        QVERIFY(device);
        QCOMPARE(device->Entries, qint64(3));
        QCOMPARE(device->FirstTakenAt, first.TakenAt);
        // LastWrittenAt and LastWrittenBy come from second, the only Write entry, not from the
        // latest entry, third.
        QCOMPARE(device->LastWrittenAt, second.TakenAt);
        QCOMPARE(device->LastWrittenBy, QStringLiteral("ben"));
        QVERIFY(!archive.Device(QStringLiteral("nobody"), &error));
        // A serial with no entries gives an empty optional without setting the error.
        QVERIFY(!error.IsSet());
    }

    // Rows: the search matches a part of any serial, model, IMEI or account in any of a device's
    // entries, without regard to case; "%" and "_" count as plain characters. "0042dev" finds
    // nothing because the account "0042" and the model "Dev: N05" are matched one at a time, never
    // joined.
    void search_matchesAnyIdentityTheDeviceHasShown_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("part of a serial") << "0011" << QStringList{"000111"};
        QTest::newRow("model, other case") << "n05" << QStringList{"9_9%9"};
        QTest::newRow("IMEI") << "5643809" << QStringList{"000111"};
        QTest::newRow("current account") << "abcd" << QStringList{"000111"};
        // "1234" is only the first entry's account; the device's latest account is "ABCD", and it
        // is still found.
        QTest::newRow("an earlier account") << "1234" << QStringList{"000111"};
        QTest::newRow("percent taken literally") << "%" << QStringList{"9_9%9"};
        QTest::newRow("underscore taken literally") << "9_9" << QStringList{"9_9%9"};
        QTest::newRow("both models") << "dev: n" << QStringList{"000111", "9_9%9"};
        QTest::newRow("not across two of its texts") << "0042dev" << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search_matchesAnyIdentityTheDeviceHasShown() {
        QFETCH(QString, search);
        QFETCH(QStringList, serials);
        TArchive archive(FreshArchive());
        TArchiveError error;
        QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("000111"), Configuration("1234")), &error));
        QVERIFY(archive.Record(Entry(TArchiveOperation::Write,
                                     Identity("000111", "Dev: N20D", "356938035643809", "ABCD"),
                                     Configuration("ABCD")),
                               &error));
        QVERIFY(archive.Record(Entry(TArchiveOperation::Read, Identity("9_9%9", "Dev: N05", "", "0042"),
                                     Configuration("0042")),
                               &error));
        QStringList found;
        for (const TArchiveDevice& device : archive.Devices(search, -1, 0, &error))
            found << device.Device.Serial;
        // A search without hits is not an error.
        QVERIFY(!error.IsSet());
        QCOMPARE(found, serials);
    }

    // Rows: an id is found whole, regardless of case, or by a beginning of at least eight
    // characters that only one id has. The two beginnings of "aaaaaaaa-…" begin both the first and
    // the second id, so they give AmbiguousEntry. "aaaa" is shorter than eight characters and
    // gives NoSuchEntry, though it begins two ids.
    void entry_byIdOrUniqueBeginning_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("found"); // 1 or 2: the entry; 0: the fault
        QTest::addColumn<TArchiveFault>("fault");
        QTest::newRow("whole id") << "aaaaaaaa-0000-4000-8000-000000000001" << 1 << TArchiveFault::None;
        QTest::newRow("upper case") << "AAAAAAAA-0000-4000-8000-000000000002" << 2 << TArchiveFault::None;
        QTest::newRow("unique beginning") << "aaaaaaaa-0000-4000-8000-0000000000" << 0
                                          << TArchiveFault::AmbiguousEntry;
        QTest::newRow("beginning of one") << "aaaaaaaa-0000-4000-8000-00000000000" << 0
                                          << TArchiveFault::AmbiguousEntry;
        QTest::newRow("other beginning") << "bbbbbbbb" << 0 << TArchiveFault::NoSuchEntry;
        QTest::newRow("too short") << "aaaa" << 0 << TArchiveFault::NoSuchEntry;
        // "%" is matched as a character, not as a wildcard, so no id begins with "aaaaaaa%".
        QTest::newRow("wildcard refused") << "aaaaaaa%" << 0 << TArchiveFault::NoSuchEntry;
        // Exactly eight characters suffice when only the third id begins with them.
        QTest::newRow("eight characters") << "cccccccc" << 3 << TArchiveFault::None;
    }
    void entry_byIdOrUniqueBeginning() {
        QFETCH(QString, id);
        QFETCH(int, found);
        QFETCH(TArchiveFault, fault);
        TArchive archive(FreshArchive());
        TArchiveError error;
        const QStringList ids{"aaaaaaaa-0000-4000-8000-000000000001", "aaaaaaaa-0000-4000-8000-000000000002",
                              "cccccccc-0000-4000-8000-000000000003"};
        for (int i = 0; i < ids.size(); ++i) {
            // Each entry gets its own bytes, "0", "1" or "2" as account, so the configuration that
            // comes back shows which entry was found.
            TArchiveEntry entry =
                Entry(TArchiveOperation::Read, Identity(QStringLiteral("1")), Configuration(QByteArray::number(i)));
            // The generated id is replaced, so the test knows which beginnings the ids share.
            entry.Id = ids[i];
            QVERIFY(archive.Record(entry, &error));
        }
        const std::optional<TArchiveEntry> entry = archive.Entry(id, &error);
        if (found == 0) {
            QVERIFY(!entry);
            QCOMPARE(error.Fault, fault);
            return;
        }
        QVERIFY2(entry, qPrintable(error.Detail));
        // `found` counts from 1 into ids; 0 marked the rows that expect a fault.
        QCOMPARE(entry->Id, ids[found - 1]);
        QCOMPARE(entry->Configuration, Configuration(QByteArray::number(found - 1)));
    }

    // Every byte comes back as it went in, a settings file's CR LF, NUL and
    // Ctrl+Z included.
    void entry_bytesComeBackExactly() {
        TArchive archive(FreshArchive());
        QByteArray bytes;
        // All 256 byte values, NUL and 0x1A among them, come before the settings text.
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
        bytes += Configuration("1234");
        const TArchiveEntry entry = Entry(TArchiveOperation::Read, Identity("1"), bytes);
        TArchiveError error;
        QVERIFY(archive.Record(entry, &error));
        // A second TArchive on the same location reads the entry back, so the bytes are checked
        // after they have been stored, not from memory.
        TArchive again(archive.Location());
        const std::optional<TArchiveEntry> back = again.Entry(entry.Id, &error);
        QVERIFY(back);
        QCOMPARE(back->Configuration, bytes);
        // The stored sum is the SHA-256 of the bytes as lowercase hex, the form toHex gives.
        QCOMPARE(back->Sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(back->TakenAt, entry.TakenAt);
    }

    // Identical configurations are stored once; an entry delivered twice is kept once.
    void dedup_identicalBytesOnceAndEntriesByTheirId() {
        TArchive archive(FreshArchive());
        TArchiveError error;
        // a and b have the same bytes on different devices; c has other bytes; a is then delivered
        // three times.
        const TArchiveEntry a = Entry(TArchiveOperation::Read, Identity("1"), Configuration("1234"));
        const TArchiveEntry b = Entry(TArchiveOperation::Write, Identity("2"), Configuration("1234"));
        const TArchiveEntry c = Entry(TArchiveOperation::Read, Identity("1"), Configuration("4321"));
        for (const TArchiveEntry& entry : {a, b, c, a, a})
            QVERIFY(archive.Record(entry, &error));
        const auto figures = archive.Statistics(&error);
        QVERIFY(figures);
        // Three entries (a, b, c) and two devices ("1", "2"), although five calls were made; two
        // distinct configurations.
        QCOMPARE(figures->Entries, qint64(3));
        QCOMPARE(figures->Devices, qint64(2));
        QCOMPARE(figures->Configurations, qint64(2));
        // EntryBytes counts each entry's bytes, and "1234" and "4321" give configurations of equal
        // length, hence 3 times; StoredBytes counts each distinct configuration once, hence 2
        // times.
        QCOMPARE(figures->EntryBytes, qint64(3 * Configuration("1234").size()));
        QCOMPARE(figures->StoredBytes, qint64(2 * Configuration("1234").size()));
        // The entries hold the same configuration row.
        QCOMPARE(archive.Entry(b.Id, &error)->Configuration, Configuration("1234"));
    }

    void record_withoutSerialIsRefused() {
        TArchive archive(FreshArchive());
        TArchiveError error;
        // A serial of only a space counts as none; Record refuses it before it opens or makes an
        // archive.
        QVERIFY(!archive.Record(Entry(TArchiveOperation::Read, Identity(QStringLiteral(" ")), "x"), &error));
        QCOMPARE(error.Fault, TArchiveFault::NoSerial);
        QVERIFY(!archive.IsOpen()); // nothing was made for it
    }
};
