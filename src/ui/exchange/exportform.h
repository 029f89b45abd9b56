#pragma once

#include "core/exchange/exportjob.h"
#include "core/store/layerlist.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;

// The export dialog: layers, item kinds, date interval and format. Export
// asks the owner to run the export (exportRequested); the dialog stays open.
class TExportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExportForm(QWidget *parent = nullptr);

    // Fills the layer list (text, id, check) and selects the first format.
    void Prepare(const std::vector<TLayerItem> &layers);
    // The choices as export options (without a file name).
    TExportOptions Options() const;
    // The name of the only checked layer, empty with several.
    QString OnlyLayerName() const;
    void SetDates(TDateTime start, TDateTime end);

    QListWidget *cklstboxLayers;
    QPushButton *btnAll, *btnInvert, *btnNone;
    QCheckBox *ckboxNotes, *ckboxTasks;
    QDateEdit *pickStartDate, *pickEndDate;
    QComboBox *comboFormat;
    QPushButton *btnExport, *btnCancel;

signals:
    void exportRequested();

private:
    void UpdateControls();
    void ApplyFormat();
    void checkAll(int how); // 0 none, 1 all, 2 invert
    int checkedCount() const;

    bool m_rememberedNotes = true;
    bool m_rememberedTasks = true;
    bool m_csv = false;
};
