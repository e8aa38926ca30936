#include "hosts/standard_streams.h"

namespace debit_credit {

// Nothing to hold on Windows: the results file is a handle of its own
// (CreateFileW), never one of the standard handles, and the C runtime keeps
// descriptors 0-2 for the standard handles even where they are missing. A
// missing standard handle only means that what would go there is not shown.
void hold_standard_streams() {}

} // namespace debit_credit
