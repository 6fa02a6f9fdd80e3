// The firmware update against the device emulator, in-process and on a
// pseudo-terminal through the real serial port: choosing a file, the transfer
// with its outcomes, the busy state, the progress and the backup before it.

#include "ComPort.h"
#include "ComPortPty.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "FirmwareFile.h"
#include "FirmwareUpdate.h"
#include "LanguageFile.h"
#include "LanguageSource.h"
#include "N_Common.h"
#include "N_Firmware.h"
#include "N_Language.h"
#include "ScriptedPrompts.h"
#include "TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>

// Registering these types lets addColumn and QFETCH carry them in the data-driven rows.
Q_DECLARE_METATYPE(FirmwareAnswer)
Q_DECLARE_METATYPE(TFirmwareUpdate::TOutcome)
Q_DECLARE_METATYPE(TFirmwareUpdate::TChoice)

namespace {

// Short packet timeout in milliseconds, set in init so rows with unanswered packets end quickly;
// cleanup puts the saved value back.
constexpr int kShortTimeout = 300;
// The access code the emulator accepts by default; the host hands it to the update.
const std::string kCode = DeviceEmulator::kDefaultAccessCode;

// The host as a test sees it: records everything the update shows.
class RecordingHost : public IFirmwareUpdateHost {
public:
    // The model text the update reads; rows replace it to try prefixes, blanks and empty models.
    QString model = QStringLiteral("Dev: N20D");
    std::string code = kCode;
    bool wantBackup = true;
    int backupQuestions = 0;
    QStringList questions;
    // Goes true, and stays true, if WantBackup is ever called outside the busy state.
    bool askedWhileIdle = false; // the backup question came outside the busy state
    QString file;
    bool startEnabled = false;
    bool busy = false;
    // Every SetBusy call in order; a clean run records exactly {true, false}.
    QList<bool> busyChanges;
    std::vector<TFirmwareProgress> progress;
    QStringList messages;
    QStringList errors;
    // Called on every progress step so a test can act in the middle of a transfer, for example by
    // restarting, choosing again or throwing.
    std::function<void(const TFirmwareProgress&)> onProgress;

    QString DeviceModel() const override { return model; }
    std::string AccessCode() const override { return code; }
    void ShowFirmwareFile(const QString& path) override { file = path; }
    void SetStartEnabled(bool enabled) override { startEnabled = enabled; }
    void SetBusy(bool on) override {
        busy = on;
        busyChanges << on;
    }
    void ShowProgress(const TFirmwareProgress& p) override {
        // QVERIFY returns from this function on failure, so a step shown outside the busy state
        // fails the test and is not recorded.
        QVERIFY(busy); // progress only ever shows inside the busy state
        progress.push_back(p);
        if (onProgress)
            onProgress(p);
    }
    // Counts each question, notes whether busy was off at the time, and answers with wantBackup.
    bool WantBackup(const QString& question) override {
        askedWhileIdle = askedWhileIdle || !busy;
        ++backupQuestions;
        questions << question;
        return wantBackup;
    }
    void ShowMessage(const QString& text) override { messages << text; }
    void ShowError(const QString& text) override { errors << text; }
};

// The window services of a console: "ABORT" closes the link, as the window does.
class LinkWindow : public IWindowServices {
public:
    // Set by Rig::open to close whichever link is in use.
    std::function<void()> closeLink;
    int aborts = 0;
    bool DebugVisible() const override { return false; }
    void AddDebugLine(const std::string&) override {}
    void PostMessageText(const QString&) override {}
    // Counts aborts and closes the link; transfer_outcomes expects one abort exactly when the link
    // ends up closed.
    void HandleAbort() override {
        ++aborts;
        if (closeLink)
            closeLink();
    }
    // Forwards to the global lookup so shown texts match what the tests compare against.
    QString Lookup(const QString& key) override { return ::Lookup(key); }
};

// The device and the update, over either link.
struct Rig {
    // One emulator serves both kinds of link and records every request it parses.
    DeviceEmulator device{EmulatorFamily::N20D};
    // In-process link.
    std::unique_ptr<EmulatorTransport> memory;
    // Pseudo-terminal link through the serial port component.
    std::unique_ptr<TPtyEmulatorServer> pty;
    // The real serial port, opened on the pseudo-terminal's path; it stays null on the in-process
    // path.
    std::unique_ptr<TComPort> port;
    LinkWindow window;
    // Created after the transport, which it wraps; the update sends through it.
    std::unique_ptr<TDataCommunication> comm;
    TFirmware firmware;
    RecordingHost host;
    // Created last in open, because it needs comm, firmware and host.
    std::unique_ptr<TFirmwareUpdate> update;

