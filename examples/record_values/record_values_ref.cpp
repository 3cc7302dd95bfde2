// record_values written to CList<COleVariant, COleVariant&>, the form that names the element argument a
// reference: its lists go to the layer and the label calls as they are.
#include "record_values.h"

int main() { return record_values::Run<CList<COleVariant, COleVariant&>>("CList<COleVariant, COleVariant&>"); }
