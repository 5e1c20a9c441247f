#pragma once

#include <QIcon>

namespace ticksieve {

// The pictures of the filter tree by number: 1 a green tick (include), 2 a red cross (exclude), 3 a closed
// folder, 4 an open folder; any other number gives no picture.
QIcon FilterPicture(int number);

} // namespace ticksieve
