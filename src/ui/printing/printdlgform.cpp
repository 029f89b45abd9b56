/*
 * Builds and runs the "Print Notes/Tasks" dialog, which owns one QPrinter and keeps it pointed at
 * whichever printer entry the combo box shows. Check boxes, six range radio buttons and a copies
 * spin box record what to print. FormShow must run before each showing, as Execute does: it
 * rebuilds the printer list from the injected source, adds a PDF entry when none is listed,
 * restores the previous choice and resets the range mode. cmbPrintersChange copies the chosen
 * entry into the labels and the QPrinter, EnableControls keeps dependent controls in step, and
 * applyMode recaptions the month/sign controls. Choices and GetPrintRange read the controls back
 * after the dialog closes.
 */
#include "ui/printing/printdlgform.h"

#include "core/calendar/zodiacdefinition.h"
#include "core/datetime/datetime.h"
#include "ui/controls/mnemonics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Sets the object name and returns the same widget, so creating, naming and storing a widget fits
// in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Three copies of a two-page document: collated (1 2, 1 2, 1 2) or not
// (1 1 1, 2 2 2).
QPixmap copiesPicture(bool collated)
{
    // 150 x 44 pixels, the same fixed size that build() gives ntCopies.
    QPixmap pm(150, 44);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Row 0 is the uncollated page order and row 1 the collated one; `collated` picks the row.
    const int pages[2][6] = {{1, 1, 1, 2, 2, 2}, {1, 2, 1, 2, 1, 2}};
    for (int i = 0; i < 6; ++i) {
        // Collated copies form three groups of two sheets and uncollated ones two groups of three,
        // with 6 pixels of gap per group. For example collated i = 5 is in group 2, so x = 4 + 110
        // + 12 = 126 and the sheet ends at 144, inside the 150-pixel picture.
        const int group = collated ? i / 2 : i / 3;
        const int x = 4 + i * 22 + group * 6;
        // Odd sheets sit 2 pixels lower than even ones, giving a staggered row of 18 x 26 sheets.
        const QRect sheet(x, 6 + (i % 2) * 2, 18, 26);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        p.drawText(sheet, Qt::AlignCenter, QString::number(pages[collated ? 1 : 0][i]));
    }
    return pm;
}

QString pdfFilePath()
{
    // Falls back to the home folder when there is no Documents location or it does not exist on
    // disk. The file name is fixed, so every fresh PDF entry suggests the same path.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Selvane Data.pdf"));
}

} // namespace

TPrintDlgForm::TPrintDlgForm(const Clock &clock, QWidget *parent, PrinterSource printers)
    : QDialog(parent), m_clock(clock), m_source(std::move(printers)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PrintDlgForm"));
    setWindowTitle(QStringLiteral("Print"));
    build();
    // The custom date pickers are seeded from the injected clock rather than the system date, so a
    // fixed clock fixes them too. build() must run first because the pickers are created there.
    const TDateTime now = m_clock.now();
    pickStartDate->setDate(ToQDate(now));
    pickEndDate->setDate(ToQDate(now + 7));
    // Captions the month controls for the default mode before any FormShow.
    applyMode();
}

TPrintDlgForm::~TPrintDlgForm() = default;

