// Constants that differ between probedesk and probedesk_large.
#ifndef EDITION_H
#define EDITION_H

#include "exittail.h"

namespace Edition {

#if PD_LARGE_EDITION
// Each edition sets its program info, the name of its update list file and the left offsets of its
// CCD and camera layouts.
constexpr ProgramInfo program = {"probedesk_large", "V%1.%2.%3", {1, 1, 9}, 3};
constexpr const char *updateListName = "updatab.cfg";
constexpr int ccdLayoutLeft = 300;
constexpr int camLayoutLeft = 230;
#else
constexpr ProgramInfo program = {"probedesk", "V%1.%2.%3", {1, 1, 9}, 3};
constexpr const char *updateListName = "updata.cfg";
constexpr int ccdLayoutLeft = 130;
constexpr int camLayoutLeft = 140;
#endif

} // namespace Edition

#endif
