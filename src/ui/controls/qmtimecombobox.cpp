#include "ui/controls/qmtimecombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>

namespace {

const QString InvalidTimeText = QStringLiteral("Invalid Time Format!");

// Positions of a time format that hold field letters: quoted literals and
// the AM/PM markers are skipped, so the "m" of "ampm" is never taken for a
// minute.
QVector<bool> fieldLetters(const QString &fmt)
{
    QVector<bool> mask(fmt.size(), false);
    int i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = fmt.indexOf(c, i + 1);
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        const QStringView rest = QStringView(fmt).mid(i);
        if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
            i += 5;
            continue;
        }
        if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
            i += 4;
            continue;
        }
        if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
            i += 3;
            continue;
        }
        mask[i] = true;
        ++i;
    }
    return mask;
}

// Makes the first run of `letter` two letters long unless a run of two
// already exists.
QString doubleField(const QString &fmt, QChar letter)
{
    const QVector<bool> mask = fieldLetters(fmt);
    int first = -1;
    for (int i = 0; i < fmt.size(); ++i) {
        if (!mask[i] || fmt.at(i).toLower() != letter)
            continue;
        if (i + 1 < fmt.size() && mask[i + 1] && fmt.at(i + 1).toLower() == letter)
            return fmt; // already two digits
        if (first < 0)
            first = i;
    }
    if (first < 0)
        return fmt;
    QString out = fmt;
    out.insert(first + 1, fmt.at(first));
    return out;
}

int digitValue(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

} // namespace

TQmTimeComboBox::TQmTimeComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(30);
    setMinimumWidth(81);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_provider = [] { return TFormatSettings::fromLocale(QLocale()); };
    m_message = [this](const QString &text) {
        QMessageBox::information(window(), QGuiApplication::applicationDisplayName(), text);
    };

    CreateTimeComboItems();
    m_time = 0;
    setCurrentIndex(0);
    const TFormatSettings fs = settings();
    showTime(0);
    m_format = DisplayFormatOf(fs.shortTimeFormat);
    m_am = fs.amString;
    m_pm = fs.pmString;

    m_watch.setSingleShot(true);
    connect(&m_watch, &QTimer::timeout, this, &TQmTimeComboBox::watchTick);
    m_watch.start(WatchFirstMs);
}

void TQmTimeComboBox::setSettingsProvider(SettingsProvider provider)
{
    m_provider = std::move(provider);
    DoRefreshCombo();
}

void TQmTimeComboBox::setMessageHandler(MessageHandler handler)
{
    m_message = std::move(handler);
}

TFormatSettings TQmTimeComboBox::settings() const
{
    return m_provider();
}

QString TQmTimeComboBox::DisplayFormatOf(const QString &shortTimeFormat)
{
    QString fmt = doubleField(shortTimeFormat, QLatin1Char('h'));
    fmt = doubleField(fmt, QLatin1Char('n'));
    fmt = doubleField(fmt, QLatin1Char('m'));
    return fmt;
}

QString TQmTimeComboBox::GetFmt() const
{
    return DisplayFormatOf(settings().shortTimeFormat);
}

QString TQmTimeComboBox::format(TDateTime value, const TFormatSettings &fs) const
{
    return FormatDateTime(DisplayFormatOf(fs.shortTimeFormat), value, fs);
}

void TQmTimeComboBox::showTime(TDateTime value)
{
    setEditText(format(value, settings()));
}

void TQmTimeComboBox::CreateTimeComboStrings()
{
    const TFormatSettings fs = settings();
    const QString fmt = DisplayFormatOf(fs.shortTimeFormat);
    const QString shown = currentText();
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < ItemCount; ++i)
        addItem(FormatDateTime(fmt, EncodeTime(i / 2, (i % 2) * 30), fs));
    // clear() and addItem() select the first item and write it into the
    // edit field; the text stays what it was until someone selects.
    setCurrentIndex(-1);
    setEditText(shown);
}

void TQmTimeComboBox::CreateTimeComboItems()
{
    CreateTimeComboStrings();
    setCurrentIndex(0);
}

void TQmTimeComboBox::RefreshCombo()
{
    const TFormatSettings fs = settings();
    const QString fmt = DisplayFormatOf(fs.shortTimeFormat);
    if (fmt.compare(m_format, Qt::CaseInsensitive) != 0 || fs.amString != m_am ||
        fs.pmString != m_pm)
        DoRefreshCombo();
}

