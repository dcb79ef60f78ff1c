#pragma once
// Where the shared areas live, their names, and the locked write into the
// main ring that keeps several recorder instances from interleaving.
//
// The areas are files in a folder that only the service's owner and group
// may write into: the folder TWSNMP_SHM_DIR names, else /run/twsnmp for a
// service running as root and $XDG_RUNTIME_DIR/twsnmp for any other. The
// service makes the folder (os/SharedFolder.h); every other process looks in
// the same folder first and then in /run/twsnmp, where a system service
// keeps them, and uses a folder that another user owns only through its
// group.
//
// The names are "TW1.3.6.1.4.1", "TW_IN1.3.6.1.4.1.47251.<s>" and
// "TW_OUT1.3.6.1.4.1.47251.<s>". TWSNMP_SHM_PREFIX replaces the leading
// "TW" (a leading "/" of it is dropped; it holds no other "/"), so that
// separate installations or tests do not meet.
#include "os/SharedMemory.h"
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/TwsnmpExport.h"

#include <string>
#include <vector>

namespace SnmpArea {

// The folder this process's service uses.
TWSNMP_API std::string Folder();
// The folders a user of the areas looks in, in order: Folder() first.
TWSNMP_API std::vector<std::string> PeerFolders();

TWSNMP_API std::string Prefix();
TWSNMP_API std::string MainAreaPath(const std::string& folder = Folder());
TWSNMP_API std::string InAreaPath(unsigned session, const std::string& folder = Folder());
TWSNMP_API std::string OutAreaPath(unsigned session, const std::string& folder = Folder());
// The folder an open area lies in.
TWSNMP_API std::string FolderOf(const os::SharedMemory& area);

// Opens an existing area of 1 MiB (never creates one). Returns 0 or errno.
TWSNMP_API int OpenExisting(os::SharedMemory& area, const std::string& path);
// For a user of the areas: opens the main area in the first of
// PeerFolders() that holds one, skipping folders it may not use
// (os::CheckSharedFolder). Returns 0, or the errno of the first folder with
// `why` saying what is wrong there (naming the folder or the area).
TWSNMP_API int OpenMain(os::SharedMemory& main, std::string& why);

// The main header of a mapped main area.
inline TWSNMP_COMBufferHeaderLine* Header(os::SharedMemory& main)
{
    return static_cast<TWSNMP_COMBufferHeaderLine*>(main.Data());
}

// Writes one record into the main ring under the writers' lock.
TWSNMP_API SnmpRing::RingResult WriteMainRing(os::SharedMemory& main, const SnmpLinkRecord& record);

} // namespace SnmpArea
