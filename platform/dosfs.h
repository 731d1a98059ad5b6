// DOS names, files and errors on the host, in one include: names and host paths, the file
// and the store lock, error numbers and the critical-error hook, and the test seams.
#pragma once

#include "platform/dir_lock.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/file_fault.h"
