// The save, open and open-last flows on pages that are never shown: dialogs and
// messages through scripted prompts, the pages seen through the identity panels
// that the group 0 reader fills.
#include "Catalogue.h"
#include "DeviceEmulator.h"
#include "FactoryFile.h"
#include "FieldProblem.h"
#include "PageReporting.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageTextSms.h"
#include "ScriptedPrompts.h"
#include "SettingsFileFlow.h"
#include "SettingsFileSupport.h"
#include "StatusPanel.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file of two blocks whose group 0 block sets the model to "Dev: N05" and the serial to "SN-5",
// the texts the status panels then show.
const QByteArray kN05File("000Dev: N05\r\n001SN-5\r\n\r\n100Office\r\n\r\n");

// Pages, catalogue and flow as the window holds them; message keys are shown untranslated.
struct Fixture {
    THeadlessPages pages;
    // Members are built in declaration order, so catalogue must stay after pages, whose controls
    // it takes, and before flow, which takes it.
    TCatalogue catalogue{pages.Controls(), {}};
    // The third argument returns each message key unchanged, which is why the tests compare keys
    // such as "NotASettingsFile" rather than translated text.
    TSettingsFileFlow flow{catalogue, nullptr, [](const QString& key) { return key; }};
    // Records every dialog and message shown, and answers them from fileNames and confirmAnswers;
    // with fileNames empty, the file dialogs act as cancelled.
    ScriptedPrompts prompts;
    // The folder and every file in it are removed when the fixture goes out of scope.
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Opens an N05's file ("good.nst") through the dialog, as the user does.
    bool OpenGoodFile() {
        prompts.fileNames = {path("good.nst")};
        // && stops at a failed write, so Open is never tried on a file that is missing.
        return WriteBytes(path("good.nst"), kN05File) && flow.Open();
    }
    // The status panels are filled by the group 0 reader, so these two read what the last loaded
    // group 0 block gave.
    QString model() const { return pages.Controls().StatusDevPanel->text(); }
    QString serial() const { return pages.Controls().StatusSNPanel->text(); }
};


} // namespace

// Each slot builds its own Fixture, so no pages, files or prompts are shared between slots.
class TestSettingsFileFlow : public QObject {
    Q_OBJECT
private slots:
    void open_fillsThePagesAndRemembersTheName() {
        Fixture f;
        QVERIFY(WriteBytes(f.path("site.nst"), kN05File));
        // Counts LastFileNameChanged emissions, so the check below shows that a successful open
        // emits it exactly once.
        QSignalSpy changed(&f.flow, &TSettingsFileFlow::LastFileNameChanged);
        f.prompts.fileNames = {f.path("site.nst")};
        QVERIFY(f.flow.Open());
        QCOMPARE(f.model(), QStringLiteral("Dev: N05"));
        QCOMPARE(f.serial(), QStringLiteral("SN-5"));
        QCOMPARE(f.flow.LastFileName(), f.path("site.nst"));
        QCOMPARE(changed.count(), 1);
        // texts() with no argument lists every prompt shown; with a kind, such as "open", it lists
        // only the prompts of that kind.
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Load settings")});
        QCOMPARE(f.prompts.texts(QStringLiteral("open")), QStringList{QStringLiteral("Load settings")});
        QCOMPARE(f.prompts.filters, QStringList{QStringLiteral("N settings (*.nst);;All files (*)")});
        QCOMPARE(f.prompts.suffixes, QStringList{QStringLiteral("nst")});
    }

