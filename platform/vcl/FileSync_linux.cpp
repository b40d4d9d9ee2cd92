/*
 * Syncs with fsync; EINVAL, from a file that cannot be synced, counts as success.
 */
#include "platform/vcl/FileSync.h"

#include <unistd.h>
#include <cerrno>

int SyncFile(int handle) {
    if (::fsync(handle) == 0 || errno == EINVAL) return 0;
    return errno;
}
