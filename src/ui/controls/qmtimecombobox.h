#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QComboBox>
#include <QTimer>
#include <functional>

// Editable combo box for a time of day. The list offers the 48 half-hours
// in the user's short time format; the edit field takes free typing such as
// 9, 930, 9:30, 0930, 9:30pm or 21:30 and normalises it on Enter or when
// the focus leaves. It watches the regional settings twice a second and
// rebuilds its list and text when they change.
class TQmTimeComboBox : public QComboBox
{
    Q_OBJECT
public:
    using SettingsProvider = std::function<TFormatSettings()>;
    using MessageHandler = std::function<void(const QString &text)>;

    static constexpr int ItemCount = 48;
    static constexpr int WatchFirstMs = 100;
    static constexpr int WatchPeriodMs = 500;

    explicit TQmTimeComboBox(QWidget *parent = nullptr);

    // Where the regional settings come from; by default the application's
    // locale, read again at every check. Setting it rebuilds the list.
    void setSettingsProvider(SettingsProvider provider);
    // Shows "Invalid Time Format!"; by default an information box.
    void setMessageHandler(MessageHandler handler);

    // The shown time as a time of day (0 <= t < 1); see the .cpp for the
    // fallbacks when the text cannot be read.
    TDateTime GetTime();
    void SetTime(TDateTime value);
    // Reads the typed text freely (ReadTimeText). True when it is a valid
    // time, which is then stored and shown in the display format.
    bool ParseTime(bool showMessage);
    // The stored time, or the text read against the display format (1.0
    // when it gives no valid time).
    TDateTime DoGetTime(const QString &text, bool useStored);

    void CreateTimeComboStrings();
    void CreateTimeComboItems();
    void RefreshCombo();
    void DoRefreshCombo();

    TDateTime storedTime() const { return m_time; }

    void showPopup() override;
    void hidePopup() override;

signals:
    // The list was closed (with or without a choice).
    void closedUp();
    // Enter was pressed in the edit field (after the text was read).
    void enterPressed();
    // The focus left the box for another control (after the text was read).
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TFormatSettings settings() const;
    QString format(TDateTime value, const TFormatSettings &fs) const;
    void showTime(TDateTime value);
    void selectItemOf(const QString &text);
    void watchTick();

    SettingsProvider m_provider;
    MessageHandler m_message;
    TDateTime m_time = 0;
    QString m_format;
    QString m_am;
    QString m_pm;
    bool m_listStale = true;
    QTimer m_watch;
};
