#pragma once

#include <QString>

// Pixtrel's folder below the user's cache folder, and the folders inside it, are written and
// cleaned only when each is a real folder of the user's own: never through a link, which may
// lead anywhere, nor in a folder another user could have prepared.
namespace cachefolder {

// $XDG_CACHE_HOME/pixtrel/ (or ~/.cache/pixtrel/), ending in '/', unchecked.
QString pixtrelRoot();

// True when path is a real folder (not a link) owned by this user, made (readable by its owner
// only) when it was missing; a folder of the user's own that others may enter is closed to them.
// False, with the reason in a sentence, when it is a link, something else, another user's or
// cannot be made.
bool makePrivate(const QString &path, QString *reason = nullptr);

// The same test, without making or changing anything.
bool isPrivate(const QString &path, QString *reason = nullptr);

} // namespace cachefolder
