/*
 * Tells whether a name leads to a regular file, following symbolic links; a failed stat counts as
 * no.
 */
#include "tools/paginex/store_reader.h"

#include <sys/stat.h>

#include "platform/dosfs.h"

bool isRegularFile(std::string_view name) {
    struct stat st {};
    return stat(hostPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
