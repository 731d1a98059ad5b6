// Host failures as DOS error numbers. Hardware failures also go to the critical-error hook
// first, as the DOS critical-error interrupt would, and the call then fails with error 5.
#pragma once

#include <cstdint>

// DOS error numbers used by the file layer.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosBadHandle = 6;
inline constexpr int kDosNoMemory = 8;
inline constexpr int kDosWriteError = 24;
inline constexpr int kDosReadError = 25;
inline constexpr int kDosFileExists = 35;

// Critical-error codes handed to the hook (low byte of DI).
inline constexpr int kCriticalWriteProtected = 0;
inline constexpr int kCriticalNotReady = 2;
inline constexpr int kCriticalWriteFault = 10;
inline constexpr int kCriticalReadFault = 11;
inline constexpr int kCriticalGeneralFailure = 12;
inline constexpr int kCurrentDrive = 2;  // reported as C:

// The hook gets AX (bit 7 of AH set: not a disk; AL: drive) and DI (low byte: code).
using CriticalErrorHook = void (*)(uint16_t ax, uint16_t di);
void setCriticalErrorHook(CriticalErrorHook hook);

// DOS error number of the last failed call of this layer (0 after success).
int lastDosError();
void setLastDosError(int number);

// Turns a host errno into a DOS error number; a hardware errno calls the hook and gives 5.
// device: the failing name is a character device (the printer).
int dosErrorFromHost(int hostErrno, bool writing, bool device = false);

// The way out of a failed call of the file layer: sets the last DOS error from the host
// errno (and errno itself back to it) and gives -1.
int failFromHost(int hostErrno, bool writing, bool device = false);
