#pragma once

#include "core/exchange/importjob.h"
#include "core/store/layerlist.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

// The import dialog: what the file holds (preview), the target layer and
// what to do with duplicates. Finish closes it accepted.
class TImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportForm(QWidget *parent = nullptr);

    // The preview lines; Notes and Tasks are enabled and checked exactly
    // when their list has lines.
    void SetPreview(const QStringList &notes, const QStringList &tasks);
    // The years whose occurrences the `seriesCount` repeating events without
    // a rule of ours bring, and how many at most each; the choice shows only
    // when there are such events, the one for the `subDailyCount` of them
    // that repeat hourly or more often only when there are those.
    void SetExpansion(int seriesCount, int firstYear, int lastYear, int subDailyCount = 0);
    // The layers offered for "Import to existing layer:".
    void SetLayers(const std::vector<TLayerItem> &layers);
    // Checked choices: target layer (when existing), duplicates, item kinds.
    TImportOptions Options() const;
    bool ImportAsNewLayer() const;

    QCheckBox *ckboxNotes, *ckboxTasks;
    QListWidget *lboxNotes, *lboxTasks;
    QRadioButton *rbNewLayer, *rbOldLayer;
    QComboBox *cmbLayer;
    QRadioButton *rbDupReplace, *rbDupOk, *rbDupNo;
    QPushButton *btnImport, *btnCancel;
    QWidget *pnlExpansion;
    QSpinBox *spinFirstYear, *spinLastYear;
    QSpinBox *spinMaxOccurrences;
    QCheckBox *ckboxSubDaily;

private:
    void UpdateControls();

    QLabel *m_expansionLabel;
};