void TPrintDlgForm::build()
{
    auto *outer = new QVBoxLayout(this);

    auto *grpPrinter = named(new QGroupBox(QStringLiteral("Printer"), this), "grpPrinter");
    auto *pg = new QGridLayout(grpPrinter);
    cmbPrinters = named(new QComboBox(grpPrinter), "cmbPrinters");
    btnProperties = named(new QPushButton(QStringLiteral("P&roperties"), grpPrinter), "btnProperties");
    labStatus = named(new QLabel(grpPrinter), "labStatus");
    labType = named(new QLabel(grpPrinter), "labType");
    labWhere = named(new QLabel(grpPrinter), "labWhere");
    labComment = named(new QLabel(grpPrinter), "labComment");
    labWhere->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *labName = new QLabel(QStringLiteral("&Name:"), grpPrinter);
    labName->setBuddy(cmbPrinters);
    pg->addWidget(labName, 0, 0);
    pg->addWidget(cmbPrinters, 0, 1);
    pg->addWidget(btnProperties, 0, 2);
    // Captions and value labels are paired by index and placed on rows 1 to 4 under the name row.
    // The value labels span columns 1 and 2, below the combo and the Properties button.
    const char *captions[] = {"Status:", "Type:", "Where:", "Comment:"};
    QLabel *values[] = {labStatus, labType, labWhere, labComment};
    for (int i = 0; i < 4; ++i) {
        pg->addWidget(new QLabel(QString::fromLatin1(captions[i]), grpPrinter), i + 1, 0);
        values[i]->setMinimumWidth(10);
        pg->addWidget(values[i], i + 1, 1, 1, 2);
    }
    pg->setColumnStretch(1, 1);
    outer->addWidget(grpPrinter);

    auto *grpOptions = named(new QGroupBox(QStringLiteral("Options"), this), "grpOptions");
    auto *og = new QGridLayout(grpOptions);
    ckboxTasks = named(new QCheckBox(QStringLiteral("Print t&asks"), grpOptions), "ckboxTasks");
    ckboxDoneTasks = named(new QCheckBox(QStringLiteral("&Include done tasks"), grpOptions), "ckboxDoneTasks");
    ckboxNotes = named(new QCheckBox(QStringLiteral("Print n&otes"), grpOptions), "ckboxNotes");
    // All three boxes start checked only at construction; later showings keep whatever the user
    // left.
    for (QCheckBox *box : {ckboxTasks, ckboxDoneTasks, ckboxNotes})
        box->setChecked(true);
    og->addWidget(ckboxTasks, 0, 0, 1, 3);
    auto *doneRow = new QHBoxLayout;
    doneRow->addSpacing(20);
    doneRow->addWidget(ckboxDoneTasks);
    og->addLayout(doneRow, 1, 0, 1, 3);
    og->addWidget(ckboxNotes, 2, 0, 1, 3);

    const char *names[] = {"rbToday", "rbThisWeek", "rbThisMonth", "rbNextWeek", "rbNextMonth", "rbCustom"};
    const char *texts[] = {"To&day", "This &week", "This month", "Ne&xt week", "Next month", "C&ustom"};
    // Array indexes follow TPrintRangeChoice, so `names`, `texts` and every
    // m_range[size_t(choice)] lookup rely on that order. Each click re-runs EnableControls so the
    // rest-of boxes and custom pickers follow the chosen button.
    for (size_t i = 0; i < m_range.size(); ++i) {
        m_range[i] = named(new QRadioButton(QString::fromLatin1(texts[i]), grpOptions), names[i]);
        connect(m_range[i], &QRadioButton::clicked, this, &TPrintDlgForm::EnableControls);
    }
    m_range[size_t(TPrintRangeChoice::ThisWeek)]->setChecked(true);
    ckboxRestOfWeek =
        named(new QCheckBox(QStringLiteral("including the rest of this wee&k"), grpOptions), "ckboxRestOfWeek");
    ckboxRestOfMonth = named(new QCheckBox(QStringLiteral("including the rest of this month"), grpOptions),
                             "ckboxRestOfMonth");
    ckboxRestOfWeek->setChecked(true);
    ckboxRestOfMonth->setChecked(true);
    btnToggleMonthSign = named(new QToolButton(grpOptions), "btnToggleMonthSign");
    btnToggleMonthSign->setText(QStringLiteral("\u21c4"));
    btnToggleMonthSign->setAutoRaise(true);
    labFrom = named(new QLabel(QStringLiteral("&from:"), grpOptions), "labFrom");
    labTo = named(new QLabel(QStringLiteral("&to:"), grpOptions), "labTo");
    pickStartDate = named(new QDateEdit(grpOptions), "pickStartDate");
    pickEndDate = named(new QDateEdit(grpOptions), "pickEndDate");
    for (QDateEdit *pick : {pickStartDate, pickEndDate})
        pick->setCalendarPopup(true);
    labFrom->setBuddy(pickStartDate);
    labTo->setBuddy(pickEndDate);

    // The range buttons go in column 0, indented by 20 pixels. The rest-of boxes and the custom
    // pickers sit in column 1, on the row of the button they depend on.
    auto *ranges = new QGridLayout;
    ranges->setContentsMargins(20, 0, 0, 0);
    using C = TPrintRangeChoice;
    ranges->addWidget(m_range[size_t(C::Today)], 0, 0);
    ranges->addWidget(m_range[size_t(C::ThisWeek)], 1, 0);
    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(m_range[size_t(C::ThisMonth)]);
    monthRow->addWidget(btnToggleMonthSign);
    monthRow->addStretch();
    ranges->addLayout(monthRow, 2, 0);
    ranges->addWidget(m_range[size_t(C::NextWeek)], 3, 0);
    ranges->addWidget(ckboxRestOfWeek, 3, 1);
    ranges->addWidget(m_range[size_t(C::NextMonth)], 4, 0);
    ranges->addWidget(ckboxRestOfMonth, 4, 1);
    ranges->addWidget(m_range[size_t(C::Custom)], 5, 0);
    auto *customRow = new QHBoxLayout;
    customRow->addWidget(labFrom);
    customRow->addWidget(pickStartDate);
    customRow->addWidget(labTo);
    customRow->addWidget(pickEndDate);
    ranges->addLayout(customRow, 5, 1);
    og->addLayout(ranges, 3, 0, 1, 3);

    ckboxBody = named(new QCheckBox(QStringLiteral("Print both su&bject and body"), grpOptions), "ckboxBody");
    ckboxBody->setChecked(true);
    og->addWidget(ckboxBody, 4, 0, 1, 3);

    labCopies = named(new QLabel(QStringLiteral("Number of copie&s:"), grpOptions), "labCopies");
    spinCopies = named(new QSpinBox(grpOptions), "spinCopies");
    // From 1 to 9999 copies, starting at 1.
    spinCopies->setRange(1, 9999);
    spinCopies->setValue(1);
    labCopies->setBuddy(spinCopies);
    ntCopies = named(new QStackedWidget(grpOptions), "ntCopies");
    // Page 0 is the uncollated picture and page 1 the collated one; cmbPrintersChange and
    // btnPropertiesClick select a page with collate ? 1 : 0.
    for (bool collated : {false, true}) {
        auto *page = new QLabel(ntCopies);
        page->setObjectName(collated ? QStringLiteral("Collate") : QStringLiteral("NoCollate"));
        page->setPixmap(copiesPicture(collated));
        ntCopies->addWidget(page);
    }
    ntCopies->setFixedSize(150, 44);
    auto *copiesRow = new QHBoxLayout;
    copiesRow->addWidget(labCopies);
    copiesRow->addWidget(spinCopies);
    copiesRow->addStretch();
    copiesRow->addWidget(ntCopies);
    og->addLayout(copiesRow, 5, 0, 1, 3);
    outer->addWidget(grpOptions, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = named(new QPushButton(QStringLiteral("&Print"), this), "btnPrint");
    btnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel");
    btnPrint->setDefault(true);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(btnPrint, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps the labels and the QPrinter following the combo. FormShow blocks this signal while it
    // refills the combo and calls the handler once itself.
    connect(cmbPrinters, &QComboBox::currentIndexChanged, this, &TPrintDlgForm::cmbPrintersChange);
    connect(btnProperties, &QPushButton::clicked, this, &TPrintDlgForm::btnPropertiesClick);
    // Unchecking tasks disables the done-tasks box; unchecking notes disables the whole range
    // group and the body box.
    connect(ckboxTasks, &QCheckBox::clicked, this, &TPrintDlgForm::EnableControls);
    connect(ckboxNotes, &QCheckBox::clicked, this, &TPrintDlgForm::EnableControls);
    connect(btnToggleMonthSign, &QToolButton::clicked, this, &TPrintDlgForm::btnToggleMonthSignClick);

    // 433 x 449 at least; the layout may ask for more with larger fonts.
    resize(sizeHint().expandedTo(QSize(433, 449)));
}

void TPrintDlgForm::FormShow(bool signCalendar)
{
    // Without a source the list starts empty, so only the PDF entry appears.
    m_printers = m_source ? m_source() : std::vector<TPrinterEntry>{};
    // A PDF file is always offered after the system's printers, so nobody
    // is left without a way to keep the lists.
    const bool hasPdf =
        std::any_of(m_printers.begin(), m_printers.end(), [](const TPrinterEntry &e) { return e.isPdf; });
    // The entry is added only when no listed entry is already a PDF one.
    if (!hasPdf) {
        TPrinterEntry pdf;
        pdf.name = PrintToPdfName();
        pdf.status = QStringLiteral("Ready");
        pdf.type = QStringLiteral("PDF file");
        pdf.where = pdfFilePath();
        pdf.isPdf = true;
        m_printers.push_back(pdf);
    }
    // The name shown before this showing is kept. On the first showing the combo is empty, so the
    // system default printer is looked for instead. If the name is missing from the new list,
    // index 0 is taken.
    const QString previous = cmbPrinters->currentText();
    const QString current = previous.isEmpty() ? QPrinterInfo::defaultPrinterName() : previous;
    {
        // Signals are blocked so clear() and addItem() do not run cmbPrintersChange against a
        // half-filled combo; it is called once below instead.
        const QSignalBlocker block(cmbPrinters);
        cmbPrinters->clear();
        for (const TPrinterEntry &e : m_printers)
            cmbPrinters->addItem(e.name);
        const int index = cmbPrinters->findText(current);
        cmbPrinters->setCurrentIndex(index >= 0 ? index : 0);
    }
    // Needed even when the index did not change, because m_printers was replaced and the QPrinter
    // and labels must follow the new entry.
    cmbPrintersChange();
    EnableControls();
    // The range mode is reset on every showing from signCalendar, so a toggle made during an
    // earlier showing does not carry over.
    m_mode = InitialPrintRangeMode(signCalendar);
    applyMode();
}

int TPrintDlgForm::Execute(bool signCalendar)
{
    FormShow(signCalendar);
    // Returns QDialog::Accepted when Print was pressed, and Rejected for Cancel or closing.
    return exec();
}

const TPrinterEntry *TPrintDlgForm::ChosenPrinter() const
{
    // The combo rows match m_printers one to one because both are filled from the same loop. The
    // returned pointer points into m_printers, so it is valid only until the next FormShow
    // rebuilds that vector.
    const int index = cmbPrinters->currentIndex();
    if (index < 0 || size_t(index) >= m_printers.size())
        return nullptr;
    return &m_printers[size_t(index)];
}

QLabel *TPrintDlgForm::valueLabel(int index) const
{
    QLabel *labels[] = {labStatus, labType, labWhere, labComment};
    // Indices outside 0 to 3 give nullptr.
    return index >= 0 && index < 4 ? labels[index] : nullptr;
}

int TPrintDlgForm::Copies() const
{
    // A disabled spin box counts as one copy.
    return spinCopies->isEnabled() ? spinCopies->value() : 1;
}

void TPrintDlgForm::cmbPrintersChange()
{
    // Labels are cleared first, so when there is no chosen entry they stay blank and the QPrinter
    // is left unchanged.
    for (QLabel *label : {labStatus, labType, labWhere, labComment})
        label->clear();
    const TPrinterEntry *e = ChosenPrinter();
    if (!e)
        return;
    // For the PDF entry, `where` is the output file; other entries are addressed by name.
    if (e->isPdf) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(e->where);
    } else {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPrinterName(e->name);
    }
    labStatus->setText(e->status);
    labType->setText(e->type);
    labWhere->setText(e->where);
    labComment->setText(e->comment);
    // The collate picture and the QPrinter take the entry's default, replacing anything set
    // earlier through Properties.
    ntCopies->setCurrentIndex(e->collate ? 1 : 0);
    m_printer->setCollateCopies(e->collate);
}

void TPrintDlgForm::btnPropertiesClick()
{
    // The settings stay with the program; the printer's system-wide defaults
    // are left alone.
    QPageSetupDialog dialog(m_printer.get(), this);
    // On acceptance the picture is re-read from the printer, so it matches the printer's collation
    // after the page setup dialog.
    if (dialog.exec() != QDialog::Accepted)
        return;
    ntCopies->setCurrentIndex(m_printer->collateCopies() ? 1 : 0);
}

void TPrintDlgForm::btnToggleMonthSignClick()
{
    // Switches to the mode ToggledPrintRangeMode returns, then recaptions the controls to match.
    m_mode = ToggledPrintRangeMode(m_mode);
    applyMode();
}

void TPrintDlgForm::applyMode()
{
    // The toggle button's enabled state and tooltip come from the same mode texts as the captions.
    const TPrintRangeTexts t = PrintRangeTexts(m_mode);
    btnToggleMonthSign->setEnabled(t.toggleEnabled);
    btnToggleMonthSign->setToolTip(t.toggleHint);
    // The month/sign captions change with the mode; their letters are the
    // first ones the rest of the dialog leaves free.
    QString used = QStringLiteral("nraiodwxkftbspcu");
    m_range[size_t(TPrintRangeChoice::ThisMonth)]->setText(Mnemonics::Assign(t.thisMonth, used));
    m_range[size_t(TPrintRangeChoice::NextMonth)]->setText(Mnemonics::Assign(t.nextMonth, used));
    ckboxRestOfMonth->setText(Mnemonics::Assign(t.restOfMonth, used));
}

void TPrintDlgForm::EnableControls()
{
    using C = TPrintRangeChoice;
    const bool notes = ckboxNotes->isChecked();
    // Done tasks depend only on tasks; every range control and the body box depend on notes.
    ckboxDoneTasks->setEnabled(ckboxTasks->isChecked());
    ckboxBody->setEnabled(notes);
    for (QRadioButton *rb : m_range)
        rb->setEnabled(notes);
    // Each rest-of box needs notes and its own radio button. For example, notes checked with This
    // week chosen disables both boxes.
    ckboxRestOfWeek->setEnabled(notes && m_range[size_t(C::NextWeek)]->isChecked());
    ckboxRestOfMonth->setEnabled(notes && m_range[size_t(C::NextMonth)]->isChecked());
    // The date pickers and their labels are enabled only for Custom with notes checked.
    const bool custom = notes && m_range[size_t(C::Custom)]->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{labFrom, labTo, pickStartDate, pickEndDate})
        w->setEnabled(custom);
}

