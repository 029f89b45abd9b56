#pragma once

#include "core/store/synclinks.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

// One note or task as one CalDAV resource, through the iCalendar code that
// import and export use: a note is a VEVENT (rule, alarm), a task a VTODO.
// The resource's UID is kept as the server has it, so a resource another
// client made keeps its UID when we write it back.
namespace SyncIcal {

QByteArray NoteResource(const SyncLinks::NoteRow &note, const QString &uid, const QTimeZone &zone);
QByteArray TaskResource(const SyncLinks::TaskRow &task, const QString &uid, const QTimeZone &zone);

// The UID a new resource gets for a local GUID: the GUID without braces.
QString UidForGuid(const QString &guid);

// A resource read: a note or a task, with its UID. False with the reason
// when it holds neither (or cannot be read).
struct Resource
{
    SyncLinks::EntryKind kind = SyncLinks::EntryKind::Note;
    QString uid;
    SyncLinks::NoteRow note; // kind Note: no id, layer or GUID yet
    SyncLinks::TaskRow task; // kind Task
};
bool ReadResource(const QByteArray &data, const QTimeZone &zone, Resource &out, QString &error);

// Whether the two hold the same note (or task) as a resource would show it.
bool SameNote(const SyncLinks::NoteRow &a, const SyncLinks::NoteRow &b, const QTimeZone &zone);
bool SameTask(const SyncLinks::TaskRow &a, const SyncLinks::TaskRow &b);

} // namespace SyncIcal
