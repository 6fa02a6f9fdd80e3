// The remembered access code and the system's credential store. The same tests
// run three times (NCONFIG_KEYCHAIN_TEST): "none", no session bus at all, so
// the preferences serve as they always did; "store", a private Secret Service
// (GNOME Keyring in a D-Bus session of its own, private-secret-service.sh),
// where the code is kept and a clear-text one moves in; "stall", a Secret
// Service that takes every call and never answers, as a store locked behind a
// prompt nobody answers: nothing may wait for it longer than its deadline.
#include "CredentialStore.h"
#include "LoginState.h"
#include "Main.h"
#include "PageMain.h"
#include "RememberedAccessCode.h"
#include "ScriptedPrompts.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QString kKey = QStringLiteral("Software\\Nconfig");
const QString kValue = QStringLiteral("AccessCode");

QString Mode() {
    return qEnvironmentVariable("NCONFIG_KEYCHAIN_TEST", QStringLiteral("none"));
}

// The Secret Service's name, taken and never answered.
class SilentSecretService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        held << message; // no reply: the caller waits
        return true;
    }
    QList<QDBusMessage> held;
};

// The preferences of an earlier run: the key exists, the remember flag set,
// perhaps a clear-text code.
void EarlierRun(bool remember, const std::optional<QString>& clearText) {
    QVERIFY(SettingsStore::writeBool(kKey, QStringLiteral("Remember"), remember, true));
    if (clearText)
        QVERIFY(SettingsStore::writeString(kKey, kValue, *clearText, true));
}

