#include "core/printing/pageengine.h"
#include "support/pdftext.h"
#include "ui/printing/printerentry.h"
#include "ui/printing/printerprinttarget.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString Queue = QStringLiteral("SelvaneTestPDF");

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit && p.error() == QProcess::UnknownError ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

bool schedulerRunning()
{
    return run("lpstat", {"-r"}).contains("scheduler is running");
}

// The folders cups-pdf writes into: the job owner's ~/PDF, or its spool for
// anonymous jobs.
QStringList outputFolders()
{
    QStringList folders;
    if (const passwd *pw = ::getpwuid(::getuid()))
        folders << QDir(QString::fromLocal8Bit(pw->pw_dir)).filePath("PDF");
    folders << "/var/spool/cups-pdf";
    return folders;
}

// The newest PDF of a job titled "Selvane Data" written since `since`.
QString findJobPdf(const QDateTime &since)
{
    QString found;
    QDateTime newest;
    for (const QString &folder : outputFolders()) {
        QDirIterator it(folder, {"Selvane_Data*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QDateTime modified = QFileInfo(file).lastModified();
            if (modified >= since.addSecs(-2) && (found.isEmpty() || modified > newest)) {
                found = file;
                newest = modified;
            }
        }
    }
    return found;
}

// A CUPS scheduler with a cups-pdf queue for the length of a test. A
// scheduler that was not running is started here and stopped again.
class CupsPdfQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HavePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        int code = 0;
        run("lpstat", {"-r"}, &code);
        if (code < 0)
            GTEST_SKIP() << "CUPS client tools are not installed (Debian package cups)";
        if (!schedulerRunning()) {
            m_cupsd.start("cupsd", {"-f"});
            if (!m_cupsd.waitForStarted(10000))
                GTEST_SKIP() << "CUPS cannot start here: cupsd could not be run";
            QElapsedTimer t;
            t.start();
            while (!schedulerRunning() && t.elapsed() < 20000 && m_cupsd.state() == QProcess::Running)
                QThread::msleep(200);
            if (!schedulerRunning())
                GTEST_SKIP() << "CUPS cannot start here: cupsd did not come up";
        }
        const QString out = run("lpadmin", {"-p", Queue, "-v", "cups-pdf:/", "-m",
                                            "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd", "-E", "-L", "Test bench",
                                            "-D", "Selvane test queue"},
                                &code);
        if (code != 0)
            GTEST_SKIP() << "CUPS cannot add the cups-pdf queue (Debian package printer-driver-cups-pdf): "
                         << out.toStdString();
        m_added = true;
    }

    void TearDown() override
    {
        if (m_added)
            run("lpadmin", {"-x", Queue});
        for (const QString &file : m_outputs)
            QFile::remove(file);
        if (m_cupsd.state() == QProcess::Running) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000))
                m_cupsd.kill();
        }
    }

    QProcess m_cupsd;
    bool m_added = false;
    QStringList m_outputs;
};

} // namespace

TEST_F(CupsPdfQueue, AJobReachesTheCupsPdfPrinter)
{
    // The dialog's list shows the queue with its state and description.
    bool listed = false;
    for (const TPrinterEntry &e : CupsPrinterEntries()) {
        if (e.name != Queue)
            continue;
        listed = true;
        EXPECT_EQ(e.status, "Ready");
        EXPECT_TRUE(e.type.contains("PDF", Qt::CaseInsensitive)) << e.type.toStdString();
        EXPECT_EQ(e.where, "Test bench");
        EXPECT_EQ(e.comment, "Selvane test queue");
    }
    EXPECT_TRUE(listed);
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(Queue));

    const QString marker = "Marker" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QDateTime started = QDateTime::currentDateTime();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(Queue);
    ASSERT_EQ(printer.printerName(), Queue);
    TPrinterPrintTarget target(printer);
    TPageEngine engine(target);
    ASSERT_TRUE(engine.BeginPrintDocument());
    engine.SetPrintMargins(0.8, 1.6, 1, 1);
    engine.PrintText(TPageEngine::LeftMargin, TPageEngine::NewLineMode, marker);
    ASSERT_TRUE(engine.EndPrintDocument());

    QString file;
    QElapsedTimer t;
    t.start();
    // The file is complete once the queue holds no unfinished job.
    while (file.isEmpty() && t.elapsed() < 60000) {
        QThread::msleep(500);
        if (run("lpstat", {"-o", Queue}).trimmed().isEmpty())
            file = findJobPdf(started);
    }
    ASSERT_FALSE(file.isEmpty()) << "no PDF of the job in " << outputFolders().join(", ").toStdString();
    m_outputs << file;
    // The printer's filters turn the fonts into drawn glyphs, so the words
    // cannot be read back; the page and its two lines of text (the marker
    // and the footer "Page 1") can.
    const QStringList pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    QStringList lines;
    for (const QString &line : pages[0].split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    ASSERT_EQ(lines.size(), 2) << pages[0].toStdString();
    // Drawn glyphs may merge (a ligature), so the length is near, not exact.
    EXPECT_NEAR(lines[0].size(), marker.size(), 2);
    EXPECT_EQ(lines[1].size(), 6);
    EXPECT_EQ(lines[1].indexOf(' '), 4);
}
