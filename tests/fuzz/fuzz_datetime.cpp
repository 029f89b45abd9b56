// The readers of stored and typed dates and numbers: stored date-time texts,
// dates and times in the user's formats (US, German, or formats taken from
// the input), and fixed-point numbers.
#include "fuzz_support.h"

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/datetime/texthelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    TFormatSettings fs = (choice & 1) ? TFormatSettings::us() : TFormatSettings::german();
    if (choice & 2) {
        fs.shortDateFormat = in.text(40);
        fs.shortTimeFormat = in.text(40);
        fs.longTimeFormat = in.text(40);
        fs.dateSeparator = QChar(char16_t(in.byte()));
        fs.timeSeparator = QChar(char16_t(in.byte()));
        fs.decimalSeparator = QChar(char16_t(in.byte()));
    }
    const QString text = QString::fromUtf8(in.rest());

    const TDateTime stored = StoredTextToDateTime(text);
    DateTimeToStoredText(stored);
    LocaleTextToDate(text, fs);
    LocaleTextToTime(text, fs);
    FixedTextToFloat(text, fs.decimalSeparator);
    FixedTextToFloat(text.toUtf8(), fs.decimalSeparator);
    DetectDecimalSeparator(text, fs.decimalSeparator);
    CutToStorageLength(text, 256);
    FormatDateTime(fs.shortDateFormat, stored, fs);
    return 0;
}
