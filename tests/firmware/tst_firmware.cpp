/*
 * Tests the firmware loader, which reads a text file with a version on its first line and hex byte
 * fields on its second, cuts the image into packets, and on refusal records a fault code and a
 * 1-based column. The table in load_data drives load: each row is written to a new file in FDir
 * and loaded, then validity, fault, column, version code, packet count and the first bytes of
 * packet 0 are checked. reader_sameResultByteByByte reuses the same table to compare
 * TFirmwareReader fed in one piece with the same reader fed one byte at a time. Other tests cover
 * packet order, a large image, out-of-range packet access, the state left after failed loads,
 * missing and unsafe files, and the command-line info subcommand run as a child process. All tests
 * share FDir and the FFileNumber counter, so every file written gets its own name.
 */
#include "N_Firmware.h"
#include "N_FirmwareReader.h"
#include "RunTool.h"
#include "UnsafeFiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <climits>

// Registers EFirmwareFault with the meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(EFirmwareFault)

namespace {

// A recognisable image: byte i is (i * 37 + seed) mod 256.
QByteArray Image(int size, int seed = 11) {
    // Worked example with the default seed 11: bytes 0, 1 and 2 are 11, 48 and 85. Because 37 is
    // odd, any 256 consecutive bytes all differ, so a shifted, dropped or repeated byte changes
    // what a packet holds.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + seed) & 0xFF);
    return bytes;
}

// Line 2 as the files have it: "4F A0 07 ".
QByteArray Fields(const QByteArray& bytes) {
    // Each byte becomes two upper-case hex digits and a blank, so n bytes give exactly 3n
    // characters. For example, byte 11 becomes "0B " and 520 bytes make a 1560-character line. The
    // fault columns expected in the table count on this width.
    QByteArray text;
    text.reserve(bytes.size() * 3);
    for (char b : bytes)
        text += QByteArray::number(uchar(b), 16).rightJustified(2, '0').toUpper() + ' ';
    return text;
}

// Builds a whole file: the version line, a line end, the fields of an imageSize-byte image with
// seed 11, and a final line end. eol lets a row choose LF or CR LF.
QByteArray Prg(const QByteArray& version, int imageSize, const QByteArray& eol = "\r\n") {
    return version + eol + Fields(Image(imageSize)) + eol;
}

// Copies the bytes into the loader's TByteArray type so packets can be compared directly with
// QCOMPARE.
TByteArray ToBytes(const QByteArray& bytes) {
    return TByteArray(bytes.begin(), bytes.end());
}

} // namespace

// Test class. FDir is one temporary folder that lives for the whole run and holds every file the
// tests write.
class TestFirmware : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // WriteFile increments this counter before using it, so file names run _1, _2 and so on, and
    // no write reuses a name in FDir.
    int FFileNumber = 0;

    // Returns the path as a std::string because LoadFirmware takes one. A failed open or a short
    // write stops the whole run with qFatal instead of letting a test load a wrong file. The name
    // prefix is the one the info subcommand reports as the model.
    std::string WriteFile(const QByteArray& content) {
        const QString path = FDir.filePath(QStringLiteral("N20D_%1.prg").arg(++FFileNumber));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the test file %s", qPrintable(path));
        return path.toStdString();
    }

    // Checks the empty state that both a refused load and ClearFirmware must leave: no packets, an
    // empty version code, and even packet 0 throwing EFirmwareError.
    static void VerifyEmpty(const TFirmware& firmware) {
        QCOMPARE(firmware.PacketCount(), 0);
        QCOMPARE(firmware.VersionCode(), std::string());
        TByteArray out;
        QVERIFY_THROWS_EXCEPTION(EFirmwareError, firmware.GetFirmwarePacket(0, out));
    }

