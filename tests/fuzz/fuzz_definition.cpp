// A calendar definition file: read, validated, applied and laid out.
#include "fuzz_support.h"

#include "core/calendar/signperiods.h"
#include "core/calendar/zodiacdefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    TZodiacDefinition def;
    QString error;
    // No folder: the bitmaps are not looked for, everything else is read.
    if (!def.LoadFromText(xml, QString(), QStringLiteral("Fuzz"), {}, &error))
        return 0;
    const TAppliedDefinition applied = ApplyDefinition(def);
    for (int i = 0; i < applied.pictures.count; ++i)
        applied.pictures.picture(i);
    YearHeaderLayout(def, 2024);
    for (int k = 0; k < 12; ++k) {
        def.SignName(k);
        def.DescriptionElement(k).text();
    }
    return 0;
}
