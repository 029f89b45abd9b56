/*
 * Checks that the scribble pad's rich text is saved to and loaded from a file named scrb.zrt in a
 * given folder, and that it prints as pages. TScribbleFile writes the whole document on Save and
 * replaces the target's content on Load. Documents are compared through describe, which lists only
 * what the pad keeps. Failed writes, whether from a write limit, a missing folder or a full small
 * disk, must leave the earlier file and no temporary file. The printing test paints a long
 * document onto a PDF target and reads the words back to check the page count and margins.
 */
#include "core/printing/pdfprinttarget.h"
#include "core/scribble/richtextprinting.h"
#include "core/scribble/scribblefile.h"
#include "support/pdftext.h"
#include "support/tinydisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// What the pad keeps of each character and paragraph.
QStringList describe(const QTextDocument &doc)
{
    // Writes one "para" line per block, then one line per fragment with its text, first family,
    // point size, bold/italic/underline flags and foreground colour name.
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Any alignment other than centre or right, justified included, is reported as left.
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        out << QStringLiteral("para %1").arg(a == Qt::AlignHCenter ? "center"
                                             : a == Qt::AlignRight ? "right"
                                                                   : "left");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            const QStringList families = c.fontFamilies().toStringList();
            // Bold here means at least QFont::Bold, so a DemiBold weight would print as "-".
            out << QStringLiteral("%1|%2|%3|%4%5%6|%7")
                       .arg(f.text(), families.value(0))
                       .arg(c.fontPointSize())
                       .arg(c.fontWeight() >= QFont::Bold ? "B" : "-", c.fontItalic() ? "I" : "-",
                            c.fontUnderline() ? "U" : "-", c.foreground().color().name());
        }
    }
    return out;
}

QTextDocument *sample(QObject *parent)
{
    // The document is owned by the given parent, so the test's QObject frees it when its scope
    // ends.
    auto *doc = new QTextDocument(parent);
    QTextCursor cur(doc);
    // Every attribute is set on each run, so describe compares explicit values and never Qt
    // defaults.
    auto run = [&cur](const QString &text, const QString &family, double size, bool bold, bool italic,
                      bool underline, const QColor &color) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(size);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(italic);
        f.setFontUnderline(underline);
        f.setForeground(color);
        cur.insertText(text, f);
    };
    // Changes only the alignment of the block at the cursor and keeps its other block properties.
    auto align = [&cur](Qt::Alignment a) {
        QTextBlockFormat b = cur.blockFormat();
        b.setAlignment(a);
        cur.setBlockFormat(b);
    };
    align(Qt::AlignLeft);
    run("Bold ", "Arial", 10, true, false, false, Qt::black);
    run("italic ", "Arial", 14, false, true, false, QColor(0x80, 0, 0));
    run("underlined", "Times New Roman", 12, false, false, true, QColor(0, 0x80, 0xff));
    // insertBlock starts the next paragraph, and the following align call applies to that new
    // paragraph, not to the one just finished.
    cur.insertBlock();
    align(Qt::AlignHCenter);
    // The accented letters check that non-ASCII text survives the file.
    run("centred Ünïcödé", "Times New Roman", 22, true, true, false, Qt::blue);
    cur.insertBlock();
    align(Qt::AlignRight);
    run("right", "Arial", 8, false, false, true, Qt::red);
    return doc;
}

} // namespace

TEST(ScribbleFile, FormattedTextSurvivesSaveAndLoad)
{
    QTemporaryDir dir;
    QObject owner;
    QTextDocument *doc = sample(&owner);
    // The file lands in the folder under the fixed name checked on the next line.
    ASSERT_TRUE(TScribbleFile(dir.path()).Save(*doc));
    ASSERT_TRUE(QFile::exists(dir.filePath("scrb.zrt")));

    QTextDocument loaded;
    // Load must replace this prior content, not append to it.
    loaded.setPlainText("old content");
    ASSERT_TRUE(TScribbleFile(dir.path()).Load(loaded));
    EXPECT_EQ(describe(loaded), describe(*doc));
    // Only the pad's file is left: no temporary files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"scrb.zrt"});
}

TEST(ScribbleFile, MissingFileLeavesThePadEmpty)
{
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText("x");
    // A missing file counts as success and clears the pad.
    EXPECT_TRUE(TScribbleFile(dir.path()).Load(doc));
    EXPECT_TRUE(doc.isEmpty());
}

TEST(ScribbleFile, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    QTextDocument first;
    first.setPlainText("the first text");
    TScribbleFile file(dir.path());
    ASSERT_TRUE(file.Save(first));
    // file.path() is the full file name. Its bytes are kept so the test can show that the failed
    // save leaves them unchanged.
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    QObject owner;
    QTextDocument *second = sample(&owner);
    // With a write limit of 20 the larger sample must fail to save, with an error that names the
    // file and the out-of-space cause.
    file.setWriteLimit(20);
    const TResult r = file.Save(*second);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().contains("scrb.zrt"));
    EXPECT_TRUE(r.error().contains("No space left"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The failed save leaves no other file behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"scrb.zrt"});

    // A folder that cannot take the file fails too, without a trace.
    const TResult gone = TScribbleFile(dir.filePath("missing/folder")).Save(*second);
    EXPECT_FALSE(gone);
}

