/*
 * Changes the list before signalling, so directly connected slots read current lines.
 */
#include "feed/announcementlist.h"

void AnnouncementList::add(const QString& line)
{
    lines_.prepend(line);
    emit added(line);
}

void AnnouncementList::clear()
{
    lines_.clear();
    emit cleared();
}
