// The access code dialog, the wait window, the About window and the event code
// dialog.

#include "AboutPictures.h"
#include "AccessCodeForm.h"
#include "EventCodeForm.h"
#include "LanguageFile.h"
#include "N_About.h"
#include "N_Language.h"
#include "N_WaitForm.h"
#include "ScriptedPrompts.h"
#include "TempSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Bare name of the language file that initTestCase requires beside the test executable;
// loadShipped hands this name to the translator whenever a test needs a shipped language back.
const QString kShippedFile = QStringLiteral("NLanguage.lng");

// A main window stand-in: the busy area and the link state the wait window follows.
class FakeMainWindow : public QWidget, public IWaitHost {
public:
    // Three children carry the object names of the parts the wait window must disable, and
    // BusyArea reports exactly those; a fourth, named StatusBar, stays outside that list so tests
    // can check that the wait window leaves everything else enabled.
    FakeMainWindow() {
        setObjectName(QStringLiteral("MainFormFrm"));
        resize(847, 591);
        for (const char* name : {"ButtonsPnl", "MainTreeView", "MainPageControl"}) {
            auto* part = new QWidget(this);
            part->setObjectName(QLatin1String(name));
            busy.append(part);
        }
        other = new QWidget(this);
        other->setObjectName(QStringLiteral("StatusBar"));
    }
    // Returning this makes the wait window a child of the fake window: the first wait test checks
    // parentWidget against it, and waitWindow_goesWithTheMainWindow relies on destroying this
    // widget destroying the wait window.
    QWidget* WaitParent() override { return this; }
    QList<QWidget*> BusyArea() override { return busy; }
    // Tests set idle to false while an exchange is meant to be running and to true once it is
    // over; the wait window's timer tick reads it through this call.
    bool LinkIdle() override { return idle; }

    // True only when every busy part is enabled, and true for an empty list; a separate
    // busyAreaDisabled is needed because a mix of enabled and disabled parts makes both checks
    // false.
    bool busyAreaEnabled() const {
        bool all = true;
        for (QWidget* part : busy)
            all = all && part->isEnabled();
        return all;
    }
    // True only when no busy part is enabled, so one part re-enabled behind the window's back is
    // caught.
    bool busyAreaDisabled() const {
        for (QWidget* part : busy)
            if (part->isEnabled())
                return false;
        return true;
    }

    // Starts idle: nothing has been sent.
    bool idle = true;
    QList<QWidget*> busy;
    QWidget* other = nullptr;
};

// Waits for the next tick of the wait window's timer. The window's own handler
// runs before the spy sees the tick, so after a true return the tick's outcome
// is visible.
bool waitForTick(TNWaitFrm* form) {
    // Looks up the wait window's timer by object name; without it the helper returns false, so the
    // caller's QVERIFY fails instead of dereferencing null.
    auto* timer = form->findChild<QTimer*>(QStringLiteral("CheckStateTmr"));
    if (!timer)
        return false;
    // The spy is attached before waiting so a tick that comes during the wait is counted; spy.wait
    // gives up after 2000 ms and then returns false.
    QSignalSpy spy(timer, &QTimer::timeout);
    return spy.wait(2000);
}

} // namespace

// Each test gets a fresh ScriptedPrompts, which registers itself through SetPrompts, so every
// dialog the code under test runs through exec executes the test's script instead of blocking;
// settings live in a temporary folder for the whole run.
class DialogsTest : public QObject {
    Q_OBJECT

private:
    // Constructed before initTestCase runs, so every WriteLanguageSetting of this test goes into
    // the temporary folder.
    TempSettings m_settings;
    QTemporaryDir m_dir;
    // Held by pointer so init and cleanup can create and destroy it; its destructor unregisters it
    // through SetPrompts(nullptr).
    std::unique_ptr<ScriptedPrompts> m_prompts;

