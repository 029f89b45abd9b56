#pragma once

#include "ui/dialogs/dialogopening.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Edit Task": a task's text and layer. The caller presets the text and the
// task's layer id, shows the dialog and on OK reads both back.
class TEditTaskForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditTaskForm(QWidget *parent = nullptr);

    // The layer box of the task tab whose items (texts and layer ids) the
    // dialog offers, and the lookup of a layer's name by id.
    void setLayerSource(const QComboBox *source);
    void setLayerNameLookup(std::function<QString(int)> lookup);

    int layerId() const { return m_layerId; }
    void setLayerId(int id) { m_layerId = id; }
    QString taskText() const;
    void setTaskText(const QString &text);

    QLineEdit *editTaskName() const { return m_edit; }
    QComboBox *comboLayer() const { return m_combo; }

    void FormShow();
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDialogOpening m_opening;
    QLineEdit *m_edit;
    QComboBox *m_combo;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    const QComboBox *m_source = nullptr;
    std::function<QString(int)> m_layerName;
    int m_layerId = 0;
};
