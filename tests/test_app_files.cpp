// The event log and the settings file beside the executable.
#include "event_log.h"
#include "languages.h"
#include "paths.h"
#include "settings.h"

#include <QtTest>

using namespace mixora;

// init() gives each test function a fresh temporary folder and makes it the program folder, so the
// log, its backup and the settings file are created there and never carry over between tests.
class TestAppFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void log_line_format();
    void rotation_data();
    void rotation();
    void rotation_keeps_log_when_backup_fails();
    void unwritable_log_is_reported();
    void settings_round_trip();
    void settings_defaults();
    void settings_short_file();
    void settings_unwritable();
    void language_files();

private:
    // An absent or unreadable file reads as empty bytes, so a later comparison fails rather than
    // the helper stopping the test.
    QByteArray read(const QString& name) {
        QFile f(dir->filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestAppFiles::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    set_program_folder(dir->path());
    // The empty reporter clears one left by an earlier test, whose lambda captured a local list of
    // that test by reference and would otherwise be called after the list is gone.
    set_log_failure_reporter({});
}

void TestAppFiles::log_line_format() {
    QVERIFY(Log(QLatin1String(kStartLine)));
    QVERIFY(Log("Errore: retry(3)"));
    const QList<QByteArray> lines = read("logfile.txt").split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line feed
    // Splitting on LF leaves the CR at the end of each line, so the first line must end with the
    // start text followed by CR.
    QVERIFY(lines[0].endsWith(" - Applicazione: Avvio\r"));
    // date, space, hh:mm:ss, " - ", text, CR LF
    QVERIFY2(QRegularExpression("^.+ \\d\\d:\\d\\d:\\d\\d - Errore: retry\\(3\\)\\r$")
                 .match(QString::fromLatin1(lines[1]))
                 .hasMatch(),
             lines[1].constData());
}

void TestAppFiles::rotation_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rotated");
    // The boundary of rotation: a log of exactly 50000 bytes is appended to, while one byte more
    // is moved to the backup when the start line is written.
    QTest::newRow("50000 bytes kept") << 50000 << QString(kStartLine) << false;
    QTest::newRow("50001 bytes rotated") << 50001 << QString(kStartLine) << true;
    // Rotation is tied to the exact start line: another text, or the start text with a suffix, is
    // appended even to an oversized log.
    QTest::newRow("other line never rotates") << 60000 << "Applicazione: Chiusura" << false;
    QTest::newRow("prefix of start line does not rotate") << 60000 << QString(kStartLine) + " bis" << false;
}

void TestAppFiles::rotation() {
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(bool, rotated);
    const QByteArray old(size, 'x');
    write("logfile.txt", old);
    QVERIFY(Log(text));
    const QByteArray log = read("logfile.txt");
    // After rotation the backup holds the old bytes unchanged and the new log holds only the line
    // just written.
    if (rotated) {
        QCOMPARE(read("logfile.bak"), old);
        QVERIFY(!log.contains('x'));
        QVERIFY(log.endsWith(" - " + text.toLatin1() + "\r\n"));
        QCOMPARE(log.count('\n'), 1);
    } else {
        QVERIFY(!QFile::exists(dir->filePath("logfile.bak")));
        QVERIFY(log.startsWith(old));
        QVERIFY(log.endsWith(" - " + text.toLatin1() + "\r\n"));
    }
}

void TestAppFiles::rotation_keeps_log_when_backup_fails() {
    const QByteArray old(50001, 'y');
    write("logfile.txt", old);
    QVERIFY(QDir(dir->path()).mkdir("logfile.bak")); // a folder where the backup should go
    QStringList reports;
    set_log_failure_reporter([&reports](const QString& what) { reports << what; });
    // The backup path is a folder, so rotation fails; the old log must stay in place with the new
    // line appended, and one report must name the backup.
    Log(QLatin1String(kStartLine));
    const QByteArray log = read("logfile.txt");
    QVERIFY(log.startsWith(old));
    QVERIFY(log.endsWith(QByteArray(" - ") + kStartLine + "\r\n"));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().contains("logfile.bak"));
}

