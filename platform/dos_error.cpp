/*
 * Translates errno values in two passes. Hardware failures are picked out first, reported to the
 * hook if one is set, and come back as error 5; the rest map straight to a DOS number.
 * failFromHost() wraps this for the file layer and keeps the number for lastDosError().
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace {

CriticalErrorHook gHook = nullptr;
int gLastError = 0;

}  // namespace

void setCriticalErrorHook(CriticalErrorHook hook) {
    gHook = hook;
}
int lastDosError() {
    return gLastError;
}
void setLastDosError(int number) {
    gLastError = number;
}

int dosErrorFromHost(int hostErrno, bool writing, bool device) {
    int code = -1;
    switch (hostErrno) {
        case EROFS:
            code = kCriticalWriteProtected;
            break;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            code = kCriticalNotReady;
            break;
        case EIO:
            code = writing ? kCriticalWriteFault : kCriticalReadFault;
            break;
        default:
            break;
    }
    // Write-protected is code 0, so -1 stands for no hardware failure. EIO while writing to the
    // printer calls the hook with AX 0x8000 and DI 10.
    if (code >= 0) {
        if (gHook) {
            auto ax = static_cast<uint16_t>(device ? 0x8000 : kCurrentDrive);
            gHook(ax, static_cast<uint16_t>(code));
        }
        return kDosAccessDenied;
    }
    switch (hostErrno) {
        case ENOENT:
            return kDosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
            return kDosAccessDenied;  // a symlink loop reads like a directory
        case EBADF:
            return kDosBadHandle;
        case ENOMEM:
            return kDosNoMemory;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDosWriteError;
        case EEXIST:
            return kDosFileExists;
        default:
            return writing ? kDosWriteError : kDosReadError;
    }
}

int failFromHost(int hostErrno, bool writing, bool device) {
    gLastError = dosErrorFromHost(hostErrno, writing, device);
    // Put back last, because the hook may have made calls that changed errno.
    errno = hostErrno;
    return -1;
}
