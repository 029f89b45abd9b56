/*
 * Builds the import dialog and keeps its choices consistent. The owner fills it in steps:
 * SetPreview lists what the file holds and decides which item kinds can be chosen, SetExpansion
 * shows or hides the panel for repeating events turned into single notes, and SetLayers offers the
 * existing layers and resets the target and duplicate choices. UpdateControls runs after each of
 * these and on every relevant toggle, enabling the target widgets and Finish. Options reads the
 * final choices back.
 */
#include "ui/exchange/importform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Preview lists are for reading only: they are sorted, allow no selection and take no keyboard
// focus, so Tab skips them.
QListWidget *previewList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}
} // namespace

TImportForm::TImportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportForm"));
    setWindowTitle(QStringLiteral("Import"));
    resize(489, 417);
    auto *items = new QGroupBox(QStringLiteral("Import Items"), this);
    ckboxNotes = new QCheckBox(QStringLiteral("&Notes"), items);
    ckboxNotes->setObjectName(QStringLiteral("ckboxNotes"));
    lboxNotes = previewList(items, "lboxNotes");
    lboxNotes->setAccessibleName(QStringLiteral("Notes in the file"));
    ckboxTasks = new QCheckBox(QStringLiteral("&Tasks"), items);
    ckboxTasks->setObjectName(QStringLiteral("ckboxTasks"));
    lboxTasks = previewList(items, "lboxTasks");
    lboxTasks->setAccessibleName(QStringLiteral("Tasks in the file"));
    auto *itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(ckboxNotes);
    itemsLayout->addWidget(lboxNotes, 2);
    itemsLayout->addWidget(ckboxTasks);
    itemsLayout->addWidget(lboxTasks, 1);

    // iCalendar events whose repeat has no equal here come as single notes.
    pnlExpansion = new QWidget(items);
    pnlExpansion->setObjectName(QStringLiteral("pnlExpansion"));
    spinFirstYear = new QSpinBox(pnlExpansion);
    spinLastYear = new QSpinBox(pnlExpansion);
    spinFirstYear->setObjectName(QStringLiteral("spinFirstYear"));
    spinLastYear->setObjectName(QStringLiteral("spinLastYear"));
    // Both year spins share one range, so either bound can be reached by both; the handlers below
    // keep first no later than last.
    for (QSpinBox *spin : {spinFirstYear, spinLastYear})
        spin->setRange(MinYear, MaxYear);
    m_expansionLabel = new QLabel(pnlExpansion);
    m_expansionLabel->setBuddy(spinFirstYear);
    // A rule may bring a flood of occurrences: each event brings at most
    // this many, and those repeating hourly or more often only when asked.
    spinMaxOccurrences = new QSpinBox(pnlExpansion);
    spinMaxOccurrences->setObjectName(QStringLiteral("spinMaxOccurrences"));
    spinMaxOccurrences->setRange(1, 100000);
    spinMaxOccurrences->setValue(IcalFormat::DefaultMaxOccurrences);
    spinMaxOccurrences->setAccessibleName(QStringLiteral("Notes of one repeating event at most"));
    auto *maxLabel = new QLabel(QStringLiteral("&up to"), pnlExpansion);
    maxLabel->setBuddy(spinMaxOccurrences);
    ckboxSubDaily = new QCheckBox(QStringLiteral("Also events repeating &hourly or more often"), pnlExpansion);
    ckboxSubDaily->setObjectName(QStringLiteral("ckboxSubDaily"));
    auto *expansionLayout = new QVBoxLayout(pnlExpansion);
    expansionLayout->setContentsMargins(0, 0, 0, 0);
    auto *yearsRow = new QHBoxLayout;
    yearsRow->addWidget(m_expansionLabel);
    yearsRow->addWidget(spinFirstYear);
    yearsRow->addWidget(new QLabel(QStringLiteral("to"), pnlExpansion));
    yearsRow->addWidget(spinLastYear);
    yearsRow->addWidget(maxLabel);
    yearsRow->addWidget(spinMaxOccurrences);
    yearsRow->addWidget(new QLabel(QStringLiteral("each"), pnlExpansion));
    yearsRow->addStretch();
    expansionLayout->addLayout(yearsRow);
    expansionLayout->addWidget(ckboxSubDaily);
    itemsLayout->addWidget(pnlExpansion);
    // Raising first above last pulls last up, and lowering last below first pulls first down. The
    // moved spin's own valueChanged then finds the pair in order and changes nothing.
    connect(spinFirstYear, &QSpinBox::valueChanged, this, [this](int year) {
        if (spinLastYear->value() < year)
            spinLastYear->setValue(year);
    });
    connect(spinLastYear, &QSpinBox::valueChanged, this, [this](int year) {
        if (spinFirstYear->value() > year)
            spinFirstYear->setValue(year);
    });

    auto *target = new QGroupBox(QStringLiteral("Target Layer"), this);
    rbNewLayer = new QRadioButton(QStringLiteral("Import as ne&w layer"), target);
    rbOldLayer = new QRadioButton(QStringLiteral("Import to e&xisting layer:"), target);
    cmbLayer = new QComboBox(target);
    rbDupReplace = new QRadioButton(QStringLiteral("&Replace duplicates with items imported."), target);
    rbDupOk = new QRadioButton(QStringLiteral("&Allow duplicates to be created."), target);
    rbDupNo = new QRadioButton(QStringLiteral("&Do not import duplicates."), target);
    rbNewLayer->setObjectName(QStringLiteral("rbNewLayer"));
    rbOldLayer->setObjectName(QStringLiteral("rbOldLayer"));
    cmbLayer->setObjectName(QStringLiteral("cmbLayer"));
    rbDupReplace->setObjectName(QStringLiteral("rbDupReplace"));
    rbDupOk->setObjectName(QStringLiteral("rbDupOk"));
    rbDupNo->setObjectName(QStringLiteral("rbDupNo"));
    // Each radio set has its own QButtonGroup, so choosing a target layer and choosing a duplicate
    // rule do not uncheck one another.
    auto *layerGroup = new QButtonGroup(this);
    layerGroup->addButton(rbNewLayer);
    layerGroup->addButton(rbOldLayer);
    auto *dupGroup = new QButtonGroup(this);
    for (QRadioButton *b : {rbDupReplace, rbDupOk, rbDupNo})
        dupGroup->addButton(b);
    rbNewLayer->setChecked(true);
    rbDupNo->setChecked(true);
    auto *targetLayout = new QVBoxLayout(target);
    targetLayout->addWidget(rbNewLayer);
    auto *existing = new QHBoxLayout;
    existing->addWidget(rbOldLayer);
    existing->addWidget(cmbLayer, 1);
    targetLayout->addLayout(existing);
    for (QRadioButton *b : {rbDupReplace, rbDupOk, rbDupNo}) {
        auto *indented = new QHBoxLayout;
        // The 20-pixel indent shows the duplicate rules as belonging to the existing-layer choice;
        // UpdateControls enables them only then.
        indented->addSpacing(20);
        indented->addWidget(b);
        targetLayout->addLayout(indented);
    }

    btnImport = new QPushButton(QStringLiteral("&Finish"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnImport->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(items, 1);
    main->addWidget(target);
    main->addLayout(buttons);

    for (QCheckBox *box : {ckboxNotes, ckboxTasks})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // Only rbOldLayer is watched: rbNewLayer is in the same exclusive group, so checking it
    // unchecks rbOldLayer and this toggled signal fires as well.
    connect(rbOldLayer, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Starting with empty lists leaves both kinds and Finish disabled, and a series count of 0
    // hides the expansion panel until the owner supplies real values.
    SetPreview({}, {});
    SetExpansion(0, 2000, 2000);
}

// Every call resets the occurrence limit to its default and unchecks sub-daily events, so earlier
// choices do not carry over to another file. Setting first and then last goes through the linked
// handlers: given first 2010 and last 2005, last is set to 2005 and pulls first down to 2005.
void TImportForm::SetExpansion(int seriesCount, int firstYear, int lastYear, int subDailyCount)
{
    m_expansionLabel->setText(QStringLiteral("%1 repeating events, as single notes fr&om").arg(seriesCount));
    spinFirstYear->setValue(firstYear);
    spinLastYear->setValue(lastYear);
    spinMaxOccurrences->setValue(IcalFormat::DefaultMaxOccurrences);
    ckboxSubDaily->setText(QStringLiteral("Also the %1 events repeating &hourly or more often").arg(subDailyCount));
    ckboxSubDaily->setChecked(false);
    ckboxSubDaily->setVisible(subDailyCount > 0);
    pnlExpansion->setVisible(seriesCount > 0);
}

void TImportForm::SetPreview(const QStringList &notes, const QStringList &tasks)
{
    lboxNotes->clear();
    lboxTasks->clear();
    lboxNotes->addItems(notes);
    lboxTasks->addItems(tasks);
    ckboxNotes->setEnabled(!notes.isEmpty());
    ckboxNotes->setChecked(!notes.isEmpty());
    ckboxTasks->setEnabled(!tasks.isEmpty());
    ckboxTasks->setChecked(!tasks.isEmpty());
    UpdateControls();
}

void TImportForm::SetLayers(const std::vector<TLayerItem> &layers)
{
    cmbLayer->clear();
    for (const TLayerItem &layer : layers)
        cmbLayer->addItem(layer.name, layer.id);
    // With no layers the combo has no current item and UpdateControls disables rbOldLayer. The
    // target returns to a new layer and duplicates to not importing, whatever the previous file
    // used.
    cmbLayer->setCurrentIndex(cmbLayer->count() > 0 ? 0 : -1);
    rbNewLayer->setChecked(true);
    rbDupNo->setChecked(true);
    UpdateControls();
}

void TImportForm::UpdateControls()
{
    const bool existing = rbOldLayer->isChecked();
    // The combo and the three duplicate rules follow the existing-layer radio, which is enabled
    // only when some layer exists. Finish needs at least one item kind checked, so an empty
    // preview leaves it disabled.
    rbOldLayer->setEnabled(cmbLayer->count() > 0);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbLayer, rbDupReplace, rbDupOk, rbDupNo})
        w->setEnabled(existing);
    btnImport->setEnabled(ckboxNotes->isChecked() || ckboxTasks->isChecked());
}

bool TImportForm::ImportAsNewLayer() const { return !rbOldLayer->isChecked(); }

TImportOptions TImportForm::Options() const
{
    TImportOptions o;
    // Replace and Allow are tested in turn; when neither is checked the rule is DoNotImport.
    o.duplicates = rbDupReplace->isChecked() ? TImportOptions::Replace
                   : rbDupOk->isChecked()    ? TImportOptions::Allow
                                             : TImportOptions::DoNotImport;
    // The target id is taken from the current combo item's data only for an existing layer; for a
    // new layer targetLayerId keeps the value TImportOptions gives it.
    if (!ImportAsNewLayer())
        o.targetLayerId = cmbLayer->currentData().toInt();
    o.notes = ckboxNotes->isChecked();
    o.tasks = ckboxTasks->isChecked();
    o.firstYear = spinFirstYear->value();
    o.lastYear = spinLastYear->value();
    o.maxOccurrences = spinMaxOccurrences->value();
    o.subDaily = ckboxSubDaily->isChecked();
    return o;
}
