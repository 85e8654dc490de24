// The open dialog's filter, in the "description|patterns|" form of
// CommonDialog: the ZSNES entry first, as the window has always had it,
// then one entry per emulator, one for every state, and all files.
#pragma once

#include <QString>

namespace vantrel {

// Every entry, for File > Open.
QString OpenFilter();

// The state entries only, without "All Files": the names a dropped file
// must have to be taken.
QString StateFilter();

}  // namespace vantrel