private slots:
    // Every test writes into FDir, so a folder that could not be created fails initTestCase, and
    // the remaining tests do not run.
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // An empty expected version code doubles as "the load is refused"; such rows also expect zero
    // packets and a fault code other than None. imageStart may be empty, and then nothing of
    // packet 0 is compared.
    void load_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("versionCode"); // empty: refused
        QTest::addColumn<int>("packetCount");
        QTest::addColumn<QByteArray>("imageStart"); // expected first bytes of packet 0
        QTest::addColumn<EFirmwareFault>("fault");
        QTest::addColumn<int>("faultColumn"); // -1: not checked

        const QByteArray img520 = Fields(Image(520));
        const QByteArray img518 = Fields(Image(518));
        const QByteArray img519 = Fields(Image(519));
        const auto ok = EFirmwareFault::None;

        // Version line.
        QTest::newRow("01.0A with blanks around")
            << Prg(" 01.0A ", 520) << "010A" << 1 << QByteArray() << ok << -1;
        // Blanks, tabs and other control characters around the version are trimmed. NUL and Ctrl+Z
        // are not trimmed: the rows near the end of the table expect them refused.
        QTest::newRow("version with tabs and control chars around")
            << Prg("\t\x01 01.0A\t\x1f", 520) << "010A" << 1 << QByteArray() << ok << -1;
        // The version is exactly five characters: two hex digits, any one separator, and two hex
        // digits. The separator is dropped and letters are upper-cased, so "1f-2b" gives 1F2B.
        // Four or six characters, a non-hex digit, or a blank where a digit belongs are all
        // refused.
        QTest::newRow("1.0A refused (4 characters)")
            << Prg("1.0A", 520) << "" << 0 << QByteArray() << EFirmwareFault::BadVersionLine << -1;
        QTest::newRow("1f-2b lower case, any separator")
            << Prg("1f-2b", 520) << "1F2B" << 1 << QByteArray() << ok << -1;
        QTest::newRow("separator may be a blank")
            << Prg("01 0A", 520) << "010A" << 1 << QByteArray() << ok << -1;
        QTest::newRow("6 characters refused")
            << Prg("01.0AB", 520) << "" << 0 << QByteArray() << EFirmwareFault::BadVersionLine << -1;
        QTest::newRow("version digit not hex")
            << Prg("0G.0A", 520) << "" << 0 << QByteArray() << EFirmwareFault::BadVersionLine << -1;
        QTest::newRow("blank in place of a version digit")
            << Prg("01. A", 520) << "" << 0 << QByteArray() << EFirmwareFault::BadVersionLine << -1;
        QTest::newRow("empty file") << QByteArray("") << "" << 0 << QByteArray()
                                    << EFirmwareFault::BadVersionLine << -1;
        // One MiB of 'A' with no line end is still reported as a bad version line, not as a
        // different fault.
        QTest::newRow("huge first line")
            << QByteArray(1 << 20, 'A') << "" << 0 << QByteArray() << EFirmwareFault::BadVersionLine << -1;

        // Packet sizes.
        QTest::newRow("1040 bytes give two packets")
            << Prg("01.0A", 1040) << "010A" << 2 << Image(4) << ok << -1;
        // Packets are 520 bytes: 1040 = 2 × 520 loads as two packets, and packet 0 starts with the
        // image's first four bytes. 1039 = 520 + 519 and 1041 = 1040 + 1 each leave a partial
        // packet and are refused.
        QTest::newRow("1039 bytes refused")
            << Prg("01.0A", 1039) << "" << 0 << QByteArray() << EFirmwareFault::IncompletePacket << -1;
        QTest::newRow("1041 bytes refused")
            << Prg("01.0A", 1041) << "" << 0 << QByteArray() << EFirmwareFault::IncompletePacket << -1;

        // Fields by position.
        QTest::newRow("04A0FF read by position as 04A and 0FF")
            << QByteArray("01.0A\n04A0FF" + img518) << "010A" << 1 << QByteArray("\x4A\xFF") << ok << -1;
        // Fields sit in fixed three-character slots, and every hex digit in a slot counts. In the
        // row above, "04A" is 0x04A = 74 = 0x4A and "0FF" is 0xFF; those two slots plus 518
        // ordinary fields make 520 bytes. A value above 0xFF keeps its low eight bits, so "1FF"
        // gives 0xFF, and blanks may pad a lone digit, as in " 7 ".
        QTest::newRow("1FF gives its low eight bits")
            << QByteArray("01.0A\n1FF" + img519) << "010A" << 1 << QByteArray("\xFF") << ok << -1;
        QTest::newRow("single-digit field")
            << QByteArray("01.0A\n 7 " + img519) << "010A" << 1 << QByteArray("\x07") << ok << -1;
        // The table expects the lone trailing '4' to add no byte, as with the 'Z' row below. That
        // leaves 519 bytes, so the packet is incomplete.
        QTest::newRow("last field cut short is read as far as it goes")
            << QByteArray("01.0A\n" + img519 + "4") << "" << 0 << QByteArray()
            << EFirmwareFault::IncompletePacket << -1;
        // chopped(1) drops only the final blank, so the last field is two digits directly before
        // the line end; the image is still 520 bytes.
        QTest::newRow("last field of two characters without trailing space")
            << QByteArray("01.0A\n" + img520.chopped(1) + "\n") << "010A" << 1 << QByteArray() << ok << -1;
        // A single character left at the end of the line, where a new slot would start, is skipped
        // without InvalidField even though 'Z' is not hex.
        QTest::newRow("a field starting at the last character is ignored")
            << QByteArray("01.0A\n" + img520 + "Z\n") << "010A" << 1 << QByteArray() << ok << -1;

        // Line ends and later lines.
        QTest::newRow("LF line ends") << Prg("01.0A", 520, "\n") << "010A" << 1 << QByteArray() << ok << -1;
        QTest::newRow("CR LF line ends")
            << Prg("01.0A", 520, "\r\n") << "010A" << 1 << QByteArray() << ok << -1;
        QTest::newRow("no line end after line 2")
            << QByteArray("01.0A\r\n" + img520) << "010A" << 1 << QByteArray() << ok << -1;
        QTest::newRow("third line ignored, even garbage")
            << QByteArray(Prg("01.0A", 520) + QByteArray("zz\0\x1A zz\n", 9) + img520) << "010A" << 1
            << QByteArray() << ok << -1;
        // A version line with no image line after it, with or without its line end, is
        // MissingImageLine. An empty second line is EmptyImage, and a line of blanks fails as an
        // invalid field at column 1.
        QTest::newRow("missing second line, no line end")
            << QByteArray("01.0A") << "" << 0 << QByteArray() << EFirmwareFault::MissingImageLine << -1;
        QTest::newRow("missing second line after line end")
            << QByteArray("01.0A\r\n") << "" << 0 << QByteArray() << EFirmwareFault::MissingImageLine << -1;
        QTest::newRow("empty second line")
            << QByteArray("01.0A\r\n\r\n") << "" << 0 << QByteArray() << EFirmwareFault::EmptyImage << -1;
        QTest::newRow("second line of blanks")
            << QByteArray("01.0A\n   \n") << "" << 0 << QByteArray() << EFirmwareFault::InvalidField << 1;

        // Bad fields.
        QTest::newRow("field not hexadecimal") << QByteArray("01.0A\n4F 4G " + img518) << "" << 0
                                               << QByteArray() << EFirmwareFault::InvalidField << 4;
        QTest::newRow("empty field") << QByteArray("01.0A\n4F    " + img518) << "" << 0 << QByteArray()
                                     << EFirmwareFault::InvalidField << 4;
        // A blank between two digits, or a minus sign, is refused at the slot's first column.
        QTest::newRow("blank inside a field") << QByteArray("01.0A\n4 F" + img519) << "" << 0 << QByteArray()
                                              << EFirmwareFault::InvalidField << 1;
        QTest::newRow("signed field") << QByteArray("01.0A\n-1 " + img519) << "" << 0 << QByteArray()
                                      << EFirmwareFault::InvalidField << 1;
        QTest::newRow("huge second line of text") << QByteArray("01.0A\n" + QByteArray(4 << 20, 'x')) << ""
                                                  << 0 << QByteArray() << EFirmwareFault::InvalidField << 1;

        // NUL and Ctrl+Z never belong to a text firmware file.
        QTest::newRow("NUL in the middle of line 2")
            << QByteArray("01.0A\n4F " + QByteArray("\0", 1) + "0 " + img518) << "" << 0 << QByteArray()
            << EFirmwareFault::ForbiddenByte << 4;
        // A forbidden byte is reported at its own column. The NUL after "4F " in the row above is
        // column 4; a NUL in place of the blank after "4F" is column 3.
        QTest::newRow("NUL in place of a field's blank")
            << QByteArray("01.0A\n4F" + QByteArray("\0", 1) + img519) << "" << 0 << QByteArray()
            << EFirmwareFault::ForbiddenByte << 3;
        // The literal is split after \x1A because a hex escape would otherwise take the following
        // digit 0 into the same character.
        QTest::newRow("Ctrl+Z in the middle of line 2")
            << QByteArray("01.0A\n4F \x1A"
                          "0 " +
                          img518)
            << "" << 0 << QByteArray() << EFirmwareFault::ForbiddenByte << 4;
        // Ctrl+Z directly after 520 full fields: 3 × 520 = 1560 characters come first, so its
        // column is 1561.
        QTest::newRow("Ctrl+Z at the end of line 2") << QByteArray("01.0A\n" + img520 + "\x1A") << "" << 0
                                                     << QByteArray() << EFirmwareFault::ForbiddenByte << 1561;
        QTest::newRow("NUL around the version") << QByteArray(QByteArray("\0", 1) + Prg("01.0A", 520)) << ""
                                                << 0 << QByteArray() << EFirmwareFault::ForbiddenByte << 1;
        // Split for the same reason as above: \x1A directly followed by "0A" would read as one
        // longer hex escape. Ctrl+Z in the separator place is refused at column 3, not accepted as
        // "any separator".
        QTest::newRow("Ctrl+Z as version separator")
            << Prg("01\x1A"
                   "0A",
                   520)
            << "" << 0 << QByteArray() << EFirmwareFault::ForbiddenByte << 3;
        // A CR that is not followed by LF does not end the line; it acts as the blank after "4F".
        QTest::newRow("lone CR is a blank within the line")
            << QByteArray("01.0A\n4F\r" + img519) << "010A" << 1 << QByteArray("\x4F") << ok << -1;
    }

    // Rows that load must give packets of exactly kFirmwarePacketSize bytes, and packet 0 must
    // begin with imageStart (an empty imageStart compares two empty ranges). Refused rows must
    // leave the object as empty as a new one.
    void load() {
        QFETCH(QByteArray, content);
        QFETCH(QString, versionCode);
        QFETCH(int, packetCount);
        QFETCH(QByteArray, imageStart);
        QFETCH(EFirmwareFault, fault);
        QFETCH(int, faultColumn);

        TFirmware firmware;
        const bool valid = firmware.LoadFirmware(WriteFile(content));
        // An empty expected version code marks a row that expects refusal.
        QCOMPARE(valid, !versionCode.isEmpty());
        QCOMPARE(int(firmware.LastFault().Code), int(fault));
        if (faultColumn >= 0)
            QCOMPARE(firmware.LastFault().Column, std::size_t(faultColumn));
        QCOMPARE(QString::fromStdString(firmware.VersionCode()), versionCode);
        QCOMPARE(firmware.PacketCount(), packetCount);
        for (int i = 0; i < firmware.PacketCount(); ++i) {
            TByteArray packet;
            firmware.GetFirmwarePacket(i, packet);
            QCOMPARE(packet.size(), kFirmwarePacketSize);
            if (i == 0)
                QCOMPARE(TByteArray(packet.begin(), packet.begin() + imageStart.size()), ToBytes(imageStart));
        }
        if (!valid)
            VerifyEmpty(firmware);
    }

    // The loader streams the file in chunks; a line end, field or version split
    // across chunks must read exactly as in one piece.
    void reader_sameResultByteByByte_data() { load_data(); }
    // Validity, fault code and column, version code and packets must all match between the two
    // readers. A line end, slot or version split over a feed boundary therefore has to give the
    // same result, including the column of a fault. The byte-wise feed stops at the first Feed
    // that returns false, and Finish is still called.
    void reader_sameResultByteByByte() {
        QFETCH(QByteArray, content);
        QFETCH(QString, versionCode);
        QFETCH(EFirmwareFault, fault);

        TFirmwareReader whole;
        whole.Feed(reinterpret_cast<const std::uint8_t*>(content.constData()), std::size_t(content.size()));
        const bool wholeValid = whole.Finish();

        TFirmwareReader bytewise;
        for (char c : content) {
            const auto byte = std::uint8_t(c);
            if (!bytewise.Feed(&byte, 1))
                break;
        }
        QCOMPARE(bytewise.Finish(), wholeValid);
        QCOMPARE(wholeValid, !versionCode.isEmpty());
        QCOMPARE(int(bytewise.Fault().Code), int(fault));
        QCOMPARE(bytewise.Fault().Column, whole.Fault().Column);
        QCOMPARE(bytewise.VersionCode(), whole.VersionCode());
        QVERIFY(bytewise.Packets() == whole.Packets());
    }

    // Seed 200 gives a different image from the default one. Packet i must equal image bytes i ×
    // 520 up to i × 520 + 519; for example, packet 2 holds bytes 1040 to 1559.
    void packets_holdTheImageBytesInOrder() {
        const QByteArray image = Image(3 * 520, 200);
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(WriteFile("01.0A\n" + Fields(image) + "\n")));
        QCOMPARE(firmware.PacketCount(), 3);
        for (int i = 0; i < 3; ++i) {
            TByteArray packet;
            firmware.GetFirmwarePacket(i, packet);
            QCOMPARE(packet, ToBytes(image.mid(i * 520, 520)));
        }
    }

    // A 1 MiB image spans many read chunks of the loader.
    void largeImage_loadsAcrossReadChunks() {
        const int size = 2017 * 520;
        const QByteArray image = Image(size, 3);
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(WriteFile("AB.CD\r\n" + Fields(image) + "\r\n")));
        QCOMPARE(firmware.VersionCode(), std::string("ABCD"));
        QCOMPARE(firmware.PacketCount(), 2017);
        TByteArray packet;
        firmware.GetFirmwarePacket(2016, packet);
        QCOMPARE(packet, ToBytes(image.right(520)));
    }

    // The file loaded has two packets, so 2 is the first index past the end; -1, INT_MIN and
    // INT_MAX cover the negative side and the extremes.
    void getFirmwarePacket_outOfRange_throwsKey_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("count") << 2;
        QTest::newRow("INT_MIN") << INT_MIN;
        QTest::newRow("INT_MAX") << INT_MAX;
    }
    void getFirmwarePacket_outOfRange_throwsKey() {
        QFETCH(int, index);
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(WriteFile(Prg("01.0A", 1040))));
        // out starts with three bytes, so the last check proves that a throwing call leaves it
        // untouched.
        TByteArray out{1, 2, 3};
        try {
            firmware.GetFirmwarePacket(index, out);
            QFAIL("no error raised");
        } catch (const EFirmwareError& error) {
            QCOMPARE(QString::fromStdString(error.key()), QStringLiteral("InvalidFirmwarePacketNumber"));
        }
        QCOMPARE(out, (TByteArray{1, 2, 3}));
    }

    void newObject_isEmpty() { VerifyEmpty(TFirmware()); }

    // A refused load must clear what an earlier good load left, and the object must stay usable:
    // the next load succeeds and resets the fault to None.
    void failedLoad_clearsPreviousFile_andNextLoadWorks() {
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(WriteFile(Prg("01.0A", 1040))));
        QCOMPARE(firmware.PacketCount(), 2);

        // Refused after a good version line and a full first packet.
        QVERIFY(!firmware.LoadFirmware(WriteFile(Prg("02.0B", 1041))));
        // 1041 bytes give two complete packets before the stray byte, yet none of them may survive
        // the refusal.
        VerifyEmpty(firmware);

        QVERIFY(firmware.LoadFirmware(WriteFile(Prg("1f-2b", 520))));
        QCOMPARE(firmware.VersionCode(), std::string("1F2B"));
        QCOMPARE(firmware.PacketCount(), 1);
        QCOMPARE(int(firmware.LastFault().Code), int(EFirmwareFault::None));

        firmware.ClearFirmware();
        VerifyEmpty(firmware);
    }

    // A missing file and an empty path are both FileNotFound; the temporary folder itself is
    // NotAFile.
    void missingFileOrFolder_isRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<EFirmwareFault>("fault");
        QTest::newRow("missing file") << FDir.filePath("none.prg") << EFirmwareFault::FileNotFound;
        QTest::newRow("empty path") << QString() << EFirmwareFault::FileNotFound;
        QTest::newRow("folder") << FDir.path() << EFirmwareFault::NotAFile;
    }
    void missingFileOrFolder_isRefused() {
        QFETCH(QString, path);
        QFETCH(EFirmwareFault, fault);
        // A good file is loaded first, so VerifyEmpty shows that the failed load also discarded
        // it.
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(WriteFile(Prg("01.0A", 520))));
        QVERIFY(!firmware.LoadFirmware(path.toStdString()));
        QCOMPARE(int(firmware.LastFault().Code), int(fault));
        VerifyEmpty(firmware);
    }

    // One row for each kind from UnsafeFileKinds. Only "huge" is expected as FileTooLarge; every
    // other kind is expected as NotAFile.
    void notASmallRegularFile_isRefusedAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<EFirmwareFault>("fault");
        for (const QString& kind : UnsafeFileKinds())
            QTest::newRow(qPrintable(kind))
                << kind << (kind == "huge" ? EFirmwareFault::FileTooLarge : EFirmwareFault::NotAFile);
    }
    void notASmallRegularFile_isRefusedAtOnce() {
        QFETCH(QString, kind);
        QFETCH(EFirmwareFault, fault);
        QTemporaryDir dir;
        // The helper gets the size limit along with the kind; an empty path means it could not
        // create that kind here.
        const QString path = MakeUnsafeFile(kind, dir, QStringLiteral("N20D.prg"), qint64(kMaxFirmwareFileSize));
        QVERIFY(!path.isEmpty());
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(WriteFile(Prg("01.0A", 520))));
        QVERIFY(!firmware.LoadFirmware(path.toStdString()));
        QCOMPARE(int(firmware.LastFault().Code), int(fault));
        VerifyEmpty(firmware);
        // Each of these faults must also map to a message key with the FirmwareFault prefix.
        QVERIFY(QString::fromStdString(FirmwareFaultMessage(firmware.LastFault()).Key).startsWith("FirmwareFault"));
    }

    // The file name holds non-ASCII letters, and the path is passed as UTF-8 bytes in a
    // std::string.
    void nonAsciiPath_loads() {
        const QString path = FDir.filePath(QStringLiteral("Größe_ß.prg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Prg("01.0A", 520));
        file.close();
        TFirmware firmware;
        QVERIFY(firmware.LoadFirmware(path.toUtf8().toStdString()));
    }

    // Exit code 0 means a readable file, with the report on stdout; 1 means a refused file and 2
    // wrong usage, with the text on stderr. Version code 1F2B is shown as 31.43, each hex pair in
    // decimal: 0x1F = 31 and 0x2B = 43. Size is the image size, 1040 bytes in two packets.
    void cli_firmwareInfo_data() {
        QTest::addColumn<QStringList>("arguments"); // "@good" / "@bad" stand for test files
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expectedOutput"); // on stdout (exit 0) or stderr
        // What the firmware page shows for the file: model by the name, version as
        // the device will report it with its code, packets, size.
        QTest::newRow("valid file") << QStringList{"firmware", "info", "@good"} << 0
                                    << "Model: N20D\nVersion: 31.43 (1F2B)\nPackets: 2\nSize: 1040 bytes\n";
        // This file is renamed to a name without the model prefix, so no model is reported.
        QTest::newRow("valid file, no model in its name")
            << QStringList{"firmware", "info", "@plain"} << 0 << "Model: (no known model)\n";
        QTest::newRow("invalid file") << QStringList{"firmware", "info", "@bad"} << 1 << "not hexadecimal";
        QTest::newRow("missing file") << QStringList{"firmware", "info", "@missing"} << 1 << "does not exist";
        QTest::newRow("too large") << QStringList{"firmware", "info", "@huge"} << 1
                                   << "too large for a firmware file";
#ifdef Q_OS_UNIX
        // FIFO and endless-device kinds are made only on Unix.
        QTest::newRow("FIFO without a writer") << QStringList{"firmware", "info", "@fifo"} << 1
                                               << "not a regular file";
        QTest::newRow("endless device") << QStringList{"firmware", "info", "@device"} << 1 << "not a regular file";
#endif
        QTest::newRow("no file") << QStringList{"firmware", "info"} << 2
                                 << "usage: nconfig-cli firmware info";
        QTest::newRow("two files") << QStringList{"firmware", "info", "@good", "@good"} << 2 << "usage:";
        QTest::newRow("unknown subcommand") << QStringList{"firmware", "send", "@good"} << 2 << "usage:";
        QTest::newRow("help") << QStringList{"firmware", "--help"} << 0 << "usage: nconfig-cli firmware info";
    }
    void cli_firmwareInfo() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, expectedOutput);

        // All three files are written again for every row. The plain file is removed first because
        // QFile::rename does not replace an existing file.
        const QString good = QString::fromStdString(WriteFile(Prg("1f.2b", 1040))); // named N20D_...
        const QString plain = FDir.filePath(QStringLiteral("update.prg"));
        QFile::remove(plain);
        QVERIFY(QFile::rename(QString::fromStdString(WriteFile(Prg("01.0a", 520))), plain));
        const QString bad = QString::fromStdString(WriteFile("01.0A\n4F 4G\n"));
        // Placeholders become real paths. Any other '@' name is a kind for MakeUnsafeFile, created
        // in FDir under that kind's own name.
        for (QString& a : arguments) {
            if (a == "@good")
                a = good;
            else if (a == "@plain")
                a = plain;
            else if (a == "@bad")
                a = bad;
            else if (a == "@missing")
                a = FDir.filePath("missing.prg");
            else if (a.startsWith('@'))
                a = MakeUnsafeFile(a.mid(1), FDir, a.mid(1) + ".prg", qint64(kMaxFirmwareFileSize));
        }
        const QString cli = ToolPath(QStringLiteral("nconfig-cli"));
        // Both spellings are checked so the test also finds executables that carry .exe.
        QVERIFY2(QFileInfo::exists(cli) || QFileInfo::exists(cli + ".exe"), "nconfig-cli is not built");
        QElapsedTimer clock;
        clock.start();
        const TToolRun run = RunTool(QStringLiteral("nconfig-cli"), arguments);
        QVERIFY2(run.exitCode >= 0, qPrintable(run.err)); // finished, did not crash
        QVERIFY2(clock.elapsed() < 10000, "a refusal comes at once"); // generous: a loaded machine
        QCOMPARE(run.exitCode, exitCode);
        const QString& out = exitCode == 0 ? run.out : run.err;
        QVERIFY2(out.contains(expectedOutput), qPrintable(out));
    }
};

// Runs with a core application and no GUI, since these tests use only files and a child process.
QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
