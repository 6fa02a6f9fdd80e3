// Runs the built nconfig-cli on its packet commands: output formats, round trips
// through encode and decode, and the exit statuses scripts rely on.

#include "N_Language.h"
#include "RunTool.h"
#include "Texts.h"

#include <QtTest>

namespace {

// Runs nconfig-cli with the given arguments through RunTool; each test below reads the exit code
// and the captured standard output and standard error from the returned TToolRun.
TToolRun cli(const QStringList& args) {
    return RunTool(QStringLiteral("nconfig-cli"), args);
}

} // namespace

class TestPacketCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The check looks beside the test binary, so a missing build fails here once, with one
        // clear message, instead of every later row failing on a program that cannot start.
        QVERIFY2(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/nconfig-cli")),
                 "nconfig-cli is not built beside the test");
        // The tool speaks the language chosen in this test's settings, as this process does.
        CreateTranslator();
    }

    void encodeThenDecode_givesHeaderCommandAndItemsBack() {
        // The items cover the awkward cases: an escaped byte in a value, an empty id, an escaped
        // id followed by more '=' signs, and an empty value. All but the empty-id item must decode
        // back exactly as written.
        const TToolRun encoded =
            cli({"packet", "encode", "--command", "F4", "--code", "1234", "--count", "6", "--number", "2",
                 "--item", "001=AB\\xE4", "--item", "=010A", "--item", "a\\x3Dz=x=y", "--item", "002="});
        QCOMPARE(encoded.exitCode, 0);
        const QString hex = encoded.out.trimmed();
        // Encode prints a single line of uppercase hex with an even number of digits, so its
        // output can be passed to decode unchanged, as the next call does.
        QVERIFY2(QRegularExpression("^([0-9A-F]{2})+$").match(hex).hasMatch(), qPrintable(hex));
        // The first four header bytes are pinned for these options, so a change in header layout
        // fails here before the round trip is even tried.
        QCOMPARE(hex.left(8), QStringLiteral("02060200"));

        const TToolRun decoded = cli({"packet", "decode", hex});
        QCOMPARE(decoded.exitCode, 0);
        // SkipEmptyParts drops the empty piece after the final newline, so the list holds exactly
        // the decoded lines and nothing else.
        const QStringList lines = decoded.out.split('\n', Qt::SkipEmptyParts);
        // The empty-id item comes back split as the device would read it: "010" + "A".
        const QStringList expected{"PacketCount: 6",
                                   "PacketNumber: 2",
                                   "DataLength: " + QString::number(hex.size() / 2 - 8),
                                   "Crc: " + hex.mid(14, 2) + hex.mid(12, 2),
                                   "Command: F4",
                                   "001=AB\\xE4",
                                   "010=A",
                                   "a\\x3Dz=x=y",
                                   "002="};
        QCOMPARE(lines, expected);
    }

    void encode_statusRequestMatchesTheWireImage() {
        // Only the command is given, so every other header field takes the tool's default;
        // comparing the whole wire image pins each byte the encoder writes, the checksum included.
        const TToolRun run = cli({"packet", "encode", "--command", "F0"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("0201010010005D2A751CFE9076A94D3BB5678DF70EA2DA2C\n"));
    }

    void primitives_printUpperCaseHex_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // The crc rows show four uppercase digits on a single line; the second row passes
        // lowercase hex, which must be accepted.
        QTest::newRow("crc") << QStringList{"packet", "crc", "616263"} << "58E9\n";
        QTest::newRow("crc changed entry") << QStringList{"packet", "crc", "5f"} << "0072\n";
        // The key is passed here as a separate argument and in the decrypt row as "--key=", so
        // both option forms are covered. Decrypt gets the encrypt row's output and must give back
        // its input, lowercase in and uppercase out.
        QTest::newRow("encrypt") << QStringList{"packet", "encrypt", "--key", "7130462958",
                                                "000102030405060708090a0b0c0d0e0f"}
                                 << "875FC5ED29D6C821F712BF47245EB1DE\n";
        QTest::newRow("decrypt") << QStringList{"packet", "decrypt", "--key=7130462958",
                                                "875FC5ED29D6C821F712BF47245EB1DE"}
                                 << "000102030405060708090A0B0C0D0E0F\n";
    }
    void primitives_printUpperCaseHex() {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const TToolRun run = cli(args);
        QCOMPARE(run.exitCode, 0);
        // The exact comparison includes the trailing newline, so any extra line or a missing
        // newline fails.
        QCOMPARE(run.out, out);
    }

    // The packet layer's failures as the window shows them: translated, not
    // the bare message key.
    void failures_exitOneWithReason_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("key"); // the message key, or a text of the tool's own
        // This input differs from the status-request wire image in the test above by one hex digit
        // only, so its length and its hex are valid and only the checksum check can reject it.
        QTest::newRow("bad checksum")
            << QStringList{"packet", "decode", "0201010010005D2B751CFE9076A94D3BB5678DF70EA2DA2C"}
            << "ErrorBadCRC";
        QTest::newRow("short packet")
            << QStringList{"packet", "decode", "0201010010005D2A"} << "ErrorBadPacketSize";
        QTest::newRow("invalid hex") << QStringList{"packet", "decode", "02ZZ"} << "ErrorInvalidHexNumber";
        // Sixteen digits make eight bytes, a valid length for the cipher, so the failure can only
        // come from the 'G'.
        QTest::newRow("invalid hex to encrypt")
            << QStringList{"packet", "encrypt", "--key", "k", "0G11223344556677"} << "ErrorInvalidHexNumber";
        // Three bytes are not a multiple of 8. This reason is the tool's own text rather than a
        // message key, and it is searched for as it stands.
        QTest::newRow("cipher length")
            << QStringList{"packet", "encrypt", "--key", "k", "001122"} << "not a multiple of 8";
    }
    void failures_exitOneWithReason() {
        QFETCH(QStringList, args);
        QFETCH(QString, key);
        const TToolRun run = cli(args);
        QCOMPARE(run.exitCode, 1);
        // Values starting with "Error" are message keys and are looked up through ConsoleText,
        // which gives the text a user would see; any other value is matched literally.
        const bool messageKey = key.startsWith(QLatin1String("Error"));
        const QString reason = messageKey ? ConsoleText(key) : key;
        // A looked-up reason must not begin with '?', so a key that has no text cannot pass this
        // check.
        QVERIFY2(!reason.startsWith(QLatin1Char('?')), qPrintable(reason));
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // The raw key must not appear on standard error, either next to its text or in place of
        // it.
        if (messageKey)
            QVERIFY2(!run.err.contains(key), qPrintable(run.err));
        // A failed run writes nothing to standard output, so a script that reads it never gets
        // partial results.
        QVERIFY(run.out.isEmpty());
    }

    void badArguments_exitTwoWithUsage_data() {
        QTest::addColumn<QStringList>("args");
        // Each row is a usage error: exit status 2, kept apart from the 1 of a failed operation,
        // with the packet usage on standard error.
        QTest::newRow("no subcommand") << QStringList{"packet"};
        QTest::newRow("unknown subcommand") << QStringList{"packet", "explode"};
        QTest::newRow("decode without hex") << QStringList{"packet", "decode"};
        QTest::newRow("decode two arguments") << QStringList{"packet", "decode", "00", "11"};
        QTest::newRow("encode without command") << QStringList{"packet", "encode", "--item", "001=1"};
        // A count of 256 is refused as an argument error before anything is encoded.
        QTest::newRow("encode count too big")
            << QStringList{"packet", "encode", "--command", "F4", "--count", "256"};
        QTest::newRow("encode number not a number")
            << QStringList{"packet", "encode", "--command", "F4", "--number", "x"};
        QTest::newRow("encode item without =")
            << QStringList{"packet", "encode", "--command", "F4", "--item", "001"};
        QTest::newRow("encode bad escape")
            << QStringList{"packet", "encode", "--command", "F4", "--item", "001=\\q"};
        QTest::newRow("encode unknown option")
            << QStringList{"packet", "encode", "--command", "F4", "--colour", "red"};
        QTest::newRow("encrypt without key") << QStringList{"packet", "encrypt", "0011223344556677"};
        QTest::newRow("option without value")
            << QStringList{"packet", "decrypt", "0011223344556677", "--key"};
    }
    void badArguments_exitTwoWithUsage() {
        QFETCH(QStringList, args);
        const TToolRun run = cli(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("usage: nconfig-cli packet")), qPrintable(run.err));
    }

    void help_onEveryLevel_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        // Help exits 0 and goes to standard output. The top level only has to mention the packet
        // command, while each deeper level prints its own usage line; the encode row uses "-h" to
        // cover the short form.
        QTest::newRow("top") << QStringList{"--help"} << "packet";
        QTest::newRow("packet") << QStringList{"packet", "--help"} << "usage: nconfig-cli packet SUBCOMMAND";
        QTest::newRow("decode") << QStringList{"packet", "decode", "--help"}
                                << "usage: nconfig-cli packet decode";
        QTest::newRow("encode") << QStringList{"packet", "encode", "-h"}
                                << "usage: nconfig-cli packet encode";
        QTest::newRow("crc") << QStringList{"packet", "crc", "--help"} << "usage: nconfig-cli packet crc";
        QTest::newRow("encrypt") << QStringList{"packet", "encrypt", "--help"}
                                 << "usage: nconfig-cli packet encrypt";
    }
    void help_onEveryLevel() {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        const TToolRun run = cli(args);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(usage), qPrintable(run.out));
    }
};

// A console application object is enough for these tests, and it provides the applicationDirPath
// that initTestCase checks.
QTEST_GUILESS_MAIN(TestPacketCli)
#include "tst_packet_cli.moc"