    static void loadShipped(const QString& language = QStringLiteral("English")) {
        // The setting is written before the file is loaded: everyCaptionHasTextsInEveryLanguage
        // checks through CurrentLanguage that the load picks up the language written here.
        WriteLanguageSetting(language);
        Translator()->LoadLanguage(kShippedFile);
    }
    // Loads a one-language file holding just these texts.
    void loadTexts(const QList<QPair<QString, QString>>& texts) {
        // A single language named Test in which each key has exactly one text; keys that are not
        // listed are absent from the file.
        TLanguageFile file;
        file.Names = {"Test"};
        for (const auto& [key, text] : texts)
            file.Entries.push_back({key.toStdString(), {text.toStdString()}});
        std::vector<std::uint8_t> bytes;
        std::string error;
        // QVERIFY2 here returns only from this helper, so a caller must check
        // QTest::currentTestFailed before going on, as about_brandingFollowsTitleInitial does.
        QVERIFY2(SerializeLanguageFile(file, bytes, error), error.c_str());
        const QString path = m_dir.filePath(QStringLiteral("test.lng"));
        QFile out(path);
        // Truncate makes the file replace the one an earlier test wrote at the same path.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        out.close();
        Translator()->LoadLanguage(path);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(CreateTranslator());
        // The shipped language file must stand beside the test executable; loadShipped depends on
        // it.
        QVERIFY(QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(kShippedFile)));
        loadShipped();
    }
    // A new object per test, so answer queues and the record of shown prompts never carry over
    // between tests.
    void init() { m_prompts = std::make_unique<ScriptedPrompts>(); }
    void cleanup() {
        // The prompts go before English is reloaded, so a test that switched to Deutsch or to a
        // generated language leaves the next test in English.
        m_prompts.reset();
        loadShipped();
    }

    // ---- access code dialog ------------------------------------------------

    void askAccessCode_prefillsTypesAndReturnsWireCode_data() {
        // The remembered wire code passed in; offered is the text expected in the field when the
        // dialog opens, and resultCode and resultRemember are what AskAccessCode hands back.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("replace"); // select the prefill before typing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("toggleRemember");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("resultCode");
        QTest::addColumn<bool>("resultRemember");

        // The rows pin down the mapping: a remembered code ending in 00 is offered as its first
        // four digits (123400 gives 1234), any other six-character code is offered whole, and four
        // typed digits come back with 00 appended (5678 gives 567800).
        QTest::newRow("remembered 123400 offered as 1234, returned unchanged")
            << "123400" << true << false << "" << false << "1234"
            << "123400" << true;
        QTest::newRow("remembered 123456 offered whole, returned unchanged")
            << "123456" << true << false << "" << false << "123456"
            << "123456" << true;
        // With remember off, the field opens empty even though a code is passed in, and the box
        // state after the click decides the returned flag.
        QTest::newRow("remember off: empty field, four digits get 00, box state returned")
            << "123400" << false << false << "5678" << true << ""
            << "567800" << true;
        QTest::newRow("remember off, box left clear") << "817260" << false << false << "4321" << false << ""
                                                      << "432100" << false;
        // Typing 12345 into an empty field keeps 1234, which comes back as 123400.
        QTest::newRow("fifth typed character refused") << "" << false << false << "12345" << false << ""
                                                       << "123400" << false;
        // The non-digits in "1a-2 +3.4" are dropped, leaving 1234 and so 123400.
        QTest::newRow("only digits accepted") << "" << false << false << "1a-2 +3.4" << false << ""
                                              << "123400" << false;
        // Selecting 123456 and typing 98765 replaces it with 9876 (the fifth digit refused),
        // returned as 987600.
        QTest::newRow("replacing a six-character code takes four digits")
            << "123456" << true << true << "98765" << false << "123456"
            << "987600" << true;
        QTest::newRow("unticking remember on a remembered code")
            << "246800" << true << false << "" << true << "2468"
            << "246800" << false;
    }
    void askAccessCode_prefillsTypesAndReturnsWireCode() {
        QFETCH(QString, code);
        QFETCH(bool, remember);
        QFETCH(bool, replace);
        QFETCH(QString, typed);
        QFETCH(bool, toggleRemember);
        QFETCH(QString, offered);
        QFETCH(QString, resultCode);
        QFETCH(bool, resultRemember);

        // Both start with values the checks reject, so a script that never ran, or gave up before
        // reading the controls, fails the compares.
        QString seen = QStringLiteral("<not shown>");
        bool seenRemember = !remember;
        m_prompts->dialogScripts.push_back([&](QDialog& d) {
            d.show();
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
            auto* check = d.findChild<QCheckBox*>(QStringLiteral("RememberChk"));
            auto* ok = d.findChild<QPushButton*>(QStringLiteral("OKBtn"));
            // Missing controls end the dialog as rejected; AskAccessCode then returns false and
            // the QVERIFY below fails.
            if (!edit || !check || !ok)
                return int(QDialog::Rejected);
            seen = edit->text();
            seenRemember = check->isChecked();
            // selectAll makes the typed text replace the prefill; end(false) puts the cursor after
            // it with no selection, so typing appends.
            if (replace)
                edit->selectAll();
            else
                edit->end(false);
            QTest::keyClicks(edit, typed);
            if (toggleRemember)
                check->click();
            QTest::mouseClick(ok, Qt::LeftButton);
            // The script returns the result the dialog set on itself, so AskAccessCode sees
            // whatever OK did.
            return d.result();
        });

        std::string wire = code.toStdString();
        bool flag = remember;
        // AskAccessCode works on the code and the flag in place and returns true only when the
        // dialog was accepted.
        QVERIFY(AskAccessCode(wire, flag));
        QCOMPARE(seen, offered);
        QCOMPARE(seenRemember, remember);
        QCOMPARE(QString::fromStdString(wire), resultCode);
        QCOMPARE(flag, resultRemember);
        // A code of accepted length must not show the length message.
        QVERIFY(m_prompts->texts(QStringLiteral("message")).isEmpty());
    }

    void askAccessCode_emptyRememberedCodeOffersZero() {
        QString seen;
        m_prompts->dialogScripts.push_back([&](QDialog& d) {
            // The script rejects without showing the dialog, so AskAccessCode returns false; the
            // test only needs the prefill for an empty code.
            seen = d.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"))->text();
            return int(QDialog::Rejected);
        });
        std::string wire;
        bool flag = true;
        QVERIFY(!AskAccessCode(wire, flag));
        QCOMPARE(seen, QStringLiteral("0"));
    }

    void okWithWrongLength_saysSoAndStaysOpen_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("typed");

        // Each row leaves something other than four digits in the field when OK is pressed: three
        // digits, nothing, 12345, or the lone 0.
        QTest::newRow("three digits") << "" << false << 0 << "123";
        QTest::newRow("empty field") << "" << false << 0 << "";
        QTest::newRow("five left of a six-character code") << "123456" << true << 1 << "";
        QTest::newRow("the single 0 offered for no code") << "" << true << 0 << "";
    }
    void okWithWrongLength_saysSoAndStaysOpen() {
        QFETCH(QString, code);
        QFETCH(bool, remember);
        QFETCH(int, backspaces);
        QFETCH(QString, typed);

        // Initial values the later checks reject, so a script that never ran fails.
        bool openAfterRefusal = false;
        int messagesAfterRefusal = -1;
        m_prompts->dialogScripts.push_back([&](QDialog& d) {
            d.show();
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
            auto* ok = d.findChild<QPushButton*>(QStringLiteral("OKBtn"));
            // Cursor at the end so each Backspace removes the last digit: one turns 123456 into
            // 12345.
            edit->end(false);
            for (int i = 0; i < backspaces; ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, typed);
            ok->click();
            // After a refused OK the dialog must still be visible with the result it had before
            // closing, Rejected.
            openAfterRefusal = d.isVisible() && d.result() == QDialog::Rejected;
            // Counted at this moment: exactly one message must have appeared, before the user
            // corrects anything.
            messagesAfterRefusal = int(m_prompts->texts(QStringLiteral("message")).size());
            // The user corrects the code and confirms with Enter.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("9876"));
            // Enter must accept the dialog just as OK does, since AskAccessCode has to return true
            // with 987600 afterwards.
            QTest::keyClick(edit, Qt::Key_Return);
            return d.result();
        });

        std::string wire = code.toStdString();
        bool flag = remember;
        QVERIFY(AskAccessCode(wire, flag));
        QVERIFY(openAfterRefusal);
        QCOMPARE(messagesAfterRefusal, 1);
        // Across the whole run only the length message, in the language in force, was shown.
        QCOMPARE(m_prompts->texts(QStringLiteral("message")),
                 QStringList{Translator()->Lookup(QStringLiteral("WrongAccessCodeLength"))});
        QCOMPARE(wire, std::string("987600"));
    }

    void closeBox_returnsFalseAndChangesNothing() {
        m_prompts->dialogScripts.push_back([](QDialog& d) {
            d.show();
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("5555"));
            d.findChild<QCheckBox*>(QStringLiteral("RememberChk"))->click();
            // Closing the window after typing and unticking must discard both: the passed-in code
            // and flag stay as they were.
            d.close();
            return d.result();
        });
        std::string wire = "123400";
        bool flag = true;
        QVERIFY(!AskAccessCode(wire, flag));
        QCOMPARE(wire, std::string("123400"));
        QVERIFY(flag);
        QVERIFY(m_prompts->texts(QStringLiteral("message")).isEmpty());
    }

    void accessCodeDialog_isTranslatedEachTimeAndMasksWithStars() {
        // German is loaded so the expected captions below come from a language other than the
        // default.
        loadShipped(QStringLiteral("Deutsch"));
        QStringList captions;
        QChar mask;
        const auto record = [&](QDialog& d) {
            captions << d.windowTitle() << d.findChild<QCheckBox*>(QStringLiteral("RememberChk"))->text()
                     << d.findChild<QPushButton*>(QStringLiteral("OKBtn"))->text();
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
            // The mask character is only read when the field is in password mode; otherwise mask
            // stays empty and the final compare fails.
            if (edit->echoMode() == QLineEdit::Password)
                mask = QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
            return int(QDialog::Rejected);
        };
        // Asked twice: the second dialog is translated too, so the first one
        // left the translator's list when it went.
        m_prompts->dialogScripts.push_back(record);
        m_prompts->dialogScripts.push_back(record);
        std::string wire = "123400";
        bool flag = false;
        AskAccessCode(wire, flag);
        AskAccessCode(wire, flag);

        // Expected captions are looked up in the language in force rather than written out, so the
        // test holds whatever the language file says.
        const QStringList expected{Lookup(QStringLiteral("AccessCode")), Lookup(QStringLiteral("Remember")),
                                   Lookup(QStringLiteral("OK"))};
        QCOMPARE(captions, expected + expected);
        QCOMPARE(mask, QLatin1Char('*'));
    }

    // ---- wait window ------------------------------------------------------

    void waitWindow_failureBeforeAnyRequest_goesAtFirstTick() {
        FakeMainWindow main;
        main.show();
        main.idle = true; // nothing was sent: the link never left idle
        // ShowWaitWindow creates a non-modal child of the window, shows it and disables the busy
        // area only; the status bar stays enabled.
        ShowWaitWindow(&main);
        QPointer<TNWaitFrm> form = WaitWindow();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());
        QCOMPARE(form->parentWidget(), &main);
        QVERIFY(main.busyAreaDisabled());
        QVERIFY(main.other->isEnabled());

        // The first tick finds the link idle and takes the window down at once.
        QVERIFY(waitForTick(form));
        QVERIFY(!WaitWindow());
        // By now the window may already be destroyed, which clears the QPointer, or only hidden.
        QVERIFY(!form || !form->isVisible());
        QVERIFY(main.busyAreaEnabled());
        // QTRY_VERIFY keeps processing events until the QPointer clears, so destruction may be
        // deferred but must happen within its timeout.
        QTRY_VERIFY(!form); // and it is really freed
    }

    void waitWindow_promptBetweenAttemptsHidesItAndNextAttemptBringsItBack() {
        FakeMainWindow main;
        main.show();

        // First attempt: the exchange runs.
        main.idle = false;
        ShowWaitWindow(&main);
        QVERIFY(WaitWindow());
        // Two ticks with the link busy must leave the window in place.
        QVERIFY(waitForTick(WaitWindow()));
        QVERIFY(waitForTick(WaitWindow()));
        QVERIFY2(WaitWindow(), "gone while the link was busy");
        QVERIFY(main.busyAreaDisabled());

        // The device refused: the link is idle and the workflow asks again.
        main.idle = true;
        bool goneDuringPrompt = false;
        bool areaBackDuringPrompt = false;
        m_prompts->dialogScripts.push_back([&](QDialog& d) {
            // Waits up to 2 s inside the access-code prompt: with the link idle again the wait
            // window must go and the busy area come back while the prompt is open.
            goneDuringPrompt = QTest::qWaitFor([] { return WaitWindow() == nullptr; }, 2000);
            areaBackDuringPrompt = main.busyAreaEnabled();
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("AccessCodeEdt"));
            // setText bypasses typing; four digits are enough for OK to accept.
            edit->setText(QStringLiteral("1234"));
            d.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
            return d.result();
        });
        std::string wire = "817260";
        bool flag = false;
        QVERIFY(AskAccessCode(wire, flag));
        QVERIFY(goneDuringPrompt);
        QVERIFY(areaBackDuringPrompt);

        // Second attempt.
        main.idle = false;
        // A new attempt after the prompt must bring the window back and disable the busy area
        // again.
        ShowWaitWindow(&main);
        QVERIFY(WaitWindow());
        QVERIFY(WaitWindow()->isVisible());
        QVERIFY(main.busyAreaDisabled());
        // Once the link is idle, a single tick removes the window and re-enables the area.
        main.idle = true;
        QVERIFY(waitForTick(WaitWindow()));
        QVERIFY(!WaitWindow());
        QVERIFY(main.busyAreaEnabled());
    }

    void waitWindow_shownTwice_staysOneWindowAndKeepsAreaDisabled() {
        FakeMainWindow main;
        main.show();
        main.idle = false;
        ShowWaitWindow(&main);
        TNWaitFrm* first = WaitWindow();
        // Hiding the window and re-enabling one part simulate interference between two calls.
        first->hide();
        main.busy.first()->setEnabled(true); // something gave a control back meanwhile
        // A second ShowWaitWindow reuses the existing window: the same object, still the only one,
        // shown again, with every busy part disabled once more.
        ShowWaitWindow(&main);
        QCOMPARE(WaitWindow(), first);
        QCOMPARE(main.findChildren<TNWaitFrm*>().size(), 1);
        QVERIFY(first->isVisible());
        QVERIFY(main.busyAreaDisabled());
        QCOMPARE(first->windowTitle(), Lookup(QStringLiteral("NWait")));
        QCOMPARE(first->PleaseWaitLbl->text(), Lookup(QStringLiteral("PleaseWait")));
        main.idle = true;
        QVERIFY(waitForTick(first));
        QVERIFY(main.busyAreaEnabled());
    }

    void waitWindow_userCannotCloseIt() {
        FakeMainWindow main;
        main.show();
        main.idle = false;
        ShowWaitWindow(&main);
        QPointer<TNWaitFrm> form = WaitWindow();
        QVERIFY(form);
        // Neither Escape nor close() may remove the window; close() returning false means the
        // close was refused.
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(WaitWindow(), form.data());
        QVERIFY(main.busyAreaDisabled());
        main.idle = true;
        // Only a tick with the link idle takes it down.
        QVERIFY(waitForTick(form));
        QVERIFY(!WaitWindow());
        QVERIFY(main.busyAreaEnabled());
    }

    void waitWindow_goesWithTheMainWindow() {
        auto main = std::make_unique<FakeMainWindow>();
        main->show();
        main->idle = false;
        ShowWaitWindow(main.get());
        QPointer<TNWaitFrm> form = WaitWindow();
        QVERIFY(form);
        // Destroying the parent destroys the wait window, and WaitWindow() then returns null
        // rather than a dangling pointer.
        main.reset();
        QVERIFY(!form);
        QVERIFY(!WaitWindow());

        // A later wait window starts afresh.
        FakeMainWindow next;
        // This window is never shown, yet a wait window is still created for it and parented to
        // it.
        next.idle = false;
        ShowWaitWindow(&next);
        QVERIFY(WaitWindow());
        QCOMPARE(WaitWindow()->parentWidget(), &next);
        next.idle = true;
        QVERIFY(waitForTick(WaitWindow()));
        QVERIFY(!WaitWindow());
    }

    // ---- About window -----------------------------------------------------

    void about_brandingFollowsTitleInitial_data() {
        QTest::addColumn<QString>("title");
        // Whether the product branding is expected; it follows the first letter of the MainForm
        // text, and an empty title counts as another letter.
        QTest::addColumn<bool>("family");
        QTest::newRow("title starting with N") << "N20 Configurator" << true;
        QTest::newRow("title starting with another letter") << "Alarm Link Setup" << false;
        QTest::newRow("empty title") << "" << false;
    }
    void about_brandingFollowsTitleInitial() {
        QFETCH(QString, title);
        QFETCH(bool, family);
        // MainForm gets the row's title; the other three keys carry short texts the labels below
        // are compared against.
        loadTexts({{"About", "About it"},
                   {"ProgramVersion", "Version"},
                   {"UpdateDate", "Released"},
                   {"MainForm", title}});
        // loadTexts can only stop itself, so the test stops here if it failed.
        if (QTest::currentTestFailed())
            return;

        QMap<QString, bool> visible;
        QStringList texts;
        m_prompts->dialogScripts.push_back([&](QDialog& d) {
            for (const char* name : {"Image1", "Image2", "Image3", "Image4", "Label3"})
                visible[QLatin1String(name)] = d.findChild<QWidget*>(QLatin1String(name))->isVisibleTo(&d);
            texts << d.windowTitle() << d.findChild<QLabel*>(QStringLiteral("MainFormLbl"))->text()
                  << d.findChild<QLabel*>(QStringLiteral("ProgramVersionLab"))->text()
                  << d.findChild<QLabel*>(QStringLiteral("UpdatedLab"))->text();
            return int(QDialog::Accepted);
        });
        ShowAbout();

        // Image1 stands for the neutral branding, Image2, Image4 and Label3 for the product
        // branding, and Image3 is hidden with either.
        QCOMPARE(visible.value("Image1"), !family);
        QCOMPARE(visible.value("Image2"), family);
        QCOMPARE(visible.value("Image4"), family);
        QCOMPARE(visible.value("Label3"), family);
        QCOMPARE(visible.value("Image3"), false);
        // Version and date labels join the looked-up caption with ": " and a value fixed in the
        // program, such as Version: 1.12.2.
        QCOMPARE(texts, (QStringList{"About it", title, "Version: 1.12.2", "Released: 2016.12.06"}));
        // The About reference is cleared once exec returns.
        QVERIFY(!AboutWindow());
    }

    void about_firstShowUsesStartupWindowLaterOnesAreNew() {
        CreateStartupAbout();
        QPointer<TNAboutFrm> startup = AboutWindow();
        QVERIFY(startup);
        // A dynamic property marks the startup window so the scripts can tell it from a window
        // made later.
        startup->setProperty("fromStartup", true);

        QList<bool> fromStartup;
        QList<bool> referenced;
        const auto record = [&](QDialog& d) {
            fromStartup << d.property("fromStartup").toBool();
            referenced << (AboutWindow() == &d);
            return int(QDialog::Rejected);
        };
        m_prompts->dialogScripts.push_back(record);
        m_prompts->dialogScripts.push_back(record);
        // The first ShowAbout runs the startup window and destroys it afterwards; the second makes
        // a new one, unmarked.
        ShowAbout();
        QVERIFY(!startup); // destroyed once closed
        QVERIFY(!AboutWindow());
        ShowAbout();
        QVERIFY(!AboutWindow());

        QCOMPARE(fromStartup, (QList<bool>{true, false}));
        // During each exec AboutWindow() points at the dialog being run.
        QCOMPARE(referenced, (QList<bool>{true, true}));
        // The exec record holds each dialog's object name, so both runs were About windows.
        QCOMPARE(m_prompts->texts(QStringLiteral("exec")), (QStringList{"NAboutFrm", "NAboutFrm"}));
    }

    void aboutPictures_haveTheirSizes() {
        QCOMPARE(AboutPictures::NeutralBanner().size(), QSize(327, 126));
        QCOMPARE(AboutPictures::ProductBanner().size(), QSize(327, 126));
        QCOMPARE(AboutPictures::SmallLogo().size(), QSize(98, 24));
        // The icon is drawn to the size asked: a rounded tile, so its corners
        // stay clear and its middle is covered, at every size.
        for (const int size : {16, 48, 256}) {
            // AppIcon is drawn at each requested size: transparent corners and an opaque centre at
            // 16, 48 and 256 pixels.
            const QImage icon = AboutPictures::AppIcon(size).toImage();
            QCOMPARE(icon.size(), QSize(size, size));
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
            QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        }
    }

    // ---- texts of every shipped language ----------------------------------

    // The boxes the questions are shown in: Enter gives the question's default
    // answer, Escape the one that changes nothing.
    void questionBoxes_enterGivesTheDefaultEscapeTheHarmlessAnswer_data() {
        // box picks the factory (save, or Yes/No with default yes or no); key and answer are
        // stored as int for the data table.
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes/No, default No: Enter") << "no" << int(Qt::Key_Return) << int(QMessageBox::No);
        QTest::newRow("Yes/No, default No: Escape") << "no" << int(Qt::Key_Escape) << int(QMessageBox::No);
        QTest::newRow("Yes/No, default Yes: Enter") << "yes" << int(Qt::Key_Return) << int(QMessageBox::Yes);
        // Escape gives No even when Yes is the default, and Cancel on the save box: the answers
        // that change nothing.
        QTest::newRow("Yes/No, default Yes: Escape") << "yes" << int(Qt::Key_Escape) << int(QMessageBox::No);
        QTest::newRow("Save/Discard/Cancel: Enter") << "save" << int(Qt::Key_Return) << int(QMessageBox::Save);
        QTest::newRow("Save/Discard/Cancel: Escape")
            << "save" << int(Qt::Key_Escape) << int(QMessageBox::Cancel);
    }
    void questionBoxes_enterGivesTheDefaultEscapeTheHarmlessAnswer() {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, answer);
        const QString text = QStringLiteral("Question?");
        // The factories return boxes owned by the caller without running them, so the test can
        // show one and press keys itself.
        std::unique_ptr<QMessageBox> shown =
            box == QLatin1String("save") ? NewSaveDiscardCancelBox(nullptr, QStringLiteral("Nconfig"), text)
            : NewYesNoBox(nullptr, QStringLiteral("Nconfig"), text,
                          box == QLatin1String("yes") ? IPrompts::TAnswer::Yes : IPrompts::TAnswer::No);
        shown->show();
        // Waits until the box is exposed on screen before the key is sent.
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QTest::keyClick(shown.get(), Qt::Key(key));
        // A null clicked button would mean the key did nothing.
        QVERIFY(shown->clickedButton() != nullptr);
        QCOMPARE(int(shown->standardButton(shown->clickedButton())), answer);
    }

    void everyCaptionHasTextsInEveryLanguage() {
        // The registered windows: whatever the translator sets on them.
        TAccessCodeFrm access;
        FakeMainWindow main;
        main.idle = false;
        // The link is left busy so no tick removes the wait window before its keys are read.
        ShowWaitWindow(&main);
        TEventCodeFrm eventCode;
        QStringList keys = TranslatableKeys(&access) + TranslatableKeys(WaitWindow()) + TranslatableKeys(&eventCode);
        // Deleted directly; WaitWindow() then returns null, as
        // captionsFitTheirControlsInEveryLanguage checks.
        delete WaitWindow();
        QVERIFY(keys.contains(QStringLiteral("Remember")));
        QVERIFY(keys.contains(QStringLiteral("Classificator")));
        QVERIFY(keys.contains(QStringLiteral("PleaseWait")));
        // The About window's texts and the dialog's message, looked up one by one.
        keys << "About"
             << "ProgramVersion"
             << "UpdateDate"
             << "MainForm"
             << "WrongAccessCodeLength"
             << "EmptyQualifier";

        const QStringList languages = Translator()->LanguageNames();
        // At least two languages, so the loop covers more than the default.
        QVERIFY(languages.size() >= 2);
        for (const QString& language : languages) {
            loadShipped(language);
            QCOMPARE(Translator()->CurrentLanguage(), language);
            for (const QString& key : keys)
                QVERIFY2(Translator()->HasText(key) && !Translator()->Lookup(key).isEmpty(),
                         qPrintable(language + QStringLiteral(": ") + key));
        }
    }

    // Every caption fits its control in every language (nothing cut off).
    void captionsFitTheirControlsInEveryLanguage() {
        for (const QString& language : Translator()->LanguageNames()) {
            loadShipped(language);
            // Each window is built after its language is loaded, so its captions are in that
            // language.
            TAccessCodeFrm access;
            FakeMainWindow main;
            main.idle = false;
            ShowWaitWindow(&main);
            TNAboutFrm about;
            about.Prepare();
            TEventCodeFrm eventCode;
            // The event code window is registered with the translator by hand so it gets its
            // captions; it is shown so visibility checks work.
            Translator()->RegisterForm(&eventCode);
            eventCode.show();
            for (QWidget* window : QList<QWidget*>{&access, WaitWindow(), &about, &eventCode}) {
                for (QWidget* control : window->findChildren<QWidget*>()) {
                    // Only visible, named labels and buttons are measured.
                    if (!control->isVisibleTo(window) || control->objectName().isEmpty())
                        continue;
                    if (!qobject_cast<QLabel*>(control) && !qobject_cast<QAbstractButton*>(control))
                        continue;
                    const QString where = language + QStringLiteral(": ") + control->objectName();
                    QVERIFY2(window->rect().contains(control->geometry()), qPrintable(where + " outside"));
                    QSize need = control->sizeHint();
                    // A word-wrapped label may be narrower than its hint, so only the height it
                    // needs at its current width counts.
                    if (auto* label = qobject_cast<QLabel*>(control); label && label->wordWrap())
                        need = QSize(0, label->heightForWidth(label->width()));
                    QVERIFY2(need.width() <= control->width() && need.height() <= control->height(),
                             qPrintable(where + QStringLiteral(" needs %1x%2, has %3x%4")
                                                    .arg(need.width())
                                                    .arg(need.height())
                                                    .arg(control->width())
                                                    .arg(control->height())));
                }
            }
            // Deleted each round, because ShowWaitWindow reuses an existing window and the next
            // language needs a new one.
            delete WaitWindow();
            QVERIFY(!WaitWindow());
        }
    }

    // Pictures of the three windows for a look by eye, when asked for with
    // NCONFIG_SCREENSHOT_DIR (never part of a normal run).
    void screenshots() {
        const QString folder = qEnvironmentVariable("NCONFIG_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NCONFIG_SCREENSHOT_DIR not set");
        QDir().mkpath(folder);
        for (const QString& language : Translator()->LanguageNames()) {
            loadShipped(language);
            TAccessCodeFrm access;
            // Prefilled as a remembered code, so the field shows 1234 masked.
            access.Prefill("123400", true);
            access.show();
            FakeMainWindow main;
            main.idle = false;
            ShowWaitWindow(&main);
            TNAboutFrm about;
            about.Prepare();
            about.show();
            TEventCodeFrm eventCode;
            Translator()->RegisterForm(&eventCode);
            eventCode.SetCode(false, QStringLiteral("R 130 01 001"));
            eventCode.show();
            const QList<QPair<QString, QWidget*>> shots{
                {"access", &access}, {"wait", WaitWindow()}, {"about", &about}, {"eventcode", &eventCode}};
            for (const auto& [name, window] : shots) {
                const QPixmap shot = window->grab();
                QCOMPARE(shot.size(), window->size());
                // Each picture is saved as window name, a dash and the language, in the chosen
                // folder.
                QVERIFY(shot.save(QDir(folder).filePath(name + "-" + language + ".png")));
            }
            // The other branding as well.
            for (QWidget* picture : QList<QWidget*>{about.Image1, about.Image2, about.Image4, about.Label3})
                picture->setVisible(!picture->isVisible());
            QVERIFY(about.grab().save(QDir(folder).filePath("about-other-" + language + ".png")));
            // Deleted so the next language gets a new wait window with its own texts.
            delete WaitWindow();
        }
    }
};

// QTEST_MAIN supplies main and the application object the widgets need, then runs every private
// slot.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