    // False when the pseudo-terminal cannot be had.
    bool open(bool overPty) {
        // Points at either the serial port or the in-process transport, whichever path is taken.
        ITransport* transport = nullptr;
        if (overPty) {
            // Returns false if either the pseudo-terminal or the port on it fails to open, and the
            // test then fails its QVERIFY.
            pty = std::make_unique<TPtyEmulatorServer>(device);
            if (!pty->Open())
                return false;
            port = std::make_unique<TComPort>();
            port->SetPortName(pty->PortPath());
            if (!port->Open())
                return false;
            transport = port.get();
            // Closing also sets the link mode to None, so the communication layer sees no link
            // after an ABORT.
            window.closeLink = [this] {
                port->Close();
                comm->LinkMode = TLinkMode::None;
            };
        } else {
            // The in-process path writes straight to the emulator and keeps every write for later
            // counting.
            memory = std::make_unique<EmulatorTransport>(&device);
            transport = memory.get();
            window.closeLink = [this] {
                memory->close();
                comm->LinkMode = TLinkMode::None;
            };
        }
        comm = std::make_unique<TDataCommunication>(transport, nullptr, &window);
        // Both paths start in Serial link mode.
        comm->LinkMode = TLinkMode::Serial;
        update = std::make_unique<TFirmwareUpdate>(comm.get(), &firmware, &host);
        return true;
    }
    // Only the pseudo-terminal path sets port, so its absence means the in-process link.
    bool linkOpen() const { return port ? port->IsOpen() : memory->isOpen(); }

    // Counts parsed requests with the given command; each bool adds 0 or 1.
    int requests(const std::string& command) const {
        int n = 0;
        for (const EmulatorRequest& r : device.requests())
            n += r.parsed && r.packet.Command == command;
        return n;
    }
};

} // namespace

// Test class built through NewTestFirmwareUpdate rather than QTEST_MAIN.
class TestFirmwareUpdate : public QObject {
    Q_OBJECT

private slots:
    // One set of temporary settings for the whole class, created before the translator.
    void initTestCase() {
        m_settings = std::make_unique<TempSettings>();
        CreateTranslator();
    }
    void init() {
        // Saves the global packet timeout before shortening it; cleanup restores it even after a
        // failed row.
        m_savedTimeout = PacketTimeout;
        PacketTimeout = kShortTimeout;
    }
    // Puts back the packet timeout that init saved.
    void cleanup() { PacketTimeout = m_savedTimeout; }

    // ---- choosing a file -----------------------------------------------------

    void selectFirmwareFile_checksTheModelPrefixThenTheFile_data() {
        // Going by the rows, the file name must start with the model code that follows "Dev: ",
        // and letter case counts. "Dev: N20" accepts "N20D_…" as a prefix, an empty model accepts
        // any name, and a matching name with invalid contents gives BadFile.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<TFirmwareUpdate::TChoice>("choice");
        using C = TFirmwareUpdate::TChoice;
        QTest::newRow("N20D file for an N20D") << "Dev: N20D"
                                               << "N20D_0109.prg" << true << C::Accepted;
        QTest::newRow("letter case counts") << "Dev: N20D"
                                            << "n20d_0109.prg" << true << C::WrongModel;
        QTest::newRow("another model") << "Dev: N20D"
                                       << "N20C_0109.prg" << true << C::WrongModel;
        QTest::newRow("N20 takes any N20 name") << "Dev: N20"
                                                << "N20D_0109.prg" << true << C::Accepted;
        QTest::newRow("no device: any name") << ""
                                             << "whatever.prg" << true << C::Accepted;
        QTest::newRow("right name, broken file") << "Dev: N20D"
                                                 << "N20D_0109.prg" << false << C::BadFile;
    }
    void selectFirmwareFile_checksTheModelPrefixThenTheFile() {
        QFETCH(QString, model);
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(TFirmwareUpdate::TChoice, choice);
        Rig rig;
        QVERIFY(rig.open(false));
        rig.host.model = model;
        // Writes a firmware file with the given name and packet count; the last argument chooses
        // valid or broken contents.
        const QString path = WriteFirmwareFile(m_dir, name, 2, valid);
        QCOMPARE(rig.update->SelectFirmwareFile(path), choice);
        // Start is enabled only for an accepted choice.
        QCOMPARE(rig.host.startEnabled, choice == TFirmwareUpdate::TChoice::Accepted);
        // A wrong name changes nothing; a file that passed the name is shown, valid or not.
        QCOMPARE(rig.host.file, choice == TFirmwareUpdate::TChoice::WrongModel ? QString() : path);
        QCOMPARE(rig.firmware.PacketCount(), choice == TFirmwareUpdate::TChoice::Accepted ? 2 : 0);
        // WrongModel and BadFile both show the same single BadFirmwareFile error.
        QCOMPARE(rig.host.errors, choice == TFirmwareUpdate::TChoice::Accepted
                                      ? QStringList()
                                      : QStringList{Lookup(QStringLiteral("BadFirmwareFile"))});
        // Choosing a file never enters the busy state.
        QVERIFY(rig.host.busyChanges.isEmpty());
    }