void TestAppFiles::unwritable_log_is_reported() {
    // A folder at the log's path makes the open fail, so Log returns false and reports the failure
    // once.
    QVERIFY(QDir(dir->path()).mkdir("logfile.txt"));
    QStringList reports;
    set_log_failure_reporter([&reports](const QString& what) { reports << what; });
    QVERIFY(!Log("Database: Error inserting Activity"));
    QCOMPARE(reports.size(), 1);
}

void TestAppFiles::settings_round_trip() {
    // Fields run porta, filename, top, left, width, height, lingua; the accented file name checks
    // that the file is written in the local 8-bit encoding, one field per CRLF line.
    Fdati f{"3", QString::fromUtf8("/dati/Línea 1.db"), "120", "200", "900", "600", "English"};
    QString error;
    QVERIFY(write_settings(f, &error));
    QCOMPARE(read("Mixora.dat"),
             QString::fromUtf8("3\r\n/dati/Línea 1.db\r\n120\r\n200\r\n900\r\n600\r\nEnglish\r\n").toLocal8Bit());
    Fdati back;
    QVERIFY(read_settings(back));
    QCOMPARE(back.porta, f.porta);
    QCOMPARE(back.filename, f.filename);
    QCOMPARE(back.top, f.top);
    QCOMPARE(back.left, f.left);
    QCOMPARE(back.width, f.width);
    QCOMPARE(back.height, f.height);
    QCOMPARE(back.lingua, f.lingua);
}

void TestAppFiles::settings_defaults() {
    Fdati f;
    // The fresh folder holds no settings file, so reading it fails.
    QVERIFY(!read_settings(f));
    f = default_settings(QSize(1920, 1080));
    QCOMPARE(f.porta, QString("1"));
    QCOMPARE(f.filename, QDir(dir->path()).filePath("Mixora.db"));
    // The 700x400 window is centred: top (1080-400)/2 = 340 and left (1920-700)/2 = 610; a height
    // of 769 gives (769-400)/2 = 184.5, kept as 184.
    QCOMPARE(f.top, QString("340"));
    QCOMPARE(f.left, QString("610"));
    QCOMPARE(f.width, QString("700"));
    QCOMPARE(f.height, QString("400"));
    QCOMPARE(f.lingua, QString("Italiano"));
    // Odd sizes keep the integer part.
    QCOMPARE(default_settings(QSize(1025, 769)).top, QString("184"));
}

void TestAppFiles::settings_short_file() {
    // Only three of the seven lines exist; reading still succeeds and the fields without a line
    // stay empty.
    write("Mixora.dat", "4\r\n/tmp/a.db\r\n10\r\n");
    Fdati f;
    QVERIFY(read_settings(f));
    QCOMPARE(f.porta, QString("4"));
    QCOMPARE(f.top, QString("10"));
    QVERIFY(f.left.isEmpty());
    QVERIFY(f.lingua.isEmpty());
}

void TestAppFiles::settings_unwritable() {
    // A folder at the settings path makes the write fail and fill in the error text.
    QVERIFY(QDir(dir->path()).mkdir("Mixora.dat"));
    QString error;
    QVERIFY(!write_settings(default_settings(QSize(800, 600)), &error));
    QVERIFY(!error.isEmpty());
}

void TestAppFiles::language_files() {
    // Only .lng files count and the extension is dropped; the names come back sorted regardless of
    // case, which is why deutsch comes before English.
    for (const char* name : {"English.lng", "deutsch.lng", "Francais.lng", "notes.txt", "Prova.lng"}) write(name, "");
    QCOMPARE(language_names(dir->path()), (QStringList{"deutsch", "English", "Francais", "Prova"}));
}

QTEST_GUILESS_MAIN(TestAppFiles)
#include "test_app_files.moc"
