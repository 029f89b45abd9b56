#pragma once

#include "core/store/textroom.h"

class QLineEdit;
class QPlainTextEdit;

// Keeps an edit's content within what its column stores, in the store's own
// measure (TextRoom): an edit that would not fit keeps only as much of what
// it put in as fits, so nothing is cut later, when the row is written.
void LimitToStoredLength(QLineEdit *edit, TextRoom::Fits fits);
void LimitToStoredLength(QPlainTextEdit *edit, TextRoom::Fits fits);
