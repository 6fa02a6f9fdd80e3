/*
 * Tests the language subsystem: the binary .lng parser and serializer, loading and
 * case-insensitive key lookup, caption translation of windows, the remembered language setting,
 * and the command-line tool's lang subcommands on the shipped files. init gives every test a fresh
 * settings store, a recorder of shown messages and a temporary folder, and cleanup releases them.
 * Valid fixtures come from SerializeLanguageFile through lngBytes; malformed ones are assembled
 * from little-endian counts and length-prefixed strings with le32 and str. Window tests pair
 * buildWindow with loadPrefixed, whose texts are "T:" plus the key, and read results back through
 * captionOf. A final test scans the program and tool sources for looked-up keys and requires a
 * text for each in every shipped language.
 */
#include "LanguageFile.h"
#include "LanguageSource.h"
#include "N_Language.h"
#include "RunTool.h"
#include "ScriptedPrompts.h"
#include "SettingsStore.h"
#include "TempSettings.h"
#include "TextCodec.h"
#include "UnsafeFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Builds a well-formed file image by running SerializeLanguageFile on the given names and entries.
// If the serializer refuses them, for example because a string is over 255 bytes, the run stops
// with qFatal.
QByteArray lngBytes(const std::vector<std::string>& names, const Entries& entries) {
    TLanguageFile file;
    file.Names = names;
    for (const auto& [key, texts] : entries)
        file.Entries.push_back({key, texts});
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!SerializeLanguageFile(file, bytes, error))
        qFatal("cannot build test file: %s", error.c_str());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Writes the value through an unsigned cast, so negatives come out in two's complement: le32(1) is
// 01 00 00 00 and le32(-1) is FF FF FF FF. This lets tests write counts and lengths that the
// serializer never would.
QByteArray le32(std::int32_t v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    return out;
}

// Length-prefixed string as the format stores it: str("En") is 02 00 00 00 followed by 'E' and
// 'n'.
QByteArray str(const QByteArray& text) {
    return le32(std::int32_t(text.size())) + text;
}

// QVERIFY and QCOMPARE here return only from this helper: the failure is recorded, but the calling
// test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to callers.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parses from a heap block of exactly the file's size, so that AddressSanitizer
// reports any read past the end.
TLanguageFileError parseExact(const QByteArray& bytes, TLanguageFile& out) {
    const std::size_t n = std::size_t(bytes.size());
    // At least one byte is allocated so that an empty input still gets a real block; the parser is
    // still told the true size n.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n ? n : 1]);
    std::memcpy(exact.get(), bytes.constData(), n);
    return ParseLanguageFile(exact.get(), n, out);
}

TToolRun runCli(const QStringList& args) {
    return RunTool(QStringLiteral("nconfig-cli"), args);
}

// The built language file is expected next to the test executable.
QString shippedLng() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("NLanguage.lng"));
}

} // namespace

// Test class. The three members below are recreated for every test function by init and released
// by cleanup.
class TestLanguage : public QObject {
    Q_OBJECT

private:
    // Fresh for each test: several tests expect no language setting, and not even its settings
    // key, to exist when they start.
    std::unique_ptr<TempSettings> m_settings;
    // Records the messages shown while it exists; tests read shown and texts() to count and
    // compare them.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Path of a file inside this test's own temporary folder.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // English/Deutsch file used by most translator tests.
    QString writeTwoLanguageFile() {
        // ErrorCRC and errorcrc differ only in case, with ErrorCRC first, for the first-entry-wins
        // lookup. LanguageFileDamaged lets a damaged-file message appear translated. The German
        // checksum text is stored as single-byte code page bytes, and the literal is split after
        // \xfc because the next letter, f, is a hex digit and would join the escape.
        const QString p = path(QStringLiteral("two.lng"));
        writeFile(p, lngBytes({"English", "Deutsch"}, {{"ErrorCRC",
                                                        {"Checksum error", "Pr\xfc"
                                                                           "fsummenfehler"}},
                                                       {"errorcrc", {"second entry", "zweiter Eintrag"}},
                                                       {"Read", {"Read", "Lesen"}},
                                                       {"MainForm", {"Configurator", "Konfigurator"}},
                                                       {"LanguageFileDamaged", {"Damaged", "Defekt"}}}));
        return p;
    }

private slots:
    // Every test starts with an empty settings store, no recorded messages and a new temporary
    // folder.
    void init() {
        m_settings = std::make_unique<TempSettings>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        m_prompts.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // --- binary format ---------------------------------------------------------

    void parser_refusesMalformedFiles_data() {
        // The kind is stored as an int so the enum needs no meta-type registration to be a data
        // column.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        using K = TLanguageFileError::Kind;
        const QByteArray names = le32(1) + str("English");
        QTest::newRow("empty file") << QByteArray() << int(K::Truncated);
        // Only 2 of the 4 bytes of the language count are present.
        QTest::newRow("count cut short") << QByteArray("\x01\x00", 2) << int(K::Truncated);
        // Two names are announced, and after "En" only 2 bytes of the second length follow. That
        // is truncation, not a too-large count: 8 bytes were left after the count, enough for two
        // bare lengths.
        QTest::newRow("name length cut short")
            << le32(2) + str("En") + QByteArray("\x03\x00", 2) << int(K::Truncated);
        // A count is checked against the bytes left before anything is read. Two names need at
        // least 2 × 4 = 8 bytes for their lengths and only 1 byte follows, so this is
        // CountTooLarge rather than Truncated.
        QTest::newRow("more names than bytes") << le32(2) + QByteArray("\x03", 1) << int(K::CountTooLarge);
        QTest::newRow("name shorter than its length") << le32(1) + le32(7) + "Engl" << int(K::Truncated);
        // Lengths are signed 32-bit values, and -1 is refused as negative. A string may hold at
        // most 255 bytes, so 256 is too long.
        QTest::newRow("negative name length") << le32(1) + le32(-1) + le32(0) << int(K::NegativeLength);
        QTest::newRow("name of 256 bytes")
            << le32(1) + str(QByteArray(256, 'a')) + le32(0) << int(K::StringTooLong);
        QTest::newRow("huge language count") << le32(0x7FFFFFFF) + str("English") << int(K::CountTooLarge);
        // The names are complete, but no entry count follows them.
        QTest::newRow("entry count missing") << names << int(K::Truncated);
        // With one language, an entry needs at least a key length and a text length, 8 bytes.
        // 0x7FFFFFFF entries cannot fit in the 15 bytes that follow.
        QTest::newRow("huge entry count")
            << names + le32(0x7FFFFFFF) + str("Key") + str("Text") << int(K::CountTooLarge);
        // Two entries pass the count check, since they need 16 bytes and 23 remain, but the second
        // has a key and no text.
        QTest::newRow("fewer entries than counted")
            << names + le32(2) + str("Key") + str("Text") + str("Key2") << int(K::Truncated);
        // The key is read, then only 2 bytes of the text's length follow. 9 bytes remained, enough
        // to pass the count check.
        QTest::newRow("text length cut short")
            << names + le32(1) + str("Key") + QByteArray(2, '\0') << int(K::Truncated);
        // Only the 7-byte key follows, less than the 8 bytes one entry needs, so the count check
        // refuses the file first.
        QTest::newRow("entry without room for its texts")
            << names + le32(1) + str("Key") << int(K::CountTooLarge);
        QTest::newRow("text of 1000 bytes")
            << names + le32(1) + str("Key") + str(QByteArray(1000, 'x')) << int(K::StringTooLong);
        // 0x80000000 read as signed is the most negative 32-bit length.
        QTest::newRow("negative text length")
            << names + le32(1) + str("Key") + le32(std::int32_t(0x80000000u)) << int(K::NegativeLength);
    }
    // A refusal must carry the expected kind and a non-empty description, and leave neither names
    // nor entries behind.
    void parser_refusesMalformedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        TLanguageFile file;
        const TLanguageFileError error = parseExact(bytes, file);
        QCOMPARE(int(error.kind), kind);
        QVERIFY(!error.describe().empty());
        QVERIFY(file.Names.empty());
        QVERIFY(file.Entries.empty());
    }