void TQmTimeComboBox::DoRefreshCombo()
{
    // Rebuilding only rewrites the same time: nobody is told of an edit.
    const QSignalBlocker block(this);
    const int selected = currentIndex();
    setCurrentIndex(-1);
    CreateTimeComboStrings();
    const TFormatSettings fs = settings();
    m_format = DisplayFormatOf(fs.shortTimeFormat);
    m_am = fs.amString;
    m_pm = fs.pmString;
    if (selected != -1)
        setCurrentIndex(selected);
    setEditText(format(m_time, fs));
}

void TQmTimeComboBox::watchTick()
{
    RefreshCombo();
    m_watch.start(WatchPeriodMs);
}

void TQmTimeComboBox::SetTime(TDateTime value)
{
    m_time = TimeOf(value);
    selectItemOf(format(m_time, settings()));
    showTime(m_time);
}

void TQmTimeComboBox::selectItemOf(const QString &text)
{
    // The list opens on the time and the arrow keys step from it. Selecting
    // rewrites the edit text (no item blanks it), so the text is put back
    // and nobody hears of it.
    const QSignalBlocker block(this);
    const QString shown = currentText();
    setCurrentIndex(findText(text, Qt::MatchExactly));
    setEditText(shown);
}

bool TQmTimeComboBox::ReadTimeText(const QString &text, int &hour, int &minute)
{
    int h1 = 0, h2 = 0, m1 = 0, m2 = 0, digits = 0;
    bool sepAt2 = false;
    bool error = true;
    const int n = int(text.size());
    int stopAt = n; // index of the character where reading stopped (suffix start)

    auto shiftRight = [&] {
        m2 = m1;
        m1 = h2;
        h2 = h1;
        h1 = 0;
    };

    // Positions 1..6 (`pos` is zero-based). Each rule either lets the reading
    // go on to the next position or stops it.
    bool stopped = false;
    int v = -1;
    bool isLetter = false;
    auto rule6 = [&] {
        error = v >= 0;
        stopped = true;
    };
    auto rule5 = [&] {
        if (digits == 4 || sepAt2) {
            error = v >= 0; // a fifth digit
            stopped = true;
        } else if (digits == 3) {
            if (v < 0) {
                m2 = m1;
                m1 = 0;
                error = false;
                stopped = true;
            } else {
                m2 = v;
                error = false;
            }
        } else {
            rule6();
        }
    };
    for (int pos = 0; pos < n && pos < 6 && !stopped; ++pos) {
        const QChar c = text.at(pos);
        v = digitValue(c);
        isLetter = c.isLetter();
        const bool isLast = pos == n - 1;
        switch (pos) {
        case 0:
            if (v < 0) {
                error = true;
                stopped = true;
                break;
            }
            h1 = v;
            error = false;
            digits = 1;
            if (n == 1) {
                h2 = h1;
                h1 = 0;
            }
            break;
        case 1:
            if (v >= 0) {
                h2 = v;
                digits = 2;
                error = false;
            } else {
                h2 = h1;
                h1 = 0;
                error = false;
                if (isLetter)
                    stopped = true;
                else
                    sepAt2 = true;
            }
            break;
        case 2:
            if (isLetter) {
                error = false;
                stopped = true;
            } else if (v < 0) {
                m1 = 0;
                error = false;
                stopped = sepAt2;
            } else {
                m1 = v;
                ++digits;
                if (isLast && digits == 3) { // three digits typed, as in 930
                    shiftRight();
                    error = false;
                    stopped = true;
                }
            }
            break;
        case 3:
            if (digits == 3 || sepAt2) {
                if (v < 0) {
                    shiftRight();
                    error = false;
                    stopped = true;
                } else {
                    m2 = v;
                    ++digits;
                    error = false;
                }
            } else if (digits == 2) {
                if (v < 0) {
                    m1 = 0;
                    error = false;
                    stopped = true;
                } else {
                    m1 = v;
                    digits = 3;
                    error = false;
                    if (isLast) {
                        m2 = m1;
                        m1 = 0;
                    }
                }
            } else {
                rule5();
            }
            break;
        case 4:
            rule5();
            break;
        default:
            rule6();
            break;
        }
        if (stopped)
            stopAt = pos;
    }
    if (n == 0)
        return false;

    const QString suffix = text.mid(stopAt).trimmed().toLower();
    const bool pm = suffix == QLatin1String("p") || suffix == QLatin1String("pm");
    const bool am = suffix == QLatin1String("a") || suffix == QLatin1String("am");
    hour = h1 * 10 + h2;
    minute = m1 * 10 + m2;
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    if (!error && (hour > 23 || minute > 59))
        error = true;
    return !error;
}