    // A name for another model leaves the earlier good choice in place, whereas a valid name with
    // broken contents replaces it and disables Start.
    void secondChoice_wrongNameKeepsTheFirstFailedLoadDropsIt() {
        Rig rig;
        QVERIFY(rig.open(false));
        const QString good = WriteFirmwareFile(m_dir, QStringLiteral("N20D_good.prg"), 2);
        QCOMPARE(rig.update->SelectFirmwareFile(good), TFirmwareUpdate::TChoice::Accepted);

        const QString other = WriteFirmwareFile(m_dir, QStringLiteral("N05_other.prg"), 1);
        // The refused N05 name keeps the N20D file selected, so Start still writes its two
        // packets.
        QCOMPARE(rig.update->SelectFirmwareFile(other), TFirmwareUpdate::TChoice::WrongModel);
        QVERIFY(rig.host.startEnabled);
        QCOMPARE(rig.host.file, good);
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::Written);
        QCOMPARE(static_cast<int>(rig.device.firmwarePackets().size()), 2);

        const QString broken = WriteFirmwareFile(m_dir, QStringLiteral("N20D_broken.prg"), 1, false);
        // The broken file is shown and the earlier one is dropped, so Start does nothing.
        QCOMPARE(rig.update->SelectFirmwareFile(broken), TFirmwareUpdate::TChoice::BadFile);
        QVERIFY(!rig.host.startEnabled);
        QCOMPARE(rig.host.file, broken);
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::NotStarted);
    }

    // A file may be chosen before any device is known, but a firmware goes
    // only to a device that has named its model for certain, and only when the
    // file's name still begins with that model's code.
    void start_refusedUnlessTheModelIsKnownForCertain_data() {
        // Every row's file is accepted at choice time, so any refusal comes from the model check
        // in Start.
        QTest::addColumn<QString>("modelAtChoice");
        QTest::addColumn<QString>("modelAtStart");
        QTest::addColumn<QString>("name");
        QTest::addColumn<TFirmwareUpdate::TOutcome>("outcome");
        QTest::addColumn<QString>("key");
        using O = TFirmwareUpdate::TOutcome;
        // A model is known for certain only with the "Dev: " prefix and a code without blanks;
        // otherwise Start gives ModelUnknown. A device that changed to N05 gives NotStarted with
        // BadFirmwareFile, while a file chosen before any device was known is written once N20D
        // appears.
        QTest::newRow("no model item") << "" << "" << "N20D_0109.prg" << O::ModelUnknown << "FirmwareModelUnknown";
        QTest::newRow("model prefix alone") << "Dev: " << "Dev: " << "N20D_0109.prg" << O::ModelUnknown
                                            << "FirmwareModelUnknown";
        QTest::newRow("model without prefix") << "N05" << "N05" << "N05_0109.prg" << O::ModelUnknown
                                              << "FirmwareModelUnknown";
        // A code no firmware file name is made of.
        QTest::newRow("model with a blank") << "Dev: N20 D" << "Dev: N20 D" << "N20 D_0109.prg" << O::ModelUnknown
                                            << "FirmwareModelUnknown";
        QTest::newRow("another device since the choice")
            << "Dev: N20D" << "Dev: N05" << "N20D_0109.prg" << O::NotStarted << "BadFirmwareFile";
        QTest::newRow("chosen before the device was known")
            << "" << "Dev: N20D" << "N20D_0109.prg" << O::Written << "";
    }
    void start_refusedUnlessTheModelIsKnownForCertain() {
        QFETCH(QString, modelAtChoice);
        QFETCH(QString, modelAtStart);
        QFETCH(QString, name);
        QFETCH(TFirmwareUpdate::TOutcome, outcome);
        QFETCH(QString, key);
        Rig rig;
        QVERIFY(rig.open(false));
        rig.host.model = modelAtChoice;
        QCOMPARE(rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, name, 2)), TFirmwareUpdate::TChoice::Accepted);
        // The model changes between the choice and the Start call.
        rig.host.model = modelAtStart;
        QCOMPARE(rig.update->Start(), outcome);
        // An empty key marks the success row: no errors, and both packets reached the device.
        if (key.isEmpty()) {
            QVERIFY(rig.host.errors.isEmpty());
            QCOMPARE(static_cast<int>(rig.device.firmwarePackets().size()), 2);
            return;
        }
        QCOMPARE(rig.host.errors, QStringList{Lookup(key)});
        // Nothing was asked or sent, and the busy state was never entered.
        QVERIFY(rig.device.requests().empty());
        QVERIFY(rig.host.busyChanges.isEmpty());
    }

    // ---- the transfer --------------------------------------------------------

    void transfer_outcomes_data() {
        QTest::addColumn<bool>("overPty");
        QTest::addColumn<FirmwareAnswer>("answer");
        QTest::addColumn<QString>("fault"); // emulator fault, "" for none
        QTest::addColumn<int>("reply");     // the reply it hits: 1 answers FA, k + 1 packet k
        QTest::addColumn<TFirmwareUpdate::TOutcome>("outcome");
        QTest::addColumn<QString>("key");     // message key shown; "" for the completion text
        QTest::addColumn<int>("accepted");    // packets the gauge reached; -1: never started
        QTest::addColumn<int>("secondSent");  // times packet 2 went out
        QTest::addColumn<bool>("linkClosed"); // the link is closed afterwards
        using O = TFirmwareUpdate::TOutcome;
        // Every outcome row is added twice, once for the in-process link and once for the
        // pseudo-terminal link.
        for (const bool pty : {false, true}) {
            const char* via = pty ? "pty" : "in-process";
            // Three packets: the gauge reaches 3 and packet 2 goes out once.
            QTest::addRow("%s: whole transfer", via)
                << pty << FirmwareAnswer::Ok << "" << 0 << O::Written << "" << 3 << 1 << false;
            QTest::addRow("%s: READY goes on as OK", via)
                << pty << FirmwareAnswer::Ready << "" << 0 << O::Written << "" << 3 << 1 << false;
            // A VERNROK answer to FA ends with VersionDeclined: the VersionOK text is shown as a
            // message, not an error, and no packet is sent.
            QTest::addRow("%s: VERNROK sends no packet", via)
                << pty << FirmwareAnswer::VersionNotOk << "" << 0 << O::VersionDeclined << "VersionOK" << -1
                << 0 << false;
            // Reply 3 answers packet 2; dropping it makes packet 2 go out twice, yet the transfer
            // still completes.
            QTest::addRow("%s: lost reply, packet sent again", via)
                << pty << FirmwareAnswer::Ok << "drop" << 3 << O::Written << "" << 3 << 2 << false;
            // With reply 3 silent, packet 2 is tried three times. The gauge stops at 1 and
            // ErrorNoResponse is shown.
            QTest::addRow("%s: three failed tries", via) << pty << FirmwareAnswer::Ok << "silent" << 3
                                                         << O::Failed << "ErrorNoResponse" << 1 << 3 << false;
            // An ABORT in place of the reply closes the link through HandleAbort. When it answers
            // the start, no packet is ever sent.
            QTest::addRow("%s: ABORT answering the start", via)
                << pty << FirmwareAnswer::Ok << "abort" << 1 << O::Failed << "ErrorAbort" << -1 << 0 << true;
            QTest::addRow("%s: ABORT mid-way", via)
                << pty << FirmwareAnswer::Ok << "abort" << 3 << O::Failed << "ErrorAbort" << 1 << 1 << true;
        }
    }
    void transfer_outcomes() {
        QFETCH(bool, overPty);
        QFETCH(FirmwareAnswer, answer);
        QFETCH(QString, fault);
        QFETCH(int, reply);
        QFETCH(TFirmwareUpdate::TOutcome, outcome);
        QFETCH(QString, key);
        QFETCH(int, accepted);
        QFETCH(int, secondSent);
        QFETCH(bool, linkClosed);
        // The pseudo-terminal rows are skipped where the system has no pseudo-terminals.
        if (overPty && !TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        Rig rig;
        QVERIFY(rig.open(overPty));
        // Sets how the emulator answers the FA start request.
        rig.device.setFirmwareAnswer(answer);
        QCOMPARE(rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 3)),
                 TFirmwareUpdate::TChoice::Accepted);
        // Arms the fault for the reply with the row's number, counted as in the reply column.
        if (!fault.isEmpty())
            QVERIFY(rig.device.injectFault(fault.toStdString(), reply));
        int packet2 = 0;
        TByteArray second;
        // Index 1 holds packet 2, since the indices start at 0. Its bytes are matched against the
        // traffic to count how often it was sent.
        rig.firmware.GetFirmwarePacket(1, second);
        if (rig.pty)
            rig.pty->OnRequest = [&](const EmulatorRequest& r) { packet2 += r.raw == second; };

        QCOMPARE(rig.update->Start(), outcome);

        // The busy state was entered once and left.
        QCOMPARE(rig.host.busyChanges, QList<bool>({true, false}));
        QVERIFY(!rig.update->Running());
        // Whatever the outcome, the communication layer returns to Idle and the update no longer
        // runs.
        QCOMPARE(rig.comm->State, TCommState::Idle);
        // One outcome text: the completion or the key's text.
        const QString text = key.isEmpty() ? TFirmwareUpdate::CompletionText() : Lookup(key);
        const bool failed = outcome == TFirmwareUpdate::TOutcome::Failed;
        // Failed outcomes report only through errors; Written and VersionDeclined report only
        // through messages.
        QCOMPARE(failed ? rig.host.errors : rig.host.messages, QStringList{text});
        QVERIFY((failed ? rig.host.messages : rig.host.errors).isEmpty());
        // The gauge: reset before the start, then one step per accepted packet.
        QVERIFY(!rig.host.progress.empty());
        // The first step is the reset to 0 of 3 packets, shown before the start request.
        QCOMPARE(rig.host.progress.front().Packets, 0);
        QCOMPARE(rig.host.progress.front().PacketCount, 3);
        // With accepted = -1 only the reset is seen. Otherwise the steps are the reset, the
        // accepted start at 0, and then one step per packet: accepted 3 gives 5 steps with Packets
        // 0, 0, 1, 2, 3.
        if (accepted < 0) {
            QCOMPARE(rig.host.progress.size(), std::size_t(1));
        } else {
            QCOMPARE(static_cast<int>(rig.host.progress.size()), 2 + accepted);
            for (int k = 0; k <= accepted; ++k)
                QCOMPARE(rig.host.progress[std::size_t(k + 1)].Packets, k);
        }
        // Exactly one FA start request in every row, resends included.
        QCOMPARE(rig.requests("FA"), 1);
        // The in-process writes are compared with the packet plus a trailing 0x00 byte.
        if (!rig.pty) {
            second.push_back(0x00);
            packet2 = int(std::count(rig.memory->writes().begin(), rig.memory->writes().end(), second));
        }
        QCOMPARE(packet2, secondSent);
        // The link ends up closed only in the ABORT rows, and each of those saw exactly one abort.
        QCOMPARE(!rig.linkOpen(), linkClosed);
        QCOMPARE(rig.window.aborts, linkClosed ? 1 : 0);
    }

    // Unplugging the adapter during the transfer must end the wait at once with a connection
    // error, not after the packet timeout.
    void unplugMidway_endsTheTransferAndLeavesTheBusyState() {
        if (!TPtyEmulatorServer::Supported())
            QSKIP("no pseudo-terminals on this system");
        Rig rig;
        QVERIFY(rig.open(true));
        // A long timeout, so an end within 2000 ms can only come from the lost port.
        PacketTimeout = 3000;
        QVERIFY(rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"),
                                                                 4)) == TFirmwareUpdate::TChoice::Accepted);
        // Counts PortLost signals; exactly one is expected.
        QSignalSpy lost(rig.port.get(), &TComPort::PortLost);
        // The adapter goes while the device works on packet 3.
        rig.pty->OnRequest = [&](const EmulatorRequest&) {
            // Once three packets have reached the device, Unplug is queued with a zero timer so it
            // runs from the event loop after this handler returns.
            if (rig.device.firmwarePackets().size() == 3)
                QTimer::singleShot(0, rig.pty.get(), [&] { rig.pty->Unplug(); });
        };
        // Delays reply 4, the answer to packet 3, by 200 ms so the unplug arrives while that reply
        // is still awaited.
        rig.device.injectFault(EmulatorFault::Delay, 4, 200);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::Failed);
        QVERIFY2(clock.elapsed() < 2000, "the lost port ends the wait at once");
        // The gauge ends at 2 because packet 3 was never acknowledged.
        QCOMPARE(rig.host.errors, QStringList{Lookup(QStringLiteral("NoConnectionToObject"))});
        QCOMPARE(rig.host.busyChanges, QList<bool>({true, false}));
        QCOMPARE(rig.host.progress.back().Packets, 2);
        QVERIFY(!rig.port->IsOpen());
        QCOMPARE(lost.count(), 1);
    }

    // With four 520-byte packets, each delayed about 40 ms, the progress counts packets and bytes
    // and estimates the time left.
    void progress_countsPacketsAndBytesAndEstimatesTheTimeLeft() {
        Rig rig;
        QVERIFY(rig.open(false));
        rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 4));
        // Every packet takes about 40 ms.
        for (int reply = 2; reply <= 5; ++reply)
            rig.device.injectFault(EmulatorFault::Delay, reply, 40);
        // Replies 2 to 5 answer packets 1 to 4, so each packet takes about 40 ms.
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::Written);
        const auto& p = rig.host.progress;
        // Six steps: the reset, the accepted start, and one per packet.
        QCOMPARE(p.size(), std::size_t(6)); // before the start, accepted start, 4 packets
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Steps 0 and 1 report 0 packets; step i from 2 on reports i - 1.
            const int packets = i < 2 ? 0 : int(i) - 1;
            QCOMPARE(p[i].Packets, packets);
            // Only the reset step comes before the start was accepted.
            QCOMPARE(p[i].Accepted, i > 0);
            QCOMPARE(p[i].PacketCount, 4);
            // Bytes follow packets at 520 each: after 2 packets 1040 of 2080.
            QCOMPARE(p[i].Bytes, qint64(packets) * 520);
            QCOMPARE(p[i].TotalBytes, qint64(4 * 520));
            // No estimate (-1) exists until a packet is done.
            if (packets == 0)
                QCOMPARE(p[i].RemainingMs, qint64(-1));
            if (i > 0)
                QVERIFY(p[i].ElapsedMs >= p[i - 1].ElapsedMs);
        }
        // After packet 1 three more like it remain; after the last none.
        QVERIFY2(p[2].RemainingMs >= 3 * 30 && p[2].RemainingMs <= 3 * p[2].ElapsedMs,
                 qPrintable(QString::number(p[2].RemainingMs)));
        // After three packets less time remains than after one, and after the last none remains.
        QVERIFY(p[4].RemainingMs > 0 && p[4].RemainingMs < p[2].RemainingMs);
        QCOMPARE(p[5].RemainingMs, qint64(0));
    }

    // A second Start, or a new file choice, made from inside a progress callback is refused. The
    // running transfer still writes both packets and enters busy only once.
    void startAgainDuringATransfer_isRefused() {
        Rig rig;
        QVERIFY(rig.open(false));
        const QString path = WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 2);
        rig.update->SelectFirmwareFile(path);
        QList<TFirmwareUpdate::TOutcome> inner;
        QList<TFirmwareUpdate::TChoice> choices;
        // Runs once, at the step for packet 1, while the first transfer is still running.
        rig.host.onProgress = [&](const TFirmwareProgress& p) {
            if (p.Packets == 1) {
                inner << rig.update->Start();
                choices << rig.update->SelectFirmwareFile(path);
            }
        };
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::Written);
        QCOMPARE(inner, QList<TFirmwareUpdate::TOutcome>{TFirmwareUpdate::TOutcome::NotStarted});
        QCOMPARE(choices, QList<TFirmwareUpdate::TChoice>{TFirmwareUpdate::TChoice::Busy});
        QCOMPARE(rig.host.busyChanges, QList<bool>({true, false}));
        QCOMPARE(static_cast<int>(rig.device.firmwarePackets().size()), 2);
    }

    // An exception thrown from the host during the transfer ends it as Failed with ErrorUnknown,
    // and it still leaves the busy state with the link idle.
    void errorRaisedDuringTheTransfer_stillLeavesTheBusyState() {
        Rig rig;
        QVERIFY(rig.open(false));
        rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 2));
        // The progress callback throws at the step for packet 1.
        rig.host.onProgress = [](const TFirmwareProgress& p) {
            if (p.Packets == 1)
                throw std::runtime_error("display failed");
        };
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::Failed);
        QCOMPARE(rig.host.busyChanges, QList<bool>({true, false}));
        QCOMPARE(rig.host.errors, QStringList{Lookup(QStringLiteral("ErrorUnknown"))});
        QCOMPARE(rig.comm->State, TCommState::Idle);
        QVERIFY(!rig.comm->IsBusy());
    }

    // ---- the backup before the transfer --------------------------------------

    void backup_mustSucceedBeforeAnythingIsSent_data() {
        // A wanted backup that is saved lets the transfer go ahead, while one that fails or throws
        // ends with BackupFailed before anything is sent. A declined backup is never run.
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QString>("result"); // "saved", "failed", "throws"
        QTest::addColumn<TFirmwareUpdate::TOutcome>("outcome");
        using O = TFirmwareUpdate::TOutcome;
        QTest::newRow("saved, then the transfer") << true << "saved" << O::Written;
        QTest::newRow("failed: nothing is sent") << true << "failed" << O::BackupFailed;
        QTest::newRow("raised an error: nothing is sent") << true << "throws" << O::BackupFailed;
        QTest::newRow("declined: not made") << false << "failed" << O::Written;
    }
    void backup_mustSucceedBeforeAnythingIsSent() {
        QFETCH(bool, wanted);
        QFETCH(QString, result);
        QFETCH(TFirmwareUpdate::TOutcome, outcome);
        Rig rig;
        QVERIFY(rig.open(false));
        rig.host.wantBackup = wanted;
        rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 2));
        // A backup that checks when it runs and answers as the row says.
        struct Backup : IConfigurationBackup {
            std::function<TBackupOutcome()> run;
            int calls = 0;
            QString Question() override { return QStringLiteral("Save it first?"); }
            TBackupOutcome Run() override {
                ++calls;
                return run();
            }
        } backup;
        backup.run = [&] {
            // Inside the busy state and before the start request.
            [&] {
                QVERIFY(rig.host.busy);
                // Empty requests show the backup runs before the FA start request.
                QVERIFY(rig.device.requests().empty());
            }();
            if (result == QLatin1String("throws"))
                throw std::runtime_error("disk full");
            TBackupOutcome outcome;
            outcome.Saved = result == QLatin1String("saved");
            // A fixed path, looked for in the completion message.
            outcome.FileName = QStringLiteral("/backups/N20D_000123456_2024-05-31.nst");
            outcome.Reason = outcome.Saved ? QString() : QStringLiteral("The folder is read-only.");
            return outcome;
        };
        // Installs the backup; from now on Start asks the question and runs the backup as the
        // answer says.
        rig.update->SetConfigurationBackup(&backup);
        QVERIFY(rig.update->HasConfigurationBackup());
        QCOMPARE(rig.update->Start(), outcome);
        // The question is asked exactly once, also when declined, and inside the busy state.
        QCOMPARE(rig.host.questions, QStringList{QStringLiteral("Save it first?")});
        QVERIFY(!rig.host.askedWhileIdle);
        // Run happens only when the backup was wanted.
        QCOMPARE(backup.calls, wanted ? 1 : 0);
        QCOMPARE(rig.host.busyChanges, QList<bool>({true, false}));
        // After BackupFailed nothing reached the device: no requests and no writes. The one error
        // starts with the FirmwareBackupFailed text and carries the reason only in the "failed"
        // row.
        if (outcome == TFirmwareUpdate::TOutcome::BackupFailed) {
            QVERIFY(rig.device.requests().empty());
            QCOMPARE(rig.memory->writes().size(), std::size_t(0));
            QCOMPARE(rig.host.errors.size(), 1);
            QVERIFY(rig.host.errors.first().startsWith(Lookup(QStringLiteral("FirmwareBackupFailed"))));
            QCOMPARE(rig.host.errors.first().contains(QStringLiteral("read-only")),
                     result == QLatin1String("failed"));
            QVERIFY(rig.host.messages.isEmpty());
        } else {
            // Otherwise both packets were written, and the one message names the backup file in
            // native separators only when a backup was made.
            QCOMPARE(static_cast<int>(rig.device.firmwarePackets().size()), 2);
            QCOMPARE(rig.host.messages.size(), 1);
            QVERIFY(rig.host.messages.first().startsWith(TFirmwareUpdate::CompletionText()));
            // Where the backup went is told with the outcome.
            QCOMPARE(rig.host.messages.first().contains(
                         QDir::toNativeSeparators(QStringLiteral("/backups/N20D_000123456_2024-05-31.nst"))),
                     wanted);
        }
    }

    // Without a backup installed no question is asked, and the message is just the completion
    // text.
    void noBackupInstalled_isNeitherOfferedNorMade() {
        Rig rig;
        QVERIFY(rig.open(false));
        rig.update->SelectFirmwareFile(WriteFirmwareFile(m_dir, QStringLiteral("N20D_0109.prg"), 1));
        QVERIFY(!rig.update->HasConfigurationBackup());
        QCOMPARE(rig.update->Start(), TFirmwareUpdate::TOutcome::Written);
        QCOMPARE(rig.host.backupQuestions, 0);
        QCOMPARE(rig.host.messages, QStringList{TFirmwareUpdate::CompletionText()});
    }

    // Going by the rows, the name is model code, serial and ISO date joined by underscores, with
    // "unknown" for a missing part. " 12:34*? " is trimmed and each ':', '*' and '?' becomes '_',
    // giving "12_34__". Likewise "N20/3G" becomes "N20_3G".
    void backupFileName_namesModelSerialAndDate_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        QTest::newRow("identified device") << "Dev: N20D"
                                           << "000123456"
                                           << "N20D_000123456_2024-05-31.nst";
        QTest::newRow("nothing identified") << ""
                                            << ""
                                            << "unknown_unknown_2024-05-31.nst";
        QTest::newRow("characters a file name cannot hold") << "Dev: N20/3G"
                                                            << " 12:34*? "
                                                            << "N20_3G_12_34___2024-05-31.nst";
    }
    void backupFileName_namesModelSerialAndDate() {
        QFETCH(QString, model);
        QFETCH(QString, serial);
        QFETCH(QString, name);
        // Passes a fixed date so the expected names can be written out in full.
        QCOMPARE(BackupFileName(model, serial, QDate(2024, 5, 31)), name);
    }

    // ---- texts ---------------------------------------------------------------

    void formatDuration_data() {
        // Milliseconds are rounded up to whole seconds, shown as m:ss below an hour and h:mm:ss
        // from an hour on. For example 271000 ms is 271 s, giving 4:31, and 3723000 ms is 3723 s,
        // giving 1:02:03; -1 gives an empty text.
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << qint64(-1) << "";
        QTest::newRow("nothing left") << qint64(0) << "0:00";
        QTest::newRow("part of a second counts as one") << qint64(1) << "0:01";
        QTest::newRow("one second") << qint64(1000) << "0:01";
        QTest::newRow("just over") << qint64(1001) << "0:02";
        QTest::newRow("minutes") << qint64(271000) << "4:31";
        QTest::newRow("just under an hour") << qint64(3599000) << "59:59";
        QTest::newRow("an hour") << qint64(3600000) << "1:00:00";
        QTest::newRow("hours minutes seconds") << qint64(3723000) << "1:02:03";
    }
    void formatDuration() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(ms), text);
    }

    void completionText_turnsEveryMarkIntoALineBreak() {
        // A language whose text has the mark twice gives three lines.
        QByteArray source = "Key\tEnglish\nFirmwareWritten\tWritten.[n]Restarting.[n]Reconnect.\n";
        // The tab-separated source is parsed, written as a language file and loaded, so
        // CompletionText reads the text with the marks.
        TLanguageSource parsed;
        QStringList problems;
        QVERIFY(ParseLanguageSource(source, parsed, problems));
        std::vector<std::uint8_t> bytes;
        std::string error;
        QVERIFY(SerializeLanguageFile(parsed.File, bytes, error));
        const QString file = m_dir.filePath(QStringLiteral("marks.lng"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        Translator()->LoadLanguage(file);
        const QString text = TFirmwareUpdate::CompletionText();
        // The default language is loaded again before the compare, so a failing compare still
        // leaves later cases in it.
        Translator()->LoadLanguage(QStringLiteral("NLanguage.lng"));
        QCOMPARE(text, QStringLiteral("Written.\r\nRestarting.\r\nReconnect."));

        RecordingHost host;
        TFirmware firmware;
        // No communication object is needed; ShowCompletion only shows the message and never
        // touches the busy state.
        TFirmwareUpdate update(nullptr, &firmware, &host);
        update.ShowCompletion();
        QCOMPARE(host.messages, QStringList{TFirmwareUpdate::CompletionText()});
        QVERIFY(host.busyChanges.isEmpty());
    }

private:
    // Temporary settings kept for the whole class, from initTestCase on.
    std::unique_ptr<TempSettings> m_settings;
    // Folder for the firmware and language files the cases write.
    QTemporaryDir m_dir;
    // Replaced in init by the current timeout before it is shortened.
    int m_savedTimeout = kDefaultPacketTimeout;
};

// Hands a new instance to the caller, which owns it.
QObject* NewTestFirmwareUpdate() {
    return new TestFirmwareUpdate;
}

#include "tst_firmwareupdate.moc"
