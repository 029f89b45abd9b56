/*
 * Builds the export dialog and keeps its controls consistent: layer checks, item kinds, a date
 * interval and a format. Prepare fills the layer list and the format choice with signals blocked,
 * then runs ApplyFormat and UpdateControls itself. ApplyFormat locks the item kinds while CSV is
 * chosen and restores the remembered choice afterwards, and UpdateControls decides whether Export
 * is enabled. Options and OnlyLayerName read the final state back; Options picks the format by the
 * extension found in the combo text.
 */
#include "ui/exchange/exportform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// ApplyFormat and Options look for the extensions in these texts, so changing an extension changes
// which format is picked.
const QString SlvFormat = QStringLiteral("SLV Export File (*.slv)");
const QString CsvFormatText = QStringLiteral("Comma Separated Values (*.csv)");
const QString IcalFormatText = QStringLiteral("iCalendar File (*.ics)");
}

TExportForm::TExportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Export"));
    resize(433, 329);
    cklstboxLayers = new QListWidget(this);
    cklstboxLayers->setObjectName(QStringLiteral("cklstboxLayers"));
    cklstboxLayers->setAccessibleName(QStringLiteral("Layers to export"));
    btnAll = new QPushButton(QStringLiteral("A&ll"), this);
    btnInvert = new QPushButton(QStringLiteral("&Invert"), this);
    btnNone = new QPushButton(QStringLiteral("N&one"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnInvert->setObjectName(QStringLiteral("btnInvert"));
    btnNone->setObjectName(QStringLiteral("btnNone"));
    // Click focus keeps the three list buttons out of the Tab order while a mouse click still
    // works.
    for (QPushButton *b : {btnAll, btnInvert, btnNone})
        b->setFocusPolicy(Qt::ClickFocus);
    ckboxNotes = new QCheckBox(QStringLiteral("&Notes"), this);
    ckboxTasks = new QCheckBox(QStringLiteral("T&asks"), this);
    ckboxNotes->setObjectName(QStringLiteral("ckboxNotes"));
    ckboxTasks->setObjectName(QStringLiteral("ckboxTasks"));
    ckboxNotes->setChecked(true);
    ckboxTasks->setChecked(true);
    pickStartDate = new QDateEdit(this);
    pickEndDate = new QDateEdit(this);
    pickStartDate->setObjectName(QStringLiteral("pickStartDate"));
    pickEndDate->setObjectName(QStringLiteral("pickEndDate"));
    pickStartDate->setCalendarPopup(true);
    pickEndDate->setCalendarPopup(true);
    // The default interval runs from 1 January seven years back to 1 January eight years ahead, so
    // with the current year Y the pickers show Y-7 to Y+8.
    const int year = QDate::currentDate().year();
    pickStartDate->setDate(QDate(year - 7, 1, 1));
    pickEndDate->setDate(QDate(year + 8, 1, 1));
    comboFormat = new QComboBox(this);
    comboFormat->setObjectName(QStringLiteral("comboFormat"));
    btnExport = new QPushButton(QStringLiteral("&Export"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnExport->setDefault(true);

    auto *left = new QVBoxLayout;
    auto *labLayers = new QLabel(QStringLiteral("&Select Layers to Export:"), this);
    labLayers->setBuddy(cklstboxLayers);
    left->addWidget(labLayers);
    left->addWidget(cklstboxLayers, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnAll);
    listButtons->addWidget(btnInvert);
    listButtons->addWidget(btnNone);
    left->addLayout(listButtons);

    auto *items = new QGroupBox(QStringLiteral("Export Items"), this);
    auto *itemsLayout = new QHBoxLayout(items);
    itemsLayout->addWidget(ckboxNotes);
    itemsLayout->addWidget(ckboxTasks);
    auto *interval = new QGroupBox(QStringLiteral("Export Date Interval"), this);
    auto *intervalLayout = new QGridLayout(interval);
    auto *labFrom = new QLabel(QStringLiteral("&From:"), interval);
    labFrom->setBuddy(pickStartDate);
    intervalLayout->addWidget(labFrom, 0, 0);
    intervalLayout->addWidget(pickStartDate, 0, 1);
    auto *labTo = new QLabel(QStringLiteral("&To:"), interval);
    labTo->setBuddy(pickEndDate);
    intervalLayout->addWidget(labTo, 1, 0);
    intervalLayout->addWidget(pickEndDate, 1, 1);
    auto *format = new QGroupBox(QStringLiteral("Export Format"), this);
    auto *formatLayout = new QVBoxLayout(format);
    auto *labFormat = new QLabel(QStringLiteral("Choose Export Fo&rmat:"), format);
    labFormat->setBuddy(comboFormat);
    formatLayout->addWidget(labFormat);
    formatLayout->addWidget(comboFormat);
    auto *right = new QVBoxLayout;
    right->addWidget(items);
    right->addWidget(interval);
    right->addWidget(format);
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    connect(btnAll, &QPushButton::clicked, this, [this] { checkAll(1); });
    connect(btnNone, &QPushButton::clicked, this, [this] { checkAll(0); });
    connect(btnInvert, &QPushButton::clicked, this, [this] { checkAll(2); });
    // Any single check change in the list re-evaluates Export; bulk changes block this signal and
    // call UpdateControls once instead.
    connect(cklstboxLayers, &QListWidget::itemChanged, this, [this] { UpdateControls(); });
    for (QCheckBox *box : {ckboxNotes, ckboxTasks}) {
        // A user click is remembered only while the boxes are enabled, that is outside CSV, where
        // ApplyFormat owns their state; leaving CSV restores the remembered pair.
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateControls();
            if (ckboxNotes->isEnabled()) {
                m_rememberedNotes = ckboxNotes->isChecked();
                m_rememberedTasks = ckboxTasks->isChecked();
            }
        });
    }
    connect(comboFormat, &QComboBox::currentIndexChanged, this, [this] {
        ApplyFormat();
        UpdateControls();
    });
    // The two handlers keep start no later than end: moving start past end drags end along, and
    // moving end before start drags start. The dragged picker's own dateChanged then finds the
    // pair in order and changes nothing.
    connect(pickStartDate, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (d > pickEndDate->date())
            pickEndDate->setDate(d);
    });
    connect(pickEndDate, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (d < pickStartDate->date())
            pickStartDate->setDate(d);
    });
    connect(btnExport, &QPushButton::clicked, this, [this] { emit exportRequested(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both blockers stop the list and the combo from calling back while they are half filled; the
// explicit ApplyFormat and UpdateControls at the end then run once on the finished state. If the
// form last showed CSV, m_csv is still true here, so ApplyFormat sees the switch to the first
// format and restores the remembered Notes and Tasks checks.
void TExportForm::Prepare(const std::vector<TLayerItem> &layers)
{
    const QSignalBlocker block(cklstboxLayers);
    cklstboxLayers->clear();
    for (const TLayerItem &layer : layers) {
        auto *item = new QListWidgetItem(layer.name, cklstboxLayers);
        // The layer id rides in UserRole; Options reads it back with toInt for each checked row.
        item->setData(Qt::UserRole, layer.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(layer.checked ? Qt::Checked : Qt::Unchecked);
    }
    {
        const QSignalBlocker blockFormat(comboFormat);
        comboFormat->clear();
        comboFormat->addItems({SlvFormat, CsvFormatText, IcalFormatText});
        comboFormat->setCurrentIndex(0);
        // The format texts are long; the layer list gives way to them.
        comboFormat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        comboFormat->setMinimumWidth(comboFormat->sizeHint().width());
    }
    ApplyFormat();
    UpdateControls();
}

void TExportForm::SetDates(TDateTime start, TDateTime end)
{
    pickStartDate->setDate(ToQDate(start));
    pickEndDate->setDate(ToQDate(end));
}

int TExportForm::checkedCount() const
{
    int n = 0;
    for (int i = 0; i < cklstboxLayers->count(); ++i)
        n += cklstboxLayers->item(i)->checkState() == Qt::Checked ? 1 : 0;
    return n;
}

void TExportForm::checkAll(int how)
{
    const QSignalBlocker block(cklstboxLayers);
    for (int i = 0; i < cklstboxLayers->count(); ++i) {
        QListWidgetItem *item = cklstboxLayers->item(i);
        // With how 2 an item ends up checked exactly when it was not checked before; otherwise 1
        // means checked and any other value unchecked.
        const bool checked = how == 2 ? item->checkState() != Qt::Checked : how == 1;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    UpdateControls();
}

void TExportForm::UpdateControls()
{
    // Export needs at least one checked layer and at least one item kind. In CSV, Notes is forced
    // on, so only the layer count matters there.
    btnExport->setEnabled(checkedCount() > 0 && (ckboxNotes->isChecked() || ckboxTasks->isChecked()));
}

// Entering CSV (csv true, m_csv false) first saves the current checks, then forces Notes on and
// Tasks off and disables both; leaving CSV restores the saved pair. Outside CSV the checks are
// left alone. Example: Notes off and Tasks on, switch to CSV, and the saved pair is (off, on)
// while the boxes show (on, off); switch to iCalendar and they show (off, on) again.
void TExportForm::ApplyFormat()
{
    const bool csv = comboFormat->currentText().contains(QLatin1String(".csv"));
    if (csv && !m_csv) {
        m_rememberedNotes = ckboxNotes->isChecked();
        m_rememberedTasks = ckboxTasks->isChecked();
    }
    if (csv) {
        ckboxNotes->setChecked(true);
        ckboxTasks->setChecked(false);
    } else if (m_csv) {
        ckboxNotes->setChecked(m_rememberedNotes);
        ckboxTasks->setChecked(m_rememberedTasks);
    }
    ckboxNotes->setEnabled(!csv);
    ckboxTasks->setEnabled(!csv);
    m_csv = csv;
}

TExportOptions TExportForm::Options() const
{
    TExportOptions o;
    // m_csv decides CSV; otherwise text containing .ics means iCalendar, and anything else, the
    // first entry included, means Exchange.
    o.format = m_csv ? TExportOptions::Csv
                     : comboFormat->currentText().contains(QLatin1String(".ics")) ? TExportOptions::Ical
                                                                                   : TExportOptions::Exchange;
    o.notes = ckboxNotes->isChecked();
    // For CSV, Tasks is cleared here whatever the checkbox shows.
    o.tasks = !m_csv && ckboxTasks->isChecked();
    o.startDate = FromQDate(pickStartDate->date());
    o.endDate = FromQDate(pickEndDate->date());
    for (int i = 0; i < cklstboxLayers->count(); ++i) {
        if (cklstboxLayers->item(i)->checkState() == Qt::Checked)
            o.layerIds.append(cklstboxLayers->item(i)->data(Qt::UserRole).toInt());
    }
    return o;
}

// Scans the checked rows: the first one sets the name and a second returns empty at once. With no
// checked row the result is empty too, so a non-empty result means exactly one layer is checked.
QString TExportForm::OnlyLayerName() const
{
    QString name;
    for (int i = 0; i < cklstboxLayers->count(); ++i) {
        if (cklstboxLayers->item(i)->checkState() != Qt::Checked)
            continue;
        if (!name.isEmpty())
            return QString();
        name = cklstboxLayers->item(i)->text();
    }
    return name;
}
