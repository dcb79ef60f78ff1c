/*
 * Sets TWSNMP_SHM_DIR while the object lives; an earlier value is not restored.
 */
#include "support/TestArea.h"

#include <cstdlib>

namespace testsupport {

PrivateAreaFolder::PrivateAreaFolder() { setenv("TWSNMP_SHM_DIR", Path().c_str(), 1); }

PrivateAreaFolder::~PrivateAreaFolder() { unsetenv("TWSNMP_SHM_DIR"); }

} // namespace testsupport
