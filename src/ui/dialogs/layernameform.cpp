/*
 * Asks for a layer name in one of two modes, set by SetAddMode or SetRenameMode before the dialog
 * is shown. Ok does not accept directly. btnOkClick passes the trimmed name, the mode and the
 * current name to the layer list's check and closes only on Accepted. Any other verdict keeps the
 * dialog open, showing the check's message through UserPrompt.
 */
#include "ui/dialogs/layernameform.h"

#include "core/store/layerlist.h"
#include "core/store/userprompt.h"
#include "ui/controls/textlimit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLayerNameForm::TLayerNameForm(TLayerList &layers, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent), m_layers(layers), m_prompt(prompt)
{
    setObjectName(QStringLiteral("LayerNameForm"));
    setWindowTitle(QStringLiteral("Layer Name"));

    auto *label = new QLabel(QStringLiteral("&Type new layer name:"), this);
    label->setObjectName(QStringLiteral("labLayerName"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edLayerName"));
    LimitToStoredLength(m_edit, TextRoom::LayerNameFits);
    m_edit->setMinimumWidth(260);
    label->setBuddy(m_edit);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TLayerNameForm::btnOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLayerNameForm::SetAddMode()
{
    m_renameMode = false;
    // Add mode has no current name, so the check gets an empty one.
    m_currentName.clear();
    setWindowTitle(QStringLiteral("Add New Layer"));
    m_edit->setText(QStringLiteral("NewLayer"));
}

void TLayerNameForm::SetRenameMode(const QString &currentName)
{
    m_renameMode = true;
    m_currentName = currentName;
    setWindowTitle(QStringLiteral("Rename Layer"));
    m_edit->setText(currentName);
}

QString TLayerNameForm::layerName() const
{
    // Leading and trailing blanks are dropped: "  Work " is checked and returned as "Work".
    return m_edit->text().trimmed();
}

void TLayerNameForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_opening.Opens(event)) {
        // Only on opening, so the preset name is selected for overtyping; a restore after a
        // minimise leaves the box as the user left it.
        m_edit->setFocus();
        m_edit->selectAll();
    }
}

void TLayerNameForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}

void TLayerNameForm::btnOkClick()
{
    const QString name = layerName();
    const TLayerList::NameCheck verdict = m_layers.CheckLayerName(name, m_renameMode, m_currentName);
    if (verdict == TLayerList::NameCheck::Accepted) {
        accept();
        return;
    }
    // An empty name gets no message, only the focus back in the box; every other refusal is
    // explained to the user.
    if (verdict != TLayerList::NameCheck::Empty)
        m_prompt.ShowMessage(UserPrompt::Icon::None, UserPrompt::ApplicationTitle(),
                             TLayerList::NameCheckMessage(verdict));
    m_edit->setFocus();
}
