// array_spellings written to CArray<T, T&>, the form that names the element argument a reference.
#include "array_spellings.h"

struct RefSpelling {
    static constexpr const char* kName = "CArray<T, T&>";
    template <class T>
    using Array = CArray<T, T&>;
};

int main() { return array_spellings::Run<RefSpelling>(); }
