#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/external/outlookdata.h"
#include "otlimp/filtertext.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The date formats as the host hands them to the provider.
otl::DateFormats providerFormats(const TFormatSettings &fs)
{
    otl::DateFormats f;
    f.shortDate = fs.shortDateFormat;
    f.shortTime = fs.shortTimeFormat;
    f.am = fs.amString;
    f.pm = fs.pmString;
    for (const QString &m : fs.shortMonthNames)
        f.monthNames.append(m);
    for (const QString &m : fs.longMonthNames)
        f.monthNames.append(m);
    return f;
}

} // namespace

// The provider reads back every filter text the host writes, in every
// locale Qt knows: the day asked for is the day read, whatever the
// language's month names, AM/PM texts ("π.μ.", "오전", "a. m.") and digits.
TEST(OutlookFilterText, EveryLocaleRoundTripsThroughTheProvider)
{
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    // Days in every month, around the turn of a year; times on both sides
    // of noon and midnight.
    std::vector<TDateTime> days;
    for (int month = 1; month <= 12; ++month)
        days.push_back(EncodeDate(2026, month, month == 2 ? 28 : 30 - month % 2));
    days.push_back(EncodeDate(2026, 12, 31));
    const int minutes[] = {0, 7, 11 * 60 + 59, 12 * 60, 12 * 60 + 1, 13 * 60 + 30, 23 * 60 + 59};
    int failures = 0;
    for (const QLocale &locale : locales) {
        const TFormatSettings fs = TFormatSettings::fromLocale(locale);
        const otl::DateFormats formats = providerFormats(fs);
        for (TDateTime day : days) {
            const QString filter = OutlookData::FilterText(day, fs);
            double from = 0, to = 0;
            const bool read = otl::ParseFilter(filter, formats, 2026, from, to);
            if (!read || std::fabs(from - day) > 1e-9 || std::fabs(to - (day + 1)) > 1e-9) {
                ADD_FAILURE() << locale.name().toStdString() << " (" << locale.bcp47Name().toStdString() << "): \""
                              << filter.toStdString() << "\" read " << (read ? "as " : "not")
                              << (read ? std::to_string(from) + " .. " + std::to_string(to) : std::string())
                              << ", wanted " << day << " .. " << day + 1;
                if (++failures > 20)
                    return;
                break;
            }
            for (int m : minutes) {
                const TDateTime value = day + m / 1440.0;
                const QString text = FormatDateTime(QStringLiteral("ddddd t"), value, fs);
                double back = 0;
                if (!otl::ParseDateTime(text, formats, 2026, back) || std::fabs(back - value) > 1e-6) {
                    ADD_FAILURE() << locale.name().toStdString() << ": \"" << text.toStdString() << "\" read as "
                                  << back << ", wanted " << value;
                    if (++failures > 20)
                        return;
                    break;
                }
            }
        }
    }
}
