// One executable for the workflows layer: each workflow a test class of its own.
#include <QApplication>
#include <QTest>
#include <memory>

QObject* NewTestArchiveSettings();
QObject* NewTestFirmwareUpdate();
QObject* NewTestSettingsFile();
QObject* NewTestSettingsFileFlow();
QObject* NewTestSettingsRoundTrip();
QObject* NewTestProvision();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    for (auto make : {NewTestArchiveSettings, NewTestFirmwareUpdate, NewTestSettingsFile, NewTestSettingsFileFlow,
                      NewTestSettingsRoundTrip, NewTestProvision}) {
        std::unique_ptr<QObject> test(make());
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
