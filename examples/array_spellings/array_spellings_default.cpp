// array_spellings written to CArray<T>, whose element argument is a const reference by default.
#include "array_spellings.h"

struct DefaultSpelling {
    static constexpr const char* kName = "CArray<T>";
    template <class T>
    using Array = CArray<T>;
};

int main() { return array_spellings::Run<DefaultSpelling>(); }