bool TQmTimeComboBox::ParseTime(bool showMessage)
{
    int hour = 0, minute = 0;
    if (!ReadTimeText(currentText(), hour, minute)) {
        if (showMessage) {
            m_message(InvalidTimeText);
            QMetaObject::invokeMethod(this, [this] { setFocus(Qt::OtherFocusReason); },
                                      Qt::QueuedConnection);
        }
        return false;
    }
    m_time = EncodeTime(hour, minute);
    selectItemOf(format(m_time, settings()));
    showTime(m_time);
    update();
    return true;
}

TDateTime TQmTimeComboBox::DoGetTime(const QString &shown, bool useStored)
{
    if (useStored)
        return m_time;
    const TFormatSettings fs = settings();
    const QString fmt = DisplayFormatOf(fs.shortTimeFormat).toLower();
    QString text = shown.toLower();
    const QString am = fs.amString.toLower();
    const QString pm = fs.pmString.toLower();

    bool hasMarker = false;
    bool isAm = false;
    auto replaceFirst = [&text](const QString &what, const QString &by) {
        const int at = what.isEmpty() ? -1 : int(text.indexOf(what));
        if (at >= 0)
            text.replace(at, what.size(), by);
        return at >= 0;
    };
    if (fmt.contains(QLatin1String("am/pm"))) {
        hasMarker = true;
        isAm = replaceFirst(QStringLiteral("am"), QStringLiteral("am/pm"));
        if (!isAm)
            replaceFirst(QStringLiteral("pm"), QStringLiteral("am/pm"));
    }
    if (fmt.contains(QLatin1String("a/p"))) {
        hasMarker = true;
        isAm = replaceFirst(QStringLiteral("a"), QStringLiteral("a/p"));
        if (!isAm)
            replaceFirst(QStringLiteral("p"), QStringLiteral("a/p"));
    }
    if (fmt.contains(QLatin1String("ampm"))) {
        hasMarker = true;
        isAm = replaceFirst(am, QStringLiteral("ampm"));
        if (!isAm)
            replaceFirst(pm, QStringLiteral("ampm"));
    }

    // A field that is not a number makes the reading fail, so GetTime falls
    // back to the free reading instead of taking midnight for any text.
    bool fieldsOk = true;
    auto field = [&text, &fieldsOk](int at) {
        if (at < 0)
            return 0;
        bool ok = false;
        const int v = text.mid(at, 2).trimmed().toInt(&ok);
        fieldsOk = fieldsOk && ok;
        return ok ? v : 0;
    };
    int hour = field(int(fmt.indexOf(QLatin1String("hh"))));
    int minuteAt = int(fmt.indexOf(QLatin1String("nn")));
    if (minuteAt < 0)
        minuteAt = int(fmt.indexOf(QLatin1String("mm")));
    const int minute = field(minuteAt);
    if (!fieldsOk)
        return 1.0;

    if (hasMarker) {
        if (isAm && hour == 12)
            hour = 0;
        if (!isAm && hour < 12)
            hour += 12;
    }
    TDateTime value = 1.0;
    if (!TryEncodeTime(hour, minute, 0, 0, value))
        value = 1.0;
    if (value < 1.0)
        setEditText(FormatDateTime(fmt, value, fs));
    return value;
}

TDateTime TQmTimeComboBox::GetTime()
{
    const TDateTime value = DoGetTime(currentText(), false);
    if (value < 1.0)
        return value;
    if (!ParseTime(false))
        showTime(m_time);
    return m_time;
}

void TQmTimeComboBox::showPopup()
{
    if (m_listStale) {
        m_listStale = false;
        DoRefreshCombo();
    }
    QComboBox::showPopup();
}

void TQmTimeComboBox::hidePopup()
{
    // Hiding the box also hides its list; only a list that was open closes up.
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    if (!wasOpen)
        return;
    // A chosen item is written into the text by the list right after it
    // hides; closing without a choice leaves the text alone. Closing up is
    // announced once the choice, if any, is in place.
    QMetaObject::invokeMethod(this, &TQmTimeComboBox::closedUp, Qt::QueuedConnection);
}

void TQmTimeComboBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !view()->isVisible()) {
        ParseTime(true);
        emit enterPressed();
        // Enter confirms the typed time; it does not press the dialog's
        // default button.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TQmTimeComboBox::focusOutEvent(QFocusEvent *event)
{
    // The list popping up or another window becoming active is no exit.
    const bool exit = event->reason() != Qt::PopupFocusReason &&
                      event->reason() != Qt::ActiveWindowFocusReason;
    if (exit)
        ParseTime(true);
    QComboBox::focusOutEvent(event);
    if (exit)
        emit exited();
}

void TQmTimeComboBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        RefreshCombo();
    QComboBox::changeEvent(event);
}