    // A TLanguageFileError tests true when parsing failed, so !parseExact means success. Every
    // prefix of the valid two-entry file, from 0 bytes up to one byte short of the whole, must be
    // refused; which kind is not checked.
    void parser_refusesEveryTruncationOfAValidFile() {
        const QByteArray whole =
            lngBytes({"English", "Deutsch"}, {{"Read", {"Read", "Lesen"}}, {"OK", {"OK", "OK"}}});
        TLanguageFile file;
        QVERIFY(!parseExact(whole, file));
        QCOMPARE(file.Entries.size(), std::size_t(2));
        for (qsizetype n = 0; n < whole.size(); ++n) {
            TLanguageFile part;
            QVERIFY2(bool(parseExact(whole.left(n), part)), qPrintable(QStringLiteral("prefix %1").arg(n)));
        }
    }

    void parser_acceptsEdgesOfTheFormat() {
        // Counts of 0 or less mean none; 255-byte strings are allowed.
        TLanguageFile file;
        // A language count of -5 and an entry count of -1 both mean none, yet the raw language
        // count is kept as read.
        QVERIFY(!parseExact(le32(-5) + le32(-1), file));
        QVERIFY(file.Names.empty() && file.Entries.empty());
        QCOMPARE(file.RawLanguageCount, -5);

        const std::string longest(255, 'z');
        // 255 bytes, the longest allowed, used as name, key and text at once.
        QVERIFY(!parseExact(lngBytes({longest}, {{longest, {longest}}}), file));
        QCOMPARE(file.Entries.at(0).Texts.at(0), longest);

        // A chooser keeps one column only.
        const QByteArray two = lngBytes({"A", "B"}, {{"k", {"a", "b"}}});
        // The chooser receives the names and returns the column to keep. Returning 1 keeps only
        // the second language's text, "b".
        QVERIFY(!ParseLanguageFile(reinterpret_cast<const std::uint8_t*>(two.constData()),
                                   std::size_t(two.size()), file,
                                   [](const std::vector<std::string>&) { return 1; }));
        QCOMPARE(file.Entries.at(0).Texts, std::vector<std::string>{"b"});
    }

    // The serializer enforces the same 255-byte limit and names the offending length, 256, in its
    // message.
    void serializer_refusesOverlongStrings() {
        TLanguageFile file;
        file.Names = {"English"};
        file.Entries.push_back({"Key", {std::string(256, 'x')}});
        std::vector<std::uint8_t> bytes;
        std::string error;
        QVERIFY(!SerializeLanguageFile(file, bytes, error));
        QVERIFY(error.find("256") != std::string::npos);
    }

    // --- loading -------------------------------------------------------------------

    void rememberedLanguage_picksItsColumnCaseSensitively_data() {
        // The remembered language must match a name exactly. "deutsch" matches no name, so the
        // first language, column 0, is used. The combo test reuses this data, and comboIndex is
        // the selection it expects.
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("comboIndex");
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "Deutsch" << QString::fromUtf8("Prüfsummenfehler") << 1;
        QTest::newRow("deutsch (lower case)") << "deutsch"
                                              << "English"
                                              << "Checksum error" << 0;
        QTest::newRow("nothing remembered") << QString() << "English"
                                            << "Checksum error" << 0;
    }
    void rememberedLanguage_picksItsColumnCaseSensitively() {
        QFETCH(QString, remembered);
        QFETCH(QString, current);
        QFETCH(QString, text);
        if (!remembered.isEmpty())
            WriteLanguageSetting(remembered);
        TNLanguage language;
        language.LoadLanguage(writeTwoLanguageFile());
        // Loading a good file shows no message.
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(language.LanguageNames(), (QStringList{"English", "Deutsch"}));
        QCOMPARE(language.CurrentLanguage(), current);
        QCOMPARE(language.Lookup(QStringLiteral("ErrorCRC")), text);
    }

