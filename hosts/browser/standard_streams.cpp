#include "hosts/standard_streams.h"

namespace debit_credit {

// The page opens no file: nothing can take the place of its streams.
void hold_standard_streams() {}

} // namespace debit_credit
