// Settings files: file bytes to packets, packets to exact bytes, and what
// saving and loading do with the disk when things go wrong.
#include "N_SettingsFile.h"
#include "SettingsFileSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // Packets are written as DescribePackets renders them: one bracketed block per packet, its
    // items as id:value joined by '|', so "[010:A|011:B][]" is a block of two items followed by an
    // empty block.
    void parse_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("packets");
        QTest::newRow("empty file") << QByteArray() << QByteArray("[]");
        // Every empty line closes the open block and one block always stays open at the end, so
        // three line ends give four blocks and an empty file gives one.
        QTest::newRow("only empty lines") << QByteArray("\r\n\r\n\n") << QByteArray("[][][][]");
        // The id is the first three bytes of the trimmed line and the value is the rest, so a line
        // needs three bytes to count; "ab" is dropped without closing a block.
        QTest::newRow("line of two characters ignored")
            << QByteArray("ab\r\n010A\r\n") << QByteArray("[010:A]");
        QTest::newRow("line of one character ignored") << QByteArray("a\r\n") << QByteArray("[]");
        QTest::newRow("id alone gives an empty value") << QByteArray("100\r\n") << QByteArray("[100:]");
        QTest::newRow("blanks around the line trimmed")
            << QByteArray("  100Office  \r\n") << QByteArray("[100:Office]");
        // Trimming runs on the whole line before the split: trailing blanks leave the value, while
        // blanks after the id stay inside it.
        QTest::newRow("trailing spaces of a value lost")
            << QByteArray("305005 Ann   \r\n") << QByteArray("[305:005 Ann]");
        // "305 " is trimmed to "305" before the split, so the single space that Format writes for
        // an empty user row (see format_data) does not come back.
        QTest::newRow("value of spaces only comes back empty")
            << QByteArray("305 \r\n") << QByteArray("[305:]");
        QTest::newRow("inner blanks kept") << QByteArray("100 a \t b\r\n") << QByteArray("[100: a \t b]");
        // Bytes below the space, here tab, 0x01, 0x02 and 0x1F, are trimmed from both ends just
        // like blanks.
        QTest::newRow("control characters trimmed")
            << QByteArray("\t\001100Office\002\037\r\n") << QByteArray("[100:Office]");
        // QByteArrayLiteral keeps the embedded NUL, which a QByteArray built from a C string would
        // stop at; inside a line, NUL and bytes of 0x80 and above stay in the value.
        QTest::newRow("8-bit bytes and NUL inside kept")
            << QByteArrayLiteral("100Caf\xE9\0x\x80\r\n") << QByteArrayLiteral("[100:Caf\xE9\0x\x80]");
        // Parse does not judge whether a file is a settings file: "Hello" splits like any line
        // into id "Hel" and value "lo".
        QTest::newRow("foreign first line is an item like any")
            << QByteArray("Hello\r\n\r\n100Office\r\n") << QByteArray("[Hel:lo][100:Office]");
        QTest::newRow("LF alone ends a line too")
            << QByteArray("010A\n011B\r\n") << QByteArray("[010:A|011:B]");
        // A lone CR ends the text of its line, and the bytes after it up to the next LF are
        // dropped rather than starting a line, so "ice" is lost.
        QTest::newRow("a stray CR ends the text of its line")
            << QByteArray("100Off\rice\r\n011B\r\n") << QByteArray("[100:Off|011:B]");
        // "\r\r\n" is one line whose text is cut at its first CR, so it is one empty line and
        // makes one block break, not two.
        QTest::newRow("CR alone is an empty line")
            << QByteArray("010A\r\n\r\r\n100B") << QByteArray("[010:A][100:B]");
        QTest::newRow("last line without line end")
            << QByteArray("010A\r\n100Office") << QByteArray("[010:A|100:Office]");
        // Ctrl+Z (0x1A) ends the input at once: nothing after it is read and no further block is
        // opened, so the result is one block, not two.
        QTest::newRow("Ctrl+Z ends the file")
            << QByteArray("010A\r\n\x1A\r\n100B\r\n") << QByteArray("[010:A]");
        // The text before the Ctrl+Z still forms an item.
        QTest::newRow("Ctrl+Z inside a line") << QByteArray("100Off\x1Aice\r\n") << QByteArray("[100:Off]");
        // With Ctrl+Z as the first byte, the result is the same single empty block that an empty
        // file gives.
        QTest::newRow("Ctrl+Z first") << QByteArray("\032010A\r\n") << QByteArray("[]");
        QTest::newRow("file as the tool writes it") << QByteArray("010A\r\n011B\r\n\r\n100Office\r\n\r\n")
                                                    << QByteArray("[010:A|011:B][100:Office][]");
        QTest::newRow("several empty lines give empty blocks")
            << QByteArray("010A\r\n\r\n\r\n100B\r\n") << QByteArray("[010:A][][100:B]");
        QTest::newRow("a line of blanks is an empty line")
            << QByteArray("010A\r\n \t \r\n100B") << QByteArray("[010:A][100:B]");
        // Parse keeps id 012, although Format never writes it.
        QTest::newRow("access code in a file is read")
            << QByteArray("0121234\r\n") << QByteArray("[012:1234]");
        // Items with the same id are neither merged nor dropped.
        QTest::newRow("repeated ids kept in order")
            << QByteArray("100A\r\n100B\r\n") << QByteArray("[100:A|100:B]");
    }
    // Only Items come from the file: every parsed packet carries command F3 and zero counts,
    // length and CRC.
    void parse() {
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, packets);
        // Parse takes a pointer and a length rather than a C string, which is what lets the rows
        // holding NUL through.
        const TPacketArray parsed = TSettingsFile::Parse(contents.constData(), std::size_t(contents.size()));
        QCOMPARE(DescribePackets(parsed), packets);
        for (const TPacket& packet : parsed) {
            QCOMPARE(packet.Command, std::string("F3"));
            QCOMPARE(int(packet.PacketCount), 0);
            QCOMPARE(int(packet.PacketNumber), 0);
            QCOMPARE(int(packet.DataLength), 0);
            QCOMPARE(int(packet.Crc), 0);
        }
    }

    // Format writes each item as its id, then its value, then CRLF, and one more CRLF after every
    // block, so a block of n items takes n+1 lines.
    void format_data() {
        QTest::addColumn<QByteArray>("packets");
        QTest::addColumn<QByteArray>("bytes");
        // Format of no packets gives no bytes, whereas Parse of no bytes gives one empty packet
        // ("[]" in parse_data).
        QTest::newRow("no packets") << QByteArray("") << QByteArray("");
        QTest::newRow("one empty packet") << QByteArray("[]") << QByteArray("\r\n");
        QTest::newRow("item lines, then an empty line per block")
            << QByteArray("[010:A|011:B][100:Office]") << QByteArray("010A\r\n011B\r\n\r\n100Office\r\n\r\n");
        // Items with id 012 are left out in whatever block they stand; the other items of that
        // block keep their order.
        QTest::newRow("access code never written, in any block")
            << QByteArray("[010:A|012:1234|013:01][100:x|012:9]")
            << QByteArray("010A\r\n01301\r\n\r\n100x\r\n\r\n");
        // A block emptied by dropping 012 still ends with its CRLF, so it becomes an empty line
        // and the blocks after it keep their places.
        QTest::newRow("block of the access code alone stays a block")
            << QByteArray("[012:1234][100:x]") << QByteArray("\r\n100x\r\n\r\n");
        // The value is written as it stands, trailing space included; reading it back trims the
        // space away.
        QTest::newRow("empty user row keeps its space")
            << QByteArray("[305: ]") << QByteArray("305 \r\n\r\n");
        QTest::newRow("empty value") << QByteArray("[100:]") << QByteArray("100\r\n\r\n");
        QTest::newRow("8-bit bytes written as they are")
            << QByteArray("[100:Caf\xE9 \x80]") << QByteArray("100Caf\xE9 \x80\r\n\r\n");
    }
    // PacketsFrom builds packets from the same bracket notation that DescribePackets produces.
    void format() {
        QFETCH(QByteArray, packets);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(TSettingsFile::Format(PacketsFrom(packets))), bytes);
    }

    // NewPacket appends an empty packet and returns its index, 0 and then 1; AddItemLine splits at
    // three bytes as Parse does but without trimming, so "101 x " keeps both spaces, "ab" is
    // dropped, and "100" gives an empty value.
    void newPacketAndAddItemLine() {
        TPacketArray packets;
        QCOMPARE(TSettingsFile::NewPacket(packets), std::size_t(0));
        QCOMPARE(TSettingsFile::NewPacket(packets), std::size_t(1));
        TSettingsFile::AddItemLine(packets[1], "ab");
        TSettingsFile::AddItemLine(packets[1], "100");
        TSettingsFile::AddItemLine(packets[1], "101 x ");
        QCOMPARE(DescribePackets(packets), QByteArray("[][100:|101: x ]"));
        QCOMPARE(packets[0].Command, std::string("F3"));
    }

    // Saved: 012 is dropped and "Office  " is written with its spaces; loaded: the value is
    // trimmed, and the final CRLF reads back as one more empty block, so five blocks come back for
    // the four saved.
    void saveThenLoad_givesTheBlocksBackWithoutAccessCode() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        const TPacketArray saved =
            PacketsFrom("[010:FFFF|012:1234|011:0000][100:Office  ][][700:01 Contact ID]");
        QVERIFY(TSettingsFile().SaveToFile(path, saved));
        QCOMPARE(ReadBytes(path),
                 QByteArray("010FFFF\r\n0110000\r\n\r\n100Office  \r\n\r\n\r\n70001 Contact ID\r\n\r\n"));
        TPacketArray loaded;
        QVERIFY(TSettingsFile().LoadFromFile(path, loaded));
        QCOMPARE(DescribePackets(loaded),
                 QByteArray("[010:FFFF|011:0000][100:Office][][700:01 Contact ID][]"));
    }

    // A byte the file cannot carry would make a file that reads back otherwise
    // than it was saved (cut at the Ctrl+Z, a value split at a line break):
    // nothing is written, the old file stays, and the item is named.
    void save_valueTheFileCannotCarry_writesNothing_data() {
        QTest::addColumn<QByteArray>("packets");
        QTest::addColumn<QString>("id");
        // The literal is split after \x1A so that the following "ice" is not read as more hex
        // digits of the escape.
        QTest::newRow("Ctrl+Z") << QByteArray("[010:A][100:Off\x1A" "ice]") << "100";
        QTest::newRow("CR") << QByteArray("[030:inter\rnet]") << "030";
        QTest::newRow("LF") << QByteArray("[010:A|031:a\nb]") << "031";
        // QByteArrayLiteral keeps the NUL inside the value; a C-string QByteArray would end there.
        QTest::newRow("NUL") << QByteArrayLiteral("[305:005 A\0nn]") << "305";
        // Bad bytes are looked for in ids as well, and the name reported is then the id itself,
        // bad byte included.
        QTest::newRow("in the id") << QByteArray("[10\x1A:A]") << "10\x1A";
    }
    void save_valueTheFileCannotCarry_writesNothing() {
        QFETCH(QByteArray, packets);
        QFETCH(QString, id);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        // A file written beforehand, so that the check below can show the refused save left it
        // untouched.
        const QByteArray old("100Old office\r\n\r\n");
        QVERIFY(WriteBytes(path, old));
        const TPacketArray refused = PacketsFrom(packets);
        // The same values are refused by UncarriedItem, which only checks and writes nothing.
        QVERIFY(TSettingsFile::UncarriedItem(refused));
        std::string named = "unset";
        // The optional out-parameter receives the id of the refused item, overwriting "unset".
        QVERIFY(!TSettingsFile().SaveToFile(path, refused, &named));
        QCOMPARE(QString::fromStdString(named), id);
        QCOMPARE(ReadBytes(path), old);
        // QDir::Hidden is included so that a leftover temporary file whose name starts with a dot
        // would also be listed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("site.nst")});
        // Format refuses the same packets by throwing ESettingsFileValue rather than returning
        // bytes.
        QVERIFY_THROWS_EXCEPTION(ESettingsFileValue, TSettingsFile::Format(refused));
        // The access code is never written, so it is never refused.
        QVERIFY(TSettingsFile().SaveToFile(path, PacketsFrom("[010:A|012:12\x1A" "4]"), &named));
        // On a successful save the name is cleared to empty, so the id of an earlier refusal does
        // not linger.
        QCOMPARE(named, std::string());
    }

    // The 5000 old bytes give way to 8 new ones: no tail of the longer old file remains, and no
    // second file is left in the folder.
    void save_replacesTheOldFileWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        QVERIFY(WriteBytes(path, QByteArray(5000, 'x')));
        QVERIFY(TSettingsFile().SaveToFile(path, PacketsFrom("[100:A]")));
        QCOMPARE(ReadBytes(path), QByteArray("100A\r\n\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("site.nst")});
    }

    void save_failing_leavesTheOldFileIntact_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full half-way") << "size limit";
        QTest::newRow("folder refuses new files") << "read-only folder";
    }
    // Each row makes the save fail at a different step: the size limit cuts the writing short, and
    // the read-only folder blocks the creation of any new file.
    void save_failing_leavesTheOldFileIntact() {
        QFETCH(QString, how);
#ifndef Q_OS_UNIX
        QSKIP("needs POSIX file size limits and permissions");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        const QByteArray old("010OLD\r\n\r\n100Old office\r\n\r\n");
        QVERIFY(WriteBytes(path, old));
        // Large enough to need several writes, so the failure comes half-way.
        TPacketArray packets = PacketsFrom("[]");
        // 2000 items of 3 + 100 + 2 bytes plus the block's closing CRLF come to 210002 bytes, far
        // past the 4096-byte limit.
        for (int i = 0; i < 2000; ++i)
            packets[0].Items.push_back({"100", std::string(100, char('a' + i % 26))});

        bool saved = true;
        if (how == QLatin1String("size limit")) {
            // The limit is kept in scope only around this save, so that the writing of ReadBytes
            // and WriteBytes later on is not cut short.
            TFileSizeLimit limit(4096);
            QVERIFY(limit.ok());
            saved = TSettingsFile().SaveToFile(path, packets);
        } else {
            // Root is not stopped by the folder's permissions, so the save would succeed.
            if (geteuid() == 0)
                QSKIP("permissions do not stop root");
            // 0555 takes write permission from the folder but not from site.nst itself, so a
            // failing save shows that the save needs to create a new entry in the folder.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
            // Permissions are given back right after the save, before any QVERIFY can return
            // early, so that QTemporaryDir can still delete the folder.
            saved = TSettingsFile().SaveToFile(path, packets);
            ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        }
        QVERIFY(!saved);
        QCOMPARE(ReadBytes(path), old);
        // No temporary file is left behind either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("site.nst")});
#endif
    }

    // The parent "plain" is a regular file, so nothing can be created beneath it; the save fails
    // and "plain" keeps its single byte.
    void save_toAPathUnderARegularFileFails() {
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath(QStringLiteral("plain"));
        QVERIFY(WriteBytes(notAFolder, "x"));
        QVERIFY(
            !TSettingsFile().SaveToFile(notAFolder + QStringLiteral("/site.nst"), PacketsFrom("[100:A]")));
        QCOMPARE(ReadBytes(notAFolder), QByteArray("x"));
    }

    // The new file is renamed into place: what stands there must be a regular
    // file, or it is destroyed (as root, a device node such as /dev/null).
    void save_replacesOnlyARegularFile_data() {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false;
        QTest::newRow("link to a FIFO") << true;
    }
    // A FIFO, named directly or through a symbolic link, must make the save fail and must still be
    // there afterwards.
    void save_replacesOnlyARegularFile() {
        QFETCH(bool, throughLink);
#ifndef Q_OS_UNIX
        QSKIP("needs FIFOs");
#else
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        // mkfifo with 0600 makes the pipe readable and writable by its owner only.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QString path = fifo;
        if (throughLink) {
            path = dir.filePath(QStringLiteral("site.nst"));
            QVERIFY(QFile::link(fifo, path));
        }
        QVERIFY(!TSettingsFile().SaveToFile(path, PacketsFrom("[100:A]")));
        // stat follows links, so checking the FIFO's own path shows that it was neither replaced
        // nor removed.
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(fifo).constData(), &st) == 0);
        QVERIFY2(S_ISFIFO(st.st_mode), "the FIFO is still there");
        // QDir::System is needed to list a FIFO at all; with the link there are two entries, the
        // FIFO and the link.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 throughLink ? 2 : 1); // no temporary file left behind
