#pragma once

#include "FilterList.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ticksieve {

inline constexpr std::string_view FilterFileName = "tempFilter.txt";
inline constexpr std::string_view FilterBackupName = "tempFilter.bak";

// A list file larger than this is not a filter list; it is treated as damaged rather than read into memory.
inline constexpr std::size_t MaxFilterFileBytes = std::size_t{16} * 1024 * 1024;

// The file's bytes: each section header, then its entries as state, TAB, name; every line ends with CR LF.
// Names are converted to Windows-1252.
std::string FilterFileText(const FilterList& list);

// The file a new database starts with (77 lines).
std::string DefaultFilterFileText();

struct FilterFileReading
{
    bool Damaged = false;
    std::size_t Line = 0;   // 1-based line where the reading stopped, when damaged
    std::string Problem;    // what was wrong there, when damaged
    FilterList List;        // the entries read (whole only when not damaged)
    std::string Expression; // the load-time filter expression
};

// Reads the file's bytes. Lines may end with CR LF or LF alone, the last line may lack its line end and blank
// lines at the very end are ignored. A second TAB and what follows it are ignored; a state other than 0 or 1
// counts as exclude. Damaged: a first line other than "[Markets]", a line without TAB, a state that is not a
// number, a header out of order, the end of the file before "[Watchlists]".
FilterFileReading ReadFilterFileText(std::string_view bytes);

} // namespace ticksieve
