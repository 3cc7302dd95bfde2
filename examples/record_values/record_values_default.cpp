// record_values written to CList<COleVariant>, whose element argument is a const reference by default.
#include "record_values.h"

int main() { return record_values::Run<CList<COleVariant>>("CList<COleVariant>"); }