#endif
    }

    void load_refusesWhatIsNotASmallRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        // One byte more than kMaxSettingsFileSize; load_fileOfExactlyTheBoundIsRead below shows
        // that the bound itself is still accepted.
        QTest::newRow("one byte over the bound") << "too large";
#ifdef Q_OS_UNIX
        // Opening a FIFO that has no writer for reading would wait for one, so the load must
        // refuse it rather than hang.
        QTest::newRow("FIFO without a writer") << "fifo";
        // /dev/zero never reaches an end, so reading it whole would never stop.
        QTest::newRow("endless device") << "device";
#endif
    }
    void load_refusesWhatIsNotASmallRegularFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("site.nst"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("site.nst")));
        } else if (kind == QLatin1String("too large")) {
            // kMaxSettingsFileSize + 1 bytes make the smallest file that is too large.
            QByteArray big(kMaxSettingsFileSize + 1, 'a');
            QVERIFY(WriteBytes(path, big));
        } else if (kind == QLatin1String("fifo")) {
#ifdef Q_OS_UNIX
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
        } else if (kind == QLatin1String("device")) {
            // "missing" creates nothing, so the path names a file that does not exist.
            path = QStringLiteral("/dev/zero");
        }
        // The caller's array is left as it was.
        TPacketArray packets = PacketsFrom("[100:before]");
        QString error;
        // Every refusal must also fill the optional error text.
        QVERIFY(!TSettingsFile().LoadFromFile(path, packets, &error));
        QCOMPARE(DescribePackets(packets), QByteArray("[100:before]"));
        QVERIFY(!error.isEmpty());
    }

    void load_fileOfExactlyTheBoundIsRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.nst"));
        // 3 bytes of id plus kMaxSettingsFileSize - 3 bytes of 'A', with no line end, make a file
        // of exactly the bound that parses as one block with one item.
        QVERIFY(WriteBytes(path, "100" + QByteArray(kMaxSettingsFileSize - 3, 'A')));
        TPacketArray packets;
        QVERIFY(TSettingsFile().LoadFromFile(path, packets));
        QCOMPARE(packets.size(), std::size_t(1));
        QCOMPARE(packets[0].Items.size(), std::size_t(1));
        QCOMPARE(packets[0].Items[0].Value.size(), std::size_t(kMaxSettingsFileSize - 3));
    }
};

// The object is created with no parent, so the caller owns it and must delete it.
QObject* NewTestSettingsFile() {
    return new TestSettingsFile;
}

#include "tst_settingsfile.moc"
