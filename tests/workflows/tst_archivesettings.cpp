// What the archive takes from the settings and the system, how its faults are
// told, and what the workflows hand it: the same for the window and the
// command line.
#include "ArchiveHook.h"
#include "ArchiveSettings.h"
#include "Catalogue.h"
#include "LoginName.h"
#include "PageReporting.h"
#include "N_Language.h"
#include "ScopedEnvironment.h"
#include "SettingsFileFlow.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QLineEdit>
#include <QSysInfo>
#include <QTest>

namespace {

// Registry-style key under which the tests store the Archive and Operator preferences that
// ResolveArchive and ArchiveOperator read back.
const QString kKey = QStringLiteral("Software\\Nconfig");

// A hook that keeps what it is handed.
struct RecordingHook final : IArchiveHook {
    // Every entry handed to Record, in order, so a test can count them and see that a refused set
    // of pages adds none.
    std::vector<TArchiveEntry> entries;
    // The reasons handed to NotKept, compared against the catalogue's own message text.
    QStringList notKept;
    void Record(const TArchiveEntry& entry) override { entries.push_back(entry); }
    void NotKept(const QString& reason) override { notKept << reason; }
};

} // namespace

// Test class built through NewTestArchiveSettings rather than QTEST_MAIN, so its slots run
// wherever that function's object is executed.
class TestArchiveSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CreateTranslator(); }

    // Checks the order in which the archive location is chosen: an explicit argument beats the
    // environment variable, which beats the stored preference. An empty variable lets the
    // preference through, "off" gives an Off location, and an empty preference gives the default
    // one.
    void location_commandLineThenEnvironmentThenPreference() {
        TempSettings settings;
        SettingsStore::writeString(kKey, QStringLiteral("Archive"), QStringLiteral("sqlite:/p/pref.sqlite"), true);
        TArchiveError error;
        {
            // Each block sets the variable only inside its own braces.
            ScopedEnvironment environment(kArchiveEnvironmentVariable, "sqlite:/p/env.sqlite");
            QCOMPARE(ResolveArchive(QStringLiteral("sqlite:/p/cli.sqlite"), &error)->Path,
                     QStringLiteral("/p/cli.sqlite"));
            QCOMPARE(ResolveArchive(std::nullopt, &error)->Path, QStringLiteral("/p/env.sqlite"));
        }
        {
            // An empty value counts as unset here, which is why the preference path comes back.
            ScopedEnvironment environment(kArchiveEnvironmentVariable, "");
            QCOMPARE(ResolveArchive(std::nullopt, &error)->Path, QStringLiteral("/p/pref.sqlite"));
            SettingsStore::writeString(kKey, QStringLiteral("Archive"), QStringLiteral("off"), true);
            QCOMPARE(ResolveArchive(std::nullopt, &error)->Kind, TArchiveLocation::TKind::Off);
            SettingsStore::writeString(kKey, QStringLiteral("Archive"), QString(), true);
            QVERIFY(ResolveArchive(std::nullopt, &error)->IsDefault);
        }
    }

    // Without a stored Operator the login name is used; a stored one is trimmed, so "  Anna Berg "
    // becomes "Anna Berg", and new entries carry it.
    void operator_isThePreferenceElseTheLoginName() {
        TempSettings settings;
        QVERIFY(!LoginName().isEmpty());
        QCOMPARE(ArchiveOperator(), LoginName());
        SettingsStore::writeString(kKey, QStringLiteral("Operator"), QStringLiteral("  Anna Berg "), true);
        QCOMPARE(ArchiveOperator(), QStringLiteral("Anna Berg"));
        // The identity has only a serial; NewArchiveEntry fills in the operator, the host name and
        // the tool version itself.
        const TArchiveEntry entry = NewArchiveEntry(TArchiveOperation::Backup, {QStringLiteral("1"), {}, {}, {}, {}}, "x");
        QCOMPARE(entry.Operator, QStringLiteral("Anna Berg"));
        QCOMPARE(entry.Machine, QSysInfo::machineHostName());
        QCOMPARE(entry.ToolVersion, QStringLiteral(NCONFIG_VERSION));
    }

    // Each configuration is lines of a three-digit id followed by its value, ended by CRLF, with a
    // blank line closing a block. Going by the rows, the account is item 010 of the block that
    // opens with a group-0 id. It is upper-cased with leading zeros removed, so "0042" gives "42".
    // A 010 inside a block opened by 100 is ignored.
    void configurationAccount_asTheMainPageShowsIt_data() {
        QTest::addColumn<QByteArray>("configuration");
        QTest::addColumn<QString>("account");
        QTest::newRow("hexadecimal, upper case") << QByteArray("010ab12\r\n030x\r\n\r\n") << "AB12";
        QTest::newRow("leading zeros go") << QByteArray("0100042\r\n\r\n") << "42";
        QTest::newRow("not in group 0") << QByteArray("100Office\r\n010ABCD\r\n\r\n") << "";
        QTest::newRow("in the second block") << QByteArray("100Office\r\n\r\n010BEEF\r\n\r\n") << "BEEF";
        QTest::newRow("none") << QByteArray("030internet\r\n\r\n") << "";
    }
    // Compares the account read from each row's configuration text with the expected value.
    void configurationAccount_asTheMainPageShowsIt() {
        QFETCH(QByteArray, configuration);
        QFETCH(QString, account);
        QCOMPARE(ConfigurationAccount(configuration.toStdString()), account);
    }

    // The entry of the pages: the identity the device sent and the bytes a
    // Save writes; pages a settings file cannot carry keep no entry, and the
    // field is named.
    void archivePages_identityAndBytes_orTheFieldThatStopsThem() {
        // Pages without a window, whose controls back a catalogue exactly as the window's would.
        THeadlessPages pages;
        TCatalogue catalogue(pages.Controls(), {});
        // The F1 reply carries the identity (items 000 to 003) and the F3 reply carries settings;
        // "00AB" in item 010 is expected to give the account "AB".
        catalogue.DispatchReply("F1", {{"000", "Dev: N05"}, {"001", "SN-5"}, {"002", "Ver: 1.10"}, {"003", "4901"}});
        catalogue.DispatchReply("F3", {{"010", "00AB"}, {"030", "web"}});
        RecordingHook hook;
        // The second call passes no hook and must neither record anything nor fail, so exactly one
        // entry exists afterwards.
        ArchivePages(&hook, catalogue, TArchiveOperation::Write);
        ArchivePages(nullptr, catalogue, TArchiveOperation::Write); // no hook: nothing, no failure
        QCOMPARE(hook.entries.size(), std::size_t(1));
        const TArchiveEntry& entry = hook.entries.front();
        QCOMPARE(entry.Operation, TArchiveOperation::Write);
        QCOMPARE(entry.Device.Serial, QStringLiteral("SN-5"));
        QCOMPARE(entry.Device.Model, QStringLiteral("Dev: N05"));
        QCOMPARE(entry.Device.Version, QStringLiteral("Ver: 1.10"));
        QCOMPARE(entry.Device.Imei, QStringLiteral("4901"));
        QCOMPARE(entry.Device.Account, QStringLiteral("AB"));
        std::string bytes;
        // The stored configuration must be byte-for-byte what a Save would write, and Sha256 must
        // hash exactly those bytes.
        QVERIFY(SettingsFileBytes(catalogue, bytes));
        QCOMPARE(entry.Configuration, QByteArray::fromStdString(bytes));
        QCOMPARE(entry.Sha256, ArchiveSha256(entry.Configuration));
        QVERIFY(!entry.Id.isEmpty());

        // A status reply without an IMEI: none is filed.
        catalogue.DispatchReply("F1", {{"000", "Dev: N05"}, {"001", "SN-5"}});
        // A later status reply without item 003 replaces the identity, so the IMEI goes empty
        // instead of keeping the old value.
        QVERIFY(ArchiveIdentity(catalogue, bytes).Imei.isEmpty());

        // Puts letters into the APN that a settings file cannot encode. ArchivePages then files
        // nothing and reports the catalogue's unencodable-text message through NotKept.
        pages.Controls().GPRSGSMReportingTbs->APNedt()->setText(QString::fromUtf8("\u0141\u00f3d\u017a"));
        ArchivePages(&hook, catalogue, TArchiveOperation::Read);
        // Still only the entry from the first call.
        QCOMPARE(hook.entries.size(), std::size_t(1));
        QCOMPARE(hook.notKept, QStringList{catalogue.UnencodableTextMessage()});
    }

    // Every fault has a sentence of its own in every language, naming the file.
    void faults_haveTranslatedSentences_data() {
        // Runs the whole fault check once per language.
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Deutsch") << "Deutsch";
    }
    void faults_haveTranslatedSentences() {
        QFETCH(QString, language);
        TempSettings settings;
        UseLanguage(language);
        QStringList seen;
        // Walks every fault value from Off to Failed as consecutive integers. Each text must be
        // non-empty, must not start with '?', must have no unreplaced '%' placeholder, must differ
        // from the others and must appear inside the not-kept text.
        for (int fault = int(TArchiveFault::Off); fault <= int(TArchiveFault::Failed); ++fault) {
            TArchiveError error{TArchiveFault(fault), QStringLiteral("/data/archive.sqlite"), QStringLiteral("7")};
            const QString text = ArchiveFaultText(error);
            QVERIFY2(!text.isEmpty() && !text.startsWith(QLatin1Char('?')) && !text.contains(QLatin1Char('%')),
                     qPrintable(QString::number(fault) + ": " + text));
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen << text;
            QVERIFY(ArchiveNotKeptText(error).contains(text));
        }
        // The Locked text must name the file path it was given.
        const QString locked = ArchiveFaultText({TArchiveFault::Locked, QStringLiteral("/data/archive.sqlite"), {}});
        QVERIFY(locked.contains(QStringLiteral("/data/archive.sqlite")));
        // Switches back to English so the cases that follow see the default language.
        UseLanguage(QStringLiteral("English"));
    }
};

// Hands a new instance to the caller, which owns it.
QObject* NewTestArchiveSettings() {
    return new TestArchiveSettings;
}

#include "tst_archivesettings.moc"
