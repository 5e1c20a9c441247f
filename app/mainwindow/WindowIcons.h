#pragma once

#include <QIcon>

class QStyle;

namespace ticksieve {

// Pictures of the toolbar and the picture buttons: the desktop theme's icon
// when there is one, otherwise a built-in one, so they show on a bare system.
QIcon NewIcon(const QStyle* style);
QIcon OpenIcon(const QStyle* style);
QIcon SaveIcon(const QStyle* style);
QIcon CopyIcon(const QStyle* style);
QIcon PreferencesIcon(const QStyle* style);
QIcon FilterIcon(const QStyle* style);
QIcon RunIcon(const QStyle* style);

} // namespace ticksieve