    void fillLanguageCombo_listsNamesAndSelectsCurrent_data() {
        rememberedLanguage_picksItsColumnCaseSensitively_data();
    }
    // filling is the guard flag that FillLanguageCombo raises while it changes the combo. The
    // connected lambda counts index changes made while the flag was up: a positive count shows the
    // guard covered them, and a false flag afterwards shows it was lowered again.
    void fillLanguageCombo_listsNamesAndSelectsCurrent() {
        QFETCH(QString, remembered);
        QFETCH(int, comboIndex);
        if (!remembered.isEmpty())
            WriteLanguageSetting(remembered);
        const QString file = writeTwoLanguageFile();
        TNLanguage* translator = CreateTranslator();
        // The names the combo should list come from this load.
        translator->LoadLanguage(file);
        QComboBox combo;
        bool filling = false;
        int changesWhileFilling = 0;
        connect(&combo, &QComboBox::currentIndexChanged, &combo,
                [&] { changesWhileFilling += filling ? 1 : 0; });
        FillLanguageCombo(&combo, filling);
        QVERIFY(!filling);
        QVERIFY(changesWhileFilling > 0); // the guard was up while the combo changed
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(1), QStringLiteral("Deutsch"));
        QCOMPARE(combo.currentIndex(), comboIndex);
    }

    // The name Same appears at columns 0 and 2, and the later column is the one used: its text is
    // "last".
    void lastOfEqualNames_counts() {
        WriteLanguageSetting(QStringLiteral("Same"));
        const QString p = path(QStringLiteral("same.lng"));
        writeFile(p, lngBytes({"Same", "Other", "Same"}, {{"K", {"first", "other", "last"}}}));
        TNLanguage language;
        language.LoadLanguage(p);
        QCOMPARE(language.Lookup(QStringLiteral("K")), QStringLiteral("last"));
    }

    void fileWithoutLanguages_givesEmptyComboAndFallbacks() {
        const QString p = path(QStringLiteral("none.lng"));
        // The file has no names, then one entry, key Read with no texts because there are no
        // languages. It replaces the two-language file loaded before it.
        writeFile(p, le32(0) + le32(1) + str("Read"));
        TNLanguage* translator = CreateTranslator();
        translator->LoadLanguage(writeTwoLanguageFile());
        translator->LoadLanguage(p);
        // A valid file without languages shows no message either.
        QVERIFY(m_prompts->shown.isEmpty());
        QVERIFY(translator->LanguageNames().isEmpty());
        // Without a name there is no column to take the current language from.
        QCOMPARE(translator->CurrentLanguage(), QStringLiteral("English"));
        QCOMPARE(translator->Lookup(QStringLiteral("Read")), QStringLiteral("?Read?"));
        QComboBox combo;
        // The stale item shows that FillLanguageCombo clears the combo before filling it.
        combo.addItem(QStringLiteral("stale"));
        bool filling = false;
        FillLanguageCombo(&combo, filling);
        QCOMPARE(combo.count(), 0);
    }

    // The file has ErrorCRC before errorcrc. Lookups in any case return the first entry's text and
    // never "second entry".
    void lookup_ignoresCaseAndFirstEntryWins() {
        TNLanguage language;
        language.LoadLanguage(writeTwoLanguageFile());
        QCOMPARE(language.Lookup(QStringLiteral("errorcrc")), QStringLiteral("Checksum error"));
        QCOMPARE(language.Lookup(QStringLiteral("ERRORCRC")), QStringLiteral("Checksum error"));
        QVERIFY(language.HasText(QStringLiteral("eRRorCrc")));
    }

    // A missing key yields ?Key? and stores it as a text, counted once. The second, lower-case
    // lookup hits the stored fallback and keeps the first spelling. A fallback is not a real text,
    // so HasText stays false.
    void lookup_missingKeyGivesStoredFallback() {
        TNLanguage language;
        language.LoadLanguage(writeTwoLanguageFile());
        const int before = language.TextCount();
        QCOMPARE(language.Lookup(QStringLiteral("NoSuchKey")), QStringLiteral("?NoSuchKey?"));
        QCOMPARE(language.Lookup(QStringLiteral("nosuchkey")), QStringLiteral("?NoSuchKey?"));
        QCOMPARE(language.TextCount(), before + 1);
        QVERIFY(!language.HasText(QStringLiteral("NoSuchKey")));
        // The next load forgets it.
        language.LoadLanguage(writeTwoLanguageFile());
        QCOMPARE(language.TextCount(), before);
    }

    // A missing file leaves the loaded texts, names and current language in place. Its message is
    // in English even though German is selected.
    void missingFile_showsUntranslatedMessageAndKeepsTexts() {
        TNLanguage language;
        WriteLanguageSetting(QStringLiteral("Deutsch"));
        language.LoadLanguage(writeTwoLanguageFile());
        language.LoadLanguage(path(QStringLiteral("absent.lng")));
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("Language file not found")});
        QCOMPARE(language.Lookup(QStringLiteral("Read")), QStringLiteral("Lesen"));
        QCOMPARE(language.LanguageNames().size(), 2);
        QCOMPARE(language.CurrentLanguage(), QStringLiteral("Deutsch"));
    }

    void damagedFile_isRefusedWithOneMessage_data() {
        QTest::addColumn<bool>("loadedBefore");
        QTest::addColumn<QString>("message");
        // With texts loaded, the message comes from LanguageFileDamaged in the current column,
        // which is English here, so "Damaged". With nothing loaded, it is a fixed English
        // sentence.
        QTest::newRow("texts loaded: translated") << true << "Damaged";
        QTest::newRow("nothing loaded: plain") << false << "The language file is damaged or cannot be read.";
    }
    void notASmallRegularFile_isRefusedAtOnceAndKeepsTexts_data() {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : UnsafeFileKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    // German is selected first, so the single message starts with the German damaged text
    // "Defekt". The refused file changes neither texts nor names.
    void notASmallRegularFile_isRefusedAtOnceAndKeepsTexts() {
        QFETCH(QString, kind);
        TNLanguage language;
        WriteLanguageSetting(QStringLiteral("Deutsch"));
        language.LoadLanguage(writeTwoLanguageFile());
        const QString p = MakeUnsafeFile(kind, *m_dir, QStringLiteral("NLanguage.lng"), qint64(kMaxLanguageFileSize));
        QVERIFY(!p.isEmpty());
        language.LoadLanguage(p);
        QCOMPARE(m_prompts->shown.size(), 1);
        QVERIFY2(m_prompts->shown[0].text.startsWith(QStringLiteral("Defekt")), qPrintable(m_prompts->shown[0].text));
        QCOMPARE(language.Lookup(QStringLiteral("Read")), QStringLiteral("Lesen"));
        QCOMPARE(language.LanguageNames().size(), 2);
    }

    // The file holds one name, Broken, and 3 entries: Read with text X, then OK with a text
    // claiming 200 bytes where only 3 follow. Nothing of it is used. Broken is never listed, and
    // Read keeps the earlier English text or, with nothing loaded before, falls back to ?Read?.
    void damagedFile_isRefusedWithOneMessage() {
        QFETCH(bool, loadedBefore);
        QFETCH(QString, message);
        TNLanguage language;
        if (loadedBefore)
            language.LoadLanguage(writeTwoLanguageFile());
        const QString p = path(QStringLiteral("bad.lng"));
        // Valid names, then a text that claims more bytes than the file has.
        writeFile(p,
                  le32(1) + str("Broken") + le32(3) + str("Read") + str("X") + str("OK") + le32(200) + "abc");
        language.LoadLanguage(p);
        QCOMPARE(m_prompts->shown.size(), 1);
        QVERIFY2(m_prompts->shown[0].text.startsWith(message), qPrintable(m_prompts->shown[0].text));
        QVERIFY(!language.LanguageNames().contains(QStringLiteral("Broken")));
        if (loadedBefore)
            QCOMPARE(language.Lookup(QStringLiteral("Read")), QStringLiteral("Read"));
        else
            QCOMPARE(language.Lookup(QStringLiteral("Read")), QStringLiteral("?Read?"));
    }

    // Reading when nothing is stored returns an empty string and does not create the settings key.
    // Writing then stores the name under the value Language.
    void languageSetting_readingDoesNotCreateTheKey() {
        QCOMPARE(ReadLanguageSetting(), QString());
        QVERIFY(!SettingsStore::keyExists(QStringLiteral("Software\\Amassor")));
        WriteLanguageSetting(QStringLiteral("Deutsch"));
        QCOMPARE(ReadLanguageSetting(), QStringLiteral("Deutsch"));
        QCOMPARE(SettingsStore::readString(QStringLiteral("Software\\Amassor"), QStringLiteral("Language"))
                     .value_or(""),
                 QStringLiteral("Deutsch"));
    }

    // --- translating windows ----------------------------------------------------

    void translateForm_setsCaptionsByControlKind_data() {
        // object names either a control or a pseudo-name (tree:N, header:N, unnamed) that
        // captionOf resolves. A translated caption reads "T:" plus the key, which is the object
        // name without its kind suffix; "design" means the caption was left as built.
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("window caption") << "MainFormFrm"
                                        << "T:MainForm";
        QTest::newRow("button") << "ReadBtn"
                                << "T:Read";
        QTest::newRow("label") << "ConnectedLab"
                               << "T:Connected";
        // Keys may be short: p1Lab looks up p1.
        QTest::newRow("label with short key") << "p1Lab"
                                              << "T:p1";
        // The NoLang prefix keeps '+', although the prefixed file does hold a NoLang text.
        QTest::newRow("NoLang label keeps design caption") << "NoLangLb1"
                                                           << "+";
        // The name ends in Label, not Lab. The file has a NewEventBlink text, yet the caption
        // stays.
        QTest::newRow("blinking label untouched") << "NewEventBlinkLabel"
                                                  << "design";
        // p2Lab sits on the NoLangFwStepsPnl panel: leaving the panel alone does not skip the
        // labels inside it.
        QTest::newRow("label on skipped panel") << "p2Lab"
                                                << "T:p2";
        QTest::newRow("panel untouched") << "NoLangFwStepsPnl"
                                         << "design";
        // Group boxes are translated through their title. The NoLang and NoText boxes, both inside
        // this translated group, keep theirs.
        QTest::newRow("group box") << "siaIpSettingsGrp"
                                   << "T:siaIpSettings";
        QTest::newRow("NoLang group box") << "NoLangGroupBox1"
                                          << "design";
        QTest::newRow("NoText group box") << "NoTextGrp"
                                          << "design";
        QTest::newRow("check box") << "ReadAfterConnectChk"
                                   << "T:ReadAfterConnect";
        QTest::newRow("radio button") << "DirectRdb"
                                      << "T:Direct";
        QTest::newRow("speed button") << "ApplySbt"
                                      << "T:Apply";
        // MainTbs is a page inside a QStackedWidget, translated through its window title.
        QTest::newRow("page of the page stack") << "MainTbs"
                                                << "T:Main";
        QTest::newRow("top-level menu") << "FileMenuMmi"
                                        << "T:FileMenu";
        QTest::newRow("menu item") << "ExitMenuMmi"
                                   << "T:ExitMenu";
        // The separator action stays without text, although the file has a NoName text.
        QTest::newRow("menu separator") << "NoNameMmi"
                                        << "";
        // Line edits are not translated, although AccountName has a text.
        QTest::newRow("edit untouched") << "AccountNameEdt"
                                        << "design";
        // Tree nodes take their key from Qt::UserRole data, not from an object name: MainTvi and
        // its child SettingsTvi. The second top-level node has no key and keeps its text.
        QTest::newRow("tree node") << "tree:0"
                                   << "T:MainTvi";
        QTest::newRow("child tree node") << "tree:1"
                                         << "T:SettingsTvi";
        QTest::newRow("node without key") << "tree:2"
                                          << "design";
        // The first header item holds EventNxc in UserRole and is translated as Event, so the
        // suffix is dropped here too. The second header item has no data.
        QTest::newRow("grid header") << "header:0"
                                     << "T:Event";
        QTest::newRow("grid header without name") << "header:1"
                                                  << "design";
        // Objects without a name, objects whose name starts with qt_, and Qt's own line-edit clear
        // action are all left as they are; the clear action's text stays empty.
        QTest::newRow("unnamed label") << "unnamed"
                                       << "design";
        QTest::newRow("Qt-internal label") << "qt_label"
                                           << "design";
        QTest::newRow("line edit's own clear action") << "_q_qlineeditclearaction"
                                                      << "";
    }
    // Each row builds a fresh window, translates it once with the "T:" file and reads one caption.
    void translateForm_setsCaptionsByControlKind() {
        QFETCH(QString, object);
        QFETCH(QString, expected);
        auto form = buildWindow();
        TNLanguage language;
        loadPrefixed(language);
        language.TranslateForm(form.get());
        QCOMPARE(captionOf(form.get(), object), expected);
    }

    void translatableKeys_listsExactlyWhatTheTranslatorLooksUp() {
        auto form = buildWindow();
        const QStringList before = captionsOf(form.get());
        const QStringList keys = TranslatableKeys(form.get());
        QCOMPARE(captionsOf(form.get()), before); // listing changes nothing
        // The expected order matches the order in which buildWindow creates the controls: window
        // caption, menus, controls, tree nodes, then the header.
        QCOMPARE(keys, (QStringList{"MainForm", "FileMenu", "ExitMenu", "Read", "Connected", "p1", "p2",
                                    "siaIpSettings", "ReadAfterConnect", "Direct", "Apply", "Main", "MainTvi",
                                    "SettingsTvi", "Event"}));
        // Every key listed is looked up by a translation, and no other.
        TNLanguage language;
        loadPrefixed(language);
        // A missing key would add a stored fallback and raise TextCount.
        const int before2 = language.TextCount();
        language.TranslateForm(form.get());
        QCOMPARE(language.TextCount(), before2); // all of them had texts: no fallback was added
    }

    // A second registration, here under the same name in another case, does not translate again,
    // so a caption changed in between survives. After UnregisterForm, the next RegisterForm
    // translates anew.
    void registerForm_translatesOncePerRegistration() {
        auto form = buildWindow();
        TNLanguage language;
        loadPrefixed(language);
        language.RegisterForm(form.get());
        auto* read = form->findChild<QPushButton*>(QStringLiteral("ReadBtn"));
        QCOMPARE(read->text(), QStringLiteral("T:Read"));
        read->setText(QStringLiteral("changed"));
        form->setObjectName(QStringLiteral("mainformFRM")); // names compare without case
        language.RegisterForm(form.get());
        QCOMPARE(read->text(), QStringLiteral("changed"));
        language.UnregisterForm(form.get());
        QVERIFY(!language.IsRegistered(form.get()));
        language.RegisterForm(form.get());
        QCOMPARE(read->text(), QStringLiteral("T:Read"));
    }

    // The first window is destroyed while still registered. A new window with the same object name
    // must still be translated when it registers.
    void registerForm_newWindowOfSameNameIsTranslated() {
        TNLanguage language;
        loadPrefixed(language);
        auto first = buildWindow();
        language.RegisterForm(first.get());
        first.reset(); // destroyed without unregistering
        auto second = buildWindow();
        language.RegisterForm(second.get());
        QCOMPARE(second->findChild<QPushButton*>(QStringLiteral("ReadBtn"))->text(),
                 QStringLiteral("T:Read"));
    }

    // ChangeLanguage to another name stores it as the setting, reloads the file in that language
    // and retranslates the registered window. The free Lookup function then answers in German too.
    void changeLanguage_reloadsAndRetranslatesTheWindow() {
        const QString file = writeTwoLanguageFile();
        TNLanguage* translator = CreateTranslator();
        translator->LoadLanguage(file);
        QCOMPARE(translator->CurrentLanguage(), QStringLiteral("English"));
        auto form = buildWindow();
        translator->RegisterForm(form.get());
        QCOMPARE(form->windowTitle(), QStringLiteral("Configurator"));

        QVERIFY(ChangeLanguage(QStringLiteral("Deutsch"), form.get(), file));
        QCOMPARE(ReadLanguageSetting(), QStringLiteral("Deutsch"));
        QCOMPARE(translator->CurrentLanguage(), QStringLiteral("Deutsch"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Konfigurator"));
        QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("ReadBtn"))->text(), QStringLiteral("Lesen"));
        QCOMPARE(Lookup(QStringLiteral("ErrorCRC")), QString::fromUtf8("Prüfsummenfehler"));
        QVERIFY(m_prompts->shown.isEmpty());
        translator->UnregisterForm(form.get());
    }

    // Asking for the language already in use must return false, keep the design title and the text
    // count, and write no language setting.
    void changeLanguage_toTheCurrentOneDoesNothing() {
        TNLanguage* translator = CreateTranslator();
        translator->LoadLanguage(writeTwoLanguageFile());
        const QString current = translator->CurrentLanguage();
        const int texts = translator->TextCount();
        auto form = buildWindow();
        // A reload would report the missing file; a new translation would retitle the window.
        QVERIFY(!ChangeLanguage(current, form.get(), path(QStringLiteral("absent.lng"))));
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(form->windowTitle(), QStringLiteral("design"));
        QCOMPARE(translator->TextCount(), texts);
        QVERIFY(!SettingsStore::keyExists(QStringLiteral("Software\\Amassor")));
        // Another language does reload: the same call with it shows the message.
        QVERIFY(ChangeLanguage(QStringLiteral("Deutsch"), form.get(), path(QStringLiteral("absent.lng"))));
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("Language file not found")});
        translator->UnregisterForm(form.get());
    }

    // --- the tool and the shipped file --------------------------------------------

    void tool_roundTripIsByteIdentical_data() {
        // The hand-made source exercises the escapes \t, \n, \r, \\, \& and \xNN, raw UTF-8 bytes,
        // and blanks at the ends of cells. "no languages" has a header with a key column only.
        QTest::addColumn<QByteArray>("source");
        QFile shipped(QStringLiteral(NCONFIG_LANGUAGE_SOURCE));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QTest::newRow("shipped source") << shipped.readAll();
        QTest::newRow("escapes and special bytes")
            << QByteArray("Key\tOne\tTwo\\tTabbed\n"
                          "Multi\tline one\\nline two\\r\\n\tback\\\\slash\n"
                          "\\&\tempty key\t\n"
                          "Raw\t\\x01\\x81\\x7f\\xff\t\xe2\x82\xac uro \xc3\xa4\n"
                          "Spaces\t  lead and trail  \t \n");
        QTest::newRow("no languages") << QByteArray("Key\nOnlyKey\n\\&\n");
    }
    // Builds, dumps the result, then builds the dump again. The two binaries must be identical and
    // not empty, so a dump keeps everything a build reads.
    void tool_roundTripIsByteIdentical() {
        QFETCH(QByteArray, source);
        writeFile(path(QStringLiteral("a.tsv")), source);
        const TToolRun built = runCli({"lang", "build", path("a.tsv"), path("a.lng")});
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        const TToolRun dumped = runCli({"lang", "dump", path("a.lng")});
        QVERIFY2(dumped.exitCode == 0, qPrintable(dumped.err));
        writeFile(path(QStringLiteral("b.tsv")), dumped.outBytes);
        const TToolRun rebuilt = runCli({"lang", "build", path("b.tsv"), path("b.lng")});
        QVERIFY2(rebuilt.exitCode == 0, qPrintable(rebuilt.err));
        QCOMPARE(readFile(path("b.lng")), readFile(path("a.lng")));
        QVERIFY(!readFile(path("a.lng")).isEmpty());
    }

    // build says what it wrote, with the size, unless --quiet.
    void tool_buildSaysWhatItWrote() {
        writeFile(path(QStringLiteral("s.tsv")), "Key\tEnglish\nRead\tRead\n");
        const TToolRun built = runCli({"lang", "build", path("s.tsv"), path("s.lng")});
        QCOMPARE(built.exitCode, 0);
        QVERIFY(built.out.isEmpty());
        // The size is taken from the file actually written, so the report must give its real byte
        // count.
        const QString size = QString::number(QFileInfo(path("s.lng")).size());
        QVERIFY2(built.err.contains(path("s.lng")) && built.err.contains(size), qPrintable(built.err));
        QVERIFY2(!built.err.contains(QLatin1Char('?')), qPrintable(built.err));
        const TToolRun quiet = runCli({"lang", "build", path("s.tsv"), path("s.lng"), "--quiet"});
        QCOMPARE(quiet.exitCode, 0);
        QVERIFY2(quiet.err.isEmpty(), qPrintable(quiet.err));
    }

    void tool_checkListsEachProblem_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("problem");
        // check exits 1 and lists each problem on stdout. A short row is reported like an empty
        // cell.
        QTest::newRow("missing text")
            << QByteArray("Key\tEnglish\tDeutsch\nRead\tRead\t\n") << "no text in Deutsch";
        QTest::newRow("missing cell")
            << QByteArray("Key\tEnglish\tDeutsch\nRead\tRead\n") << "no text in Deutsch";
        QTest::newRow("twice, other case") << QByteArray("Key\tEnglish\nRead\tRead\nREAD\tAgain\n")
                                           << "line 3: key \"READ\" is present twice";
        QTest::newRow("too long") << QByteArray("Key\tEnglish\nLong\t") + QByteArray(256, 'a') + "\n"
                                  << "text of \"Long\" in English is 256 bytes";
        QTest::newRow("bad escape") << QByteArray("Key\tEnglish\nK\ta\\qb\n") << "unknown escape \\q";
        // A character with no byte in the single-byte code page cannot be stored.
        QTest::newRow("character outside the code page")
            << QByteArray("Key\tEnglish\nK\t\xe4\xb8\xad\n") << "has no byte in the code page";
        // One text too many: two cells after the key under a header with one language.
        QTest::newRow("too many cells") << QByteArray("Key\tEnglish\nK\ta\tb\n") << "2 texts for 1 languages";
    }
    void tool_checkListsEachProblem() {
        QFETCH(QByteArray, source);
        QFETCH(QString, problem);
        writeFile(path(QStringLiteral("c.tsv")), source);
        const TToolRun result = runCli({"lang", "check", path("c.tsv")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(problem), qPrintable(result.out));
    }

    // A 300-byte text makes build exit 1, and no output file may appear.
    void tool_buildRefusesBadSourceWithoutWritingAFile() {
        writeFile(path(QStringLiteral("bad.tsv")), "Key\tEnglish\nLong\t" + QByteArray(300, 'a') + "\n");
        const TToolRun result = runCli({"lang", "build", path("bad.tsv"), path("bad.lng")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(!QFileInfo::exists(path("bad.lng")));
    }

    void tool_buildReplacesOnlyARegularFile() {
#ifndef Q_OS_UNIX
        QSKIP("needs FIFOs");
#else
        // The built file is renamed into place: a FIFO (or, as root, a device
        // such as /dev/null) standing there would be destroyed.
        const QString out = MakeUnsafeFile(QStringLiteral("fifo"), *m_dir, QStringLiteral("out.lng"), 0);
        QVERIFY(!out.isEmpty());
        const TToolRun result =
            runCli({"lang", "build", QStringLiteral(NCONFIG_LANGUAGE_SOURCE), out});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(QStringLiteral("not a regular file")), qPrintable(result.err));
        // stat confirms that the FIFO itself still exists after the refusal.
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(out).constData(), &st) == 0);
        QVERIFY2(S_ISFIFO(st.st_mode), "the FIFO is still there");
#endif
    }

    // Wrong usage exits 2; refused files exit 1 instead.
    void tool_usageErrorsExitWithTwo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no subcommand") << QStringList{"lang"};
        QTest::newRow("unknown subcommand") << QStringList{"lang", "frobnicate"};
        QTest::newRow("build without output") << QStringList{"lang", "build", "x.tsv"};
        QTest::newRow("dump with two files") << QStringList{"lang", "dump", "a", "b"};
        QTest::newRow("check without file") << QStringList{"lang", "check"};
    }
    void tool_usageErrorsExitWithTwo() {
        QFETCH(QStringList, args);
        QCOMPARE(runCli(args).exitCode, 2);
    }

    void tool_refusesWhatIsNotASmallRegularFile_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        // Every subcommand meets every unsafe kind. Huge files are refused as too large, and every
        // other kind as not a regular file.
        for (const char* command : {"dump", "check", "build"})
            for (const QString& kind : UnsafeFileKinds())
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(command), kind)))
                    << command << kind
                    << (kind == "huge" ? "too large for a language file" : "not a regular file, not read");
    }
    void tool_refusesWhatIsNotASmallRegularFile() {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, says);
        // dump reads a binary file, while check and build read a source; build also gets an output
        // path, which must never be created.
        const QString name = command == "dump" ? QStringLiteral("in.lng") : QStringLiteral("in.tsv");
        const QString p = MakeUnsafeFile(kind, *m_dir, name, qint64(kMaxLanguageFileSize));
        QVERIFY(!p.isEmpty());
        QStringList args{QStringLiteral("lang"), command, p};
        if (command == "build")
            args << path(QStringLiteral("out.lng"));
        QElapsedTimer clock;
        clock.start();
        const TToolRun result = runCli(args);
        QVERIFY2(clock.elapsed() < 10000, "a refusal comes at once"); // generous: a loaded machine
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(says), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out.lng"))));
    }

    void tool_dumpRefusesDamagedFile() {
        // One name whose length claims 300 bytes: over the 255 limit and past the end of the
        // 8-byte file. dump exits 1 with nothing on stdout, and check reports the file as damaged.
        writeFile(path(QStringLiteral("d.lng")), le32(1) + le32(300));
        const TToolRun result = runCli({"lang", "dump", path("d.lng")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.out.isEmpty());
        const TToolRun checked = runCli({"lang", "check", path("d.lng")});
        QCOMPARE(checked.exitCode, 1);
        QVERIFY(checked.out.contains(QStringLiteral("damaged")));
    }

    // Both the source and the built .lng beside the tests must pass check.
    void shippedSource_passesCheck() {
        const TToolRun source = runCli({"lang", "check", QStringLiteral(NCONFIG_LANGUAGE_SOURCE)});
        QVERIFY2(source.exitCode == 0, qPrintable(source.out));
        const TToolRun built = runCli({"lang", "check", shippedLng()});
        QVERIFY2(built.exitCode == 0, qPrintable(built.out));
    }

    // AccessCodeEdt ("012") is the user code and AccessCode2Edt ("028") the installer
    // code that gives full access: their captions must not swap the roles.
    void shippedTexts_nameTheTwoCodeFieldsByTheirRole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("installer");
        QTest::newRow("English") << "English"
                                 << "User"
                                 << "Installer";
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "Benutzer"
                                 << "Errichter";
    }
    void shippedTexts_nameTheTwoCodeFieldsByTheirRole() {
        QFETCH(QString, language);
        QFETCH(QString, user);
        QFETCH(QString, installer);
        // The setting selects the language before the shipped file is loaded, and each code
        // caption must begin with its role word.
        WriteLanguageSetting(language);
        TNLanguage translator;
        translator.LoadLanguage(shippedLng());
        QCOMPARE(translator.CurrentLanguage(), language);
        QVERIFY2(translator.Lookup(QStringLiteral("AccessCode1")).startsWith(user),
                 qPrintable(translator.Lookup(QStringLiteral("AccessCode1"))));
        QVERIFY2(translator.Lookup(QStringLiteral("AccessCode2")).startsWith(installer),
                 qPrintable(translator.Lookup(QStringLiteral("AccessCode2"))));
    }

    // Collects every key the program and the tools look up, then requires a non-empty text for
    // each key in every language of the shipped file. call captures the first string literal after
    // Lookup, ToolText or MessageText, allowing one wrapping call such as QStringLiteral( and a u
    // prefix. error captures the key given to an exception type named in the form E...Error.
    void everyKeyLookedUpInCode_hasTextInEveryShippedLanguage() {
        // Literal forms: Lookup("X"), Lookup(QStringLiteral("X")), Lookup(QString("X")),
        // Lookup(u"X"_s), Lookup(QLatin1String("X")), Lookup(QString::fromLatin1("X"))...;
        // the command-line tool's ToolText and MessageText look up the same way.
        static const QRegularExpression call(
            QStringLiteral("\\b(?:Lookup|ToolText|MessageText)\\s*\\(\\s*(?:[A-Za-z_][A-Za-z0-9_:]*\\s*\\(\\s*)?u?"
                           "\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        // Errors whose message is a key the window shows through Lookup: EPacketError("X"),
        // EFirmwareError("X").
        static const QRegularExpression error(
            QStringLiteral("\\bE[A-Z][A-Za-z]*Error\\s*\\(\\s*\"([A-Za-z0-9_&/]+)\""));
        // The tools speak the language file too: their sources count as well.
        QSet<QString> keys;
        for (const char* folder : {NCONFIG_SOURCE_DIR, NCONFIG_TOOLS_DIR}) {
            // Searches all .cpp and .h files in both folders and their subfolders.
            QDirIterator it(QString::fromUtf8(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString text = QString::fromUtf8(readFile(file));
                for (const auto* pattern : {&call, &error})
                    for (auto m = pattern->globalMatch(text); m.hasNext();)
                        keys.insert(m.next().captured(1));
            }
        }
        // Known keys from each folder guard against a scan that finds nothing, for example from a
        // wrong folder path, which would let the test pass on an empty set.
        QVERIFY2(keys.contains(QStringLiteral("RemoteWaitExpired")) && keys.contains(QStringLiteral("DiffChanged")),
                 "the scan of the tools found nothing");
        QVERIFY2(keys.contains(QStringLiteral("LanguageFileDamaged")),
                 "the scan found none of the known look-ups");

        TLanguageFile file;
        const QByteArray bytes = readFile(shippedLng());
        // The shipped file must parse, and at least two languages are expected.
        QVERIFY2(!parseExact(bytes, file), "NLanguage.lng beside the tests is missing or damaged");
        QVERIFY(file.Names.size() >= 2);
        // Keyed by case-folded key and keeping the first entry, matching the lookup rule that case
        // is ignored and the first entry wins.
        QHash<QString, const TLanguageEntry*> byKey;
        for (const auto& entry : file.Entries) {
            // Keys are bytes in the file's code page. TextCodec converts them before folding, so
            // they compare with keys read from UTF-8 sources.
            const QString folded = TextCodec::toQString(entry.Key).toCaseFolded();
            if (!byKey.contains(folded))
                byKey.insert(folded, &entry);
        }
        QStringList missing;
        for (const QString& key : std::as_const(keys)) {
            const TLanguageEntry* entry = byKey.value(key.toCaseFolded());
            // A key counts as missing once for each language whose text is empty, or for every
            // language when no entry has it. The list is sorted so the failure message is stable.
            for (std::size_t i = 0; i < file.Names.size(); ++i)
                if (!entry || entry->Texts[i].empty())
                    missing << QStringLiteral("%1 (%2)").arg(key, TextCodec::toQString(file.Names[i]));
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("keys without text: ") + missing.join(QStringLiteral(", "))));
    }

private:
    // Loads a file whose texts are "T:" + key for every key the test window uses.
    void loadPrefixed(TNLanguage& language) {
        Entries entries;
        // The list also holds keys for controls that must stay untouched (NoLang, NoText,
        // NewEventBlink, AccountName, NoName, NoLangFwSteps). An unchanged caption therefore shows
        // a deliberate skip, not a missing text.
        for (const char* key :
             {"MainForm",         "Read",        "Connected",    "p1",     "p2",       "siaIpSettings",
              "ReadAfterConnect", "Direct",      "Apply",        "Main",   "FileMenu", "ExitMenu",
              "MainTvi",          "SettingsTvi", "Event",        "NoLang", "NoText",   "NewEventBlink",
              "AccountName",      "NoName",      "NoLangFwSteps"})
            entries.push_back({key, {std::string("T:") + key}});
        const QString p = path(QStringLiteral("prefixed.lng"));
        writeFile(p, lngBytes({"Test"}, entries));
        language.LoadLanguage(p);
    }

    // Builds one control of each kind the translate table covers, all captioned design unless a
    // row needs another text. make sets the object name and, through a C++20 requires check, sets
    // the text only on types that have setText. It returns the widget with its own type so calls
    // can chain.
    static std::unique_ptr<QMainWindow> buildWindow() {
        auto form = std::make_unique<QMainWindow>();
        form->setObjectName(QStringLiteral("MainFormFrm"));
        form->setWindowTitle(QStringLiteral("design"));
        // The menu bar holds one menu with a separator and one action: a top-level menu, a menu
        // item and a separator to translate.
        auto* menuBar = new QMenuBar(form.get());
        form->setMenuBar(menuBar);
        auto* fileMenu = menuBar->addMenu(QStringLiteral("design"));
        fileMenu->setObjectName(QStringLiteral("FileMenuMmi"));
        QAction* separator = fileMenu->addSeparator();
        separator->setObjectName(QStringLiteral("NoNameMmi"));
        auto* exit = new QAction(QStringLiteral("design"), fileMenu);
        exit->setObjectName(QStringLiteral("ExitMenuMmi"));
        fileMenu->addAction(exit);

        auto* central = new QWidget(form.get());
        form->setCentralWidget(central);
        const auto make = [](auto* widget, const char* name, const char* text = "design") {
            widget->setObjectName(QString::fromLatin1(name));
            if constexpr (requires { widget->setText(QString()); })
                widget->setText(QString::fromLatin1(text));
            return widget;
        };
        make(new QPushButton(central), "ReadBtn");
        make(new QLabel(central), "ConnectedLab");
        make(new QLabel(central), "p1Lab", "1.");
        make(new QLabel(central), "NoLangLb1", "+");
        make(new QLabel(central), "NewEventBlinkLabel");
        auto* panel = make(new QFrame(central), "NoLangFwStepsPnl");
        // QFrame has no text, so its window title is set to give captionOf's last fallback
        // something to read.
        panel->setWindowTitle(QStringLiteral("design"));
        make(new QLabel(panel), "p2Lab", "2.");
        auto* group = make(new QGroupBox(QStringLiteral("design"), central), "siaIpSettingsGrp");
        make(new QGroupBox(QStringLiteral("design"), group), "NoLangGroupBox1");
        make(new QGroupBox(QStringLiteral("design"), group), "NoTextGrp");
        make(new QCheckBox(central), "ReadAfterConnectChk");
        make(new QRadioButton(central), "DirectRdb");
        make(new QToolButton(central), "ApplySbt");
        // setClearButtonEnabled adds Qt's own clear action as a child, which the last translate
        // row expects to stay untouched.
        make(new QLineEdit(central), "AccountNameEdt")->setClearButtonEnabled(true);
        auto* stack = make(new QStackedWidget(central), "MainPageControl");
        auto* page = make(new QWidget(stack), "MainTbs");
        page->setWindowTitle(QStringLiteral("design"));
        stack->addWidget(page);
        auto* tree = make(new QTreeWidget(central), "MainTreeView");
        auto* main = new QTreeWidgetItem(tree, {QStringLiteral("design")});
        // Tree and header items carry their key in Qt::UserRole. The third tree node and the
        // second header item get none.
        main->setData(0, Qt::UserRole, QStringLiteral("MainTvi"));
        auto* settings = new QTreeWidgetItem(main, {QStringLiteral("design")});
        settings->setData(0, Qt::UserRole, QStringLiteral("SettingsTvi"));
        new QTreeWidgetItem(tree, {QStringLiteral("design")});
        auto* grid = make(new QTableWidget(0, 2, central), "SpecialEventCodesGrd");
        auto* event = new QTableWidgetItem(QStringLiteral("design"));
        event->setData(Qt::UserRole, QStringLiteral("EventNxc"));
        grid->setHorizontalHeaderItem(0, event);
        grid->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("design")));
        new QLabel(QStringLiteral("design"), central); // unnamed
        make(new QLabel(central), "qt_label");
        return form;
    }

    // Resolves a name from the translate table to its caption. tree:0 is the first top-level node,
    // tree:1 its child, and any other number the second top-level node; header:N is the Nth
    // horizontal header, and unnamed is the first label without an object name. Other objects are
    // found by name and read by type, with labels, buttons, group boxes, menus, actions and line
    // edits checked before the window-title fallback. An object that is not found yields <no
    // name>.
    static QString captionOf(QMainWindow* form, const QString& object) {
        if (object == QLatin1String("MainFormFrm"))
            return form->windowTitle();
        if (object.startsWith(QLatin1String("tree:"))) {
            auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("MainTreeView"));
            const int n = object.mid(5).toInt();
            QTreeWidgetItem* item = n == 0   ? tree->topLevelItem(0)
                                    : n == 1 ? tree->topLevelItem(0)->child(0)
                                             : tree->topLevelItem(1);
            return item->text(0);
        }
        if (object.startsWith(QLatin1String("header:")))
            return form->findChild<QTableWidget*>()->horizontalHeaderItem(object.mid(7).toInt())->text();
        if (object == QLatin1String("unnamed")) {
            for (auto* label : form->findChildren<QLabel*>())
                if (label->objectName().isEmpty())
                    return label->text();
        }
        QObject* o = form->findChild<QObject*>(object);
        if (!o)
            return QStringLiteral("<no %1>").arg(object);
        if (auto* l = qobject_cast<QLabel*>(o))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(o))
            return g->title();
        if (auto* m = qobject_cast<QMenu*>(o))
            return m->title();
        if (auto* a = qobject_cast<QAction*>(o))
            return a->text();
        if (auto* e = qobject_cast<QLineEdit*>(o))
            return e->text();
        return qobject_cast<QWidget*>(o)->windowTitle();
    }

    // A spread of captions across kinds, taken before and after TranslatableKeys to show that
    // listing alters none of them.
    static QStringList captionsOf(QMainWindow* form) {
        QStringList out;
        for (const char* name : {"MainFormFrm", "ReadBtn", "ConnectedLab", "p2Lab", "MainTbs", "tree:0",
                                 "header:0", "FileMenuMmi", "ExitMenuMmi"})
            out << captionOf(form, QString::fromLatin1(name));
        return out;
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
