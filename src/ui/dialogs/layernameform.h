#pragma once

#include "ui/dialogs/dialogopening.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TLayerList;
class UserPrompt;

// "Layer Name": asks for the name of a new layer or a layer's new name and
// accepts only names no other layer has.
class TLayerNameForm : public QDialog
{
    Q_OBJECT
public:
    TLayerNameForm(TLayerList &layers, UserPrompt &prompt, QWidget *parent = nullptr);

    // Prepare the dialog for adding ("Add New Layer", preset "NewLayer") or
    // for renaming the layer `currentName`.
    void SetAddMode();
    void SetRenameMode(const QString &currentName);

    QString layerName() const;
    QLineEdit *edit() const { return m_edit; }

    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDialogOpening m_opening;
    TLayerList &m_layers;
    UserPrompt &m_prompt;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    bool m_renameMode = false;
    QString m_currentName;
};