    // What reaches the pages for a file's contents (the serial number panel
    // stands for the pages: only a block whose first item is of group 0 sets it).
    void open_fileContentsToPages_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("serial");
        // Blocks are handed to the pages in file order, so the later "B" wins.
        QTest::newRow("blocks in file order") << QByteArray("001A\r\n\r\n001B\r\n\r\n") << "B";
        QTest::newRow("a block goes whole to the reader of its first item")
            << QByteArray("100Office\r\n001X\r\n") << "before";
        QTest::newRow("short lines ignored, blanks trimmed") << QByteArray("ab\r\n   001N3  \r\n") << "N3";
        QTest::newRow("Ctrl+Z ends the file") << QByteArray("001A\r\n\x1A\r\n001B\r\n") << "A";
        // The CR cuts the line after "001A", and "bc" up to the LF is dropped.
        QTest::newRow("LF line ends, stray CR") << QByteArray("001A\rbc\n") << "A";
    }
    void open_fileContentsToPages() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, serial);
        Fixture f;
        // The panel is preset so that contents which never reach it show up as "before" unchanged.
        f.pages.Controls().StatusSNPanel->setText(QStringLiteral("before"));
        QVERIFY(WriteBytes(f.path("site.nst"), contents));
        f.prompts.fileNames = {f.path("site.nst")};
        QVERIFY(f.flow.Open());
        QCOMPARE(f.serial(), serial);
        // A settings file that can be read is taken, without a message.
        QCOMPARE(f.prompts.texts(QStringLiteral("message")), QStringList());
        QCOMPARE(f.flow.LastFileName(), f.path("site.nst"));
    }

    // A file that is no settings file (no item at all, or lines that are not
    // items of ours) is refused with its message: the pages, the last file
    // name and Open last stay as they were.
    void open_whatIsNoSettingsFile_isRefused_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("an empty file") << QByteArray();
        QTest::newRow("empty lines only") << QByteArray("\r\n\r\n\r\n");
        // Most lines here are three bytes or longer, yet none of them is an item, so the whole
        // file is refused.
        QTest::newRow("a text file") << QByteArray("# Nconfig\n\nmake run    # builds and starts\nmake test\n");
        // Parse would take "Hello" as item "Hel" (see the settings file tests); the flow refuses a
        // file holding such a line.
        QTest::newRow("a foreign first line") << QByteArray("Hello\r\n000Dev: X\r\n\r\n100Office\r\n");
        QTest::newRow("one foreign line among settings") << QByteArray("010FFFF\r\n0110000\r\nabcdef\r\n");
        // The id "5a1" holds a lower-case letter.
        QTest::newRow("lower-case hexadecimal is none of ours") << QByteArray("5a1011130010\r\n");
        // The explicit length of 20 keeps the embedded NUL bytes, which the C-string constructor
        // would stop at.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    }
    void open_whatIsNoSettingsFile_isRefused() {
        QFETCH(QByteArray, contents);
        Fixture f;
        // A good file is opened first, so there is a last file name and a page state for the
        // refused open to keep.
        QVERIFY(f.OpenGoodFile());
        f.pages.Controls().StatusSNPanel->setText(QStringLiteral("edited"));
        // Clearing the record makes the message lists below hold only what the refused file
        // brings.
        f.prompts.shown.clear();

        QVERIFY(WriteBytes(f.path("other.nst"), contents));
        QSignalSpy changed(&f.flow, &TSettingsFileFlow::LastFileNameChanged);
        QSignalSpy opened(&f.flow, &TSettingsFileFlow::FileOpened);
        f.prompts.fileNames = {f.path("other.nst")};
        QVERIFY(!f.flow.Open());
        // The refusal shows NotASettingsFile, a key distinct from the ErrorLoadSettings shown for
        // a file that cannot be read.
        QCOMPARE(f.prompts.texts(QStringLiteral("message")), QStringList{QStringLiteral("NotASettingsFile")});
        QCOMPARE(f.serial(), QStringLiteral("edited"));
        QCOMPARE(f.flow.LastFileName(), f.path("good.nst"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(opened.count(), 0);

        // Open last refuses it the same way once the last file became such a file.
        QVERIFY(WriteBytes(f.path("good.nst"), contents));
        // OpenLast rereads good.nst, which now holds the refused contents.
        QVERIFY(!f.flow.OpenLast());
        QCOMPARE(f.prompts.texts(QStringLiteral("message")).last(), QStringLiteral("NotASettingsFile"));
        QCOMPARE(f.serial(), QStringLiteral("edited"));
        QString error;
        // Without dialogs, the reason comes back as the error text "not a settings file".
        QVERIFY(!LoadSettingsFile(f.catalogue, f.path("other.nst"), &error));
        QCOMPARE(error, QStringLiteral("not a settings file"));
    }

    // A file saved from another model, opened while an N20D is on the pages:
    // the question lists what does not fit and defaults to No; No changes
    // nothing (pages, last file name), Yes opens it.
    void open_fileOfAnotherModel_asksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void open_fileOfAnotherModel_asksFirst() {
        QFETCH(bool, yes);
        Fixture f;
        // DispatchReply takes replies as if they came from the device: the F1 reply gives the
        // pages an N20D, then one F3 reply per group, 0 to 8, loads its factory settings.
        f.catalogue.DispatchReply("F1", {{"000", "Dev: N20D"}, {"001", "1"}, {"002", "Ver: 1.27"}});
        const auto n20d = DeviceEmulator::FactoryConfiguration(EmulatorFamily::N20D);
        for (int group = 0; group < 9; ++group)
            f.catalogue.DispatchReply("F3", n20d[std::size_t(group)]);
        QVERIFY(WriteBytes(f.path("n05.nst"), FactorySettingsFile(EmulatorFamily::N05)));
        QLineEdit* key = f.pages.Controls().GPRSGSMReportingTbs->EncryptionKeySpn();
        // The key shows "123456", the N20D value loaded above, before the N05 file is offered.
        QCOMPARE(key->text(), QStringLiteral("123456"));

        f.prompts.fileNames = {f.path("n05.nst")};
        // The one confirmation asked is answered from confirmAnswers.
        f.prompts.confirmAnswers = {yes};
        QSignalSpy changed(&f.flow, &TSettingsFileFlow::LastFileNameChanged);
        // Open returns the answer: true only when the user chose Yes and the file was loaded.
        QCOMPARE(f.flow.Open(), yes);
        const QList<ScriptedPrompts::Shown> asked = f.prompts.of(QStringLiteral("confirm"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().defaultButton, QStringLiteral("No"));
        // The question is a single text: the heading key on the first line, one "- " line per item
        // that does not fit, and the question key on the last line.
        const QStringList lines = asked.first().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("FileDoesNotFit"));
        QCOMPARE(lines.filter(QStringLiteral("- FitNoItem")).size(), 5); // the SIA-IP items
        QCOMPARE(lines.filter(QStringLiteral("- FitChannels")).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("- FitWidth")).size(), 1); // the 16-character key
        QCOMPARE(lines.last(), QStringLiteral("OpenAnyway"));
        QCOMPARE(key->text(), yes ? QStringLiteral("0123456789ABCDEF") : QStringLiteral("123456"));
        // Nothing was opened before, so after No the last file name stays empty.
        QCOMPARE(f.flow.LastFileName(), yes ? f.path("n05.nst") : QString());
        QCOMPARE(changed.count(), yes ? 1 : 0);
        // The question is the only prompt besides the file dialog: no message follows either
        // answer.
        QCOMPARE(f.prompts.texts(QStringLiteral("message")), QStringList());
    }

    void open_unreadableFile_changesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("too large") << "too large";
    }
    void open_unreadableFile_changesNothing() {
        QFETCH(QString, kind);
        Fixture f;
        QVERIFY(f.OpenGoodFile());
        f.pages.Controls().StatusDevPanel->setText(QStringLiteral("Dev: edited"));

        // "missing" writes nothing at bad.nst; "too large" puts 13 bytes before
        // kMaxSettingsFileSize spaces, so the file is 13 bytes over the bound.
        const QString bad = f.path("bad.nst");
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("bad.nst")));
        else if (kind == QLatin1String("too large"))
            QVERIFY(WriteBytes(bad, "000Dev: big\r\n" + QByteArray(kMaxSettingsFileSize, ' ')));
        QSignalSpy changed(&f.flow, &TSettingsFileFlow::LastFileNameChanged);
        f.prompts.fileNames = {bad};
        QVERIFY(!f.flow.Open());
        // A file that cannot be read shows ErrorLoadSettings, not NotASettingsFile.
        QCOMPARE(f.prompts.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("ErrorLoadSettings")});
        QCOMPARE(f.model(), QStringLiteral("Dev: edited"));
        QCOMPARE(f.flow.LastFileName(), f.path("good.nst"));
        QCOMPARE(changed.count(), 0);
    }

    // No file names are scripted, so both dialogs act as cancelled.
    void cancellingEitherDialog_changesNothing() {
        Fixture f;
        f.pages.Controls().StatusDevPanel->setText(QStringLiteral("Dev: before"));
        QVERIFY(!f.flow.Open());
        QVERIFY(!f.flow.Save());
        QCOMPARE(f.prompts.texts(),
                 (QStringList{QStringLiteral("Load settings"), QStringLiteral("Save settings")}));
        QCOMPARE(f.model(), QStringLiteral("Dev: before"));
        QVERIFY(f.flow.LastFileName().isEmpty());
        // A cancelled save creates no file in the folder.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList());
    }

    void openLast_rereadsTheFileAndKeepsTheName() {
        Fixture f;
        QVERIFY(WriteBytes(f.path("site.nst"), kN05File));
        f.prompts.fileNames = {f.path("site.nst")};
        QVERIFY(f.flow.Open());
        // The new contents are one line with no empty line after it, and they are still read.
        QVERIFY(WriteBytes(f.path("site.nst"), "001SN-6\r\n"));
        // OpenLast reads the remembered name again without asking for one.
        QVERIFY(f.flow.OpenLast());
        QCOMPARE(f.serial(), QStringLiteral("SN-6"));
        // No dialog: only the open above asked for a name.
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Load settings")});

        QVERIFY(QFile::remove(f.path("site.nst")));
        // After the file is gone, OpenLast shows ErrorLoadSettings but keeps the name, so it can
        // be tried again.
        QVERIFY(!f.flow.OpenLast());
        QCOMPARE(f.prompts.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("ErrorLoadSettings")});
        QCOMPARE(f.flow.LastFileName(), f.path("site.nst"));
        QCOMPARE(f.serial(), QStringLiteral("SN-6"));
    }

    // With no file ever opened, OpenLast asks for nothing and shows only the load error.
    void openLast_withoutAFileOpened_showsTheMessage() {
        Fixture f;
        QVERIFY(!f.flow.OpenLast());
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("ErrorLoadSettings")});
    }

    void save_writesGroupsZeroToSevenAndKeepsTheLastName() {
        Fixture f;
        f.prompts.fileNames = {f.path("saved.nst")};
        QVERIFY(f.flow.Save());
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Save settings")});
        QCOMPARE(f.prompts.filters, QStringList{QStringLiteral("N settings (*.nst);;All files (*)")});
        QCOMPARE(f.prompts.suffixes, QStringList{QStringLiteral("nst")});
        // Saving does not set the last file name; only a successful open does.
        QVERIFY(f.flow.LastFileName().isEmpty());

        // One block per group, 0 to 7, each as its builder made it.
        const TPacketArray built = BuildSettingsPackets(f.catalogue);
        // The group of an item is the first digit of its id, so the check below shows that block n
        // holds only group n.
        QCOMPARE(built.size(), std::size_t(8));
        for (std::size_t group = 0; group < built.size(); ++group)
            for (const TPacketData& item : built[group].Items)
                QCOMPARE(item.Id.substr(0, 1), std::to_string(group));
        // The saved bytes are those that Format gives for a fresh build, so Save adds nothing to
        // what BuildSettingsPackets returns.
        QCOMPARE(ReadBytes(f.path("saved.nst")), QByteArray::fromStdString(TSettingsFile::Format(built)));
        TPacketArray loaded;
        QVERIFY(TSettingsFile().LoadFromFile(f.path("saved.nst"), loaded));
        // The CRLF that closes block 7 reads back as a ninth, empty block.
        QCOMPARE(loaded.size(), std::size_t(9));
    }

    // A file of a device with 32 users opened on a table of 16 rows, saved
    // again: the 16 names the table cannot show are kept, as they were read;
    // what a write to the device would send has the table's 16 rows.
    void save_keepsNamesOfRowsTheTableLacks() {
        Fixture f;
        TNextGrid* users = f.pages.Controls().TextSMSreportingTbs->NamesPanel()->UsersNamesGrd();
        users->ClearRows();
        // The table is given 16 rows, half of the 32 users that the file holds.
        users->AddRows(16);
        QByteArray file("100Office\r\n\r\n");
        // Row 20 gives id "320" and value "021 User 21": the id is 300 plus the row, then row + 1
        // padded to three digits, then " User " and the same number.
        for (int row = 0; row < 32; ++row)
            file += QByteArray::number(300 + row) + QByteArray::number(row + 1).rightJustified(3, '0') + " User " +
                    QByteArray::number(row + 1) + "\r\n";
        file += "\r\n";
        QVERIFY(WriteBytes(f.path("site.nst"), file));
        QVERIFY(LoadSettingsFile(f.catalogue, f.path("site.nst")));

        TPacketDataArray written;
        // BuildGroup3 gives what a write to the device would send, one item per table row.
        f.catalogue.BuildGroup3(written);
        QCOMPARE(written.size(), std::size_t(16));
        QVERIFY(SaveSettingsFile(f.catalogue, f.path("again.nst")));
        TPacketArray loaded;
        QVERIFY(TSettingsFile().LoadFromFile(f.path("again.nst"), loaded));
        // Makes sure block 3 exists before indexing it; block 3 holds group 3.
        QVERIFY(loaded.size() > 3);
        const TPacketDataArray& saved = loaded[3].Items;
        // All 32 names come back, the 16 rows that the table lacks included, in file order.
        QCOMPARE(saved.size(), std::size_t(32));
        QCOMPARE(saved[20].Id, std::string("320"));
        QCOMPARE(saved[20].Value, std::string("021 User 21"));
        QCOMPARE(saved[31].Value, std::string("032 User 32"));
    }

    void save_failing_showsTheMessageAndKeepsTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full") << "size limit";
        QTest::newRow("folder is a file") << "not a folder";
    }
    void save_failing_showsTheMessageAndKeepsTheOldFile() {
        QFETCH(QString, how);
        Fixture f;
        const QByteArray old("100Old office\r\n\r\n");
        QString target = f.path("site.nst");
        QVERIFY(WriteBytes(target, old));
        bool saved = true;
        if (how == QLatin1String("size limit")) {
#ifdef Q_OS_UNIX
            // A limit of 0 bytes makes the first write of the save fail.
            TFileSizeLimit limit(0);
            QVERIFY(limit.ok());
            f.prompts.fileNames = {target};
            saved = f.flow.Save();
#else
            QSKIP("needs POSIX file size limits");
#endif
        } else {
            // The target lies under site.nst, a regular file, so no file can be created there.
            f.prompts.fileNames = {target + QStringLiteral("/inner.nst")};
            saved = f.flow.Save();
        }
        QVERIFY(!saved);
        QCOMPARE(f.prompts.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("ErrorSaveSettings")});
        QCOMPARE(ReadBytes(target), old);
        // Neither failure leaves a temporary file beside site.nst.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("site.nst")});
    }

    // A text the device's code page has no byte for is named before anything is
    // asked or written; an old file stays as it was.
    void save_textTheCodePageCannotCarry_isNamedAndNothingWritten() {
        Fixture f;
        const QByteArray old("100Old office\r\n\r\n");
        QVERIFY(WriteBytes(f.path("site.nst"), old));
        f.pages.Controls().GPRSGSMReportingTbs->APNedt()->setText(QString::fromUtf8("\u0141\u00f3d\u017a"));
        // While a field holds such text, UnencodableTextMessage returns a non-empty text naming
        // it.
        const QString problem = f.catalogue.UnencodableTextMessage();
        QVERIFY(!problem.isEmpty());
        f.prompts.fileNames = {f.path("site.nst")};
        QVERIFY(!f.flow.Save());
        // The problem is the only prompt, shown as an error, so the file dialog was never opened.
        QCOMPARE(f.prompts.texts(), QStringList{problem});
        QCOMPARE(f.prompts.texts(QStringLiteral("error")), QStringList{problem});
        QCOMPARE(ReadBytes(f.path("site.nst")), old);
        QString error;
        // Without dialogs, the same text comes back through the error out-parameter, and again
        // nothing is written.
        QVERIFY(!SaveSettingsFile(f.catalogue, f.path("site.nst"), &error));
        QCOMPARE(error, problem);
        QCOMPARE(ReadBytes(f.path("site.nst")), old);
    }

    // A value the device sent with a Ctrl+Z (or a NUL) would end a settings
    // file there: its field is marked as for a character the device cannot
    // store, and Save names it and writes nothing.
    void save_deviceValueNoFileCanKeep_isMarkedNamedAndNothingWritten_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("Ctrl+Z") << QByteArray("inter\x1Anet");
        QTest::newRow("NUL") << QByteArrayLiteral("inter\0net");
    }
    void save_deviceValueNoFileCanKeep_isMarkedNamedAndNothingWritten() {
        QFETCH(QByteArray, value);
        Fixture f;
        const QByteArray old("100Old office\r\n\r\n");
        QVERIFY(WriteBytes(f.path("site.nst"), old));
        QLineEdit* apn = f.pages.Controls().GPRSGSMReportingTbs->APNedt();
        QVERIFY(!ProblemShown(apn));
        // The reply's item 030 is what fills the APN field on the pages.
        f.catalogue.DispatchReply("F3", {{"030", value.toStdString()}});
        // The field keeps every byte of the value, the Ctrl+Z or NUL included, so its length
        // matches the reply.
        QCOMPARE(apn->text().size(), value.size());
        // The field now shows the same mark it would show for a character that the device cannot
        // store.
        QVERIFY(ProblemShown(apn));
        const QString problem = f.catalogue.UnencodableTextMessage();
        QVERIFY(!problem.isEmpty());
        f.prompts.fileNames = {f.path("site.nst")};
        QVERIFY(!f.flow.Save());
        // The field's problem is named in an error before any file dialog, and the old file stays.
        QCOMPARE(f.prompts.texts(QStringLiteral("error")), QStringList{problem});
        QCOMPARE(ReadBytes(f.path("site.nst")), old);
    }

    void loadSettingsFile_withoutDialogs() {
        Fixture f;
        QVERIFY(WriteBytes(f.path("site.nst"), kN05File));
        // LoadSettingsFile fills the pages directly, without the flow and its dialogs.
        QVERIFY(LoadSettingsFile(f.catalogue, f.path("site.nst")));
        QCOMPARE(f.model(), QStringLiteral("Dev: N05"));
        QString error;
        QVERIFY(!LoadSettingsFile(f.catalogue, f.path("missing.nst"), &error));
        QVERIFY(!error.isEmpty());
        // Neither the successful nor the failed load showed any prompt.
        QVERIFY(f.prompts.shown.isEmpty());
    }
};

// The object is created with no parent, so the caller owns it and must delete it.
QObject* NewTestSettingsFileFlow() {
    return new TestSettingsFileFlow;
}

#include "tst_settingsflow.moc"
