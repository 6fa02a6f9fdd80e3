// What the archive takes from the settings and the system, and how its faults
// are told: the same for the window and the command line.
#include "ArchiveSettings.h"
#include "LoginName.h"
#include "N_Language.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "Texts.h"

#include <QSysInfo>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("Software\\Nconfig");

// Sets NCONFIG_ARCHIVE for the life of the object.
class Environment {
public:
    explicit Environment(const QByteArray& value) : m_before(qgetenv(kArchiveEnvironmentVariable)) {
        qputenv(kArchiveEnvironmentVariable, value);
    }
    ~Environment() { qputenv(kArchiveEnvironmentVariable, m_before); }

private:
    QByteArray m_before;
};

} // namespace

class TestArchiveSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CreateTranslator(); }

    void location_commandLineThenEnvironmentThenPreference() {
        TempSettings settings;
        SettingsStore::writeString(kKey, QStringLiteral("Archive"), QStringLiteral("sqlite:/p/pref.sqlite"), true);
        TArchiveError error;
        {
            Environment environment("sqlite:/p/env.sqlite");
            QCOMPARE(ResolveArchive(QStringLiteral("sqlite:/p/cli.sqlite"), &error)->Path,
                     QStringLiteral("/p/cli.sqlite"));
            QCOMPARE(ResolveArchive(std::nullopt, &error)->Path, QStringLiteral("/p/env.sqlite"));
        }
        {
            Environment environment("");
            QCOMPARE(ResolveArchive(std::nullopt, &error)->Path, QStringLiteral("/p/pref.sqlite"));
            SettingsStore::writeString(kKey, QStringLiteral("Archive"), QStringLiteral("off"), true);
            QCOMPARE(ResolveArchive(std::nullopt, &error)->Kind, TArchiveLocation::TKind::Off);
            SettingsStore::writeString(kKey, QStringLiteral("Archive"), QString(), true);
            QVERIFY(ResolveArchive(std::nullopt, &error)->IsDefault);
        }
    }

    void operator_isThePreferenceElseTheLoginName() {
        TempSettings settings;
        QVERIFY(!LoginName().isEmpty());
        QCOMPARE(ArchiveOperator(), LoginName());
        SettingsStore::writeString(kKey, QStringLiteral("Operator"), QStringLiteral("  Anna Berg "), true);
        QCOMPARE(ArchiveOperator(), QStringLiteral("Anna Berg"));
        const TArchiveEntry entry = NewArchiveEntry(TArchiveOperation::Backup, {QStringLiteral("1"), {}, {}, {}, {}}, "x");
        QCOMPARE(entry.Operator, QStringLiteral("Anna Berg"));
        QCOMPARE(entry.Machine, QSysInfo::machineHostName());
        QCOMPARE(entry.ToolVersion, QStringLiteral(NCONFIG_VERSION));
    }

    // Every fault has a sentence of its own in every language, naming the file.
    void faults_haveTranslatedSentences_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Deutsch") << "Deutsch";
    }
    void faults_haveTranslatedSentences() {
        QFETCH(QString, language);
        TempSettings settings;
        UseLanguage(language);
        QStringList seen;
        for (int fault = int(TArchiveFault::Off); fault <= int(TArchiveFault::Failed); ++fault) {
            TArchiveError error{TArchiveFault(fault), QStringLiteral("/data/archive.sqlite"), QStringLiteral("7")};
            const QString text = ArchiveFaultText(error);
            QVERIFY2(!text.isEmpty() && !text.startsWith(QLatin1Char('?')) && !text.contains(QLatin1Char('%')),
                     qPrintable(QString::number(fault) + ": " + text));
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen << text;
            QVERIFY(ArchiveNotKeptText(error).contains(text));
        }
        const QString locked = ArchiveFaultText({TArchiveFault::Locked, QStringLiteral("/data/archive.sqlite"), {}});
        QVERIFY(locked.contains(QStringLiteral("/data/archive.sqlite")));
        UseLanguage(QStringLiteral("English"));
    }
};

QObject* NewTestArchiveSettings() {
    return new TestArchiveSettings;
}

#include "tst_archivesettings.moc"