TEST(ScribbleFile, FullDiskKeepsThePreviousFile)
{
    // A real full disk: a tiny tmpfs. The small pad fits in a write buffer,
    // so its bytes would only reach the disk when the file is committed.
    struct Case
    {
        const char *name;
        // The number of 'y' characters in the second pad.
        int characters;
        // Whether the disk is filled after the first save, so that even a small write has no room.
        bool fillFirst;
    };
    const Case cases[] = {
        {"small pad, disk already full", 300, true},
        {"pad larger than the disk", 40000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TinyDisk disk(16);
        // When the tiny disk cannot be mounted, the test is skipped with the reason given.
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString();
        TScribbleFile file(disk.path());
        QTextDocument small;
        small.setPlainText("small");
        // The first save must fit, so that there is a previous file to protect.
        ASSERT_TRUE(file.Save(small));
        if (c.fillFirst) {
            ASSERT_TRUE(disk.Fill());
        }

        QTextDocument next;
        next.setPlainText(QString(c.characters, QLatin1Char('y')));
        const TResult r = file.Save(next);
        // Save must report the failure even when the bytes only reach the disk at commit.
        ASSERT_FALSE(r) << "a save that did not reach the disk was reported as done";
        EXPECT_TRUE(r.error().contains("scrb.zrt"));
        EXPECT_TRUE(r.error().contains("No space left on device")) << r.error().toStdString();
        QTextDocument loaded;
        // The previous content must still load in full.
        ASSERT_TRUE(file.Load(loaded));
        EXPECT_EQ(loaded.toPlainText(), "small");
        // Any leftover name starting with "scrb.zrt." would be a temporary file from the failed
        // save.
        EXPECT_FALSE(QDir(disk.path()).entryList(QDir::Files).join(' ').contains("scrb.zrt."))
            << "no temporary file is left behind";
    }
}

TEST(ScribblePrinting, ThreePagesWithOneInchMargins)
{
    // The text check needs an external PDF-to-text tool, and the test is skipped without it.
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat f;
    f.setFontFamilies({"Times New Roman"});
    f.setFontPointSize(12);
    // Declared outside the loop so the final check compares against the number of lines written.
    int lines = 0;
    // About 45 lines a page on A4 at 12 points with one-inch margins.
    for (; lines < 120; ++lines) {
        if (lines > 0)
            cur.insertBlock();
        // Three-digit zero-padded labels, "P000" to "P119", let the check below expect them in
        // order.
        cur.insertText(QStringLiteral("P%1 scribble line").arg(lines, 3, 10, QLatin1Char('0')), f);
    }
    TPdfPrintTarget target(dir.filePath("pad.pdf"));
    QPagedPaintDevice *device = target.BeginJob("Scribble");
    ASSERT_NE(device, nullptr);
    // At about 45 lines a page, 120 lines need 3 pages, and PrintRichText returns that page count.
    EXPECT_EQ(PrintRichText(doc, *device), 3);
    ASSERT_TRUE(target.EndJob());

    // The first file of the job is read back, and it must hold all three pages.
    const QStringList pages = PdfPages(target.files()[0]);
    EXPECT_EQ(pages.size(), 3);
    const std::vector<PdfWord> words = PdfWords(target.files()[0]);
    // The target's printable area starts 5 mm in; the text one inch further.
    const double edge = 5 / 25.4 * 72 + 72;
    // Every line once, in order, inside the margins. A line pushed to the
    // next page is also drawn clipped away at the foot of the page before;
    // pdftotext still reads it there, so only what is visible counts.
    int seen = 0;
    for (const PdfWord &w : words) {
        // Skips words that are not line labels and words whose bottom lies below the A4 page
        // height of 841.89 points minus the edge, with 2 points of tolerance. The edge is about
        // 14.17 + 72 = 86.17, so the cut is near 757.7.
        if (!w.text.startsWith('P') || w.yMax > 841.89 - edge + 2)
            continue;
        // Visible labels must come in strict order, with no gaps or repeats.
        EXPECT_EQ(w.text, QStringLiteral("P%1").arg(seen, 3, 10, QLatin1Char('0')));
        ++seen;
        // The left edge must be within 2 points of the margin, and the top no more than 2 points
        // above it.
        EXPECT_NEAR(w.xMin, edge, 2);
        EXPECT_GE(w.yMin, edge - 2);
    }
    // Together with the ordering check, this means all 120 lines were seen exactly once.
    EXPECT_EQ(seen, lines);
}