TPeriod TPrintDlgForm::GetPrintRange(bool weekStartsOnMonday, const TZodiacDefinition &definition) const
{
    TPrintRangeOptions o;
    // Radio buttons sharing grpOptions are mutually exclusive, so at most one is checked. When
    // none is, choice keeps the TPrintRangeOptions default.
    for (size_t i = 0; i < m_range.size(); ++i)
        if (m_range[i]->isChecked())
            o.choice = TPrintRangeChoice(i);
    o.mode = m_mode;
    o.restOfWeek = ckboxRestOfWeek->isChecked();
    o.restOfMonth = ckboxRestOfMonth->isChecked();
    o.customStart = FromQDate(pickStartDate->date());
    o.customEnd = FromQDate(pickEndDate->date());
    // The custom dates are passed whichever button is chosen, and the current day comes from the
    // injected clock.
    return ::GetPrintRange(o, m_clock.today(), weekStartsOnMonday, definition);
}

TPrintChoices TPrintDlgForm::Choices(bool weekStartsOnMonday, const TZodiacDefinition &definition) const
{
    TPrintChoices c;
    c.tasks = ckboxTasks->isChecked();
    c.doneTasks = ckboxDoneTasks->isChecked();
    c.notes = ckboxNotes->isChecked();
    c.body = ckboxBody->isChecked();
    // The range is computed even when notes is unchecked. The tasks, done-tasks and body flags are
    // copied as they stand, whether or not their boxes are enabled.
    c.range = GetPrintRange(weekStartsOnMonday, definition);
    return c;
}
