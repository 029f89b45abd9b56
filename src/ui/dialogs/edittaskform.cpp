/*
 * Builds the "Edit Task" dialog, whose layer box copies the items of another combo box each time
 * the dialog opens. The caller presets the task text and a layer id. FormShow runs only on the
 * opening show; it fills the box and selects the layer whose looked-up name matches exactly.
 * btnOkClick turns the box's text back into a layer id before accepting. The source box and the
 * name lookup are both optional; without them the box opens empty and no layer is chosen.
 */
#include "ui/dialogs/edittaskform.h"

#include "ui/controls/textlimit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEditTaskForm::TEditTaskForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditTaskForm"));
    setWindowTitle(QStringLiteral("Edit Task"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *labText = new QLabel(QStringLiteral("&Enter new text:"), this);
    labText->setObjectName(QStringLiteral("labText"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("editTaskName"));
    LimitToStoredLength(m_edit, TextRoom::SubjectFits);
    m_edit->setMinimumWidth(458);
    labText->setBuddy(m_edit);

    auto *labLayer = new QLabel(QStringLiteral("&Layer:"), this);
    labLayer->setObjectName(QStringLiteral("labLayer"));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("comboLayer"));
    m_combo->setAccessibleName(QStringLiteral("Layer"));
    // Editable so a layer can be typed by name; NoInsert keeps typed text from becoming a new
    // item, so the items stay exactly those copied from the source.
    m_combo->setEditable(true);
    m_combo->lineEdit()->setAccessibleName(QStringLiteral("Layer"));
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setFixedWidth(145);
    labLayer->setBuddy(m_combo);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(labText);
    top->addStretch();
    top->addWidget(labLayer);
    top->addWidget(m_combo);
    grid->addLayout(top, 0, 0);
    grid->addWidget(m_edit, 1, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0);
    grid->setRowStretch(3, 1);
    resize(505, 137);

    connect(m_ok, &QPushButton::clicked, this, &TEditTaskForm::btnOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditTaskForm::setLayerSource(const QComboBox *source)
{
    m_source = source;
}

void TEditTaskForm::setLayerNameLookup(std::function<QString(int)> lookup)
{
    m_layerName = std::move(lookup);
}

QString TEditTaskForm::taskText() const
{
    return m_edit->text();
}

void TEditTaskForm::setTaskText(const QString &text)
{
    m_edit->setText(text);
}

void TEditTaskForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A restore after a minimise keeps the chosen layer and the text.
    if (m_opening.Opens(event))
        FormShow();
}

void TEditTaskForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}

void TEditTaskForm::FormShow()
{
    // Cleared first so each opening reflects the source box as it is now; every copied item keeps
    // the source's data, the layer id btnOkClick reads back.
    m_combo->clear();
    if (m_source) {
        for (int i = 0; i < m_source->count(); ++i)
            m_combo->addItem(m_source->itemText(i), m_source->itemData(i));
    }
    // Without a lookup the name is empty, so the box opens with nothing chosen.
    const QString name = m_layerName ? m_layerName(m_layerId) : QString();
    // A layer no longer offered (hidden since) opens with no layer chosen.
    const int index = name.isEmpty() ? -1 : m_combo->findText(name, Qt::MatchExactly);
    m_combo->setCurrentIndex(index);
    // setCurrentIndex(-1) can leave typed text in an editable box, so the text is emptied
    // explicitly.
    if (index < 0)
        m_combo->setEditText(QString());
    m_edit->setFocus();
}

void TEditTaskForm::btnOkClick()
{
    // The box takes typed text: a typed name of an offered layer chooses it.
    // With no layer chosen the task keeps its own layer.
    const int index = m_combo->findText(m_combo->currentText(), Qt::MatchFixedString);
    // MatchFixedString ignores case. With items "Work" (id 3) and "Home" (id 5), typing "home"
    // finds index 1 and m_layerId becomes 5. Typing "Garden" finds nothing, so m_layerId keeps the
    // preset id.
    if (index >= 0)
        m_layerId = m_combo->itemData(index).toInt();
    accept();
}