// One run's load of the remembered code, waited for.
std::string LoadedCode(QString* place = nullptr) {
    TLoginState login;
    login.SetRememberAccessCode(SettingsStore::readBool(kKey, QStringLiteral("Remember")).value_or(false));
    TRememberedAccessCode remembered(login, kKey);
    remembered.Load();
    remembered.AwaitLoaded();
    // A clear-text code it found on its way into the store arrives there.
    if (!QTest::qWaitFor([&] { return !remembered.Moving(); }, 5000))
        qWarning("the move into the store did not end");
    if (place)
        *place = remembered.Place();
    return login.AccessCode();
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    SilentSecretService m_silent;

private slots:
    void initTestCase() {
        QVERIFY2(QStringList({"none", "store", "stall"}).contains(Mode()), qPrintable(Mode()));
        // NCONFIG_SETTINGS_DIR keeps the store out of use unless asked for.
        QVERIFY(CredentialStore::Enabled());
        if (Mode() == QLatin1String("stall")) {
            QDBusConnection bus = QDBusConnection::sessionBus();
            QVERIFY2(bus.isConnected(), "no private session bus");
            QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_silent, QDBusConnection::SubPath));
            QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
        }
    }
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup() {
        m_prompts.reset();
        m_settings.reset();
    }

    // Preferences kept in a folder of their own (every test's) keep the store
    // out of use unless it is asked for: no test touches the user's real store.
    void store_isOffForRedirectedPreferencesUnlessAskedFor() {
        const QByteArray saved = qgetenv("NCONFIG_CREDENTIAL_STORE");
        qunsetenv("NCONFIG_CREDENTIAL_STORE");
        QVERIFY(SettingsStore::folderSet());
        QVERIFY(!CredentialStore::Enabled());
        qputenv("NCONFIG_CREDENTIAL_STORE", "off");
        QVERIFY(!CredentialStore::Enabled());
        qputenv("NCONFIG_CREDENTIAL_STORE", saved);
        QVERIFY(CredentialStore::Enabled());
    }

    // A clear-text code of an earlier run: used at once without a store; moved
    // into a store that works (and gone from the preferences); used as it is
    // when the store does not answer in time.
    void clearTextCode_isMovedIntoTheStoreOrServesAsBefore() {
        EarlierRun(true, QStringLiteral("432100"));
        QElapsedTimer clock;
        clock.start();
        TLoginState login;
        login.SetRememberAccessCode(true);
        TRememberedAccessCode remembered(login, kKey);
        remembered.Load();
        QVERIFY2(clock.elapsed() < 500, "the load does not wait for the store");
        remembered.AwaitLoaded();
        QVERIFY(!remembered.Loading());
        QCOMPARE(login.AccessCode(), std::string("432100"));
        const qint64 waited = clock.elapsed();
        if (Mode() == QLatin1String("store")) {
            // Moved: the preferences lose the clear text once the store has it.
            QTRY_COMPARE(remembered.Place(), QStringLiteral("store"));
            QCOMPARE(SettingsStore::readString(kKey, kValue), std::nullopt);
            QString place;
            QCOMPARE(LoadedCode(&place), std::string("432100"));
            QCOMPARE(place, QStringLiteral("store"));
        } else {
            QCOMPARE(remembered.Place(), QStringLiteral("preferences"));
            QCOMPARE(SettingsStore::readString(kKey, kValue), std::optional<QString>(QStringLiteral("432100")));
        }
        if (Mode() == QLatin1String("stall"))
            QVERIFY2(waited >= TRememberedAccessCode::kLoadDeadlineMs - 100 &&
                         waited < TRememberedAccessCode::kLoadDeadlineMs + 1500,
                     qPrintable(QString::number(waited)));
        else // answered, well before the deadline
            QVERIFY2(waited < TRememberedAccessCode::kLoadDeadlineMs, qPrintable(QString::number(waited)));
    }

    // The code at exit goes where a store keeps it, or to the preferences as
    // before; a code that is not remembered is not written, and an earlier one
    // stays.
    void save_keepsTheCodeWhereItIsKept_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }
    void save_keepsTheCodeWhereItIsKept() {
        QFETCH(bool, remember);
        if (!remember && Mode() == QLatin1String("stall"))
            QSKIP("nothing is asked of the store: the same as without one");
        EarlierRun(true, QStringLiteral("111100"));
        QCOMPARE(LoadedCode(), std::string("111100")); // and, with a store, moved there
        TLoginState login;
        login.SetRememberAccessCode(true);
        TRememberedAccessCode remembered(login, kKey);
        remembered.Load();
        remembered.AwaitLoaded();
        login.SetAccessCode("567800");
        login.SetRememberAccessCode(remember);
        QElapsedTimer clock;
        clock.start();
        remembered.Save();
        QVERIFY2(clock.elapsed() < TRememberedAccessCode::kSaveDeadlineMs + 1500,
                 qPrintable(QString::number(clock.elapsed())));
        SettingsStore::writeBool(kKey, QStringLiteral("Remember"), true, false);
        const std::string expected = remember ? "567800" : "111100";
        QString place;
        QCOMPARE(LoadedCode(&place), expected);
        if (Mode() == QLatin1String("store")) {
            QCOMPARE(place, QStringLiteral("store"));
            QCOMPARE(SettingsStore::readString(kKey, kValue), std::nullopt);
        } else {
            QCOMPARE(SettingsStore::readString(kKey, kValue), std::optional<QString>(QString::fromStdString(expected)));
        }
    }

    // Without the remember flag nothing is read, from the store or the
    // preferences; without the preferences' key nothing is written anywhere.
    void nothingRemembered_nothingReadOrWritten() {
        EarlierRun(false, QStringLiteral("432100"));
        QCOMPARE(LoadedCode(), std::string(kDefaultAccessCode));
        TempSettings fresh;
        TLoginState login;
        login.SetRememberAccessCode(true);
        login.SetAccessCode("999900");
        TRememberedAccessCode remembered(login, kKey);
        remembered.Save();
        QVERIFY(!SettingsStore::keyExists(kKey));
        QCOMPARE(remembered.Place(), QString());
    }

    // The window: its start never waits for the store; a read with the
    // remembered code waits for it (briefly) and asks nothing.
    void window_startsAtOnceAndReadsWithTheRememberedCode() {
        EarlierRun(true, QString::fromLatin1(DeviceEmulator::kDefaultAccessCode));
        DemoLink link;
        QElapsedTimer clock;
        clock.start();
        TMainFormFrm window;
        const qint64 start = clock.elapsed();
        link.Attach(window);
        QVERIFY(window.Login().Remember());
        QVERIFY2(start < 1500, qPrintable(QString::number(start)));
        QVERIFY(ClickAndWait(window.ConnectDisconnectBtn));
        QVERIFY(ClickAndWait(window.ReadBtn));
        QVERIFY(!m_prompts->texts(QStringLiteral("exec")).contains(QStringLiteral("AccessCodeFrm")));
        QVERIFY(window.WriteBtn->isEnabled());
        QCOMPARE(window.Login().AccessCode(), std::string(DeviceEmulator::kDefaultAccessCode));
        if (Mode() == QLatin1String("store"))
            QTRY_COMPARE(window.RememberedCode()->Place(), QStringLiteral("store"));
    }
};

QTEST_MAIN(TestKeychain)
#include "tst_keychain.moc"
