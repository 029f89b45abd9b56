/*
 * Fills the Scribble page, the print dialog and a printed notes list for the screenshot run. The
 * Scribble page is saved only when the form has a scribble pad, and the view returns to page 0
 * afterwards. The print dialog is saved when there is a print controller. Then, if a calendar is
 * open, its notes around the selected date are printed to a PDF in the picture folder. The first
 * page of that PDF becomes a PNG through the external pdftoppm, and the PDF is removed.
 */
#include "printingscreenshots.h"

#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/printing/listprinting.h"
#include "core/printing/pdfprinttarget.h"
#include "ui/app/mainform.h"
#include "ui/app/mainview.h"
#include "ui/printing/printcontroller.h"
#include "ui/printing/printdlgform.h"
#include "ui/scribble/scribblepad.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Clears the editor and writes three paragraphs: a centred heading, a left-aligned sentence built
// from runs in different formats, and a right-aligned italic line.
void fillScribble(QTextEdit *edit)
{
    edit->clear();
    QTextCursor cur(edit->document());
    // Each run inserts its text with a whole character format of its own, so no format carries
    // over from the run before.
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
    // Changes only the block the cursor is in; it is called after each insertBlock so each
    // paragraph gets its own alignment.
    auto align = [&cur](Qt::Alignment a) {
        QTextBlockFormat b = cur.blockFormat();
        b.setAlignment(a);
        cur.setBlockFormat(b);
    };
    align(Qt::AlignHCenter);
    run(QStringLiteral("Ideas for the new moon"), QStringLiteral("Times New Roman"), 18, true, false, false,
        QColor(0x33, 0x33, 0x99));
    cur.insertBlock();
    align(Qt::AlignLeft);
    run(QStringLiteral("Plant the "), QStringLiteral("Arial"), 11, false, false, false, Qt::black);
    run(QStringLiteral("basil"), QStringLiteral("Arial"), 11, true, false, false, QColor(0x00, 0x80, 0x00));
    run(QStringLiteral(" on the balcony, "), QStringLiteral("Arial"), 11, false, false, false, Qt::black);
    run(QStringLiteral("before the frost"), QStringLiteral("Arial"), 11, false, true, true, QColor(0xcc, 0, 0));
    run(QStringLiteral("."), QStringLiteral("Arial"), 11, false, false, false, Qt::black);
    cur.insertBlock();
    align(Qt::AlignRight);
    run(QStringLiteral("call Mira back on Thursday"), QStringLiteral("Times New Roman"), 14, false, true, false,
        QColor(0x80, 0x00, 0x80));
    // A new cursor from the start moves to the second paragraph and 10 characters right. That is
    // the length of "Plant the ", so the caret sits just before "basil".
    QTextCursor start(edit->document());
    start.movePosition(QTextCursor::NextBlock);
    start.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
    edit->setTextCursor(start);
}

} // namespace

void SavePrintingScreenshots(TMainForm &form, const QString &folder,
                             const std::function<void(QWidget *, const QString &)> &save,
                             const std::function<void(QWidget *, const QString &)> &showAndSave)
{
    QTabWidget *pages = form.view().pages();
    if (TScribblePad *pad = form.scribblePad()) {
        const int index = pages->indexOf(form.view().scribblePage());
        // The Scribble tab is found by its page widget, not by a fixed index.
        pages->setCurrentIndex(index);
        fillScribble(pad->editor());
        pad->editor()->setFocus();
        pad->ShowScribbleFormat();
        save(&form, QStringLiteral("main_scribble_formatted"));
        pages->setCurrentIndex(0);
    }

    TPrintController *printing = form.printing();
    if (!printing)
        return;
    TOpenCalendar &calendar = form.calendar();
    // The dialog is prepared for sign calendars when the open calendar is one.
    printing->dialog()->FormShow(calendar.definition().IsSignCalendar());
    showAndSave(printing->dialog(), QStringLiteral("dialog_print"));

    // The notes list of the current sign, first page.
    if (!calendar.IsOpen())
        return;
    TPrintChoices choices = printing->dialog()->Choices(calendar.days().WeekStartsOnMonday(), calendar.definition());
    choices.tasks = false;
    // Only notes are printed, from 20 days before to 20 days after the selected date.
    choices.range = {calendar.days().SelectedDate() - 20, calendar.days().SelectedDate() + 20};
    const QString pdf = QDir(folder).filePath(QStringLiteral("print_notes_list.pdf"));
    TPdfPrintTarget target(pdf, 300);
    PrintNotesTasks(target, choices, calendar.database().connection(), *calendar.layers(),
                    *calendar.calendarData(), calendar.clock().now(), TFormatSettings::system());
    // If the print wrote no file, no picture is made.
    if (target.files().isEmpty())
        return;
    // pdftoppm renders only page 1 (-f 1 -l 1) at 60 dpi as PNG. With -singlefile it adds no page
    // number, so the file is print_notes_list.png. Its exit code is ignored, so a missing pdftoppm
    // only means no picture.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                       target.files().first(), QDir(folder).filePath(QStringLiteral("print_notes_list"))});
    // Only the PNG stays in the picture folder.
    QFile::remove(pdf);
}
