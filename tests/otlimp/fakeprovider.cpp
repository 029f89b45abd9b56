// Stand-ins for providers this host must refuse: one built against another
// major version of the interface (FAKE_MAJOR), and, without FAKE_MAJOR, one
// that exports the calls one by one, with no table, as providers of the
// first interface did.
#include "otlimp/otlimpapi.h"

#include <QtGlobal>

namespace {

int prepare(int)
{
    return 1;
}

} // namespace

#ifdef FAKE_MAJOR
namespace {

const SelvaneOtlProvider Table = {
    (FAKE_MAJOR << 16) | 0, sizeof(SelvaneOtlProvider), &prepare, nullptr, nullptr, nullptr, nullptr};

} // namespace

extern "C" Q_DECL_EXPORT const SelvaneOtlProvider *selvane_otl_provider(void)
{
    return &Table;
}
#else
extern "C" Q_DECL_EXPORT int PrepareDLL(int begin)
{
    return prepare(begin);
}
#endif
